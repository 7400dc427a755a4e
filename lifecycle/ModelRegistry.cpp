/*
 * Holds the open dictionaries of the process, one record per ID with its model, container,
 * listeners, freezer and rule switch. Opening goes through setupContainerStruct and closing
 * through closeInstance, which tell the event handlers before and after. A dictionary from a
 * connection then gets its listeners and part handler in krddInit, a shipping one only its context
 * and ID in builtinInit. Methods share one recursive lock, since they call each other and handlers
 * may call back in. Asking for an unknown ID with getContainer registers an empty dictionary;
 * findRecord and hasModelInstance only look.
 */
#include "velmark/data/ModelRegistry.hpp"

#include <algorithm>
#include <stdexcept>

#include "fl/messages.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "lifecycle/RegistryListeners.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/Container.hpp"

namespace velmark::data {

ModelRegistry* ModelRegistry::instance_p = nullptr;
std::once_flag ModelRegistry::initialized;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr char16_t kNamePrefix[] = u"!";
constexpr char16_t kClipboardName[] = u"%clipboard";
// A record keeps one listener per name, so these names stop a second dirty or change listener from
// being added to the same record.
constexpr char kDirtyListenerName[] = "dictionary_dirty_listener";
constexpr char kChangeListenerName[] = "velmark_data_listener";

std::u16string clipboardID() { return std::u16string(kNamePrefix) + kClipboardName; }

// Drops the model's holder of the listener, which owns it; the listener is
// told listenerRemoved() and lets go of its model.
void detach(const qe::zero::Model& model, const std::shared_ptr<qe::zero::Listener>& listener) {
    if (model && listener) model->removeListener(listener.get());
}

// A model is frozen while any freezer on it lives, whichever record holds it.
bool isFrozen(const Container& container) {
    if (!container) return false;
    const qe::zero::Model model = container->getModel();
    return model && model->getFreezeCount() > 0;
}

}  // namespace

ModelRegistry::ModelRegistryInfo::ModelRegistryInfo(qe::zero::Model m, Container c)
    : model(std::move(m)), container(std::move(c)) {}

ModelRegistry::ModelRegistryInfo::~ModelRegistryInfo() {
    // The members then go in reverse order of declaration: freezer, change
    // tracking, container, model.
    for (auto& [name, listener] : listeners) detach(model, listener);
    // Lets go of the record's own handles once each listener has left the model, before the
    // model's handle goes.
    listeners.clear();
}

// Gives the registry with the shipping dictionaries loaded, or being loaded by this very thread.
// Code that must not start that loading uses getInstanceNoInit.
ModelRegistry* ModelRegistry::getInstance() {
    ModelRegistry* registry = getInstanceNoInit();
    // Another thread waits here while the shipping dictionaries load.
    const Lock lock(registry->m_mutex);
    lifecycle::RegistryCollaborators& collaborators = lifecycle::registryCollaborators();
    // Comes before the loading, because the manager registers the evolution schedule that parsing
    // a dictionary may need.
    if (collaborators.fetchVersioningManager) collaborators.fetchVersioningManager();
    if (registry->m_shippingLoaded) return registry;
    // Set first: calls made while the shipping dictionaries load return at
    // once, and a loading that throws is not tried again.
    registry->m_shippingLoaded = true;
    if (collaborators.loadShippingDictionaries) collaborators.loadShippingDictionaries();
    return registry;
}

ModelRegistry* ModelRegistry::getInstanceNoInit() {
    std::call_once(initialized, &ModelRegistry::init);
    return instance_p;
}

// The registry is a local static, so it is built on the first use and destroyed at program exit;
// instance_p only points to it.
void ModelRegistry::init() {
    static ModelRegistry registry;
    instance_p = &registry;
}

// Registers the base source, so the type "none" is there from the start.
ModelRegistry::ModelRegistry() { addDataSource(new DataSourceInterface); }

ModelRegistry::~ModelRegistry() = default;

bool ModelRegistry::isEmpty() const {
    const Lock lock(m_mutex);
    return m_containers.empty();
}

// Takes no lock: the caller must hold it, and must keep it as long as it uses the pointer.
ModelRegistry::ModelRegistryInfo* ModelRegistry::findRecord(const std::u16string& id) const {
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second.get();
}

bool ModelRegistry::hasModelInstance(const std::u16string& id) const {
    const Lock lock(m_mutex);
    return findRecord(id) != nullptr;
}

