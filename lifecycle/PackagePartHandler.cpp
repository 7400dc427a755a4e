#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/except.hpp"
#include "krsv/warnings.hpp"
#include "kru/CorvennaRelease.hpp"
#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/KrddVelmarkPartHandler.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "lifecycle/XmlLoading.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/IOFormatProvider.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/VelmarkVersions.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace velmark::data {

namespace {

using krdiag::util::diagnostics;

const std::u16string kPartName = kDictionaryPartName;
const std::u16string kRelationshipType = kDictionaryPartRelationshipType;
const std::u16string kContentType = kDictionaryPartContentType;

struct ClosureCacheEntry {
    boost::posix_time::ptime stamp;
    bool hasPart = false;
};

// File spec -> answer of the closure scan at that time stamp; entries are
// replaced, never removed. Guarded by closureCacheMutex(), which is never held
// while a package is read.
std::map<std::u16string, ClosureCacheEntry>& closureCache() {
    static std::map<std::u16string, ClosureCacheEntry> cache;
    return cache;
}

std::mutex& closureCacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// A special time (not-a-date-time, either infinity) equals only the same special time.
bool sameStamp(const boost::posix_time::ptime& a, const boost::posix_time::ptime& b) {
    if (a.is_special() || b.is_special())
        return a.is_not_a_date_time() == b.is_not_a_date_time() && a.is_pos_infinity() == b.is_pos_infinity() &&
               a.is_neg_infinity() == b.is_neg_infinity();
    return a == b;
}

void throwIfAny(const diagnostics& diag) {
    if (diag.hasAny()) krdiag::util::throwDiagnosticsAsMException(diag);
}

krdd::DDConnection connect(const std::u16string& fileSpec) {
    diagnostics diag = diagnostics::getEmptyInstance();
    krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(fileSpec, 0, diag);
    throwIfAny(diag);
    return connection;
}

ModelRegistry& registry() { return *ModelRegistry::getInstance(); }

// The framework's refusal of a part's text names neither the package nor
// the part: both are added after it, the refusal keeping its identifier.
// Refusals of the package's own reading name them already and pass as they are.
[[noreturn]] void refuseNamingPart(const foundation::core::except::IMsgIDException& e, const std::u16string& spec,
                                   const std::u16string& part) {
    if (e.getMessageId().catalog != "qe0:messages") e.rethrow();
    const foundation::core::except::MsgIDException named(CorvennaCoderApp::data::DictionaryPartUnreadable(spec, part));
    throw krdiag::except::ExceptionWithCauses({krdiag::except::Cause(e.clone()), krdiag::except::Cause(named.clone())});
}

bool decideHasPart(const std::u16string& spec) {
    if (!registry().hasModelInstance(spec)) return krdd::KrDDPackager::hasPart(spec, kPartName, kRelationshipType);
    const Container container = registry().getContainer(spec);
    if (container->getIsRemoved()) return false;
    return !container->isEmpty();
}

// The registry's side of the seam, installed at load time.
class PartAccess final : public lifecycle::PackagePartAccess {
public:
    std::u16string getPartHolderFileSpec(const krdd::DDConnection& c) override {
        return lifecycle::getPartHolderFileSpec(c);
    }
    bool closureHasPart(const krdd::DDConnection& c) override { return lifecycle::closureHasPart(c); }
    bool isOneDictionaryPerClosure(const krdd::DDConnection& a, const krdd::DDConnection& b) override {
        return lifecycle::isOneDictionaryPerClosure(a, b);
    }
    void registerPartHandler(const krdd::DDConnection& c) override { lifecycle::registerPartHandler(c); }
};

[[maybe_unused]] const bool kInstalled = [] {
    lifecycle::registryCollaborators().packageParts = std::make_shared<PartAccess>();
    return true;
}();

}  // namespace

KrddVelmarkPartHandler::KrddVelmarkPartHandler(std::u16string fileSpec) : KrDDCustomPart(std::move(fileSpec)) {}

KrddVelmarkPartHandler::~KrddVelmarkPartHandler() = default;

std::u16string KrddVelmarkPartHandler::partName() const { return kPartName; }

