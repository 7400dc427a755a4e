#include "velmark/coderdata/CoderDataCheckSum.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/i18n.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace velmark {

std::shared_ptr<CoderDataCheckSum> CoderDataCheckSum::instance;
boost::once_flag CoderDataCheckSum::initialized = BOOST_ONCE_INIT;

namespace {

std::string decimal(const CoderDataCheckSum::Crc& crc) { return std::to_string(crc.checksum()); }

// The reflected CRC-32 register after `n` more bytes, eight at a time (the
// byte-wise table of the checksum type reads one byte per step).
class SliceBy8 {
public:
    SliceBy8() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i;
            for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1u)));
            m_table[0][i] = r;
        }
        for (std::size_t t = 1; t < 8; ++t)
            for (std::uint32_t i = 0; i < 256; ++i)
                m_table[t][i] = (m_table[t - 1][i] >> 8) ^ m_table[0][m_table[t - 1][i] & 0xFFu];
    }
    std::uint32_t update(std::uint32_t r, const unsigned char* p, std::size_t n) const {
        for (; n >= 8; n -= 8, p += 8) {
            const std::uint32_t low = r ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                           std::uint32_t{p[3]} << 24);
            r = m_table[7][low & 0xFFu] ^ m_table[6][(low >> 8) & 0xFFu] ^ m_table[5][(low >> 16) & 0xFFu] ^
                m_table[4][low >> 24] ^ m_table[3][p[4]] ^ m_table[2][p[5]] ^ m_table[1][p[6]] ^ m_table[0][p[7]];
        }
        for (; n > 0; --n, ++p) r = (r >> 8) ^ m_table[0][(r ^ *p) & 0xFFu];
        return r;
    }

private:
    std::uint32_t m_table[8][256];
};

const SliceBy8& sliceBy8() {
    static const SliceBy8 tables;
    return tables;
}

