// Transactions: nesting, savepoints, roll-back of structure, refusals.

#include <gtest/gtest.h>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Shared starting state: a owns x then y, b owns nothing, and the work is committed, so no
// transaction is open when a test begins. Tests rely on these numbers: four elements in the model,
// two items under a, none under b.
struct Tree {
    Model m = Model::create();
    Root a, b;
    Item x, y;
    Tree() {
        Transaction t = m->beginTransaction(true);
        a = Root::create(m);
        b = Root::create(m);
        a->setName(u"a");
        b->setName(u"b");
        x = Item::create(m);
        y = Item::create(m);
        a->getItemsMutable().add(x);
        a->getItemsMutable().add(y);
        t.commit();
    }
};

TEST(Transaction, inner_commit_then_outer_rollback_undoes_the_inner_work) {
    Tree f;
    const std::string before = dump(f.m);
    {
        Transaction outer = f.m->beginTransaction(true);
        {
            Transaction inner = f.m->beginTransaction(false);
            f.a->setName(u"changed");
            // Adding x to b also takes it away from a, so the outer roll-back has to restore an
            // owner as well as a name.
            f.b->getItemsMutable().add(f.x);
            inner.commit();
        }
        // The inner commit leaves its edits visible, but they still belong to the outer
        // transaction, whose roll-back then discards them.
        EXPECT_EQ(f.a->getName(), u"changed");
        outer.rollBack();
    }
    EXPECT_EQ(dump(f.m), before);
    EXPECT_EQ(f.x->getOwner(), f.a);
}

TEST(Transaction, inner_rollback_undoes_exactly_the_inner_work) {
    Tree f;
    Transaction outer = f.m->beginTransaction(true);
    f.a->setName(u"outer");
    f.a->setCount(1);
    // Taken after the outer edits and before the inner ones, so the inner roll-back must return to
    // name "outer" and count 1, not to the state Tree built.
    const std::string atInner = dump(f.m);
    {
        Transaction inner = f.m->beginTransaction(false);
        f.a->setName(u"inner");
        f.a->setCount(2);
        // The outer transaction never touches b, so this edit checks an element known to the inner
        // one alone; its count must go back to 0.
        f.b->setCount(3);
        inner.rollBack();
    }
    EXPECT_EQ(dump(f.m), atInner);
    outer.commit();
    EXPECT_EQ(f.a->getName(), u"outer");
    EXPECT_EQ(f.a->getCount(), 1);
    EXPECT_EQ(f.b->getCount(), 0);
}

TEST(Transaction, destruction_without_commit_rolls_back) {
    Tree f;
    {
        Transaction t = f.m->beginTransaction(true);
        // The scope ends here with neither commit nor rollBack, so the destructor of t has to undo
        // the rename.
        f.a->setName(u"lost");
    }
    EXPECT_EQ(f.a->getName(), u"a");
}

TEST(Transaction, rollback_restores_moved_child) {
    Tree f;
    {
        Transaction t = f.m->beginTransaction(true);
        // The move leaves a with y alone. After the roll-back x must be at index 0 again; putting
        // it back at the end would give y, x and fail the order check below.
        f.b->getItemsMutable().add(f.x);
        EXPECT_EQ(f.x->getOwner(), f.b);
        EXPECT_EQ(f.a->getItemsMutable().size(), 1u);
    }
    EXPECT_EQ(f.x->getOwner(), f.a);
    // ASSERT stops the test on a wrong size, because the next line indexes the list.
    ASSERT_EQ(f.a->getItemsMutable().size(), 2u);
    EXPECT_EQ(f.a->getItemsMutable()[0], f.x);
    EXPECT_TRUE(f.b->getItemsMutable().empty());
}

TEST(Transaction, rollback_of_creation_removes_the_element) {
    Tree f;
    // The identifier and the handle are declared outside the scope so that both can be examined
    // after the roll-back has removed the element.
    boost::uuids::uuid id;
    Item made;
    {
        Transaction t = f.m->beginTransaction(true);
        made = Item::create(f.m);
        id = made->identifier();
        f.a->getItemsMutable().add(made);
        EXPECT_EQ(f.m->findElement(id), made);
    }
    // The handle itself turns false once the creation is undone. The total of 4 below is a, b, x
    // and y, with nothing left of the new item.
    EXPECT_FALSE(made);
    EXPECT_TRUE(f.m->findElement(id).isNull());
    EXPECT_EQ(f.a->getItemsMutable().size(), 2u);
    EXPECT_EQ(f.m->getAllElements().size(), 4u);
}