bool ModelRegistry::hasModelInstance(const krdd::DDConnection& connection) const {
    const Lock lock(m_mutex);
    return hasModelInstance(getContainerID(connection));
}

// The ID is the file spec of the closure member that holds the part, not always the connection's
// own. When package A depends on B and B holds the dictionary, connections to A and to B both give
// B's file spec and share one record. A connection without a file spec gives an empty ID.
std::u16string ModelRegistry::getContainerID(const krdd::DDConnection& connection) const {
    const Lock lock(m_mutex);
    if (connection.filespec().empty()) return {};
    return lifecycle::packageParts().getPartHolderFileSpec(connection);
}

// Returns copies of the IDs, so a caller may close dictionaries while it goes through them.
std::vector<std::u16string> ModelRegistry::getAllContainerIDs() const {
    const Lock lock(m_mutex);
    std::vector<std::u16string> ids;
    ids.reserve(m_containers.size());
    for (const auto& [id, record] : m_containers) ids.push_back(id);
    return ids;
}

// Finds the record or registers a new, empty dictionary for the ID. A caller that must not create
// one uses findRecord instead.
ModelRegistry::ModelRegistryInfo& ModelRegistry::getContainerStruct(const std::u16string& id) {
    const Lock lock(m_mutex);
    if (ModelRegistryInfo* record = findRecord(id)) return *record;
    qe::zero::Model model = qe::zero::Model::create(boost::uuids::uuid{}, qe::zero::ModelConstellation{},
                                                    qe::zero::DefaultWorkQueueFactory{});
    Container container = Container::create(model, boost::uuids::uuid{});
    container->init();
    setupContainerStruct(model, container, id);
    // Looked up again rather than taken from the setup, since handlers have run in between.
    ModelRegistryInfo* record = findRecord(id);
    // A post-open handler may have closed the new record again.
    if (!record) throw std::logic_error("a dictionary was closed while it was being opened");
    return *record;
}

// Gives the record for a connection's dictionary and makes sure the connection has a part handler.
// A new record also gets context, listeners and data source from krddInit; a known one keeps what
// it has.
ModelRegistry::ModelRegistryInfo& ModelRegistry::getContainerStruct(const std::u16string& id,
                                                                    const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    // An empty connection names no package: refuse before anything is registered.
    if (!connection) foundation::core::except::throwMessage(krdd::messages::ConnectionIsEmpty());
    if (ModelRegistryInfo* record = findRecord(id)) {
        // Keeps the record alive during the steps below, even if something they set off closes the
        // dictionary.
        const std::shared_ptr<ModelRegistryInfo> hold = m_containers.find(id)->second;
        const Container& container = record->container;
        // A dictionary marked as removed that still has content is brought back when a connection
        // asks for it. An empty one stays removed.
        if (container && container->getIsRemoved() && !container->isEmpty()) {
            qe::zero::Transaction t = container->getModel()->beginTransaction(true);
            container->setIsRemoved(false);
            t.commit();
        }
        lifecycle::packageParts().registerPartHandler(connection);
        return *record;
    }
    ModelRegistryInfo& record = getContainerStruct(id);
    krddInit(id, record.model, record.container, connection);
    return record;
}

Container ModelRegistry::getContainer(const std::u16string& id) {
    const Lock lock(m_mutex);
    return getContainerStruct(id).container;
}

Container ModelRegistry::getContainer(const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    return getContainerStruct(getContainerID(connection), connection).container;
}

// The clipboard is an ordinary record under "!%clipboard", made empty on the first request.
Container ModelRegistry::getClipboard() {
    const Lock lock(m_mutex);
    return getContainer(clipboardID());
}

// Only looks and never registers: the name "abc" gives the container under "!abc" or an empty
// handle. The clipboard's name is refused, so its record cannot be reached as a named dictionary.
Container ModelRegistry::findNamedContainer(const std::u16string& name) const {
    const Lock lock(m_mutex);
    if (name == kClipboardName) return Container();
    const ModelRegistryInfo* record = findRecord(kNamePrefix + name);
    return record ? record->container : Container();
}