std::u16string KrddVelmarkPartHandler::relationshipType() const { return kRelationshipType; }

std::u16string KrddVelmarkPartHandler::contentType() const { return kContentType; }

void KrddVelmarkPartHandler::doSave() {
    const std::u16string spec = fileSpec();
    if (!registry().hasModelInstance(spec)) return;
    const Container container = registry().getContainer(spec);
    const bool holdsText = !container->isEmpty() && !container->getIsRemoved();
    // Written into the part as it is serialised: the text is never held whole.
    krdd::KrDDPackager::writeText(
        spec, partName(), relationshipType(), contentType(), [&](const krdd::KrDDPackager::TextSink& sink) {
            if (!holdsText) return;
            qe::zero::io::XmlSerializer serializer;
            XMLSerializationHelper::getSerializer(container, serializer);
            serializer.serialize(container, qe::zero::io::SerializationOutput::forUTF16Pieces(sink));
        });
    if (!holdsText) return;
    qe::zero::Transaction t = container->getModel()->beginTransaction(true);
    container->setIsRemoved(false);
    t.commit();
}

void KrddVelmarkPartHandler::doLoad() {
    const std::u16string spec = fileSpec();
    // One copy of the text: decoded as the part is unpacked, then parsed in its
    // own buffer. Its characters are checked as it is decoded, while the next
    // piece is unpacked; with cores to spare it is decoded on a thread of its
    // own and read into the model as it comes.
    std::string text;
    qe::zero::io::TextCheckAhead checked;
    krdd::KrDDPackager::TextReading reading;
    reading.grown = [&](std::string_view soFar) { checked.grown(soFar); };
    reading.moving = [&] { checked.moving(); };
    reading.ended = [&](std::string_view whole) { checked.ended(whole); };
    // A text refused whatever may follow is read no further: its parse refuses it as the whole.
    reading.refused = [&](bool settle) { return checked.refused(settle).has_value(); };
    // Mostly ASCII written as UTF-16: about half as many bytes of text.
    reading.alongside = [&](std::uint64_t size) {
        readModelWhileGrowing(checked, true, static_cast<std::size_t>(size / 2));
    };
    // What the dictionary is read from is what its save may replace.
    reading.setsSaveBase = true;
    qe::zero::Model model;
    try {
        krdd::KrDDPackager::readUTF8String(spec, partName(), relationshipType(), contentType(), text, reading);
        if (text.empty()) {
            registry().deleteModelInstance(spec);
            return;
        }
        // The versions a refused text names are those before its fault, however far it was read.
        const std::optional<std::size_t> fault = checked.refused();
        if (!XMLSerializationHelper::isVelmarkCompatible(fault ? text.substr(0, *fault) : text))
            foundation::core::except::throwMessage(CorvennaCoderApp::data::DictionaryCreatedInANewerRelease(spec));
        model = loadModelFromGrownUTF8Buffer(text, true, checked);
    } catch (const foundation::core::except::IMsgIDException& e) {
        refuseNamingPart(e, spec, partName());
    }
    std::string().swap(text);
    Container container = XMLSerializationHelper::getContainerFromModel(model);
    // A part whose root is some other class would register a dictionary without a container.
    if (container.isNull())
        foundation::core::except::throwMessage(CorvennaCoderApp::data::DictionaryPartHoldsNoContainer(spec));
    const krdd::DDConnection connection = connect(spec);
    registry().setContainer(connection, model, container);
}