std::uint32_t reversed(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// The checksum type keeps its remainder in polynomial order; the tables work
// on the reflected register. Short texts, as most property values are, go
// byte by byte: the two reversals would cost more than the slicing saves.
void feedBytes(CoderDataCheckSum::Crc& crc, const std::string& text) {
    if (text.size() < 256) {
        crc.process_bytes(text.data(), text.size());
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    crc.reset(reversed(sliceBy8().update(reversed(crc.get_interim_remainder()), bytes, text.size())));
}

void trace(bool debug, const std::string& line) {
    if (debug) std::cout << line << std::endl;
}

// The search also lists the entries of the registered dictionaries that the
// container references (and the container again when it names itself); only
// its own entries, each once, enter its checksum, so that the checksum does
// not depend on which other dictionaries happen to be open.
std::vector<CoderDataReference> ownEntries(const velmark::data::Container& container,
                                           const std::vector<CoderDataReference>& found) {
    const qe::zero::Model own = container->getModel();
    std::vector<CoderDataReference> entries;
    std::unordered_set<const void*> seen;
    for (const CoderDataReference& entry : found) {
        const qe::zero::ModelElement element = CoderDataReferenceAccess::element(entry);
        if (!element || !(element->getModel() == own)) continue;
        if (!seen.insert(element.impl()).second) continue;
        entries.push_back(entry);
    }
    return entries;
}

// How the checksum reads a property, from its type alone.
enum class Read { Text16, Text8, Single, Many, Boolean, Skip };

Read readOf(const qe::zero::meta::Property& property) {
    namespace meta = qe::zero::meta;
    const meta::Type type = property->getType();
    if (const meta::PrimitiveType primitive = meta::PrimitiveType::cast(type)) {
        switch (primitive->getValueKind()) {
            case qe::zero::ValueKind::String16: return Read::Text16;
            case qe::zero::ValueKind::String8: return Read::Text8;
            case qe::zero::ValueKind::Boolean: return Read::Boolean;
            default: return Read::Skip;
        }
    }
    if (type->isEnumeration()) return Read::Text8;
    if (type->isClass()) return property->isMany() ? Read::Many : Read::Single;
    return Read::Skip;
}

struct Reading {
    std::string name;
    qe::zero::meta::Property property;
    Read read;
    bool excluded;
};

// The property names of an entry's class with how each is read, found once per class.
const std::vector<Reading>& readingsOf(const CoderDataReference& entry, const CoderDataCheckSum& service) {
    static std::mutex lock;
    static std::unordered_map<const void*, std::vector<Reading>> byClass;
    const std::lock_guard<std::mutex> held(lock);
    if (CoderDataReferenceAccess::element(entry).isNull()) (void)entry.getPropertyNames();  // refuses the empty entry
    const qe::zero::meta::Class cls = CoderDataReferenceAccess::element(entry)->getMetaClass();
    auto [it, fresh] = byClass.try_emplace(cls.impl());
    if (fresh) {
        for (const std::string& name : entry.getPropertyNames()) {
            const qe::zero::meta::Property property = cls->getProperty(fl::i18n::to_ustring(name));
            const std::vector<std::string>& excluded = service.getExcludedPropertyList();
            it->second.push_back({name, property, readOf(property),
                                  std::find(excluded.begin(), excluded.end(), name) != excluded.end()});
        }
    }
    return it->second;
}

using ElementImpl = qe::zero::ModelElement::Impl;

// The checksums of one model's entries, kept between checksums of its
// dictionary: each entry's with the elements it read, until a report of a
// commit names one of them (changed or destroyed); the own entries of each
// kind until a commit creates or destroys an element or changes the
// definitions or the container; the whole result until any commit. Values are
// taken only outside a transaction, so a roll-back returns the model to what
// they were taken from.
class KeptChecksums : public qe::zero::Listener {
public:
    // Between the two, other listeners may change the model unreported (and a
    // refused commit never reaches the second): nothing kept is used until
    // the next commit is through.
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) { forget(report, true); }
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
        forget(report, false);
    }
    void listenerRemoved() override;

    std::recursive_mutex lock;
    bool committing = false;
    std::uint64_t changes = 0;  // commits reported: a value taken across one is not kept
    std::optional<std::string> whole;
    std::unordered_map<std::string, std::vector<const ElementImpl*>> ownByKind;
    std::unordered_map<const ElementImpl*, std::string> entries;
    // For elements outside an entry that the entry read, that entry.
    std::unordered_map<const ElementImpl*, std::vector<const ElementImpl*>> readers;

    void keep(const ElementImpl* entry, std::string checksum, std::vector<const ElementImpl*>& read) {
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        for (const ElementImpl* element : read) {
            // What the entry holds is found from the change by its containers.
            if (within(element, entry)) continue;
            std::vector<const ElementImpl*>& by = readers[element];
            if (std::find(by.begin(), by.end(), entry) == by.end()) by.push_back(entry);
        }
        entries[entry] = std::move(checksum);
    }

private:
    static bool within(const ElementImpl* element, const ElementImpl* entry) {
        for (qe::zero::ModelElement e(const_cast<ElementImpl*>(element)); e; e = e->container())
            if (e.impl() == entry) return true;
        return false;
    }
    void forget(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report, bool inCommit) {
        const std::lock_guard<std::recursive_mutex> held(lock);
        committing = inCommit;
        ++changes;
        whole.reset();
        if (!report.getCreatedElements().empty() || !report.getDestroyedElements().empty()) ownByKind.clear();
        for (const qe::zero::ModelElement& element : report.getModifiedElements()) {
            if (qe::zero::handle_cast<velmark::data::C_Definitions>(element) ||
                qe::zero::handle_cast<velmark::data::Container>(element))
                ownByKind.clear();
            // The entries holding the element, and those that read it or them.
            for (qe::zero::ModelElement e = element; e; e = e->container()) forget(e.impl());
        }
        for (const qe::zero::ModelElement& element : report.getDestroyedElements()) forget(element.impl());
    }
    void forget(const ElementImpl* element) {
        entries.erase(element);
        const auto it = readers.find(element);
        if (it == readers.end()) return;
        for (const ElementImpl* entry : it->second) entries.erase(entry);
        readers.erase(it);
    }
};

std::mutex keptLock;
std::unordered_map<const void*, std::shared_ptr<KeptChecksums>>& keptByModel() {
    static std::unordered_map<const void*, std::shared_ptr<KeptChecksums>> kept;
    return kept;
}

void KeptChecksums::listenerRemoved() {
    const std::lock_guard<std::mutex> held(keptLock);
    auto& kept = keptByModel();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->second.get() == this) {
            kept.erase(it);
            return;
        }
    }
}

// The kept checksums of the model, made and attached on first use; none
// while the model is in a transaction.
std::shared_ptr<KeptChecksums> keptFor(const qe::zero::Model& model) {
    if (!model || model->isInTransaction()) return nullptr;
    const std::lock_guard<std::mutex> held(keptLock);
    std::shared_ptr<KeptChecksums>& kept = keptByModel()[model.impl()];
    if (!kept) {
        kept = std::make_shared<KeptChecksums>();
        model->addDeepListener(kept);
    }
    return kept;
}

}  // namespace

