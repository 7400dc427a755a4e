#pragma once
// A small versioned repository that gives one tracked model undo and redo
// over its committed transactions.
//
// The repository, its head branch, the branch's commits and the workspace
// are elements of a model of their own (the change-tracking model), so they
// are destroyed like any element (ModelElement::Impl::destroy) and go when
// that model goes. Their meta-classes are "kes.Repository" (abstract),
// "kes.LocalRepository", "kes.Branch", "kes.Commit" and "kes.Workspace".
//
// History is one line of commits on the head branch, each naming its parent;
// the first commit (the root) records nothing and is the tip when the
// repository is made. A workspace over a tracked model turns every committed
// outermost transaction of that model into one commit after its current
// commit (getCtx): a new commit drops the commits that redo could still have
// reached. Undo applies the inverse of the current commit and moves to its
// parent; redo re-applies the next commit of the line. The workspace's own
// undo and redo transactions are not recorded: they move along the line
// instead, so redo stays possible after undo.
//
// Old values come from the workspace's own copy of the tracked model's
// committed state, taken when the workspace starts and kept in step with
// each commit: change reports name what changed, the copy gives what it was
// (the framework's undo records are gone by the time a commit is reported).
// The copy costs memory and a full read of the model at start; each commit
// then costs what it touched. Undoing a destruction also scans the copy once
// for references that still name the destroyed elements.
// A transaction that changed nothing in the end (every change reverted, or
// only a keyed collection re-filed as it was) makes no commit.

#include <memory>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "kes/ChangeSet.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"

namespace kes {

#define KES_DECLARE_HANDLE(X, Base)                          \
    class X : public Base {                                  \
    public:                                                  \
        class Impl;                                          \
        X() noexcept = default;                              \
        explicit X(Impl* impl) noexcept;                     \
        Impl* impl() const noexcept;                         \
        Impl* operator->() const noexcept { return impl(); } \
        static qe::zero::meta::Class metaClass();            \
    };

KES_DECLARE_HANDLE(Repository, qe::zero::ModelElement)
KES_DECLARE_HANDLE(Branch, qe::zero::ModelElement)
KES_DECLARE_HANDLE(Commit, qe::zero::ModelElement)
KES_DECLARE_HANDLE(Workspace, qe::zero::ModelElement)

#undef KES_DECLARE_HANDLE

// A repository kept in memory, in its change-tracking model.
class LocalRepository : public Repository {
public:
    class Impl;
    LocalRepository() noexcept = default;
    explicit LocalRepository(Impl* impl) noexcept;
    Impl* impl() const noexcept;
    Impl* operator->() const noexcept { return impl(); }
    static qe::zero::meta::Class metaClass();

    // A new repository in `model` (nil UUID: a fresh identity) with its head
    // branch and root commit, made in one transaction of `model`.
    static LocalRepository create(const qe::zero::Model& model, const boost::uuids::uuid& uuid = {});
};

namespace detail {

class Recorder;

// An element whose own state is the struct F, recorded whole (stored index 1)
// before any of its fields changes, so a roll-back of the change-tracking
// model restores it exactly. Destruction empties the fields, which breaks
// the handle cycles between these elements.
template <class F>
class FieldsElement : public qe::zero::ModelElement::Impl, protected F {
public:
    FieldsElement(const qe::zero::Model& model, const boost::uuids::uuid& uuid)
        : qe::zero::ModelElement::Impl(model, uuid) {}
    ~FieldsElement() override { m_refCount.store(REFCOUNT_DELETING); }

    struct FieldsStorage : Storage {
        using Storage::Storage;
        F saved;
    };
    std::unique_ptr<Storage> createStorage() const override {
        return std::make_unique<FieldsStorage>(identifier(), getModel(), getMetaClass(), 2);
    }
    void copyValue(Storage& storage, std::uint32_t index) const override {
        if (index == 1) static_cast<FieldsStorage&>(storage).saved = static_cast<const F&>(*this);
    }
    void copyStateFromStorage(const Storage& storage) override {
        if (storage.hasMark(1)) static_cast<F&>(*this) = static_cast<const FieldsStorage&>(storage).saved;
    }
    void basicDisassociateAll() override {
        static_cast<F&>(*this) = F{};
        qe::zero::ModelElement::Impl::basicDisassociateAll();
    }

protected:
    // Inside a transaction of the element's model, before a field changes.
    void modifying() { notifyModifying(1); }
};

struct RepositoryFields {
    Branch head;
    std::vector<Workspace> workspaces;
};
struct BranchFields {
    Commit tip;
};
struct CommitFields {
    Commit parent;
    std::shared_ptr<const ChangeSet> changes;
};
struct WorkspaceFields {
    Repository repository;
    Branch branch;
    Commit ctx;
};

}  // namespace detail

class Repository::Impl : public detail::FieldsElement<detail::RepositoryFields> {
public:
    using FieldsElement::FieldsElement;
    qe::zero::meta::Class getMetaClass() const override;

