// Failures while stepping or recording leave model and history consistent.

#include <gtest/gtest.h>

#include "kes_support.hpp"

namespace kestest {
namespace {

// Resets the countdown on scope exit, including the early return of a failed ASSERT, so that an
// armed fail point cannot fire in a later test.
struct Disarm {
    ~Disarm() { failCountdown() = 0; }
};

// Edits whose undo and redo reach many fail points.
const std::function<void(World&)> kRichEdits[] = {
    [](World& w) { w.main()->destroy(); },
    [](World& w) {
        w.other()->getItemsMutable().add(w.b());
        w.other()->setChild(w.child());
        // Swaps the two keys: r1 leaves k1 for "tmp", r2 takes k1, then r1 takes k2. Without the
        // detour both records would hold the same key for a moment.
        w.r1()->setKey("tmp");
        w.r2()->setKey("k1");
        w.r1()->setKey("k2");
        w.main()->getFavoritesMutable().add(w.c());
        w.a()->destroy();
    },
};

// Fails the n-th fail point of `step` for n = 1, 2, ... until it succeeds;
// every failure must leave the model at `from` and the workspace at `ctx`.
void failEveryStep(World& w, bool (kes::Workspace::Impl::*step)(), const std::string& from, const std::string& to) {
    Disarm disarm;
    const kes::Commit ctx = w.ws().getCtx();
    int failures = 0;
    // No upper bound is needed: once n exceeds the number of fail points the step passes, it
    // completes and the loop breaks.
    for (int n = 1;; ++n) {
        failCountdown() = n;
        bool done = false;
        try {
            done = (w.ws().*step)();
        } catch (const InjectedFailure&) {
            ++failures;
            ASSERT_EQ(w.state(), from) << "fail point " << n;
            ASSERT_EQ(w.ws().getCtx(), ctx) << "fail point " << n;
            // Retries the same step with the next fail point, which is valid only because the
            // failed attempt changed nothing.
            continue;
        }
        // Clears what is left of the count, so that it cannot fire in the checks below or in the
        // next step.
        failCountdown() = 0;
        ASSERT_TRUE(done);
        EXPECT_EQ(w.state(), to);
        break;
    }
    // Guards against a step that passes no fail point at all, which would make the loop prove
    // nothing.
    EXPECT_GT(failures, 0);
}

TEST(Failures, failed_undo_or_redo_leaves_model_and_workspace_as_they_were) {
    for (const auto& edit : kRichEdits) {
        World w;
        const std::string before = w.state();
        w.edit(edit);
        const std::string after = w.state();
        // The order matters: the completed undo leaves the model at `before`, which is where the
        // redo has to start.
        failEveryStep(w, &kes::Workspace::Impl::undo, after, before);
        failEveryStep(w, &kes::Workspace::Impl::redo, before, after);
        // The copy kept in step through the failures.
        ASSERT_TRUE(w.ws().undo());
        EXPECT_EQ(w.state(), before);
    }
}

TEST(Failures, refusing_setter_fails_the_undo_and_later_undo_succeeds) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"A"); });
    Item a = w.a();
    // The hook throws when undo tries to put back "a", so the label must stay "A" and the commit
    // must remain undoable.
    labelRules(a).aboutToSet = [](const std::u16string&) { throw InjectedFailure(); };
    EXPECT_THROW(w.ws().undo(), InjectedFailure);
    EXPECT_EQ(a->getLabel(), u"A");
    EXPECT_TRUE(w.ws().canUndo());
    // With the hook removed, the very same undo goes through.
    labelRules(a).aboutToSet = nullptr;
    EXPECT_TRUE(w.ws().undo());
    EXPECT_EQ(a->getLabel(), u"a");
}

TEST(Failures, undo_never_crosses_a_change_that_could_not_be_recorded) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"first"); });
    {
        // The change-tracking model refuses the commit; the tracked change stays.
        std::unique_ptr<Model::Freezer> freezer = w.tracking->freeze();
        // The edit reports the refusal although its change to the tracked model is already in
        // place, so model and history now differ.
        EXPECT_EQ(refusalOf([&] { w.edit([](World& x) { x.a()->setLabel(u"unrecorded"); }); }), "ModelIsFrozen");
    }
    EXPECT_EQ(w.a()->getLabel(), u"unrecorded");
    // The commit for "first" still exists, but undoing it would write "a" over "unrecorded", a
    // value no commit knows.
    EXPECT_FALSE(w.ws().canUndo());
    EXPECT_FALSE(w.ws().canRedo());

    // A later recorded edit can be undone again, but only back to the state it started from: Count
    // returns from 5 to 1 and the label stays "unrecorded".
    w.edit([](World& x) { x.main()->setCount(5); });
    const std::string latest = w.state();
    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.main()->getCount(), 1);
    EXPECT_EQ(w.a()->getLabel(), u"unrecorded");
    EXPECT_FALSE(w.ws().canUndo());
    ASSERT_TRUE(w.ws().redo());
    EXPECT_EQ(w.state(), latest);
}

TEST(Failures, redo_line_older_than_an_unrecorded_change_is_not_offered) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"first"); });
    ASSERT_TRUE(w.ws().undo());
    ASSERT_TRUE(w.ws().canRedo());
    {
        std::unique_ptr<Model::Freezer> freezer = w.tracking->freeze();
        EXPECT_EQ(refusalOf([&] { w.edit([](World& x) { x.b()->setLabel(u"unrecorded"); }); }), "ModelIsFrozen");
    }
    // The unrecorded change touched b while the undone commit touched a. Redo is withheld all the
    // same, so the rule does not depend on which elements overlap.
    EXPECT_FALSE(w.ws().canRedo());
    EXPECT_FALSE(w.ws().redo());
    EXPECT_EQ(w.a()->getLabel(), u"a");
}

TEST(Failures, identity_given_to_an_element_of_another_class_cannot_be_undone) {
    World w;
    w.edit([](World& x) {
        const boost::uuids::uuid id = x.bId;
        x.b()->destroy();
        Record::create(x.tracked, id);
    });
    // Within one commit the UUID goes from an Item to a Record. The change set is marked as not
    // reversible, and undo returns false without touching the Record.
    EXPECT_FALSE(w.ws().getCtx()->getChanges().reversible);
    EXPECT_FALSE(w.ws().canUndo());
    EXPECT_FALSE(w.ws().undo());
    EXPECT_TRUE(handle_cast<Record>(w.tracked->findElement(w.bId)));
}

TEST(Failures, identity_given_to_a_new_element_of_the_same_class_is_undone) {
    World w;
    const std::string before = w.state();
    w.edit([](World& x) {
        const boost::uuids::uuid id = x.cId;
        x.c()->destroy();
        // Same UUID and same class, so the commit can be reversed. Undo must bring back the old c
        // with its label, its buddy a and its place in main's Items, not merely remove the new
        // item.
        Item again = Item::create(x.tracked, id);
        again->setLabel(u"same identity");
        x.other()->getItemsMutable().add(again);
    });
    const std::string after = w.state();
    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), before);
    ASSERT_TRUE(w.ws().redo());
    EXPECT_EQ(w.state(), after);
}

}  // namespace
}  // namespace kestest
