// The static operations on dictionaries of package files: open through the
// part handler, save, close and open again, the dirty mark, the closure rule
// and removal, undo and redo of committed changes.

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/PackageLimits.hpp"
#include "krdd/PartText.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "LifecycleTestSupport.hpp"
#include "krdd_test_support.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"

namespace {

using lifecycle_test::xmlOf;

namespace vd = velmark::data;
namespace lc = velmark::data::lifecycle;
using lifecycle_test::Dictionary;
using lifecycle_test::expectMessage;
using lifecycle_test::TempFolder;

using lifecycle_test::storageClassNames;

void addStorageClass(const vd::Container& c, const std::u16string& name) {
    qe::zero::Transaction t = c->getModel()->beginTransaction(true);
    const vd::StorageClass sc = vd::StorageClass::create(c->getModel());
    c->getCDefinitions()->getStorageClassesMutable().add(sc);
    sc->setName(name);
    t.commit();
}

void closePackage(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
    EXPECT_FALSE(diag.hasAny());
}

// ---- a package whose part packs small ----

// Raw deflate of `bytes` ended by a full flush, or as the stream's last
// block: such a run starts on a byte and refers to nothing before it, so
// copies of runs one after another unpack to the copies of their bytes.
std::string deflatedRun(std::string_view bytes, bool last) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct PackedEntry {
    std::string name;
    std::string data;  // as stored in the archive
    std::uint32_t crc;
    std::uint64_t size;  // unpacked
    bool deflated;
};

// A ZIP archive of the entries as given, their bytes packed already.
std::string zipOf(const std::vector<PackedEntry>& entries) {
    const auto put = [](std::string& to, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) to.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string zip, central;
    for (const PackedEntry& e : entries) {
        const std::size_t at = zip.size();
        for (std::string* to : {&zip, &central}) {
            const bool isCentral = to == &central;
            put(*to, isCentral ? 0x02014b50 : 0x04034b50, 4);
            if (isCentral) put(*to, 20, 2);
            put(*to, 20, 2);
            put(*to, 0, 2);
            put(*to, e.deflated ? 8 : 0, 2);
            put(*to, 0, 2);
            put(*to, 0x21, 2);  // 1 January 1980
            put(*to, e.crc, 4);
            put(*to, e.data.size(), 4);
            put(*to, e.size, 4);
            put(*to, e.name.size(), 2);
            put(*to, 0, 2);
            if (isCentral) {
                put(*to, 0, 6);
                put(*to, 0, 4);
                put(*to, at, 4);
            }
            *to += e.name;
        }
        zip += e.data;
    }
    const std::size_t centralAt = zip.size();
    zip += central;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, entries.size(), 2);
    put(zip, entries.size(), 2);
    put(zip, central.size(), 4);
    put(zip, centralAt, 4);
    put(zip, 0, 2);
    return zip;
}

// The entries of a ZIP archive but one, stored.
std::vector<PackedEntry> entriesBut(const std::string& zipBytes, const std::string& left) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::vector<PackedEntry> entries;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        if (st.name == left) continue;
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        entries.push_back({st.name, bytes, crc, bytes.size(), false});
    }
    EXPECT_NE(zip, nullptr);
    if (zip) zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

