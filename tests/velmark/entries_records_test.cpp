// The keyed records of a dictionary: package checksums, filed by package name
// in the definitions, and meta-property records, filed by name in a storage
// class. Both re-key themselves when their key changes.

#include <gtest/gtest.h>

#include <string>

#include "qe0/Transaction.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using qe::zero::ModelElement;

// Adapter that gives package checksums the same static interface as PropertyRecords, so that the
// typed tests below run unchanged on both kinds. A further kind of record needs the same members.
struct ChecksumRecords {
    using Record = vd::PackageChecksum;
    vd::C_Definitions owner;
    explicit ChecksumRecords(Dictionary& d) : owner(d.defs()) {}
    // Returns a reference, so an insert reaches the owner's collection and not a copy.
    auto& map() const { return owner->getPackageChecksumsMutable(); }
    static void setKey(const Record& r, const std::string& k) { r->setPackageName(k); }
    static std::string key(const Record& r) { return r->getPackageName(); }
    // Writes a fixed value on purpose: a second call changes nothing, which the test of unchanged
    // values relies on.
    static void setOther(const Record& r) { r->setChecksum("c"); }
    static bool otherIsDefault(const Record& r) { return r->getChecksum().empty(); }
};

struct PropertyRecords {
    using Record = vd::MetaPropertyInfo;
    vd::StorageClass owner;
    // Property records need a storage class to hold them, so one is added to the dictionary first.
    explicit PropertyRecords(Dictionary& d) : owner(d.add<vd::StorageClass>(u"SC")) {}
    auto& map() const { return owner->getPropInfoMutable(); }
    static void setKey(const Record& r, const std::string& k) { r->setName(k); }
    static std::string key(const Record& r) { return r->getName(); }
    static void setOther(const Record& r) { r->setInstanceSpecific(true); }
    static bool otherIsDefault(const Record& r) { return !r->getInstanceSpecific(); }
};

template <class Traits>
class KeyedRecords : public ::testing::Test {
protected:
    using Record = typename Traits::Record;
    Dictionary d;
    // Has to stay below `d`: members are initialised in order of declaration, and the traits use
    // the dictionary in their constructor.
    Traits records{d};

    // Sets the key before inserting, because the collection files the record under the key it has
    // on entry.
    Record filed(const std::string& key) {
        const Record r = Record::create(d.model);
        Traits::setKey(r, key);
        records.map().insert(r);
        return r;
    }
};

using RecordKinds = ::testing::Types<ChecksumRecords, PropertyRecords>;
TYPED_TEST_SUITE(KeyedRecords, RecordKinds);

TYPED_TEST(KeyedRecords, renaming_to_a_held_key_is_refused_and_keeps_the_old_one) {
    const auto a = this->filed("A");
    const auto b = this->filed("B");
    const auto commits = countCommits(this->d.model);
    // `B` is taken by the other record, so the setter must refuse before it changes the key or the
    // collection.
    velmark_test::expectFramework([&] { TypeParam::setKey(a, "B"); }, "UniquenessConstraint");
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(TypeParam::key(a), "A");
    // Both lookups are checked, since a half-done rename could lose `A` or replace the record held
    // under `B`.
    EXPECT_EQ(ModelElement(this->records.map().lookup("A")), ModelElement(a));
    EXPECT_EQ(ModelElement(this->records.map().lookup("B")), ModelElement(b));
}

TYPED_TEST(KeyedRecords, renaming_refiles_the_record_under_its_new_key) {
    const auto a = this->filed("A");
    this->filed("B");
    TypeParam::setKey(a, "C");
    EXPECT_TRUE(this->records.map().lookup("A").isNull());
    EXPECT_EQ(ModelElement(this->records.map().lookup("C")), ModelElement(a));
    // The full key list shows that the record was moved, with no entry left under `A` and none
    // added twice.
    EXPECT_EQ(this->records.map().keys(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(ModelElement(a->container()), ModelElement(this->records.owner));
}

TYPED_TEST(KeyedRecords, renaming_is_undone_with_its_transaction) {
    const auto a = this->filed("A");
    {
        // Leaves its scope without a commit, which rolls back the key and the filing together.
        qe::zero::Transaction outer = this->d.model->beginTransaction(true);
        TypeParam::setKey(a, "Z");
    }
    EXPECT_EQ(TypeParam::key(a), "A");
    EXPECT_EQ(ModelElement(this->records.map().lookup("A")), ModelElement(a));
    EXPECT_TRUE(this->records.map().lookup("Z").isNull());
}

TYPED_TEST(KeyedRecords, unchanged_values_open_no_transaction) {
    const auto a = this->filed("A");
    // Brings the second value away from its default before counting starts, so that the repeated
    // call below is a true no-op.
    TypeParam::setOther(a);
    const auto commits = countCommits(this->d.model);
    TypeParam::setKey(a, "A");
    TypeParam::setOther(a);
    EXPECT_EQ(commits->commits, 0);
}

TYPED_TEST(KeyedRecords, a_record_outside_the_collection_takes_any_key) {
    this->filed("A");
    const auto loose = TypeParam::Record::create(this->d.model);
    EXPECT_EQ(TypeParam::key(loose), "");
    EXPECT_TRUE(TypeParam::otherIsDefault(loose));
    // `A` is already taken in the collection, but a loose record is not compared with it until it
    // is inserted.
    TypeParam::setKey(loose, "A");
    EXPECT_EQ(TypeParam::key(loose), "A");
    // The collection tests the key when the record comes in.
    velmark_test::expectFramework([&] { this->records.map().insert(loose); }, "UniquenessConstraint");
    EXPECT_EQ(this->records.map().size(), 1u);
}

TYPED_TEST(KeyedRecords, a_record_built_without_values_has_an_empty_key) {
    // Goes straight to create without setting anything, so the key and the other value come from
    // the defaults.
    typename TypeParam::Record::Builder builder(this->d.model);
    const auto r = qe::zero::handle_cast<typename TypeParam::Record>(builder.create());
    ASSERT_TRUE(r);
    EXPECT_EQ(TypeParam::key(r), "");
    EXPECT_TRUE(TypeParam::otherIsDefault(r));
}

}  // namespace
