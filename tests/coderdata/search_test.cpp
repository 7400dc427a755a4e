// Searches by kind, name and UUID and the names they show: which candidate
// wins, what each type text selects, packages in names, dictionaries searched
// twice, the display-name cache and mixed result lists.

#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;
namespace cs = CoderKinds;

CoderDataClient& client() { return *CoderDataClient::getInstance(); }

// Lets a test compare the entries behind references, which tells apart two entries that show the
// same name.
vd::CoderDataEntry entryOf(const CoderDataReference& r) { return as<vd::CoderDataEntry>(r.getCoderDataEntry()); }

// Builds the same three candidates in two orders. Each of them matches the searched text, so the
// winner depends on position in the list, not on whether the name is literal or gets its suffix
// from the duplicate rule.
TEST(SearchByName, the_later_of_two_matching_candidates_wins) {
    // Two memory sections named X share the display name "X (own.krdd)"; a third is named so.
    struct Case {
        const char* what;
        // When true the list is [literal, X, X] and the second X should be found; when false it is
        // [X, X, literal] and the literal one should.
        bool literalFirst;
    };
    for (const Case& c : {Case{"literal name last", false}, Case{"literal name first", true}}) {
        Dictionary own;
        // The last part of this id, own.krdd, is what duplicates carry in parentheses, so the
        // searched text depends on it.
        setId(own, u"/dictionaries/own.krdd");
        vd::MemorySection literal;
        if (c.literalFirst) literal = own.add<vd::MemorySection>(u"X (own.krdd)");
        own.add<vd::MemorySection>(u"X");
        // Only the second duplicate is kept in a variable, since the first one wins in neither
        // order.
        const vd::MemorySection lastDuplicate = own.add<vd::MemorySection>(u"X");
        if (!c.literalFirst) literal = own.add<vd::MemorySection>(u"X (own.krdd)");
        auto conn = own.connection();
        krdiag::util::diagnostics diag;
        CoderDataReference found;
        client().getCoderDataReference(conn, "MemorySections", "X (own.krdd)", found, diag);
        ASSERT_FALSE(found.isNull()) << c.what;
        EXPECT_EQ(entryOf(found), vd::CoderDataEntry(c.literalFirst ? lastDuplicate : literal)) << c.what;
    }
}

TEST(SearchByName, class_names_match_only_legacy_entries_and_only_with_the_flag) {
    // Two packages sharing the class name show it with their package: "Cls (P1)", "Cls (P2)".
    const auto packages = entries_test::multiplePackages(true);
    Dictionary own;
    // The arguments are the full name, the package and the class name. The full names differ while
    // the class name is shared, which makes the counts below tell the two ways of matching apart.
    own.addLegacy<vd::LegacyStorageClass>(u"P1_Cls", u"P1", u"Cls");
    own.addLegacy<vd::LegacyStorageClass>(u"P2_Cls", u"P2", u"Cls");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // Each call fills a new vector, so a count is that of one search and does not add up over the
    // calls.
    const auto count = [&](const std::string& name, bool withClassName) {
        std::vector<CoderDataReference> out;
        client().getCoderDataReferences(conn, "StorageClasses", name, out, withClassName, diag);
        return out.size();
    };
    // The bare class name fits both packages, hence two results; without the flag the same text
    // finds none.
    EXPECT_EQ(count("Cls", true), 2u);
    EXPECT_EQ(count("Cls", false), 0u);
    EXPECT_EQ(count("P1_Cls", false), 1u);
    // The flag concerns the bare class name only: with the package in parentheses the text is the
    // display name, which one entry has.
    EXPECT_EQ(count("Cls (P2)", false), 1u);
}

