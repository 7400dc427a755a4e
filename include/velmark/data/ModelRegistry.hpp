#pragma once
// The process-wide table of open dictionaries. Every dictionary the library
// works on (read from a package file, a shipping dictionary, one cached under
// a name, the clipboard) is a model whose root is a Container, kept in one
// record under its container ID:
//   - the file spec of the package file that holds its part,
//   - "!" followed by a name for shipping and cached dictionaries,
//   - "!%clipboard" for the clipboard.
// Registering sends pre-open (ID) then post-open (container); closing sends
// pre-close (container) then post-close (ID); registering under an ID in use
// closes the old record first. Safe from several threads at once: every call
// holds the registry's lock (events and callbacks run inside it, and may call
// the registry again); a record handed out is used by one thread at a time.
//
// Operations that reach a record by ID create an empty, initialised
// dictionary for an ID that is not registered (with its open events), where a
// caller relies on that: getContainer(id), getClipboard(), registerListener,
// getKESForContainer, freezeContainer. Pure lookups and removals never create
// one: hasModelInstance, getIgnoreBusinessRule, unregisterListener,
// unregisterAllListeners, thawContainer, findNamedContainer; nor does
// setIgnoreBusinessRule, which keeps the switch of an unregistered ID apart
// and hands it to the record registered under that ID later.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kes/Repository.hpp"
#include "krdd/DDConnection.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/DictionaryEvents.hpp"
#include "velmark/data/Handles.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API ModelRegistry {
public:
    // The change tracking of one dictionary (see ModelServices).
    struct KESInfo {
        qe::zero::Model changeTrackingModel;
        kes::Workspace workspace;
        // The tip when tracking started: undo stops there.
        kes::Commit baseline;
    };

    // The record of one open dictionary. When its last owner lets go it
    // releases, in order: its listeners (each detached from the model), the
    // freezer (the model thaws), the change tracking, the container, the model.
    struct VELMARK_API ModelRegistryInfo {
        ModelRegistryInfo(qe::zero::Model model, Container container);
        ~ModelRegistryInfo();
        ModelRegistryInfo(const ModelRegistryInfo&) = delete;
        ModelRegistryInfo& operator=(const ModelRegistryInfo&) = delete;

        qe::zero::Model model;
        Container container;
        KESInfo kes;
        bool ignoreBusinessRule = false;
        std::unique_ptr<qe::zero::Model::Freezer> freezer;
        std::unordered_map<std::string, std::shared_ptr<qe::zero::Listener>> listeners;
    };

    // The registry; the first call also loads the shipping dictionaries (once:
    // a loading that throws is not tried again). Every call fetches the
    // versioning manager, which creates it on the first.
    static ModelRegistry* getInstance();
    // The registry without the versioning manager and the shipping dictionaries.
    static ModelRegistry* getInstanceNoInit();

    virtual ~ModelRegistry();
    ModelRegistry(const ModelRegistry&) = delete;
    ModelRegistry& operator=(const ModelRegistry&) = delete;

    bool isEmpty() const;
    bool hasModelInstance(const std::u16string& id) const;
    // By the connection's container ID (closure scan; its failures pass on).
    bool hasModelInstance(const krdd::DDConnection& connection) const;
    // The file spec of the closure member holding the dictionary part, else
    // the connection's own; the empty text for a connection without a file spec.
    std::u16string getContainerID(const krdd::DDConnection& connection) const;
    std::vector<std::u16string> getAllContainerIDs() const;

    // The record; an unregistered ID first gets an empty dictionary.
    ModelRegistryInfo& getContainerStruct(const std::u16string& id);
    // Opening through a package connection: a registered record is un-removed
    // (when not empty) and gets a new part handler; otherwise an empty
    // dictionary is registered and prepared for the package (krddInit).
    ModelRegistryInfo& getContainerStruct(const std::u16string& id, const krdd::DDConnection& connection);
    Container getContainer(const std::u16string& id);
    Container getContainer(const krdd::DDConnection& connection);
    // The clipboard dictionary, created empty on first use.
    Container getClipboard();
    // The dictionary registered under "!" followed by `name`, for names read
    // from files (referenced containers): an empty handle when none is
    // registered (nothing is created) and for the clipboard's name, whose
    // record is private to the registry.
    Container findNamedContainer(const std::u16string& name) const;

    // Registers the pair under `id` (pre-open, record, ID set, post-open),
    // replacing any record stored there without closing it. An empty model
    // or container is refused ("InvalidValue") before any event; the
    // registering operations below refuse it before closing anything.
    void setupContainerStruct(qe::zero::Model model, Container container, const std::u16string& id);
    // Closes a record of `id` first, then registers.
    void setContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container);
    void setContainer(const std::u16string& id, qe::zero::Model& model, Container& container);
    // The same, then prepared for the package (krddInit).
    void setContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container,
                            const krdd::DDConnection& connection);
    void setContainer(const krdd::DDConnection& connection, qe::zero::Model& model, Container& container);
    // The same, then prepared as a shipping dictionary (builtinInit).
    void setBuiltinContainer(const std::u16string& id, qe::zero::Model& model, Container& container);
    void setBuiltinContainerStruct(const std::u16string& id, qe::zero::Model& model, Container& container);
    // Context "dictionary", ID, transients (one transaction, rolled back on
    // failure); the "dictionary" source; the dirty and change listeners; a
    // part handler for the connection. A later step's failure keeps the earlier ones.
    void krddInit(const std::u16string& id, qe::zero::Model& model, Container& container,
                  const krdd::DDConnection& connection);
    // Context "shipping_dictionary", ID "!" + id, transients (one
    // transaction); the "shipping_dictionary" source. No listener, no handler.
    void builtinInit(const std::u16string& id, qe::zero::Model& model, Container& container);

    // Pre-close, erase, post-close; nothing at all for an unregistered ID. A
    // throwing pre-close handler leaves the record registered. A model that
    // no record holds any more is ended for edits ("ModelDestroyed" for every
    // setter, create and transaction) while its elements stay readable,
    // until it is registered again.
    void deleteModelInstance(const std::u16string& id);
    void deleteModelInstance(const krdd::DDConnection& connection);
    // Empties the table without events.
    void removeAllInstances();

    bool hasDataSource(const std::string& type) const;
    // Empty for a type that is not registered (and for an empty container).
    std::shared_ptr<DataSourceInterface> getDataSource(const std::string& type) const;
    std::shared_ptr<DataSourceInterface> getDataSource(const Container& container) const;
    // Takes ownership; replaces the source of the same type.
    void addDataSource(DataSourceInterface* source);

    // For an unregistered ID, what was last set for it (false when nothing was).
    bool getIgnoreBusinessRule(const std::u16string& id) const;
    void setIgnoreBusinessRule(const std::u16string& id, bool ignore);

    // Keeps the first listener of a name: a second one under a name in use is
    // detached from the dictionary's model and dropped.
    void registerListener(const std::u16string& id, std::shared_ptr<qe::zero::Listener> listener,
                          const std::string& name);
    void registerListener(const krdd::DDConnection& connection, std::shared_ptr<qe::zero::Listener> listener,
                          const std::string& name);
    // Detaches the named listener from the model and drops it; nothing when absent.
    void unregisterListener(const std::u16string& id, const std::string& name);
    void unregisterListener(const krdd::DDConnection& connection, const std::string& name);
    // Drops every listener, then ends change tracking (workspace and
    // change-tracking model destroyed).
    void unregisterAllListeners(const std::u16string& id);
    void unregisterAllListeners(const krdd::DDConnection& connection);

    KESInfo& getKESForContainer(const std::u16string& id);

    // Freezes the dictionary's model unless it is frozen already (possibly
    // through another record of the same model).
    void freezeContainer(const std::u16string& id);
    // Releases this record's freezer; a model frozen through another record stays frozen.
    void thawContainer(const std::u16string& id);

    void addHandler(VelmarkEventHandler* handler);
    void removeHandler(VelmarkEventHandler* handler);
    VelmarkEventMgr& getVelmarkEventMgrRef();

private:
    ModelRegistry();
    static void init();
    ModelRegistryInfo* findRecord(const std::u16string& id) const;
    // deleteModelInstance, leaving `kept` (the model about to be registered
    // again under the ID) open for edits.
    void closeInstance(const std::u16string& id, const qe::zero::Model::Impl* kept);
    // Prepares a dictionary's container in one transaction of its model.
    void prepare(qe::zero::Model& model, Container& container, const std::string& context,
                 const std::u16string& containerID);

    std::unordered_map<std::u16string, std::shared_ptr<ModelRegistryInfo>> m_containers;
    std::unordered_map<std::string, std::shared_ptr<DataSourceInterface>> m_dataSources;
    std::unordered_set<std::u16string> m_rulesIgnoredWithoutRecord;
    VelmarkEventMgr m_eventMgr;
    bool m_shippingLoaded = false;
    mutable std::recursive_mutex m_mutex;

    static ModelRegistry* instance_p;
    static std::once_flag initialized;
};

}  // namespace velmark::data
