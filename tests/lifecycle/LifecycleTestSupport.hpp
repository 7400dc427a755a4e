#pragma once
// Shared by the lifecycle tests: a private folder of package files, fakes of
// the package part handler and of the recomputation, a handler that logs the
// registry's events, in-memory dictionaries and checks of message exceptions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DictionaryEvents.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
// The shared checks of message exceptions of the product tests.
#include "MessageExpectations.hpp"

namespace lifecycle_test {

namespace fs = std::filesystem;
namespace vd = velmark::data;

inline constexpr char16_t kPart[] = u"/coderData/velmark.xml";
inline constexpr char16_t kTestRelType[] = u"urn:lifecycle-test:velmark";
inline constexpr char16_t kContentType[] = u"application/vnd.zorvane.corvenna.qe0+xml";

// The dictionary as UTF-16 XML text.
inline std::u16string xmlOf(const vd::Container& c) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(c, text);
    return text;
}

// Adds one record "Shown" under the UUID to the container's display-name cache.
inline void cacheDisplayName(const vd::Container& c, const char* uuid) {
    qe::zero::Transaction t = c->getModel()->beginTransaction(true);
    vd::DisplayNameInfo info;
    info.setUUID(uuid);
    info.setDisplayName(u"Shown");
    c->getDisplayNameCacheMutable().insert(info);
    t.commit();
}

// The names of the dictionary's storage classes, in order.
inline std::vector<std::u16string> storageClassNames(const vd::Container& c) {
    std::vector<std::u16string> names;
    for (const vd::AbstractStorageClass sc : c->getCDefinitions()->getStorageClasses()) names.push_back(sc->getName());
    return names;
}

// The dictionary part of a package file, written or read directly.
inline void writePart(const std::u16string& spec, const std::u16string& text) {
    krdd::KrDDPackager::writeString(spec, kPart, vd::kDictionaryPartRelationshipType, vd::kDictionaryPartContentType,
                                    text);
}
inline std::u16string readPart(const std::u16string& spec) {
    std::u16string text;
    krdd::KrDDPackager::readString(spec, kPart, vd::kDictionaryPartRelationshipType, vd::kDictionaryPartContentType,
                                   text);
    return text;
}

// A fresh folder for one test, removed at the end; package files are closed first.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        m_path = fs::temp_directory_path() /
                 ("lifecycle-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        krdiag::util::diagnostics ignored;
        for (const auto& spec : m_opened) krdd::theKRDDMgr()->closeDD(spec, ignored);
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::u16string spec(const std::string& name) const { return fl::i18n::to_ustring((m_path / name).string()); }

    // A package file without parts, made on disk and connected to.
    krdd::DDConnection package(const std::string& name) {
        const std::u16string s = spec(name);
        if (!fs::exists(m_path / name)) krdd::KrDDPackager::writeString(s, kPart, kTestRelType, kContentType, u"");
        krdiag::util::diagnostics diag;
        krdd::DDConnection c = krdd::theKRDDMgr()->connectToDD(s, 0, diag);
        EXPECT_FALSE(diag.hasAny()) << name;
        m_opened.push_back(s);
        return c;
    }

private:
    fs::path m_path;
    std::vector<std::u16string> m_opened;
};

// The part handler's side as the tests want it: the part holder is the
// connection's own file unless told otherwise; every call is logged.
class FakePackageParts : public vd::lifecycle::PackagePartAccess {
public:
    std::map<std::u16string, std::u16string> holderOf;  // file spec -> part holder
    std::map<std::u16string, bool> hasPart;             // file spec -> closure holds a part
    bool oneDictionaryPerClosure = true;
    std::vector<std::u16string> registered;                          // file specs of registerPartHandler
    std::vector<std::pair<std::u16string, std::u16string>> checked;  // isOneDictionaryPerClosure
    int scans = 0;

    std::u16string getPartHolderFileSpec(const krdd::DDConnection& c) override {
        ++scans;
        const auto it = holderOf.find(c.filespec());
        return it == holderOf.end() ? c.filespec() : it->second;
    }
    bool closureHasPart(const krdd::DDConnection& c) override {
        const auto it = hasPart.find(c.filespec());
        return it != hasPart.end() && it->second;
    }
    bool isOneDictionaryPerClosure(const krdd::DDConnection& a, const krdd::DDConnection& b) override {
        checked.emplace_back(a.filespec(), b.filespec());
        return oneDictionaryPerClosure;
    }
    void registerPartHandler(const krdd::DDConnection& c) override { registered.push_back(c.filespec()); }
};

