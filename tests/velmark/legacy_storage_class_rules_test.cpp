// Legacy storage classes: the display name by package, feature flag and
// same-text entries of the closure; the accessibility answers from the
// "DataUsage" record; comparison; setting a legacy property record.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/uuid/random_generator.hpp>

#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// Short access to the schema, whose property handles the tests need for reads and writes by
// reflection. It is a function and not a constant, so the schema instance is fetched when a test
// uses it and not while the file's globals are initialised.
const auto& S() { return vd::MetaPackageVelmark_data::getInstance(); }

// The refusal expected from a proxy. It is the same for reading an answer as for writing a record,
// although the key speaks of modifying.
const Refusal kProxyRefusal{"qe0:messages:CannotModifyProxy", {}};

// Takes entry name, package and class name in that order. All three are strings of one type, so a
// swapped pair compiles; the tests depend on the difference between "pkgA_Global" as entry name
// and "Global" as class name.
vd::LegacyStorageClass legacyIn(Dictionary& d, const std::u16string& name, const std::u16string& package,
                                const std::u16string& className) {
    return d.addLegacy<vd::LegacyStorageClass>(name, package, className);
}

// ---- display name ----

TEST(LegacyDisplayName, builtin_package_shows_the_entry_name_whatever_the_flag) {
    Dictionary d;
    const auto builtin =
        legacyIn(d, u"CorvennaBuiltin_BuiltinExportedGlobal", u"CorvennaBuiltin", u"BuiltinExportedGlobal");
    // Both flag values give the entry name, so the package is tested before the flag is of any
    // interest.
    for (const bool on : {false, true}) {
        const auto flag = multiplePackages(on);
        EXPECT_EQ(builtin->getDisplayName(), u"CorvennaBuiltin_BuiltinExportedGlobal");
    }
}

TEST(LegacyDisplayName, builtin_package_is_matched_with_its_letter_case) {
    Dictionary d;
    // The package differs from the built-in one in letter case alone. If case were ignored, the
    // entry name "CorvennaBuiltin_Global" would be shown instead of the class name.
    const auto lookalike = legacyIn(d, u"CorvennaBuiltin_Global", u"corvennabuiltin", u"Global");
    const auto flag = multiplePackages(false);
    EXPECT_EQ(lookalike->getDisplayName(), u"Global");
}

TEST(LegacyDisplayName, package_tells_apart_same_class_names_only_with_the_flag_on) {
    Dictionary d;
    const auto a = legacyIn(d, u"pkgA_Global", u"pkgA", u"Global");
    const auto b = legacyIn(d, u"pkgB_Global", u"pkgB", u"Global");
    const auto other = legacyIn(d, u"pkgA_Local", u"pkgA", u"Local");
    {
        // The block ends the life of this flag object before the next one is made, so the two
        // settings do not overlap.
        const auto flag = multiplePackages(false);
        EXPECT_EQ(a->getDisplayName(), u"Global");
        EXPECT_EQ(b->getDisplayName(), u"Global");
    }
    const auto flag = multiplePackages(true);
    EXPECT_EQ(a->getDisplayName(), u"Global (pkgA)");
    EXPECT_EQ(b->getDisplayName(), u"Global (pkgB)");
    // This entry shares the package of the first but not its class name. Its text "Local" is
    // unique, so it stays without brackets even with the flag on.
    EXPECT_EQ(other->getDisplayName(), u"Local");
}

TEST(LegacyDisplayName, ordinary_storage_class_of_the_class_name_calls_for_the_package) {
    Dictionary d;
    const auto legacy = legacyIn(d, u"pkgA_Global", u"pkgA", u"Global");
    const auto flag = multiplePackages(true);
    // A single entry does not clash with itself, so the search for the same text must pass over
    // the entry that is asking.
    EXPECT_EQ(legacy->getDisplayName(), u"Global");
    d.add<vd::StorageClass>(u"Global");
    // Nothing was written to the legacy entry between the two reads. The display name is worked
    // out on each read from the entries present, so adding a neighbour can change it.
    EXPECT_EQ(legacy->getDisplayName(), u"Global (pkgA)");
}

TEST(LegacyDisplayName, same_text_in_a_referenced_dictionary_calls_for_the_package) {
    ShippingStandIn registry;
    Dictionary own, shipped;
    // The reference is made by name, and the registry supplies the dictionary under that name. The
    // search for the same text has to follow such references and not stop at the entry's own
    // definitions.
    own.container->addReferencedContainer(u"LegacyShipped");
    registry.add(u"LegacyShipped", shipped);
    const auto legacy = legacyIn(own, u"pkgA_Global", u"pkgA", u"Global");
    const auto flag = multiplePackages(true);
    EXPECT_EQ(legacy->getDisplayName(), u"Global");
    shipped.add<vd::StorageClass>(u"Global");
    EXPECT_EQ(legacy->getDisplayName(), u"Global (pkgA)");
}

