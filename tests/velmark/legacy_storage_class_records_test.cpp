// Legacy property records: one map per legacy entry keyed by the record's
// name, byte by byte; renaming keeps the map keyed and refuses a held key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// The refusal expected whenever a record would take a key that another record of the same map
// holds, be it by renaming or by inserting. It carries no arguments, so the message does not tell
// which key was meant.
const Refusal kUniqueness{"qe0:messages:UniquenessConstraint", {}};

class LegacyRecords : public ::testing::Test {
protected:
    // The dictionary has to stay declared before the two entries: members are initialised in the
    // order of declaration, and both initialisers below use it.
    Dictionary d;
    vd::LegacyStorageClass legacy = d.addLegacy<vd::LegacyStorageClass>(u"pkgA_Global", u"pkgA", u"Global");
    vd::LegacyMemorySection section = d.addLegacy<vd::LegacyMemorySection>(u"pkgA_Mem", u"pkgA", u"Mem");

    // Looks the record up anew on each call, so a test sees the map as it is now. The result is a
    // null handle when the key is missing, which the rename tests rely on.
    vd::LegacyProperty record(const std::string& name) { return legacy->getLegacyProps().lookup(name); }
};

TEST_F(LegacyRecords, renaming_to_a_held_key_is_refused_and_both_records_stay) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    legacy->addNonInstanceSpecificProp("Other", u"x");
    const vd::LegacyProperty usage = record("DataUsage");
    const auto commits = countCommits(d.model);
    // The refused rename must leave the name and the key in step. The checks below read the record
    // both by its old key and through the held handle, and make sure that "Other" still leads to
    // its own record.
    EXPECT_EQ(refusalOf([&] { usage->setName("Other"); }), kUniqueness);
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(usage->getName(), "DataUsage");
    EXPECT_EQ(record("DataUsage"), usage);
    EXPECT_EQ(record("Other")->getValue(), u"x");
    EXPECT_EQ(usage->getValue(), u"Signal");
    EXPECT_TRUE(legacy->getAccessibleBySignals());
}

TEST_F(LegacyRecords, renaming_to_the_current_name_changes_nothing) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    const auto commits = countCommits(d.model);
    // The key is held, but by this very record. The uniqueness check must not count that as a
    // clash, and no commit is made since nothing changes.
    record("DataUsage")->setName("DataUsage");
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(LegacyRecords, renamed_record_moves_to_its_new_key) {
    legacy->addNonInstanceSpecificProp("Usage", u"Parameter");
    const vd::LegacyProperty moved = record("Usage");
    // Renaming moves the same record to another key; it is not removed and made again, so the
    // handle, the value and the owner stay valid.
    moved->setName("DataUsage");
    EXPECT_TRUE(record("Usage").isNull());
    EXPECT_EQ(record("DataUsage"), moved);
    EXPECT_EQ(moved->getValue(), u"Parameter");
    EXPECT_EQ(moved->container(), legacy);
    // The accessibility answer looks for the key "DataUsage". The value "Parameter" had no effect
    // while it was filed under "Usage" and counts from the rename on.
    EXPECT_TRUE(legacy->getAccessibleByParameters());
}

TEST_F(LegacyRecords, rolled_back_rename_restores_the_old_key) {
    legacy->addNonInstanceSpecificProp("Usage", u"Parameter");
    const vd::LegacyProperty moved = record("Usage");
    {
        // The transaction is neither committed nor rolled back by hand; leaving the block undoes
        // it. Both the name and the map's key have to return, or the record could no longer be
        // found under the name it reports.
        qe::zero::Transaction transaction = d.model->beginTransaction(true);
        moved->setName("DataUsage");
    }
    EXPECT_EQ(moved->getName(), "Usage");
    EXPECT_EQ(record("Usage"), moved);
    EXPECT_TRUE(record("DataUsage").isNull());
}