// What the fakes of the api steps saw.
struct ApiCalls {
    std::vector<std::u16string> transients;  // container ID at each initializeTransients
    std::vector<bool> transientsInTransaction;
    int recomputations = 0;
};

// Installs the fakes for the life of the object and puts back what it found.
class ScopedCollaborators {
public:
    // The registry's first use loads the shipping dictionaries; it runs with
    // the real collaborators first, so the fakes count only the test's calls.
    ScopedCollaborators() : m_saved((vd::ModelRegistry::getInstance(), vd::lifecycle::registryCollaborators())) {
        auto& c = vd::lifecycle::registryCollaborators();
        c.packageParts = parts;
        c.initializeTransients = [this](const vd::Container& container) {
            calls.transients.push_back(container->getID());
            calls.transientsInTransaction.push_back(container->getModel()->isInTransaction());
        };
        c.updateCalculatedCoderData = [this](const vd::Container&, vd::CalculatedStorageClasses&) {
            ++calls.recomputations;
        };
    }
    ~ScopedCollaborators() { vd::lifecycle::registryCollaborators() = m_saved; }
    ScopedCollaborators(const ScopedCollaborators&) = delete;
    ScopedCollaborators& operator=(const ScopedCollaborators&) = delete;

    std::shared_ptr<FakePackageParts> parts = std::make_shared<FakePackageParts>();
    ApiCalls calls;

private:
    vd::lifecycle::RegistryCollaborators m_saved;
};

// The ID a container held when an event carried it.
inline std::u16string idOf(vd::ConnectionOrContainer& d) {
    if (const auto* c = boost::get<vd::Container>(&d)) return *c ? (*c)->getID() : u"<null>";
    return u"<connection " + boost::get<krdd::DDConnection>(d).filespec() + u">";
}

// Logs each event as "<tag><event> <ID>".
class EventLog : public vd::VelmarkEventHandler {
public:
    explicit EventLog(std::vector<std::u16string>* log, std::u16string tag = u"") : m_log(log), m_tag(std::move(tag)) {}
    std::function<void(const std::u16string& event)> onEvent;

    void notifyPreOpenInstance(const std::u16string& id) override { note(u"preOpen", id); }
    void notifyPostOpenInstance(vd::ConnectionOrContainer& d) override { note(u"postOpen", idOf(d)); }
    void notifyPreCloseInstance(vd::ConnectionOrContainer& d) override { note(u"preClose", idOf(d)); }
    void notifyPostCloseInstance(const std::u16string& id) override { note(u"postClose", id); }

private:
    void note(const std::u16string& event, const std::u16string& id) {
        m_log->push_back(m_tag + event + u" " + id);
        if (onEvent) onEvent(event);
    }
    std::vector<std::u16string>* m_log;
    std::u16string m_tag;
};

// A handler added to the registry for the life of the object.
class AddedEventLog {
public:
    explicit AddedEventLog(std::vector<std::u16string>* log) : handler(log) {
        vd::ModelRegistry::getInstance()->addHandler(&handler);
    }
    ~AddedEventLog() { vd::ModelRegistry::getInstance()->removeHandler(&handler); }
    EventLog handler;
};

// An in-memory dictionary: a model whose container holds a fresh definitions set.
struct Dictionary {
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    vd::C_Definitions definitions = vd::C_Definitions::create(model);

    Dictionary() {
        qe::zero::Transaction t = model->beginTransaction(true);
        container->setCDefinitions(definitions);
        t.commit();
    }
};

using velmark_test::expectMessage;

// The registry, emptied for one test and emptied again afterwards.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : registry(*vd::ModelRegistry::getInstance()) { registry.removeAllInstances(); }
    ~RegistryTest() override { registry.removeAllInstances(); }

    ScopedCollaborators collaborators;
    vd::ModelRegistry& registry;
    std::vector<std::u16string> log;
};

}  // namespace lifecycle_test
