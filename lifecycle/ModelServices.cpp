/*
 * Gives each dictionary, named by its ID, an undo history that can be started, stopped and stepped
 * through, and passes freeze and thaw on to the registry. The state lives in the registry's
 * KESInfo for that ID: a separate change-tracking model, a workspace over the container's model
 * and a baseline commit. A set workspace is what marks a dictionary as tracked. Undo and redo
 * therefore do nothing until tracking has been started, and again after it is stopped.
 */
#include "velmark/data/ModelServices.hpp"

#include "kes/Repository.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"

namespace velmark::data {

namespace {

// The ignore-business-rule switch of one dictionary, on for the scope's life.
class SuspendedRules {
public:
    SuspendedRules(ModelRegistry& registry, const std::u16string& id) : m_registry(registry), m_id(id) {
        m_registry.setIgnoreBusinessRule(m_id, true);
    }
    // Runs on exceptions too, so a failing undo or redo cannot leave the rules off. It sets false
    // rather than the earlier value, so scopes for one ID must not nest.
    ~SuspendedRules() { m_registry.setIgnoreBusinessRule(m_id, false); }
    SuspendedRules(const SuspendedRules&) = delete;
    SuspendedRules& operator=(const SuspendedRules&) = delete;

private:
    ModelRegistry& m_registry;
    // Held by reference: the caller's string must outlive the scope.
    const std::u16string& m_id;
};

// The workspace of a tracked dictionary; empty for an unregistered ID, which
// has nothing to undo (no dictionary is made for it).
kes::Workspace trackedWorkspace(ModelRegistry& registry, const std::u16string& id) {
    if (!registry.hasModelInstance(id)) return {};
    return registry.getKESForContainer(id).workspace;
}

}  // namespace

void ModelServices::startChangeTracking(const std::u16string& id) {
    ModelRegistry& registry = *ModelRegistry::getInstance();
    // Starting again discards the earlier history.
    if (registry.getKESForContainer(id).workspace) stopChangeTracking(id);
    ModelRegistry::KESInfo& kes = registry.getKESForContainer(id);
    kes.changeTrackingModel = qe::zero::Model::create(boost::uuids::uuid{}, qe::zero::ModelConstellation{},
                                                      qe::zero::DefaultWorkQueueFactory{});
    const kes::LocalRepository repository = kes::LocalRepository::create(kes.changeTrackingModel, boost::uuids::uuid{});
    kes.workspace = repository->createWorkspace(registry.getContainer(id)->getModel());
    // The tip at this moment becomes the floor below which undo() will not go.
    kes.baseline = repository->getHead()->getTip();
}

void ModelServices::stopChangeTracking(const std::u16string& id) {
    ModelRegistry& registry = *ModelRegistry::getInstance();
    if (!trackedWorkspace(registry, id)) return;
    ModelRegistry::KESInfo& kes = registry.getKESForContainer(id);
    // The baseline commit is an element of the change-tracking model and goes with it.
    kes.workspace->destroy();
    if (kes.changeTrackingModel) kes.changeTrackingModel->destroy();
    // Clearing the workspace makes a second stop return early.
    kes = ModelRegistry::KESInfo{};
}

void ModelServices::undo(const std::u16string& id) {
    ModelRegistry& registry = *ModelRegistry::getInstance();
    const kes::Workspace workspace = trackedWorkspace(registry, id);
    if (!workspace) return;
    const kes::Commit baseline = registry.getKESForContainer(id).baseline;
    SuspendedRules suspended(registry, id);
    // At the baseline a further call changes nothing, even if canUndo() still holds.
    if (workspace->canUndo() && !(workspace->getCtx() == baseline)) workspace->undo();
}

void ModelServices::redo(const std::u16string& id) {
    ModelRegistry& registry = *ModelRegistry::getInstance();
    const kes::Workspace workspace = trackedWorkspace(registry, id);
    if (!workspace) return;
    SuspendedRules suspended(registry, id);
    if (workspace->canRedo()) workspace->redo();
}

void ModelServices::freeze(const std::u16string& id) { ModelRegistry::getInstance()->freezeContainer(id); }

void ModelServices::thaw(const std::u16string& id) { ModelRegistry::getInstance()->thawContainer(id); }

}  // namespace velmark::data
