// The storage-class copy finisher: memory section reuse within one dictionary
// and by checksum across dictionaries, untouched settings the source lacks,
// cloned implementations and a free name.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;

// Checks what a storage class takes along when it is copied: its memory section, access method,
// implementations and name. Most tests go through copyTo and then look at where the copy's
// associated objects live; one calls copyStorageClassSettings directly on a copy that already has
// settings. Handles compare by identity, so an equal handle means a shared object, while equal
// content is tested through checksums or property comparison. This small dictionary supplies a
// storage class that is already tied to a section.
struct WithSection : Dictionary {
    vd::MemorySection section = add<vd::MemorySection>(u"MS");
    vd::StorageClass storage = add<vd::StorageClass>(u"SC");
    WithSection() { storage->setMemorySection(section); }
};

TEST(UtilsStorageClassCopyTest, copy_within_one_dictionary_shares_the_memory_section_under_a_copy_name) {
    WithSection d;
    const vd::StorageClass copy = d.storage->copyTo(d.defs());
    ASSERT_TRUE(static_cast<bool>(copy));
    EXPECT_EQ(copy->getMemorySection(), d.section);
    // The source itself occupies SC in this dictionary, so the copy has to step aside.
    EXPECT_EQ(copy->getName(), u"SC_copy");
    // Still one section, so sharing did not leave a duplicate behind.
    EXPECT_EQ(d.defs()->getMemorySections().size(), 1u);
}

TEST(UtilsStorageClassCopyTest, copy_into_a_dictionary_with_an_equal_section_of_that_name_uses_it) {
    WithSection source;
    Dictionary target;
    const vd::MemorySection equal = target.add<vd::MemorySection>(u"MS");
    // Guards the setup: reuse is expected only because name and content both agree.
    ASSERT_TRUE(vd::haveSameChecksum(source.section, equal));
    const vd::StorageClass copy = source.storage->copyTo(target.defs());
    EXPECT_EQ(copy->getMemorySection(), equal);
    EXPECT_EQ(target.defs()->getMemorySections().size(), 1u);
    // Nothing in the target is called SC yet, so the name needs no suffix.
    EXPECT_EQ(copy->getName(), u"SC");
}

TEST(UtilsStorageClassCopyTest, copy_into_a_dictionary_with_a_different_section_of_that_name_copies_the_section_in) {
    WithSection source;
    // The comment alone sets the two sections apart, which makes the equal name insufficient for
    // reuse.
    source.section->setComment(u"/* source */");
    Dictionary target;
    const vd::MemorySection different = target.add<vd::MemorySection>(u"MS");
    ASSERT_FALSE(vd::haveSameChecksum(source.section, different));
    const vd::StorageClass copy = source.storage->copyTo(target.defs());
    const vd::MemorySection used = copy->getMemorySection();
    ASSERT_TRUE(static_cast<bool>(used));
    // Neither the target's differing section nor the source's own may be used; the latter belongs
    // to another dictionary.
    EXPECT_FALSE(used == different);
    EXPECT_FALSE(used == source.section);
    EXPECT_EQ(used->getComment(), u"/* source */");
    // The section that was there and the one copied in.
    EXPECT_EQ(target.defs()->getMemorySections().size(), 2u);
    EXPECT_TRUE(target.defs()->getMemorySections().contains(used));
}

TEST(UtilsStorageClassCopyTest, access_method_is_copied_into_the_target_as_a_new_one) {
    Dictionary source;
    Dictionary target;
    const vd::StorageClass original =
        qe::zero::handle_cast<vd::StorageClass>(source.defs()->create(u"StorageClass", u"Fn"));
    // With function access chosen, the storage class has an access method to copy; the assertion
    // below makes sure of it.
    original->setDataAccess(vd::DataAccessEnum::Function);
    const vd::AccessMethod method = original->getAccessMethod();
    ASSERT_TRUE(static_cast<bool>(method));
    const vd::StorageClass copy = original->copyTo(target.defs());
    const vd::AccessMethod copied = copy->getAccessMethod();
    ASSERT_TRUE(static_cast<bool>(copied));
    EXPECT_FALSE(copied == method);
    // A method left in the source model would tie the copy to a foreign dictionary.
    EXPECT_TRUE(copied->getModel() == target.model);
    EXPECT_EQ(copy->getDataAccess(), vd::DataAccessEnum::Function);
}

TEST(UtilsStorageClassCopyTest, settings_the_source_lacks_stay_as_the_copy_had_them) {
    Dictionary source;
    const vd::StorageClass bare = source.add<vd::StorageClass>(u"Bare");
    WithSection target;
    // The copy already sits in the target with a section of its own.
    const vd::StorageClass copy = target.add<vd::StorageClass>(u"Pending");
    copy->setMemorySection(target.section);
    // The source has neither section nor access method. A missing setting must not clear what the
    // copy holds, so the target's section stays.
    vd::copyStorageClassSettings(*bare.impl(), copy);
    EXPECT_EQ(copy->getMemorySection(), target.section);
    EXPECT_FALSE(copy->hasAccessMethod());
    // The name is taken over all the same: Pending becomes Bare, which is free in the target.
    EXPECT_EQ(copy->getName(), u"Bare");
}

TEST(UtilsStorageClassCopyTest, implementations_are_cloned_per_kind_with_equal_values) {
    Dictionary source;
    Dictionary target;
    const vd::StorageClass original =
        qe::zero::handle_cast<vd::StorageClass>(source.defs()->create(u"StorageClass", u"Made"));
    ASSERT_TRUE(static_cast<bool>(original));
    const vd::StorageClass copy = original->copyTo(target.defs());
    // Pairs up the four implementations so that one loop can apply the same checks to them.
    const std::vector<std::pair<vd::GroupImplementation, vd::GroupImplementation>> pairs = {
        {original->getComponentSingleInstance(), copy->getComponentSingleInstance()},
        {original->getComponentMultiInstance(), copy->getComponentMultiInstance()},
        {original->getSubcomponentSingleInstance(), copy->getSubcomponentSingleInstance()},
        {original->getSubcomponentMultiInstance(), copy->getSubcomponentMultiInstance()},
    };
    for (const auto& [from, to] : pairs) {
        ASSERT_TRUE(static_cast<bool>(from));
        ASSERT_TRUE(static_cast<bool>(to));
        EXPECT_FALSE(from == to);
        // The clone must keep its kind; a structured source may not end up as an unstructured
        // copy.
        EXPECT_TRUE(from->getMetaClass() == to->getMetaClass());
        EXPECT_TRUE(to->getModel() == target.model);
        EXPECT_EQ(from->getHeaderFile(), to->getHeaderFile());
        // Placement is included in this comparison. Unstructured clones skip it, and for them the
        // header file stands for the values.
        if (const auto structured = qe::zero::handle_cast<vd::StructuredImplementation>(to)) {
            EXPECT_TRUE(vd::haveSameImplementationProperties(*structured.impl(), from, true));
        }
    }
}

}  // namespace