// Registers a model and its container as a new record. The pre-open event comes while the ID is
// not yet taken by it, the post-open event once the record can be found. Model and container are
// passed by value, so they live on whatever the handlers do.
void ModelRegistry::setupContainerStruct(qe::zero::Model model, Container container, const std::u16string& id) {
    const Lock lock(m_mutex);
    // A parsed part without a container gives an empty handle: nothing to register.
    if (!container || !model) qe::zero::reportException<qe0::messages::InvalidValue>();
    // A copy, because the caller's string may change or go away when the container gets its new ID
    // or a handler closes a record.
    const std::u16string key = id;
    m_eventMgr.notifyPreOpenInstance(key);
    // A model registered again after its close takes edits again.
    model->resumeEdits();
    auto record = std::make_shared<ModelRegistryInfo>(model, container);
    // A switch set while the ID had no record passes to the record.
    record->ignoreBusinessRule = m_rulesIgnoredWithoutRecord.erase(key) != 0;
    container->setID(key);
    // Replaces a record under the same key without any close event, which is why
    // setContainerStruct closes the old one first.
    m_containers[key] = std::move(record);
    ConnectionOrContainer opened(container);
    m_eventMgr.notifyPostOpenInstance(opened);
}

void ModelRegistry::setContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    // Refused before the old record is closed, so the registry stays as it was.
    if (!container || !model) qe::zero::reportException<qe0::messages::InvalidValue>();
    const std::u16string key = id;
    // Hands over the new model as the one to keep, so registering the same model again under its
    // ID does not end its edits.
    closeInstance(key, model.impl());
    setupContainerStruct(model, container, key);
}

void ModelRegistry::setContainer(const std::u16string& id, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    setContainerStruct(id, model, container);
}

// Registers first and connects second: krddInit adds listeners to the record, which must exist by
// then.
void ModelRegistry::setContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container,
                                       const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    const std::u16string key = id;
    setContainerStruct(key, model, container);
    krddInit(key, model, container, connection);
}

void ModelRegistry::setContainer(const krdd::DDConnection& connection, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    setContainerStruct(getContainerID(connection), model, container, connection);
}

void ModelRegistry::setBuiltinContainer(const std::u16string& id, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    setBuiltinContainerStruct(id, model, container);
}

// Registers under the file spec and then marks the container as shipping. The second record, under
// the name, is made by builtin_cache::cacheContainerInstance.
void ModelRegistry::setBuiltinContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    const std::u16string key = id;
    setContainerStruct(key, model, container);
    builtinInit(key, model, container);
}

// Writes context and ID in one transaction. The context decides which data source getDataSource
// finds for the container, so it must equal a source's type string.
void ModelRegistry::prepare(qe::zero::Model& model, Container& container, const std::string& context,
                            const std::u16string& containerID) {
    const Lock lock(m_mutex);
    qe::zero::Transaction t = model->beginTransaction(true);
    container->setContext(context);
    container->setID(containerID);
    // The hook may be empty. It runs inside the transaction, so what it sets is committed with the
    // context and the ID.
    if (const auto& initializeTransients = lifecycle::registryCollaborators().initializeTransients)
        initializeTransients(container);
    t.commit();
}

void ModelRegistry::krddInit(const std::u16string& id, qe::zero::Model& model, Container& container,
                             const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    const std::u16string key = id;
    // Done before the listeners are added, so they do not see these first writes as changes to the
    // dictionary.
    prepare(model, container, "dictionary", key);
    addDataSource(new KrddInterface);

    auto dirty = std::make_shared<DirtyListenerKRDD>(model, key);
    model->addDeepListener(dirty);
    // The model already holds the listener. If the record has one of that name, registerListener
    // takes the newcomer off the model again, so changes are not reported twice.
    registerListener(key, dirty, kDirtyListenerName);

    auto change = std::make_shared<ChangeListener>(container);
    container->getModel()->addDeepListener(change);
    registerListener(key, change, kChangeListenerName);

    // Hands the connection the handler through which saveDictionaryPart later saves the part.
    lifecycle::packageParts().registerPartHandler(connection);
}

// Adds neither listeners nor a part handler, so edits to a shipping dictionary are not tracked
// here. The container's ID becomes "!" and the file spec, although the record stays under the bare
// file spec.
void ModelRegistry::builtinInit(const std::u16string& id, qe::zero::Model& model, Container& container) {
    const Lock lock(m_mutex);
    prepare(model, container, "shipping_dictionary", kNamePrefix + id);
    addDataSource(new BuiltinInterface);
}

void ModelRegistry::deleteModelInstance(const std::u16string& id) { closeInstance(id, nullptr); }

