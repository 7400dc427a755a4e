/*
 * Finds, loads and caches the shipping dictionaries. A load reads the dictionary part's XML from
 * the package, parses it and registers the model twice in ModelRegistry: under its file spec, and
 * through builtin_cache under an ID made of "!" and its name. The start-up rows of the table are
 * loaded from the registry's first use, through a hook installed here; the others wait for the
 * first request by name. The cache functions keep no state of their own, so the registry's records
 * are the cache.
 */
#include "velmark/data/BuiltinMgr.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "fl/filesystem.hpp"
#include "fl/messages.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/except.hpp"
#include "krsv/warnings.hpp"
#include "lifecycle/KrddVelmarkPartHandler.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/ModelServices.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/feature.hpp"

namespace velmark::data {

namespace {

// The registry builds the IDs for findNamedContainer with the same prefix, so the two must stay
// equal or a cached dictionary is no longer found by name.
constexpr char16_t kNamePrefix = u'!';
// The clipboard's record is private to the registry: no name reaches it here.
constexpr char16_t kClipboardName[] = u"%clipboard";

// Asks the model's freeze count, not one record, so a freezer held by another record of the same
// model counts too. An empty container counts as not frozen.
bool isFrozen(const Container& container) {
    const qe::zero::Model model = container ? container->getModel() : qe::zero::Model();
    return model && model->getFreezeCount() > 0;
}

// Matches whole names against the table's rows, also those that are not loaded at start-up.
bool isShippingName(BuiltinMgr& mgr, const std::u16string& name) {
    const auto rows = mgr.getBuiltinContainerInfo();
    return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return std::get<0>(row) == name; });
}

// Runs while static objects are initialised and only stores the hook. ModelRegistry::getInstance
// calls it later, once, so nothing is loaded before the registry is first used.
[[maybe_unused]] const bool kInstalled = [] {
    lifecycle::registryCollaborators().loadShippingDictionaries = [] { BuiltinMgr().loadBuiltin(); };
    return true;
}();

// A shipping dictionary that is not installed is said once per file, not at
// every look-up that finds it missing.
void warnMissingOnce(const std::u16string& fileSpec) {
    // The mutex guards the set alone. The inner block ends before the report, so no thread waits
    // for another one's warning to be written.
    static std::mutex mutex;
    static std::set<std::u16string> warned;
    {
        std::lock_guard lock(mutex);
        // For a file spec that is already in the set, insert gives false as its second value, and
        // the function ends without a report.
        if (!warned.insert(fileSpec).second) return;
    }
    krdiag::util::diagnostics diagnostics = krdiag::util::diagnostics::getEmptyInstance();
    diagnostics.add(krdiag::except::ExceptionWithCauses(CorvennaCoderApp::data::ShippingDictionaryMissing(fileSpec)));
    krsvReportAsWarning(diagnostics);
}

}  // namespace

// Puts a separator before each component and none at the end, so a caller must add its own before
// a file name.
std::u16string BuiltinMgr::getShippingKrddPath() {
    using fl::filesystem::upath_constant::PATHNAME_SEPARATOR;
    std::u16string path = fl::filesystem::get_install_path();
    for (const char16_t* component : {u"toolbox", u"shared", u"corvennacoder", u"velmark", u"shipping_dict"}) {
        path += PATHNAME_SEPARATOR;
        path += component;
    }
    return path;
}

std::u16string BuiltinMgr::getShippingKrddFileSpec(std::string fileName) {
    return getShippingKrddPath() + fl::filesystem::upath_constant::PATHNAME_SEPARATOR + fl::i18n::to_ustring(fileName);
}

// The third field says whether loadBuiltin loads the row at start-up. The feature is read on each
// call and changes only the file: "Corvenna" keeps its name, and so the ID "!Corvenna", with
// either file, while its file spec differs.
std::vector<BuiltinMgr::BuiltinContainerInfo> BuiltinMgr::getBuiltinContainerInfo() {
    const bool multiInstance = feature::getFeature("BuiltinMultiInstance") != 0;
    return {
        {u"CorvennaBuiltin", getShippingKrddFileSpec("CorvennaBuiltin.krdd"), true},
        {u"Corvenna", getShippingKrddFileSpec(multiInstance ? "CorvennaMultiInstance.krdd" : "Corvenna.krdd"), true},
        {u"hwn", getShippingKrddFileSpec("hwn.krdd"), false},
    };
}

