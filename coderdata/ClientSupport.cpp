#include "coderdata/ClientSupport.hpp"

#include <algorithm>
#include <locale>
#include <optional>
#include <set>

#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/except.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "qe0/Model.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/EntryIndex.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/api.hpp"

namespace velmark::coderdata_detail {

namespace {

namespace except = foundation::core::except;
using velmark::data::Container;

bool isOneDictionaryPerClosure(const except::IException& e) {
    const auto* m = dynamic_cast<const except::IMsgIDException*>(&e);
    if (m == nullptr) return false;
    const except::MessageId& id = m->getMessageId();
    return id.catalog == CorvennaCoderApp::data::OneDictionaryPerClosure::kCatalog &&
           id.key == CorvennaCoderApp::data::OneDictionaryPerClosure::kKey;
}

krdiag::util::diagnostics fresh() { return krdiag::util::diagnostics::getEmptyInstance(); }

CoderDataClient& client() { return *CoderDataClient::getInstance(); }

std::string uuidText(CoderDataReference& reference) {
    krdiag::util::diagnostics diag = fresh();
    return client().getCoderDataReferenceUUID(reference, diag);
}

// The container whose cache the names go to: the last one of context "model",
// else the first; empty handles in the list are passed over.
template <class It, class Get>
Container chooseCacheContainer(It begin, It end, Get get) {
    Container chosen;
    for (It it = begin; it != end; ++it) {
        const Container c = get(*it);
        if (c.isNull()) continue;
        if (chosen.isNull() || c->getContext() == "model") chosen = c;
    }
    return chosen;
}

// Upper-cased in the default locale, character by character.
bool equalsIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    const std::locale locale;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const wchar_t ca = std::toupper(static_cast<wchar_t>(a[i]), locale);
        const wchar_t cb = std::toupper(static_cast<wchar_t>(b[i]), locale);
        if (ca != cb) return false;
    }
    return true;
}

}  // namespace

std::string anyText(const boost::any& value) {
    if (const auto* s = boost::any_cast<std::string>(&value)) return *s;
    if (const auto* u = boost::any_cast<std::u16string>(&value)) return fl::i18n::to_string(*u);
    return {};
}

CoderDataReference getContainerReferenceOfConnection(DataModelConnection& connection) {
    if (const Container* held = boost::get<Container>(&connection)) return CoderDataReference(*held);
    const krdd::DDConnection dd = boost::get<krdd::DDConnection>(connection);
    bool hasPart = false;
    try {
        velmark::data::ModelRegistry& registry = *velmark::data::ModelRegistry::getInstance();
        if (registry.hasModelInstance(dd)) return CoderDataReference(registry.getContainer(dd));
        // Opening a package without a dictionary part would register a new, empty dictionary.
        hasPart = velmark::data::lifecycle::packageParts().closureHasPart(dd);
    } catch (const except::IException& e) {
        if (isOneDictionaryPerClosure(e)) throw;
        return {};
    }
    if (!hasPart) return {};
    // A part that exists but cannot be read is not "no dictionary": generating
    // code without the definitions it holds would be wrong, so its read error
    // reaches the caller of every query.
    return CoderDataReference(velmark::data::api::getDictionary(dd.filespec()));
}

Container getContainerOfReference(const CoderDataReference& reference) {
    const auto entry = boost::any_cast<velmark::data::CoderDataEntry>(reference.getCoderDataEntry());
    return qe::zero::handle_cast<Container>(entry);
}

