// Copies of a storage class: clone beside the original, cloneTo and copyTo
// into another dictionary, names, the renaming warning, the built-in flag and
// what a copy carries over.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "krsv/warnings.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "entries_fixture.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;

// Flattens the arguments of all recorded warnings into one list, in order. One renaming gives two
// texts, so {SC, SC_copy} as the whole result also proves there was a single warning.
std::vector<std::u16string> renamings(const krsv::WarningRecorder& recorder) {
    std::vector<std::u16string> texts;
    for (const krsv::Warning& warning : recorder.warnings()) {
        EXPECT_EQ(warning.id.key, "DuplicateNameRenaming");
        for (const auto& argument : warning.arguments) texts.push_back(velmark_test::argumentText(argument));
    }
    return texts;
}

// A second initialised dictionary in a model of its own.
struct OtherDictionary {
    // The model must stay declared before the container, whose initializer reads it.
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    OtherDictionary() { container->init(); }
    vd::C_Definitions defs() const { return container->getCDefinitions(); }
};

// The base constructor and the other dictionary finish their setup before the recorder member is
// constructed, and no test has to arm it.
class Copies : public StorageClassTest {
protected:
    OtherDictionary other;
    krsv::WarningRecorder warnings;

    // Everything a copy must carry over, whatever its name and identity.
    void expectCopyOf(const vd::StorageClass& copy, const vd::StorageClass& source) {
        // ASSERT leaves only this helper on failure; the calling test runs on with its next line.
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, source);
        // Content equality also covers a copy that lacks the access method or has one too many, so
        // the check further down only has to prove that an existing one is not shared.
        EXPECT_TRUE(copy->isEqual(source));
        for (Slot s : kSlots) {
            ASSERT_TRUE(slotOf(copy, s)) << slotName(s);
            // Handles compare by identity, so this fails when a copy points at the source's
            // implementation, even though the contents are equal.
            EXPECT_NE(slotOf(copy, s), slotOf(source, s)) << slotName(s) << " is a new implementation";
        }
        EXPECT_EQ(copy->getDataAccess(), source->getDataAccess());
        if (source->getAccessMethod()) {
            EXPECT_NE(copy->getAccessMethod(), source->getAccessMethod());
        }
        // Categories are compared by name, each side looked up in the default template of its own
        // dictionary, so this works across dictionaries too.
        EXPECT_EQ(categoriesHolding(copy), categoriesHolding(source));
    }
};

TEST_F(Copies, clone_goes_right_after_the_original_under_a_copy_name) {
    make(u"A");
    make(u"B");
    const vd::StorageClass third = make(u"C");
    make(u"D");
    third->setDescription(u"third");
    // Taken after the four entries exist and before cloning, so the expectation holds whatever
    // else the dictionary already lists.
    const std::vector<std::u16string> before = entries_test::storageClassNamesOf(defs());
    const vd::StorageClass copy = third->clone();
    expectCopyOf(copy, third);
    EXPECT_EQ(copy->getName(), u"C_copy");
    std::vector<std::u16string> expected = before;
    // Only the one name is inserted: C, D becomes C, C_copy, D. A copy appended at the end would
    // fail here.
    expected.insert(std::find(expected.begin(), expected.end(), u"C") + 1, u"C_copy");
    EXPECT_EQ(entries_test::storageClassNamesOf(defs()), expected);
    EXPECT_TRUE(warnings.warnings().empty()) << "a copy within its dictionary is renamed silently";
}

TEST_F(Copies, clone_into_another_dictionary_goes_first_under_its_own_name) {
    other.defs()->create(u"StorageClass", u"Existing");
    const vd::StorageClass copy = sc->cloneTo(other.defs());
    // The original has no position in the target, so the clone goes to the front, ahead of
    // Existing; copyTo below appends instead.
    expectCopyOf(copy, sc);
    EXPECT_EQ(copy->getName(), u"SC");
    EXPECT_EQ(other.defs()->getStorageClasses().front(), copy);
    EXPECT_EQ(copy->getModel(), other.model);
}

