// The operations on a dictionary's definitions as a whole: the default
// contents, emptiness, the default test, comparison, identity, the legacy
// package names and their checksums.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using qe::zero::ModelElement;
using TemplateImpl = vd::SoftwareComponentTemplate::Impl;

// Pointers to the eleven configuration getters, so that one loop can make the same check on each
// configuration of the template.
const std::vector<vd::DataConfiguration (TemplateImpl::*)() const> kConfigurations = {
    &TemplateImpl::getInports,
    &TemplateImpl::getOutports,
    &TemplateImpl::getConstants,
    &TemplateImpl::getInternalData,
    &TemplateImpl::getDataTransfers,
    &TemplateImpl::getLocalParameters,
    &TemplateImpl::getParameterArguments,
    &TemplateImpl::getModelData,
    &TemplateImpl::getSharedLocalDataStores,
    &TemplateImpl::getGlobalParameters,
    &TemplateImpl::getGlobalDataStores,
};

TEST(DefinitionsInit, gives_the_default_template_and_the_three_builtin_legacy_storage_classes) {
    Dictionary d;
    d.defs()->init();
    const auto& templates = d.defs()->getSoftwareComponentTemplates();
    ASSERT_EQ(templates.size(), 1u);
    const vd::SoftwareComponentTemplate tmpl = templates.front();
    EXPECT_EQ(tmpl->getName(), u"VELMARK");

    // One expected legacy entry. Its name is the package, an underscore and the class name, for
    // example CorvennaBuiltin + _ + BuiltinExportedGlobal.
    struct Row {
        std::u16string name, className;
    };
    const std::vector<Row> rows = {
        {u"CorvennaBuiltin_BuiltinExportedGlobal", u"BuiltinExportedGlobal"},
        {u"CorvennaBuiltin_BuiltinImportedExtern", u"BuiltinImportedExtern"},
        {u"CorvennaBuiltin_BuiltinImportedExternPointer", u"BuiltinImportedExternPointer"},
    };
    const auto& storage = d.defs()->getStorageClasses();
    // Has to stop the test on a mismatch, because the loop below indexes storage by the number of
    // rows.
    ASSERT_EQ(storage.size(), rows.size());
    std::vector<ModelElement> legacy;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The list holds storage classes of more than one kind. The cast gives a handle that reads
        // false for another kind, and the assertion then stops before the handle is used.
        const auto entry = qe::zero::handle_cast<vd::LegacyStorageClass>(ModelElement(storage[i]));
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->getName(), rows[i].name);
        EXPECT_EQ(entry->getClassName(), rows[i].className);
        EXPECT_EQ(entry->getPackage(), u"CorvennaBuiltin");
        legacy.push_back(entry);
    }
    for (auto get : kConfigurations) {
        // The getters are members of the implementation class, so the call goes through the
        // implementation behind the handle.
        const vd::DataConfiguration configuration = (tmpl.impl()->*get)();
        const std::u16string category = configuration->getCategory();
        SCOPED_TRACE(std::string(category.begin(), category.end()));
        // Compares elements, not names, so each configuration must allow the very entries found in
        // the definitions, in the same order and with no others.
        EXPECT_EQ(configuration->getAllowableStorageClasses().snapshot(), legacy);
    }
    EXPECT_FALSE(d.defs()->hasMemorySections());
    EXPECT_FALSE(d.defs()->hasFunctionClasses());
    EXPECT_FALSE(d.defs()->isEmpty());
    // The two shipping records that the default test asks for are not made.
    EXPECT_FALSE(d.defs()->isDefault());
}

// init on the definitions is narrower than init on the container. It destroys entries and
// templates and clears the container's records and display-name cache, but leaves package
// checksums and the runtime environment as they were. The definitions themselves stay the same
// element and are refilled.
TEST(DefinitionsInit, replaces_entries_records_and_cache_but_keeps_checksums_and_runtime) {
    Dictionary d;
    const auto old = d.add<vd::StorageClass>(u"Old");
    d.add<vd::SoftwareComponentTemplate>(u"OldTemplate");
    d.container->addReferencedContainer(u"Corvenna");
    vd::DisplayNameInfo shown;
    shown.setUUID("u");
    d.container->getDisplayNameCacheMutable().insert(shown);
    d.defs()->addLegacyPackageChecksum("pkg", "7");
    const auto runtime = d.defs()->create(u"RuntimeEnvironment", u"R");
    d.defs()->init();
    EXPECT_FALSE(old);
    EXPECT_EQ(d.defs()->getSoftwareComponentTemplates().front()->getName(), u"VELMARK");
    EXPECT_EQ(d.defs()->getSoftwareComponentTemplates().size(), 1u);
    EXPECT_FALSE(d.container->hasReferencedContainers());
    EXPECT_FALSE(d.container->hasDisplayNameCache());
    EXPECT_EQ(d.defs()->getPackageChecksums().lookup("pkg")->getChecksum(), "7");
    EXPECT_EQ(ModelElement(d.container->getRTEDefinition()), ModelElement(runtime));
    // A second init gives the same contents again.
    d.defs()->init();
    // Three and one again, since the second call removes what the first one made before it creates
    // the defaults.
    EXPECT_EQ(d.defs()->getStorageClasses().size(), 3u);
    EXPECT_EQ(d.defs()->getSoftwareComponentTemplates().size(), 1u);
}