// Closes the record under the ID and tells the handlers before and after; an unknown ID does
// nothing. The kept model, if given, stays open for edits because the caller registers it again at
// once.
void ModelRegistry::closeInstance(const std::u16string& id, const qe::zero::Model::Impl* kept) {
    const Lock lock(m_mutex);
    const std::u16string key = id;
    const auto it = m_containers.find(key);
    if (it == m_containers.end()) return;
    // Keeps the record, and with it model and container, alive after the erase until the
    // post-close handlers have run.
    const std::shared_ptr<ModelRegistryInfo> hold = it->second;
    ConnectionOrContainer closing(hold->container);
    m_eventMgr.notifyPreCloseInstance(closing);
    // A pre-close handler may have replaced the record; erase only this one.
    const auto again = m_containers.find(key);
    if (again != m_containers.end() && again->second == hold) m_containers.erase(again);
    // Handles that scripts and wrappers still hold keep the model alive;
    // without this their edits would be taken and never reach a file. A
    // shipping dictionary is registered under two IDs: it stays open while
    // either holds it.
    const qe::zero::Model model = hold->model;
    // Compares the models themselves, not the IDs. Closing "!Corvenna" while the file spec's
    // record still holds the same model gives true, so the model goes on taking edits; closing the
    // second record ends them.
    const bool stillHeld = std::any_of(m_containers.begin(), m_containers.end(),
                                       [&](const auto& entry) { return entry.second->model.impl() == model.impl(); });
    if (model.impl() && model.impl() != kept && !stillHeld) model->endEdits();
    // Sent after the erase, so handlers get only the ID and no longer find this record.
    m_eventMgr.notifyPostCloseInstance(key);
}

void ModelRegistry::deleteModelInstance(const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    deleteModelInstance(getContainerID(connection));
}

// Drops the records without open or close events and without ending edits. The shipping
// dictionaries still count as loaded, so getInstance does not load them again; BuiltinMgr reads
// one when it is next asked for by name.
void ModelRegistry::removeAllInstances() {
    const Lock lock(m_mutex);
    m_containers.clear();
}

bool ModelRegistry::hasDataSource(const std::string& type) const {
    const Lock lock(m_mutex);
    return m_dataSources.count(type) != 0;
}

std::shared_ptr<DataSourceInterface> ModelRegistry::getDataSource(const std::string& type) const {
    const Lock lock(m_mutex);
    const auto it = m_dataSources.find(type);
    return it == m_dataSources.end() ? nullptr : it->second;
}

// Goes by the container's context: one prepared by krddInit has "dictionary" and gives the
// KrddInterface. An empty container or a context without a source gives null.
std::shared_ptr<DataSourceInterface> ModelRegistry::getDataSource(const Container& container) const {
    const Lock lock(m_mutex);
    if (!container) return nullptr;
    return getDataSource(container->getContext());
}

// Takes ownership of the pointer. There is one source per type, so the new one that each krddInit
// adds replaces the one before; a caller that holds the old one keeps it alive.
void ModelRegistry::addDataSource(DataSourceInterface* source) {
    const Lock lock(m_mutex);
    std::shared_ptr<DataSourceInterface> owned(source);
    if (!owned) return;
    m_dataSources[owned->getDataSourceType()] = std::move(owned);
}

// Reads the record's switch when there is one, else the set of IDs switched without a record. It
// registers nothing.
bool ModelRegistry::getIgnoreBusinessRule(const std::u16string& id) const {
    const Lock lock(m_mutex);
    if (const ModelRegistryInfo* record = findRecord(id)) return record->ignoreBusinessRule;
    return m_rulesIgnoredWithoutRecord.count(id) != 0;
}

void ModelRegistry::setIgnoreBusinessRule(const std::u16string& id, bool ignore) {
    const Lock lock(m_mutex);
    // A dictionary that is not registered keeps its switch here: setting it
    // must not register an empty dictionary under its ID.
    if (ModelRegistryInfo* record = findRecord(id)) {
        record->ignoreBusinessRule = ignore;
    } else if (ignore) {
        m_rulesIgnoredWithoutRecord.insert(id);
    } else {
        m_rulesIgnoredWithoutRecord.erase(id);
    }
}

