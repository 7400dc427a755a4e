// Checksums of texts, entries, lists of entries and whole dictionaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

#include <boost/crc.hpp>

#include "CaseNames.hpp"
#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"

namespace coderdata_test {
namespace {

// One diagnostics object serves all the checksum calls here and is neither cleared nor checked
// between tests, so what one call reports may still be in it for the next. A test therefore has to
// show a failure through a wrong checksum or an exception, not through this object.
krdiag::util::diagnostics diag;

velmark::CoderDataCheckSum& service() { return velmark::CoderDataCheckSum::getInstance(); }

// Gives the checksum of a single entry with the trace switched off. The list and dictionary tests
// build their expected values from these decimal texts.
std::string entrySum(const vd::CoderDataEntry& entry) {
    CoderDataReference r(entry);
    return service().getCoderDataCheckSum(r, diag, false);
}

TEST(ChecksumOfTexts, is_the_standard_crc32_in_decimal) {
    // CRC-32 starts from all ones and inverts at the end, so no input gives 0. The result is the
    // text "0", not an empty text; only a null or empty dictionary gives the empty text.
    EXPECT_EQ(service().getCheckSum(std::string()), "0");
    EXPECT_EQ(service().getCheckSum(std::vector<std::string>{}), "0");
    // The check value of the standard CRC-32.
    EXPECT_EQ(service().getCheckSum(std::string("123456789")), "3421780262");
    // The texts of a list run through one CRC with nothing between them, so where one text ends
    // and the next begins does not count, while the order of the characters does.
    EXPECT_EQ(service().getCheckSum(std::vector<std::string>{"ab", "c"}), service().getCheckSum(std::string("abc")));
    EXPECT_NE(service().getCheckSum(std::string("abc")), service().getCheckSum(std::string("acb")));
}

TEST(ChecksumOfTexts, texts_of_every_length_and_split_give_the_bytewise_crc) {
    std::string text;
    // 37 is odd, so any 256 consecutive steps give 256 different bytes: the text starts 11, 48, 85
    // and from length 256 on contains every byte value, zero and those above 127 included. A zero
    // byte must not end the text, and a negative char must not disturb the calculation.
    for (int k = 0; k < 700; ++k) text += static_cast<char>((k * 37 + 11) & 0xFF);
    // The lengths lie on and beside 8, 256 and 264, where code that takes bytes in blocks passes
    // from whole blocks to a remainder, and the expected value comes from an independent
    // implementation.
    for (std::size_t length : {1u, 7u, 8u, 9u, 255u, 256u, 257u, 263u, 264u, 265u, 699u, 700u}) {
        const std::string part = text.substr(0, length);
        boost::crc_32_type expected;
        expected.process_bytes(part.data(), part.size());
        EXPECT_EQ(service().getCheckSum(part), std::to_string(expected.checksum())) << length;
        // Fed in two pieces at every split.
        for (std::size_t split = 0; split <= length; split += 37) {
            // The running value starts fresh for each split and is carried from the first call
            // into the second. Split 0 feeds an empty piece first, which must leave the value
            // untouched; for 700 bytes the splits are 0, 37, 74 and so on up to 666.
            velmark::CoderDataCheckSum::Crc crc;
            service().processCheckSum(part.substr(0, split), crc, false);
            service().processCheckSum(part.substr(split), crc, false);
            EXPECT_EQ(crc.checksum(), expected.checksum()) << length << " split at " << split;
        }
    }
}

TEST(ChecksumOfTexts, the_service_is_single_and_excludes_the_nine_names) {
    EXPECT_EQ(&service(), &velmark::CoderDataCheckSum::getInstance());
    // Comparing whole vectors fixes the order of the names as well as the names themselves.
    EXPECT_EQ(service().getExcludedPropertyList(),
              (std::vector<std::string>{"UUID", "Description", "DataSource", "owner", "configuration", "propInfo",
                                        "packageChecksums", "DisplayNameCache", "DisplayName"}));
}

TEST(ChecksumOfEntries, legacy_entries_count_only_package_and_class_name) {
    Dictionary d;
    const vd::LegacyStorageClass legacy = d.addLegacy<vd::LegacyStorageClass>(u"P_C", u"P", u"C");
    const std::string before = entrySum(legacy);
    // Package and class name fed one after the other, nothing else.
    EXPECT_EQ(before, service().getCheckSum(std::string("PC")));
    // A new legacy property and a new description are put in together, so the one comparison after
    // them shows that neither enters. The class name change further down turns the fed text from
    // "PC" into "PD" and must show.
    change(d.model, [&] {
        vd::LegacyProperty::Builder builder(d.model);
        builder.doSetName("HeaderFile");
        builder.doSetValue(u"file.h");
        legacy->getLegacyPropsMutable().insert(qe::zero::handle_cast<vd::LegacyProperty>(builder.create()));
        legacy->setDescription(u"changed");
    });
    EXPECT_EQ(entrySum(legacy), before);
    change(d.model, [&] { legacy->setClassName(u"D"); });
    EXPECT_NE(entrySum(legacy), before);
}

TEST(ChecksumOfEntries, excluded_and_numeric_properties_leave_it_unchanged_others_change_it) {
    Dictionary d;
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    const std::string before = entrySum(ms);
    // The description is on the excluded list, and alignment and size are numbers; none of the
    // three may reach the checksum.
    change(d.model, [&] {
        ms->setDescription(u"a description");
        ms->setAlignment(16);
        ms->setSize(4);
    });
    EXPECT_EQ(entrySum(ms), before);
    change(d.model, [&] { ms->setIsBuiltin(true); });
    // The value with the flag set becomes the new base, so that the rename below is measured by
    // itself and not together with the flag.
    const std::string builtin = entrySum(ms);
    EXPECT_NE(builtin, before);
    change(d.model, [&] { ms->setName(u"Other"); });
    EXPECT_NE(entrySum(ms), builtin);
}

TEST(ChecksumOfEntries, is_the_crc_of_the_value_texts_in_property_order_with_booleans_as_digits) {
    Dictionary d;
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    CoderDataReference r(ms);
    // The memory section's own texts in name order, then its name and two flags;
    // numbers, excluded names and nothing between the texts.
    const auto expected = [&](const char* builtin) {
        std::string texts;
        for (const char* name : {"Comment", "PostStatement", "PreStatement", "StatementsSurround", "Name"})
            texts += r.getStringProperty(name, diag);
        return service().getCheckSum(texts + builtin + "0");
    };
    change(d.model, [&] {
        ms->setComment(u"/* c */");
        ms->setPreStatement(u"pre");
    });
    EXPECT_EQ(entrySum(ms), expected("0"));
    change(d.model, [&] { ms->setIsBuiltin(true); });
    EXPECT_EQ(entrySum(ms), expected("1"));
    // Texts past ASCII enter as UTF-8, from the first such character on; long ones too.
    std::u16string longText;
    // 300 plain ASCII letters, so that the long texts stay ASCII throughout or meet their first
    // other character only at position 300.
    for (int k = 0; k < 300; ++k) longText += static_cast<char16_t>(u'a' + k % 26);
    // The cases put the first character past ASCII near the start, after "abc", nowhere, and in
    // the middle of a long text. U+1F600 takes two UTF-16 units but one four-byte UTF-8 sequence,
    // so converting unit by unit would give a different checksum.
    for (const std::u16string& text : {std::u16string(u"Gr\u00f6\u00dfe \u20ac"), std::u16string(u"abc\U0001F600"),
                                       longText, longText + u"\u00e9" + longText}) {
        change(d.model, [&] { ms->setPreStatement(text); });
        EXPECT_EQ(entrySum(ms), expected("1")) << fl::i18n::to_string(text);
    }
}

TEST(ChecksumOfEntries, debug_traces_the_entrys_own_property_names_and_fed_values) {
    Dictionary d;
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    change(d.model, [&] {
        ms->setPreStatement(u"pre");
        ms->setDescription(u"not fed");
    });
    CoderDataReference r(ms);
    // The trace goes to standard output, so the capture has to start before the call and end
    // before anything is compared.
    testing::internal::CaptureStdout();
    const std::string traced = service().getCoderDataCheckSum(r, diag, true);
    const std::string out = testing::internal::GetCapturedStdout();
    // Tracing must only report: the checksum has to equal the one computed with the trace off.
    EXPECT_EQ(traced, entrySum(ms));
    EXPECT_EQ(out.rfind("############# EntryClass ################ MemorySection\n", 0), 0u) << out;
    // Each expected piece spans a line break, which ties a value to its own property name. For
    // Description the piece runs straight on into the next property name, which shows that no
    // value line comes between.
    for (const char* line :
         {"\t Property Name PreStatement\n\t\t Property Value pre\n", "\t Property Name Name\n\t\t Property Value MS\n",
          "\t Property Name isBuiltin\n\t\t Property Value 0\n",
          // An excluded name is traced, its value neither traced nor fed.
          "\t Property Name Description\n\t Property Name "})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_EQ(out.find("not fed"), std::string::npos) << out;
}

TEST(ChecksumOfEntries, a_change_in_an_associated_entry_changes_the_referring_one) {
    Dictionary d;
    const vd::C_Definitions defs = d.defs();
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    // This is the checksum of the definitions object itself, taken as an entry. It has to take in
    // what the held entries contain, or the rename of the memory section would go unnoticed.
    const std::string before = entrySum(defs);
    change(d.model, [&] { ms->setName(u"Renamed"); });
    EXPECT_NE(entrySum(defs), before);
}

TEST(ChecksumOfEntries, a_null_reference_is_refused) {
    CoderDataReference null;
    // A null reference ends in an error with this key, unlike an empty list, which has a checksum
    // of its own.
    EXPECT_EQ(refusalKey([&] { service().getCoderDataCheckSum(null, diag, false); }), data("CoderDataEntryIsNull"));
}

TEST(ChecksumOfLists, is_the_checksum_of_the_entry_checksums_in_order) {
    Dictionary d;
    const vd::MemorySection a = d.add<vd::MemorySection>(u"A");
    const vd::MemorySection b = d.add<vd::MemorySection>(u"B");
    std::vector<CoderDataReference> list{CoderDataReference(a), CoderDataReference(b)};
    // The decimal texts of the entry checksums are joined without a separator and run through the
    // CRC again: entries with "12" and "345" would give the CRC of "12345". Swapping the two
    // entries therefore changes the input.
    const std::string expected = service().getCheckSum(entrySum(a) + entrySum(b));
    EXPECT_EQ(service().getCoderDataCheckSum(list, diag), expected);
    EXPECT_EQ(velmark::CoderDataClient::getCoderDataCheckSum(list, diag), expected);
    std::vector<CoderDataReference> none;
    EXPECT_EQ(service().getCoderDataCheckSum(none, diag), "0");
}

TEST(ChecksumOfDictionaries, empty_gives_the_empty_text_content_gives_the_kinds_in_order) {
    Dictionary d;
    vd::C_Definitions defs = d.defs();
    {
        // A fresh dictionary holds the default template; without it the dictionary is empty.
        Dictionary empty;
        // The default template has to go first, since with it the dictionary would count as having
        // content and get a checksum of its list sums instead of the empty text.
        change(empty.model, [&] { empty.defs()->getSoftwareComponentTemplatesMutable().clear(); });
        ASSERT_TRUE(empty.container->isEmpty());
        EXPECT_EQ(service().getCoderDataCheckSum(vd::Container(), diag), "");
        EXPECT_EQ(service().getCoderDataCheckSum(empty.container, diag), "");
    }
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    const vd::FunctionClass fc = d.add<vd::FunctionClass>(u"FC");
    const auto listSum = [&](const std::vector<vd::CoderDataEntry>& entries) {
        std::vector<CoderDataReference> refs(entries.begin(), entries.end());
        return service().getCoderDataCheckSum(refs, diag);
    };
    // The templates are collected from the dictionary because a fresh one already holds its
    // default template, which counts like any added entry.
    std::vector<vd::CoderDataEntry> templates;
    for (const auto& t : defs->getSoftwareComponentTemplates()) templates.push_back(t);
    // The list checksums are joined as decimal texts and not run through the CRC again. The order
    // is function classes, memory sections, templates, storage classes; there are no storage
    // classes here, so the last part is the "0" of an empty list, which is kept and not dropped.
    const std::string expected = listSum({fc}) + listSum({ms}) + listSum(templates) + listSum({});
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), expected);
}

