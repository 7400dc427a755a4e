// Searches over several dictionaries: which built-in entries are dropped, the
// resolve ids each origin gives, and entries reached through several routes.

#include <gtest/gtest.h>

#include "coderdata_fixture.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;
namespace cs = CoderKinds;
using Tuples = std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>>;
using Connections = std::map<std::string, velmark::DataModelConnection>;

CoderDataClient& client() { return *CoderDataClient::getInstance(); }

// Sets the group of the dictionary, "model" or "dictionary" in most tests here. It decides the
// order of results, the dropping of built-in entries and how legacy names are counted.
void setContext(Dictionary& d, const std::string& context) {
    change(d.model, [&] { d.container->setContext(context); });
}

// (connection key, unresolved name) of each tuple, in output order.
std::vector<std::pair<std::string, std::u16string>> keysAndNames(const Tuples& tuples) {
    // Uses the unresolved name, so a suffix added by name resolution does not enter the
    // comparison. Two connections that each hold an X give {"a", X} and {"b", X}.
    std::vector<std::pair<std::string, std::u16string>> got;
    for (const auto& t : tuples) got.emplace_back(std::get<0>(t), std::get<3>(t).getUnresolvedName());
    return got;
}

// Both dictionaries hold an entry named X. The cases vary the context and kind of the first, the
// built-in mark of the second and the state of the diagnostics, and compare which entries remain
// and in what order.
TEST(SeveralConnections, a_built_in_entry_of_the_dictionary_group_is_dropped_only_after_a_same_named_one) {
    struct Case {
        const char* what;
        const char* firstContext;  // of the connection keyed "a"
        bool firstLegacy;          // "a" holds a built-in legacy storage class named X instead
        bool secondBuiltin;        // the storage class X of "b", context "dictionary"
        bool reported;             // the caller's diagnostics already hold a report
        // The entries that remain, in output order, so a changed order fails as well as a missing
        // entry.
        std::vector<std::pair<std::string, std::u16string>> expected;
    };
    // The second dictionary has context "dictionary" in all cases. Its built-in X is dropped only
    // where the first has context "model". When it is not built-in it is kept and moves ahead of
    // the model's entry; a report held by the caller gives that same result even for a built-in
    // one.
    const Case cases[] = {
        {"model, then dictionary", "model", false, true, false, {{"a", u"X"}}},
        {"dictionary, then model", "dictionary", false, true, false, {{"a", u"X"}, {"b", u"X"}}},
        {"not built-in", "model", false, false, false, {{"b", u"X"}, {"a", u"X"}}},
        {"legacy of a model", "model", true, true, false, {{"a", u"X"}}},
        {"legacy of a dictionary", "dictionary", true, true, false, {{"a", u"X"}, {"b", u"X"}}},
        {"caller reported", "model", false, true, true, {{"b", u"X"}, {"a", u"X"}}},
    };
    for (const Case& c : cases) {
        Dictionary a, b;
        if (c.firstLegacy) {
            // The package name does not mark the entry as built-in here; the mark is set
            // separately on the next line.
            const vd::LegacyStorageClass legacy = a.addLegacy<vd::LegacyStorageClass>(u"X", u"CorvennaBuiltin", u"X");
            change(a.model, [&] { legacy->setIsBuiltin(true); });
        } else {
            // The second argument is the built-in mark. The storage class of the first dictionary
            // always has it, so only the mark of the second varies.
            a.add<vd::StorageClass>(u"X", true);
        }
        b.add<vd::StorageClass>(u"X", c.secondBuiltin);
        setContext(a, c.firstContext);
        setContext(b, "dictionary");
        // A std::map is walked in key order, so "a" is met before "b" whatever the order of this
        // list. The cases rely on that.
        Connections connections{{"a", a.connection()}, {"b", b.connection()}};
        krdiag::util::diagnostics diag = c.reported ? reportedDiagnostics() : krdiag::util::diagnostics();
        Tuples out;
        // Asks for both kinds, so that the legacy X of the first dictionary and the storage class
        // X of the second meet in one search.
        client().getAllElementsOfCoderDataType(connections, {cs::LegacyStorageClass, cs::StorageClass}, out, diag);
        EXPECT_EQ(keysAndNames(out), c.expected) << c.what;
    }
}

