// The line of commits: what becomes a commit, how undo and redo walk it, and
// what a new change does to the part redo could still reach.

#include <gtest/gtest.h>

#include <vector>

#include "kes_support.hpp"

namespace kestest {
namespace {

// Edits that stay valid one after the other.
const std::function<void(World&)> kSteps[] = {
    [](World& w) { w.a()->setLabel(u"A"); },
    [](World& w) { w.other()->getItemsMutable().add(w.b()); },
    [](World& w) { w.main()->destroy(); },
    [](World& w) {
        // The favorite b can still be used after main is destroyed because the second step moved
        // it into other.
        Root r = Root::create(w.tracked);
        r->getItemsMutable().add(newItem(w.tracked, u"x"));
        r->getFavoritesMutable().add(w.b());
    },
    [](World& w) { w.b()->setBuddy(w.b()); },
    [](World& w) { w.other()->getNotesMutable().add(u"note"); },
};

TEST(History, undo_then_redo_passes_through_every_intermediate_state) {
    World w;
    // Entry 0 is the starting state and entry i the state after step i, so six steps give seven
    // entries.
    std::vector<std::string> states{w.state()};
    for (const auto& step : kSteps) {
        w.edit(step);
        states.push_back(w.state());
    }
    // Walks i from 6 down to 1; undoing step i must restore entry i - 1, so the last undo ends at
    // entry 0.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(w.ws().undo()) << "step " << i;
        EXPECT_EQ(w.state(), states[i - 1]) << "after undoing step " << i;
    }
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(w.ws().redo()) << "step " << i;
        EXPECT_EQ(w.state(), states[i]) << "after redoing step " << i;
    }
    EXPECT_FALSE(w.ws().canRedo());
    // After the last redo the workspace stands on the newest commit again, so walking the line has
    // added nothing to it.
    EXPECT_EQ(w.ws().getCtx(), w.repository->getHead()->getTip());
}

TEST(History, undo_at_the_baseline_does_nothing) {
    World w;
    const std::string start = w.state();
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
    // The baseline has no parent, and so there is nothing before it for undo to step to.
    EXPECT_TRUE(w.baseline->getParent().isNull());
    EXPECT_FALSE(w.ws().canUndo());
    EXPECT_FALSE(w.ws().undo());
    EXPECT_FALSE(w.ws().canRedo());
    EXPECT_FALSE(w.ws().redo());
    EXPECT_EQ(w.state(), start);
    EXPECT_EQ(w.ws().getCtx(), w.baseline);

    w.edit(kSteps[0]);
    ASSERT_TRUE(w.ws().undo());
    // One edit allows one undo; the second call reports false and leaves the model alone.
    EXPECT_FALSE(w.ws().undo());
    EXPECT_EQ(w.state(), start);
}

TEST(History, new_change_after_undo_discards_redo) {
    World w;
    const std::string start = w.state();
    w.edit([](World& x) { x.a()->setLabel(u"first"); });
    const std::string afterFirst = w.state();
    w.edit([](World& x) { x.main()->setCount(2); });
    // Taken while the commit is current; the handle tests false once the commit has been deleted.
    const kes::Commit second = w.ws().getCtx();
    ASSERT_TRUE(w.ws().undo());

    // Recorded on top of the first commit, since that is where the undo left the workspace. The
    // line becomes baseline, first, third.
    w.edit([](World& x) { x.main()->setName(u"third"); });
    EXPECT_FALSE(w.ws().canRedo());
    EXPECT_FALSE(second);  // the commit redo could have reached is gone
    EXPECT_EQ(w.ws().getCtx(), w.repository->getHead()->getTip());

    // Undoing "third" leads to the state after "first", not to the discarded second commit.
    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), afterFirst);
    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), start);
    EXPECT_FALSE(w.ws().canUndo());
}

TEST(History, own_undo_and_redo_are_not_recorded_as_commits) {
    World w;
    w.edit(kSteps[0]);
    const kes::Commit tip = w.repository->getHead()->getTip();
    ASSERT_TRUE(w.ws().undo());
    // Undo moves only the workspace's position. The tip stays where it was, and the distance
    // between the two is what redo can still cover.
    EXPECT_EQ(w.repository->getHead()->getTip(), tip);
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
    EXPECT_TRUE(w.ws().canRedo());
    ASSERT_TRUE(w.ws().redo());
    EXPECT_EQ(w.repository->getHead()->getTip(), tip);
    EXPECT_EQ(w.ws().getCtx(), tip);
}

TEST(History, rolled_back_transaction_is_not_recorded) {
    World w;
    {
        Transaction t = w.tracked->beginTransaction();
        w.a()->setLabel(u"never");
        w.main()->getItemsMutable().clear();
        // Both the label and the emptied collection are taken back, so no commit may appear.
        t.rollBack();
    }
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
    EXPECT_FALSE(w.ws().canUndo());
}

TEST(History, rolled_back_savepoint_inside_a_commit_is_not_recorded) {
    World w;
    const std::string start = w.state();
    {
        Transaction outer = w.tracked->beginTransaction();
        {
            // The nested transaction acts as a savepoint: its rollback drops the count of 99 and
            // the destruction of c, while the outer transaction goes on and commits the name.
            Transaction inner = w.tracked->beginTransaction();
            w.main()->setCount(99);
            w.c()->destroy();
            inner.rollBack();
        }
        w.main()->setName(u"kept");
        outer.commit();
    }
    const std::string committed = w.state();
    const kes::ChangeSet& changes = w.ws().getCtx()->getChanges();
    // Only main may appear. An entry for c would mean that the rolled-back destruction had leaked
    // into the commit.
    ASSERT_EQ(changes.elements.size(), 1u);
    EXPECT_EQ(changes.elements[0].uuid, w.mainId);

    ASSERT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), start);
    ASSERT_TRUE(w.ws().redo());
    EXPECT_EQ(w.state(), committed);
    // Redo replays the name alone; Count is still 1, not 99.
    EXPECT_EQ(w.main()->getCount(), 1);
}

TEST(History, change_undone_within_its_transaction_makes_no_commit) {
    World w;
    // The edits cancel out: the label goes from "a" to "temporary" and back, and the new item is
    // destroyed before the commit. What counts is the net result of the transaction, not the
    // number of writes, so the workspace stays at the baseline.
    w.edit([](World& x) {
        x.a()->setLabel(u"temporary");
        x.a()->setLabel(u"a");
        x.main()->getItemsMutable().add(newItem(x.tracked, u"gone again"));
        x.main()->getItemsMutable().back()->destroy();
    });
    EXPECT_EQ(w.ws().getCtx(), w.baseline);
}

TEST(History, undo_and_redo_wait_while_the_tracked_model_has_an_open_transaction) {
    World w;
    w.edit(kSteps[0]);
    w.edit(kSteps[1]);
    // Two commits with one undone leave a step available in each direction, so the refusals below
    // can only come from the open transaction.
    ASSERT_TRUE(w.ws().undo());
    const std::string between = w.state();
    {
        Transaction t = w.tracked->beginTransaction();
        EXPECT_FALSE(w.ws().canUndo());
        EXPECT_FALSE(w.ws().canRedo());
        EXPECT_FALSE(w.ws().undo());
        EXPECT_FALSE(w.ws().redo());
        EXPECT_EQ(w.state(), between);
        // Committing the empty transaction records nothing. A new commit here would have discarded
        // the redo checked below.
        t.commit();
    }
    EXPECT_TRUE(w.ws().canUndo());
    EXPECT_TRUE(w.ws().canRedo());
}

}  // namespace
}  // namespace kestest