TEST(DefinitionsInit, is_one_transaction_undone_with_its_caller) {
    Dictionary d;
    const auto kept = d.add<vd::StorageClass>(u"Kept");
    // Counted after the kept entry is added. The same count after the roll-back shows that none of
    // the elements made by init are left in the model.
    const std::size_t before = d.model->elementCount();
    {
        qe::zero::Transaction outer = d.model->beginTransaction(true);
        d.defs()->init();
        EXPECT_FALSE(kept);
    }
    EXPECT_TRUE(kept);
    EXPECT_EQ(d.model->elementCount(), before);
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), std::vector<ModelElement>{kept});
    EXPECT_FALSE(d.defs()->hasSoftwareComponentTemplates());
    // Attached after the undone attempt, so the count covers the init below. Creating the template
    // and the three entries is one commit.
    const auto commits = countCommits(d.model);
    d.defs()->init();
    EXPECT_EQ(commits->commits, 1);
}

// Shared by the tables for isEmpty and isDefault, so empty holds the expected answer of whichever
// of the two the test asks for.
struct EmptinessCase {
    const char* title;
    std::function<void(Dictionary&)> fill;
    bool empty;
};

// A record makes the definitions non-empty although it is stored in the container. A runtime
// environment in that same container does not, and neither does a package checksum in the
// definitions.
TEST(DefinitionsIsEmpty, counts_entries_and_records_only) {
    const std::vector<EmptinessCase> cases = {
        {"nothing", [](Dictionary&) {}, true},
        {"only a package checksum", [](Dictionary& d) { d.defs()->addLegacyPackageChecksum("p", "1"); }, true},
        {"a runtime environment in the container",
         [](Dictionary& d) { d.container->setRTEDefinition(vd::RuntimeEnvironment::create(d.model)); }, true},
        {"one referenced-container record", [](Dictionary& d) { d.container->addReferencedContainer(u"X"); }, false},
        {"a storage class", [](Dictionary& d) { d.add<vd::StorageClass>(u"S"); }, false},
        {"a legacy memory section", [](Dictionary& d) { d.addLegacy<vd::LegacyMemorySection>(u"P_M", u"P"); }, false},
        {"a function class", [](Dictionary& d) { d.add<vd::FunctionClass>(u"F"); }, false},
        {"a template", [](Dictionary& d) { d.add<vd::SoftwareComponentTemplate>(u"T"); }, false},
    };
    for (const EmptinessCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new dictionary for each row, so no row sees what another one added.
        Dictionary d;
        c.fill(d);
        EXPECT_EQ(d.defs()->isEmpty(), c.empty);
    }
}