TEST(SeveralConnections, resolve_ids_follow_the_group_the_key_and_the_built_in_mark) {
    struct Case {
        const char* what;
        const char* key;
        const char* context;
        bool builtin;
        bool legacy;
        // The id a result carries for finding its dictionary again: empty, the file name alone or
        // the full id.
        std::u16string resolveId;
    };
    const std::u16string id = u"/dictionaries/source.krdd";
    // The key "shared" and the legacy kind each give the file name, whatever the context or mark
    // in these cases. Otherwise the mark decides: a built-in entry gets the full id, any other an
    // empty text. The context "model" or "dictionary" makes no difference to that.
    const Case cases[] = {
        {"dictionary context", "local", "dictionary", false, false, u""},
        {"dictionary context, built-in", "local", "dictionary", true, false, id},
        {"shared key", "shared", "none", false, false, u"source.krdd"},
        {"shared key, built-in", "shared", "dictionary", true, false, u"source.krdd"},
        {"other group", "local", "model", false, false, u""},
        {"other group, built-in", "local", "model", true, false, id},
        {"legacy", "other", "dictionary", false, true, u"source.krdd"},
    };
    for (const Case& c : cases) {
        Dictionary d;
        setId(d, id);
        setContext(d, c.context);
        if (c.legacy) d.addLegacy<vd::LegacyStorageClass>(u"P_E", u"P", u"E");
        else d.add<vd::StorageClass>(u"E", c.builtin);
        // The key is part of the rule under test and not just a label, so it comes from the case.
        Connections connections{{c.key, d.connection()}};
        krdiag::util::diagnostics diag;
        Tuples out;
        client().getAllElementsOfCoderDataType(connections, {cs::LegacyStorageClass, cs::StorageClass}, out, diag);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(std::get<0>(out[0]), c.key) << c.what;
        // The tuple carries the full id even where the reference's own resolve id is empty or
        // shortened to the file name.
        EXPECT_EQ(std::get<1>(out[0]), id) << c.what;
        EXPECT_EQ(std::get<2>(out[0]), c.context) << c.what;
        EXPECT_EQ(std::get<3>(out[0]).getResolveId(), c.resolveId) << c.what;
    }
}

TEST(SeveralConnections, a_dictionary_referenced_by_two_connections_yields_its_entries_under_each_key) {
    Referenced shared(u"qTwoRoutes");
    shared.shared.add<vd::MemorySection>(u"There");
    // Neither dictionary has a section of its own, so each result below must come through the
    // reference.
    Dictionary a, b;
    reference(a, u"qTwoRoutes");
    reference(b, u"qTwoRoutes");
    Connections connections{{"a", a.connection()}, {"b", b.connection()}};
    krdiag::util::diagnostics diag;
    Tuples out;
    client().getAllElementsOfCoderDataType(connections, {cs::MemorySection}, out, diag);
    // The one shared section appears twice, once under each connection key. Repeats are not
    // removed across connections.
    EXPECT_EQ(keysAndNames(out),
              (std::vector<std::pair<std::string, std::u16string>>{{"a", u"There"}, {"b", u"There"}}));
}

TEST(SeveralConnections, finding_nothing_leaves_the_output_and_its_names_alone) {
    Dictionary held, empty;
    setId(held, u"/dictionaries/held.krdd");
    held.add<vd::MemorySection>(u"Dup");
    held.add<vd::MemorySection>(u"Dup");
    Tuples out;
    // Puts both sections into the output by hand. They share a name, so a run of name resolution
    // would show them as "Dup (held.krdd)".
    for (const vd::AbstractMemorySection& ms : held.defs()->getMemorySections())
        out.emplace_back("before", u"", "", CoderDataReference(ms));
    // The searched dictionary holds no memory sections, so the search adds nothing.
    Connections connections{{"local", empty.connection()}};
    krdiag::util::diagnostics diag;
    client().getAllElementsOfCoderDataType(connections, {cs::MemorySection}, out, diag);
    ASSERT_EQ(out.size(), 2u);
    // No resolution ran: the duplicates show their own names, without suffix.
    for (const auto& t : out) EXPECT_EQ(as<std::u16string>(std::get<3>(t).getProperty("DisplayName", diag)), u"Dup");
}

// A legacy class name met in a dictionary of context "dictionary" counts for
// its display name unless a dictionary of context "model" met before holds
// legacy storage classes of the same package.
TEST(SeveralConnections, a_legacy_package_of_a_model_met_first_hides_its_namesakes_of_a_dictionary_from_the_count) {
    struct Case {
        const char* what;
        std::string firstContext, secondContext;
        std::u16string expected;
    };
    // With the model first, the dictionary's P_X is left out of the count, X occurs once and both
    // show "X". With the dictionary first, both are counted, X occurs twice and both show "X (P)".
    const Case cases[] = {
        {"model first", "model", "dictionary", u"X"},
        {"dictionary first", "dictionary", "model", u"X (P)"},
    };
    for (const Case& c : cases) {
        Dictionary first, second;
        setContext(first, c.firstContext);
        setContext(second, c.secondContext);
        // Both dictionaries get the same package and class name, so the order in which they are
        // met is the only difference between the cases.
        first.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P", u"X");
        second.addLegacy<vd::LegacyStorageClass>(u"P_X", u"P", u"X");
        Connections connections{{"a", first.connection()}, {"b", second.connection()}};
        krdiag::util::diagnostics diag;
        Tuples out;
        client().getAllElementsOfCoderDataType(connections, {cs::LegacyStorageClass}, out, diag);
        ASSERT_EQ(out.size(), 2u) << c.what;
        // The name is checked on both results: the entry left out of the count shows the same text
        // as the one counted.
        for (const auto& t : out)
            EXPECT_EQ(as<std::u16string>(std::get<3>(t).getProperty("DisplayName", diag)), c.expected) << c.what;
    }
}

