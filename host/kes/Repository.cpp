// Repository, branch, commit and workspace elements.

#include "kes/Repository.hpp"

#include "Recorder.hpp"
#include "Schema.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Transaction.hpp"

namespace kes {

using qe::zero::Model;
using qe::zero::Transaction;

namespace {
[[noreturn]] void refuse() { qe::zero::reportException<::qe0::messages::InvalidValue>(); }
}  // namespace

// ---- handles ----

#define KES_DEFINE_HANDLE(X, Base, field)                                    \
    X::X(Impl* impl) noexcept : Base(impl) {}                                \
    X::Impl* X::impl() const noexcept { return static_cast<Impl*>(m_impl); } \
    qe::zero::meta::Class X::metaClass() { return detail::schema().field; }  \
    qe::zero::meta::Class X::Impl::getMetaClass() const { return detail::schema().field; }

// Both class lookups that the macro defines go through `detail::schema()`, so the first one to run
// registers all the meta-classes.
KES_DEFINE_HANDLE(Repository, qe::zero::ModelElement, repository)
KES_DEFINE_HANDLE(LocalRepository, Repository, localRepository)
KES_DEFINE_HANDLE(Branch, qe::zero::ModelElement, branch)
KES_DEFINE_HANDLE(Commit, qe::zero::ModelElement, commit)
KES_DEFINE_HANDLE(Workspace, qe::zero::ModelElement, workspace)

#undef KES_DEFINE_HANDLE

// ---- Repository ----

LocalRepository LocalRepository::create(const Model& model, const boost::uuids::uuid& uuid) {
    if (!model) qe::zero::reportException<::qe0::messages::ModelDestroyed>();
    // The repository and its first branch and commit are made in one transaction, so none of them
    // is committed without the others.
    Transaction t = model->beginTransaction(true);
    LocalRepository repository = qe::zero::createElement<LocalRepository>(model, uuid);
    repository->init();
    t.commit();
    return repository;
}

void Repository::Impl::init() {
    Model model = getModel();
    Branch branch = qe::zero::createElement<Branch>(model);
    // The root commit has no parent and no changes. It stands for the state before any recording,
    // and `canUndo` stops at it because it has no parent.
    branch->append(Commit::Impl::make(model, Commit(), nullptr));
    modifying();
    head = branch;
}

Workspace Repository::Impl::createWorkspace(const Model& tracked) {
    // The repository's own model cannot be tracked, since storing a commit changes that model and
    // would itself be recorded. An open transaction is refused because the recorder copies the
    // current values as committed state.
    if (!tracked || tracked == getModel() || tracked->isInTransaction() || !isValid()) refuse();
    // One workspace may record at a time; one that has stopped recording does not block a new one.
    for (const Workspace& w : workspaces)
        if (w && w->isRecording()) refuse();
    Model model = getModel();
    Transaction t = model->beginTransaction(true);
    Workspace workspace = qe::zero::createElement<Workspace>(model);
    modifying();
    workspaces.push_back(workspace);
    workspace->start(Repository(this), tracked);
    t.commit();
    return workspace;
}

// Called by a workspace that is being destroyed. It returns right after the erase, which
// invalidates the iterator.
void Repository::Impl::forgetWorkspace(const Workspace::Impl* workspace) {
    for (auto it = workspaces.begin(); it != workspaces.end(); ++it) {
        if (it->impl() == workspace) {
            modifying();
            workspaces.erase(it);
            return;
        }
    }
}

void Repository::Impl::doDestroy(bool flag1, bool flag2) {
    // Works on a copy, because each workspace destroyed calls `forgetWorkspace` and so erases
    // itself from `workspaces` during the loop.
    const std::vector<Workspace> held = workspaces;
    for (const Workspace& w : held) destroyRecursively(w, flag1, false, flag2);
    destroyRecursively(head, flag1, false, flag2);
    FieldsElement::doDestroy(flag1, flag2);
}

// ---- Branch ----

Commit Branch::Impl::getNext(const Commit& commit) const {
    // Without this test a null commit would match the root, whose parent is null as well. The
    // search walks back from the tip: on the line R, A, B, asking for A gives B, and asking for B
    // gives nothing.
    if (commit.isNull()) return {};
    for (Commit c = tip; c; c = c->getParent())
        if (c->getParent() == commit) return c;
    return {};
}

// Makes `commit` the tip and destroys what followed its parent. On the line R, A, B, C, a commit
// with parent A drops C and B. With the tip as parent, the walk stops at once and drops nothing.
void Branch::Impl::append(const Commit& commit) {
    const Commit parent = commit->getParent();
    std::vector<Commit> dropped;
    Commit c = tip;
    for (; c && !(c == parent); c = c->getParent()) dropped.push_back(c);
    // A parent off the line (none for the root) leaves the line's commits alone.
    if (parent.isNull() || !(c == parent)) dropped.clear();
    // Destruction waits until the walk is over, since the walk reads each commit's parent.
    for (const Commit& d : dropped) d->destroy();
    modifying();
    tip = commit;
}

void Branch::Impl::doDestroy(bool flag1, bool flag2) {
    std::vector<Commit> line;
    // The line is collected first because it can be followed only through the parents of commits
    // that still exist.
    for (Commit c = tip; c; c = c->getParent()) line.push_back(c);
    for (const Commit& c : line) destroyRecursively(c, flag1, false, flag2);
    FieldsElement::doDestroy(flag1, flag2);
}

// ---- Commit ----

const ChangeSet& Commit::Impl::getChanges() const noexcept {
    // A static object, so that a commit without changes, such as the root, can still return a
    // reference.
    static const ChangeSet kNothing;
    return changes ? *changes : kNothing;
}

// Only creates the commit; it joins a line when the caller passes it to `Branch::Impl::append`. It
// needs an open transaction from the caller.
Commit Commit::Impl::make(const Model& model, const Commit& parent, std::shared_ptr<const ChangeSet> changes) {
    Commit commit = qe::zero::createElement<Commit>(model);
    commit->modifying();
    commit->parent = parent;
    commit->changes = std::move(changes);
    return commit;
}

// ---- Workspace ----

Workspace::Impl::Impl(const Model& model, const boost::uuids::uuid& uuid) : FieldsElement(model, uuid) {}

Workspace::Impl::~Impl() {
    m_refCount.store(REFCOUNT_DELETING);
    m_recorder.reset();
}

// The workspace starts at the tip of the head branch, taking the tracked model's present state as
// the state of that commit.
void Workspace::Impl::start(const Repository& owner, const Model& tracked) {
    modifying();
    repository = owner;
    branch = owner->getHead();
    ctx = branch ? branch->getTip() : Commit();
    auto recorder = std::make_unique<detail::Recorder>(*this, tracked);
    recorder->start();
    // Stored only once started: if `start` throws, the local pointer destroys the recorder and the
    // workspace counts as not recording.
    m_recorder = std::move(recorder);
}

Model Workspace::Impl::getTrackedModel() const { return isRecording() ? m_recorder->tracked() : Model(); }

bool Workspace::Impl::isRecording() const noexcept { return m_recorder && m_recorder->isRecording(); }

// Uses `m_recorder` unchecked, so `isRecording` has to be tested first, as both callers do.
bool Workspace::Impl::trackedInTransaction() const { return m_recorder->tracked()->isInTransaction(); }

bool Workspace::Impl::canUndo() const {
    if (!isRecording() || trackedInTransaction()) return false;
    // `m_floor` marks a commit after which a change went unrecorded; stepping back from there
    // would apply a change set to a model that no longer matches it.
    if (!ctx || ctx == m_floor || !ctx->getParent()) return false;
    return ctx->getChanges().reversible;
}

bool Workspace::Impl::canRedo() const {
    if (!isRecording() || trackedInTransaction() || m_staleRedo || !ctx || !branch) return false;
    return static_cast<bool>(branch->getNext(ctx));
}

bool Workspace::Impl::undo() {
    if (!canUndo()) return false;
    // Undo applies the current commit's earlier side and moves to its parent, while redo applies
    // the next commit's later side and moves to that commit. On the line A, B, undo at B and redo
    // at A both apply B.
    return step(ctx->getParent(), ctx, Side::Before);
}

bool Workspace::Impl::redo() {
    if (!canRedo()) return false;
    Commit next = branch->getNext(ctx);
    return step(next, next, Side::After);
}

bool Workspace::Impl::step(Commit target, Commit applied, Side side) {
    // Holds a reference to this workspace, so that it outlives the calls made during the step.
    Workspace keep(this);
    // The move along the line is undone with the model's change if that fails.
    Transaction t = getModel()->beginTransaction(true);
    modifying();
    ctx = target;
    {
        detail::Recorder& recorder = *m_recorder;
        // Applying the set commits on the tracked model, which calls the listener. Without this
        // scope the step would be recorded as a new commit on `target`, and `append` would drop
        // the commits that redo needs.
        detail::Recorder::ApplyingScope scope(recorder);
        applyChangeSet(
            recorder.tracked(), applied->getChanges(), side,
            [&recorder](const std::vector<boost::uuids::uuid>& recreated) { return recorder.referrersOf(recreated); });
    }
    t.commit();
    return true;
}

// Runs after the tracked model has committed, so a failure here cannot take that change back.
// After an undo, `ctx` lies behind the tip, and appending to it drops the commits that could have
// been redone.
void Workspace::Impl::record(std::shared_ptr<const ChangeSet> changes) {
    try {
        if (!branch || !ctx) refuse();
        Model model = getModel();
        Transaction t = model->beginTransaction(true);
        Commit commit = Commit::Impl::make(model, ctx, std::move(changes));
        branch->append(commit);
        modifying();
        ctx = commit;
        t.commit();
    } catch (...) {
        // The model went on without history: undo must not cross this point,
        // and what redo could reach predates it.
        m_floor = ctx;
        // Redo stays refused until a later commit is recorded.
        m_staleRedo = true;
        throw;
    }
    m_staleRedo = false;
}

void Workspace::Impl::doDestroy(bool flag1, bool flag2) {
    // Leaves the repository's list first, so that the list does not keep a destroyed workspace.
    if (repository) repository->forgetWorkspace(this);
    FieldsElement::doDestroy(flag1, flag2);
}

void Workspace::Impl::basicDisassociateAll() {
    // Destroying the recorder stops it, which detaches its listener from the tracked model.
    m_recorder.reset();
    m_floor.reset();
    FieldsElement::basicDisassociateAll();
}

}  // namespace kes
