// The storage-class properties that live in its four implementations: read
// only while all four agree, written into all four at once or into none.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CaseNames.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using velmark_test::expectMessage;
using Scope = vd::ScopeEnum;
using Init = vd::DataInitEnum;

// Checks properties that a storage class computes from its four implementations: a getter answers
// only while they agree, and a setter writes all of them or leaves them as they were. A table of
// accessors drives the disagreement tests, which change or empty one slot, expect the read to fail
// and then write through the storage class. A second table has one implementation refuse a write
// and expects the others to be rolled back. The last tests follow DataInit into the categories
// that decide whether parameters or signals may use the storage class.
class ComputedProperties : public StorageClassTest {};

// Each of these getters needs agreement, so this also shows that sc starts with four
// implementations holding equal values.
TEST_F(ComputedProperties, fresh_storage_class_reads_the_implementation_defaults) {
    EXPECT_EQ(sc->getHeaderFile(), u"$N.h");
    EXPECT_EQ(sc->getDefinitionFile(), u"$N.c");
    EXPECT_FALSE(sc->getConst());
    EXPECT_FALSE(sc->getVolatile());
    EXPECT_EQ(sc->getOtherQualifier(), u"");
    EXPECT_EQ(sc->getDataScope(), Scope::Exported);
    EXPECT_EQ(sc->getDataInit(), Init::Auto);
    EXPECT_EQ(sc->getDataInstantiation(), vd::DataInstantiationEnum::PerInstance);
}

// One property of the storage class: how to make one implementation differ,
// how the storage class reads and writes it, and what it reports.
struct PropertyCase {
    const char* name;
    // The property name in the message, which follows the implementation and can differ from the
    // setter: setConst is reported as IsConst and setOtherQualifier as Qualifier.
    const char16_t* reported;
    // Has to write something other than the starting value, or the single changed implementation
    // would not disagree with the rest.
    std::function<void(const vd::GroupImplementation&)> perturb;
    // The value read is dropped, because only whether the getter fails matters.
    std::function<void(const vd::StorageClass&)> read;
    // Must leave a value that at least one implementation did not hold before, so that the check
    // through written proves something.
    std::function<void(const vd::StorageClass&)> write;
    // Whether all four implementations hold what write gave them.
    std::function<bool(const vd::GroupImplementation&)> written;
};

const std::vector<PropertyCase>& propertyCases() {
    // Built once, on the first call, and then shared. The lambdas capture nothing, so they stay
    // usable when the cases are copied into the test parameters.
    static const std::vector<PropertyCase> cases{
        {"DefinitionFile", u"DefinitionFile", [](const vd::GroupImplementation& g) { g->setDefinitionFile(u"x_$N.c"); },
         [](const vd::StorageClass& s) { s->getDefinitionFile(); },
         [](const vd::StorageClass& s) { s->setDefinitionFile(u"y_$N.cpp"); },
         [](const vd::GroupImplementation& g) { return g->getDefinitionFile() == u"y_$N.cpp"; }},
        {"Const", u"IsConst", [](const vd::GroupImplementation& g) { g->setIsConst(true); },
         [](const vd::StorageClass& s) { s->getConst(); }, [](const vd::StorageClass& s) { s->setConst(true); },
         [](const vd::GroupImplementation& g) { return g->getIsConst(); }},
        {"Volatile", u"IsVolatile", [](const vd::GroupImplementation& g) { g->setIsVolatile(true); },
         [](const vd::StorageClass& s) { s->getVolatile(); }, [](const vd::StorageClass& s) { s->setVolatile(true); },
         [](const vd::GroupImplementation& g) { return g->getIsVolatile(); }},
        {"OtherQualifier", u"Qualifier", [](const vd::GroupImplementation& g) { g->setQualifier(u"near"); },
         [](const vd::StorageClass& s) { s->getOtherQualifier(); },
         [](const vd::StorageClass& s) { s->setOtherQualifier(u"far"); },
         [](const vd::GroupImplementation& g) { return g->getQualifier() == u"far"; }},
        {"DataInit", u"DataInit", [](const vd::GroupImplementation& g) { g->setDataInit(Init::Static); },
         [](const vd::StorageClass& s) { s->getDataInit(); },
         [](const vd::StorageClass& s) { s->setDataInit(Init::None); },
         [](const vd::GroupImplementation& g) { return g->getDataInit() == Init::None; }},
        {"DataInstantiation", u"DataInstantiation",
         [](const vd::GroupImplementation& g) { g->setDataInstantiation(vd::DataInstantiationEnum::Shared); },
         [](const vd::StorageClass& s) { s->getDataInstantiation(); },
         [](const vd::StorageClass& s) { s->setDataInstantiation(vd::DataInstantiationEnum::Shared); },
         [](const vd::GroupImplementation& g) {
             return g->getDataInstantiation() == vd::DataInstantiationEnum::Shared;
         }},
        {"DataScope", u"DataScope", [](const vd::GroupImplementation& g) { g->setScope(Scope::Imported); },
         [](const vd::StorageClass& s) { s->getDataScope(); },
         [](const vd::StorageClass& s) {
             // The scope is not written past its own rules: set the four back first.
             for (Slot slot : kSlots) slotOf(s, slot)->setScope(Scope::Imported);
             // By now the four agree on Imported, so this is a real change. On disagreeing scopes
             // setDataScope would refuse and realign nothing.
             s->setDataScope(Scope::Exported);
         },
         [](const vd::GroupImplementation& g) { return g->getScope() == Scope::Exported; }},
    };
    return cases;
}