// Names come from three places: legacy storage classes, legacy memory sections and the container's
// records. By code unit the capital B (0x42) comes before a (0x61), and a comes before ab because
// it is a prefix of it. The two entries of package b give one name.
TEST(LegacyPackageNames, are_sorted_by_code_unit_without_duplicates) {
    ShippingStandIn registry;
    Dictionary d, shipped;
    registry.add(u"a", shipped);
    // This package belongs to the referenced dictionary. It is missing from the result, so the
    // packages inside a referenced dictionary are not followed.
    shipped.addLegacy<vd::LegacyStorageClass>(u"z_X", u"z");
    d.addLegacy<vd::LegacyStorageClass>(u"b_1", u"b");
    d.addLegacy<vd::LegacyStorageClass>(u"B_2", u"B");
    d.addLegacy<vd::LegacyStorageClass>(u"b_3", u"b");
    d.addLegacy<vd::LegacyMemorySection>(u"ab_M", u"ab");
    d.add<vd::StorageClass>(u"Plain");
    d.container->addReferencedContainer(u"a");
    EXPECT_EQ(d.defs()->getLegacyPackageNames(), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b"}));
}

// The filter matches the whole name. The record whose name is a prefix of the built-in package's
// name stays in the list.
TEST(LegacyPackageNames, non_builtin_names_drop_only_the_builtin_package) {
    Dictionary d;
    d.addLegacy<vd::LegacyStorageClass>(u"hwn_X", u"hwn");
    d.addLegacy<vd::LegacyStorageClass>(u"CorvennaBuiltin_X", u"CorvennaBuiltin");
    d.container->addReferencedContainer(u"Corvenna");
    EXPECT_EQ(d.defs()->getLegacyPackageNames(),
              (std::vector<std::u16string>{u"Corvenna", u"CorvennaBuiltin", u"hwn"}));
    EXPECT_EQ(d.defs()->getNonBuiltinLegacyPackageNames(), (std::vector<std::u16string>{u"Corvenna", u"hwn"}));
}

// A dictionary that references the two shipping packages and holds the
// three built-in legacy storage classes.
struct DefaultDictionary {
    ShippingStandIn registry;
    Dictionary own, corvenna, builtin;
    DefaultDictionary() {
        // init has to come first: it clears the container's records, so records added before it
        // would be lost.
        own.defs()->init();
        own.container->addReferencedContainer(u"Corvenna");
        own.container->addReferencedContainer(u"CorvennaBuiltin");
        registry.add(u"Corvenna", corvenna);
        registry.add(u"CorvennaBuiltin", builtin);
        // Passes true as the built-in flag. Without it this class in a referenced dictionary would
        // make the default test fail.
        corvenna.add<vd::StorageClass>(u"Shipped", true);
    }
};

// The kinds are judged differently. A storage class is let through when it is built-in, and a
// legacy entry when its package is one of the two expected. A memory section fails the test even
// with the built-in flag, and so does a function class. Each row changes a dictionary that passes
// as made.
TEST(DefinitionsIsDefault, holds_nothing_beyond_the_two_shipping_packages) {
    const std::vector<EmptinessCase> cases = {
        {"as made", [](Dictionary&) {}, true},
        {"a built-in storage class", [](Dictionary& d) { d.add<vd::StorageClass>(u"B", true); }, true},
        {"a legacy memory section of the builtin package",
         [](Dictionary& d) { d.addLegacy<vd::LegacyMemorySection>(u"CorvennaBuiltin_M", u"CorvennaBuiltin"); }, true},
        {"a function class", [](Dictionary& d) { d.add<vd::FunctionClass>(u"F"); }, false},
        {"a memory section", [](Dictionary& d) { d.add<vd::MemorySection>(u"M", true); }, false},
        {"a non-built-in storage class", [](Dictionary& d) { d.add<vd::StorageClass>(u"S"); }, false},
        {"a legacy storage class of a third package",
         [](Dictionary& d) { d.addLegacy<vd::LegacyStorageClass>(u"hwn_X", u"hwn"); }, false},
        {"a third record", [](Dictionary& d) { d.container->addReferencedContainer(u"Other"); }, false},
        {"a record named in another case",
         [](Dictionary& d) {
             // The number of records stays at two, so this row fails on the exact name and not on
             // the count.
             d.container->removeReferencedContainer(u"Corvenna");
             d.container->addReferencedContainer(u"corvenna");
         },
         false},
    };
    for (const EmptinessCase& c : cases) {
        SCOPED_TRACE(c.title);
        DefaultDictionary dd;
        c.fill(dd.own);
        EXPECT_EQ(dd.own.defs()->isDefault(), c.empty);
    }
}

// The dictionary's own entries are unchanged here. The answer turns false because of one storage
// class without the built-in flag in a dictionary that is reached through a record.
TEST(DefinitionsIsDefault, looks_into_the_storage_classes_of_the_referenced_dictionaries) {
    DefaultDictionary dd;
    dd.builtin.add<vd::StorageClass>(u"NotBuiltin");
    EXPECT_FALSE(dd.own.defs()->isDefault());
}

TEST(DefinitionsIsDefault, compares_the_package_list_by_position) {
    Dictionary d;
    d.container->addReferencedContainer(u"CorvennaBuiltin");
    // One record gives one package name where two are expected.
    EXPECT_FALSE(d.defs()->isDefault());
    // Two records of one default name pass the record test.
    const auto twin = vd::ReferenceContainerInfo::create(d.model);
    // Named by hand and added to the sequence, because addReferencedContainer keeps one record per
    // name.
    twin->setName(u"CorvennaBuiltin");
    d.container->getReferencedContainersMutable().add(twin);
    // Duplicates are dropped from the package names, so two records of one name still give a
    // single name and the list stays too short.
    EXPECT_FALSE(d.defs()->isDefault());
    d.addLegacy<vd::LegacyStorageClass>(u"Corvenna_X", u"Corvenna");
    // The legacy entry supplies the missing name, and the sorted list now matches at both
    // positions although no record has that name. The package list and the records are thus two
    // separate conditions.
    EXPECT_TRUE(d.defs()->isDefault());
}

// Equal only when both hold the same entries, either way round: every entry
// has its own partner on the other side.
TEST(DefinitionsIsEqual, holds_the_same_entries_either_way_round) {
    // Each row gives the descriptions for both sides. The memory sections are made from them in
    // order, so the position in a list fixes the order of creation.
    struct Case {
        const char* title;
        std::vector<std::u16string> a, b;  // memory sections by description (names are not compared)
        bool equal;
    };
    const std::vector<Case> cases = {
        {"nothing against nothing", {}, {}, true},
        {"[x] against [x, y]", {u"x"}, {u"x", u"y"}, false},
        {"[x, x] against [x, y]", {u"x", u"x"}, {u"x", u"y"}, false},
        {"[x, x] against [x]", {u"x", u"x"}, {u"x"}, false},
        {"[x, y] against [y, x]", {u"x", u"y"}, {u"y", u"x"}, true},
        {"[x, x, y] against [x, y, x]", {u"x", u"x", u"y"}, {u"x", u"y", u"x"}, true},
    };
    // Both directions are tested because a one-way search would be fooled. In [x, x] against [x,
    // y] both entries on the left find an x on the right, but there is one x for two entries, so
    // the second is without a partner.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary a, b;
        // Builds both sides with the same steps. The names MS0, MS1 and so on come from the
        // position, so they are unique within a dictionary while equality rests on the
        // description. One digit suffices, as the longest row has three entries.
        for (auto [d, descriptions] : {std::pair{&a, &c.a}, std::pair{&b, &c.b}})
            for (std::size_t i = 0; i < descriptions->size(); ++i)
                d->add<vd::MemorySection>(u"MS" + std::u16string(1, char16_t(u'0' + i)))
                    ->setDescription((*descriptions)[i]);
        EXPECT_EQ(a.defs()->isEqual(b.defs()), c.equal);
        EXPECT_EQ(b.defs()->isEqual(a.defs()), c.equal);
    }
}

