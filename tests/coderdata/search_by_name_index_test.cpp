// Searches by name answer from the definitions' indexes as a plain walk of
// every listed entry would, after random edits, legacy records that answer in
// place of properties, committed and rolled-back transactions (inner and
// outer), in the dictionary and in a dictionary it references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseNames.hpp"
#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataClient;
using velmark::DataModelConnection;
namespace cs = CoderKinds;

CoderDataClient& client() { return *CoderDataClient::getInstance(); }

// The pools are tiny so that edits keep colliding on the same names. "a (P)" is itself spelled
// like a name followed by a package in brackets, so a plain entry can carry the very text that a
// qualified query asks for.
const std::u16string kNames[] = {u"a", u"b", u"a (P)"};
const std::u16string kClassNames[] = {u"a", u"b"};
const std::u16string kPackages[] = {u"P", u"Q", u"CorvennaBuiltin"};
// Names under which edit() stores records on legacy entries. The walk compares only "DisplayName",
// "Name" and "ClassName", so a record such as "HeaderFile" is one it never reads.
const std::string kRecords[] = {"Name", "DisplayName", "ClassName", "Package", "HeaderFile"};
// "a (P) (Q)" is the name "a (P)" with a further package behind it. "c" is in none of the pools
// the edits draw from, so it exercises a search for a name no edit gives.
const std::string kQueries[] = {"a", "b", "a (P)", "a (Q)", "b (P)", "a (CorvennaBuiltin)", "a (P) (Q)", "c"};

// Ties the type string the searches take to the plain and legacy kinds that scannedMatch()
// resolves together.
struct Kind {
    const char* type;
    cs::CoderDataType plain, legacy;
};
const Kind kKinds[] = {{"StorageClasses", cs::StorageClass, cs::LegacyStorageClass},
                       {"MemorySections", cs::MemorySection, cs::LegacyMemorySection}};

vd::CoderDataEntry entryOf(const CoderDataReference& r) { return as<vd::CoderDataEntry>(r.getCoderDataEntry()); }

// Keeps order and duplicates, so comparing two results also compares the sequence in which entries
// were found.
std::vector<vd::CoderDataEntry> entriesOf(const std::vector<CoderDataReference>& refs) {
    std::vector<vd::CoderDataEntry> out;
    for (const CoderDataReference& r : refs) out.push_back(entryOf(r));
    return out;
}

std::string text(CoderDataReference& r, const std::string& property) {
    krdiag::util::diagnostics diag;
    return fl::i18n::to_string(as<std::u16string>(client().getProperty(r, property, diag)));
}

// Every listed entry whose "DisplayName", "Name" or (legacy, with the flag) "ClassName" reads `name`.
std::vector<vd::CoderDataEntry> scannedMatches(DataModelConnection& conn, const std::string& type,
                                               const std::string& name, bool withClassName) {
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> listed;
    client().getAllCoderDataReferencesOfType(conn, type, listed, diag);
    std::vector<vd::CoderDataEntry> out;
    for (CoderDataReference& r : listed) {
        std::vector<std::string> properties{"DisplayName", "Name"};
        // A plain entry is never matched by class name, even with the flag set.
        if (withClassName && r.isLegacy()) properties.push_back("ClassName");
        for (const std::string& property : properties)
            if (text(r, property) == name) {
                out.push_back(entryOf(r));
                // One match is enough: an entry whose "DisplayName" and "Name" both read `name`
                // must appear once, not twice.
                break;
            }
    }
    return out;
}

// The last listed entry whose resolved "DisplayName" or "Name" reads `name`;
// the resolved names are those a listing of both kinds gives.
vd::CoderDataEntry scannedMatch(DataModelConnection& conn, const Kind& kind, const std::string& name) {
    krdiag::util::diagnostics diag;
    std::vector<CoderDataReference> resolved;
    // Both kinds go into a single call because a display name is taken from the joint listing;
    // text(r, "DisplayName") on a separately listed reference is not used here.
    client().getAllElementsOfCoderDataType(conn, std::vector<cs::CoderDataType>{kind.plain, kind.legacy}, resolved,
                                           diag);
    std::vector<CoderDataReference> listed;
    client().getAllCoderDataReferencesOfType(conn, kind.type, listed, diag);
    // Stays empty when nothing matches, and disagreement() compares that empty entry with whatever
    // the search left in its reference.
    vd::CoderDataEntry found;
    for (CoderDataReference& r : listed) {
        // Remains empty for an entry missing from the resolved listing. No query is empty, so such
        // an entry can then match by "Name" only.
        std::string displayName;
        for (CoderDataReference& shown : resolved)
            if (entryOf(shown) == entryOf(r)) displayName = text(shown, "DisplayName");
        // There is no break, so a later match replaces an earlier one: if the first and third
        // listed entries both answer to "a", the third is returned.
        if (displayName == name || text(r, "Name") == name) found = entryOf(r);
    }
    return found;
}

// Every search of the own dictionary against its walk; empty when all agree.
std::string disagreement(Dictionary& own) {
    DataModelConnection conn = own.connection();
    for (const Kind& kind : kKinds)
        for (const std::string& name : kQueries) {
            for (bool withClassName : {false, true}) {
                krdiag::util::diagnostics diag;
                std::vector<CoderDataReference> found;
                client().getCoderDataReferences(conn, kind.type, name, found, withClassName, diag);
                // The vectors are compared whole, so a right set of entries in another order than
                // the listing counts as a disagreement.
                if (entriesOf(found) != scannedMatches(conn, kind.type, name, withClassName))
                    return std::string("getCoderDataReferences(") + kind.type + ", " + name +
                           (withClassName ? ", with class names)" : ")");
            }
            krdiag::util::diagnostics diag;
            CoderDataReference one;
            client().getCoderDataReference(conn, kind.type, name, one, diag);
            if (!(entryOf(one) == scannedMatch(conn, kind, name)))
                return std::string("getCoderDataReference(") + kind.type + ", " + name + ")";
        }
    return {};
}