TEST_F(Copies, copy_into_another_dictionary_is_appended_under_its_own_name_without_warning) {
    other.defs()->create(u"StorageClass", u"Existing");
    const vd::StorageClass copy = sc->copyTo(other.defs());
    expectCopyOf(copy, sc);
    EXPECT_EQ(copy->getName(), u"SC");
    EXPECT_EQ(other.defs()->getStorageClasses().back(), copy);
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST_F(Copies, copy_onto_a_taken_name_in_another_dictionary_is_renamed_with_a_warning) {
    // Occupies the name in the target only, which forces the renaming.
    other.defs()->create(u"StorageClass", u"SC");
    const vd::StorageClass copy = sc->copyTo(other.defs());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), u"SC_copy");
    // The old name comes first, then the new one.
    EXPECT_EQ(renamings(warnings), (std::vector<std::u16string>{u"SC", u"SC_copy"}));
}

TEST_F(Copies, copy_within_its_dictionary_is_renamed_without_warning) {
    // The original itself holds the name SC here, so the name clash is the same as above, but no
    // warning is raised.
    const vd::StorageClass copy = sc->copyTo(defs());
    expectCopyOf(copy, sc);
    EXPECT_EQ(copy->getName(), u"SC_copy");
    EXPECT_EQ(defs()->getStorageClasses().back(), copy);
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST_F(Copies, built_in_storage_class_stands_for_the_targets_built_in_legacy_one) {
    // Both entries carry the built-in flag and the same name, SC.
    sc->setIsBuiltin(true);
    const auto legacy =
        qe::zero::handle_cast<vd::LegacyStorageClass>(other.defs()->create(u"LegacyStorageClass", u"SC"));
    legacy->setIsBuiltin(true);
    const std::vector<std::u16string> before = entries_test::storageClassNamesOf(other.defs());
    EXPECT_FALSE(sc->copyTo(other.defs())) << "no storage class handle can name the legacy entry";
    // The unchanged list shows that neither SC nor SC_copy was added, so the empty result means
    // the existing entry was kept.
    EXPECT_EQ(entries_test::storageClassNamesOf(other.defs()), before);
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST_F(Copies, built_in_flag_stays_only_while_the_target_is_initializing) {
    // The order matters: the first copy is made before the status changes and loses the flag, the
    // second is made while the target is Initializing and keeps it.
    sc->setIsBuiltin(true);
    EXPECT_FALSE(sc->copyTo(other.defs())->getIsBuiltin());
    other.container->setStatus(vd::StatusEnum::Initializing);
    EXPECT_TRUE(sc->cloneTo(other.defs())->getIsBuiltin());
}

TEST_F(Copies, copy_of_a_packaged_storage_class_keeps_its_packaging) {
    // The factory makes unstructured implementations, and a type naming rule exists only on
    // structured ones, so the storage type is switched first.
    sc->setStorageType(u"Structured");
    sc->setStructureTypeName(u"t_$N$M");
    const vd::StorageClass copy = sc->copyTo(other.defs());
    expectCopyOf(copy, sc);
    EXPECT_EQ(copy->getStorageType(), u"Structured");
    EXPECT_EQ(copy->getStructureTypeName(), u"t_$N$M");
}

TEST_F(Copies, copy_of_a_function_storage_class_gets_an_access_method_of_its_own) {
    // Function access is what gives the storage class an access method; without it the last check
    // would have nothing to read.
    sc->setDataAccess(vd::DataAccessEnum::Function);
    sc->setGetFunctionName(u"read_$N");
    const vd::StorageClass copy = sc->cloneTo(other.defs());
    expectCopyOf(copy, sc);
    EXPECT_EQ(copy->getGetFunctionName(), u"read_$N");
    EXPECT_EQ(copy->getAccessMethod()->getOwner(), copy);
}

TEST_F(Copies, empty_target_is_refused) {
    velmark_test::expectMessage([&] { sc->copyTo(vd::C_Definitions()); }, "qe0:messages", "InvalidValue");
    velmark_test::expectMessage([&] { sc->cloneTo(vd::C_Definitions()); }, "qe0:messages", "InvalidValue");
    // Created directly in the model, it belongs to no dictionary, so clone has no place beside the
    // original to put a copy.
    const vd::StorageClass loose = vd::StorageClass::create(model);
    velmark_test::expectMessage([&] { loose->clone(); }, "qe0:messages", "InvalidValue");
}

}  // namespace