TEST(Transaction, rollback_of_destruction_restores_element_and_children) {
    Tree f;
    const std::string before = dump(f.m);
    {
        Transaction t = f.m->beginTransaction(true);
        // Destroying a also takes down the items it owns, which is why x is checked although
        // nothing destroys it directly.
        f.a->destroy();
        EXPECT_FALSE(f.a);
        EXPECT_FALSE(f.x);
        // An invalid handle still gives its identifier, but the model no longer finds an element
        // under it.
        EXPECT_TRUE(f.m->findElement(ModelElement(f.x)->identifier()).isNull());
    }
    // The same handles become valid again after the roll-back; they need not be looked up anew.
    EXPECT_TRUE(f.a);
    EXPECT_TRUE(f.x);
    EXPECT_EQ(f.m->findElement(f.x->identifier()), f.x);
    EXPECT_EQ(dump(f.m), before);
}

TEST(Transaction, committed_destruction_invalidates_children_and_frees_their_uuids) {
    Tree f;
    // No transaction is opened here, yet the edit is accepted and stays in effect, unlike the
    // rolled-back destruction in the previous test.
    f.a->destroy();
    for (const ModelElement& e : {ModelElement(f.a), ModelElement(f.x), ModelElement(f.y)}) {
        EXPECT_FALSE(e);
        EXPECT_TRUE(f.m->findElement(e->identifier()).isNull());
    }
    // Of the four elements a, x and y are gone, which leaves b.
    EXPECT_EQ(f.m->getAllElements().size(), 1u);
}

TEST(Transaction, refusals_leave_the_model_unchanged) {
    // Each act must end in a refusal carrying key. Transactions, freezers and extra models are
    // locals of act, so unwinding has closed them before the loop compares the model.
    struct Case {
        const char* name;
        std::function<void(Tree&)> act;
        const char* key;
    };
    const Case cases[] = {
        {"write in a read-only transaction",
         [](Tree& f) {
             Transaction t = f.m->beginReadOnlyTransaction();
             f.a->setName(u"x");
         },
         "ReadOnlyTransaction"},
        {"transaction nested in a read-only one",
         [](Tree& f) {
             Transaction t = f.m->beginReadOnlyTransaction();
             Transaction u = f.m->beginTransaction(false);
         },
         "ReadOnlyTransaction"},
        {"write to a frozen model",
         [](Tree& f) {
             // The freezer needs a name: the model is frozen while it lives, so a discarded result
             // would thaw at once and the write would go through.
             auto freezer = f.m->freeze();
             f.a->setName(u"x");
         },
         "ModelIsFrozen"},
        {"edit outside any transaction", [](Tree& f) { f.b->getItemsMutable().basicAdd(f.x); }, "NoTransaction"},
        {"commit of an outer transaction while an inner one is open",
         [](Tree& f) {
             // The refused commit leaves both transactions open. Unwinding destroys inner before
             // outer, in reverse order of declaration, and the rename to "x" is rolled back with
             // them.
             Transaction outer = f.m->beginTransaction(true);
             f.a->setName(u"x");
             Transaction inner = f.m->beginTransaction(false);
             outer.commit();
         },
         "TransactionNotInnermost"},
        {"element of another model",
         [](Tree& f) {
             Model other = Model::create();
             f.a->getItemsMutable().add(Item::create(other));
         },
         "IncompatibleModel"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps one failing case from disturbing the next.
        Tree f;
        const std::string before = dump(f.m);
        EXPECT_EQ(refusal([&] { c.act(f); }), c.key) << c.name;
        EXPECT_EQ(dump(f.m), before) << c.name;
        EXPECT_FALSE(f.m->isInTransaction()) << c.name;
    }
}

TEST(Transaction, circular_containment_is_refused_before_anything_changes) {
    Model m = Model::create();
    Root r = Root::create(m);
    Item i = Item::create(m);
    r->setChild(i);
    const std::string before = dump(m);
    // r holds i, so i (or r itself) cannot become r's container.
    EXPECT_EQ(refusal([&] { i->checkCircularContainment(i); }), "CircularContainment");
    EXPECT_EQ(refusal([&] { r->checkCircularContainment(i); }), "CircularContainment");
    EXPECT_EQ(refusal([&] { r->checkCircularContainment(r); }), "CircularContainment");
    // The argument is the container to be. Placing i under r is what the model already holds, so
    // this is allowed, and an empty key means that nothing was refused.
    EXPECT_EQ(refusal([&] { i->checkCircularContainment(r); }), "");
    EXPECT_EQ(dump(m), before);
}

// A one-way reference may point into another model (a dictionary into one it
// references); containment and two-way references stay within one model.
TEST(Transaction, only_one_way_references_point_into_another_model) {
    Model m = Model::create();
    Model other = Model::create();
    Root r = Root::create(m);
    Item mine = Item::create(m);
    Item foreign = Item::create(other);
    {
        Transaction t = m->beginTransaction();
        mine->setBuddy(foreign);
        t.rollBack();
    }
    // The roll-back returns the reference to null even though its target lives in another model.
    EXPECT_TRUE(mine->getBuddy().isNull());
    // The same call without an explicit transaction is kept.
    mine->setBuddy(foreign);
    EXPECT_EQ(mine->getBuddy(), foreign);

    // The foreign model is compared too, since a link with a far end could have written to it
    // before the refusal.
    const std::string otherBefore = dump(other);
    EXPECT_EQ(refusal([&] { r->getFavoritesMutable().add(foreign); }), "IncompatibleModel");
    EXPECT_EQ(refusal([&] { r->setChild(foreign); }), "IncompatibleModel");
    EXPECT_EQ(dump(other), otherBefore);
    EXPECT_FALSE(r->getFavoritesMutable().contains(foreign));
}

// An owner of another model is refused as a containment of one is, from
// either end, before a transaction opens on either model; an element
// already owned keeps its owner.
TEST(Transaction, an_owner_of_another_model_is_refused_from_either_end) {
    Tree mine;
    Tree other;
    // With no owner of its own, loose shows that the refusal does not depend on the element
    // already being owned elsewhere.
    const Item loose = Item::create(other.m);
    // All cases share the two trees, which works because each one must leave both models as they
    // were.
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"owner of another model", [&] { other.x->setOwner(mine.b); }},
        {"owner of another model for an unowned element", [&] { loose->setOwner(mine.b); }},
        {"containment of an element of another model", [&] { mine.b->getItemsMutable().add(other.x); }},
        {"single containment of an element of another model", [&] { mine.b->setChild(other.y); }},
        {"owner by reflection", [&] { other.x->setPropertyValue(S().iOwner, Value::createElementValue(mine.b)); }},
    };
    for (const auto& c : cases) {
        // Both snapshots are taken anew on each pass, so a case that does change a model is
        // reported once and not again by those after it.
        const std::string mineBefore = dump(mine.m), otherBefore = dump(other.m);
        EXPECT_EQ(refusal(c.act), "IncompatibleModel") << c.name;
        EXPECT_EQ(dump(mine.m), mineBefore) << c.name;
        EXPECT_EQ(dump(other.m), otherBefore) << c.name;
        EXPECT_FALSE(mine.m->isInTransaction()) << c.name;
        EXPECT_FALSE(other.m->isInTransaction()) << c.name;
    }
    // Three of the cases tried to move x; it must still be under its first owner.
    EXPECT_EQ(other.x->getOwner(), other.a);
}

