// Several writes gathered into one write per file.

#include <gtest/gtest.h>

#include <stdexcept>

#include "krdd/AtomicFile.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/PackageReferences.hpp"
#include "krdd/PackageWriteBatch.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using krdd::PackageWriteBatch;
using namespace krdd_test;

namespace {

std::u16string read(const std::u16string& spec) {
    std::u16string out;
    KrDDPackager::readString(spec, kPart, kRelType, kContentType, out);
    return out;
}

// Reads and writes share one fixed part, so a second write to the same file replaces the first and
// the tests can tell the versions apart by text alone.
void write(const std::u16string& spec, const std::u16string& text) {
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, text);
}

}  // namespace

TEST(WriteBatch, staged_writes_are_seen_on_the_thread_and_reach_the_files_only_at_commit) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd"), b = folder.spec("b.krdd");
    write(a, u"<a0/>");
    const std::string aBefore = readBytes(folder.file("a.krdd"));
    {
        PackageWriteBatch batch;
        write(a, u"<a1/>");
        write(b, u"<b1/>");
        write(a, u"<a2/>");
        krdd::addPackageReference(a, b);
        // Reads on this thread see the latest staged text, while the checks on the raw files below
        // show that the disk still has the old state and no b.krdd.
        EXPECT_EQ(read(a), u"<a2/>");
        EXPECT_TRUE(KrDDPackager::hasPart(b, kPart, kRelType));
        EXPECT_EQ(krdd::readPackageReferences(a), std::vector<std::u16string>{b});
        EXPECT_EQ(readBytes(folder.file("a.krdd")), aBefore);
        EXPECT_FALSE(fs::exists(folder.file("b.krdd")));
        int replaced = 0;
        // Installed only after the staging, so it counts nothing but the commit. Three writes and
        // one reference were staged for two files, and each file must be replaced once: 2, not 4.
        krdd::ScopedAtomicWriteHook hook(
            [&](krdd::AtomicWriteStep s) { replaced += s == krdd::AtomicWriteStep::ReplaceTarget; });
        batch.commit();
        EXPECT_EQ(replaced, 2);
    }
    // The batch is gone by now, so these reads can only be served from the files.
    EXPECT_EQ(read(a), u"<a2/>");
    EXPECT_EQ(read(b), u"<b1/>");
    EXPECT_EQ(krdd::readPackageReferences(a), std::vector<std::u16string>{b});
}

TEST(WriteBatch, a_batch_ended_without_commit_writes_nothing) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd");
    write(a, u"<kept/>");
    const std::string before = readBytes(folder.file("a.krdd"));
    {
        PackageWriteBatch batch;
        write(a, u"<dropped/>");
        write(folder.spec("new.krdd"), u"<dropped/>");
    }
    // Leaving the block destroyed the batch without a commit: the existing file keeps its bytes
    // and new.krdd was never created.
    EXPECT_EQ(readBytes(folder.file("a.krdd")), before);
    EXPECT_EQ(folder.othersThan({"a.krdd"}), std::vector<std::string>{});
    EXPECT_EQ(read(a), u"<kept/>");
}

TEST(WriteBatch, a_nested_batch_joins_the_outer_one) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd");
    {
        PackageWriteBatch outer;
        {
            PackageWriteBatch inner;
            write(a, u"<inner/>");
            // Committing the inner batch only hands its writes to the outer one. The file must not
            // appear before outer.commit(), yet the text stays readable after the inner batch has
            // ended.
            inner.commit();
            EXPECT_FALSE(fs::exists(folder.file("a.krdd")));
        }
        EXPECT_EQ(read(a), u"<inner/>");
        outer.commit();
    }
    EXPECT_EQ(read(a), u"<inner/>");
}

TEST(WriteBatch, a_failed_commit_leaves_the_failing_file_and_the_later_ones_unchanged) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd"), b = folder.spec("b.krdd"), c = folder.spec("c.krdd");
    write(a, u"<a0/>");
    write(b, u"<b0/>");
    write(c, u"<c0/>");
    const std::string bBefore = readBytes(folder.file("b.krdd")), cBefore = readBytes(folder.file("c.krdd"));
    // Not put in a block of its own: the object is still alive at the last write below, which
    // shows that the failed commit, not the destructor, ended the batch.
    PackageWriteBatch batch;
    write(a, u"<a1/>");
    write(b, u"<b1/>");
    write(c, u"<c1/>");
    int writes = 0;
    krdd::ScopedAtomicWriteHook hook([&](krdd::AtomicWriteStep s) {
        // The first replacement (a) passes and the second (b) throws before the target is changed,
        // so c is not reached. The hook stays active to the end of the test, but the last write
        // raises the count to 3 and goes through.
        if (s == krdd::AtomicWriteStep::ReplaceTarget && ++writes == 2) throw std::runtime_error("second write fails");
    });
    EXPECT_THROW(batch.commit(), std::runtime_error);
    EXPECT_EQ(read(a), u"<a1/>");
    EXPECT_EQ(readBytes(folder.file("b.krdd")), bBefore);
    EXPECT_EQ(readBytes(folder.file("c.krdd")), cBefore);
    write(a, u"<after/>");  // the batch has ended: this goes to the file at once
    EXPECT_EQ(read(a), u"<after/>");
}
