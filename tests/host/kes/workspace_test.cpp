// Starting and stopping a workspace, in the orders the library uses, and
// the requests a repository refuses.

#include <gtest/gtest.h>

#include "kes_support.hpp"

namespace kestest {
namespace {

TEST(Workspace, destroying_the_workspace_stops_recording) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"recorded"); });
    // Taken after the recorded edit, so an equal tip further down means that the second edit added
    // no commit.
    const kes::Commit tip = w.repository->getHead()->getTip();
    w.workspace->destroy();
    // The handle was not reset: it turns false because its element is destroyed. The workspace
    // still answers the questions below instead of throwing.
    EXPECT_FALSE(w.workspace);
    EXPECT_FALSE(w.ws().isRecording());
    EXPECT_FALSE(w.ws().getTrackedModel());

    // The tracked model outlives its workspace and still takes edits; they are just no longer
    // committed.
    w.edit([](World& x) { x.a()->setLabel(u"not recorded"); });
    EXPECT_EQ(w.repository->getHead()->getTip(), tip);
    EXPECT_FALSE(w.ws().canUndo());
    // With nothing to undo, undo() returns false and leaves the label as the last edit set it.
    EXPECT_FALSE(w.ws().undo());
    EXPECT_EQ(w.a()->getLabel(), u"not recorded");
}

TEST(Workspace, stop_sequences_of_the_library_leave_the_tracked_model_usable) {
    struct Case {
        const char* name;
        std::function<void(World&)> stop;
    };
    const Case cases[] = {
        {"destroy_workspace_model_and_baseline",
         [](World& w) {
             // The order counts: by the time the baseline is destroyed, the model that held it is
             // already gone, and the call must still be accepted.
             w.workspace->destroy();
             w.tracking->destroy();
             w.baseline->destroy();
         }},
        {"destroy_workspace_and_model_keep_baseline",
         [](World& w) {
             w.workspace->destroy();
             w.tracking->destroy();
         }},
        {"destroy_the_change_tracking_model_only", [](World& w) { w.tracking->destroy(); }},
        {"release_every_handle",
         [](World& w) {
             // No destroy() is called here. Dropping these handles has to end the recording by
             // itself, although the test still holds its own workspace handle.
             w.baseline.reset();
             w.workspace.reset();
             w.repository.reset();
             w.tracking.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.edit([](World& x) { x.a()->setLabel(u"before stop"); });
        // A separate handle is needed because one of the stops resets the one in the World, and
        // the workspace is still questioned afterwards.
        kes::Workspace workspace = w.workspace;
        c.stop(w);
        EXPECT_FALSE(workspace->isRecording());
        EXPECT_FALSE(workspace->canUndo());
        // One edit both changes and destroys elements, so anything still listening to the tracked
        // model would be called for either kind of change.
        w.edit([](World& x) {
            x.a()->setLabel(u"after stop");
            x.main()->destroy();
        });
        EXPECT_FALSE(w.a());
    }
}

TEST(Workspace, destroyed_tracked_model_ends_recording) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"A"); });
    // Here the tracked model goes first, and the workspace has to notice that by itself.
    // Destroying the workspace afterwards must still work.
    w.tracked->destroy();
    EXPECT_FALSE(w.ws().isRecording());
    EXPECT_FALSE(w.ws().canUndo());
    EXPECT_FALSE(w.ws().undo());
    w.workspace->destroy();
}

TEST(Workspace, restarted_tracking_has_the_state_at_restart_as_baseline) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"before restart"); });
    // This state already contains the first edit, so an undo after the restart must stop here and
    // not go back to the state of a fresh World.
    const std::string atRestart = w.state();
    w.workspace->destroy();
    w.tracking->destroy();

    // The order is fixed by what each call needs: the repository lives in the new model, the
    // workspace comes from the repository, and the tip is read once the workspace exists.
    w.tracking = Model::create();
    w.repository = kes::LocalRepository::create(w.tracking);
    w.workspace = w.repository->createWorkspace(w.tracked);
    w.baseline = w.repository->getHead()->getTip();
    EXPECT_FALSE(w.ws().canUndo());

    w.edit([](World& x) { x.b()->setLabel(u"after restart"); });
    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), atRestart);
    // With its one edit undone, the workspace stands on the baseline commit again, and a second
    // undo() has nowhere to go.
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
    EXPECT_FALSE(w.ws().undo());
}