TEST(LegacyDisplayName, empty_package_shows_empty_brackets) {
    Dictionary d;
    const auto a = legacyIn(d, u"A_Global", u"", u"Global");
    legacyIn(d, u"B_Global", u"pkgB", u"Global");
    const auto flag = multiplePackages(true);
    // An empty package still counts as the way to tell the two apart, so the brackets appear with
    // nothing in them and the text stays different from plain "Global".
    EXPECT_EQ(a->getDisplayName(), u"Global ()");
}

TEST(LegacyDisplayName, legacy_storage_class_outside_definitions_shows_its_class_name) {
    const qe::zero::Model model = qe::zero::Model::create();
    vd::LegacyStorageClass::Builder builder(model);
    builder.doSetPackage(u"pkgA");
    builder.doSetClassName(u"Global");
    // Created from the builder alone, the entry has no definitions whose entries could be
    // searched. With the flag on it still shows the bare class name and does not fail.
    const auto unowned = qe::zero::handle_cast<vd::LegacyStorageClass>(builder.create());
    const auto flag = multiplePackages(true);
    EXPECT_EQ(unowned->getDisplayName(), u"Global");
}

TEST(LegacyDisplayName, every_write_is_refused_and_changes_nothing) {
    Dictionary d;
    const auto legacy = legacyIn(d, u"pkgA_Global", u"pkgA", u"Global");
    const auto flag = multiplePackages(false);
    const auto commits = countCommits(d.model);
    const Refusal refusal = data("CannotSetValueForProperty", {u"DisplayName"});
    EXPECT_EQ(refusalOf([&] { legacy->setDisplayName(u"Other"); }), refusal);
    // "Global" is what the entry shows at this point, yet the write is refused. This is stricter
    // than the accessibility setters, which accept a write of the value they read.
    EXPECT_EQ(refusalOf([&] { legacy->setDisplayName(u"Global"); }), refusal);
    EXPECT_EQ(refusalOf([&] {
                  legacy->setPropertyValue(S().prop_LegacyStorageClass_DisplayName,
                                           qe::zero::Value::createPrimitiveValue(std::u16string(u"Global")));
              }),
              refusal);
    EXPECT_EQ(legacy->getDisplayName(), u"Global");
    EXPECT_EQ(legacy->getName(), u"pkgA_Global");
    EXPECT_EQ(commits->commits, 0);
}

// ---- accessibility ----

class LegacyAccessibility : public ::testing::Test {
protected:
    // Declared before the legacy entry on purpose, as that member's initialiser takes it and
    // members are initialised in this order.
    Dictionary d;
    vd::LegacyStorageClass legacy = legacyIn(d, u"pkgA_Global", u"pkgA", u"Global");
};

