// The shipping dictionaries keep their identity from build to build: the tool
// that writes them gives the same bytes at every run, and a user dictionary's
// reference to a shipping entry survives a second run of it.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/uuid/string_generator.hpp>

#include "LifecycleTestSupport.hpp"
#include "fl/filesystem.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krsv/warnings.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace lifecycle_test;
namespace lc = velmark::data::lifecycle;

const char* const kFiles[] = {"CorvennaBuiltin.krdd", "Corvenna.krdd", "CorvennaMultiInstance.krdd", "hwn.krdd"};
const fs::path kShippingFolder = "toolbox/shared/corvennacoder/velmark/shipping_dict";

// Runs the tool into the shipping folder under root; SOURCE_DATE_EPOCH is unset
// for an empty epoch.
void runTool(const fs::path& root, const std::string& epoch = "") {
    const std::string command = (epoch.empty() ? "env -u SOURCE_DATE_EPOCH " : "env SOURCE_DATE_EPOCH=" + epoch + " ") +
                                "'" VELMARK_SHIPPING_TOOL "' '" + (root / kShippingFolder).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The time stamps of the file's entries as the ZIP library reads them back.
std::vector<std::time_t> stampsOf(const fs::path& file) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) throw std::runtime_error("cannot open " + file.string());
    std::vector<std::time_t> stamps;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        stamps.push_back(st.mtime);
    }
    zip_discard(zip);
    return stamps;
}

// The UTC time as the ZIP library gives it back: its fields read as local time.
std::time_t asReadBack(std::time_t utc) {
    std::tm fields{};
    gmtime_r(&utc, &fields);
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

fs::path pathOf(const std::u16string& spec) { return fs::path(fl::i18n::to_string(spec)); }

}  // namespace

TEST(ShippingTool, two_runs_write_the_same_bytes_with_name_based_identities_and_a_fixed_time_stamp) {
    TempFolder folder;
    const fs::path first = pathOf(folder.spec("first")), second = pathOf(folder.spec("second"));
    runTool(first);
    runTool(second);
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const std::string bytes = bytesOf(first / kShippingFolder / name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytesOf(second / kShippingFolder / name), bytes);
        for (const std::time_t stamp : stampsOf(first / kShippingFolder / name))
            EXPECT_EQ(stamp, asReadBack(1577836800));
    }

    // Every identity is a version-5 UUID, and the dictionaries' own elements differ.
    const std::u16string builtin = readPart(fl::i18n::to_ustring((first / kShippingFolder / kFiles[0]).string()));
    const std::u16string empty = readPart(fl::i18n::to_ustring((first / kShippingFolder / kFiles[1]).string()));
    const std::u16string attribute = u"qe:id=\"";
    std::size_t identities = 0;
    for (std::size_t at = builtin.find(attribute); at != std::u16string::npos; at = builtin.find(attribute, at + 1)) {
        const std::string text = fl::i18n::to_string(builtin.substr(at + attribute.size(), 36));
        EXPECT_EQ(boost::uuids::string_generator()(text).version(), boost::uuids::uuid::version_name_based_sha1)
            << text;
        EXPECT_EQ(empty.find(fl::i18n::to_ustring(text)), std::u16string::npos) << text;
        ++identities;
    }
    EXPECT_GT(identities, 3u);

    // A build's SOURCE_DATE_EPOCH is the time stamp.
    const fs::path third = pathOf(folder.spec("third"));
    runTool(third, "1700000000");
    for (const std::time_t stamp : stampsOf(third / kShippingFolder / kFiles[0]))
        EXPECT_EQ(stamp, asReadBack(1700000000));
}

namespace {

// The real registry and part handler, emptied for one test and afterwards,
// with the shipping dictionaries of a tool run into a folder of the test.
class ShippingIdentity : public ::testing::Test {
protected:
    ShippingIdentity() : m_saved(lc::registryCollaborators()), registry(registryWithSchema()) {
        runTool(root);
        registry.removeAllInstances();
    }
    ~ShippingIdentity() override {
        registry.removeAllInstances();
        lc::registryCollaborators() = m_saved;
    }

    // The shipping dictionaries that the first registry use reads need the schema registered.
    static vd::ModelRegistry& registryWithSchema() {
        static_cast<void>(vd::Container::metaClass());
        return *vd::ModelRegistry::getInstance();
    }

    static void closePackage(const std::u16string& spec) {
        krdiag::util::diagnostics diag;
        krdd::theKRDDMgr()->closeDD(spec, diag);
        EXPECT_FALSE(diag.hasAny());
    }