TEST_F(LegacyRecords, keys_are_compared_byte_by_byte) {
    for (const std::string key : {"datausage", "DataUsage", "a", "B", "_x"})
        legacy->addNonInstanceSpecificProp(key, std::u16string(key.begin(), key.end()));
    EXPECT_EQ(legacy->getLegacyProps().size(), 5u);
    // The order follows the byte values: B is 0x42, D 0x44, the underscore 0x5F, a 0x61 and d
    // 0x64. Capitals thus come before the underscore and small letters after it, and "datausage"
    // is a key apart from "DataUsage".
    EXPECT_EQ(legacy->getLegacyProps().keys(), (std::vector<std::string>{"B", "DataUsage", "_x", "a", "datausage"}));
    EXPECT_EQ(record("datausage")->getValue(), u"datausage");
}

TEST_F(LegacyRecords, one_key_may_serve_in_the_maps_of_different_entries) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    section->addNonInstanceSpecificProp("DataUsage", u"Parameter");
    const auto other = d.addLegacy<vd::LegacyStorageClass>(u"pkgB_Global", u"pkgB", u"Global");
    // Three maps now hold the same key with three values. Uniqueness is judged within the map of
    // one entry, across neither entries nor kinds of entry.
    other->addNonInstanceSpecificProp("DataUsage", u"SignalOrParameter");
    EXPECT_EQ(record("DataUsage")->getValue(), u"Signal");
    EXPECT_EQ(section->getLegacyProps().lookup("DataUsage")->getValue(), u"Parameter");
    EXPECT_EQ(other->getLegacyProps().lookup("DataUsage")->getValue(), u"SignalOrParameter");
}

TEST_F(LegacyRecords, record_of_a_memory_section_is_renamed_within_its_own_map) {
    section->addNonInstanceSpecificProp("A", u"1");
    section->addNonInstanceSpecificProp("B", u"2");
    legacy->addNonInstanceSpecificProp("C", u"3");
    const vd::LegacyProperty a = section->getLegacyProps().lookup("A");
    // The clash is found in the section's map, which shows that the check follows the record's
    // actual owner and does not depend on that owner being a storage class.
    EXPECT_EQ(refusalOf([&] { a->setName("B"); }), kUniqueness);
    // A key of another entry's map is free here.
    a->setName("C");
    EXPECT_EQ(section->getLegacyProps().keys(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(record("C")->getValue(), u"3");
}

TEST_F(LegacyRecords, inserting_under_a_held_key_is_refused_and_the_map_stays) {
    legacy->addNonInstanceSpecificProp("DataUsage", u"Signal");
    vd::LegacyProperty::Builder builder(d.model);
    builder.doSetName("DataUsage");
    builder.doSetValue(u"Parameter");
    // The count is taken before the insertion is tried. The refusal must not leave behind a record
    // that was created but never filed in the map.
    const std::size_t before = d.model->elementCount();
    // Unlike addNonInstanceSpecificProp, which changes the value of a held key, this insertion
    // refuses the key and keeps the old "Signal".
    EXPECT_EQ(refusalOf([&] { legacy->createIntoLegacyProps(vd::LegacyProperty::BuilderWrapper(builder)); }),
              kUniqueness);
    EXPECT_EQ(d.model->elementCount(), before);
    EXPECT_EQ(legacy->getLegacyProps().size(), 1u);
    EXPECT_EQ(record("DataUsage")->getValue(), u"Signal");
}

TEST(LegacyRecordAlone, record_outside_a_map_takes_any_name) {
    const qe::zero::Model model = qe::zero::Model::create();
    // Made directly in a model, the record has no map, so there are no other keys to clash with.
    // It starts with an empty name and value, and both can be set freely.
    const auto loose = vd::LegacyProperty::create(model);
    EXPECT_EQ(loose->getName(), "");
    EXPECT_EQ(loose->getValue(), u"");
    loose->setName("DataUsage");
    loose->setValue(u"Signal");
    EXPECT_EQ(loose->getName(), "DataUsage");
    EXPECT_EQ(loose->getValue(), u"Signal");
}

}  // namespace