namespace {

// The devolved model is written in the schema's own namespace; the root
// element's default namespace is what tells a reader the data-model version,
// so only that one declaration is made to name the target version. Values and
// every other text of the document stay as written. Throws when the root
// element does not declare the expected namespace, so that no part claiming
// the wrong version is written.
std::u16string namingVersion(std::u16string xml, const std::u16string& ownVersion,
                             const std::u16string& targetVersion) {
    if (ownVersion == targetVersion) return xml;
    std::size_t tag = xml.find(u'<');
    while (tag != std::u16string::npos && tag + 1 < xml.size() && (xml[tag + 1] == u'?' || xml[tag + 1] == u'!'))
        tag = xml.find(u'<', tag + 1);
    // Attribute values escape '>' and '"', so the first '>' ends the root's start tag
    // and a quoted xmlns cannot occur inside a value.
    const std::size_t end = tag == std::u16string::npos ? tag : xml.find(u'>', tag);
    const std::u16string declaration = u" xmlns=\"";
    const std::size_t at = end == std::u16string::npos ? end : xml.find(declaration, tag);
    const std::u16string& prefix = XMLSerializationHelper::getSchemaNamespacePrefix();
    const std::u16string expected = prefix + ownVersion + u"\"";
    const std::size_t value = at == std::u16string::npos ? at : at + declaration.size();
    if (at == std::u16string::npos || at > end || xml.compare(value, expected.size(), expected) != 0)
        throw std::runtime_error("the exported dictionary does not declare the schema's own namespace on its root");
    xml.replace(value + prefix.size(), ownVersion.size(), targetVersion);
    return xml;
}

// Destroys the devolved copy on every path: its elements would otherwise keep it alive.
struct DestroyOnExit {
    qe::zero::Model& model;
    ~DestroyOnExit() {
        try {
            if (model && model->isValid()) model->destroy();
        } catch (...) {}
    }
};

}  // namespace

void KrddVelmarkPartHandler::doExport(const std::u16string& targetFileSpec, const std::u16string& release) {
    const std::u16string spec = fileSpec();
    if (!registry().hasModelInstance(spec)) return;
    const auto write = [&](const std::u16string& text) {
        krdd::KrDDPackager::writeString(targetFileSpec, partName(), relationshipType(), contentType(), text);
    };
    // A label that names no release, or a release this one does not know yet,
    // is refused before anything is written: an empty part would pass for a
    // successful export and lose the dictionary.
    const kru::CorvennaRelease target = kru::CorvennaRelease::fromString(release);
    const kru::CorvennaRelease lastWithoutVersion(2017, kru::ReleaseLetter::b);
    const bool beforeVersions = target.isValid() && (target < lastWithoutVersion || target == lastWithoutVersion);
    const std::u16string version = VelmarkVersions::getInstance()->getMetaModelVersion(release);
    if (!beforeVersions && version.empty())
        foundation::core::except::throwMessage(CorvennaCoderApp::data::ExportToUnknownRelease(release));

    const Container container = registry().getContainer(spec);
    if (container->isEmpty() || container->getIsRemoved() || beforeVersions) {
        write(u"");
        return;
    }
    if (target < kru::CorvennaRelease(2019, kru::ReleaseLetter::a))
        XMLSerializationHelper::checkMultiNonBuiltinPackages(container);

    std::u16string text;
    XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    if (text.empty()) {
        write(u"");
        return;
    }
    const std::shared_ptr<DataModelVersioningManager> manager =
        VelmarkManagerFactory::getVelmarkDataModelVersioningManager();
    qe::zero::Model devolved =
        manager->applyDevolution(text, qe::zero::services::IOFormatProvider::FORMAT_XML, version);
    const DestroyOnExit cleanup{devolved};
    for (const qe::zero::ModelElement& element : devolved->getTopLevelElements()) {
        if (!manager->isA(element->getMetaClass(), u"velmark.data.Container")) continue;
        std::u16string exported;
        XMLSerializationHelper::serializeContainerAsUTF16String(qe::zero::handle_cast<Container>(element), exported);
        write(namingVersion(std::move(exported), manager->getVersion(), version));
        return;
    }
}

void KrddVelmarkPartHandler::doClose(bool packageCloses) {
    if (packageCloses && registry().hasModelInstance(fileSpec())) registry().deleteModelInstance(fileSpec());
}

