// Packaging that needs the implementations compared and copied: storage
// types of structured implementations, and the setters that replace them.

#include <gtest/gtest.h>

#include <string>

#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using Placement = vd::PlacementEnum;
using Packaging = PackagingTest;

// The single-instance pair stays unstructured. The polymorphic flag is what makes this layout
// legal, as the same four implementations without it have no storage type at all. The names of the
// multi-instance pair can still be read, and show the default rules of a structured
// implementation.
TEST_F(Packaging, polymorphic_storage_class_with_structured_multi_instance_is_mixed) {
    sc->setIsPolymorphic(true);
    structureMultiInstance();
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
    EXPECT_EQ(sc->getMultiInstanceStorageType(), u"Structured");
    EXPECT_EQ(sc->getStructureTypeName(), u"") << "no structure names of the whole for a mixed storage class";
    EXPECT_EQ(sc->getStructureInstanceName(), u"");
    EXPECT_EQ(sc->getMultiInstanceStructureTypeName(), u"$R$N$G$M");
    EXPECT_EQ(sc->getMultiInstanceStructureInstanceName(), u"$G$N$M");
    // True although nobody set it: the value is derived from the packaging. The next test has a
    // class that is also "Mixed" but not polymorphic, and there it reads false.
    EXPECT_TRUE(sc->getDifferentInstanceDataSettings());
}

// The second way to be "Mixed": all four are structured and the class is not polymorphic, but the
// multi-instance pair is placed InSelf and not InParent. The storage type alone therefore does not
// tell which kind of mixed class this is.
TEST_F(Packaging, multi_instance_data_in_the_model_structure_is_mixed) {
    structure(CSI, Placement::Standalone);
    structure(SSI, Placement::Standalone);
    structureMultiInstance(Placement::InSelf);
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Structured");
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"ModelDataStructure");
    EXPECT_FALSE(sc->getDifferentInstanceDataSettings());
}

// Moving SMI alone splits the pair, with CMI still InParent and SMI InSelf. Each getter reports
// its own property name, so the error shows which read failed and not which implementation
// differs.
TEST_F(Packaging, multi_instance_placements_that_differ_make_grouping_and_storage_type_unreadable) {
    structure(CSI, Placement::Standalone);
    structure(SSI, Placement::Standalone);
    structureMultiInstance();
    qe::zero::handle_cast<vd::StructuredImplementation>(slot(SMI))->setPlacement(Placement::InSelf);
    expectInvalid([&] { sc->getMultiInstanceStructureGrouping(); }, u"MultiInstanceStructureGrouping");
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
}

// The getter answers with an empty text on a mixed class, but the setter refuses and does not
// quietly write to one pair. Names have to be set per instance group here.
TEST_F(Packaging, structure_names_on_a_mixed_storage_class_are_refused) {
    sc->setIsPolymorphic(true);
    structureMultiInstance();
    expectRefusedUnchanged(sc, [&] { sc->setStructureTypeName(u"t_$N$M"); }, "InvalidPropertyName",
                           {u"StructureTypeName"});
}

// ---- repackaging ----

TEST_F(Packaging, structured_storage_type_gives_four_new_structured_implementations) {
    // Set before the change of type, so it can prove that properties common to both kinds are
    // carried over to the new implementations.
    sc->setHeaderFile(u"x_$N.h");
    // Keeps handles to the old implementations. After repackaging they test false, which is how
    // the loop below recognises that the elements were destroyed and not merely detached.
    const StorageClassState before = stateOf(sc);
    sc->setStorageType(u"Structured");
    EXPECT_EQ(sc->getStorageType(), u"Structured");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Structured");
    EXPECT_EQ(sc->getMultiInstanceStorageType(), u"Structured");
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"InheritedFromParent");
    EXPECT_EQ(sc->getStructureTypeName(), u"$R$N$G$M");
    EXPECT_EQ(sc->getHeaderFile(), u"x_$N.h") << "the group properties survive";
    for (Slot s : kSlots) {
        EXPECT_TRUE(stateOf(slot(s)).structured) << slotName(s);
        EXPECT_FALSE(before.implementations[s].element) << slotName(s) << ": the old implementation is destroyed";
    }
}

// Changing the grouping only moves the placement of the multi-instance pair, yet the derived
// storage type changes from "Structured" to "Mixed". The polymorphic flag stays false.
TEST_F(Packaging, model_data_structure_grouping_makes_a_structured_storage_class_mixed) {
    sc->setStorageType(u"Structured");
    sc->setMultiInstanceStructureGrouping(u"ModelDataStructure");
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
    EXPECT_FALSE(sc->getIsPolymorphic());
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"ModelDataStructure");
    // Different instance settings are asked for although the type already reads "Mixed".
    sc->setDifferentInstanceDataSettings(true);
    // The setter must not conclude from "Mixed" that there is nothing to do. Before the call the
    // flag was false and the type "Mixed"; afterwards the flag is true and the type still "Mixed".
    EXPECT_TRUE(sc->getDifferentInstanceDataSettings());
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
}