TEST_F(LegacyAccessibility, data_usage_record_decides_both_answers) {
    struct Case {
        std::u16string usage;
        bool parameters;
        bool signals;
    };
    // The value has to match exactly. "parameter" in small letters, "Signal " with a trailing
    // space, an unknown word and the empty text all give no access at all, and none of them is
    // treated as an error.
    const std::vector<Case> cases = {
        {u"SignalOrParameter", true, true}, {u"Signal", false, true}, {u"Parameter", true, false},
        {u"parameter", false, false},       {u"Auto", false, false},  {u"", false, false},
        {u"Signal ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.usage));
        // The same entry serves for all cases: each pass overwrites the one "DataUsage" record, so
        // the answers must follow the current value and keep nothing from the case before.
        legacy->addNonInstanceSpecificProp("DataUsage", c.usage);
        EXPECT_EQ(legacy->getAccessibleByParameters(), c.parameters);
        EXPECT_EQ(legacy->getAccessibleBySignals(), c.signals);
    }
}

TEST_F(LegacyAccessibility, without_a_data_usage_record_nothing_may_use_it) {
    // The key is in small letters and its value would open both uses. It is not found as
    // "DataUsage", and a missing record means no access.
    legacy->addNonInstanceSpecificProp("datausage", u"SignalOrParameter");
    EXPECT_FALSE(legacy->getAccessibleByParameters());
    EXPECT_FALSE(legacy->getAccessibleBySignals());
}

// The answers follow the "DataUsage" record: writing what an answer reads is
// a no-op (so a copy of every property goes through), any other value is
// refused, both directly and through reflection, and changes nothing.
TEST_F(LegacyAccessibility, a_write_of_the_read_value_is_a_no_op_and_any_other_is_refused) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");  // parameters false, signals true
    struct Case {
        const char* name;
        bool signals;  // else parameters
        bool value;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"parameters_false", false, false, false},
        {"parameters_true", false, true, true},
        {"signals_true", true, true, false},
        {"signals_false", true, false, true},
    };
    // The dump and the commit counter are taken after the record was set, so they describe the
    // state that all eight writes, accepted or refused, must leave untouched.
    const std::u16string before = dumpOf(d.container);
    const auto commits = countCommits(d.model);
    for (const Case& c : cases) {
        const std::u16string property = c.signals ? u"AccessibleBySignals" : u"AccessibleByParameters";
        // An empty optional stands for no refusal, which lets one comparison below cover both
        // outcomes.
        const std::optional<Refusal> expected =
            c.refused ? std::optional<Refusal>(data("CannotSetValueForProperty", {property})) : std::nullopt;
        // Every case runs through the setter and through reflection. The lambdas hold the loop's
        // case by reference, which is sound because they are called before this pass ends.
        const std::vector<std::pair<const char*, std::function<void()>>> writes = {
            {"setter",
             [&] { c.signals ? legacy->setAccessibleBySignals(c.value) : legacy->setAccessibleByParameters(c.value); }},
            {"reflection",
             [&] {
                 legacy->setPropertyValue(c.signals ? S().prop_LegacyStorageClass_AccessibleBySignals
                                                    : S().prop_LegacyStorageClass_AccessibleByParameters,
                                          qe::zero::Value::createPrimitiveValue(c.value));
             }},
        };
        for (const auto& [path, write] : writes) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            EXPECT_EQ(refusalOf(write), expected);
            EXPECT_FALSE(legacy->getAccessibleByParameters());
            EXPECT_TRUE(legacy->getAccessibleBySignals());
            EXPECT_EQ(dumpOf(d.container), before);
        }
    }
    EXPECT_EQ(legacy->getLegacyProps().lookup("DataUsage")->getValue(), u"Signal");
    // The accepted writes count here too: writing the value already read must not even produce an
    // empty commit.
    EXPECT_EQ(commits->commits, 0);
    // A value of another type is refused by the value check.
    EXPECT_ANY_THROW(legacy->setPropertyValue(S().prop_LegacyStorageClass_AccessibleBySignals,
                                              qe::zero::Value::createPrimitiveValue(std::u16string(u"true"))));
}

TEST_F(LegacyAccessibility, reflection_reads_the_answers) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Parameter");
    // Reflection has to compute the answer from the record just as the getter does: "Parameter"
    // gives true for parameters and false for signals.
    EXPECT_TRUE(legacy->getPropertyValue(S().prop_LegacyStorageClass_AccessibleByParameters).getValue<bool>());
    EXPECT_FALSE(legacy->getPropertyValue(S().prop_LegacyStorageClass_AccessibleBySignals).getValue<bool>());
}

// ---- addNonInstanceSpecificProp ----

TEST_F(LegacyAccessibility, setting_a_held_record_changes_its_value_in_place) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Parameter");
    // The handle is kept across the second write so the test can show that the record stays the
    // same element and only its value moves from "Parameter" to "Signal".
    const vd::LegacyProperty record = legacy->getLegacyProps().lookup("DataUsage");
    ASSERT_FALSE(record.isNull());
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    EXPECT_EQ(legacy->getLegacyProps().size(), 1u);
    EXPECT_EQ(legacy->getLegacyProps().lookup("DataUsage"), record);
    EXPECT_EQ(record->getValue(), u"Signal");
    EXPECT_TRUE(legacy->getAccessibleBySignals());
    EXPECT_FALSE(legacy->getAccessibleByParameters());
}

TEST_F(LegacyAccessibility, setting_a_new_record_adds_it_under_its_name) {
    legacy->addNonInstanceSpecificProp("Header", u"h.h");
    // An empty value is stored like any other. The record exists afterwards, so empty text is not
    // a way of removing a record.
    legacy->addNonInstanceSpecificProp("Alias", u"");
    // The keys come back sorted, "Alias" before "Header", although "Header" was added first; the
    // order of adding is not kept.
    EXPECT_EQ(legacy->getLegacyProps().keys(), (std::vector<std::string>{"Alias", "Header"}));
    const vd::LegacyProperty record = legacy->getLegacyProps().lookup("Header");
    EXPECT_EQ(record->getName(), "Header");
    EXPECT_EQ(record->getValue(), u"h.h");
    EXPECT_EQ(record->container(), legacy);
    EXPECT_EQ(legacy->getLegacyProps().lookup("Alias")->getValue(), u"");
}

