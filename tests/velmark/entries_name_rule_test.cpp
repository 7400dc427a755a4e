// The entry-name rule of named entries: validation of every new name, and
// uniqueness of storage-class, memory-section and function-class names within
// the dictionary and the dictionaries it references.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// The dictionary under test references "Shipped", served by `shipped`.
struct Dictionaries {
    // Declared first so that it is destroyed last: members go in reverse order, and the registry
    // therefore outlives both dictionaries it serves.
    ShippingStandIn registry;
    Dictionary own;
    Dictionary shipped;
    // The two strings have to match: the first is the reference that `own` records, the second is
    // the key under which the registry hands out `shipped`. With different spellings the cases
    // that look into the referenced dictionary would find nothing there.
    Dictionaries() {
        own.container->addReferencedContainer(u"Shipped");
        registry.add(u"Shipped", shipped);
    }
};

// One row of the rename table: build the dictionaries, rename one entry under a given package
// setting, and compare the outcome with `expected`.
struct RenameCase {
    const char* title;
    // Fills the dictionaries and answers the entry to rename.
    std::function<vd::CoderDataNamedEntry(Dictionaries&)> setup;
    // Passed to setName on the entry that `setup` returned; in the duplicate cases it collides
    // with something `setup` put there beforehand.
    std::u16string newName;
    // True lets several packages hold the same base name; false keeps one package per base name,
    // which is what turns on the tests of the part behind the underscore.
    bool multiplePackages;
    // Empty means that the rename must succeed; otherwise the message and its arguments must match
    // exactly.
    std::optional<Refusal> expected;
};