// The caller must have added the listener to the model already; here it is only filed in the
// record under its name. An unknown ID gets an empty dictionary, even when the listener is null.
void ModelRegistry::registerListener(const std::u16string& id, std::shared_ptr<qe::zero::Listener> listener,
                                     const std::string& name) {
    const Lock lock(m_mutex);
    ModelRegistryInfo& record = getContainerStruct(id);
    if (!listener) return;
    if (record.listeners.count(name) != 0) {
        // The record keeps its listener; the newcomer must not stay on the model either.
        if (record.listeners.at(name) != listener) detach(record.model, listener);
        // The first listener under a name stays. Passing that same listener a second time changes
        // nothing and leaves it on the model.
        return;
    }
    record.listeners.emplace(name, std::move(listener));
}

void ModelRegistry::registerListener(const krdd::DDConnection& connection, std::shared_ptr<qe::zero::Listener> listener,
                                     const std::string& name) {
    const Lock lock(m_mutex);
    registerListener(getContainerID(connection), std::move(listener), name);
}

void ModelRegistry::unregisterListener(const std::u16string& id, const std::string& name) {
    const Lock lock(m_mutex);
    ModelRegistryInfo* record = findRecord(id);
    if (!record) return;
    const auto it = record->listeners.find(name);
    if (it == record->listeners.end()) return;
    // Moved out before the entry is erased, so the listener outlives its removal from the model,
    // and the record no longer lists it by then.
    const std::shared_ptr<qe::zero::Listener> listener = std::move(it->second);
    record->listeners.erase(it);
    detach(record->model, listener);
}

void ModelRegistry::unregisterListener(const krdd::DDConnection& connection, const std::string& name) {
    const Lock lock(m_mutex);
    unregisterListener(getContainerID(connection), name);
}

// Takes all listeners off the model and ends the change tracking, while the record itself stays
// registered. An unknown ID does nothing.
void ModelRegistry::unregisterAllListeners(const std::u16string& id) {
    const Lock lock(m_mutex);
    ModelRegistryInfo* record = findRecord(id);
    if (!record) return;
    auto listeners = std::move(record->listeners);
    record->listeners.clear();
    for (auto& [name, listener] : listeners) detach(record->model, listener);
    KESInfo& kes = record->kes;
    // The workspace is destroyed before the change tracking model. The handles are then reset in
    // either case, so getKESForContainer gives empty ones afterwards.
    if (kes.workspace) {
        kes.workspace->destroy();
        if (kes.changeTrackingModel) kes.changeTrackingModel->destroy();
    }
    kes.workspace = kes::Workspace();
    kes.changeTrackingModel.reset();
}

void ModelRegistry::unregisterAllListeners(const krdd::DDConnection& connection) {
    const Lock lock(m_mutex);
    unregisterAllListeners(getContainerID(connection));
}

// The reference points into the record and is valid only while that record lives. An unknown ID
// gets an empty dictionary first.
ModelRegistry::KESInfo& ModelRegistry::getKESForContainer(const std::u16string& id) {
    const Lock lock(m_mutex);
    return getContainerStruct(id).kes;
}

void ModelRegistry::freezeContainer(const std::u16string& id) {
    const Lock lock(m_mutex);
    ModelRegistryInfo& record = getContainerStruct(id);
    // One freezer per model is enough: when another record of the same model holds one, this
    // record gets none.
    if (isFrozen(record.container)) return;
    std::unique_ptr<qe::zero::Model::Freezer> freezer = record.container->getModel()->freeze();
    // After the swap the local variable holds the record's former freezer, if any, which goes only
    // once the new one is in place.
    record.freezer.swap(freezer);
}

// Lets go of this record's freezer only. If a shipping dictionary was frozen through its name ID,
// thawing it through its file spec changes nothing, because that record holds no freezer.
void ModelRegistry::thawContainer(const std::u16string& id) {
    const Lock lock(m_mutex);
    ModelRegistryInfo* record = findRecord(id);
    if (!record || !isFrozen(record->container)) return;
    // The local variable ends the freezer at the end of the function, while the registry's lock is
    // still held.
    std::unique_ptr<qe::zero::Model::Freezer> freezer = std::move(record->freezer);
}

void ModelRegistry::addHandler(VelmarkEventHandler* handler) {
    const Lock lock(m_mutex);
    m_eventMgr.addHandler(handler);
}

void ModelRegistry::removeHandler(VelmarkEventHandler* handler) {
    const Lock lock(m_mutex);
    m_eventMgr.removeHandler(handler);
}

// The reference is used after the registry's lock is released; the event manager guards its list
// with a lock of its own.
VelmarkEventMgr& ModelRegistry::getVelmarkEventMgrRef() {
    const Lock lock(m_mutex);
    return m_eventMgr;
}

}  // namespace velmark::data