TEST_F(LegacyAccessibility, rolled_back_record_leaves_no_trace) {
    {
        // Leaving the block without a commit undoes the addition. The record has to go from the
        // map, and the signal answer, which is read from it, falls back to false.
        qe::zero::Transaction transaction = d.model->beginTransaction(true);
        legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    }
    EXPECT_TRUE(legacy->getLegacyProps().empty());
    EXPECT_FALSE(legacy->getAccessibleBySignals());
}

TEST(LegacyProxy, proxy_refuses_records_and_their_answers) {
    Dictionary d;
    // A proxy is made from a type and an identifier alone, here a random one, so it has no content
    // from which a "DataUsage" record could be read.
    const auto proxy = qe::zero::handle_cast<vd::LegacyStorageClass>(
        d.model->createProxy(vd::LegacyStorageClass::metaClass(), boost::uuids::random_generator()()));
    // Counted after the proxy was made, so the later comparison would reveal a record that was
    // created before the refusal and then left in the model.
    const std::size_t before = d.model->elementCount();
    EXPECT_EQ(refusalOf([&] { proxy->addNonInstanceSpecificProp("DataUsage", u"Signal"); }), kProxyRefusal);
    // Reading is refused as well. Answering false would look like a real entry without a
    // "DataUsage" record, and a caller could not tell the two apart.
    EXPECT_EQ(refusalOf([&] { proxy->getAccessibleBySignals(); }), kProxyRefusal);
    EXPECT_EQ(refusalOf([&] { proxy->getAccessibleByParameters(); }), kProxyRefusal);
    EXPECT_EQ(d.model->elementCount(), before);
}

// ---- isEqual ----

TEST(LegacyEquality, class_name_package_name_and_attribute_schema_decide) {
    Dictionary d;
    using Builder = vd::LegacyStorageClass::Builder;
    // Builds an entry in the model without placing it in definitions, which is why many entries
    // can share the name "pkgA_Global" here. The change runs after the defaults and so overrides
    // them; an empty function leaves them alone. The record is added last, as it needs an entry
    // that already exists.
    const auto make = [&](const std::function<void(Builder&)>& change) {
        Builder builder(d.model);
        builder.doSetName(u"pkgA_Global");
        builder.doSetPackage(u"pkgA");
        builder.doSetClassName(u"Global");
        builder.doSetCSCAttributesSchema(u"<schema/>");
        builder.doSetDescription(u"shared data");
        if (change) change(builder);
        const auto made = qe::zero::handle_cast<vd::LegacyStorageClass>(builder.create());
        made->addNonInstanceSpecificProp("DataUsage", u"Signal");
        return made;
    };
    struct Case {
        const char* what;
        std::function<void(Builder&)> change;
        bool equal;
    };
    // Description and built-in mark are left out of the comparison. Name, class name with its
    // letter case, package and attribute schema each make a difference on their own, since a case
    // changes one property and keeps the rest.
    const std::vector<Case> cases = {
        {"nothing", {}, true},
        {"description", [](Builder& b) { b.doSetDescription(u"other"); }, true},
        {"built-in mark", [](Builder& b) { b.doSetIsBuiltin(true); }, true},
        {"name", [](Builder& b) { b.doSetName(u"pkgA_Global2"); }, false},
        {"class name case", [](Builder& b) { b.doSetClassName(u"global"); }, false},
        {"package", [](Builder& b) { b.doSetPackage(u"pkgB"); }, false},
        {"attribute schema", [](Builder& b) { b.doSetCSCAttributesSchema(u""); }, false},
    };
    const auto reference = make({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto other = make(c.change);
        // Both directions are asked, so that neither side's values are favoured by the comparison.
        EXPECT_EQ(reference->isEqual(other), c.equal);
        EXPECT_EQ(other->isEqual(reference), c.equal);
    }
    const auto otherRecords = make({});
    // This overwrites the "Signal" that every built entry gets, and the next line adds a key the
    // reference lacks. The entries still count as equal, so two equal legacy classes may differ in
    // who can access them.
    otherRecords->addNonInstanceSpecificProp("DataUsage", u"Parameter");
    otherRecords->addNonInstanceSpecificProp("Extra", u"1");
    EXPECT_TRUE(reference->isEqual(otherRecords));
}

TEST(LegacyEquality, legacy_storage_class_never_equals_an_ordinary_one) {
    Dictionary d;
    const auto legacy = legacyIn(d, u"Global", u"", u"");
    const auto ordinary = d.add<vd::StorageClass>(u"Global2");
    EXPECT_FALSE(legacy->isEqual(ordinary));
    // A null handle is answered with false and not with a refusal, so callers may compare with the
    // result of a lookup that found nothing.
    EXPECT_FALSE(legacy->isEqual(vd::AbstractStorageClass()));
    EXPECT_TRUE(legacy->isLegacy());
}

}  // namespace