// What this process has held at most in memory since the last reset, in kB,
// and the reset (the peak becomes what it holds now).
long peakKilobytes(const char* field = "VmHWM:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The real part handler and api steps, on an emptied registry.
class ApiDictionaryTest : public ::testing::Test {
protected:
    ApiDictionaryTest() : m_saved(lc::registryCollaborators()), registry(registryWithSchema()) {
        registry.removeAllInstances();
    }
    // The first registry use reads the shipping dictionaries, whose XML needs
    // the dictionary schema registered (a process that starts here has not
    // touched it yet), and recomputes their templates, a step still to come
    // in another source; that first load is not tried again.
    static vd::ModelRegistry& registryWithSchema() {
        static_cast<void>(vd::Container::metaClass());
        try {
            return *vd::ModelRegistry::getInstance();
        } catch (const std::logic_error& notYet) {
            if (std::string(notYet.what()).find("is not available yet") == std::string::npos) throw;
        }
        return *vd::ModelRegistry::getInstance();
    }
    ~ApiDictionaryTest() override {
        registry.removeAllInstances();
        lc::registryCollaborators() = m_saved;
    }

    // A package file whose part holds a dictionary with the given storage
    // classes, written through the registry and saveDictionaryToDisk; the
    // package is closed afterwards, so nothing of it stays registered.
    std::u16string savedPackage(const std::string& name, const std::vector<std::u16string>& classes,
                                const std::u16string& id = u"") {
        const krdd::DDConnection connection = folder.package(name);
        Dictionary d;
        {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            if (!id.empty()) d.container->setID(id);
            t.commit();
        }
        for (const auto& c : classes) addStorageClass(d.container, c);
        registry.setContainer(connection, d.model, d.container);
        vd::api::saveDictionaryToDisk(connection.filespec());
        closePackage(connection.filespec());
        EXPECT_FALSE(registry.hasModelInstance(connection.filespec()));
        return connection.filespec();
    }

    krdd::DDConnection connection(const std::u16string& spec) {
        krdiag::util::diagnostics diag;
        krdd::DDConnection c = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
        EXPECT_FALSE(diag.hasAny());
        return c;
    }

    lc::RegistryCollaborators m_saved;
    vd::ModelRegistry& registry;
    TempFolder folder;
};

TEST_F(ApiDictionaryTest, open_edit_save_close_and_open_again_gives_the_saved_dictionary) {
    const std::u16string spec = savedPackage("round.krdd", {u"First"});

    const vd::Container opened = vd::api::getDictionary(spec);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->getID(), spec);
    EXPECT_EQ(storageClassNames(opened), std::vector<std::u16string>{u"First"});

    addStorageClass(opened, u"Second");
    vd::api::saveDictionaryToDisk(spec);
    const std::u16string saved = xmlOf(opened);
    closePackage(spec);
    EXPECT_FALSE(registry.hasModelInstance(spec));

    const vd::Container again = vd::api::getDictionary(spec);
    EXPECT_EQ(storageClassNames(again), (std::vector<std::u16string>{u"First", u"Second"}));
    EXPECT_EQ(xmlOf(again), saved);
    EXPECT_EQ(again->identifier(), opened->identifier());
}

