// Packaging: what the kinds, placements and agreement of the four
// implementations make of a storage class's storage types, structure names
// and multi-instance grouping, and the setters that repackage it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CaseNames.hpp"
#include "qe0/Value.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using velmark_test::expectMessage;
using Placement = vd::PlacementEnum;

using Packaging = PackagingTest;

// Baseline for the whole suite: the fixture's storage class starts with four unstructured
// implementations that agree. Without structures, each name and grouping getter answers with an
// empty text and does not throw. The throwing cases below come from implementations that disagree,
// not from structures that are absent.
TEST_F(Packaging, fresh_storage_class_is_unstructured_without_structure_names) {
    EXPECT_EQ(sc->getStorageType(), u"Unstructured");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Unstructured");
    EXPECT_EQ(sc->getMultiInstanceStorageType(), u"Unstructured");
    EXPECT_EQ(sc->getStructureTypeName(), u"");
    EXPECT_EQ(sc->getStructureInstanceName(), u"");
    EXPECT_EQ(sc->getSingleInstanceStructureTypeName(), u"");
    EXPECT_EQ(sc->getSingleInstanceStructureInstanceName(), u"");
    EXPECT_EQ(sc->getMultiInstanceStructureTypeName(), u"");
    EXPECT_EQ(sc->getMultiInstanceStructureInstanceName(), u"");
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"");
    EXPECT_FALSE(sc->getDifferentInstanceDataSettings());
}

// Only SMI is made volatile, so it differs from CMI as well as from the single-instance pair. That
// is enough to leave both the whole class and the multi-instance pair without a storage type,
// while CSI and SSI, which were not touched, still answer.
TEST_F(Packaging, unstructured_implementations_that_differ_fit_no_storage_type) {
    slot(SMI)->setIsVolatile(true);
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
    expectInvalid([&] { sc->getMultiInstanceStorageType(); }, u"StorageType");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Unstructured") << "equality is not asked of the single pair";
}

// The storage class is not polymorphic here, so a structured CMI and SMI beside an unstructured
// CSI and SSI matches no packaging. With the polymorphic flag set, the same layout reads as
// "Mixed". Each pair can still be read by itself, and the grouping shows that the helper places
// the pair in the parent unless told otherwise.
TEST_F(Packaging, structured_multi_instance_beside_unstructured_single_instance_fits_no_storage_type) {
    structureMultiInstance();
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Unstructured");
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"InheritedFromParent");
}

// CSI becomes structured while SSI stays unstructured. The naming getter fails with the same
// "SingleInstance.Packaging" as the storage type getter: a pair of two kinds is reported as a
// packaging problem before any naming rule matters.
TEST_F(Packaging, single_instance_pair_of_two_kinds_has_no_single_instance_storage_type) {
    structure(CSI, Placement::Standalone);
    expectInvalid([&] { sc->getSingleInstanceStorageType(); }, u"SingleInstance.Packaging");
    expectInvalid([&] { sc->getSingleInstanceStructureTypeName(); }, u"SingleInstance.Packaging");
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
}

// The flag alone is not enough, and neither is one structured implementation. First both CMI and
// SMI are unstructured, then only CMI is structured, and the type stays unreadable both times.
// Both must be structured before the class can read as "Mixed".
TEST_F(Packaging, polymorphic_storage_class_needs_structured_multi_instance) {
    sc->setIsPolymorphic(true);
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
    structure(CMI, Placement::InParent);
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
}

// One row pairs a placement with its grouping text. The read test and the write test further down
// share it, so the mapping is checked in both directions, and the text also supplies the name of
// the test case.
struct GroupingCase {
    Placement placement;
    const char16_t* grouping;
};

class GroupingRead : public Packaging, public ::testing::WithParamInterface<GroupingCase> {};

// Both implementations of the pair get the same placement, since a grouping exists only where the
// two agree.
TEST_P(GroupingRead, placement_of_the_multi_instance_pair_names_the_grouping) {
    structureMultiInstance(GetParam().placement);
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), GetParam().grouping);
}

// Placement and grouping use different words except for Standalone: InParent reads as
// "InheritedFromParent" and InSelf as "ModelDataStructure". As the texts become test names, they
// must stay unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Table, GroupingRead,
                         ::testing::Values(GroupingCase{Placement::InParent, u"InheritedFromParent"},
                                           GroupingCase{Placement::InSelf, u"ModelDataStructure"},
                                           GroupingCase{Placement::Standalone, u"Standalone"}),
                         velmark_test::NamedBy<&GroupingCase::grouping>());

