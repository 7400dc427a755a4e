// The version table: built-in rows, lookups by release and by version, and
// the rows added for releases after the last built-in one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kru/CorvennaRelease.hpp"
#include "velmark/data/VelmarkVersions.hpp"

namespace {

using velmark::data::DataModelVersionSpecification;
using velmark::data::VelmarkVersions;

// Checks both directions of the version table, release label to version and version to release, on
// the shared instance and on tables built for a chosen running release. Building takes two steps
// in a fixed order: the built-in rows, then rows for later releases up to the running one. A
// lookup without a row answers with an empty text. This list is the yardstick throughout: oldest
// first, with the newest version last.
const std::vector<std::u16string> kBuiltin = {u"R2018a", u"R2018b", u"R2019a", u"R2019b",
                                              u"R2020a", u"R2020b", u"R2021a", u"R2021b"};

// Keeps the table's own order and any repeats, so a comparison with kBuiltin also catches a moved
// or doubled version.
std::vector<std::u16string> versionsOf(const VelmarkVersions& table) {
    std::vector<std::u16string> out;
    for (const DataModelVersionSpecification& s : table.getVelmarkVersionSpecifications())
        out.push_back(s.getVersion());
    return out;
}

// A table built as getInstance() builds its own, with the given running release.
VelmarkVersions tableRunning(const kru::CorvennaRelease& running) {
    // Stays in force until the return, so both build steps see the given release. The built-in
    // rows must come first, since later releases are mapped to the newest version among them.
    kru::ScopedCurrentRelease scoped(running);
    VelmarkVersions table;
    table.addVelmarkVersions();
    table.resolveMissingReleases();
    return table;
}

TEST(VelmarkVersions, every_builtin_release_writes_the_version_of_its_own_name) {
    const VelmarkVersions& table = *VelmarkVersions::getInstance();
    for (const std::u16string& label : kBuiltin) {
        EXPECT_EQ(table.getMetaModelVersion(label), label);
        EXPECT_EQ(table.getTargetReleaseVersion(label), label);
    }
    EXPECT_EQ(versionsOf(table), kBuiltin);
    EXPECT_EQ(table.getCurrentVersion(), u"R2021b");
}

TEST(VelmarkVersions, labels_without_a_row_write_no_version) {
    const VelmarkVersions& table = *VelmarkVersions::getInstance();
    // Labels must match exactly: a lower-case "r", an upper-case "B", a blank on either side or a
    // missing "R" is enough to miss. R2017b lies just before the first row and R2022a just after
    // the last.
    const std::vector<std::u16string> labels = {u"R2017b",  u"R2017a", u"",       u"r2019b", u"R2019B", u" R2019b",
                                                u"R2019b ", u"2019b",  u"R2022a", u"R9999b", u"Rabcdx"};
    for (const std::u16string& label : labels) EXPECT_EQ(table.getMetaModelVersion(label), u"") << label.size();
}

TEST(VelmarkVersions, versions_without_a_row_have_no_release) {
    const VelmarkVersions& table = *VelmarkVersions::getInstance();
    // The reverse lookup is as strict: a trailing blank or a lower-case "r" finds nothing.
    for (const char16_t* version : {u"R2015a", u"", u"r2021b", u"R2021b "})
        EXPECT_EQ(table.getTargetReleaseVersion(version), u"");
}

TEST(VelmarkVersions, the_process_wide_table_is_built_once_and_ignores_a_later_running_release) {
    // Builds the table before the running release changes. Without this call, a run of this test
    // alone would build it for R2023a.
    const VelmarkVersions* built = VelmarkVersions::getInstance();
    const kru::ScopedCurrentRelease later(kru::CorvennaRelease(2023, kru::ReleaseLetter::a));
    const VelmarkVersions* again = VelmarkVersions::getInstance();
    EXPECT_EQ(again, built);
    EXPECT_EQ(again->getMetaModelVersion(u"R2022a"), u"");
    EXPECT_EQ(versionsOf(*again), kBuiltin);
}

TEST(VelmarkVersions, later_running_releases_map_to_the_newest_version) {
    struct Case {
        kru::CorvennaRelease running;
        std::vector<std::u16string> added;
    };
    // The added labels run from the release after R2021b up to and including the running one:
    // R2023a gives three, R2021b itself gives none.
    const std::vector<Case> cases = {
        {kru::CorvennaRelease(2021, kru::ReleaseLetter::b), {}},
        {kru::CorvennaRelease(2022, kru::ReleaseLetter::a), {u"R2022a"}},
        {kru::CorvennaRelease(2022, kru::ReleaseLetter::b), {u"R2022a", u"R2022b"}},
        {kru::CorvennaRelease(2023, kru::ReleaseLetter::a), {u"R2022a", u"R2022b", u"R2023a"}},
    };
    for (const Case& c : cases) {
        const VelmarkVersions table = tableRunning(c.running);
        for (const std::u16string& label : c.added)
            EXPECT_EQ(table.getMetaModelVersion(label), u"R2021b") << c.added.size();
        // The release just after the running one has no row.
        kru::CorvennaRelease next = c.running;
        // Steps over the year where needed: R2021b becomes R2022a, while R2022a becomes R2022b.
        next++;
        EXPECT_EQ(table.getMetaModelVersion(next.toString()), u"") << c.added.size();
        // The added rows add no version, and the version's own release still wins.
        EXPECT_EQ(versionsOf(table), kBuiltin);
        EXPECT_EQ(table.getTargetReleaseVersion(u"R2021b"), u"R2021b");
        EXPECT_EQ(table.getCurrentVersion(), u"R2021b");
        for (const std::u16string& label : kBuiltin) EXPECT_EQ(table.getMetaModelVersion(label), label);
    }
}

TEST(VelmarkVersions, earlier_or_invalid_running_releases_keep_exactly_the_builtin_rows) {
    // One release inside the built-in range, one before it and one default-constructed. None may
    // add a row, and none may cut off the built-in rows that are later than itself.
    const std::vector<kru::CorvennaRelease> running = {kru::CorvennaRelease(2020, kru::ReleaseLetter::a),
                                                       kru::CorvennaRelease(2017, kru::ReleaseLetter::b),
                                                       kru::CorvennaRelease()};
    for (const kru::CorvennaRelease& r : running) {
        const VelmarkVersions table = tableRunning(r);
        EXPECT_EQ(versionsOf(table), kBuiltin);
        for (const std::u16string& label : kBuiltin) EXPECT_EQ(table.getMetaModelVersion(label), label);
        EXPECT_EQ(table.getMetaModelVersion(u"R2022a"), u"");
    }
}

TEST(VelmarkVersions, an_empty_table_answers_empty_texts) {
    // Neither build step has run, so there is no last row from which to take the current version.
    const VelmarkVersions table;
    EXPECT_EQ(table.getCurrentVersion(), u"");
    EXPECT_EQ(table.getMetaModelVersion(u"R2019a"), u"");
    EXPECT_EQ(table.getTargetReleaseVersion(u"R2019a"), u"");
    EXPECT_TRUE(table.getVelmarkVersionSpecifications().empty());
}

}  // namespace