// Reads, parses and registers one dictionary under both of its IDs, replacing the records that
// were there. It does not freeze the model; loadBuiltin and getShippingKrddContainer do that after
// it returns.
void BuiltinMgr::loadShippingDictionaryUsingLowLevelAPIs(const std::u16string& fileSpec, const std::u16string& name,
                                                         bool evolve) const {
    std::error_code error;
    // The overload with an error code does not throw for a file that cannot be checked; such a
    // file counts as missing. The warning does not end the load: the text read below decides.
    if (!std::filesystem::exists(fl::i18n::to_string(fileSpec), error)) warnMissingOnce(fileSpec);
    std::u16string text;
    krdd::KrDDPackager::readString(fileSpec, lifecycle::kDictionaryPartName, lifecycle::dictionaryRelationshipType(),
                                   lifecycle::dictionaryContentType(), text);
    // During the registry's own first use this call comes back into getInstance on the same
    // thread. It returns at once, because the registry marks the shipping dictionaries as loaded
    // before it runs the hook.
    ModelRegistry* registry = ModelRegistry::getInstance();
    // Without text there is nothing to parse, so a record left under the file spec by an earlier
    // load is closed and no new one is made.
    if (text.empty()) {
        registry->deleteModelInstance(fileSpec);
        return;
    }
    // The parser resolves the part's namespace among the registered schemas;
    // at the first registry use nothing may have registered ours yet.
    MetaPackageVelmark_data::getInstance();
    qe::zero::Model model = XMLSerializationHelper::loadModelFromUTF16String(text, evolve);
    Container container = XMLSerializationHelper::getContainerFromModel(model);
    // The order matters for the container's ID: this call leaves "!" and the file spec in it, and
    // the caching after it sets "!" and the name. The other way round, the container would keep
    // the file spec form.
    registry->setBuiltinContainer(fileSpec, model, container);
    builtin_cache::cacheContainerInstance(name, model, container);
}

// Freezes each dictionary after its load, not before, since registering still writes the ID and
// the context into the container.
void BuiltinMgr::loadBuiltin() {
    for (const auto& [name, fileSpec, atStartUp] : getBuiltinContainerInfo()) {
        if (!atStartUp) continue;
        loadShippingDictionaryUsingLowLevelAPIs(fileSpec, name, false);
        ModelServices::freeze(builtin_cache::getBuiltinContainerID(name));
    }
}

// Loads a shipping dictionary on its first request: "hwn" is not loaded at start-up, so the first
// call loads and freezes it and later calls find the record "!hwn". A name without a row also gets
// a container, because getContainer registers an empty dictionary under an unknown ID.
Container BuiltinMgr::getShippingKrddContainer(std::u16string name) {
    // With the prefix this name would give the ID of the clipboard's record, so it is turned away
    // before the look-up.
    if (name == kClipboardName) return Container();
    const std::u16string id = builtin_cache::getBuiltinContainerID(name);
    ModelRegistry* registry = ModelRegistry::getInstance();
    if (!registry->hasModelInstance(id)) {
        for (const auto& [rowName, fileSpec, atStartUp] : getBuiltinContainerInfo()) {
            if (rowName != name) continue;
            loadShippingDictionaryUsingLowLevelAPIs(fileSpec, name, false);
            ModelServices::freeze(id);
            break;
        }
    }
    return registry->getContainer(id);
}

// A dictionary already registered under the name wins over the table. The row check keeps an
// unknown name from reaching getShippingKrddContainer, which would register an empty dictionary
// for it; such a name gives an empty handle here.
Container BuiltinMgr::findReferencedContainer(const std::u16string& name) {
    if (const Container registered = ModelRegistry::getInstance()->findNamedContainer(name)) return registered;
    for (const BuiltinContainerInfo& row : getBuiltinContainerInfo())
        if (std::get<0>(row) == name) return getShippingKrddContainer(name);
    return Container();
}