// ---- naming rules of structured pairs ----

struct NameCase {
    // Becomes the suffix of the test name, so it must be unique within the table and contain only
    // letters, digits and underscores.
    const char* name;
    // The two implementations that must agree on the rule: CSI with SSI, or CMI with SMI.
    Slot first, second;
    // True writes the type naming rule and false the instance naming rule. It has to match the
    // getter in `read`, otherwise the test writes one rule and reads the other.
    bool typeRule;
    // The getter under test, wrapped so that four different members fit in one table.
    std::function<std::u16string(const vd::StorageClass&)> read;
    // The property name expected in the error once the pair disagrees.
    const char16_t* reported;
};

class PairNames : public Packaging, public ::testing::WithParamInterface<NameCase> {};

// A pair getter returns the rule only while both implementations hold the same one. It does not
// fall back to the first implementation's rule: after "pair_$N$M" on both, changing just the
// second to "other_$N$M" must make the read fail.
TEST_P(PairNames, pair_reads_its_common_rule_and_reports_a_difference) {
    const NameCase& c = GetParam();
    // Both get the same placement, so the naming rule is the only thing that can differ later. The
    // other pair stays unstructured, which shows that a pair getter does not depend on it.
    const vd::StructuredImplementation a = structure(c.first, Placement::Standalone);
    const vd::StructuredImplementation b = structure(c.second, Placement::Standalone);
    auto setRule = [&](const vd::StructuredImplementation& s, const std::u16string& rule) {
        if (c.typeRule) s->setTypeNamingRule(rule);
        else s->setInstanceNamingRule(rule);
    };
    // Each implementation is written directly and not through the storage class, because the
    // storage class setters write both of a pair and could not produce the disagreement needed
    // below.
    setRule(a, u"pair_$N$M");
    setRule(b, u"pair_$N$M");
    EXPECT_EQ(c.read(sc), u"pair_$N$M");
    setRule(b, u"other_$N$M");
    expectInvalid([&] { c.read(sc); }, c.reported);
}