TEST(SearchByName, a_list_of_entries_without_display_name_is_refused_by_name_but_listed_by_type) {
    Dictionary own;
    // Fills the definitions with their default templates. Without them the list would be empty and
    // the refusal by name could not be told from a search with no candidates.
    own.defs()->init();
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> templates;
    client().getAllCoderDataReferencesOfType(conn, "SoftwareComponentTemplates", templates, diag);
    EXPECT_EQ(templates.size(), own.defs()->getSoftwareComponentTemplates().size());
    ASSERT_FALSE(templates.empty());
    CoderDataReference found;
    EXPECT_EQ(
        refusalKey([&] { client().getCoderDataReference(conn, "SoftwareComponentTemplates", "Any", found, diag); }),
        data("CoderDataEntryPropertyDoesNotExist"));
    EXPECT_TRUE(found.isNull());
}

// Type texts name lists of the definitions; a class name, or any other
// property of the definitions, is refused as no type, naming the text.
TEST(SearchByType, a_text_that_names_no_list_of_the_definitions_is_no_type) {
    Dictionary own;
    own.defs()->init();
    own.add<vd::StorageClass>(u"SC");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // Taken after the setup and compared at the end, to show that neither refused nor successful
    // searches alter the dictionary.
    const std::u16string before = dump(own);
    // The first two are class names in the singular, the next three are not names of entry lists,
    // and the last is made up. "StorageClass" is refused although "StorageClasses" is a valid
    // list.
    for (const char* text : {"StorageClass", "MemorySection", "owner", "uuid", "Name", "NoSuchList"}) {
        std::vector<CoderDataReference> all;
        velmark_test::expectMessage([&] { client().getAllCoderDataReferencesOfType(conn, text, all, diag); },
                                    "CorvennaCoderApp:data", "CoderDataTypeDoesNotExist", {fl::i18n::to_ustring(text)});
        EXPECT_TRUE(all.empty()) << text;
        CoderDataReference one;
        velmark_test::expectMessage([&] { client().getCoderDataReference(conn, text, "SC", one, diag); },
                                    "CorvennaCoderApp:data", "CoderDataTypeDoesNotExist", {fl::i18n::to_ustring(text)});
        EXPECT_TRUE(one.isNull()) << text;
    }
    std::vector<CoderDataReference> listed;
    client().getAllCoderDataReferencesOfType(conn, "StorageClasses", listed, diag);
    // Only the last name is checked, because init may have put storage classes ahead of SC, which
    // was added afterwards.
    EXPECT_EQ(namesOf(listed).back(), u"SC");
    EXPECT_EQ(dump(own), before);
    // The same diagnostics object went through all twelve refused calls (six texts, two searches
    // each), so a refusal leaves no report behind in it.
    EXPECT_FALSE(diag.hasAny());
}

TEST(SearchByType, platform_lists_come_from_the_platforms_not_from_the_runtime_environment) {
    Dictionary own;
    // Puts a named timer service into the runtime environment, so that a search which looked there
    // for "timerServices" would have something to return.
    change(own.model, [&] {
        const vd::RuntimeEnvironment rte = vd::RuntimeEnvironment::create(own.model);
        own.container->setRTEDefinition(rte);
        const vd::TimerService timer = vd::TimerService::create(own.model);
        rte->getTimerServicesMutable().add(timer);
        timer->setName(u"Timer");
    });
    // Precondition of the loop below: the empty results follow from the container having no
    // platform.
    ASSERT_TRUE(own.container->getSoftwarePlatforms().empty());
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    for (const char* type :
         {"timerServices", "ImplicitRootInput", "ExplicitDataSharing", "ComponentBasedArchitecture"}) {
        std::vector<CoderDataReference> out;
        client().getAllCoderDataReferencesOfType(conn, type, out, diag);
        EXPECT_TRUE(out.empty()) << type;
    }
    // The runtime environment itself is found under its own type text, so the empty lists above do
    // not come from a definition that failed to attach.
    std::vector<CoderDataReference> rte;
    client().getAllCoderDataReferencesOfType(conn, "RTEDefinition", rte, diag);
    EXPECT_EQ(rte.size(), 1u);
}

