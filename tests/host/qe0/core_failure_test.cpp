// Failure injection: a step that throws anywhere inside a composite operation
// leaves the model exactly as it was before the operation.

#include <gtest/gtest.h>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

// Root a holds three items labelled x, y and z, one child whose buddy is the first of them, and a
// record keyed k; root b refers to the same three items. Setup commits before the test arms a
// failure, so none of these steps is counted.
struct World {
    Model m = Model::create();
    Root a, b;
    World() {
        Transaction t = m->beginTransaction(true);
        a = Root::create(m);
        b = Root::create(m);
        a->setName(u"a");
        for (int k = 0; k < 3; ++k) {
            Item i = Item::create(m);
            i->setLabel(std::u16string(1, static_cast<char16_t>(u'x' + k)));
            a->getItemsMutable().add(i);
            b->getFavoritesMutable().add(i);
        }
        Item child = Item::create(m);
        a->setChild(child);
        child->setBuddy(a->getItemsMutable()[0]);
        Record c = Record::create(m);
        c->setKey("k");
        a->getRecordsMutable().insert(c);
        t.commit();
    }
};

struct Composite {
    const char* name;
    std::function<void(World&)> run;
};

const Composite kComposites[] = {
    {"destroy a container with children, records and references", [](World& w) { w.a->destroy(); }},
    {"move every item to another container",
     [](World& w) {
         Transaction t = w.m->beginTransaction(true);
         // Adding an item to b takes it out of a, so the loop walks a snapshot instead of the list
         // that shrinks under it.
         for (const ModelElement& e : w.a->getItemsMutable().snapshot()) w.b->getItemsMutable().add(e);
         t.commit();
     }},
    {"replace references through reflection",
     [](World& w) {
         // No transaction is opened here: the single reflective call has to undo itself when a
         // step inside it throws.
         w.b->setPropertyValue(S().rFavorites,
                               Value::createSequenceValue({Value::createElementValue(w.a->getChild())}));
     }},
    {"re-key a record and relabel items",
     [](World& w) {
         Transaction t = w.m->beginTransaction(true);
         w.a->getRecordsMutable().lookup("k")->setKey("renamed");
         for (const ModelElement& e : w.a->getItemsMutable().snapshot()) handle_cast<Item>(e)->setLabel(u"same");
         w.a->setChild(Item());
         t.commit();
     }},
    {"build a container with nested children",
     [](World& w) {
         Transaction t = w.m->beginTransaction(true);
         Root::Builder b(w.m);
         for (int k = 0; k < 2; ++k) {
             std::unique_ptr<ModelElement::Builder> item(new Item::Builder());
             b.setOrAdd(S().rItems, item);
         }
         std::unique_ptr<ModelElement::Builder> child(new Item::Builder());
         b.setOrAdd(S().rChild, child);
         Root made = handle_cast<Root>(b.create());
         made->getFavoritesMutable().add(w.a->getItemsMutable()[1]);
         t.commit();
     }},
    {"swap a containment and clear references",
     [](World& w) {
         Transaction t = w.m->beginTransaction(true);
         Item first = w.a->getItemsMutable()[0];
         w.b->setChild(first);
         w.b->getFavoritesMutable().clear();
         // Once x has moved to b, position 0 holds y, so the child leaves a's Child property and
         // takes y's place in Items.
         w.a->getItemsMutable().replace(0, w.a->getChild());
         t.commit();
     }},
};

TEST(FailureInjection, a_failure_at_any_step_leaves_the_model_as_before) {
    for (const Composite& op : kComposites) {
        int failures = 0;
        // The loop has no upper bound because the operation sets it: with five steps, n = 1 to 5
        // fail in turn, n = 6 completes, and failures ends at 5.
        for (int n = 1;; ++n) {
            World w;
            // Taken per World, since a dump contains identifiers that differ from one World to the
            // next.
            const std::string before = dump(w.m);
            failCountdown() = n;
            bool failed = false;
            try {
                op.run(w);
            } catch (const InjectedFailure&) {
                failed = true;
            }
            // Disarm before anything else runs. A completed run leaves a remainder (n = 6 after
            // five steps leaves 1), which would throw while the next World is built.
            failCountdown() = 0;
            EXPECT_FALSE(w.m->isInTransaction()) << op.name << ", step " << n;
            if (!failed) {
                // A completed run must change the dump, or the comparisons after a failure would
                // prove nothing.
                EXPECT_NE(dump(w.m), before) << op.name << " changed nothing";
                break;
            }
            ++failures;
            ASSERT_EQ(dump(w.m), before) << op.name << ", failure at step " << n;
        }
        EXPECT_GT(failures, 0) << op.name << " reached no fail point";
    }
}

}  // namespace
}  // namespace qe0test