void extendWithReferencedContainers(std::vector<Container>& containers, krdiag::util::diagnostics& diag) {
    std::vector<std::u16string> names;
    for (const Container& c : containers) {
        const CoderDataReference ref(c);
        if (ref.isNull()) continue;
        const auto records =
            boost::any_cast<std::vector<CoderDataReference>>(ref.getProperty("ReferencedContainers", diag));
        for (const CoderDataReference& record : records) {
            const auto name = boost::any_cast<std::u16string>(record.getProperty("Name", diag));
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    std::vector<Container> found;
    velmark::data::ModelRegistry& registry = *velmark::data::ModelRegistry::getInstance();
    for (const std::u16string& name : names) {
        const std::u16string id = u"!" + name;
        if (registry.hasModelInstance(id)) found.push_back(registry.getContainer(id));
    }
    containers.insert(containers.begin(), found.begin(), found.end());
}

void getSoftwareComponentTemplateOfConnection(DataModelConnection& connection, CoderDataReference& out,
                                              krdiag::util::diagnostics& diag) {
    const CoderDataReference container = getContainerReferenceOfConnection(connection);
    if (container.isNull()) return;
    const auto definitions = boost::any_cast<CoderDataReference>(container.getProperty("CDefinitions", diag));
    if (definitions.isNull()) return;
    const auto templates =
        boost::any_cast<std::vector<CoderDataReference>>(definitions.getProperty("SoftwareComponentTemplates", diag));
    if (!templates.empty()) out = templates.front();
}

void findEntryByUUID(const Container& owner, const boost::uuids::uuid& uuid, CoderDataReference& out) {
    if (owner.isNull()) return;
    const qe::zero::Model model = owner->getModel();
    if (!model) return;
    const qe::zero::ModelElement element = model->findElement(uuid, 1);
    const auto entry = qe::zero::handle_cast<velmark::data::CoderDataEntry>(element);
    if (!entry.isNull()) out = CoderDataReference(entry);
}

std::u16string getFileNameOfPath(const std::u16string& path) {
    if (path.empty()) return {};
    return fl::filesystem::detail::extract_filename(fl::filesystem::detail::make_native_form(path, false));
}

std::u16string dataSourceFileName(const Container& container) {
    DataModelConnection connection = container;
    krdiag::util::diagnostics diag = fresh();
    return getFileNameOfPath(client().getCoderDataSourceFromDataModelConnection(connection, diag));
}

// ---- names ----

bool applyDisplayNameCache(std::vector<CoderDataReference>& results, std::vector<Container>& containers) {
    if (containers.empty()) return false;
    const Container cache =
        chooseCacheContainer(containers.begin(), containers.end(), [](const Container& c) { return c; });
    if (cache.isNull()) return false;
    if (cache->getContext() == "shipping_dictionary") return true;
    if (!cache->getUseDisplayNameCacheDuringCodegen()) return false;
    for (CoderDataReference& result : results) {
        const velmark::data::DisplayNameInfo* record = cache->getDisplayNameCache().lookup(uuidText(result));
        if (record == nullptr) return false;
        result.setResolvedName(record->getDisplayName());
    }
    return true;
}

namespace {

constexpr std::u16string_view kBuiltinPackage = u"CorvennaBuiltin";

// The index keys of the type texts whose entries the definitions index: the
// name key, and the class-name key of the legacy ones.
struct IndexedType {
    velmark::data::detail::EntryKey name, className;
    velmark::data::detail::LegacyKinds legacy;
};
std::optional<IndexedType> indexedType(const std::string& type) {
    using velmark::data::detail::EntryKey;
    using velmark::data::detail::LegacyKinds;
    if (type == "StorageClasses")
        return IndexedType{EntryKey::StorageClassName, EntryKey::StorageClassClassName, LegacyKinds::StorageClasses};
    if (type == "MemorySections")
        return IndexedType{EntryKey::MemorySectionName, EntryKey::MemorySectionClassName, LegacyKinds::MemorySections};
    return std::nullopt;
}

std::optional<std::u16string> legacyPackageOf(const qe::zero::ModelElement& e) {
    if (const auto sc = qe::zero::handle_cast<velmark::data::LegacyStorageClass>(e)) return sc->getPackage();
    if (const auto ms = qe::zero::handle_cast<velmark::data::LegacyMemorySection>(e)) return ms->getPackage();
    return std::nullopt;
}

// Drops the repeats of a short list, keeping the first of each.
void keepFirstOfEach(std::vector<qe::zero::ModelElement>& elements) {
    std::vector<qe::zero::ModelElement> kept;
    for (qe::zero::ModelElement& e : elements)
        if (std::find(kept.begin(), kept.end(), e) == kept.end()) kept.push_back(std::move(e));
    elements.swap(kept);
}

// Sorts members of the type's collection into collection order, each once
// (a walk of the collection: only for more than one).
void inCollectionOrder(const velmark::data::C_Definitions& definitions, const IndexedType& keys,
                       std::vector<qe::zero::ModelElement>& members) {
    const qe::zero::AbstractElementCollection& collection =
        keys.legacy == velmark::data::detail::LegacyKinds::StorageClasses
            ? static_cast<const qe::zero::AbstractElementCollection&>(definitions->getStorageClasses())
            : definitions->getMemorySections();
    std::vector<std::pair<std::ptrdiff_t, qe::zero::ModelElement>> ranked;
    for (const qe::zero::ModelElement& e : members) ranked.emplace_back(collection.find(e), e);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ranked.erase(
        std::unique(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        ranked.end());
    members.clear();
    for (auto& [position, e] : ranked) members.push_back(std::move(e));
}

// Whether the definitions hold legacy entries of the type: without them
// no entry goes by its class name.
bool holdsLegacy(const velmark::data::C_Definitions& definitions, const IndexedType& keys) {
    return !velmark::data::detail::indexedLegacyPackages(definitions, keys.legacy).empty();
}

// The definitions' entries that go by `name` unresolved: a legacy one by its
// class name unless it is of the built-in package, every other one by its
// name; in collection order. `legacy`: what holdsLegacy says.
std::vector<qe::zero::ModelElement> byUnresolvedName(const velmark::data::C_Definitions& definitions,
                                                     const IndexedType& keys, const std::u16string& name, bool legacy) {
    namespace vd = velmark::data;
    std::vector<qe::zero::ModelElement> out = vd::detail::indexedEntries(definitions, keys.name, name);
    if (!legacy) return out;
    std::erase_if(out, [](const qe::zero::ModelElement& e) {
        const std::optional<std::u16string> package = legacyPackageOf(e);
        return package && *package != kBuiltinPackage;
    });
    const std::size_t byName = out.size();
    for (const qe::zero::ModelElement& e : vd::detail::indexedEntries(definitions, keys.className, name)) {
        const std::optional<std::u16string> package = legacyPackageOf(e);
        if (package && *package != kBuiltinPackage) out.push_back(e);
    }
    // Each part is in collection order already.
    if (byName != 0 && out.size() > byName) inCollectionOrder(definitions, keys, out);
    return out;
}

// Counts the entries of each dictionary a listing of `type` in `pairs`
// covers that go by a name (a legacy entry by its class name, unless it is
// of the built-in package), as the listing counts them.
class NameCounter {
public:
    NameCounter(const SourcePairs& pairs, const IndexedType& keys) : m_keys(keys) {
        namespace vd = velmark::data;
        std::set<std::u16string> modelPackages;
        for (const auto& [fileName, container] : pairs) {
            if (container.isNull()) continue;
            krdiag::util::diagnostics diag = fresh();
            std::vector<Container> covered{container};
            extendWithReferencedContainers(covered, diag);
            const std::string context = container->getContext();
            Source source;
            // A dictionary's legacy entries of a package that an earlier model holds are not counted.
            if (context == "dictionary") source.skippedPackages = modelPackages;
            for (const Container& c : covered) {
                const vd::C_Definitions definitions = c->getCDefinitions();
                if (!definitions.isNull()) source.definitions.emplace_back(definitions, holdsLegacy(definitions, keys));
            }
            m_sources.push_back(std::move(source));
            if (context != "model") continue;
            for (const Container& c : covered)
                for (const std::u16string& package :
                     vd::detail::indexedLegacyPackages(c->getCDefinitions(), keys.legacy))
                    modelPackages.insert(package);
        }
    }

    // The count of each name, in order.
    std::vector<int> count(const std::vector<std::u16string>& names) const {
        std::vector<int> counts(names.size(), 0);
        for (const Source& source : m_sources)
            for (const auto& [definitions, legacy] : source.definitions) {
                // Without legacy entries every entry goes by its name, and none is skipped.
                if (!legacy) {
                    velmark::data::detail::addIndexedCounts(definitions, m_keys.name, names, counts);
                    continue;
                }
                for (std::size_t i = 0; i < names.size(); ++i)
                    for (const qe::zero::ModelElement& e : byUnresolvedName(definitions, m_keys, names[i], true)) {
                        const std::optional<std::u16string> package = legacyPackageOf(e);
                        if (!package || source.skippedPackages.count(*package) == 0) ++counts[i];
                    }
            }
        return counts;
    }

private:
    struct Source {
        std::vector<std::pair<velmark::data::C_Definitions, bool>> definitions;  // and whether it holds legacy entries
        std::set<std::u16string> skippedPackages;
    };
    IndexedType m_keys;
    std::vector<Source> m_sources;
};

// The same by listing every entry of the type.
std::unordered_map<std::u16string, int> countFromListing(const SourcePairs& pairs, const std::string& type) {
    std::unordered_map<std::u16string, int> counts;
    std::set<std::u16string> modelPackages;
    for (const auto& [fileName, container] : pairs) {
        if (container.isNull()) continue;
        DataModelConnection connection = container;
        std::vector<CoderDataReference> listed;
        krdiag::util::diagnostics diag = fresh();
        client().getAllCoderDataReferencesOfType(connection, type, listed, diag);
        const std::string context = container->getContext();
        for (CoderDataReference& entry : listed) {
            if (!entry.isLegacy()) {
                ++counts[entry.getUnresolvedName()];
                continue;
            }
            const auto package = boost::any_cast<std::u16string>(entry.getProperty("Package", diag));
            if (context == "dictionary") {
                if (!modelPackages.empty() && modelPackages.count(package) != 0) continue;
            } else if (context == "model") {
                modelPackages.insert(package);
            }
            ++counts[entry.getUnresolvedName()];
        }
    }
    return counts;
}

}  // namespace

namespace {

// Whether a legacy entry holds a record under a property name that a search
// or the name resolution reads: the record answers in place of the property.
bool answersByRecord(const qe::zero::ModelElement& e) {
    const auto entry = qe::zero::handle_cast<velmark::data::CoderDataEntry>(e);
    for (const char* property : {"DisplayName", "Name", "ClassName", "Package"})
        if (CoderDataHelper::legacyCoderDataEntryHasProp(entry, property)) return true;
    return false;
}

}  // namespace

std::optional<std::vector<CoderDataReference>> findableByName(const Container& container, const std::string& type,
                                                              const std::u16string& text, bool resolvedNames,
                                                              bool withClassName) {
    const auto keys = indexedType(type);
    // A display name cache may give any entry any display name.
    if (!keys || container.isNull() || (resolvedNames && container->getUseDisplayNameCacheDuringCodegen()))
        return std::nullopt;
    // The unresolved names whose display names can read `text`: itself, and
    // each part before a " (" when it ends in ")".
    std::vector<std::u16string> unresolved{text};
    if (!text.empty() && text.back() == u')')
        for (std::size_t at = text.find(u" ("); at != std::u16string::npos; at = text.find(u" (", at + 1))
            unresolved.push_back(text.substr(0, at));
    krdiag::util::diagnostics diag = fresh();
    std::vector<Container> covered{container};
    extendWithReferencedContainers(covered, diag);
    std::vector<CoderDataReference> out;
    for (const Container& c : covered) {
        const velmark::data::C_Definitions definitions = c->getCDefinitions();
        if (definitions.isNull()) continue;
        std::vector<qe::zero::ModelElement> found =
            velmark::data::detail::indexedEntries(definitions, keys->name, text);
        if (withClassName) {
            const std::vector<qe::zero::ModelElement> more =
                velmark::data::detail::indexedEntries(definitions, keys->className, text);
            found.insert(found.end(), more.begin(), more.end());
        }
        const bool legacy = holdsLegacy(definitions, *keys);
        for (const std::u16string& name : unresolved) {
            const std::vector<qe::zero::ModelElement> more = byUnresolvedName(definitions, *keys, name, legacy);
            found.insert(found.end(), more.begin(), more.end());
        }
        keepFirstOfEach(found);
        if (legacy) {
            // Legacy records are not indexed: the members are walked (by class, without reading
            // properties) for those whose records answer, in collection order.
            std::vector<qe::zero::ModelElement> walked;
            const auto walk = [&](const auto& collection) {
                for (const auto& member : collection) {
                    const qe::zero::ModelElement e(member);
                    if (std::find(found.begin(), found.end(), e) != found.end() || answersByRecord(e))
                        walked.push_back(e);
                }
            };
            if (keys->legacy == velmark::data::detail::LegacyKinds::StorageClasses)
                walk(definitions->getStorageClasses());
            else walk(definitions->getMemorySections());
            found.swap(walked);
        } else if (found.size() > 1) {
            inCollectionOrder(definitions, *keys, found);
        }
        for (const qe::zero::ModelElement& e : found) out.push_back(CoderDataReferenceAccess::make(e));
    }
    return out;
}

namespace {

// Where resolved names go besides the references.
struct NameCache {
    explicit NameCache(const SourcePairs& pairs)
        : container(chooseCacheContainer(pairs.begin(), pairs.end(), [](const auto& p) { return p.second; })),
          used(!container.isNull() && container->getUseDisplayNameCacheDuringCodegen()) {}
    Container container;
    bool used;
};

// Gives the reference its resolved name from the count of the entries that
// go by its unresolved name `name`.
void resolveName(CoderDataReference& reference, std::u16string name, int count, NameCache& cache) {
    // A name that no dictionary holds gets no resolved name.
    if (count == 0) return;
    std::u16string resolved = std::move(name);
    if (count >= 2) {
        std::u16string suffix;
        if (reference.isLegacy()) {
            krdiag::util::diagnostics diag = fresh();
            suffix = boost::any_cast<std::u16string>(reference.getProperty("Package", diag));
            if (equalsIgnoringCase(suffix, u"CorvennaBuiltIn")) return;
        } else {
            suffix = reference.getResolveId();
        }
        if (!suffix.empty()) resolved += u" (" + suffix + u")";
    }
    const std::u16string& held = CoderDataReferenceAccess::setResolvedName(reference, std::move(resolved));
    if (cache.used) updateDisplayNameCache(cache.container, reference, held);
}

// The same for each reference of the groups (counts in the order of the groups).
void applyCounts(const SourcePairs& pairs, NameGroups& groups, const std::vector<int>& counts) {
    NameCache cache(pairs);
    std::size_t at = 0;
    for (auto& [name, references] : groups) {
        const int count = counts[at++];
        for (CoderDataReference& reference : references) resolveName(reference, name, count, cache);
    }
}

}  // namespace

void resolveUnresolvedNames(const SourcePairs& pairs, const std::string& type, NameGroups& groups, bool) {
    if (pairs.empty()) return;
    std::vector<int> counts;
    if (const auto keys = indexedType(type)) {
        std::vector<std::u16string> names;
        names.reserve(groups.size());
        for (const auto& group : groups) names.push_back(group.first);
        counts = NameCounter(pairs, *keys).count(names);
    } else {
        const std::unordered_map<std::u16string, int> listed = countFromListing(pairs, type);
        for (const auto& group : groups) {
            const auto found = listed.find(group.first);
            counts.push_back(found == listed.end() ? 0 : found->second);
        }
    }
    applyCounts(pairs, groups, counts);
}

void resolveCoderDataReferenceNames(std::vector<CoderDataReference>& results, std::vector<Container>& containers) {
    if (results.empty()) return;
    if (applyDisplayNameCache(results, containers)) return;
    krdiag::util::diagnostics diag = fresh();
    const std::string className = client().getObjectClassName(results.back(), diag);
    const std::string type = fl::i18n::to_string(CoderDataHelper::getCoderDataTypeEnumContainerStr(className));
    SourcePairs pairs;
    for (const Container& c : containers) {
        const std::u16string fileName = dataSourceFileName(c);
        const bool seen = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == fileName; });
        if (!seen) pairs.emplace_back(fileName, c);
    }
    // With the index, the references' names are read as they come, while each
    // entry is at hand, and then counted all at once.
    const auto keys = indexedType(type);
    std::optional<NameCounter> counter;
    std::optional<NameCache> cache;
    if (keys && !pairs.empty()) {
        counter.emplace(pairs, *keys);
        cache.emplace(pairs);
    }
    NameGroups groups;
    std::map<std::u16string, SharedText> fileNames;  // by container identifier, as resolve identifiers
    const std::pair<const std::u16string, SharedText>* last = nullptr;
    // The text `last` was found for: the references of one dictionary share one.
    const std::u16string* lastId = nullptr;
    CoderDataReferenceAccess::ContainerIds containerIds;
    velmark::data::ModelRegistry& registry = *velmark::data::ModelRegistry::getInstance();
    std::vector<std::u16string> names;
    if (counter) names.reserve(results.size());
    for (CoderDataReference& result : results) {
        std::u16string name = result.getUnresolvedName();
        if (!counter) groups[name].push_back(result);
        static const std::u16string kNone;
        const std::u16string& id = result.isLegacy() ? kNone : containerIds.of(result);
        if (!id.empty()) {
            if (last == nullptr || (&id != lastId && last->first != id)) {
                auto known = fileNames.find(id);
                if (known == fileNames.end()) {
                    // Asking the registry for an identifier it does not hold would register an
                    // empty dictionary under it, whose data source would be the identifier itself.
                    const std::u16string fileName = registry.hasModelInstance(id)
                                                        ? dataSourceFileName(registry.getContainer(id))
                                                        : getFileNameOfPath(id);
                    known = fileNames.emplace(id, CoderDataReferenceAccess::storedResolveId(fileName)).first;
                }
                last = &*known;
            }
            lastId = &id;
            CoderDataReferenceAccess::setResolveId(result, last->second);
        }
        if (counter) names.push_back(std::move(name));
    }
    if (!counter) {
        resolveUnresolvedNames(pairs, type, groups, true);
        return;
    }
    // Counted all at once: the look-ups of many names overlap.
    const std::vector<int> counts = counter->count(names);
    for (std::size_t i = 0; i < results.size(); ++i) resolveName(results[i], std::move(names[i]), counts[i], *cache);
}

void updateDisplayNameCache(Container& cacheContainer, CoderDataReference& reference, const std::u16string& name) {
    if (cacheContainer.isNull() || !cacheContainer->getUseDisplayNameCacheDuringCodegen()) return;
    velmark::data::DisplayNameInfo info;
    info.setUUID(uuidText(reference));
    info.setDisplayName(name);
    // A record already held stays as it is.
    cacheContainer->getDisplayNameCacheMutable().insert(info);
}

}  // namespace velmark::coderdata_detail