// The dictionary is reached once through the reference to qSelf and once as the connection's own
// dictionary. One section therefore gives two results.
TEST(SearchByType, a_dictionary_that_references_its_own_registered_name_is_searched_twice) {
    Referenced self(u"qSelf");
    self.shared.add<vd::MemorySection>(u"MS");
    reference(self.shared, u"qSelf");
    auto conn = self.shared.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllCoderDataReferencesOfType(conn, "MemorySections", out, diag);
    ASSERT_EQ(out.size(), 2u);
    // Both results are the same entry: the search does not remove repeats, and callers that count
    // results must allow for that.
    EXPECT_EQ(entryOf(out[0]), entryOf(out[1]));
}

TEST(SearchByUuid, a_referenced_dictionarys_entry_comes_before_the_own_one_with_the_same_uuid) {
    Referenced theirs(u"qSameUuid");
    const vd::MemorySection there = theirs.shared.add<vd::MemorySection>(u"There");
    Dictionary own;
    change(own.model, [&] {
        // Creating the section with the other one's identifier gives two entries in different
        // dictionaries with one UUID, which makes the search order visible.
        const vd::MemorySection here = vd::MemorySection::create(own.model, there->identifier());
        own.defs()->getMemorySectionsMutable().add(here);
    });
    reference(own, u"qSameUuid");
    auto conn = own.connection();
    // UUID text consists of hexadecimal digits and hyphens, so widening it character by character
    // to UTF-16 below loses nothing.
    const std::string text = boost::uuids::to_string(there->identifier());
    krdiag::util::diagnostics diag;
    CoderDataReference found;
    client().getElementByUUIDOfCoderDataType(conn, cs::MemorySection, std::u16string(text.begin(), text.end()), found,
                                             diag);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(entryOf(found), vd::CoderDataEntry(there));
}

TEST(SearchByUuid, the_uuid_text_of_a_null_reference_is_refused) {
    // A default-constructed reference holds no entry, and asking for its UUID is refused instead
    // of giving an empty text.
    CoderDataReference null;
    krdiag::util::diagnostics diag;
    EXPECT_EQ(refusalKey([&] { client().getCoderDataReferenceUUID(null, diag); }), data("CoderDataEntryIsNull"));
}