// Two pairs times two rules give four rows. In each row the slots, the flag and the getter have to
// describe the same rule. If they do not, the first expectation already fails, because the getter
// meets a rule that was never set to "pair_$N$M".
INSTANTIATE_TEST_SUITE_P(
    Table, PairNames,
    ::testing::Values(NameCase{"SingleInstanceStructureTypeName", CSI, SSI, true,
                               [](const vd::StorageClass& s) { return s->getSingleInstanceStructureTypeName(); },
                               u"SingleInstanceStructureTypeName"},
                      NameCase{"SingleInstanceStructureInstanceName", CSI, SSI, false,
                               [](const vd::StorageClass& s) { return s->getSingleInstanceStructureInstanceName(); },
                               u"SingleInstanceStructureInstanceName"},
                      NameCase{"MultiInstanceStructureTypeName", CMI, SMI, true,
                               [](const vd::StorageClass& s) { return s->getMultiInstanceStructureTypeName(); },
                               u"MultiInstanceStructureTypeName"},
                      NameCase{"MultiInstanceStructureInstanceName", CMI, SMI, false,
                               [](const vd::StorageClass& s) { return s->getMultiInstanceStructureInstanceName(); },
                               u"MultiInstanceStructureInstanceName"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// ---- refusals of the packaging setters ----

class StorageTypeText : public Packaging, public ::testing::WithParamInterface<const char16_t*> {};

// The two setters refuse the same text with different messages. The one for the whole class quotes
// the text and the class name "SC", while the single-instance one gives the class name and
// "SingleInstance.Packaging" without the text.
TEST_P(StorageTypeText, other_texts_are_refused_and_change_nothing) {
    expectRefusedUnchanged(sc, [&] { sc->setStorageType(GetParam()); }, "InvalidStorageClassPkgConfiguration",
                           {GetParam(), u"SC"});
    expectRefusedUnchanged(sc, [&] { sc->setSingleInstanceStorageType(GetParam()); },
                           "InvalidStorageClassConfiguration", {u"SC", u"SingleInstance.Packaging"});
}

// The rows pin an exact match: "structured" fails on case alone and "Mixed " on its trailing
// blank, so the setters neither fold case nor trim. The empty text is refused as well and does not
// mean "keep the current type".
INSTANTIATE_TEST_SUITE_P(Table, StorageTypeText, ::testing::Values(u"", u"structured", u"Polymorphic", u"Mixed "),
                         velmark_test::NamedByValue());

// Setting the type already in force must be a no-op. This matters because a real change of storage
// type replaces the implementations and resets their naming rules, which would lose settings here.
TEST_F(Packaging, current_storage_type_keeps_the_implementations) {
    const StorageClassState before = stateOf(sc);
    sc->setStorageType(u"Unstructured");
    sc->setSingleInstanceStorageType(u"Unstructured");
    EXPECT_TRUE(stateOf(sc) == before);
}

// "Mixed" is a valid text for the whole class, so it is tested apart from the unknown texts above.
// For the single-instance pair alone it has no meaning and gets the same error as an unknown text.
TEST_F(Packaging, mixed_single_instance_refuses_as_single_instance_packaging) {
    expectRefusedUnchanged(sc, [&] { sc->setSingleInstanceStorageType(u"Mixed"); }, "InvalidStorageClassConfiguration",
                           {u"SC", u"SingleInstance.Packaging"});
}

struct NameSetterCase {
    // Serves both as the test name and as the property name expected in the message, so it must be
    // spelled exactly as the property.
    const char* name;
    std::function<void(const vd::StorageClass&)> set;
};

class NameSetterOnUnstructured : public Packaging, public ::testing::WithParamInterface<NameSetterCase> {};

// The getters of these properties answer with an empty text on an unstructured class, but the
// setters refuse: there is no structure that could hold the rule.
TEST_P(NameSetterOnUnstructured, is_refused_with_the_property_name) {
    // The message arguments are 16-bit texts while the table holds plain characters. Building the
    // text from a pointer range widens it character by character, which is correct as long as the
    // names are ASCII.
    expectRefusedUnchanged(
        sc, [&] { GetParam().set(sc); }, "InvalidPropertyName",
        {std::u16string(GetParam().name, GetParam().name + std::char_traits<char>::length(GetParam().name))});
}

// The multi-instance setters are left out of this table because they fail with a different
// message, raised by the implementation. A separate test below covers the type name setter.
INSTANTIATE_TEST_SUITE_P(
    Table, NameSetterOnUnstructured,
    ::testing::Values(
        NameSetterCase{"StructureTypeName", [](const vd::StorageClass& s) { s->setStructureTypeName(u"t_$N$M"); }},
        NameSetterCase{"StructureInstanceName",
                       [](const vd::StorageClass& s) { s->setStructureInstanceName(u"i_$N$M"); }},
        NameSetterCase{"SingleInstanceStructureTypeName",
                       [](const vd::StorageClass& s) { s->setSingleInstanceStructureTypeName(u"t_$N$M"); }},
        NameSetterCase{"SingleInstanceStructureInstanceName",
                       [](const vd::StorageClass& s) { s->setSingleInstanceStructureInstanceName(u"i_$N$M"); }}),
    [](const ::testing::TestParamInfo<NameSetterCase>& param) { return std::string(param.param.name); });

class DifferentSettingsAccess : public Packaging, public ::testing::WithParamInterface<vd::DataAccessEnum> {};

// The access is set outside the refused action, so it belongs to the state that must survive. Only
// switching the flag on is refused; setting the access itself succeeds.
TEST_P(DifferentSettingsAccess, different_instance_settings_need_direct_or_function_access) {
    sc->setDataAccess(GetParam());
    expectRefusedUnchanged(
        sc, [&] { sc->setDifferentInstanceDataSettings(true); },
        "DifferentInstanceDataSettingsRequiresDirectOrFunctionAccess");
}

INSTANTIATE_TEST_SUITE_P(MacroAndPointer, DifferentSettingsAccess,
                         ::testing::Values(vd::DataAccessEnum::Macro, vd::DataAccessEnum::Pointer),
                         [](const ::testing::TestParamInfo<vd::DataAccessEnum>& param) {
                             // The conditional knows two values. Any further access added to the
                             // suite would also be called "Pointer", and the duplicate name would
                             // be rejected by the test framework, so extend this together with the
                             // values.
                             return std::string(param.param == vd::DataAccessEnum::Macro ? "Macro" : "Pointer");
                         });

// The flag is already false on a fresh class. Writing false again must not be taken as a request
// to repackage the implementations.
TEST_F(Packaging, different_instance_settings_equal_to_the_flag_change_nothing) {
    const StorageClassState before = stateOf(sc);
    sc->setDifferentInstanceDataSettings(false);
    EXPECT_TRUE(stateOf(sc) == before);
}

// The write goes through the generic property interface, which takes any property, so the refusal
// has to happen at run time. "Structured" is a text the property can return, hence the refusal is
// about the property and not about the value.
TEST_F(Packaging, multi_instance_storage_type_is_read_only) {
    const qe::zero::meta::Property& property =
        vd::MetaPackageVelmark_data::getInstance().prop_StorageClass_MultiInstanceStorageType;
    // The message is the framework's own, so the catalogue is named explicitly and the property
    // appears with its fully qualified name.
    expectRefusedUnchanged(
        sc,
        [&] { sc->setPropertyValue(property, qe::zero::Value::createPrimitiveValue(std::u16string(u"Structured"))); },
        "CannotSetReadOnlyProperty", {u"velmark.data.StorageClass.MultiInstanceStorageType"}, "qe0:messages");
}

// ---- one property on one instance group ----

struct GroupCase {
    const char* name;
    const char* group;
    const char* property;
    // Passed as text whatever the type of the property: "true" stands for a flag and "Shared" for
    // an enumeration literal, and the call has to convert them.
    const char* value;
    // Tells whether an implementation has the new value. It must be false for a fresh
    // implementation, because the pair that is not addressed is expected to fail it.
    std::function<bool(const vd::GroupImplementation&)> holds;
};

class InstanceGroupProperty : public Packaging, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(InstanceGroupProperty, reaches_the_two_implementations_of_the_group_only) {
    const GroupCase& c = GetParam();
    sc->setComponentInstanceProperty(c.group, c.property, c.value);
    const bool single = std::string(c.group) == "SingleInstance";
    // The predicate should hold exactly where the addressed group and the slot's group coincide.
    // For "MultiInstance", `single` is false: CMI gives false == false, so the value is expected
    // there, while CSI gives false == true, so it is not.
    for (Slot s : kSlots) EXPECT_EQ(c.holds(slot(s)), single == (s == CSI || s == SSI)) << slotName(s);
}

// The rows cover text, flag and enumeration properties, so each kind of conversion from text is
// exercised, and the header file is tried on both groups.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceGroupProperty,
    ::testing::Values(GroupCase{"single_header", "SingleInstance", "HeaderFile", "x_$N.h",
                                [](const vd::GroupImplementation& g) { return g->getHeaderFile() == u"x_$N.h"; }},
                      GroupCase{"multi_header", "MultiInstance", "HeaderFile", "x_$N.h",
                                [](const vd::GroupImplementation& g) { return g->getHeaderFile() == u"x_$N.h"; }},
                      GroupCase{"multi_volatile_flag", "MultiInstance", "IsVolatile", "true",
                                [](const vd::GroupImplementation& g) { return g->getIsVolatile(); }},
                      GroupCase{"single_const_flag", "SingleInstance", "IsConst", "true",
                                [](const vd::GroupImplementation& g) { return g->getIsConst(); }},
                      GroupCase{"single_instantiation_literal", "SingleInstance", "DataInstantiation", "Shared",
                                [](const vd::GroupImplementation& g) {
                                    return g->getDataInstantiation() == vd::DataInstantiationEnum::Shared;
                                }}),
    [](const ::testing::TestParamInfo<GroupCase>& param) { return std::string(param.param.name); });

class UnknownInstanceGroup : public Packaging, public ::testing::WithParamInterface<const char*> {};

// The message names the class and the property, not the group text that caused the refusal.
TEST_P(UnknownInstanceGroup, is_reported_with_the_property_name) {
    expectRefusedUnchanged(sc, [&] { sc->setComponentInstanceProperty(GetParam(), "HeaderFile", "x_$N.h"); },
                           "InvalidStorageClassConfiguration", {u"SC", u"HeaderFile"});
}

// Group names match exactly: another case, a shortened form and the empty text are all refused.
INSTANTIATE_TEST_SUITE_P(Table, UnknownInstanceGroup, ::testing::Values("", "singleinstance", "Single", "Multi"),
                         velmark_test::NamedByValue());

// A group write touches two implementations but must behave as one step. CSI could take "$N.h",
// while SSI refuses it because its scope is Imported, so whatever CSI has received by then must be
// undone.
TEST_F(Packaging, instance_group_refusal_on_the_second_implementation_leaves_the_first_unchanged) {
    // Gives all four the same known header, so a "$N.h" left behind on CSI would show up as a
    // change.
    sc->setHeaderFile(u"x_$N.h");
    slot(SSI)->setScope(vd::ScopeEnum::Imported);
    expectRefusedUnchanged(sc, [&] { sc->setComponentInstanceProperty("SingleInstance", "HeaderFile", "$N.h"); },
                           "InvalidHeaderFileNameWhenImported", {u"$N.h"});
}

// Unlike the single-instance setters, this one passes the value on to the implementation. The
// error therefore names the implementation's property "TypeNamingRule" and its class, not the
// storage class property that was set.
TEST_F(Packaging, naming_rule_on_unstructured_multi_instance_is_refused_by_the_implementation) {
    expectRefusedUnchanged(sc, [&] { sc->setMultiInstanceStructureTypeName(u"m_$N$M"); },
                           "CoderDataEntryPropertyDoesNotExist", {u"TypeNamingRule", u"UnstructuredImplementation"});
}

// The values are checked twice, through the storage class getters and on each implementation, so a
// fault shared by setter and getter could not hide.
TEST_F(Packaging, multi_instance_structure_names_reach_the_multi_instance_pair) {
    structureMultiInstance();
    sc->setMultiInstanceStructureTypeName(u"m_$N$M");
    sc->setMultiInstanceStructureInstanceName(u"i_$N$M");
    EXPECT_EQ(sc->getMultiInstanceStructureTypeName(), u"m_$N$M");
    EXPECT_EQ(sc->getMultiInstanceStructureInstanceName(), u"i_$N$M");
    for (Slot s : {CMI, SMI}) {
        // A slot is handed out as the general implementation type, which has no naming rules. The
        // cast is valid because the pair was made structured at the start of the test.
        const auto structured = qe::zero::handle_cast<vd::StructuredImplementation>(slot(s));
        EXPECT_EQ(structured->getTypeNamingRule(), u"m_$N$M") << slotName(s);
        EXPECT_EQ(structured->getInstanceNamingRule(), u"i_$N$M") << slotName(s);
    }
}

// The same setters are refused while the pair is unstructured. Once both CSI and SSI are
// structured they succeed, although the multi-instance pair is still unstructured.
TEST_F(Packaging, single_instance_structure_names_reach_the_single_instance_pair) {
    structure(CSI, Placement::Standalone);
    structure(SSI, Placement::Standalone);
    sc->setSingleInstanceStructureTypeName(u"s_$N$M");
    sc->setSingleInstanceStructureInstanceName(u"j_$N$M");
    EXPECT_EQ(sc->getSingleInstanceStructureTypeName(), u"s_$N$M");
    EXPECT_EQ(sc->getSingleInstanceStructureInstanceName(), u"j_$N$M");
}

class GroupingWrite : public Packaging, public ::testing::WithParamInterface<GroupingCase> {};

TEST_P(GroupingWrite, grouping_text_sets_both_multi_instance_placements) {
    // Starts from a placement other than the target so that the write has something to change:
    // InParent begins at Standalone, the other two begin at InParent. Without this the InParent
    // row would pass even if the setter did nothing.
    structureMultiInstance(GetParam().placement == Placement::InParent ? Placement::Standalone : Placement::InParent);
    sc->setMultiInstanceStructureGrouping(GetParam().grouping);
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), GetParam().grouping);
    for (Slot s : {CMI, SMI})
        EXPECT_EQ(qe::zero::handle_cast<vd::StructuredImplementation>(slot(s))->getPlacement(), GetParam().placement)
            << slotName(s);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupingWrite,
                         ::testing::Values(GroupingCase{Placement::InParent, u"InheritedFromParent"},
                                           GroupingCase{Placement::InSelf, u"ModelDataStructure"},
                                           GroupingCase{Placement::Standalone, u"Standalone"}),
                         velmark_test::NamedBy<&GroupingCase::grouping>());

// "InParent" is the name of the placement literal, not its grouping text "InheritedFromParent",
// and is not accepted in its place. The pair is structured first so that the refusal can only
// concern the text.
TEST_F(Packaging, text_that_names_no_grouping_is_refused) {
    structureMultiInstance();
    expectRefusedUnchanged(
        sc, [&] { sc->setMultiInstanceStructureGrouping(u"InParent"); }, "InvalidValue", {}, "qe0:messages");
}

}  // namespace