TEST(Transaction, thawer_makes_a_frozen_model_editable_while_it_lives) {
    Tree f;
    auto freezer = f.m->freeze();
    EXPECT_TRUE(f.m->isFrozen());
    EXPECT_EQ(f.m->getFreezeCount(), 1);
    {
        // Editing is possible for the life of the thawer. The refusal after this scope shows that
        // the model is frozen again as soon as it is gone, with the freezer still held.
        Model::Thawer thawer = freezer->thaw();
        f.a->setName(u"thawed");
    }
    EXPECT_EQ(f.a->getName(), u"thawed");
    EXPECT_EQ(refusal([&] { f.a->setName(u"again"); }), "ModelIsFrozen");
    // This was the one freezer counted above, so dropping it makes the model editable again.
    freezer.reset();
    EXPECT_FALSE(f.m->isFrozen());
    f.a->setName(u"again");
    EXPECT_EQ(f.a->getName(), u"again");
}

TEST(Transaction, read_only_transaction_closed_without_commit_changes_nothing) {
    Tree f;
    const std::string before = dump(f.m);
    {
        Transaction t = f.m->beginReadOnlyTransaction();
        EXPECT_TRUE(t.isReadOnly());
        EXPECT_EQ(f.a->getName(), u"a");
    }
    EXPECT_EQ(dump(f.m), before);
    // Closing by destruction must also end the transaction, not merely leave the content alone.
    EXPECT_FALSE(f.m->isInTransaction());
}