// Handles kept across the close hold the model alive; their edits would be
// taken and never reach the file. Every one of them is refused, and the
// elements still read as they were.
TEST_F(ApiDictionaryTest, a_closed_dictionary_refuses_every_edit_through_kept_handles_and_reads_on) {
    const std::u16string spec = savedPackage("closed.krdd", {u"Kept"});
    const vd::Container opened = vd::api::getDictionary(spec);
    const qe::zero::Model model = opened->getModel();
    const vd::C_Definitions definitions = opened->getCDefinitions();
    const vd::AbstractStorageClass kept = definitions->getStorageClasses().front();
    const std::string file = krdd_test::readBytes(fl::i18n::to_string(spec));
    const std::u16string text = xmlOf(opened);
    closePackage(spec);
    ASSERT_FALSE(registry.hasModelInstance(spec));

    const struct {
        const char* label;
        std::function<void()> edit;
    } cases[] = {
        {"setName", [&] { kept->setName(u"Renamed"); }},
        {"setDescription", [&] { kept->setDescription(u"changed"); }},
        {"container setter", [&] { opened->setIsRemoved(true); }},
        {"create", [&] { vd::StorageClass::create(model); }},
        {"add to a collection", [&] { definitions->getStorageClassesMutable().add(vd::StorageClass::create(model)); }},
        {"transaction", [&] { qe::zero::Transaction t = model->beginTransaction(true); }},
        {"remove", [&] { vd::api::remove(opened); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        velmark_test::expectFramework(c.edit, "ModelDestroyed");
        EXPECT_EQ(xmlOf(opened), text);
    }
    EXPECT_EQ(kept->getName(), u"Kept");
    EXPECT_EQ(storageClassNames(opened), std::vector<std::u16string>{u"Kept"});
    EXPECT_EQ(krdd_test::readBytes(fl::i18n::to_string(spec)), file);
    // Opened again, the package gives a new dictionary that takes edits.
    const vd::Container again = vd::api::getDictionary(spec);
    EXPECT_NE(again.impl(), opened.impl());
    addStorageClass(again, u"Added");
    EXPECT_EQ(storageClassNames(again), (std::vector<std::u16string>{u"Kept", u"Added"}));
}

TEST_F(ApiDictionaryTest, get_dictionary_of_a_registered_dictionary_returns_it_without_reloading) {
    const std::u16string spec = savedPackage("kept.krdd", {u"OnDisk"});
    const vd::Container first = vd::api::getDictionary(spec);
    addStorageClass(first, u"Unsaved");
    const vd::Container second = vd::api::getDictionary(spec);
    EXPECT_EQ(second.impl(), first.impl());
    EXPECT_EQ(storageClassNames(second), (std::vector<std::u16string>{u"OnDisk", u"Unsaved"}));
    EXPECT_FALSE(vd::api::isFrozen(second)) << "a file outside the shipping folder is not frozen";
}

TEST_F(ApiDictionaryTest, load_from_disk_reads_the_part_again) {
    const std::u16string spec = savedPackage("reload.krdd", {u"OnDisk"});
    addStorageClass(vd::api::getDictionary(spec), u"Unsaved");
    const vd::Container reloaded = vd::api::loadDictionaryFromDisk(spec);
    EXPECT_EQ(storageClassNames(reloaded), std::vector<std::u16string>{u"OnDisk"});
}

TEST_F(ApiDictionaryTest, part_is_dirty_after_a_change_but_not_after_a_display_name_cache_change) {
    const std::u16string spec = savedPackage("dirty.krdd", {u"Clean"});
    const vd::Container c = vd::api::getDictionary(spec);
    const krdd::DDConnection conn = connection(spec);
    krdiag::util::diagnostics diag;
    conn.setHasDirtyCustomParts(false, diag);
    ASSERT_FALSE(conn.isPartDirty(lifecycle_test::kPart, diag));

    lifecycle_test::cacheDisplayName(c, "0b7d5e3c-0000-4000-8000-000000000001");
    ASSERT_EQ(c->getDisplayNameCache().size(), 1u);
    EXPECT_FALSE(conn.isPartDirty(lifecycle_test::kPart, diag)) << "display-name cache alone";
    EXPECT_FALSE(conn.getHasDirtyCustomParts(diag));

    addStorageClass(c, u"Changed");
    EXPECT_TRUE(conn.getHasDirtyCustomParts(diag) || conn.isPartDirty(lifecycle_test::kPart, diag));
    EXPECT_FALSE(diag.hasAny());
}

// A dictionary whose text spans many of the pieces a save writes it in.
TEST_F(ApiDictionaryTest,
       a_large_dictionary_saved_in_pieces_holds_its_whole_text_and_a_value_no_save_could_write_is_refused_first) {
    const krdd::DDConnection conn = folder.package("large.krdd");
    Dictionary d;
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        for (int i = 0; i < 1500; ++i) {
            const vd::StorageClass sc = vd::StorageClass::create(d.model);
            sc->setName(u"Storage_" + fl::i18n::to_ustring(std::to_string(i)));
            sc->setDescription(u"A storage class \u00e9\U0001F600 for signals & parameters");
            d.definitions->getStorageClassesMutable().add(sc);
        }
        t.commit();
    }
    registry.setContainer(conn, d.model, d.container);
    const std::u16string spec = conn.filespec();
    vd::api::saveDictionaryToDisk(spec);
    const std::u16string text = xmlOf(d.container);
    ASSERT_GT(text.size(), std::size_t{1} << 18);
    EXPECT_TRUE(lifecycle_test::readPart(spec) == text);

    // A value the serializer would refuse late in the text, after most of it
    // was handed to the package writer, is refused by its setter instead: the
    // dictionary keeps its text and still saves.
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        velmark_test::expectFramework(
            [&] {
                d.definitions->getStorageClasses().back()->setDescription(
                    std::u16string(qe::zero::io::kMaxValueBytes + 1, u'x'));
            },
            "ValueTooLarge",
            {u"Storage_1499", u"velmark.data.AbstractStorageClass.Description",
             fl::i18n::to_ustring(std::to_string(qe::zero::io::kMaxValueBytes))});
        t.commit();
    }
    EXPECT_TRUE(xmlOf(d.container) == text);
    vd::api::saveDictionaryToDisk(spec);
    // The part as it was; the package's entry times may move with the save.
    EXPECT_TRUE(lifecycle_test::readPart(spec) == text);
    closePackage(spec);
    const vd::Container again = vd::api::getDictionary(spec);
    EXPECT_TRUE(xmlOf(again) == text);
}