    lc::RegistryCollaborators m_saved;
    vd::ModelRegistry& registry;
    TempFolder folder;
    const fs::path root = pathOf(folder.spec("install"));
    fl::filesystem::ScopedInstallPath install{fl::i18n::to_ustring(root.string())};
};

vd::AbstractStorageClass initialOfInports(const vd::Container& c) {
    return c->getCDefinitions()->getSoftwareComponentTemplates().front()->getInports()->getInitialStorageClass();
}

}  // namespace

namespace {

const std::u16string kBuiltinName = u"CorvennaBuiltin_BuiltinExportedGlobal";

// A user dictionary whose template's Inports start with a built-in legacy
// storage class of the shipping dictionaries; saved and closed. Gives the
// identity of that storage class.
std::string saveUserDictionary(vd::ModelRegistry& registry, const krdd::DDConnection& connection) {
    const std::u16string spec = connection.filespec();
    Dictionary d;
    const vd::Container builtin = vd::BuiltinMgr().getShippingKrddContainer(u"CorvennaBuiltin");
    const auto entry = qe::zero::handle_cast<vd::AbstractStorageClass>(
        builtin->getCDefinitions()->findEntry(u"LegacyStorageClass", kBuiltinName));
    if (!entry) throw std::runtime_error("no built-in storage class");
    qe::zero::Transaction t = d.model->beginTransaction(true);
    d.container->addReferencedContainer(u"CorvennaBuiltin");
    const auto tmpl = qe::zero::handle_cast<vd::SoftwareComponentTemplate>(
        d.definitions->create(u"SoftwareComponentTemplate", u"UserTemplate"));
    tmpl->getInports()->setInitialStorageClass(entry);
    t.commit();
    registry.setContainer(connection, d.model, d.container);
    EXPECT_EQ(initialOfInports(d.container), entry) << "offered by the shipping template, so kept";
    vd::api::saveDictionaryToDisk(spec);
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
    const std::string identity = qe::zero::uuidToString(entry->identifier());
    EXPECT_NE(readPart(spec).find(fl::i18n::to_ustring(identity)), std::u16string::npos);
    return identity;
}

}  // namespace

TEST_F(ShippingIdentity, a_reference_to_a_shipping_entry_survives_a_second_run_of_the_tool) {
    const krdd::DDConnection connection = folder.package("user.krdd");
    const std::u16string spec = connection.filespec();
    const std::string identity = saveUserDictionary(registry, connection);

    // The next build writes the shipping dictionaries again; the user opens the dictionary with it.
    registry.removeAllInstances();
    runTool(root);
    krsv::WarningRecorder warnings;
    const vd::Container reopened = vd::api::getDictionary(spec);
    const vd::AbstractStorageClass initial = initialOfInports(reopened);
    ASSERT_TRUE(initial);
    EXPECT_FALSE(initial->isProxy());
    EXPECT_EQ(initial->getName(), kBuiltinName);
    EXPECT_EQ(initial->getModel(), vd::BuiltinMgr().getShippingKrddContainer(u"CorvennaBuiltin")->getModel());
    EXPECT_TRUE(warnings.warnings().empty());

    {
        qe::zero::Transaction t = reopened->getModel()->beginTransaction(true);
        const vd::StorageClass sc = vd::StorageClass::create(reopened->getModel());
        reopened->getCDefinitions()->getStorageClassesMutable().add(sc);
        sc->setName(u"Edited");
        t.commit();
    }
    vd::api::saveDictionaryToDisk(spec);
    closePackage(spec);
    EXPECT_NE(readPart(spec).find(fl::i18n::to_ustring(identity)), std::u16string::npos);
}

TEST_F(ShippingIdentity, a_reference_to_a_shipping_entry_that_is_not_there_is_reported_at_open) {
    const krdd::DDConnection connection = folder.package("user.krdd");
    const std::u16string spec = connection.filespec();
    const std::u16string identity = fl::i18n::to_ustring(saveUserDictionary(registry, connection));
    const std::u16string missing = u"0d6e7b2a-51c4-4f08-9a3e-6b1f2c9d8e70";
    std::u16string text = readPart(spec);
    for (std::size_t at = text.find(identity); at != std::u16string::npos; at = text.find(identity, at))
        text.replace(at, identity.size(), missing);
    writePart(spec, text);
    registry.removeAllInstances();

    krsv::WarningRecorder warnings;
    const vd::Container reopened = vd::api::getDictionary(spec);
    EXPECT_FALSE(initialOfInports(reopened));
    ASSERT_EQ(warnings.warnings().size(), 1u);
    const krsv::Warning& w = warnings.warnings()[0];
    EXPECT_EQ(w.id.key, "UnresolvedReferenceCleared");
    for (const std::u16string& part :
         {std::u16string(u"UserTemplate"), std::u16string(u"Inports"), std::u16string(u"InitialStorageClass"), missing})
        EXPECT_NE(w.text.find(part), std::u16string::npos) << fl::i18n::to_string(w.text);
}