TEST(Transaction, two_models_keep_independent_transactions) {
    Tree one, two;
    Transaction t1 = one.m->beginTransaction(true);
    Transaction t2 = two.m->beginTransaction(true);
    one.a->setName(u"one");
    two.a->setName(u"two");
    // t1 was opened first and is closed first. Within one model that order would break the
    // nesting, but these two belong to different models and do not nest.
    t1.rollBack();
    t2.commit();
    EXPECT_EQ(one.a->getName(), u"a");
    EXPECT_EQ(two.a->getName(), u"two");
}

TEST(Transaction, outer_rollback_ends_an_inner_transaction_still_open) {
    Tree f;
    Transaction outer = f.m->beginTransaction(true);
    Transaction inner = f.m->beginTransaction(false);
    f.a->setName(u"x");
    // Unlike commit, which is refused while an inner transaction is open, rollBack closes the
    // inner one along with the outer.
    outer.rollBack();
    EXPECT_FALSE(inner.isActive());
    inner.commit();  // nothing left to commit
    EXPECT_EQ(f.a->getName(), u"a");
    EXPECT_FALSE(f.m->isInTransaction());
}

TEST(Transaction, moved_transaction_keeps_one_owner) {
    Tree f;
    Transaction moved;
    {
        Transaction t = f.m->beginTransaction(true);
        f.a->setName(u"kept");
        // Ownership passes to moved. If t still held the transaction, its destructor would roll
        // back the name "kept" at the end of this scope.
        moved = std::move(t);
        EXPECT_FALSE(t.isActive());
    }
    EXPECT_TRUE(moved.isActive());
    moved.commit();
    EXPECT_EQ(f.a->getName(), u"kept");
}

TEST(Model, top_level_elements_in_creation_order) {
    Model m = Model::create();
    Root a = Root::create(m);
    Item b = Item::create(m);
    Root c = Root::create(m);
    a->getItemsMutable().add(b);
    // b is missing because a owns it at this point.
    const std::vector<ModelElement> expected{a, c};
    EXPECT_EQ(m->getTopLevelElements(), expected);
    a->getItemsMutable().remove(b);
    // Once removed from a, b appears between a and c: its place follows from when it was created,
    // not from when it became top-level.
    const std::vector<ModelElement> again{a, b, c};
    EXPECT_EQ(m->getTopLevelElements(), again);
}

TEST(Model, destroy_invalidates_every_element_and_refuses_writes) {
    Tree f;
    f.m->destroy();
    EXPECT_FALSE(f.m);
    EXPECT_FALSE(f.a);
    EXPECT_FALSE(f.x);
    // Both the destroyed model and its elements can still be called through their handles; the
    // lookup answers null instead of failing.
    EXPECT_TRUE(f.m->findElement(f.a->identifier()).isNull());
    EXPECT_EQ(refusal([&] { f.a->setName(u"x"); }), "ModelDestroyed");
}

TEST(Model, create_destroy_and_rollback_cycles_leave_no_element_behind) {
    // The test compares against this starting count rather than zero, so elements alive before it
    // began do not matter.
    const int before = liveElements();
    for (int cycle = 0; cycle < 20; ++cycle) {
        Tree f;
        Item stale = Item::create(f.m);
        f.x->setBuddy(stale);  // a reference to an element destroyed below
        stale->destroy();
        {
            Transaction t = f.m->beginTransaction(true);
            // This scope undoes a destruction and two creations together: a and its items come
            // back, while made and its item must leave nothing behind.
            f.a->destroy();
            Root made = Root::create(f.m);
            made->getItemsMutable().add(Item::create(f.m));
        }  // rolled back
        Transaction t = f.m->beginTransaction(true);
        f.b->getFavoritesMutable().add(f.y);
        // Plain reference counting could not free such a ring, so the final count also shows that
        // the model breaks it.
        f.y->getFansMutable().add(f.a);  // a and y now hold each other
        t.commit();
        // b goes while it still refers to y, so a link from a destroyed element is part of what
        // each cycle must clear.
        f.b->destroy();
    }
    EXPECT_EQ(liveElements(), before);
}

TEST(Model, released_model_leaves_held_elements_invalid_without_a_model) {
    // This handle outlives the tree and its model. Holding an element does not keep its model
    // alive.
    Item kept;
    {
        Tree f;
        kept = f.x;
    }
    EXPECT_FALSE(kept);
    EXPECT_FALSE(kept->getModel());
    EXPECT_TRUE(kept->container().isNull());
    EXPECT_EQ(refusal([&] { kept->setLabel(u"x"); }), "ModelDestroyed");
    // Even the empty model handle returned by getModel can be called, and its lookup finds
    // nothing.
    EXPECT_TRUE(kept->getModel()->findElement(kept->identifier()).isNull());
}

}  // namespace
}  // namespace qe0test