TEST(Workspace, repository_refuses_a_workspace_it_could_not_keep_in_step) {
    struct Case {
        const char* name;
        std::function<void(World&)> request;
    };
    const Case cases[] = {
        {"over_its_own_model", [](World& w) { w.repository->createWorkspace(w.tracking); }},
        {"over_an_empty_model", [](World& w) { w.repository->createWorkspace(Model()); }},
        {"over_a_destroyed_model",
         [](World& w) {
             // A handle to a destroyed model is a case of its own, apart from the empty handle in
             // the row above.
             Model gone = Model::create();
             gone->destroy();
             w.repository->createWorkspace(gone);
         }},
        {"while_the_model_has_an_open_transaction",
         [](World& w) {
             // The transaction must stay in scope until the request is refused. It ends when the
             // exception leaves the lambda, which lets the test's next edit open its own.
             Transaction t = w.tracked->beginTransaction();
             w.repository->createWorkspace(w.tracked);
         }},
        {"while_another_workspace_records", [](World& w) { w.repository->createWorkspace(Model::create()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        EXPECT_EQ(refusalOf([&] { c.request(w); }), "InvalidValue");
        // A refusal must have no side effect: the workspace that was there before goes on
        // recording, and its edits can still be undone.
        EXPECT_TRUE(w.ws().isRecording());
        w.edit([](World& x) { x.a()->setLabel(u"A"); });
        EXPECT_TRUE(w.ws().canUndo());
    }
}

TEST(Workspace, repository_takes_a_new_workspace_once_the_old_one_is_destroyed) {
    World w;
    w.workspace->destroy();
    kes::Workspace next = w.repository->createWorkspace(w.tracked);
    EXPECT_TRUE(next->isRecording());
    // A new workspace starts at the head's tip, and the edit made under it can be undone there.
    EXPECT_EQ(next->getCtx(), w.repository->getHead()->getTip());
    w.edit([](World& x) { x.a()->setLabel(u"A"); });
    EXPECT_TRUE(next->undo());
    EXPECT_EQ(w.a()->getLabel(), u"a");
}

TEST(Workspace, destroying_the_repository_destroys_its_elements) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"A"); });
    // Handles to the branch and the commit are taken beforehand, so that they can be tested once
    // the repository is gone.
    const kes::Branch head = w.repository->getHead();
    const kes::Commit tip = head->getTip();
    w.repository->destroy();
    EXPECT_FALSE(w.workspace);
    EXPECT_FALSE(head);
    EXPECT_FALSE(tip);
    EXPECT_FALSE(w.baseline);
    // The tracking model itself lives on, but empty: the repository took its branch, commits and
    // workspace with it.
    EXPECT_EQ(w.tracking->elementCount(), 0u);
    // There is no check after this edit; it just has to run without an exception although its
    // recorder is gone.
    w.edit([](World& x) { x.a()->setLabel(u"after"); });
}

TEST(Workspace, change_tracking_elements_have_their_classes) {
    World w;
    EXPECT_EQ(w.repository->getMetaClass(), kes::LocalRepository::metaClass());
    EXPECT_TRUE(elementConformsTo(w.repository, kes::Repository::metaClass()));
    EXPECT_TRUE(kes::Repository::metaClass()->isAbstract());
    EXPECT_EQ(w.repository->getHead()->getMetaClass(), kes::Branch::metaClass());
    EXPECT_EQ(w.baseline->getMetaClass(), kes::Commit::metaClass());
    EXPECT_EQ(w.workspace->getMetaClass(), kes::Workspace::metaClass());
    EXPECT_EQ(kes::Workspace::metaClass()->getQualifiedName(), "kes.Workspace");
    // The workspace is an ordinary element of the change tracking model and can be found there by
    // its identifier.
    EXPECT_EQ(w.tracking->findElement(w.workspace->identifier()), w.workspace);
}

}  // namespace
}  // namespace kestest