// Texts no save could write, given to entries of a dictionary and to an
// element an entry holds: each setter refuses, naming the entry and the
// property, and the dictionary keeps its text and saves.
TEST_F(ApiDictionaryTest, texts_over_the_saved_limit_are_refused_naming_entry_and_property) {
    const krdd::DDConnection conn = folder.package("texts.krdd");
    Dictionary d;
    vd::StorageClass storageClass;
    vd::RuntimeEnvironment runtime;
    vd::TimerService timer;
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        storageClass = qe::zero::handle_cast<vd::StorageClass>(d.definitions->create(u"StorageClass", u"Signals"));
        runtime = vd::RuntimeEnvironment::create(d.model);
        d.container->setRTEDefinition(runtime);
        runtime->setName(u"Target");
        timer = vd::TimerService::create(d.model);
        timer->setName(u"Clock");
        runtime->getTimerServicesMutable().add(timer);
        t.commit();
    }
    ASSERT_TRUE(storageClass);
    storageClass->setStorageType(u"Structured");
    const auto structured =
        qe::zero::handle_cast<vd::StructuredImplementation>(storageClass->getComponentMultiInstance());
    ASSERT_TRUE(structured);
    registry.setContainer(conn, d.model, d.container);
    const std::u16string over(qe::zero::io::kMaxValueBytes / 2 + 1, u'\u00e9');
    const std::string over8(qe::zero::io::kMaxValueBytes + 1, 'x');
    const std::u16string limit = fl::i18n::to_ustring(std::to_string(qe::zero::io::kMaxValueBytes));
    const struct {
        const char* label;
        std::function<void()> set;
        std::u16string entry;
        std::u16string property;
    } cases[] = {
        {"String of an entry", [&] { storageClass->setDescription(over); }, u"Signals",
         u"velmark.data.AbstractStorageClass.Description"},
        {"String of an element the entry holds", [&] { structured->setTypeNamingRule(over); }, u"Signals",
         u"velmark.data.StructuredImplementation.TypeNamingRule"},
        {"StdString", [&] { runtime->setHeaderFileName(over8); }, u"Target",
         u"velmark.data.RuntimeEnvironment.HeaderFileName"},
        {"StdString of a named element", [&] { timer->setTimeFunctionName(over8); }, u"Clock",
         u"velmark.data.TimerService.TimeFunctionName"},
    };
    const std::u16string text = xmlOf(d.container);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qe::zero::Transaction t = d.model->beginTransaction(true);
        velmark_test::expectFramework(c.set, "ValueTooLarge", {c.entry, c.property, limit});
        t.commit();
        EXPECT_TRUE(xmlOf(d.container) == text);
    }
    vd::api::saveDictionaryToDisk(conn.filespec());
    EXPECT_TRUE(lifecycle_test::readPart(conn.filespec()) == text);
}

TEST_F(ApiDictionaryTest, a_save_just_over_the_part_limit_is_refused_and_one_at_the_limit_opens_again) {
    const std::u16string spec = savedPackage("limit.krdd", {u"First"});
    const vd::Container opened = vd::api::getDictionary(spec);
    addStorageClass(opened, u"Second");
    const std::uint64_t partSize = krdd::encodePartText(xmlOf(opened))->size();
    const auto fileBytes = [&] {
        std::ifstream in(fl::i18n::to_string(spec), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = fileBytes();
    const krdd::DDConnection conn = connection(spec);
    krdiag::util::diagnostics diag;
    const auto dirty = [&] {
        return conn.getHasDirtyCustomParts(diag) || conn.isPartDirty(lifecycle_test::kPart, diag);
    };
    ASSERT_TRUE(dirty());

    krdd::PackageLimits limits;
    limits.maxEntrySize = partSize - 1;
    {
        krdd::ScopedPackageLimits over(limits);
        try {
            vd::api::saveDictionaryToDisk(spec);
            ADD_FAILURE() << "saved over the limit";
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageId().toString(), "krdd:messages:PackageOverLimit");
        }
        conn.save(diag);
        ASSERT_EQ(diag.count(), 1u);
        const auto* refused = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(0));
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->getMessageId().toString(), "krdd:messages:PackageOverLimit");
        diag.clear();
        EXPECT_EQ(fileBytes(), before);
        EXPECT_TRUE(dirty());
    }
    limits.maxEntrySize = partSize;
    krdd::ScopedPackageLimits at(limits);
    conn.save(diag);
    EXPECT_FALSE(diag.hasAny());
    EXPECT_FALSE(dirty());
    closePackage(spec);
    EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)), (std::vector<std::u16string>{u"First", u"Second"}));
}