namespace lifecycle {

const std::u16string& dictionaryRelationshipType() { return kRelationshipType; }

const std::u16string& dictionaryContentType() { return kContentType; }

PartHolder findPartHolder(const krdd::DDConnection& connection) {
    diagnostics diag = diagnostics::getEmptyInstance();
    const auto members = connection.dependencyClosureInfo(diag);
    throwIfAny(diag);
    PartHolder holder;
    for (const auto& [spec, time] : members) {
        std::optional<bool> cached;
        {
            const std::lock_guard lock(closureCacheMutex());
            const auto it = closureCache().find(spec);
            if (it != closureCache().end() && sameStamp(it->second.stamp, time)) cached = it->second.hasPart;
        }
        bool hasPart = false;
        if (cached) {
            hasPart = *cached;
        } else {
            hasPart = decideHasPart(spec);
            const std::lock_guard lock(closureCacheMutex());
            closureCache()[spec] = ClosureCacheEntry{time, hasPart};
        }
        if (!hasPart) continue;
        if (!holder.found || isSameDictionary(holder.fileSpec, spec)) {
            holder = PartHolder{true, spec};
        } else {
            foundation::core::except::throwMessage(
                CorvennaCoderApp::data::OneDictionaryPerClosure(holder.fileSpec, spec));
        }
    }
    return holder;
}

std::u16string getPartHolderFileSpec(const krdd::DDConnection& connection) {
    PartHolder holder = findPartHolder(connection);
    return holder.found ? std::move(holder.fileSpec) : connection.filespec();
}

bool closureHasPart(const krdd::DDConnection& connection) { return findPartHolder(connection).found; }

bool isOneDictionaryPerClosure(const krdd::DDConnection& first, const krdd::DDConnection& second) {
    const PartHolder a = findPartHolder(first);
    const PartHolder b = findPartHolder(second);
    if (!a.found || !b.found) return true;
    return isSameDictionary(a.fileSpec, b.fileSpec);
}

bool isSameDictionary(const std::u16string& first, const std::u16string& second) {
    if (registry().hasModelInstance(first) && registry().hasModelInstance(second))
        return registry().getContainer(first)->getID() == registry().getContainer(second)->getID();
    return first == second;
}

void registerPartHandler(const krdd::DDConnection& connection) {
    auto handler = std::make_shared<KrddVelmarkPartHandler>(getPartHolderFileSpec(connection));
    diagnostics diag = diagnostics::getEmptyInstance();
    connection.registerCustomPart(handler, diag);
    throwIfAny(diag);
}

namespace {

std::shared_ptr<krdd::KrDDCustomPart> registeredPart(const krdd::DDConnection& connection) {
    diagnostics diag = diagnostics::getEmptyInstance();
    std::shared_ptr<krdd::KrDDCustomPart> part = connection.getCustomPart(kPartName, diag);
    throwIfAny(diag);
    return part;
}

}  // namespace

void loadDictionaryPart(const krdd::DDConnection& connection) {
    if (!closureHasPart(connection)) {
        // A new dictionary starts from the part's absence: a part that another
        // program writes meanwhile is not saved over, whatever this process reads.
        krdd::KrDDPackager::hasPart(connection.filespec(), kPartName, kRelationshipType, true);
        return;
    }
    registerPartHandler(connection);
    const std::shared_ptr<krdd::KrDDCustomPart> part = registeredPart(connection);
    part->doLoad();
    // Once an open: what a save will carry over unread.
    krsvReportAsWarning(krdd::KrDDPackager::damagedEntries(part->fileSpec(), {kPartName}));
}

void saveDictionaryPart(const krdd::DDConnection& connection) { registeredPart(connection)->doSave(); }

std::vector<std::u16string> getFurtherPartHolders(const krdd::DDConnection& connection) {
    diagnostics diag = diagnostics::getEmptyInstance();
    const std::vector<std::u16string> members = connection.dependencyClosure(diag);
    throwIfAny(diag);
    std::vector<std::u16string> further;
    bool first = true;
    for (const std::u16string& spec : members) {
        if (isContainerRemoved(spec) || !krdd::KrDDPackager::hasPart(spec, kPartName, kRelationshipType)) continue;
        if (first) {
            first = false;
        } else {
            further.push_back(spec);
        }
    }
    return further;
}

bool isContainerEmpty(const std::u16string& fileSpec) { return registry().getContainer(fileSpec)->isEmpty(); }

bool isContainerRemoved(const std::u16string& fileSpec) {
    // A file whose dictionary is not open holds its part as written: asking
    // must not register an empty dictionary that a later save would write.
    return registry().hasModelInstance(fileSpec) && registry().getContainer(fileSpec)->getIsRemoved();
}

}  // namespace lifecycle

}  // namespace velmark::data