// Records belong to the comparison although the container holds them. x against x and y differs in
// both directions, and adding y to the first side makes the two equal.
TEST(DefinitionsIsEqual, compares_the_records_either_way_round_and_refuses_other_handles) {
    Dictionary a, b, none1, none2;
    a.container->addReferencedContainer(u"x");
    b.container->addReferencedContainer(u"x");
    b.container->addReferencedContainer(u"y");
    EXPECT_FALSE(a.defs()->isEqual(b.defs()));
    EXPECT_FALSE(b.defs()->isEqual(a.defs()));
    a.container->addReferencedContainer(u"y");
    EXPECT_TRUE(a.defs()->isEqual(b.defs()));
    EXPECT_TRUE(b.defs()->isEqual(a.defs()));
    EXPECT_TRUE(none1.defs()->isEqual(none2.defs()));
    EXPECT_FALSE(none1.defs()->isEqual(vd::AbstractDefinitions()));
    // One side without members of a kind the other has differs.
    none1.add<vd::StorageClass>(u"S");
    EXPECT_FALSE(none1.defs()->isEqual(none2.defs()));
    EXPECT_FALSE(none2.defs()->isEqual(none1.defs()));
}

TEST(DefinitionsIdentity, uuid_text_is_the_lower_case_hyphenated_form) {
    Dictionary d;
    const std::u16string text = d.defs()->getUUID();
    const std::string expected = qe::zero::uuidToString(d.defs()->identifier());
    // The text is plain ASCII, so widening it character by character is exact.
    EXPECT_EQ(text, std::u16string(expected.begin(), expected.end()));
    // 32 hexadecimal digits and four hyphens make 36. The groups have 8, 4, 4, 4 and 12 digits,
    // which puts the hyphens at 8, 13, 18 and 23.
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[i], u'-');
    for (char16_t c : text) EXPECT_TRUE(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    // A second handle to the same element gives the same text, since the identity belongs to the
    // element and not to the handle.
    EXPECT_EQ(vd::C_Definitions(d.defs())->getUUID(), text);
    EXPECT_EQ(d.defs()->getSection(), "Coder_Data");
}