TEST_F(ApiDictionaryTest, missing_package_file_is_refused_and_registers_nothing) {
    const std::u16string spec = folder.spec("missing.krdd");
    for (const auto& open : {+[](const std::u16string& s) { vd::api::getDictionary(s); },
                             +[](const std::u16string& s) { vd::api::loadDictionaryFromDisk(s); },
                             +[](const std::u16string& s) { vd::api::saveDictionaryToDisk(s); },
                             +[](const std::u16string& s) { vd::api::hasDictionary(s); },
                             +[](const std::u16string& s) { vd::api::removeSharedVelmark(s); }}) {
        EXPECT_THROW(open(spec), foundation::core::except::IMsgIDException);
        EXPECT_TRUE(registry.isEmpty());
    }
}

// A part large enough to be unpacked ahead of its decoding and checked as it
// is decoded, damaged late in its packed bytes or in its text: the open
// refuses it as a read of the whole part or a parse of the whole text does,
// and registers nothing.
TEST_F(ApiDictionaryTest, a_large_dictionary_damaged_late_is_refused_as_before_and_registers_nothing) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 8000; ++i) names.push_back(u"Class" + fl::i18n::to_ustring(std::to_string(i)));
    const std::u16string spec = savedPackage("large.krdd", names);
    const std::string file = fl::i18n::to_string(spec);
    const std::string intact = krdd_test::readBytes(file);
    std::u16string text;
    krdd::KrDDPackager::readString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                   vd::kDictionaryPartContentType, text);
    ASSERT_GT(2 * text.size(), std::size_t{3} << 20);

    const auto wholeRead = [&] {
        std::u16string out;
        krdd::KrDDPackager::readString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                       vd::kDictionaryPartContentType, out);
    };
    // Written as it stands, with a character reference XML cannot hold in the last class's name.
    std::u16string faulty = text;
    const std::size_t last = faulty.rfind(u"Class7999");
    ASSERT_NE(last, std::u16string::npos);
    faulty.insert(last + 9, u"&#1;");
    const auto wholeParse = [&] { vd::XMLSerializationHelper::loadModelFromUTF16String(faulty, true); };
    krdd::KrDDPackager::writeString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                    vd::kDictionaryPartContentType, faulty);
    const std::string faultyText = krdd_test::readBytes(file);
    // The text's fault is told with the package file and the part it is in.
    const std::string inThePart =
        "\nThe part '/coderData/velmark.xml' of the package file '" + file + "' cannot be read as a dictionary.";
    const struct {
        const char* label;
        std::string bytes;
        std::function<void()> refusedAsBefore;
        std::string named;
    } cases[] = {
        {"checksum_mismatch",
         krdd_test::withZipField(intact, "coderData/velmark.xml", 14, 16, [](std::uint32_t crc) { return crc ^ 1u; }),
         wholeRead, ""},
        {"fault_late_in_the_text", faultyText, wholeParse, inThePart},
    };
    for (const auto& c : cases) {
        krdd_test::writeBytes(file, c.bytes);
        const std::string expected = krdd_test::thrownMessage(c.refusedAsBefore) + c.named;
        ASSERT_NE(expected, c.named) << c.label;
        EXPECT_EQ(krdd_test::thrownMessage([&] { vd::api::getDictionary(spec); }), expected) << c.label;
        EXPECT_TRUE(registry.isEmpty()) << c.label;
        EXPECT_EQ(krdd_test::readBytes(file), c.bytes) << c.label;
    }
    krdd_test::writeBytes(file, intact);
    EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)).size(), names.size());
}

