// Checksums of texts, entries, lists of entries and whole dictionaries.

#include <gtest/gtest.h>

#include "coderdata_fixture.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace coderdata_test {
namespace {

krdiag::util::diagnostics diag;

velmark::CoderDataCheckSum& service() { return velmark::CoderDataCheckSum::getInstance(); }

std::string entrySum(const vd::CoderDataEntry& entry) {
    CoderDataReference r(entry);
    return service().getCoderDataCheckSum(r, diag, false);
}

TEST(ChecksumOfTexts, is_the_standard_crc32_in_decimal) {
    EXPECT_EQ(service().getCheckSum(std::string()), "0");
    EXPECT_EQ(service().getCheckSum(std::vector<std::string>{}), "0");
    // The check value of the standard CRC-32.
    EXPECT_EQ(service().getCheckSum(std::string("123456789")), "3421780262");
    EXPECT_EQ(service().getCheckSum(std::vector<std::string>{"ab", "c"}), service().getCheckSum(std::string("abc")));
    EXPECT_NE(service().getCheckSum(std::string("abc")), service().getCheckSum(std::string("acb")));
}

TEST(ChecksumOfTexts, the_service_is_single_and_excludes_the_nine_names) {
    EXPECT_EQ(&service(), &velmark::CoderDataCheckSum::getInstance());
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
    change(d.model, [&] {
        ms->setDescription(u"a description");
        ms->setAlignment(16);
        ms->setSize(4);
    });
    EXPECT_EQ(entrySum(ms), before);
    change(d.model, [&] { ms->setIsBuiltin(true); });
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
    change(d.model, [&] { ms->setComment(u"/* c */"); ms->setPreStatement(u"pre"); });
    EXPECT_EQ(entrySum(ms), expected("0"));
    change(d.model, [&] { ms->setIsBuiltin(true); });
    EXPECT_EQ(entrySum(ms), expected("1"));
}

TEST(ChecksumOfEntries, a_change_in_an_associated_entry_changes_the_referring_one) {
    Dictionary d;
    const vd::C_Definitions defs = d.defs();
    const vd::MemorySection ms = d.add<vd::MemorySection>(u"MS");
    const std::string before = entrySum(defs);
    change(d.model, [&] { ms->setName(u"Renamed"); });
    EXPECT_NE(entrySum(defs), before);
}

TEST(ChecksumOfEntries, a_null_reference_is_refused) {
    CoderDataReference null;
    EXPECT_EQ(refusalKey([&] { service().getCoderDataCheckSum(null, diag, false); }), data("CoderDataEntryIsNull"));
}

TEST(ChecksumOfLists, is_the_checksum_of_the_entry_checksums_in_order) {
    Dictionary d;
    const vd::MemorySection a = d.add<vd::MemorySection>(u"A");
    const vd::MemorySection b = d.add<vd::MemorySection>(u"B");
    std::vector<CoderDataReference> list{CoderDataReference(a), CoderDataReference(b)};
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
    std::vector<vd::CoderDataEntry> templates;
    for (const auto& t : defs->getSoftwareComponentTemplates()) templates.push_back(t);
    const std::string expected = listSum({fc}) + listSum({ms}) + listSum(templates) + listSum({});
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), expected);
}

TEST(ChecksumOfDictionaries, referenced_dictionary_names_enter_first) {
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    const std::string without = service().getCoderDataCheckSum(d.container, diag);
    vd::ReferenceContainerInfo record;
    change(d.model, [&] {
        vd::ReferenceContainerInfo::Builder builder(d.model);
        builder.doSetName(u"shared");
        record = qe::zero::handle_cast<vd::ReferenceContainerInfo>(builder.create());
        d.container->getReferencedContainersMutable().add(record);
    });
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), service().getCheckSum(std::string("shared")) + without);
    change(d.model, [&] { record->setName(u"other"); });
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), service().getCheckSum(std::string("other")) + without);
}

TEST(ChecksumOfDictionaries, only_the_dictionarys_own_entries_enter_whatever_it_references) {
    Referenced shared(u"qChecksumReferenced");
    Dictionary d;
    d.add<vd::MemorySection>(u"MS");
    reference(d, u"qChecksumReferenced");
    const std::string before = service().getCoderDataCheckSum(d.container, diag);
    shared.shared.add<vd::MemorySection>(u"More");
    EXPECT_EQ(service().getCoderDataCheckSum(d.container, diag), before);
    // A dictionary that names itself counts its own entries once; only the record's name is added.
    const std::string alone = service().getCoderDataCheckSum(shared.shared.container, diag);
    reference(shared.shared, u"qChecksumReferenced");
    EXPECT_EQ(service().getCoderDataCheckSum(shared.shared.container, diag),
              service().getCheckSum(std::string("qChecksumReferenced")) + alone);
}

}  // namespace
}  // namespace coderdata_test