// Pairs each property with each slot. Seven properties and four slots give 28 runs of both tests,
// so a getter that skipped one slot would be caught.
class Disagreement : public ComputedProperties, public ::testing::WithParamInterface<std::tuple<PropertyCase, Slot>> {};

// Disagreement blocks reading but not writing. The setter overwrites all four without comparing
// them first, after which the read works again.
TEST_P(Disagreement, one_differing_implementation_is_reported_until_the_setter_realigns_all_four) {
    const auto& [c, which] = GetParam();
    c.perturb(slot(which));
    expectMessage([&] { c.read(sc); }, kData, "InvalidStorageClassConfiguration", {u"SC", c.reported});
    EXPECT_EQ(sc->getName(), u"SC") << "the other properties stay readable";
    c.write(sc);
    // Reading again must not fail now. An exception here would fail the test.
    c.read(sc);
    for (Slot s : kSlots) EXPECT_TRUE(c.written(slot(s))) << slotName(s);
}

// An empty slot counts as a disagreement that writing cannot mend, so the setter reports it in the
// same way as the getter.
TEST_P(Disagreement, empty_slot_is_reported_by_reading_and_writing) {
    const auto& [c, which] = GetParam();
    setSlot(sc, which, vd::GroupImplementation());
    expectMessage([&] { c.read(sc); }, kData, "InvalidStorageClassConfiguration", {u"SC", c.reported});
    // The DataScope case is left out because its write first calls setScope on each slot's
    // implementation, and one of these slots is empty.
    if (std::string(c.name) != "DataScope")
        expectRefusedUnchanged(sc, [&] { c.write(sc); }, "InvalidStorageClassConfiguration", {u"SC", c.reported});
}

// The two names are joined, so a failing run shows both the property and the slot that was
// changed.
INSTANTIATE_TEST_SUITE_P(EachPropertyAndSlot, Disagreement,
                         ::testing::Combine(::testing::ValuesIn(propertyCases()), ::testing::ValuesIn(kSlots)),
                         [](const ::testing::TestParamInfo<std::tuple<PropertyCase, Slot>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    slotName(std::get<1>(param.param));
                         });

// The empty text exists only in the getter of the storage class. The implementations keep "d_$N.c"
// through the import, which is why it comes back on export.
TEST_F(ComputedProperties, definition_file_reads_empty_while_imported_and_comes_back_when_exported) {
    // Set before importing, since an imported implementation refuses a definition file.
    sc->setDefinitionFile(u"d_$N.c");
    sc->setDataScope(Scope::Imported);
    EXPECT_EQ(sc->getDefinitionFile(), u"");
    for (Slot s : kSlots) EXPECT_EQ(slot(s)->getDefinitionFile(), u"d_$N.c") << slotName(s);
    sc->setDataScope(Scope::Exported);
    EXPECT_EQ(sc->getDefinitionFile(), u"d_$N.c");
}