// These storage classes have no row in the table, so they are loaded on request and not frozen
// here. The look-up goes by file spec because both files share one name: after the feature
// changes, the other file spec has no record yet and its file is loaded.
Container BuiltinMgr::getCorvennaRealTimeContainer() {
    const bool pageSwitching = feature::getFeature("KRRTPageSwitchingForExternalParameters") != 0;
    const std::u16string fileSpec = getShippingKrddFileSpec(pageSwitching ? "CorvennaRealtimeStorageClasses2.krdd"
                                                                          : "CorvennaRealtimeStorageClasses.krdd");
    ModelRegistry* registry = ModelRegistry::getInstance();
    if (!registry->hasModelInstance(fileSpec))
        loadShippingDictionaryUsingLowLevelAPIs(fileSpec, u"CorvennaRealtimeStorageClasses", false);
    return registry->getContainer(fileSpec);
}

// Closes only the records under the names. The ones under the file specs stay and keep their
// models open for edits; the next getShippingKrddContainer for such a name reads the file again.
void BuiltinMgr::clearBuiltinCache() {
    ModelRegistry* registry = ModelRegistry::getInstance();
    for (const auto& row : getBuiltinContainerInfo())
        registry->deleteModelInstance(builtin_cache::getBuiltinContainerID(std::get<0>(row)));
}

namespace builtin_cache {

std::u16string getBuiltinContainerID(const std::u16string& name) { return kNamePrefix + name; }

// Looks at the first character only, so it tells the form of an ID, not whether a record exists.
// An empty ID is tested first, since front() needs a character.
bool isBuiltinContainerID(const std::u16string& containerID) {
    return !containerID.empty() && containerID.front() == kNamePrefix;
}

// Registers the container under the name's ID, closing a record that was there. A frozen container
// is thawed for the move and frozen again under the new ID.
void cacheContainerInstance(const std::u16string& name, qe::zero::Model& model, Container& container) {
    const std::u16string id = getBuiltinContainerID(name);
    ModelRegistry* registry = ModelRegistry::getInstance();
    // For an unfrozen container setContainer does everything, the change of the container's ID
    // included.
    if (!isFrozen(container)) {
        registry->setContainer(id, model, container);
        return;
    }
    // The freezer lives in the record under the container's current ID; it
    // moves to the record under id.
    ModelServices::thaw(container->getID());
    registry->setContainer(id, model, container);
    container->setID(id);
    ModelServices::freeze(id);
}

// Tests for the record first, because getContainer would register an empty dictionary under an ID
// that has none.
Container getCachedContainer(const std::u16string& name) {
    const std::u16string id = getBuiltinContainerID(name);
    ModelRegistry* registry = ModelRegistry::getInstance();
    return registry->hasModelInstance(id) ? registry->getContainer(id) : Container();
}

// Closes the records with a name ID but spares those of the shipping dictionaries, whether or not
// they are loaded.
void clearCache() {
    BuiltinMgr mgr;
    std::vector<std::string> reserved;
    for (const auto& row : mgr.getBuiltinContainerInfo())
        reserved.push_back(fl::i18n::to_string(getBuiltinContainerID(std::get<0>(row))));
    ModelRegistry* registry = ModelRegistry::getInstance();
    // The IDs are gathered first and closed afterwards. One that a close handler has removed in
    // the meantime does no harm, since deleteModelInstance ignores an ID without a record.
    std::vector<std::u16string> doomed;
    for (const std::u16string& id : registry->getAllContainerIDs()) {
        if (!isBuiltinContainerID(id)) continue;
        if (std::find(reserved.begin(), reserved.end(), fl::i18n::to_string(id)) != reserved.end()) continue;
        doomed.push_back(id);
    }
    for (const std::u16string& id : doomed) registry->deleteModelInstance(id);
}

// Does nothing for a shipping name: "hwn" stays cached, while a name outside the table loses its
// record if it has one.
void clearPackageInCache(const std::u16string& name) {
    BuiltinMgr mgr;
    if (isShippingName(mgr, name)) return;
    ModelRegistry::getInstance()->deleteModelInstance(getBuiltinContainerID(name));
}

}  // namespace builtin_cache

}  // namespace velmark::data
