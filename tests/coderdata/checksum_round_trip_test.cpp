// A dictionary's checksum survives what the registry does to it: reading it
// back from its package file, saving and reopening it, and recomputing its
// transient and calculated data.

#include <gtest/gtest.h>

#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"
#include "package_fixture.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/api.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;

std::string dictionarySum(const vd::Container& container) {
    krdiag::util::diagnostics diag;
    return velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(container, diag);
}

// Storage classes of all three storage types, allowed for inports so that the
// calculated lists of the default template hold them, a memory section, a
// function class, the built-in legacy entries and a referenced dictionary
// record; its calculated data computed as the registry computes it.
Dictionary filledDictionary() {
    static_cast<void>(vd::Container::metaClass());
    Dictionary d;
    d.defs()->init();
    krdiag::util::diagnostics diag;
    auto conn = d.connection();
    const CoderDataReference ms(d.defs()->create(u"MemorySection", u"MS"));
    d.defs()->create(u"FunctionClass", u"FC");
    for (const char16_t* type : {u"Unstructured", u"Structured", u"Mixed"}) {
        CoderDataReference sc(d.defs()->create(u"StorageClass", std::u16string(u"SC_") + type));
        sc.setProperty("StorageType", std::u16string(type), diag);
        sc.setProperty("MemorySection", ms, diag);
    }
    CoderDataClient::getInstance()->setCoderGroupsForModelElementType(
        conn, "Inports", std::vector<std::string>{"SC_Unstructured", "SC_Structured", "SC_Mixed"}, diag);
    reference(d, u"qNotRegistered");
    EXPECT_FALSE(diag.hasAny());
    recompute(d.container);
    return d;
}

TEST(ChecksumRoundTrip, read_back_saved_and_reopened_or_recomputed_the_dictionary_keeps_its_checksum) {
    const Dictionary d = filledDictionary();
    SavedDictionary file(d);
    const vd::Container opened = vd::api::getDictionary(file.spec);
    ASSERT_TRUE(opened);
    const std::string sum = dictionarySum(opened);
    ASSERT_FALSE(sum.empty());
    EXPECT_EQ(sum, dictionarySum(d.container));
    EXPECT_EQ(vd::api::getSharedVelmarkChecksum(file.spec), fl::i18n::to_ustring(sum));

    recompute(opened);
    EXPECT_EQ(dictionarySum(opened), sum);

    const vd::Container again = file.reopened();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again == opened);
    EXPECT_EQ(dictionarySum(again), sum);
}

TEST(ChecksumRoundTrip, a_saved_change_is_read_back_with_its_new_checksum) {
    const Dictionary d = filledDictionary();
    SavedDictionary file(d);
    const vd::Container opened = vd::api::getDictionary(file.spec);
    const std::string before = dictionarySum(opened);
    {
        qe::zero::Transaction t = opened->getModel()->beginTransaction(true);
        opened->getCDefinitions()->create(u"StorageClass", u"Added");
        t.commit();
    }
    const std::string changed = dictionarySum(opened);
    EXPECT_NE(changed, before);
    EXPECT_EQ(dictionarySum(file.reopened()), changed);
}

}  // namespace
}  // namespace coderdata_test