// ---- the container list of the model-element-type queries ----

// Lets the Inports configuration of the dictionary's default template allow `sections`.
void allowMemorySections(Dictionary& d, const std::vector<vd::MemorySection>& sections) {
    krdiag::util::diagnostics diag;
    // Takes the first template, so the definitions must have been through init before this is
    // called; front() on an empty list is undefined.
    CoderDataReference firstTemplate(d.defs()->getSoftwareComponentTemplates().front());
    CoderDataReference configuration = as<CoderDataReference>(firstTemplate.getProperty("Inports", diag));
    // Replaces the whole list of allowed sections. The sections are turned into references one by
    // one by the vector's range constructor.
    configuration.setProperty("AllowableMemorySections",
                              std::vector<CoderDataReference>(sections.begin(), sections.end()), diag);
}

// Asks for the memory sections allowed for Inports and returns the entries in output order, so
// that tests can check both content and sequence.
std::vector<vd::CoderDataEntry> allowedMemorySections(Dictionary& own) {
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllCoderDataForModelElementType(own.container, cs::Inports, cs::ModelElementCategory::MemorySection,
                                                out, cs::IndividualLevel, diag);
    std::vector<vd::CoderDataEntry> entries;
    for (const CoderDataReference& r : out) entries.push_back(as<vd::CoderDataEntry>(r.getCoderDataEntry()));
    return entries;
}

TEST(ContainerList, a_built_in_entry_of_a_dictionary_context_is_dropped_after_a_same_named_one_met_first) {
    struct Case {
        const char* what;
        const char* referencedContext;  // searched first
        const char* ownContext;         // searched last
        bool ownBuiltin;
        bool ownKept;
        bool ownFirst;  // the dictionary group comes before the other entries
    };
    const Case cases[] = {
        {"model, then dictionary", "model", "dictionary", true, false, false},
        {"dictionary, then model", "dictionary", "model", true, true, false},
        {"not built-in", "model", "dictionary", false, true, true},
    };
    for (const Case& c : cases) {
        Referenced referenced(u"qBuiltinOrder");
        Dictionary own;
        // Both dictionaries need their default templates, because allowMemorySections writes to
        // the first template of each.
        referenced.shared.defs()->init();
        own.defs()->init();
        const vd::MemorySection theirs = referenced.shared.add<vd::MemorySection>(u"X", true);
        const vd::MemorySection mine = own.add<vd::MemorySection>(u"X", c.ownBuiltin);
        allowMemorySections(referenced.shared, {theirs});
        allowMemorySections(own, {mine});
        setContext(referenced.shared, c.referencedContext);
        setContext(own, c.ownContext);
        reference(own, u"qBuiltinOrder");
        // The referenced section is met first and is kept in each case. The own one goes before
        // it, after it or nowhere: {mine, theirs} in the third case, {theirs} in the first.
        std::vector<vd::CoderDataEntry> expected{theirs};
        if (c.ownKept) expected.insert(c.ownFirst ? expected.begin() : expected.end(), mine);
        EXPECT_EQ(allowedMemorySections(own), expected) << c.what;
    }
}

TEST(ContainerList, non_legacy_entries_get_the_file_name_of_their_container_as_resolve_id) {
    Dictionary own;
    setId(own, u"/dictionaries/own.krdd");
    own.defs()->init();
    const vd::MemorySection ms = own.add<vd::MemorySection>(u"MS");
    allowMemorySections(own, {ms});
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> out;
    client().getAllCoderDataForModelElementType(own.container, cs::Inports, cs::ModelElementCategory::MemorySection,
                                                out, cs::IndividualLevel, diag);
    ASSERT_EQ(out.size(), 1u);
    // The resolve id is the file name without its folder, not the full id set above.
    EXPECT_EQ(out[0].getResolveId(), u"own.krdd");
}

TEST(ContainerList, a_caller_report_yields_nothing) {
    Dictionary own;
    own.defs()->init();
    // An allowed section exists, so the query has something to return and the empty result must
    // come from the held report.
    allowMemorySections(own, {own.add<vd::MemorySection>(u"MS")});
    krdiag::util::diagnostics diag = reportedDiagnostics();
    // Starts with one null reference in the output. That it is gone afterwards shows that the
    // query clears the output even when it stops because of a report.
    std::vector<CoderDataReference> out{CoderDataReference()};
    client().getAllCoderDataForModelElementType(own.container, cs::Inports, cs::ModelElementCategory::MemorySection,
                                                out, cs::IndividualLevel, diag);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace coderdata_test
