// The writer keeps the reader's bounds: a package that could not be opened
// again is refused before any byte reaches the disk, and one at the bounds is
// written and opens again.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <functional>

#include "krdd/KrDDPackager.hpp"
#include "krdd/PackageLimits.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using krdd::PackageLimits;
using namespace krdd_test;

namespace {

// What the package of the test text is when written: the figures the reader checks.
struct Figures {
    std::uint64_t fileSize = 0;
    std::uint64_t entries = 0;
    std::uint64_t partSize = 0;
    std::uint64_t totalSize = 0;
    std::uint64_t partRatio = 0;  // unpacked bytes per packed byte, rounded down
};

std::u16string testText() {
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    // Only 97 different items occur among the 4000, so the part packs well. The ratio bound needs
    // this: a ratio of 1 could not be lowered by one and still mean anything.
    for (int i = 0; i < 4000; ++i) text += u"<item n=\"" + fl::i18n::to_ustring(std::to_string(i % 97)) + u"\"/>";
    return text + u"</list>";
}

Figures measure(const fs::path& file) {
    Figures f;
    f.fileSize = fs::file_size(file);
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    // On failure only the file size is filled in. The ratio stays 0, and the caller's assertion on
    // it stops the test before false bounds are used.
    if (zip == nullptr) {
        ADD_FAILURE() << "cannot open " << file;
        return f;
    }
    f.entries = static_cast<std::uint64_t>(zip_get_num_entries(zip, 0));
    for (zip_uint64_t i = 0; i < f.entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(zip, i, 0, &st);
        // The sum runs over all entries, those the package adds for itself included, not just over
        // the part.
        f.totalSize += st.size;
        if (std::string(st.name) == "coderData/velmark.xml") {
            f.partSize = st.size;
            // Integer division: a part packed 3.3 to 1 gives 3. The writer must then accept a
            // bound of 3 and refuse a bound of 2.
            f.partRatio = st.size / st.comp_size;
        }
    }
    zip_discard(zip);
    return f;
}

struct Bound {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    // Sets the bound to the figure of the package plus `delta`.
    std::function<void(PackageLimits&, const Figures&, std::int64_t delta)> set;
};

// The figures are unsigned and `d` is signed, so a delta of -1 wraps around to the figure less
// one: 1000 becomes 999. Each figure used must be at least 1 for that. Every entry leaves the
// other bounds at their defaults, so a refusal can only come from the bound under test.
const Bound kBounds[] = {
    {"part_size", [](PackageLimits& l, const Figures& f, std::int64_t d) { l.maxEntrySize = f.partSize + d; }},
    {"total_size", [](PackageLimits& l, const Figures& f, std::int64_t d) { l.maxTotalSize = f.totalSize + d; }},
    {"file_size", [](PackageLimits& l, const Figures& f, std::int64_t d) { l.maxFileSize = f.fileSize + d; }},
    {"entries", [](PackageLimits& l, const Figures& f, std::int64_t d) { l.maxEntries = f.entries + d; }},
    {"compression_ratio",
     [](PackageLimits& l, const Figures& f, std::int64_t d) {
         l.ratioCheckFloor = f.partSize;  // the part only: the package's own entries are small
         l.maxCompressionRatio = f.partRatio + d;
     }},
};

}  // namespace

class WriteLimit : public ::testing::TestWithParam<Bound> {};

TEST_P(WriteLimit, a_package_just_over_a_bound_is_refused_and_one_at_the_bound_is_written_and_reads_back) {
    TempFolder folder;
    const std::u16string text = testText();
    // Written under the default limits, to learn the figures. They are later applied to dict.krdd,
    // which relies on the same text giving the same sizes whatever file it is written to.
    KrDDPackager::writeString(folder.spec("measure.krdd"), kPart, kRelType, kContentType, text);
    const Figures figures = measure(folder.file("measure.krdd"));
    ASSERT_GT(figures.partRatio, 1u);

    // The old file: a package without parts, within every bound set below.
    const std::u16string spec = folder.spec("dict.krdd");
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"");
    const std::string before = readBytes(folder.file("dict.krdd"));

    {
        PackageLimits over;
        GetParam().set(over, figures, -1);
        // Ends with this block, so the tightened bound is gone before the second half sets its
        // own.
        krdd::ScopedPackageLimits limits(over);
        EXPECT_EQ(thrownKey([&] { KrDDPackager::writeString(spec, kPart, kRelType, kContentType, text); }),
                  key("PackageOverLimit"));
        EXPECT_EQ(readBytes(folder.file("dict.krdd")), before);
        EXPECT_EQ(folder.othersThan({"dict.krdd", "measure.krdd"}), std::vector<std::string>{});
    }
    PackageLimits at;
    GetParam().set(at, figures, 0);
    // Still in force during the read below, so the reader has to accept at the bound what the
    // writer let through.
    krdd::ScopedPackageLimits limits(at);
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, text);
    std::u16string back;
    KrDDPackager::readString(spec, kPart, kRelType, kContentType, back);
    EXPECT_EQ(back, text);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteLimit, ::testing::ValuesIn(kBounds),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(WriteLimitMessage, names_the_file_and_the_limit) {
    TempFolder folder;
    PackageLimits small;
    small.maxEntrySize = 1000;
    krdd::ScopedPackageLimits limits(small);
    const std::u16string spec = folder.spec("dict.krdd");
    try {
        // 2000 ASCII characters without a declaration become 2000 bytes of UTF-8, twice the limit.
        KrDDPackager::writeString(spec, kPart, kRelType, kContentType, std::u16string(2000, u'x'));
        ADD_FAILURE() << "written";
    } catch (const foundation::core::except::IMsgIDException& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(fl::i18n::to_string(spec)), std::string::npos) << text;
        EXPECT_NE(text.find("1000 bytes"), std::string::npos) << text;
    }
    // The target did not exist before, and a refused write must not leave even an empty file.
    EXPECT_FALSE(fs::exists(folder.file("dict.krdd")));
}