TEST_F(Packaging, mixed_storage_type_is_polymorphic_and_per_instance) {
    // Shared is chosen on purpose, since "Mixed" has to override it with PerInstance. Starting
    // from PerInstance would prove nothing.
    sc->setDataInstantiation(vd::DataInstantiationEnum::Shared);
    sc->setStorageType(u"Mixed");
    EXPECT_TRUE(sc->getIsPolymorphic());
    EXPECT_TRUE(sc->getDifferentInstanceDataSettings());
    EXPECT_EQ(sc->getDataInstantiation(), vd::DataInstantiationEnum::PerInstance);
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
    EXPECT_EQ(sc->getStructureTypeName(), u"");
    EXPECT_EQ(sc->getMultiInstanceStructureGrouping(), u"InheritedFromParent");
}

// The custom rule "t_$N$M" does not survive the detour through "Unstructured", because
// unstructured implementations have nowhere to keep it. Returning to "Structured" yields the
// default "$R$N$G$M".
TEST_F(Packaging, unstructured_storage_type_drops_naming_rules_and_placements) {
    sc->setStorageType(u"Structured");
    sc->setStructureTypeName(u"t_$N$M");
    sc->setStorageType(u"Unstructured");
    EXPECT_EQ(sc->getStorageType(), u"Unstructured");
    sc->setStorageType(u"Structured");
    EXPECT_EQ(sc->getStructureTypeName(), u"$R$N$G$M") << "every change of storage type starts from the defaults";
}

TEST_F(Packaging, structured_single_instance_leaves_the_multi_instance_pair_alone) {
    // Held to check identity: the handle must still equal the slot afterwards, so CMI was neither
    // replaced nor rebuilt.
    const vd::GroupImplementation multi = slot(CMI);
    sc->setSingleInstanceStorageType(u"Structured");
    EXPECT_EQ(sc->getSingleInstanceStorageType(), u"Structured");
    EXPECT_EQ(slot(CMI), multi);
    // A structured single pair beside an unstructured multi pair matches no storage type, so the
    // read fails. The setter for the whole class must still work from this state, otherwise there
    // would be no simple way back.
    expectInvalid([&] { sc->getStorageType(); }, u"StorageType");
    // Any storage type brings the four back into one packaging.
    sc->setStorageType(u"Unstructured");
    EXPECT_EQ(sc->getStorageType(), u"Unstructured");
}

// On a uniformly structured class the names of the whole are written to both pairs. The loop reads
// each implementation, since a value that reached one pair only would make the class "Mixed".
TEST_F(Packaging, structure_names_of_a_structured_storage_class_reach_all_four) {
    sc->setStorageType(u"Structured");
    sc->setStructureTypeName(u"t_$N$M");
    sc->setStructureInstanceName(u"i_$N$M");
    EXPECT_EQ(sc->getStructureTypeName(), u"t_$N$M");
    EXPECT_EQ(sc->getStructureInstanceName(), u"i_$N$M");
    for (Slot s : kSlots) EXPECT_EQ(stateOf(slot(s)).typeNamingRule, u"t_$N$M") << slotName(s);
}

// Both multi-instance implementations agree on "m_$N$M" while the single-instance pair keeps the
// default "$R$N$G$M". A difference between the pairs is allowed and gives "Mixed"; a difference
// within a pair is an error.
TEST_F(Packaging, different_naming_rule_between_single_and_multi_instance_is_mixed) {
    sc->setStorageType(u"Structured");
    sc->setMultiInstanceStructureTypeName(u"m_$N$M");
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
}

TEST_F(Packaging, different_instance_settings_on_function_access_make_the_storage_class_mixed) {
    // Comes first because the flag can be switched on only with Direct or Function access; Macro
    // and Pointer are refused.
    sc->setDataAccess(vd::DataAccessEnum::Function);
    sc->setDifferentInstanceDataSettings(true);
    EXPECT_EQ(sc->getStorageType(), u"Mixed");
    // Switching off is not an undo. The class began unstructured, but it ends up "Structured".
    sc->setDifferentInstanceDataSettings(false);
    EXPECT_FALSE(sc->getIsPolymorphic());
    // Mixed packaging made all four structured: the single-instance packaging now holds for all four.
    EXPECT_EQ(sc->getStorageType(), u"Structured");
}

}  // namespace