void CoderDataCheckSum::init() {
    auto service = std::make_shared<CoderDataCheckSum>();
    service->initializeExcludedPropertyList();
    instance = std::move(service);
}

CoderDataCheckSum& CoderDataCheckSum::getInstance() {
    // A throwing init leaves the flag unset, so the next call tries again.
    boost::call_once(initialized, &CoderDataCheckSum::init);
    return *instance;
}

CoderDataCheckSum::~CoderDataCheckSum() = default;

void CoderDataCheckSum::initializeExcludedPropertyList() {
    for (const char* name : {"UUID", "Description", "DataSource", "owner", "configuration", "propInfo",
                             "packageChecksums", "DisplayNameCache", "DisplayName"})
        m_excluded.emplace_back(name);
}

bool CoderDataCheckSum::isExcluded(const std::string& name) const {
    return std::find(m_excluded.begin(), m_excluded.end(), name) != m_excluded.end();
}

void CoderDataCheckSum::processCheckSum(const std::string& text, Crc& crc, bool debug) const {
    if (debug) trace(debug, "\t\t Property Value " + text);
    feedBytes(crc, text);
}

std::string CoderDataCheckSum::getCheckSum(const std::string& text) const {
    Crc crc;
    processCheckSum(text, crc, false);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCheckSum(const std::vector<std::string>& texts) const {
    Crc crc;
    for (const std::string& text : texts) processCheckSum(text, crc, false);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCheckSum(const qe::zero::PrimitiveSequence<std::u16string>& texts) const {
    Crc crc;
    for (const std::u16string& text : texts) processCheckSum(fl::i18n::to_string(text), crc, false);
    return decimal(crc);
}

void CoderDataCheckSum::computeCoderDataCheckSum(CoderDataReference& entry, Crc& crc, krdiag::util::diagnostics& diag,
                                                 bool debug) const {
    std::vector<const void*> path;
    feed(entry, crc, diag, debug, path, nullptr);
}

void CoderDataCheckSum::feed(CoderDataReference& entry, Crc& crc, krdiag::util::diagnostics& diag, bool debug,
                             std::vector<const void*>& path,
                             std::vector<const qe::zero::ModelElement::Impl*>* read) const {
    const std::string className = entry.getCoderDataReferenceClass();
    if (debug) trace(debug, "############# EntryClass ################ " + className);
    if (read) read->push_back(CoderDataReferenceAccess::element(entry).impl());
    if (className == "LegacyMemorySection" || className == "LegacyStorageClass") {
        for (const char* name : {"Package", "ClassName"})
            processCheckSum(fl::i18n::to_string(boost::any_cast<std::u16string>(entry.getProperty(name, diag))), crc,
                            false);
        return;
    }
    const void* self = CoderDataReferenceAccess::element(entry).impl();
    path.push_back(self);
    const auto follow = [&](CoderDataReference& target) {
        if (target.isNull()) return;
        if (std::find(path.begin(), path.end(), CoderDataReferenceAccess::element(target).impl()) != path.end()) return;
        feed(target, crc, diag, false, path, read);
    };
    for (const auto& [name, property, how, excluded] : readingsOf(entry, *this)) {
        if (debug) trace(debug, "\t Property Name " + name);
        if (excluded) continue;
        std::string text;
        bool fed = true;
        switch (how) {
            case Read::Text16:
                text = fl::i18n::to_string(
                    boost::any_cast<std::u16string>(CoderDataReferenceAccess::read(entry, property)));
                break;
            case Read::Text8:
                text = boost::any_cast<std::string>(CoderDataReferenceAccess::read(entry, property));
                break;
            case Read::Single: {
                fed = false;
                if (debug) trace(debug, "\t\t " + name + "Is an association/containment ");
                CoderDataReference target =
                    boost::any_cast<CoderDataReference>(CoderDataReferenceAccess::read(entry, property));
                follow(target);
                break;
            }
            case Read::Many:
                fed = false;
                if (debug) trace(debug, "\t\t " + name + "Is an association/containment ");
                for (CoderDataReference& target :
                     boost::any_cast<std::vector<CoderDataReference>>(CoderDataReferenceAccess::read(entry, property)))
                    follow(target);
                break;
            case Read::Boolean:
                text = boost::any_cast<bool>(CoderDataReferenceAccess::read(entry, property)) ? "1" : "0";
                break;
            case Read::Skip: fed = false; break;
        }
        if (fed) processCheckSum(text, crc, false);
        if (debug) trace(debug, "\t\t Property Value " + text);
    }
    path.pop_back();
}

std::string CoderDataCheckSum::getCoderDataCheckSum(CoderDataReference& entry, krdiag::util::diagnostics& diag,
                                                    bool debug) const {
    Crc crc;
    computeCoderDataCheckSum(entry, crc, diag, debug);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCoderDataCheckSum(std::vector<CoderDataReference>& entries,
                                                    krdiag::util::diagnostics& diag) const {
    std::string texts;
    for (CoderDataReference& entry : entries) texts += getCoderDataCheckSum(entry, diag, false);
    return getCheckSum(texts);
}

std::string CoderDataCheckSum::getCoderDataCheckSum(velmark::data::Container container,
                                                    krdiag::util::diagnostics& diag) const {
    // An empty handle holds no content either.
    if (container.isNull() || container->isEmpty()) return {};
    const qe::zero::Model model = container->getModel();
    std::shared_ptr<KeptChecksums> kept = keptFor(model);
    std::unique_lock<std::recursive_mutex> held;
    if (kept) {
        held = std::unique_lock<std::recursive_mutex>(kept->lock);
        if (kept->committing) {
            held.unlock();
            kept.reset();
        } else if (kept->whole) {
            return *kept->whole;
        }
    }
    const std::uint64_t changes = kept ? kept->changes : 0;
    const std::size_t diagnostics = diag.count();
    // Whether what was just computed may be kept: no commit since, nothing reported.
    const auto keepable = [&] { return kept && kept->changes == changes && diag.count() == diagnostics; };
    const CoderDataReference definitions(container->getCDefinitions());
    DataModelConnection connection = container;
    std::string result;
    for (const velmark::data::ReferenceContainerInfo& record : container->getReferencedContainers())
        result += getCheckSum(fl::i18n::to_string(record->getName()));
    for (const std::string& name : definitions.getPropertyNames()) {
        if (isExcluded(name)) continue;
        if (!kept) {
            const std::vector<CoderKinds::CoderDataType> kinds{CoderDataHelper::getCoderDataTypeForTypeString(name)};
            std::vector<CoderDataReference> found;
            CoderDataClient::getInstance()->getAllElementsOfCoderDataType(connection, kinds, found, diag);
            std::vector<CoderDataReference> entries = ownEntries(container, found);
            result += getCoderDataCheckSum(entries, diag);
            continue;
        }
        std::vector<const ElementImpl*> listed;
        if (const auto it = kept->ownByKind.find(name); it != kept->ownByKind.end()) {
            listed = it->second;
        } else {
            const std::vector<CoderKinds::CoderDataType> kinds{CoderDataHelper::getCoderDataTypeForTypeString(name)};
            std::vector<CoderDataReference> found;
            CoderDataClient::getInstance()->getAllElementsOfCoderDataType(connection, kinds, found, diag);
            for (const CoderDataReference& entry : ownEntries(container, found))
                listed.push_back(CoderDataReferenceAccess::element(entry).impl());
            if (keepable()) kept->ownByKind[name] = listed;
        }
        std::string texts;
        for (const ElementImpl* element : listed) {
            if (const auto known = kept->entries.find(element); known != kept->entries.end()) {
                texts += known->second;
                continue;
            }
            CoderDataReference entry =
                CoderDataReferenceAccess::make(qe::zero::ModelElement(const_cast<ElementImpl*>(element)));
            Crc crc;
            std::vector<const void*> path;
            std::vector<const ElementImpl*> read;
            feed(entry, crc, diag, false, path, &read);
            std::string checksum = decimal(crc);
            texts += checksum;
            // Entries that read a proxy or another model's element change unreported.
            const bool own = std::all_of(read.begin(), read.end(), [&](const ElementImpl* e) {
                return e && !e->isProxy() && e->getModelImpl() == model.impl();
            });
            if (own && keepable()) kept->keep(element, std::move(checksum), read);
        }
        result += getCheckSum(texts);
    }
    if (keepable()) kept->whole = result;
    return result;
}

std::string CoderDataClient::getCoderDataCheckSum(std::vector<CoderDataReference>& refs,
                                                  krdiag::util::diagnostics& diag) {
    return CoderDataCheckSum::getInstance().getCoderDataCheckSum(refs, diag);
}

namespace {

[[maybe_unused]] const bool kInstalled = [] {
    velmark::data::lifecycle::registryCollaborators().coderDataCheckSum = [](const velmark::data::Container& container,
                                                                             krdiag::util::diagnostics& diag) {
        return CoderDataCheckSum::getInstance().getCoderDataCheckSum(container, diag);
    };
    return true;
}();

}  // namespace

}  // namespace velmark