TEST(ChecksumOfDictionaries, referenced_dictionary_names_enter_first) {
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    const std::string without = service().getCoderDataCheckSum(d.container, diag);
    // Declared outside the change so that the same record can be renamed later, which shows that a
    // new name replaces the old prefix and leaves the rest of the checksum alone.
    vd::ReferenceContainerInfo record;
    change(d.model, [&] {
        vd::ReferenceContainerInfo::Builder builder(d.model);
        builder.doSetName(u"shared");
        record = qe::zero::handle_cast<vd::ReferenceContainerInfo>(builder.create());
        d.container->getReferencedContainersMutable().add(record);
    });
    // The CRC of the record's name is put in front as decimal text, and the part for the
    // dictionary's own entries follows unchanged.
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag),
              service().getCheckSum(std::string("shared")) + without);
    change(d.model, [&] { record->setName(u"other"); });
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), service().getCheckSum(std::string("other")) + without);
}

TEST(ChecksumOfDictionaries, only_the_dictionarys_own_entries_enter_whatever_it_references) {
    Referenced shared(u"qChecksumReferenced");
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    reference(d, u"qChecksumReferenced");
    const std::string before = service().getCoderDataCheckSum(d.container, diag);
    // The new entry goes into the referenced dictionary after the first checksum was taken, so a
    // checksum that followed the reference would differ in the comparison below.
    shared.shared.add<vd::MemorySection>(u"More");
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), before);
    // A dictionary that names itself counts its own entries once; only the record's name is added.
    const std::string alone = service().getCoderDataCheckSum(shared.shared.container, diag);
    reference(shared.shared, u"qChecksumReferenced");
    EXPECT_EQ(service().getCoderDataCheckSum(shared.shared.container, diag),
              service().getCheckSum(std::string("qChecksumReferenced")) + alone);
}

