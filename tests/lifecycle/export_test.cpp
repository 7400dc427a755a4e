// Exporting the dictionary of a package into another package for an older
// release: empty parts, the single-package warning, the version the written
// XML names, refusals, and that neither the open dictionary nor (on failure)
// the target file changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "krdd/KrDDPackager.hpp"
#include "krsv/warnings.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/testing/LifecycleTesting.hpp"

namespace {

using lifecycle_test::readPart;
using lifecycle_test::writePart;
using lifecycle_test::xmlOf;

namespace vd = velmark::data;
namespace lc = velmark::data::lifecycle;
using lifecycle_test::Dictionary;
using lifecycle_test::TempFolder;

std::string bytesOf(const std::u16string& spec) {
    std::ifstream in(fl::i18n::to_string(spec), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u16string namespaceOf(const std::u16string& version) {
    return u"xmlns=\"" + vd::XMLSerializationHelper::getSchemaNamespacePrefix() + version + u"\"";
}

// The legacy packages of the dictionary a part of that version holds. The
// parser knows only the current schema's namespace, and the versions differ
// in nothing else, so the part is read with its declaration pointed back at it.
std::vector<std::u16string> legacyPackagesIn(std::u16string part, const std::u16string& version) {
    const std::size_t at = part.find(namespaceOf(version));
    if (at == std::u16string::npos) {
        ADD_FAILURE() << "the part does not declare " << fl::i18n::to_string(version);
        return {};
    }
    part.replace(at, namespaceOf(version).size(), namespaceOf(u"R2021b"));
    qe::zero::Model model = vd::XMLSerializationHelper::loadModelFromUTF16String(part, false);
    std::vector<std::u16string> packages;
    for (const auto& e : model->getAllElements())
        if (auto l = qe::zero::handle_cast<vd::LegacyStorageClass>(e)) packages.push_back(l->getPackage());
    std::sort(packages.begin(), packages.end());
    model->destroy();
    return packages;
}

// A dictionary of legacy storage classes only, one per package name given.
struct LegacyDictionary : Dictionary {
    explicit LegacyDictionary(const std::vector<std::u16string>& packages) {
        qe::zero::Transaction t = model->beginTransaction(true);
        for (const std::u16string& p : packages) {
            const vd::LegacyStorageClass l = vd::LegacyStorageClass::create(model);
            definitions->getStorageClassesMutable().add(l);
            l->setPackage(p);
        }
        t.commit();
    }
};

// The real part access, with the api steps that the registry runs stubbed out;
// the dictionary lives under "source.krdd" and is exported into "target.krdd",
// which already holds a part that a refused export must keep.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() : m_saved(lc::registryCollaborators()), registry(*vd::ModelRegistry::getInstance()) {
        lc::registryCollaborators().initializeTransients = [](const vd::Container&) {};
        lc::registryCollaborators().updateCalculatedCoderData = [](const vd::Container&,
                                                                   vd::CalculatedStorageClasses&) {};
        registry.removeAllInstances();
        writePart(target, u"<earlier/>");
    }
    ~ExportTest() override {
        registry.removeAllInstances();
        lc::registryCollaborators() = m_saved;
    }

    void open(Dictionary& d) { registry.setContainer(source, d.model, d.container); }
    void exportFor(const std::u16string& release) {
        velmark::testing::dictionaryPartHandler(source)->doExport(target, release);
    }

    lc::RegistryCollaborators m_saved;
    vd::ModelRegistry& registry;
    TempFolder folder;
    const std::u16string source = folder.spec("source.krdd");
    const std::u16string target = folder.spec("target.krdd");
};

TEST_F(ExportTest, nothing_registered_writes_nothing) {
    const std::string before = bytesOf(target);
    exportFor(u"R2019a");
    EXPECT_EQ(bytesOf(target), before);
}

TEST_F(ExportTest, empty_part_for_releases_before_versions_and_for_empty_or_removed_dictionaries) {
    struct Case {
        std::u16string release;
        bool filled;
        bool removed;
    };
    const std::vector<Case> cases = {
        {u"R2017b", true, false},
        {u"R2006a", true, false},
        {u"R2019a", false, false},
        {u"R2019a", true, true},
    };
    for (const Case& c : cases) {
        LegacyDictionary d(c.filled ? std::vector<std::u16string>{u"Alpha"} : std::vector<std::u16string>{});
        if (c.removed) {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            d.container->setIsRemoved(true);
            t.commit();
        }
        open(d);
        writePart(target, u"<earlier/>");
        exportFor(c.release);
        EXPECT_EQ(readPart(target), u"") << fl::i18n::to_string(c.release) << " filled " << c.filled;
    }
}

TEST_F(ExportTest, unknown_release_is_refused_and_the_target_keeps_its_bytes) {
    LegacyDictionary d({u"Alpha"});
    open(d);
    const std::string before = bytesOf(target);
    // Not a label, or a release later than the running one: no version to write.
    for (const std::u16string release : {u"", u"r2019a", u"R2019B", u"2019a", u" R2019a", u"R2099a"}) {
        lifecycle_test::expectMessage([&] { exportFor(release); }, "CorvennaCoderApp:data", "ExportToUnknownRelease",
                                      {release});
        EXPECT_EQ(bytesOf(target), before) << fl::i18n::to_string(release);
    }
}

TEST_F(ExportTest, two_user_packages_warn_once_naming_the_first_only_before_R2019a) {
    struct Case {
        std::u16string release;
        bool warns;
        std::vector<std::u16string> exported;  // legacy packages the written part holds
    };
    const std::vector<Case> cases = {
        {u"R2018a", true, {u"Alpha", u"CorvennaBuiltin"}},
        {u"R2018b", true, {u"Alpha", u"CorvennaBuiltin"}},
        {u"R2019a", false, {u"Alpha", u"CorvennaBuiltin", u"Zeta"}},
        {u"R2021b", false, {u"Alpha", u"CorvennaBuiltin", u"Zeta"}},
    };
    for (const Case& c : cases) {
        LegacyDictionary d({u"Zeta", u"CorvennaBuiltin", u"Alpha"});
        open(d);
        krsv::WarningRecorder recorder;
        exportFor(c.release);
        const std::string label = fl::i18n::to_string(c.release);
        if (c.warns) {
            ASSERT_EQ(recorder.warnings().size(), 1u) << label;
            const krsv::Warning& w = recorder.warnings().front();
            EXPECT_EQ(w.id, (foundation::core::except::MessageId{"CorvennaCoderApp:data", "SinglePackageBefore19a"}));
            ASSERT_EQ(w.arguments.size(), 1u);
            EXPECT_EQ(velmark_test::argumentText(w.arguments.front()), u"Alpha");
        } else {
            EXPECT_TRUE(recorder.warnings().empty()) << label;
        }
        const std::u16string part = readPart(target);
        EXPECT_EQ(legacyPackagesIn(part, c.release), c.exported) << label;
    }
}

TEST_F(ExportTest, written_part_names_the_target_version_and_keeps_values_that_look_like_it) {
    // A value spelling the current namespace must survive: only the root's declaration changes.
    const std::u16string current = vd::XMLSerializationHelper::getSchemaNamespacePrefix() + u"R2021b";
    for (const std::u16string release : {u"R2018a", u"R2018b", u"R2019b", u"R2020a", u"R2021a", u"R2021b"}) {
        LegacyDictionary d({current});
        open(d);
        exportFor(release);
        const std::u16string part = readPart(target);
        const std::u16string root = part.substr(0, part.find(u'>', part.find(u"<Container")));
        const std::string label = fl::i18n::to_string(release);
        EXPECT_NE(root.find(namespaceOf(release)), std::u16string::npos) << label << ": " << fl::i18n::to_string(root);
        EXPECT_EQ(legacyPackagesIn(part, release), std::vector<std::u16string>{current}) << label;
        if (release != u"R2021b") {
            EXPECT_EQ(part.find(namespaceOf(u"R2021b")), std::u16string::npos) << label;
        }
    }
}

TEST_F(ExportTest, current_release_writes_the_dictionary_as_saved) {
    LegacyDictionary d({u"Alpha", u"Zeta"});
    open(d);
    exportFor(u"R2021b");
    EXPECT_EQ(readPart(target), xmlOf(d.container));
}

TEST_F(ExportTest, export_never_changes_the_open_dictionary) {
    for (const std::u16string release : {u"R2017b", u"R2018a", u"R2018b", u"R2019a", u"R2020a", u"R2021a"}) {
        LegacyDictionary d({u"Zeta", u"Alpha", u"CorvennaBuiltin"});
        open(d);
        const std::u16string before = xmlOf(d.container);
        const std::size_t elements = d.model->elementCount();
        krsv::WarningRecorder quiet;
        exportFor(release);
        EXPECT_EQ(xmlOf(registry.getContainer(source)), before) << fl::i18n::to_string(release);
        EXPECT_EQ(d.model->elementCount(), elements) << fl::i18n::to_string(release);
    }
}

// A storage class made by the element constructor has none of the four
// implementations that the definitions' create gives. Saved and opened
// again, such a dictionary is exported to every release, the storage class
// with it, as it stands.
TEST_F(ExportTest, a_storage_class_without_implementations_is_exported_to_every_release) {
    const std::u16string saved = folder.spec("saved.krdd");
    {
        Dictionary made;
        qe::zero::Transaction t = made.model->beginTransaction(true);
        const vd::StorageClass bare = vd::StorageClass::create(made.model);
        made.definitions->getStorageClassesMutable().add(bare);
        bare->setName(u"Bare");
        t.commit();
        writePart(saved, xmlOf(made.container));
    }
    for (const std::u16string release : {u"R2018a", u"R2018b", u"R2019a", u"R2019b", u"R2020a", u"R2020b"}) {
        const std::string label = fl::i18n::to_string(release);
        qe::zero::Model model = vd::XMLSerializationHelper::loadModelFromUTF16String(readPart(saved), true);
        vd::Container container = vd::XMLSerializationHelper::getContainerFromModel(model);
        registry.setContainer(source, model, container);
        const std::u16string before = xmlOf(container);
        writePart(target, u"<earlier/>");
        try {
            exportFor(release);
        } catch (const foundation::core::except::IMsgIDException& e) {
            ADD_FAILURE() << label << ": " << e.getMessageId().toString() << ": " << e.what();
            continue;
        }
        const std::u16string part = readPart(target);
        EXPECT_NE(part.find(namespaceOf(release)), std::u16string::npos) << label;
        EXPECT_NE(part.find(u"Bare"), std::u16string::npos) << label;
        EXPECT_EQ(xmlOf(registry.getContainer(source)), before) << label;
    }
}

// Stands in for a step's operation and fails, so the devolution fails.
class FailingRemoveConstraints : public qe::zero::evolution::OperationNativeImplementation {
public:
    std::u16string getName() const override { return u"removeConstraints"; }
    void postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&, qe::zero::Model&) const override {
        throw std::runtime_error("injected devolution failure");
    }
};

TEST_F(ExportTest, failed_devolution_leaves_target_and_dictionary_as_they_were) {
    namespace evo = qe::zero::evolution;
    // The manager registers the real operations when it is created, which the
    // registry's first use (the fixture's) has done; they are put back the same way.
    ASSERT_NE(evo::EvolutionEngine::createOperation(u"removeConstraints"), nullptr);
    struct Restore {
        ~Restore() { lc::registryCollaborators().registerEvolutionOperations(); }
    } restore;
    evo::EvolutionEngine::registerOperation([] { return std::make_unique<FailingRemoveConstraints>(); });

    LegacyDictionary d({u"Alpha"});
    open(d);
    const std::u16string dictionary = xmlOf(d.container);
    const std::string before = bytesOf(target);
    EXPECT_THROW(exportFor(u"R2018a"), std::runtime_error);
    EXPECT_EQ(bytesOf(target), before);
    EXPECT_EQ(xmlOf(registry.getContainer(source)), dictionary);
}

}  // namespace