// A part whose text is refused in its first lines, with a long tail behind
// the fault that packs small (within the ratio limit): the open refuses it as
// the parse of the text does, holding only a little more than it held before.
TEST_F(ApiDictionaryTest, a_part_refused_in_its_first_lines_is_refused_without_unpacking_the_rest) {
    const std::u16string spec = savedPackage("early.krdd", {u"First"});
    const std::string file = fl::i18n::to_string(spec);
    const std::vector<PackedEntry> others = entriesBut(krdd_test::readBytes(file), "coderData/velmark.xml");
    ASSERT_EQ(others.size(), 2u);
    std::u16string saved;
    krdd::KrDDPackager::readString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                   vd::kDictionaryPartContentType, saved);
    // The declaration, the root's start tag and the definitions' one, in UTF-8.
    std::string head = fl::i18n::to_string(saved);
    std::size_t lineEnd = head.find('\n');
    head.replace(0, lineEnd, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    for (int line = 1; line < 3; ++line) lineEnd = head.find('\n', head.find('\n', lineEnd) + 1);
    ASSERT_NE(lineEnd, std::string::npos);
    head.resize(lineEnd + 1);

    // A mebibyte of white space and a few letters, the tail's unit: it packs about 250 times.
    std::string unit(std::size_t{1} << 20, ' ');
    std::mt19937 random(3);
    for (std::size_t at = 0; at < unit.size(); at += 800) unit[at] = static_cast<char>('a' + random() % 10);
    const std::string packedUnit = deflatedRun(unit, false);
    const auto crcOf = [](std::string_view bytes) {
        return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    };
    const uLong unitCrc = crcOf(unit);
    constexpr std::size_t kUnits = 512;

    const struct {
        const char* what;
        std::string line4;
        std::string end;  // after the tail
        bool newer;       // the root names a release still to come
    } cases[] = {
        {"an end tag that does not match", "    <Bogus></Bogux>\n", "</CDefinitions></Container>\n", false},
        {"a control character", "    <Bogus Name=\"\x01\"/>\n", "</CDefinitions></Container>\n", false},
        {"a fault of the markup before one of the characters", "    <Bogus></Bogux>\n", "&#1;\n", false},
        {"a newer release's text", "    <Bogus></Bogux>\n", "</CDefinitions></Container>\n", true},
    };
    const std::string ns = fl::i18n::to_string(vd::XMLSerializationHelper::getSchemaNamespacePrefix());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string start = head + c.line4;
        if (c.newer) start.replace(start.find(ns) + ns.size(), 6, "R2099a");
        // The same text with a short tail, parsed whole, or opened whole where its release is the refusal.
        const std::string shortText = start + unit.substr(0, 4096) + c.end;
        if (c.newer)
            krdd::KrDDPackager::writeString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                            vd::kDictionaryPartContentType, fl::i18n::to_ustring(shortText));
        const std::string expected = krdd_test::thrownMessage([&] {
            if (c.newer) vd::api::getDictionary(spec);
            else vd::XMLSerializationHelper::loadModelFromUTF8String(shortText, true);
        });
        ASSERT_NE(expected.find(c.newer ? "DictionaryCreatedInANewerRelease" : "XmlMalformed"), std::string::npos)
            << expected;

        PackedEntry part{"coderData/velmark.xml", deflatedRun(start, false), 0,
                         start.size() + kUnits * unit.size() + c.end.size(), true};
        uLong crc = crcOf(start);
        for (std::size_t k = 0; k < kUnits; ++k) {
            part.data += packedUnit;
            crc = crc32_combine(crc, unitCrc, static_cast<z_off_t>(unit.size()));
        }
        part.data += deflatedRun(c.end, true);
        part.crc = static_cast<std::uint32_t>(crc32_combine(crc, crcOf(c.end), static_cast<z_off_t>(c.end.size())));
        ASSERT_LT(part.size / part.data.size(), krdd::PackageLimits{}.maxCompressionRatio);
        std::vector<PackedEntry> entries = others;
        entries.push_back(part);
        const std::string bytes = zipOf(entries);
        krdd_test::writeBytes(file, bytes);

        ASSERT_TRUE(resetPeak());
        const long before = peakKilobytes("VmRSS:");
        const std::string thrown = krdd_test::thrownMessage([&] { vd::api::getDictionary(spec); });
        const long held = peakKilobytes() - before;
        // The parse's own message first; the open adds the package file and the part after it.
        EXPECT_EQ(thrown.substr(0, expected.size()), expected);
        EXPECT_NE(thrown.find(fl::i18n::to_string(spec)), std::string::npos) << thrown;
        // Half a gigabyte of text behind the fault: a few pieces of it are unpacked, not all
        // (a quarter leaves room for a sanitizer's own memory; the whole text was held before).
        EXPECT_LT(held, static_cast<long>(part.size / 1024 / 4)) << "kB held at the peak of the open";
        EXPECT_TRUE(registry.isEmpty());
        EXPECT_EQ(krdd_test::readBytes(file), bytes);
    }
}

TEST_F(ApiDictionaryTest, has_dictionary_tells_whether_the_closure_holds_the_part) {
    const std::u16string with = savedPackage("with.krdd", {u"Held"});
    const krdd::DDConnection without = folder.package("without.krdd");
    EXPECT_TRUE(vd::api::hasDictionary(with));
    EXPECT_FALSE(vd::api::hasDictionary(without.filespec()));
}