    // The branch that new commits go to; empty once the repository is destroyed.
    Branch getHead() const { return head; }

    // A workspace that records the committed transactions of `tracked` on the
    // head branch, starting at its tip. Refused with "qe0:messages"
    // "InvalidValue" for an empty or destroyed model, for the repository's
    // own model (it would record its own commits), while `tracked` has an
    // open transaction (its state is not final), and while another workspace
    // of this repository still records (they would share one line).
    Workspace createWorkspace(const qe::zero::Model& tracked);

    // Destroys the workspaces, then the branch and its commits.
    void doDestroy(bool flag1, bool flag2) override;

private:
    friend class Workspace::Impl;
    friend class LocalRepository;
    // Makes the head branch with its root commit, inside a transaction.
    void init();
    void forgetWorkspace(const Workspace::Impl* workspace);
};

class LocalRepository::Impl : public Repository::Impl {
public:
    using Repository::Impl::Impl;
    qe::zero::meta::Class getMetaClass() const override;
};

class Branch::Impl : public detail::FieldsElement<detail::BranchFields> {
public:
    using FieldsElement::FieldsElement;
    qe::zero::meta::Class getMetaClass() const override;

    // The newest commit of the line.
    Commit getTip() const { return tip; }
    // The commit of the line whose parent is `commit`; empty when `commit` is
    // the tip or not on the line. Walks the line back from the tip.
    Commit getNext(const Commit& commit) const;

    // Destroys every commit of the line.
    void doDestroy(bool flag1, bool flag2) override;

private:
    friend class Repository::Impl;
    friend class Workspace::Impl;
    // Makes `commit` the tip after destroying the commits that followed its parent.
    void append(const Commit& commit);
};

class Commit::Impl : public detail::FieldsElement<detail::CommitFields> {
public:
    using FieldsElement::FieldsElement;
    qe::zero::meta::Class getMetaClass() const override;

    // Empty for the root commit (and once destroyed).
    Commit getParent() const { return parent; }
    // What the commit changed; empty for the root commit.
    const ChangeSet& getChanges() const noexcept;

private:
    friend class Repository::Impl;
    friend class Workspace::Impl;
    static Commit make(const qe::zero::Model& model, const Commit& parent, std::shared_ptr<const ChangeSet> changes);
};

class Workspace::Impl : public detail::FieldsElement<detail::WorkspaceFields> {
public:
    Impl(const qe::zero::Model& model, const boost::uuids::uuid& uuid);
    ~Impl() override;
    qe::zero::meta::Class getMetaClass() const override;

    // The commit the tracked model is at.
    Commit getCtx() const { return ctx; }
    Repository getRepository() const { return repository; }
    Branch getBranch() const { return branch; }
    // Empty once the workspace stopped recording.
    qe::zero::Model getTrackedModel() const;
    // False once destroyed, or once the tracked model was destroyed.
    bool isRecording() const noexcept;

    // Whether undo would change the model: the current commit has a parent
    // and can be undone. False at the root, while the tracked model has an
    // open transaction (a step there would join work that may still be rolled
    // back), at a change that could not be recorded (undo never crosses it)
    // and when the workspace no longer records.
    bool canUndo() const;
    // Whether the line goes on after the current commit; false in the same
    // cases as canUndo, and after a change that could not be recorded.
    bool canRedo() const;
    // One step back: the inverse of the current commit is applied to the
    // tracked model in one transaction and the parent becomes current.
    // False (nothing changed) when canUndo is false. A failure leaves model
    // and workspace as they were and passes on.
    bool undo();
    // One step forward along the line; the same contract as undo.
    bool redo();

    void doDestroy(bool flag1, bool flag2) override;
    // Stops recording: the listener leaves the tracked model for good.
    void basicDisassociateAll() override;

private:
    friend class Repository::Impl;
    friend class detail::Recorder;
    void start(const Repository& owner, const qe::zero::Model& tracked);
    bool step(Commit target, Commit applied, Side side);
    // Called by the recorder for every committed change of the tracked model.
    void record(std::shared_ptr<const ChangeSet> changes);
    bool trackedInTransaction() const;

    std::unique_ptr<detail::Recorder> m_recorder;
    // Undo stops here: the change after it could not be recorded.
    Commit m_floor;
    // The commits after the current one predate a change that could not be recorded.
    bool m_staleRedo = false;
};

}  // namespace kes
