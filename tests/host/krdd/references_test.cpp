// References between package files and the dependency closures they span.

#include <gtest/gtest.h>

#include <map>

#include "krdd/KrDDPackager.hpp"
#include "krdd/PackageReferences.hpp"
#include "krdd_test_support.hpp"

using namespace krdd_test;
namespace pt = boost::posix_time;

namespace {

// Gives the stored text of the list itself, so that a test can see how a target was written;
// readPackageReferences gives targets already resolved, which hides that.
std::u16string referencesXml(const std::u16string& spec) {
    std::u16string text;
    krdd::KrDDPackager::readString(spec, krdd::kReferencesPartName, krdd::kReferencesRelationshipType,
                                   krdd::kReferencesContentType, text);
    return text;
}

// Names the members of the closure relative to the temporary folder, keeping their order, so a
// case can expect the same short names wherever that folder lies. The path is cut down by its text
// alone, so members that are not on disk are named too.
std::vector<std::string> closureNames(const TempFolder& folder, const std::string& root) {
    std::vector<std::string> names;
    for (const auto& m : krdd::dependencyClosureOf(folder.spec(root))) {
        names.push_back(fs::path(fl::i18n::to_string(m.fileSpec)).lexically_relative(folder.path()).string());
    }
    return names;
}

// File names are relative to the test's folder. The label becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct GraphCase {
    const char* label;
    // Each pair is the referring file, then the one it refers to.
    std::vector<std::pair<std::string, std::string>> edges;  // in the order added
    std::vector<std::string> closureOfA;
};

}  // namespace

class ClosureOrder : public ::testing::TestWithParam<GraphCase> {};

TEST_P(ClosureOrder, lists_each_member_once_in_depth_first_order_from_the_package_itself) {
    TempFolder folder;
    // The subfolders case adds a reference from lib/b.krdd, so a package is written in there.
    fs::create_directories(folder.file("lib"));
    for (const auto& [from, to] : GetParam().edges) {
        // No package is made beforehand: the first reference added from a file creates it. A file
        // that is only referred to stays absent from disk and is still expected in the closure.
        krdd::addPackageReference(folder.spec(from), folder.spec(to));
    }
    EXPECT_EQ(closureNames(folder, "a.krdd"), GetParam().closureOfA);
}