TEST_F(ApiDictionaryTest, remove_empties_the_dictionary_keeps_it_registered_and_saves_an_empty_part) {
    const std::u16string spec = savedPackage("removed.krdd", {u"Gone"});
    const vd::Container c = vd::api::getDictionary(spec);
    vd::api::remove(c);
    EXPECT_TRUE(c->getIsRemoved());
    EXPECT_TRUE(c->getCDefinitions()->getStorageClasses().empty());
    EXPECT_TRUE(registry.hasModelInstance(spec));
    vd::api::saveDictionaryToDisk(spec);
    EXPECT_FALSE(vd::api::hasDictionary(spec));
}

TEST_F(ApiDictionaryTest, remove_shared_dictionary_removes_the_dictionary_of_the_file) {
    const std::u16string spec = savedPackage("shared.krdd", {u"Shared"});
    vd::api::removeSharedVelmark(spec);
    const vd::Container c = registry.getContainer(spec);
    EXPECT_TRUE(c->getIsRemoved());
    EXPECT_TRUE(c->getCDefinitions()->getStorageClasses().empty());
}

// Whether the package was open or not, the removal reads the part, so the
// save that follows replaces it; opened again, the package holds no dictionary.
TEST_F(ApiDictionaryTest, a_shared_dictionary_removed_open_or_not_is_saved_removed) {
    for (const bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst ? "open" : "not open");
        const std::u16string spec = savedPackage(openFirst ? "open.krdd" : "closed.krdd", {u"Shared"});
        if (openFirst) static_cast<void>(vd::api::getDictionary(spec));
        vd::api::removeSharedVelmark(spec);
        EXPECT_TRUE(registry.getContainer(spec)->getIsRemoved());
        vd::api::saveDictionaryToDisk(spec);
        closePackage(spec);
        EXPECT_FALSE(vd::api::hasDictionary(spec));
        EXPECT_TRUE(storageClassNames(vd::api::getDictionary(spec)).empty());
    }
}

// a.krdd references b.krdd (and c.krdd); their parts hold different dictionaries.
class ApiClosureTest : public ApiDictionaryTest {
protected:
    void reference(const std::u16string& from, const std::u16string& to) {
        krdiag::util::diagnostics diag;
        connection(from).addReference(to, diag);
        ASSERT_FALSE(diag.hasAny());
    }
    // a.krdd referencing b.krdd and c.krdd, each holding a dictionary of its own.
    std::tuple<std::u16string, std::u16string, std::u16string> closureOfThree() {
        const std::u16string a = folder.package("a.krdd").filespec();
        const std::u16string b = folder.package("b.krdd").filespec();
        const std::u16string c = folder.package("c.krdd").filespec();
        reference(a, b);
        reference(a, c);
        packageWithPart("a.krdd", u"dictionary-a");
        packageWithPart("b.krdd", u"dictionary-b");
        packageWithPart("c.krdd", u"dictionary-c");
        return {a, b, c};
    }
    // Parts written after the references, so adding them has nothing to refuse.
    std::u16string packageWithPart(const std::string& name, const std::u16string& id) {
        Dictionary d;
        {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            d.container->setID(id);
            t.commit();
        }
        addStorageClass(d.container, u"Entry");
        const std::u16string spec = folder.spec(name);
        krdd::KrDDPackager::writeString(spec, lifecycle_test::kPart, vd::kDictionaryPartRelationshipType,
                                        vd::kDictionaryPartContentType, xmlOf(d.container));
        return spec;
    }
};

TEST_F(ApiClosureTest, two_dictionaries_in_one_closure_are_refused_on_open) {
    const std::u16string a = folder.package("a.krdd").filespec();
    const std::u16string b = folder.package("b.krdd").filespec();
    reference(a, b);
    packageWithPart("a.krdd", u"dictionary-a");
    packageWithPart("b.krdd", u"dictionary-b");
    expectMessage([&] { vd::api::getDictionary(a); }, "CorvennaCoderApp:data", "OneDictionaryPerClosure", {a, b});
    EXPECT_FALSE(registry.hasModelInstance(a));
}

TEST_F(ApiClosureTest, remove_in_a_closure_of_three_dictionaries_names_the_further_files) {
    const auto [a, b, c] = closureOfThree();
    const std::vector<std::u16string> closure = [&] {
        krdiag::util::diagnostics diag;
        return connection(a).dependencyClosure(diag);
    }();
    ASSERT_EQ(closure.size(), 3u);
    expectMessage([&] { vd::api::removeSharedVelmark(a); }, "CorvennaCoderApp:data",
                  "OneDictionaryPerClosureDuringRemove", {a, closure[1] + u", " + closure[2]});
}