TEST(SearchByName, a_package_in_parentheses_is_the_dictionarys_file_a_legacy_package_or_part_of_the_name) {
    Dictionary own;
    setId(own, u"/dictionaries/own.krdd");
    const vd::StorageClass base = own.add<vd::StorageClass>(u"Base");
    // Shares the base "Base" with the storage class above, so that the text in parentheses alone
    // decides which of the two is found.
    const vd::LegacyStorageClass legacy = own.addLegacy<vd::LegacyStorageClass>(u"Pkg_Base", u"Pkg", u"Base");
    const vd::StorageClass oddlyNamed = own.add<vd::StorageClass>(u"A) (B)");
    auto conn = own.connection();
    struct Case {
        const char* text;
        std::vector<vd::CoderDataEntry> expected;
    };
    // "Base (own.krdd)" is split into "Base" and "own.krdd"; the latter equals the file name in
    // the dictionary's id, so the non-legacy entry is meant. "Pkg" is no such file name but is the
    // package of the legacy entry.
    const Case cases[] = {
        {"Base (own.krdd)", {base}}, {"B a s e (own.krdd)", {base}},  // white space leaves the base
        {"Base (Pkg)", {legacy}},    {"Base (Elsewhere)", {}},        // neither: the whole text names nothing
        {"A) (B)", {oddlyNamed}},                                     // the first ")" is not the last: looked up whole
        {"Base (own.krdd", {}},                                       // no closing ")": looked up whole
    };
    for (const Case& c : cases) {
        krdiag::util::diagnostics diag;
        std::vector<CoderDataReference> out;
        client().getElementByNameOfCoderDataType(conn, cs::StorageClass, c.text, out, diag);
        std::vector<vd::CoderDataEntry> got;
        for (const CoderDataReference& r : out) got.push_back(entryOf(r));
        // The whole list is compared, so an extra match fails the case as much as a missing one.
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(SearchNames, a_search_by_name_also_names_what_the_output_held_before) {
    Dictionary own;
    setId(own, u"/dictionaries/own.krdd");
    own.add<vd::MemorySection>(u"Dup");
    own.add<vd::MemorySection>(u"Dup");
    own.add<vd::MemorySection>(u"Other");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    // Holds the first Dup before the search. No names have been resolved yet, so it still shows
    // its plain name, as the next check confirms.
    std::vector<CoderDataReference> out{CoderDataReference(own.defs()->getMemorySections().front())};
    ASSERT_EQ(namesOf(out), std::vector<std::u16string>{u"Dup"});
    // Finds one entry and appends it, then resolves names over the whole output. The earlier Dup
    // gets its suffix because the dictionary holds two of that name, although neither was searched
    // for.
    client().getElementByNameOfCoderDataType(conn, cs::MemorySection, "Other", out, diag);
    EXPECT_EQ(namesOf(out), (std::vector<std::u16string>{u"Dup (own.krdd)", u"Other"}));
}

TEST(SearchNames, one_result_missing_from_the_cache_names_all_again_and_keeps_the_old_records) {
    Dictionary own;
    const vd::MemorySection a = own.add<vd::MemorySection>(u"A");
    own.add<vd::MemorySection>(u"B");
    // Display names are recorded in the container only with this setting on; the first search
    // below then leaves one record for A and one for B.
    change(own.model, [&] { own.container->setUseDisplayNameCacheDuringCodegen(true); });
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> first;
    client().getAllElementsOfCoderDataType(conn, cs::MemorySection, first, diag);
    ASSERT_EQ(own.container->getDisplayNameCache().size(), 2u);
    // The rename does not touch the record, which now holds the outdated name "A".
    change(own.model, [&] { a->setName(u"A2"); });
    // C has no record yet. This one gap makes the next search work out every name again, which is
    // why the renamed section shows as A2 and not as its recorded name.
    own.add<vd::MemorySection>(u"C");
    std::vector<CoderDataReference> again;
    client().getAllElementsOfCoderDataType(conn, cs::MemorySection, again, diag);
    EXPECT_EQ(namesOf(again), (std::vector<std::u16string>{u"A2", u"B", u"C"}));
    // Two old records plus the new one for C: the records of A and B are not added a second time.
    EXPECT_EQ(own.container->getDisplayNameCache().size(), 3u);
    const vd::DisplayNameInfo* record =
        own.container->getDisplayNameCache().lookup(boost::uuids::to_string(a->identifier()));
    ASSERT_NE(record, nullptr);
    // The record, looked up by UUID, still says "A" although the search has just shown "A2".
    // Existing records are not refreshed.
    EXPECT_EQ(record->getDisplayName(), u"A");
}

TEST(SearchNames, a_mixed_result_list_is_named_by_the_kind_of_its_last_entry) {
    // Both kinds hold a duplicated name, so each would need a suffix if it were named by its own
    // kind.
    Dictionary own;
    setId(own, u"/dictionaries/mixed.krdd");
    own.add<vd::StorageClass>(u"D");
    own.add<vd::StorageClass>(u"D");
    own.add<vd::MemorySection>(u"E");
    own.add<vd::MemorySection>(u"E");
    auto conn = own.connection();
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllElementsOfCoderDataType(conn, {cs::StorageClass, cs::MemorySection}, out, diag);
    // The last entry is a memory section, so only duplicates among memory sections are recognised.
    // The two storage classes stay plain "D" although they clash as well.
    EXPECT_EQ(namesOf(out), (std::vector<std::u16string>{u"D", u"D", u"E (mixed.krdd)", u"E (mixed.krdd)"}));
}

}  // namespace
}  // namespace coderdata_test