// In "alone", a.krdd is on no edge and so does not exist, yet its closure is itself. The stored
// order case puts c before b, which sorting by name would turn round. In "diamond", b is followed
// down to d before c is visited, and d is not listed again when c reaches it: a, b, d, c, where
// going breadth first would give a, b, c, d. The cycles end only because a member already listed
// is not followed again.
INSTANTIATE_TEST_SUITE_P(
    Graphs, ClosureOrder,
    ::testing::Values(
        GraphCase{"alone", {{"b.krdd", "c.krdd"}}, {"a.krdd"}},
        GraphCase{"chain", {{"a.krdd", "b.krdd"}, {"b.krdd", "c.krdd"}}, {"a.krdd", "b.krdd", "c.krdd"}},
        GraphCase{"references_in_stored_order",
                  {{"a.krdd", "c.krdd"}, {"a.krdd", "b.krdd"}, {"b.krdd", "d.krdd"}},
                  {"a.krdd", "c.krdd", "b.krdd", "d.krdd"}},
        GraphCase{"cycle_of_three",
                  {{"a.krdd", "b.krdd"}, {"b.krdd", "c.krdd"}, {"c.krdd", "a.krdd"}},
                  {"a.krdd", "b.krdd", "c.krdd"}},
        GraphCase{"self_reference", {{"a.krdd", "a.krdd"}}, {"a.krdd"}},
        GraphCase{"diamond",
                  {{"a.krdd", "b.krdd"}, {"a.krdd", "c.krdd"}, {"b.krdd", "d.krdd"}, {"c.krdd", "d.krdd"}},
                  {"a.krdd", "b.krdd", "d.krdd", "c.krdd"}},
        GraphCase{"cycle_below_the_root",
                  {{"a.krdd", "b.krdd"}, {"b.krdd", "c.krdd"}, {"c.krdd", "b.krdd"}},
                  {"a.krdd", "b.krdd", "c.krdd"}},
        GraphCase{
            "subfolders", {{"a.krdd", "lib/b.krdd"}, {"lib/b.krdd", "c.krdd"}}, {"a.krdd", "lib/b.krdd", "c.krdd"}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(PackageReferences, are_kept_once_in_the_order_added_and_removed_one_by_one) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd"), b = folder.spec("b.krdd"), c = folder.spec("c.krdd");
    // A package that does not exist yet has no references; asking is no error.
    EXPECT_TRUE(krdd::readPackageReferences(a).empty());
    krdd::addPackageReference(a, c);
    krdd::addPackageReference(a, b);
    // This names c.krdd a second time by another path. The duplicate is dropped and the first
    // entry keeps its place, so the list stays c, b.
    krdd::addPackageReference(a, folder.spec("sub/../c.krdd"));
    EXPECT_EQ(krdd::readPackageReferences(a), (std::vector<std::u16string>{c, b}));
    // Removing a reference that is not in the list changes nothing and does not throw.
    krdd::removePackageReference(a, folder.spec("missing.krdd"));
    krdd::removePackageReference(a, c);
    EXPECT_EQ(krdd::readPackageReferences(a), (std::vector<std::u16string>{b}));
    krdd::removePackageReference(a, b);
    EXPECT_TRUE(krdd::readPackageReferences(a).empty());
    // With its last reference gone the part itself goes, rather than staying behind as an empty
    // list.
    EXPECT_FALSE(krdd::KrDDPackager::hasPart(a, krdd::kReferencesPartName, krdd::kReferencesRelationshipType));
}

TEST(PackageReferences, keep_the_other_parts_of_the_package) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd");
    krdd::KrDDPackager::writeString(a, kPart, kRelType, kContentType, u"<dictionary/>");
    // The package already holds a part here, so adding the reference has to carry that part over
    // when it changes the file.
    krdd::addPackageReference(a, folder.spec("b.krdd"));
    std::u16string text;
    krdd::KrDDPackager::readString(a, kPart, kRelType, kContentType, text);
    EXPECT_EQ(text, u"<dictionary/>");
}

TEST(PackageReferences, are_stored_relative_to_the_folder_and_follow_a_moved_folder) {
    TempFolder folder;
    fs::create_directories(folder.file("one/shared"));
    krdd::addPackageReference(folder.spec("one/a.krdd"), folder.spec("one/shared/b.krdd"));
    krdd::addPackageReference(folder.spec("one/a.krdd"), folder.spec("up.krdd"));
    krdd::addPackageReference(folder.spec("one/shared/b.krdd"), folder.spec("one/a.krdd"));
    // The raw text is checked because resolved references would look the same whether they were
    // stored relative or absolute.
    const std::u16string xml = referencesXml(folder.spec("one/a.krdd"));
    EXPECT_NE(xml.find(u"target=\"shared/b.krdd\""), std::u16string::npos) << fl::i18n::to_string(xml);
    EXPECT_NE(xml.find(u"target=\"../up.krdd\""), std::u16string::npos) << fl::i18n::to_string(xml);

    // The originals stay in place, so a target stored as absolute would still lead back into one/
    // and fail the checks below. From two/one, "../up.krdd" now means two/up.krdd, which is
    // expected although no such file exists.
    fs::create_directories(folder.file("two/one/shared"));
    fs::copy_file(folder.file("one/a.krdd"), folder.file("two/one/a.krdd"));
    fs::copy_file(folder.file("one/shared/b.krdd"), folder.file("two/one/shared/b.krdd"));
    EXPECT_EQ(krdd::readPackageReferences(folder.spec("two/one/a.krdd")),
              (std::vector<std::u16string>{folder.spec("two/one/shared/b.krdd"), folder.spec("two/up.krdd")}));
    // The walk starts at b, goes to a, skips a's reference back to b and ends with up.krdd.
    EXPECT_EQ(closureNames(folder, "two/one/shared/b.krdd"),
              (std::vector<std::string>{"two/one/shared/b.krdd", "two/one/a.krdd", "two/up.krdd"}));
}

TEST(PackageReferences, absolute_targets_written_by_others_are_taken_as_they_stand) {
    TempFolder folder;
    const std::string xml = "<packageReferences><reference target=\"" + folder.file("abs.krdd").string() +
                            "\"/><reference target=\"rel.krdd\"/></packageReferences>";
    // The list is written directly because addPackageReference would store the first target
    // relative to the folder.
    krdd::KrDDPackager::writeString(folder.spec("a.krdd"), krdd::kReferencesPartName, krdd::kReferencesRelationshipType,
                                    krdd::kReferencesContentType, fl::i18n::to_ustring(xml));
    EXPECT_EQ(krdd::readPackageReferences(folder.spec("a.krdd")),
              (std::vector<std::u16string>{folder.spec("abs.krdd"), folder.spec("rel.krdd")}));
}

TEST(PackageReferences, a_malformed_list_is_reported) {
    TempFolder folder;
    // In turn: a reference without a target, a wrong root element, an unknown child, an element
    // left open, and text that is no XML. Each replaces the one before in the same package.
    const std::vector<std::string> bad = {"<packageReferences><reference/></packageReferences>", "<references/>",
                                          "<packageReferences><other target=\"x\"/></packageReferences>",
                                          "<packageReferences><reference target=\"x\">", "not xml"};
    for (const std::string& xml : bad) {
        krdd::KrDDPackager::writeString(folder.spec("a.krdd"), krdd::kReferencesPartName,
                                        krdd::kReferencesRelationshipType, krdd::kReferencesContentType,
                                        fl::i18n::to_ustring(xml));
        EXPECT_EQ(thrownKey([&] { krdd::readPackageReferences(folder.spec("a.krdd")); }), key("ReferencesMalformed"))
            << xml;
        // The closure must pass the error on: taking a broken list for an empty one would silently
        // leave out dependencies.
        EXPECT_EQ(thrownKey([&] { krdd::dependencyClosureOf(folder.spec("a.krdd")); }), key("ReferencesMalformed"))
            << xml;
    }
}

TEST(PackageReferences, a_file_replaced_behind_the_cache_is_read_again) {
    TempFolder folder;
    krdd::addPackageReference(folder.spec("a.krdd"), folder.spec("b.krdd"));
    krdd::addPackageReference(folder.spec("x.krdd"), folder.spec("c.krdd"));
    // This read comes before the file is replaced, so that there is an earlier result which the
    // second read could wrongly repeat.
    EXPECT_EQ(krdd::readPackageReferences(folder.spec("a.krdd")), std::vector<std::u16string>{folder.spec("b.krdd")});
    // Same size, another inode and time: the copy of x references c from the same folder.
    fs::copy_file(folder.file("x.krdd"), folder.file("a.krdd"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(krdd::readPackageReferences(folder.spec("a.krdd")), std::vector<std::u16string>{folder.spec("c.krdd")});
}

TEST(DependencyClosure, stamps_each_member_with_its_last_write_and_a_missing_one_with_no_time) {
    TempFolder folder;
    krdd::addPackageReference(folder.spec("a.krdd"), folder.spec("b.krdd"));
    krdd::addPackageReference(folder.spec("a.krdd"), folder.spec("gone.krdd"));
    krdd::KrDDPackager::writeString(folder.spec("b.krdd"), kPart, kRelType, kContentType, u"<b/>");
    const auto first = krdd::dependencyClosureOf(folder.spec("a.krdd"));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].lastWrite, krdd::lastWriteTime(folder.spec("a.krdd")));
    EXPECT_EQ(first[1].lastWrite, krdd::lastWriteTime(folder.spec("b.krdd")));
    // Without this, the comparisons above would also hold if both sides had no time at all.
    EXPECT_FALSE(first[0].lastWrite.is_special());
    EXPECT_EQ(first[2].fileSpec, folder.spec("gone.krdd"));
    EXPECT_TRUE(first[2].lastWrite.is_not_a_date_time());

    // Works out the expected stamp without lastWriteTime, which the checks above rely on. The file
    // clock's epoch is not fixed by the standard, so the time is first converted to the system
    // clock, then cut to whole microseconds: 1.2345678 s counts as 1234567. The match shows that
    // stamps are in UTC, counted from 1970.
    const auto mtime = fs::last_write_time(folder.file("b.krdd"));
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::file_clock::to_sys(mtime).time_since_epoch());
    EXPECT_EQ((first[1].lastWrite - pt::ptime(boost::gregorian::date(1970, 1, 1))).total_microseconds(), since.count());

    // Only b is rewritten, so its stamp alone may change; the entries for a and for the missing
    // file must compare equal to the earlier ones.
    krdd::KrDDPackager::writeString(folder.spec("b.krdd"), kPart, kRelType, kContentType, u"<b2/>");
    const auto second = krdd::dependencyClosureOf(folder.spec("a.krdd"));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_GT(second[1].lastWrite, first[1].lastWrite);
    EXPECT_EQ(second[2], first[2]);
}