TEST(ChecksumOfDictionaries, each_kind_counts_the_own_entries_the_query_interface_lists_for_it) {
    Referenced shared(u"qChecksumListed");
    shared.shared.add<vd::MemorySection>(u"Theirs");
    Dictionary d;
    reference(d, u"qChecksumListed");
    change(d.model, [&] { d.defs()->create(u"StorageClass", u"SC"); });
    d.add<vd::MemorySection>(u"MS");
    d.add<vd::FunctionClass>(u"FC");
    // Held in the same lists, but of another class than the kinds'.
    d.addLegacy<vd::LegacyStorageClass>(u"P_LSC", u"P", u"LSC");
    d.addLegacy<vd::LegacyMemorySection>(u"P_LMS", u"P", u"LMS");
    // Created after the legacy entries so that a counted storage class stands behind one that is
    // left out; stopping at the first entry of another class would lose it.
    change(d.model, [&] { d.defs()->create(u"StorageClass", u"Last"); });
    const auto expected = [&] {
        std::string sum = service().getCheckSum(std::string("qChecksumListed"));
        CoderDataReference definitions(d.defs());
        velmark::DataModelConnection connection = d.connection();
        // The kinds and their order come from the property names of the definitions, less the
        // excluded ones, and each name is turned into the type to query. A kind without own
        // entries still adds "0".
        for (const std::string& name : definitions.getPropertyNames()) {
            const std::vector<std::string>& excluded = service().getExcludedPropertyList();
            if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
            std::vector<CoderDataReference> found, own;
            velmark::CoderDataClient::getInstance()->getAllElementsOfCoderDataType(
                connection, velmark::CoderDataHelper::getCoderDataTypeForTypeString(name), found, diag);
            // The query also lists entries of referenced dictionaries, such as "Theirs", so the
            // results are narrowed to those that live in this dictionary's model.
            for (const CoderDataReference& r : found)
                if (as<vd::CoderDataEntry>(r.getCoderDataEntry())->getModel() == d.model) own.push_back(r);
            sum += service().getCoderDataCheckSum(own, diag);
        }
        return sum;
    }();
    // The legacy entries (and the referenced dictionary's) are left out, not counted.
    const auto all = [&](const auto& collection) {
        std::vector<CoderDataReference> refs;
        for (const auto& entry : collection) refs.emplace_back(vd::CoderDataEntry(entry));
        return service().getCoderDataCheckSum(refs, diag);
    };
    const vd::C_Definitions defs = d.defs();
    // Guards the comparison below against proving nothing: if counting the legacy entries gave the
    // same text, the test could not tell whether they are left out.
    EXPECT_NE(expected, service().getCheckSum(std::string("qChecksumListed")) + all(defs->getFunctionClasses()) +
                            all(defs->getMemorySections()) + all(defs->getSoftwareComponentTemplates()) +
                            all(defs->getStorageClasses()));
    // The checksum is asked for once inside an open transaction and once after it was rolled back;
    // both have to agree with the value built from the queries.
    qe::zero::Transaction t = d.model->beginTransaction(true);
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), expected) << "computed anew";
    t.rollBack();
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), expected) << "kept";
}