// Built on the first call and shared afterwards. The setups keep no state of their own and work on
// the Dictionaries they are handed, so the order of the rows does not matter.
const std::vector<RenameCase>& renameCases() {
    static const std::vector<RenameCase> cases = {
        {"storage class takes the name of a built-in storage class of a referenced dictionary",
         [](Dictionaries& d) {
             // The last argument marks the entry as built-in. That alone lets the name through:
             // the later case with false in this place is refused.
             d.shipped.add<vd::StorageClass>(u"Shared", true);
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Shared", true, std::nullopt},
        {"with one package per base name, P_name of a legacy package P still blocks that name",
         [](Dictionaries& d) {
             // The same built-in entry that did not block the name in the case above, so the
             // refusal has to come from the legacy entry added next.
             d.shipped.add<vd::StorageClass>(u"Shared", true);
             d.own.addLegacy<vd::LegacyStorageClass>(u"Pkg_Shared", u"Pkg", u"Shared");
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Shared", false, data("DuplicateName", {u"Shared"})},
        {"a referenced dictionary's record name counts as a legacy package",
         [](Dictionaries& d) {
             // No legacy entry exists here. `Shipped_X` is read as package `Shipped`, the name
             // under which the dictionary is referenced, plus base name `X`, so a rename to `X`
             // collides even though the entry is built-in.
             d.shipped.add<vd::StorageClass>(u"Shipped_X", true);
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"X", false, data("DuplicateName", {u"X"})},
        {"storage class refuses the name of a non-built-in storage class of a referenced dictionary",
         [](Dictionaries& d) {
             // Differs from the first case in the built-in mark alone.
             d.shipped.add<vd::StorageClass>(u"Shared", false);
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Shared", true, data("DuplicateName", {u"Shared"})},
        {"storage class refuses the name of another storage class of the dictionary",
         [](Dictionaries& d) {
             // Both entries live in the same dictionary, so the reference plays no part in this
             // refusal.
             d.own.add<vd::StorageClass>(u"Taken");
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Taken", true, data("DuplicateName", {u"Taken"})},
        {"storage class refuses the name of a legacy storage class",
         [](Dictionaries& d) {
             // The new name equals the whole legacy name. Packages may share base names here, so
             // it is the full name that collides and not the part `X`.
             d.own.addLegacy<vd::LegacyStorageClass>(u"Pkg_X", u"Pkg", u"X");
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Pkg_X", true, data("DuplicateName", {u"Pkg_X"})},
        {"storage class refuses the name of a built-in legacy storage class",
         [](Dictionaries& d) {
             // Being built-in does not exempt a legacy storage class, unlike the built-in storage
             // class of the referenced dictionary in the first case.
             d.own.addLegacy<vd::LegacyStorageClass>(u"Pkg_X", u"Pkg", u"X")->setIsBuiltin(true);
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Pkg_X", true, data("DuplicateName", {u"Pkg_X"})},
        {"names that differ in case are different names",
         [](Dictionaries& d) {
             // The stricter package setting is on and `ABC` still passes beside `abc`, so the
             // comparison folds no case.
             d.own.add<vd::StorageClass>(u"abc");
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"ABC", false, std::nullopt},
        {"storage class shares its name with a memory section and a function class",
         [](Dictionaries& d) {
             // Uniqueness is kept per kind of entry: two other kinds already hold `Same` in this
             // very dictionary, and the storage class may still take it.
             d.own.add<vd::MemorySection>(u"Same");
             d.own.add<vd::FunctionClass>(u"Same");
             return d.own.add<vd::StorageClass>(u"Mine");
         },
         u"Same", false, std::nullopt},
        {"memory section refuses the name of a built-in memory section of a referenced dictionary",
         [](Dictionaries& d) {
             // Memory sections have no exemption for built-in entries; the matching storage-class
             // case passes.
             d.shipped.add<vd::MemorySection>(u"Sec", true);
             return d.own.add<vd::MemorySection>(u"Mine");
         },
         u"Sec", true, data("DuplicateName", {u"Sec"})},
        {"memory section refuses the name of another memory section of the dictionary",
         [](Dictionaries& d) {
             // The plain duplicate within one dictionary, refused although packages may share base
             // names.
             d.own.add<vd::MemorySection>(u"Sec");
             return d.own.add<vd::MemorySection>(u"Mine");
         },
         u"Sec", true, data("DuplicateName", {u"Sec"})},
        {"memory section refuses the name of a legacy memory section",
         [](Dictionaries& d) {
             // Collides on the full name `Pkg_Sec`, as the storage-class counterpart does.
             d.own.addLegacy<vd::LegacyMemorySection>(u"Pkg_Sec", u"Pkg", u"Sec");
             return d.own.add<vd::MemorySection>(u"Mine");
         },
         u"Pkg_Sec", true, data("DuplicateName", {u"Pkg_Sec"})},
        {"with one package per base name, a memory section refuses n while P_n exists",
         [](Dictionaries& d) {
             // Same setup as the case above, but the new name is the bare base `Sec`. It is
             // refused because the setting allows one package per base name.
             d.own.addLegacy<vd::LegacyMemorySection>(u"Pkg_Sec", u"Pkg", u"Sec");
             return d.own.add<vd::MemorySection>(u"Mine");
         },
         u"Sec", false, data("DuplicateName", {u"Sec"})},
        {"legacy storage class tests its base name against a non-built-in storage class",
         [](Dictionaries& d) {
             // Nothing is called `Q_X`. The rule cuts the new name at the underscore and tests
             // `X`, which the storage class holds; the message therefore carries `X` and not the
             // name that was asked for.
             d.own.add<vd::StorageClass>(u"X");
             return d.own.addLegacy<vd::LegacyStorageClass>(u"P_Y", u"P", u"Y");
         },
         u"Q_X", false, data("DuplicateName", {u"X"})},
        {"legacy storage class passes a built-in storage class of its base name",
         [](Dictionaries& d) {
             // Same as the case above except for the built-in mark, which makes the storage class
             // invisible to the base-name test.
             d.own.add<vd::StorageClass>(u"X", true);
             return d.own.addLegacy<vd::LegacyStorageClass>(u"P_Y", u"P", u"Y");
         },
         u"Q_X", false, std::nullopt},
        {"legacy storage class is no duplicate of its own current name P_base",
         [](Dictionaries& d) { return d.own.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P", u"X"); }, u"Q_X", false,
         std::nullopt},
        {"legacy storage class is blocked by another entry named P_base",
         [](Dictionaries& d) {
             // The renamed entry is `Q_Y`, so `P_X` belongs to someone else. `R_X` yields base
             // `X`, and `P_X` already claims that base for another package.
             d.own.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P", u"X");
             return d.own.addLegacy<vd::LegacyStorageClass>(u"Q_Y", u"Q", u"Y");
         },
         u"R_X", false, data("DuplicateName", {u"X"})},
        {"legacy memory section is no duplicate of its own current name",
         [](Dictionaries& d) { return d.own.addLegacy<vd::LegacyMemorySection>(u"X", u"P", u"X"); }, u"Q_X", false,
         std::nullopt},
        {"legacy storage class without an underscore tests the whole name",
         [](Dictionaries& d) {
             // `Plain` has no package part to cut off, so the whole text serves as the base name
             // and meets the storage class of that name.
             d.own.add<vd::StorageClass>(u"Plain");
             return d.own.addLegacy<vd::LegacyStorageClass>(u"P_Y", u"P", u"Y");
         },
         u"Plain", false, data("DuplicateName", {u"Plain"})},
        {"legacy storage class takes any valid name while packages may share base names",
         [](Dictionaries& d) {
             // Both obstacles are present, a storage class named `X` and a legacy entry named
             // exactly `P_X`. With shared base names allowed, neither is consulted, and two legacy
             // storage classes end up with the same full name.
             d.own.add<vd::StorageClass>(u"X");
             d.own.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P", u"X");
             return d.own.addLegacy<vd::LegacyStorageClass>(u"Q_Y", u"Q", u"Y");
         },
         u"P_X", true, std::nullopt},
        {"legacy memory section tests its base name against a memory section",
         [](Dictionaries& d) {
             // The section is built-in and sits in the referenced dictionary, yet it blocks the
             // base name `Sec`; for memory sections the built-in mark makes no difference.
             d.shipped.add<vd::MemorySection>(u"Sec", true);
             return d.own.addLegacy<vd::LegacyMemorySection>(u"P_Y", u"P", u"Y");
         },
         u"Q_Sec", false, data("DuplicateName", {u"Sec"})},
        {"legacy memory section takes any valid name while packages may share base names",
         [](Dictionaries& d) {
             // The new name equals the full name of an existing memory section and still passes,
             // since the legacy kinds skip the duplicate test under this setting.
             d.own.add<vd::MemorySection>(u"Sec");
             return d.own.addLegacy<vd::LegacyMemorySection>(u"P_Y", u"P", u"Y");
         },
         u"Sec", true, std::nullopt},
        {"function class refuses the name of another function class of the dictionary",
         [](Dictionaries& d) {
             // Within the dictionary, function classes are unique under either package setting;
             // true is the more lenient one.
             d.own.add<vd::FunctionClass>(u"Fn");
             return d.own.add<vd::FunctionClass>(u"Mine");
         },
         u"Fn", true, data("DuplicateName", {u"Fn"})},
        {"function class ignores the function classes of referenced dictionaries",
         [](Dictionaries& d) {
             // The same collision as above, moved to the referenced dictionary, is accepted: the
             // search for function classes stays in the entry's own dictionary.
             d.shipped.add<vd::FunctionClass>(u"Fn");
             return d.own.add<vd::FunctionClass>(u"Mine");
         },
         u"Fn", false, std::nullopt},
        {"template shares its name with another template",
         [](Dictionaries& d) {
             // Templates are outside the uniqueness rule, so two of them may share a name in one
             // dictionary.
             d.own.add<vd::SoftwareComponentTemplate>(u"T");
             return d.own.add<vd::SoftwareComponentTemplate>(u"Mine");
         },
         u"T", false, std::nullopt},
        {"an empty name is refused naming the property",
         [](Dictionaries& d) { return d.own.add<vd::StorageClass>(u"Mine"); }, u"", true,
         data("PropCannotBeEmpty", {u"Name"})},
        {"a name that is no identifier is refused",
         [](Dictionaries& d) { return d.own.add<vd::SoftwareComponentTemplate>(u"Mine"); }, u"1bad", true,
         data("InvalidVarName", {u"1bad"})},
        {"a reserved word is refused", [](Dictionaries& d) { return d.own.add<vd::FunctionClass>(u"Mine"); }, u"Auto",
         true, data("InvalidUseOfReservedWord", {u"Auto"})},
        {"a name longer than 64 units is refused",
         [](Dictionaries& d) { return d.own.add<vd::MemorySection>(u"Mine"); }, std::u16string(65, u'a'), true,
         data("LengthExceedsMaximumLength", {u"Name", u"64"})},
    };
    return cases;
}

TEST(EntryNameRule, renames_follow_the_rule_of_each_entry_kind) {
    for (const RenameCase& c : renameCases()) {
        SCOPED_TRACE(c.title);
        // Fresh dictionaries for each row, so entries left by one case cannot collide with the
        // names of the next.
        Dictionaries d;
        const vd::CoderDataNamedEntry entry = c.setup(d);
        const std::u16string before = entry->getName();
        // Kept in a named local so that the object lives past the rename; as a discarded temporary
        // it would be destroyed before setName runs.
        auto flag = multiplePackages(c.multiplePackages);
        const std::optional<Refusal> got = refusalOf([&] { entry->setName(c.newName); });
        EXPECT_EQ(got, c.expected);
        // Checks both outcomes: a refused entry keeps its old name, for example `Mine` after the
        // refusal of `Taken`, and an accepted one carries the new name.
        EXPECT_EQ(entry->getName(), got ? before : c.newName);
    }
}

TEST(EntryNameRule, refused_name_opens_no_transaction) {
    Dictionaries d;
    d.own.add<vd::StorageClass>(u"Taken");
    const auto entry = d.own.add<vd::StorageClass>(u"Mine");
    // Counting starts after the entries are built, so that only the renames below can show up.
    const auto commits = countCommits(d.own.model);
    EXPECT_TRUE(refusalOf([&] { entry->setName(u"Taken"); }));
    // Fails on validity where the line above fails on uniqueness; both parts of the rule must run
    // before a transaction is opened.
    EXPECT_TRUE(refusalOf([&] { entry->setName(u"1bad"); }));
    EXPECT_EQ(commits->commits, 0);
    EXPECT_FALSE(d.own.model->isInTransaction());
}

TEST(EntryNameRule, setting_the_current_name_skips_the_rule) {
    Dictionaries d;
    // Builders do not run the rule, so an entry can hold a name the rule refuses.
    const auto invalid = d.own.add<vd::StorageClass>(u"1bad");
    d.own.add<vd::StorageClass>(u"Twin");
    // Leaves two storage classes with the same name in one dictionary, a state that setName would
    // refuse to create.
    const auto twin = d.own.add<vd::StorageClass>(u"Twin");
    EXPECT_FALSE(refusalOf([&] { invalid->setName(u"1bad"); }));
    // Succeeds because the new value equals the current one, which is settled before validity or
    // duplicates are looked at.
    EXPECT_FALSE(refusalOf([&] { twin->setName(u"Twin"); }));
}

TEST(EntryNameRule, entry_without_owner_accepts_any_valid_name) {
    Dictionaries d;
    d.own.add<vd::StorageClass>(u"Taken");
    // Created in the model but filed in no container, so there is no dictionary in which to look
    // for duplicates.
    const auto loose = vd::StorageClass::create(d.own.model);
    EXPECT_FALSE(refusalOf([&] { loose->setName(u"Taken"); }));
    // The validity part needs no owner and still applies.
    EXPECT_EQ(refusalOf([&] { loose->setName(u"1bad"); }), data("InvalidVarName", {u"1bad"}));
}

TEST(EntryNameRule, runtime_environment_and_timer_services_share_names) {
    Dictionaries d;
    const auto runtime = vd::RuntimeEnvironment::create(d.own.model);
    // Places the runtime environment in the container, so its free choice of name is not explained
    // by a missing owner as in the test above.
    d.own.container->setRTEDefinition(runtime);
    const auto first = vd::TimerService::create(d.own.model);
    const auto second = vd::TimerService::create(d.own.model);
    runtime->getTimerServicesMutable().add(first);
    runtime->getTimerServicesMutable().add(second);
    d.own.add<vd::SoftwareComponentTemplate>(u"Same");
    // The stricter setting, under which a uniqueness rule for these kinds would show.
    auto flag = multiplePackages(false);
    EXPECT_FALSE(refusalOf([&] { runtime->setName(u"Same"); }));
    EXPECT_FALSE(refusalOf([&] { first->setName(u"Same"); }));
    EXPECT_FALSE(refusalOf([&] { second->setName(u"Same"); }));
    // Freedom from uniqueness does not lift validation: an empty name is still refused.
    EXPECT_EQ(refusalOf([&] { second->setName(u""); }), data("PropCannotBeEmpty", {u"Name"}));
}

TEST(EntryNameRule, an_entry_comes_from_a_shipping_container_only_under_that_exact_context) {
    // The last pair differs from the first in letter case alone and must answer false.
    const std::vector<std::pair<std::string, bool>> contexts = {
        {"shipping_dictionary", true}, {"dictionary", false}, {"none", false}, {"Shipping_Dictionary", false}};
    for (const auto& [context, shipping] : contexts) {
        SCOPED_TRACE(context);
        Dictionary d;
        d.container->setContext(context);
        const auto entry = d.add<vd::StorageClass>(u"S");
        EXPECT_EQ(entry->getIsFromShippingContainer(), shipping);
        EXPECT_EQ(d.container->isShippingDictionary(), shipping);
    }
}

// The test sets no context itself; `shipped` counts as shipping through its registration.
// Referencing it does not make `own` a shipping dictionary.
TEST(EntryNameRule, entries_of_a_registered_shipping_dictionary_come_from_a_shipping_container) {
    Dictionaries d;
    const auto shipped = d.shipped.add<vd::MemorySection>(u"Shipped");
    const auto own = d.own.add<vd::MemorySection>(u"Own");
    EXPECT_TRUE(shipped->getIsFromShippingContainer());
    EXPECT_FALSE(own->getIsFromShippingContainer());
}

TEST(EntryNameRule, an_entry_of_a_model_without_container_is_not_from_a_shipping_container) {
    // A model with no container at all: the question must be answered with false and not with an
    // exception.
    const qe::zero::Model model = qe::zero::Model::create();
    EXPECT_FALSE(vd::StorageClass::create(model)->getIsFromShippingContainer());
}

}  // namespace