// Naming the further files registers none of them: an empty dictionary under
// a member's file spec would hide its entries and be saved over its file.
TEST_F(ApiClosureTest, a_refused_remove_leaves_the_registry_as_it_was) {
    const auto [a, b, c] = closureOfThree();
    const auto idsOf = [&] {
        std::vector<std::u16string> ids = registry.getAllContainerIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<std::u16string> before = idsOf();
    EXPECT_THROW(vd::api::removeSharedVelmark(a), foundation::core::except::IMsgIDException);
    EXPECT_EQ(idsOf(), before);
    for (const std::u16string& member : {b, c})
        EXPECT_EQ(storageClassNames(vd::api::getDictionary(member)), std::vector<std::u16string>{u"Entry"});
}

TEST_F(ApiDictionaryTest, undo_and_redo_restore_the_committed_states_between_them) {
    const std::u16string spec = savedPackage("undo.krdd", {u"Base"});
    const vd::Container c = vd::api::getDictionary(spec);
    vd::api::startChangeTracking(c);
    addStorageClass(c, u"One");
    addStorageClass(c, u"Two");

    using Names = std::vector<std::u16string>;
    vd::api::undo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base", u"One"}));
    vd::api::undo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base"}));
    vd::api::undo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base"})) << "never past the state tracking started from";
    vd::api::redo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base", u"One"}));
    vd::api::redo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base", u"One", u"Two"}));
    EXPECT_FALSE(registry.getIgnoreBusinessRule(spec));

    vd::api::stopChangeTracking(c);
    vd::api::undo(c);
    EXPECT_EQ(storageClassNames(c), (Names{u"Base", u"One", u"Two"})) << "nothing without tracking";
}

}  // namespace

namespace {

// An edit that leaves a storage class fitting no storage type is the user's
// to make: the recomputation it triggers counts that storage class as not
// allowable where the checks need its storage type, instead of refusing the edit.
TEST_F(ApiDictionaryTest, an_edit_leaving_a_storage_class_of_no_storage_type_is_kept_and_judged_not_allowable) {
    const std::u16string spec = savedPackage("mixed.krdd", {});
    const vd::Container opened = vd::api::getDictionary(spec);
    ASSERT_TRUE(opened);
    const vd::C_Definitions definitions = opened->getCDefinitions();
    definitions->init();
    const auto mixed = qe::zero::handle_cast<vd::StorageClass>(definitions->create(u"StorageClass", u"Mixed"));
    ASSERT_TRUE(mixed);
    mixed->setStorageType(u"Mixed");
    const vd::SoftwareComponentTemplate tmpl = definitions->getSoftwareComponentTemplates().front();
    const auto calculated = [&](const std::string& category) {
        const vd::DataConfiguration c = vd::getCategoryConfiguration(tmpl, category);
        return std::pair{c->getCalculatedAllowableStorageClassesForModelLevel().contains(mixed),
                         c->getCalculatedAllowableStorageClassesForIndividualLevel().contains(mixed)};
    };
    std::map<std::string, std::pair<bool, bool>> before;
    for (const std::string& category : vd::getAllCategoryNames()) before[category] = calculated(category);
    const std::set<std::string> judgedByStorageType = {"ParameterArguments", "SharedLocalDataStores"};
    for (const std::string& category : judgedByStorageType) ASSERT_EQ(before[category], std::pair(true, true));

    mixed->getComponentMultiInstance()->setDefinitionFile(u"other_$N.c");

    EXPECT_EQ(mixed->getComponentMultiInstance()->getDefinitionFile(), u"other_$N.c");
    expectMessage([&] { mixed->getStorageType(); }, "CorvennaCoderApp:data", "InvalidStorageClassConfiguration",
                  {u"Mixed", u"StorageType"});
    for (const std::string& category : vd::getAllCategoryNames()) {
        SCOPED_TRACE(category);
        EXPECT_TRUE(vd::getCategoryConfiguration(tmpl, category)->getAllowableStorageClasses().contains(mixed));
        EXPECT_EQ(calculated(category),
                  judgedByStorageType.count(category) ? std::pair(false, false) : before[category]);
    }
}

}  // namespace