// The getter depends on the scope to decide whether it reads empty. The scopes are therefore
// reported here, although the definition files themselves agree.
TEST_F(ComputedProperties, definition_file_with_disagreeing_scopes_reports_the_scope) {
    slot(SMI)->setScope(Scope::Imported);
    expectMessage([&] { sc->getDefinitionFile(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"DataScope"});
}

// A rule that refuses only on the last implementation: the three written
// before it take their old value back.
struct LastRefusal {
    const char* name;
    // Puts one implementation into a state that will refuse the write while the others would still
    // accept it.
    std::function<void(const vd::StorageClass&)> prepare;
    std::function<void(const vd::StorageClass&)> write;
    const char* key;
    // The texts expected in the message, left empty where no arguments are given.
    std::vector<std::u16string> arguments;
};

class RefusedByOneImplementation : public ComputedProperties, public ::testing::WithParamInterface<LastRefusal> {};

// prepare runs before the expectation, so the difference it makes is part of the state that has to
// survive the refused write.
TEST_P(RefusedByOneImplementation, leaves_all_four_unchanged) {
    const LastRefusal& c = GetParam();
    c.prepare(sc);
    expectRefusedUnchanged(
        sc, [&] { c.write(sc); }, c.key, c.arguments);
}

// SMI is the odd one in each row. The last two rows cover one rule from both sides: a constant
// cannot be initialized dynamically, whichever of the two was set first.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedByOneImplementation,
    ::testing::Values(LastRefusal{"header_file_generated_name_while_one_is_imported",
                                  [](const vd::StorageClass& s) {
                                      // Moves the header away from "$N.h" first. Otherwise the
                                      // write below would repeat the value already held, and a
                                      // missing rollback would not show.
                                      s->setHeaderFile(u"x_$N.h");
                                      slotOf(s, SMI)->setScope(Scope::Imported);
                                  },
                                  [](const vd::StorageClass& s) { s->setHeaderFile(u"$N.h"); },
                                  "InvalidHeaderFileNameWhenImported",
                                  {u"$N.h"}},
                      LastRefusal{"definition_file_while_one_is_imported",
                                  [](const vd::StorageClass& s) { slotOf(s, SMI)->setScope(Scope::Imported); },
                                  [](const vd::StorageClass& s) { s->setDefinitionFile(u"y_$N.c"); },
                                  "CannotSetDefinitionFileWhenImported",
                                  {}},
                      LastRefusal{"const_while_one_is_dynamic",
                                  [](const vd::StorageClass& s) { slotOf(s, SMI)->setDataInit(Init::Dynamic); },
                                  [](const vd::StorageClass& s) { s->setConst(true); },
                                  "CannotSetIsConst",
                                  {}},
                      LastRefusal{"dynamic_init_while_one_is_const",
                                  [](const vd::StorageClass& s) { slotOf(s, SMI)->setIsConst(true); },
                                  [](const vd::StorageClass& s) { s->setDataInit(Init::Dynamic); },
                                  "CannotSetDataInit",
                                  {}}),
    [](const ::testing::TestParamInfo<LastRefusal>& param) { return std::string(param.param.name); });

// The same rule with no odd one out. The first implementation already refuses, so nothing has been
// written that would need to be taken back.
TEST_F(ComputedProperties, const_is_refused_by_the_first_implementation_while_all_are_dynamic) {
    sc->setDataInit(Init::Dynamic);
    expectRefusedUnchanged(
        sc, [&] { sc->setConst(true); }, "CannotSetIsConst");
}

// ---- DataInit and the categories that may offer the storage class ----

struct InitCase {
    // The value to set and, after it, whether parameters and signals may use the storage class.
    Init init;
    bool parameters;
    bool signals;
};

class DataInitCategories : public ComputedProperties, public ::testing::WithParamInterface<InitCase> {};

// Setting DataInit also updates the categories, so a caller changes more than the implementations
// with this one call.
TEST_P(DataInitCategories, new_data_init_decides_the_kinds_of_data) {
    sc->setDataInit(GetParam().init);
    EXPECT_EQ(sc->getDataInit(), GetParam().init);
    EXPECT_EQ(sc->getAccessibleByParameters(), GetParam().parameters);
    EXPECT_EQ(sc->getAccessibleBySignals(), GetParam().signals);
}

// Static leaves only parameters, Dynamic leaves only signals and Auto allows both. None is absent
// because it does not decide the categories.
INSTANTIATE_TEST_SUITE_P(Table, DataInitCategories,
                         ::testing::Values(InitCase{Init::Static, true, false}, InitCase{Init::Dynamic, false, true},
                                           InitCase{Init::Auto, true, true}),
                         [](const ::testing::TestParamInfo<InitCase>& param) {
                             const Init init = param.param.init;
                             return std::string(init == Init::Static    ? "Static"
                                                : init == Init::Dynamic ? "Dynamic"
                                                                        : "Auto");
                         });

TEST_F(ComputedProperties, data_init_none_leaves_the_categories_as_they_were) {
    // Static narrows the storage class to parameters first. If None reset the categories to allow
    // both kinds, the comparison below would then notice it.
    sc->setDataInit(Init::Static);
    const std::vector<std::string> before = categoriesHolding(sc);
    sc->setDataInit(Init::None);
    EXPECT_EQ(sc->getDataInit(), Init::None);
    EXPECT_EQ(categoriesHolding(sc), before);
}

// A constant refuses Dynamic. An accepted change would have taken the storage class away from
// parameters, so the category update must not outlive the refusal.
TEST_F(ComputedProperties, refused_data_init_leaves_the_categories_too) {
    sc->setConst(true);
    expectRefusedUnchanged(
        sc, [&] { sc->setDataInit(Init::Dynamic); }, "CannotSetDataInit");
}

}  // namespace