// Source of the random steps that randomTransactions() drives. It keeps references to both
// dictionaries, which must outlive it.
class RandomEdits : public entries_test::RandomChoices {
public:
    RandomEdits(Dictionary& own, Dictionary& referenced, std::uint32_t seed)
        : RandomChoices(seed), m_own(own), m_referenced(referenced) {}

    // One edit; refusals of the rules are part of the game.
    void edit() {
        // A draw of 0 out of four sends the edit to the referenced dictionary. Searches run on the
        // own one must notice those changes too.
        Dictionary& d = pick(4) == 0 ? m_referenced : m_own;
        const std::u16string name = any(kNames);
        // A refused edit is dropped and the sequence goes on; an exception of a type other than
        // the one caught below leaves edit().
        try {
            switch (pick(9)) {
                case 0: d.add<vd::StorageClass>(name); break;
                case 1: d.add<vd::MemorySection>(name); break;
                case 2: d.addLegacy<vd::LegacyStorageClass>(name, any(kPackages), any(kClassNames)); break;
                case 3: d.addLegacy<vd::LegacyMemorySection>(name, any(kPackages), any(kClassNames)); break;
                case 4:
                    if (const auto e = anyEntry(d)) e->setName(name);
                    break;
                case 5:
                    if (const auto e = anyEntry(d)) {
                        // The casts to the two legacy types select the setter to call. A plain
                        // entry yields neither, so the step then changes nothing.
                        if (const auto sc = qe::zero::handle_cast<vd::LegacyStorageClass>(e))
                            pick(2) ? sc->setPackage(any(kPackages)) : sc->setClassName(any(kClassNames));
                        if (const auto ms = qe::zero::handle_cast<vd::LegacyMemorySection>(e))
                            pick(2) ? ms->setPackage(any(kPackages)) : ms->setClassName(any(kClassNames));
                    }
                    break;
                case 6:  // a record that answers in place of the property of its name
                    if (const auto e = anyEntry(d)) {
                        if (const auto sc = qe::zero::handle_cast<vd::LegacyStorageClass>(e))
                            sc->addNonInstanceSpecificProp(any(kRecords), name);
                        if (const auto ms = qe::zero::handle_cast<vd::LegacyMemorySection>(e))
                            ms->addNonInstanceSpecificProp(any(kRecords), name);
                    }
                    break;
                case 7:
                    if (const auto e = anyEntry(d)) e->destroy();
                    break;
                case 8: {  // an answer, which may build the index inside a transaction
                    DataModelConnection conn = d.connection();
                    krdiag::util::diagnostics diag;
                    std::vector<CoderDataReference> found;
                    // The result is thrown away, since only the side effect of searching between
                    // edits matters here; the comparison is left to disagreement().
                    client().getCoderDataReferences(conn, "StorageClasses", narrow(name), found, true, diag);
                    break;
                }
            }
        } catch (const foundation::core::except::IMsgIDException&) {}
    }

private:
    static std::string narrow(const std::u16string& s) { return fl::i18n::to_string(s); }

    vd::CoderDataNamedEntry anyEntry(const Dictionary& d) {
        std::vector<qe::zero::ModelElement> all;
        for (const auto& sc : d.defs()->getStorageClasses()) all.emplace_back(sc);
        for (const auto& ms : d.defs()->getMemorySections()) all.emplace_back(ms);
        // Must come before the draw, as there is no valid index into an empty list. Callers test
        // the empty handle and skip their edit.
        if (all.empty()) return {};
        return qe::zero::handle_cast<vd::CoderDataNamedEntry>(all[pick(all.size())]);
    }

    Dictionary& m_own;
    Dictionary& m_referenced;
};

// Eighty seeds in blocks of ten, so that the blocks run side by side and a
// slow (sanitized) build stays within each test's time limit.
constexpr std::uint32_t kSeedsPerBlock = 10;
class SearchByNameIndexSeeds : public ::testing::TestWithParam<std::uint32_t> {};
// The range excludes its end, giving the first seeds 1, 11, and so on up to 71; the last block
// therefore runs seeds 71 to 80.
INSTANTIATE_TEST_SUITE_P(SearchByNameIndex, SearchByNameIndexSeeds, ::testing::Range(1u, 81u, kSeedsPerBlock),
                         velmark_test::SeedBlock<kSeedsPerBlock>());

TEST_P(SearchByNameIndexSeeds, answers_as_a_walk_after_random_edits_and_roll_backs) {
    for (std::uint32_t seed = GetParam(); seed < GetParam() + kSeedsPerBlock; ++seed) {
        // Seeds divisible by three, such as 3 and 6, pass false, so both settings occur within
        // each block. The result is held in a local until the seed is finished.
        const auto packages = entries_test::multiplePackages(seed % 3 != 0);
        // Declared before `own`, so it is destroyed after the dictionary that references it. Both
        // dictionaries are new for each seed, and no edits carry over.
        Referenced referenced(u"qSearchIndex");
        Dictionary own;
        reference(own, u"qSearchIndex");
        RandomEdits editor(own, referenced.shared, seed);
        const entries_test::RandomRounds shape{3, 5, 6};
        // The check returns the first failing search as text, which the assertion prints with the
        // seed. A failure ends the test, leaving the block's later seeds unrun.
        ASSERT_EQ(entries_test::randomTransactions(own.model, editor, shape, [&] { return disagreement(own); }), "")
            << "seed " << seed;
    }
}

}  // namespace
}  // namespace coderdata_test
