#include "velmark/coderdata/CoderDataCheckSum.hpp"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/i18n.hpp"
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
};

// The property names of an entry's class with how each is read, found once per class.
const std::vector<Reading>& readingsOf(const CoderDataReference& entry) {
    static std::unordered_map<const void*, std::vector<Reading>> byClass;
    if (CoderDataReferenceAccess::element(entry).isNull()) (void)entry.getPropertyNames();  // refuses the empty entry
    const qe::zero::meta::Class cls = CoderDataReferenceAccess::element(entry)->getMetaClass();
    auto [it, fresh] = byClass.try_emplace(cls.impl());
    if (fresh) {
        for (const std::string& name : entry.getPropertyNames()) {
            const qe::zero::meta::Property property = cls->getProperty(fl::i18n::to_ustring(name));
            it->second.push_back({name, property, readOf(property)});
        }
    }
    return it->second;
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
    trace(debug, "\t\t Property Value " + text);
    crc.process_bytes(text.data(), text.size());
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

void CoderDataCheckSum::computeCoderDataCheckSum(CoderDataReference& entry, Crc& crc,
                                                 krdiag::util::diagnostics& diag, bool debug) const {
    std::vector<const void*> path;
    feed(entry, crc, diag, debug, path);
}

void CoderDataCheckSum::feed(CoderDataReference& entry, Crc& crc, krdiag::util::diagnostics& diag, bool debug,
                             std::vector<const void*>& path) const {
    const std::string className = entry.getCoderDataReferenceClass();
    trace(debug, "############# EntryClass ################ " + className);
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
        if (std::find(path.begin(), path.end(), CoderDataReferenceAccess::element(target).impl()) != path.end())
            return;
        feed(target, crc, diag, false, path);
    };
    for (const auto& [name, property, read] : readingsOf(entry)) {
        trace(debug, "\t Property Name " + name);
        if (isExcluded(name)) continue;
        std::string text;
        bool fed = true;
        switch (read) {
        case Read::Text16:
            text = fl::i18n::to_string(boost::any_cast<std::u16string>(CoderDataReferenceAccess::read(entry, property)));
            break;
        case Read::Text8:
            text = boost::any_cast<std::string>(CoderDataReferenceAccess::read(entry, property));
            break;
        case Read::Single: {
            fed = false;
            trace(debug, "\t\t " + name + "Is an association/containment ");
            CoderDataReference target = boost::any_cast<CoderDataReference>(CoderDataReferenceAccess::read(entry, property));
            follow(target);
            break;
        }
        case Read::Many:
            fed = false;
            trace(debug, "\t\t " + name + "Is an association/containment ");
            for (CoderDataReference& target :
                 boost::any_cast<std::vector<CoderDataReference>>(CoderDataReferenceAccess::read(entry, property)))
                follow(target);
            break;
        case Read::Boolean:
            text = boost::any_cast<bool>(CoderDataReferenceAccess::read(entry, property)) ? "1" : "0";
            break;
        case Read::Skip:
            fed = false;
            break;
        }
        if (fed) processCheckSum(text, crc, false);
        trace(debug, "\t\t Property Value " + text);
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
    const CoderDataReference definitions(container->getCDefinitions());
    DataModelConnection connection = container;
    std::string result;
    for (const velmark::data::ReferenceContainerInfo& record : container->getReferencedContainers())
        result += getCheckSum(fl::i18n::to_string(record->getName()));
    for (const std::string& name : definitions.getPropertyNames()) {
        if (isExcluded(name)) continue;
        const std::vector<CoderKinds::CoderDataType> kinds{CoderDataHelper::getCoderDataTypeForTypeString(name)};
        std::vector<CoderDataReference> found;
        CoderDataClient::getInstance()->getAllElementsOfCoderDataType(connection, kinds, found, diag);
        std::vector<CoderDataReference> entries = ownEntries(container, found);
        result += getCoderDataCheckSum(entries, diag);
    }
    return result;
}

std::string CoderDataClient::getCoderDataCheckSum(std::vector<CoderDataReference>& refs,
                                                  krdiag::util::diagnostics& diag) {
    return CoderDataCheckSum::getInstance().getCoderDataCheckSum(refs, diag);
}

namespace {

[[maybe_unused]] const bool kInstalled = [] {
    velmark::data::lifecycle::registryCollaborators().coderDataCheckSum =
        [](const velmark::data::Container& container, krdiag::util::diagnostics& diag) {
            return CoderDataCheckSum::getInstance().getCoderDataCheckSum(container, diag);
        };
    return true;
}();

}  // namespace

}  // namespace velmark