// Refuses the commit once the other listeners have seen it, while armed.
struct RefusingListener : qe::zero::Listener {
    // Set only around the commit of a step that is meant to fail, so the setup and the edits go
    // through.
    bool armed = false;
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
        if (armed) throw std::runtime_error("refused by a later listener");
    }
};

// The dictionary's checksum as computed from nothing: the list checksums of
// its kinds in order, each entry fed anew and each list's texts run through
// the byte-wise standard CRC-32 (no referenced dictionaries here).
std::string freshChecksum(const Dictionary& d) {
    // Goes through the lists whole, without the class filter of the query test, so it holds only
    // for dictionaries without legacy entries. The random test creates none.
    const vd::C_Definitions defs = d.defs();
    const auto listSum = [&](const auto& collection) {
        std::string texts;
        for (const auto& entry : collection) texts += entrySum(vd::CoderDataEntry(entry));
        boost::crc_32_type crc;
        crc.process_bytes(texts.data(), texts.size());
        return std::to_string(crc.checksum());
    };
    return listSum(defs->getFunctionClasses()) + listSum(defs->getMemorySections()) +
           listSum(defs->getSoftwareComponentTemplates()) + listSum(defs->getStorageClasses());
}

// The checksum, or the refusal of an entry that cannot be read (a storage
// class whose implementations disagree, as edits of the allowable lists may leave one).
template <class Compute>
std::string outcome(Compute&& compute) {
    // Turning an exception into text lets a refusal be compared like a checksum: both sides must
    // refuse with the same message. A refusal never equals a checksum, which consists of digits
    // only.
    try {
        return compute();
    } catch (const std::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

// Forty seeds in blocks of five, so that the blocks run side by side and a
// slow (sanitized) build stays within each test's time limit.
constexpr unsigned kSeedsPerBlock = 5;
class KeptChecksumSeeds : public ::testing::TestWithParam<unsigned> {};
// The range yields 0, 5, 10 and so on up to 35, and each value stands for itself and the four
// seeds after it. The step has to equal the block size, or seeds would be run twice or left out.
INSTANTIATE_TEST_SUITE_P(ChecksumOfDictionaries, KeptChecksumSeeds, ::testing::Range(0u, 40u, kSeedsPerBlock),
                         velmark_test::SeedBlock<kSeedsPerBlock>());

// Each seed builds a dictionary and takes it through 40 outer transactions of one to three edits,
// which end in a roll back, a refused commit or a commit. After each one the service's checksum,
// which may rest on kept values, is compared with one built up from the entries as they then
// stand. No expected value has to be tracked, whichever way the step ended.
TEST_P(KeptChecksumSeeds, kept_entry_checksums_follow_random_edits_roll_backs_and_refused_commits) {
    for (unsigned seed = GetParam(); seed < GetParam() + kSeedsPerBlock; ++seed) {
        // The generator's sequence is fixed by the standard and the remainder is taken directly,
        // so the seed named in a failure message repeats the same draws. pick gives 0 to n - 1,
        // and n must not be zero.
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        Dictionary d;
        const vd::C_Definitions defs = d.defs();
        const auto numbered = [](const char* prefix, std::size_t n) {
            return fl::i18n::to_ustring(prefix + std::to_string(n));
        };
        // Lists of every size up to a few levels of the kept trees, not only powers of two.
        change(d.model, [&] {
            // Gives 3 to 40 storage classes and, below, 2 to 10 memory sections.
            for (std::size_t n = 3 + pick(38); n > 0; --n) defs->create(u"StorageClass", numbered("SC", n));
            for (std::size_t n = 2 + pick(9); n > 0; --n) defs->create(u"MemorySection", numbered("MS", n));
            defs->create(u"FunctionClass", u"FC0");
        });
        // A list that may hold a member twice (a calculated one), long enough for a kept tree.
        const auto calculated = [&]() -> vd::DataConfiguration {
            const auto& templates = defs->getSoftwareComponentTemplates();
            return templates.empty()
                       ? vd::DataConfiguration()
                       : qe::zero::handle_cast<vd::SoftwareComponentTemplate>(templates[0])->getOutports();
        };
        change(d.model, [&] {
            // Two passes put each storage class into the list twice, half the added length apart,
            // so one changed class has to be followed at two positions.
            auto& list = calculated()->getCalculatedAllowableStorageClassesForModelLevelMutable();
            for (const auto& sc : defs->getStorageClasses()) list.add(sc);
            for (const auto& sc : defs->getStorageClasses()) list.add(sc);
        });
        const auto refusing = std::make_shared<RefusingListener>();
        d.model->addDeepListener(refusing);
        // Counts on across all edits and is not set back by a roll back, so a generated number is
        // not used twice within a seed. The underscore keeps renamed classes such as "SC_5" apart
        // from the "SC5" of the setup.
        std::size_t made = 0;
        // Gives null once the edits have removed all storage classes, which is why the edits test
        // the result before they use it.
        const auto anyStorageClass = [&]() -> vd::StorageClass {
            const auto& all = defs->getStorageClasses();
            return all.empty() ? vd::StorageClass() : qe::zero::handle_cast<vd::StorageClass>(all[pick(all.size())]);
        };
        const auto anyMemorySection = [&]() -> vd::MemorySection {
            const auto& all = defs->getMemorySections();
            return all.empty() ? vd::MemorySection() : qe::zero::handle_cast<vd::MemorySection>(all[pick(all.size())]);
        };
        // One of the template's data configurations, which the creates make their storage classes allowable in.
        const auto anyConfiguration = [&]() -> vd::DataConfiguration {
            const auto& templates = defs->getSoftwareComponentTemplates();
            if (templates.empty()) return {};
            const auto t = qe::zero::handle_cast<vd::SoftwareComponentTemplate>(templates[0]);
            const vd::DataConfiguration all[] = {t->getInports(), t->getOutports(), t->getInternalData(),
                                                 t->getGlobalParameters()};
            return all[pick(std::size(all))];
        };
        // Edits of entries, of what they hold, of what they refer to, and of the lists.
        const std::vector<std::function<void()>> edits = {
            [&] {
                if (const auto sc = anyStorageClass()) sc->setName(numbered("SC_", made++));
            },
            [&] {
                if (const auto sc = anyStorageClass()) sc->setConst(pick(2) == 0);
            },
            // A rename with another change of the same entry, which the name alone does not account for.
            [&] {
                if (const auto sc = anyStorageClass()) {
                    sc->setName(numbered("SC_", made++));
                    sc->setMemorySection(pick(3) ? anyMemorySection() : vd::MemorySection());
                }
            },
            [&] {
                // With only three possible values, an edit often sets what is already there or
                // returns to an earlier value, so changes without effect are covered too.
                if (const auto sc = anyStorageClass()) sc->setHeaderFile(numbered("h", pick(3)));
            },
            [&] {
                // The description is excluded, so this edit touches the entry while its checksum
                // has to stay the same.
                if (const auto sc = anyStorageClass()) sc->setDescription(numbered("d", pick(3)));
            },
            [&] {
                if (const auto sc = anyStorageClass())
                    sc->setMemorySection(pick(3) ? anyMemorySection() : vd::MemorySection());
            },
            [&] {
                if (const auto ms = anyMemorySection()) ms->setName(numbered("MS_", made++));
            },
            [&] {
                if (const auto ms = anyMemorySection()) ms->setPreStatement(numbered("pre", pick(3)));
            },
            [&] { defs->create(u"StorageClass", numbered("New", made++)); },
            [&] { defs->create(u"MemorySection", numbered("NewMS", made++)); },
            [&] {
                if (const auto sc = anyStorageClass()) defs->remove(u"StorageClass", sc->getName());
            },
            [&] {
                if (const auto ms = anyMemorySection()) defs->remove(u"MemorySection", ms->getName());
            },
            // A create placed at the head or in the middle; a remove at the head, the middle or the tail.
            [&] {
                defs->create(u"StorageClass", numbered("Placed", made++));
                auto& all = defs->getStorageClassesMutable();
                // The entry just created is taken from the end and put at the head or in the
                // middle: with ten classes after the create, at position 0 or 4.
                const std::size_t at = pick(2) == 0 ? 0 : (all.size() - 1) / 2;
                all.insert(at, all.takeAt(all.size() - 1));
            },
            [&] {
                const auto& all = defs->getStorageClasses();
                if (all.empty()) return;
                // With five classes these are positions 0, 2 and 4; with one they are all 0. The
                // check for an empty list has to come first, since the size less one would wrap
                // around.
                const std::size_t at[] = {0, all.size() / 2, all.size() - 1};
                defs->remove(u"StorageClass", all[at[pick(3)]]->getName());
            },
            // Removals at the head, the middle or the tail with appends after them.
            [&] {
                for (std::size_t n = 1 + pick(3); n > 0; --n) {
                    // Looked up anew in each turn because every removal shortens the list and may
                    // empty it.
                    const auto& all = defs->getStorageClasses();
                    if (all.empty()) break;
                    const std::size_t at[] = {0, all.size() / 2, all.size() - 1};
                    defs->remove(u"StorageClass", all[at[pick(3)]]->getName());
                }
                for (std::size_t n = pick(3); n > 0; --n) defs->create(u"StorageClass", numbered("After", made++));
            },
            [&] {
                auto& all = defs->getStorageClassesMutable();
                // The members stay the same and only their order changes, which must still change
                // the list's checksum.
                if (all.size() >= 2) all.insert(0, all.takeAt(all.size() - 1));
            },
            // The allowable lists the template's checksum follows: taken from
            // at the head, the middle or the tail, appended to, the initial one set.
            [&] {
                const auto c = anyConfiguration();
                if (!c || c->getAllowableStorageClasses().empty()) return;
                auto& all = c->getAllowableStorageClassesMutable();
                const std::size_t at[] = {0, all.size() / 2, all.size() - 1};
                // Takes the class out of this configuration's list only; it stays among the
                // dictionary's storage classes.
                all.takeAt(at[pick(3)]);
            },
            [&] {
                const auto c = anyConfiguration();
                const auto sc = anyStorageClass();
                // Adds a class only when the list does not have it yet, whereas the calculated
                // list further down also takes repeated ones.
                if (c && sc && !c->getAllowableStorageClasses().contains(sc))
                    c->getAllowableStorageClassesMutable().add(sc);
            },
            [&] {
                if (const auto c = anyConfiguration()) c->setInitialStorageClass(anyStorageClass());
            },
            [&] {
                if (const auto sc = anyStorageClass())
                    calculated()->getCalculatedAllowableStorageClassesForModelLevelMutable().add(sc);
            },
            [&] {
                auto& all = defs->getStorageClassesMutable();
                if (all.size() >= 2) {
                    auto moved = all.takeAt(pick(all.size()));
                    // The list is one shorter by now, so adding one to its size lets the entry
                    // land at any place, the end included: from five classes, four remain and
                    // positions 0 to 4 are possible.
                    all.insert(pick(all.size() + 1), moved);
                }
            },
            // Many entries at once: more changed leaves than paths are worth.
            [&] {
                const bool on = pick(2) == 0;
                for (std::size_t n = 1 + pick(defs->getStorageClasses().size()); n > 0; --n)
                    if (const auto sc = anyStorageClass()) sc->setVolatile(on);
            },
            [&] {
                // The two draws may hit the same class, which is then renamed twice within one
                // transaction and keeps the second name.
                if (const auto sc = anyStorageClass()) sc->setName(numbered("SC_", made++));
                if (const auto sc = anyStorageClass()) sc->setName(numbered("SC_", made++));
            },
        };
        for (std::size_t step = 0; step < 40; ++step) {
            const std::size_t ending = pick(4);  // 0: rolled back, 1: refused, otherwise committed
            qe::zero::Transaction t = d.model->beginTransaction(true);
            for (std::size_t n = 1 + pick(3); n > 0; --n) {
                try {
                    // Each edit has its own transaction inside the outer one, and one in four is
                    // rolled back by itself, so the outer transaction may go on with only some of
                    // its edits in force.
                    qe::zero::Transaction inner = d.model->beginTransaction(true);
                    edits[pick(edits.size())]();
                    if (pick(4) == 0) inner.rollBack();
                    else inner.commit();
                } catch (const std::exception&) {
                    // A refused edit is undone by its own transaction.
                }
            }
            // In about a third of the steps the checksum is asked for while the changes are still
            // uncommitted. It has to reflect them, yet nothing kept from this state may survive if
            // the step is then rolled back or refused.
            if (pick(3) == 0) {
                ASSERT_EQ(outcome([&] { return service().getCoderDataCheckSum(d.container, diag); }),
                          outcome([&] { return freshChecksum(d); }))
                    << "inside the transaction, seed " << seed << ", step " << step;
            }
            if (ending == 0) {
                t.rollBack();
            } else {
                // The commit of a refused step throws by design, so the exception is swallowed.
                // Disarming afterwards matters, because an armed listener would also refuse later
                // commits that were drawn to succeed.
                refusing->armed = ending == 1;
                try {
                    t.commit();
                } catch (const std::exception&) {}
                refusing->armed = false;
            }
            const std::string fresh = outcome([&] { return freshChecksum(d); });
            const auto kept = [&] { return service().getCoderDataCheckSum(d.container, diag); };
            ASSERT_EQ(outcome(kept), fresh) << "seed " << seed << ", step " << step;
            // Asked again with nothing changed between.
            ASSERT_EQ(outcome(kept), fresh) << "seed " << seed << ", step " << step;
        }
        d.model->removeListener(refusing.get());
    }
}

}  // namespace
}  // namespace coderdata_test