// The package name is the key. The second call for p finds the existing record and changes its
// checksum in place, so a handle taken before that call sees the new value, and p keeps its place
// before q.
TEST(LegacyPackageChecksum, keeps_one_record_per_package_with_the_last_checksum) {
    Dictionary d;
    d.defs()->addLegacyPackageChecksum("p", "1");
    d.defs()->addLegacyPackageChecksum("q", "3");
    const vd::PackageChecksum first = d.defs()->getPackageChecksums().lookup("p");
    d.defs()->addLegacyPackageChecksum("p", "2");
    EXPECT_EQ(d.defs()->getPackageChecksums().keys(), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(ModelElement(d.defs()->getPackageChecksums().lookup("p")), ModelElement(first));
    EXPECT_EQ(first->getChecksum(), "2");
    EXPECT_EQ(first->getPackageName(), "p");
    EXPECT_EQ(ModelElement(first->container()), ModelElement(d.defs()));
}

// With nothing but a legacy storage class to look at, neither conversion has something to change,
// and neither one commits a transaction.
TEST(DefinitionsConversions, pass_over_legacy_storage_classes) {
    Dictionary d;
    const auto legacy = d.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P");
    const auto commits = countCommits(d.model);
    d.defs()->convertDataInitFromAutoToDynamic();
    d.defs()->convertDataAccessFromPointerToDirect();
    EXPECT_EQ(commits->commits, 0);
    EXPECT_TRUE(legacy);
}

}  // namespace

namespace {

// Definitions can be used before they are put into a container. Operations that would otherwise
// consult the container then work on the entries alone: looking for a runtime environment gives
// null rather than an error, and the list of package names is empty.
TEST(DefinitionsWithoutContainer, work_on_their_own_entries) {
    const qe::zero::Model model = qe::zero::Model::create();
    const auto loose = vd::C_Definitions::create(model);
    EXPECT_TRUE(loose->isEmpty());
    const auto sc = loose->create(u"StorageClass", u"S");
    ASSERT_TRUE(sc);
    EXPECT_EQ(qe::zero::ModelElement(loose->findEntry(u"StorageClass", u"S")), qe::zero::ModelElement(sc));
    EXPECT_TRUE(loose->findEntry(u"RuntimeEnvironment", u"R").isNull());
    EXPECT_FALSE(loose->isEmpty());
    EXPECT_TRUE(loose->getLegacyPackageNames().empty());
    EXPECT_FALSE(loose->isDefault());
    // init destroys the entry made above and creates the three legacy storage classes without
    // needing a container. removeAll then leaves the definitions empty.
    loose->init();
    EXPECT_FALSE(sc);
    EXPECT_EQ(loose->getStorageClasses().size(), 3u);
    loose->removeAll();
    EXPECT_TRUE(loose->isEmpty());
}

// An entry cannot move into the definitions of another dictionary, by its
// owner or by the definitions' collection: both refuse it as an element of
// another model and leave both dictionaries as they were.
TEST(DefinitionsOfAnotherDictionary, take_no_entry_by_owner_or_by_collection) {
    Dictionary mine, other;
    const vd::StorageClass sc = mine.add<vd::StorageClass>(u"SC");
    const vd::MemorySection section = mine.add<vd::MemorySection>(u"MS");
    // property is the argument expected in the message, and it names the end that refused: the
    // owner when the entry is asked to move, the collection when the other definitions are asked
    // to take it.
    const struct {
        const char* name;
        std::function<void()> act;
        const char16_t* property;
    } cases[] = {
        {"storage class by its owner", [&] { sc->setOwner(other.defs()); }, u"owner"},
        {"memory section by its owner", [&] { section->setOwner(other.defs()); }, u"owner"},
        {"storage class by the collection", [&] { other.defs()->getStorageClassesMutable().add(sc); },
         u"StorageClasses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both dictionaries are dumped before each attempt. Comparing the dumps afterwards would
        // reveal a change made before the refusal, such as an entry already taken from its old
        // owner.
        const std::u16string mineBefore = dumpOf(mine.container), otherBefore = dumpOf(other.container);
        EXPECT_EQ(refusalOf(c.act), (Refusal{"qe0:messages:IncompatibleModel", {c.property}}));
        EXPECT_TRUE(dumpOf(mine.container) == mineBefore);
        EXPECT_TRUE(dumpOf(other.container) == otherBefore);
        // Checked in each round, also the one that moves the memory section, so the next attempt
        // starts with the storage class where it was.
        EXPECT_EQ(sc->getOwner(), mine.defs());
    }
}

}  // namespace
