/*
 * Carries out the whole-dictionary operations by handing them on: a path becomes a package
 * connection, and the connection leads to the registry or to the part load and save. Outside the
 * clipboard calls, a container argument is first checked for an empty handle and then passed on by
 * its model, its definitions or its ID. A part load gives back no container here, so it is
 * followed by a registry lookup with the same connection. The edits made here run in a transaction
 * whose commit is the last step, so an exception on the way skips it.
 */
#include "velmark/data/api.hpp"

#include "fl/except.hpp"
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdd/DDConnection.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "lifecycle/KrddVelmarkPartHandler.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Clipboard.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/ModelServices.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/Utils.hpp"
#include "velmark/data/VelmarkVersions.hpp"
#include "velmark/data/feature.hpp"

// The static operations on whole dictionaries. They keep no state: each call
// reaches the registry, the part handler or the model services and opens a
// package connection only for its own duration.

namespace velmark::data {

namespace {

namespace except = foundation::core::except;

ModelRegistry& registry() { return *ModelRegistry::getInstance(); }

// A connection to the package file; the host's diagnostics are thrown before
// anything else happens.
krdd::DDConnection connect(const std::u16string& dictionaryPath) {
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    krdd::DDConnection connection = krdd::KrDataDictionaryMgr::m_KRDDMgrSingleton->connectToDD(dictionaryPath, 0, diag);
    // The manager reports into diag, which has to be looked at before the connection is used. Any
    // diagnostic at all keeps the connection from reaching the caller.
    if (diag.hasAny()) krdiag::util::throwDiagnosticsAsMException(diag);
    return connection;
}

// An empty handle would be dereferenced by every step below.
const Container& requireContainer(const Container& c) {
    if (!c) except::throwMessage(qe0::messages::InvalidValue());
    // The reference handed in is returned, so check and use fit into one expression. It stays
    // valid just as long as the argument does.
    return c;
}

// Exactly the shipping folder: no case folding, no normalisation of trailing
// separators of the folder itself.
bool liesDirectlyInShippingFolder(const std::u16string& dictionaryPath) {
    // An empty path skips the conversion and is compared as an empty text.
    const std::u16string native =
        dictionaryPath.empty() ? std::u16string() : fl::filesystem::detail::make_native_form(dictionaryPath, true);
    // The immediate parent decides: with a shipping folder /s, the path /s/a.krdd matches and
    // /s/sub/a.krdd does not.
    return BuiltinMgr().getShippingKrddPath() == fl::filesystem::detail::extract_parent_path(native);
}

// Stores the feature value, then reloads the shipping "Corvenna" from the file
// of that value, frozen like every shipping dictionary.
void switchBuiltinMultiInstance(int value, const char* fileName) {
    feature::setFeature("BuiltinMultiInstance", value);
    BuiltinMgr mgr;
    // The name stays "Corvenna" for both files, so callers find the dictionary under one name
    // whichever value is set.
    mgr.loadShippingDictionaryUsingLowLevelAPIs(mgr.getShippingKrddFileSpec(fileName), u"Corvenna", false);
    // Freezing goes by container ID and therefore comes after the load that brings the container.
    ModelServices::freeze(builtin_cache::getBuiltinContainerID(u"Corvenna"));
}

// Stores the feature value; the real-time dictionary of that value is loaded unless registered.
void switchPageSwitching(int value) {
    // The value has to be stored before the container is asked for, because it decides which
    // real-time dictionary is loaded.
    feature::setFeature("KRRTPageSwitchingForExternalParameters", value);
    static_cast<void>(BuiltinMgr().getCorvennaRealTimeContainer());
}

// initializeTransients and updateCalculatedCoderData: only the first template
// is recomputed; the transaction is opened and committed also without one.
void recomputeCalculatedData(const Container& c, bool transactionFlag) {
    requireContainer(c);
    // The flag comes straight from the two public callers and is the one difference between them.
    qe::zero::Transaction transaction = c->getModel()->beginTransaction(transactionFlag);
    if (const C_Definitions definitions = c->getCDefinitions()) {
        const auto& templates = definitions->getSoftwareComponentTemplates();
        if (!templates.empty()) templates.front()->updateCalculatedCoderData();
    }
    transaction.commit();
}

bool isOneDictionaryPerClosure(const except::IMsgIDException& e) {
    // Component and identifier must both match, so a message with the same identifier from another
    // component is not taken for this case.
    return e.getMessageId() == except::MessageId{"CorvennaCoderApp:data", "OneDictionaryPerClosure"};
}

}  // namespace

::velmark::data::Container api::getDictionary(const std::u16string& dictionaryPath) {
    const krdd::DDConnection connection = connect(dictionaryPath);
    // A registered dictionary is returned as it is in memory, with its unsaved edits. A second
    // call for the same path gives the same container and reads nothing.
    if (registry().hasModelInstance(connection)) return registry().getContainer(connection);
    return loadDictionaryFromDisk(dictionaryPath);
}

::velmark::data::Container api::loadDictionaryFromDisk(const std::u16string& dictionaryPath) {
    const krdd::DDConnection connection = connect(dictionaryPath);
    // The part is read even if the dictionary is already registered. Edits that were not saved are
    // then missing from the container returned below.
    lifecycle::loadDictionaryPart(connection);
    const Container result = registry().getContainer(connection);
    // Freezing follows the lookup because it needs the ID of the container just loaded.
    if (liesDirectlyInShippingFolder(dictionaryPath)) ModelServices::freeze(result->getID());
    return result;
}

void api::loadBuiltin() { BuiltinMgr().loadBuiltin(); }

void api::saveDictionaryToDisk(const std::u16string& dictionaryPath) {
    // The temporary connection lives until the end of this statement, so it is open for the whole
    // save.
    lifecycle::saveDictionaryPart(connect(dictionaryPath));
}

bool api::hasDictionary(const std::u16string& dictionaryPath) {
    // The question is put to the closure, so a part held by a referenced package also gives true.
    return lifecycle::closureHasPart(connect(dictionaryPath));
}

void api::remove(const ::velmark::data::Container& cdict) {
    requireContainer(cdict);
    qe::zero::Transaction transaction = cdict->getModel()->beginTransaction(true);
    // The mark and the removal of the entries share one transaction. If removeAll throws, the
    // commit below is not reached. The container itself stays registered, so the emptied
    // dictionary can still be saved.
    cdict->setIsRemoved(true);
    // A container without definitions has no entries to remove.
    if (const C_Definitions definitions = cdict->getCDefinitions()) definitions->removeAll();
    transaction.commit();
}

void api::removeSharedVelmark(const std::u16string& dictionaryPath) {
    const krdd::DDConnection connection = connect(dictionaryPath);
    try {
        // The part is read first: a save replaces only a part it has read, so
        // an empty dictionary registered in its place could never be saved.
        if (!registry().hasModelInstance(connection)) lifecycle::loadDictionaryPart(connection);
        // This empties the dictionary in memory; writing the package is left to a separate
        // saveDictionaryToDisk.
        remove(registry().getContainer(connection));
    } catch (const except::IMsgIDException& e) {
        // Any other message goes on as the same exception object; just the closure conflict is
        // reworded.
        if (!isOneDictionaryPerClosure(e)) throw;
        std::u16string joined;
        // The separator is put before each name but the first, so a.krdd and b.krdd give "a.krdd,
        // b.krdd".
        for (const std::u16string& spec : lifecycle::getFurtherPartHolders(connection)) {
            if (!joined.empty()) joined += u", ";
            joined += spec;
        }
        // The general message is replaced by one that names the path asked for and the other
        // packages holding a part.
        except::throwMessage(CorvennaCoderApp::data::OneDictionaryPerClosureDuringRemove(dictionaryPath, joined));
    }
}

std::vector<std::u16string> api::getNonBuiltinPackageNames(const ::velmark::data::Container& c) {
    const C_Definitions definitions = requireContainer(c)->getCDefinitions();
    if (!definitions) return {};
    return definitions->getNonBuiltinLegacyPackageNames();
}

bool api::hasNonLegacyCoderData(const ::velmark::data::Container& c) {
    const C_Definitions definitions = requireContainer(c)->getCDefinitions();
    // The leading :: picks the free function; the plain name would find this member itself. Empty
    // definitions end the test before the call.
    return definitions && ::velmark::data::hasNonLegacyCoderData(definitions);
}

void api::initializeTransients(const ::velmark::data::Container& c) { recomputeCalculatedData(c, true); }

void api::updateCalculatedCoderData(const ::velmark::data::Container& c) { recomputeCalculatedData(c, false); }

void api::startChangeTracking(const ::velmark::data::Container& c) {
    ModelServices::startChangeTracking(requireContainer(c)->getID());
}

void api::stopChangeTracking(const ::velmark::data::Container& c) {
    ModelServices::stopChangeTracking(requireContainer(c)->getID());
}

void api::undo(const ::velmark::data::Container& c) { ModelServices::undo(requireContainer(c)->getID()); }

void api::redo(const ::velmark::data::Container& c) { ModelServices::redo(requireContainer(c)->getID()); }

void api::cacheInstance(const std::u16string& containerID, const ::velmark::data::Container& c) {
    requireContainer(c);
    qe::zero::Model model = c->getModel();
    Container container = c;
    // The container takes an ID made from the name: after caching under "x" its ID reads "!x".
    builtin_cache::cacheContainerInstance(containerID, model, container);
}

::velmark::data::Container api::getCachedInstance(const std::u16string& containerID) {
    return builtin_cache::getCachedContainer(containerID);
}

void api::clearCache() { builtin_cache::clearCache(); }

void api::clearPackageInCache(const std::u16string& packageName) { builtin_cache::clearPackageInCache(packageName); }

void api::clearBuiltin() { BuiltinMgr().clearBuiltinCache(); }

std::u16string api::getMetaModelVersion(const std::u16string& targetReleaseVersion) {
    const VelmarkVersions& versions = *VelmarkVersions::getInstance();
    // An empty release asks for the current version; a release the table does not know comes back
    // as an empty text.
    if (targetReleaseVersion.empty()) return versions.getCurrentVersion();
    return versions.getMetaModelVersion(targetReleaseVersion);
}

std::u16string api::getSharedVelmarkChecksum(const std::u16string& dictionaryPath) {
    // This loads the dictionary if it is not registered. For a registered one the checksum covers
    // the edits in memory, saved or not.
    const Container container = getDictionary(dictionaryPath);
    // The checksum service reports into the collection; the text is the answer either way.
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    return fl::i18n::to_ustring(lifecycle::registryCollaborators().coderDataCheckSum(container, diag));
}

void api::clearClipboard() { Clipboard::clearClipboard(); }

void api::cut(const std::vector<::velmark::data::CoderDataNamedEntry>& elementVec) { Clipboard::cut(elementVec); }

void api::copy(const std::vector<::velmark::data::CoderDataNamedEntry>& elementVec) { Clipboard::copy(elementVec); }

void api::paste(const ::velmark::data::Container& dest) { Clipboard::paste(dest); }

void api::freeze(const ::velmark::data::Container& c) { ModelServices::freeze(requireContainer(c)->getID()); }

void api::thaw(const ::velmark::data::Container& c) { ModelServices::thaw(requireContainer(c)->getID()); }

bool api::isFrozen(const ::velmark::data::Container& c) {
    // The model keeps a count, and any value above zero reads as frozen.
    return requireContainer(c)->getModel()->getFreezeCount() > 0;
}

void api::enableDisplayNameCacheDuringCodegen(const ::velmark::data::Container& c) {
    requireContainer(c)->setUseDisplayNameCacheDuringCodegen(true);
}

void api::disableDisplayNameCacheDuringCodegen(const ::velmark::data::Container& c) {
    requireContainer(c)->setUseDisplayNameCacheDuringCodegen(false);
    // The handle was checked by the line above, so it can be used directly. The switch is off
    // before the entries go.
    c->getDisplayNameCacheMutable().clear();
}

void api::enableBuiltinMultiInstance() { switchBuiltinMultiInstance(1, "CorvennaMultiInstance.krdd"); }

void api::disableBuiltinMultiInstance() { switchBuiltinMultiInstance(0, "Corvenna.krdd"); }

void api::enableKRRTPageSwitchingForExternalParameters() { switchPageSwitching(1); }

void api::disableKRRTPageSwitchingForExternalParameters() { switchPageSwitching(0); }

}  // namespace velmark::data
