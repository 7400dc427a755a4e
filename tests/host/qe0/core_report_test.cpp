// Listeners and change reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;
using Names = std::vector<std::u16string>;

// The element type of the report parameter decides what a listener is told about: ModelElement
// here covers all classes, while the listener below receives roots alone.
struct Recorder : Listener {
    std::vector<DeepChangeReport<ModelElement>> reports;
    int removed = 0;
    void transactionCommitted(const DeepChangeReport<ModelElement>& r) { reports.push_back(r); }
    void listenerRemoved() override { ++removed; }
};

// Sees only the roots of a report, while the commit runs.
struct RootWatcher : Listener {
    // Runs inside the commit, so what it changes belongs to the same transaction and what it
    // throws makes the commit fail.
    std::function<void(const DeepChangeReport<Root>&)> onModify;
    int calls = 0;
    void modifyOnCommit(const DeepChangeReport<Root>& r) {
        ++calls;
        if (onModify) onModify(r);
    }
};

struct Fixture {
    Model m = Model::create();
    Root a;
    Item x, y;
    // The fixture owns the recorder, because registering a listener does not keep it alive.
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    Fixture() {
        Transaction t = m->beginTransaction(true);
        a = Root::create(m);
        a->setName(u"a");
        x = Item::create(m);
        y = Item::create(m);
        a->getItemsMutable().add(x);
        a->getItemsMutable().add(y);
        t.commit();
        // Registered after the setup has committed, so reports starts empty and the tests count
        // just their own commits.
        m->addDeepListener(rec);
    }
    // Needs at least one report; tests assert the number of reports before calling it.
    const DeepChangeReport<ModelElement>& last() const { return rec->reports.back(); }
};

// For comparing names when a report lists more than one, so that the tests do not depend on their
// order.
Names sorted(Names n) {
    std::sort(n.begin(), n.end());
    return n;
}

TEST(ChangeReport, names_exactly_the_changed_properties) {
    Fixture f;
    {
        Transaction t = f.m->beginTransaction(true);
        f.a->setName(u"b");
        f.a->setCount(4);
        f.x->setLabel(u"l");
        t.commit();
    }
    ASSERT_EQ(f.rec->reports.size(), 1u);
    const auto& r = f.last();
    // The elements are compared in order: a was changed first, then x. The second change to a does
    // not list it again.
    EXPECT_EQ(r.getModifiedElements(), (std::vector<ModelElement>{f.a, f.x}));
    EXPECT_EQ(sorted(r.getChangedProperties(f.a)), (Names{u"Count", u"Name"}));
    EXPECT_EQ(r.getChangedProperties(f.x), (Names{u"Label"}));
    // An element the transaction did not touch yields an empty list, not an error.
    EXPECT_TRUE(r.getChangedProperties(f.y).empty());
    EXPECT_TRUE(r.getCreatedElements().empty());
    EXPECT_TRUE(r.getDestroyedElements().empty());
}

// What counts is the net effect at the commit. Each case ends where it began, so no report may
// reach the recorder even though records were made along the way.
TEST(ChangeReport, transactions_that_change_nothing_are_not_reported) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
    };
    const Case cases[] = {
        {"setting the current value", [](Fixture& f) { f.a->setName(u"a"); }},
        {"changed and changed back",
         [](Fixture& f) {
             f.a->setName(u"z");
             f.a->setName(u"a");
         }},
        {"created then destroyed", [](Fixture& f) { Item::create(f.m)->destroy(); }},
        {"created, contained, then destroyed with its container",
         [](Fixture& f) {
             // The root and its item both begin and end within the transaction, and the item is
             // destroyed along with its container.
             Root r = Root::create(f.m);
             r->getItemsMutable().add(Item::create(f.m));
             r->destroy();
         }},
        {"reference added then removed",
         [](Fixture& f) {
             f.a->getFavoritesMutable().add(f.x);
             f.a->getFavoritesMutable().remove(f.x);
         }},
        {"single containment set and reset",
         [](Fixture& f) {
             Item i = Item::create(f.m);
             f.a->setChild(i);
             f.a->setChild(Item());
             i->destroy();
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        {
            Transaction t = f.m->beginTransaction(true);
            c.act(f);
            t.commit();
        }
        EXPECT_TRUE(f.rec->reports.empty()) << c.name;
    }
}

// Items holds x and y before and after, yet it is reported, unlike a reference added to an empty
// collection and removed again. A listener therefore cannot take a reported collection as proof
// that its content differs.
TEST(ChangeReport, collection_of_two_replaced_by_the_same_two_counts_as_changed) {
    Fixture f;
    {
        Transaction t = f.m->beginTransaction(true);
        f.a->getItemsMutable().clear();
        f.a->getItemsMutable().add(f.x);
        f.a->getItemsMutable().add(f.y);
        t.commit();
    }
    ASSERT_EQ(f.rec->reports.size(), 1u);
    EXPECT_EQ(f.last().getChangedProperties(f.a), (Names{u"Items"}));
}

TEST(ChangeReport, lists_created_and_destroyed_elements_in_order) {
    Fixture f;
    Item made;
    {
        Transaction t = f.m->beginTransaction(true);
        made = Item::create(f.m);
        f.a->getItemsMutable().add(made);
        f.y->destroy();
        t.commit();
    }
    ASSERT_EQ(f.rec->reports.size(), 1u);
    const auto& r = f.last();
    // An element appears in one list only: made is new and so not also modified, although its
    // owner was set, and y is destroyed and not modified. The root is modified, through Items
    // alone.
    EXPECT_EQ(r.getCreatedElements(), (std::vector<ModelElement>{made}));
    EXPECT_EQ(r.getDestroyedElements(), (std::vector<ModelElement>{f.y}));
    EXPECT_EQ(r.getModifiedElements(), (std::vector<ModelElement>{f.a}));
    EXPECT_EQ(r.getChangedProperties(f.a), (Names{u"Items"}));
}

TEST(ChangeReport, opposite_upkeep_reports_both_ends) {
    Fixture f;
    {
        Transaction t = f.m->beginTransaction(true);
        f.a->getFavoritesMutable().add(f.x);
        t.commit();
    }
    ASSERT_EQ(f.rec->reports.size(), 1u);
    EXPECT_EQ(f.last().getChangedProperties(f.a), (Names{u"Favorites"}));
    // The test writes to Favorites only; the change to fans on the item comes from the upkeep of
    // the opposite end and is reported like a direct one.
    EXPECT_EQ(f.last().getChangedProperties(f.x), (Names{u"fans"}));
}

TEST(ChangeReport, nested_commits_are_reported_once_at_the_outermost_commit) {
    Fixture f;
    // Stays open across three inner commits that set the count to 1, 2 and 3. None of them reaches
    // the recorder, and the outer commit produces a single report with Count named once.
    Transaction outer = f.m->beginTransaction(true);
    for (int k = 0; k < 3; ++k) {
        Transaction inner = f.m->beginTransaction(false);
        f.a->setCount(k + 1);
        inner.commit();
        EXPECT_TRUE(f.rec->reports.empty());
    }
    outer.commit();
    ASSERT_EQ(f.rec->reports.size(), 1u);
    EXPECT_EQ(f.last().getChangedProperties(f.a), (Names{u"Count"}));
}

// The listener raises the count from 0 to 10 during the commit. It is called once, so its own
// change does not trigger another round, and the recorder then sees Count and Name together in one
// report.
TEST(ChangeReport, modify_on_commit_changes_join_the_commit) {
    Fixture f;
    auto watcher = std::make_shared<RootWatcher>();
    watcher->onModify = [&](const DeepChangeReport<Root>& r) {
        for (const Root& root : r.getModifiedElements()) root->setCount(root->getCount() + 10);
    };
    f.m->addDeepListener(watcher);
    {
        Transaction t = f.m->beginTransaction(true);
        f.a->setName(u"b");
        // An item changes too, but the watcher's report is limited to roots, so its loop meets a
        // alone.
        f.x->setLabel(u"only an item");
        t.commit();
    }
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(f.a->getCount(), 10);
    ASSERT_EQ(f.rec->reports.size(), 1u);
    EXPECT_EQ(sorted(f.last().getChangedProperties(f.a)), (Names{u"Count", u"Name"}));
}

// The report after modify-on-commit tells what the listeners did as well,
// even an edit that adds no record (a property changed back in place).
TEST(ChangeReport, the_committed_report_follows_what_modify_on_commit_listeners_did) {
    struct Case {
        const char* name;
        std::function<void(const Root&)> edit;
        // An empty outer list means that no report is expected at all, as when the listener sets
        // the name from b back to a and the transaction has no net change left.
        std::vector<Names> committed;  // the changed properties of a, one entry per report
    };
    const Case cases[] = {
        {"nothing", [](const Root&) {}, {{u"Name"}}},
        {"the name changed back in place", [](const Root& root) { root->setName(u"a"); }, {}},
        {"another property", [](const Root& root) { root->setCount(root->getCount() + 1); }, {{u"Count", u"Name"}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        auto watcher = std::make_shared<RootWatcher>();
        // Captures the current case by reference; the watcher is local to the loop body, so it
        // does not outlive that case.
        watcher->onModify = [&](const DeepChangeReport<Root>& r) {
            for (const Root& root : r.getModifiedElements()) c.edit(root);
        };
        f.m->addDeepListener(watcher);
        {
            Transaction t = f.m->beginTransaction(true);
            f.a->setName(u"b");
            t.commit();
        }
        std::vector<Names> seen;
        // Collects one entry per report, so the comparison checks the number of reports as well as
        // the names in them.
        for (const auto& r : f.rec->reports) seen.push_back(sorted(r.getChangedProperties(f.a)));
        EXPECT_EQ(seen, c.committed) << c.name;
    }
}

TEST(ChangeReport, modify_on_commit_sees_only_its_class) {
    Fixture f;
    auto watcher = std::make_shared<RootWatcher>();
    // Starts at a value the report cannot give here, so that a call with no roots (0) can be told
    // from no call.
    std::size_t seen = 99;
    watcher->onModify = [&](const DeepChangeReport<Root>& r) { seen = r.getModifiedElements().size(); };
    f.m->addDeepListener(watcher);
    // A setter outside a transaction commits on its own, which is enough to call the watcher,
    // though with an empty list of roots.
    f.x->setLabel(u"item only");
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(seen, 0u);
}

TEST(ChangeReport, modify_on_commit_failure_rolls_everything_back_and_propagates) {
    Fixture f;
    auto watcher = std::make_shared<RootWatcher>();
    watcher->onModify = [&](const DeepChangeReport<Root>& r) {
        // Changes the model before throwing, so the roll-back has to undo the listener's change as
        // well as the setter's.
        for (const Root& root : r.getModifiedElements()) root->setCount(77);
        reportException<::qe0::messages::InvalidValue>();
    };
    f.m->addDeepListener(watcher);
    const std::string before = dump(f.m);
    // The exception leaves through the setter itself, since its own commit runs the listener. The
    // recorder hears nothing because the commit never completes.
    EXPECT_THROW(f.a->setName(u"refused"), IMsgIDException);
    EXPECT_EQ(dump(f.m), before);
    EXPECT_FALSE(f.m->isInTransaction());
    EXPECT_TRUE(f.rec->reports.empty());
}

// Adding a registered listener again returns false, and so does removing one that is gone. A
// successful removal calls listenerRemoved, and later commits no longer reach the listener.
TEST(Listeners, duplicates_are_refused_and_removal_tells_the_listener) {
    Fixture f;
    EXPECT_FALSE(f.m->addDeepListener(f.rec));
    EXPECT_TRUE(f.m->removeListener(f.rec.get()));
    EXPECT_EQ(f.rec->removed, 1);
    EXPECT_FALSE(f.m->removeListener(f.rec.get()));
    f.a->setName(u"unheard");
    EXPECT_TRUE(f.rec->reports.empty());
}

// Detaches itself when destroyed, as a listener owned elsewhere does.
struct SelfDetaching : Listener {
    Model model;
    int removed = 0;
    int reports = 0;
    explicit SelfDetaching(const Model& m) : model(m) {}
    ~SelfDetaching() override {
        // The handle is reset once the model has dropped this listener, so the destructor detaches
        // only while it is still registered.
        if (model) model->detachListener(this);
    }
    void transactionCommitted(const DeepChangeReport<ModelElement>&) { ++reports; }
    void listenerRemoved() override {
        ++removed;
        // Letting go of the model here also ends this listener's hold on it.
        model.reset();
    }
};

TEST(Listeners, the_model_does_not_keep_a_listener_alive) {
    Fixture f;
    auto owned = std::make_shared<SelfDetaching>(f.m);
    std::weak_ptr<SelfDetaching> watch = owned;
    // Kept for comparison only; after the reset below it points to a destroyed object and must not
    // be dereferenced.
    const Listener* identity = owned.get();
    f.m->addDeepListener(owned);
    f.a->setName(u"heard");
    EXPECT_EQ(owned->reports, 1);
    owned.reset();  // its owner lets it go
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(f.m->hasListener(identity));
    f.a->setName(u"after");  // no dangling notification
    // The recorder stays registered throughout and hears both commits, the one before and the one
    // after the other listener went away.
    EXPECT_EQ(f.rec->reports.size(), 2u);
}

TEST(Listeners, model_destruction_drops_its_listeners) {
    Fixture f;
    f.m->destroy();
    EXPECT_EQ(f.rec->removed, 1);
    // The handle can still be asked after destroy(); it answers that the listener is gone, and the
    // recorder was told once.
    EXPECT_FALSE(f.m->hasListener(f.rec.get()));
}

TEST(Storage, old_values_are_those_from_before_the_transaction) {
    Fixture f;
    Item::Impl::Storage s(f.x->identifier(), f.m, S().item, 5);
    f.x->setLabel(u"before");
    f.x->copyValue(s, 1);
    // A storage answers for marked properties alone. Index 1 is Label, whose old value is
    // returned, while Buddy was never marked and gives an empty Value.
    s.setMark(1);
    EXPECT_EQ(s.getOldValue(S().iLabel, ModelElement::Impl::PUBLIC_ACCESS).getValue<std::u16string>(), u"before");
    EXPECT_FALSE(s.getOldValue(S().iBuddy, ModelElement::Impl::PUBLIC_ACCESS));
    // The saved label equals the element's current one, so the mark is dropped. This is how a
    // property changed back to its old value disappears from a record.
    s.revertUnchanged(*f.x.impl());
    EXPECT_FALSE(s.hasMark(1));
}

}  // namespace
}  // namespace qe0test

namespace qe0test {
namespace {

// Returns an empty vector both for an empty collection and for a Value that holds no element
// collection. Where that difference matters, the Value itself has to be tested.
std::vector<ModelElement> contentOf(const Value& v) {
    auto* c = dynamic_cast<AbstractElementCollection*>(v.getCollection());
    return c ? c->snapshot() : std::vector<ModelElement>{};
}

// Many edits of one collection in one transaction (adds, removes, moves,
// replacements, nested levels committed and rolled back, a clear): the old
// value is the content from before the transaction, read while the
// transaction is open, by a listener during the commit, or taken back by a
// roll-back.
TEST(ChangeReport, old_value_of_a_collection_edited_many_times_is_its_content_from_before) {
    enum class End { ReadThenRollBack, ReadOnCommit };
    for (unsigned seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // n must not be 0, as it is the divisor; the edits below check for empty collections or
        // add 1 first.
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        // Even seeds read the old values in the open transaction and then roll back, while odd
        // seeds read them from a listener during the commit.
        const End end = seed % 2 ? End::ReadOnCommit : End::ReadThenRollBack;
        Fixture f;
        {
            Transaction t = f.m->beginTransaction(true);
            // Together with x and y from the fixture, Items starts with 42 elements.
            for (int i = 0; i < 40; ++i) f.a->getItemsMutable().add(Item::create(f.m));
            f.a->getFavoritesMutable().add(f.x);
            f.a->getFavoritesMutable().add(f.y);
            t.commit();
        }
        const std::vector<ModelElement> items = f.a->getItemsMutable().snapshot();
        const std::vector<ModelElement> favorites = f.a->getFavoritesMutable().snapshot();
        // The opposite end of Favorites, kept to check that the roll-back restores both sides of
        // the references.
        const std::vector<ModelElement> fansOfX = f.x->getFans().snapshot();

        Transaction t = f.m->beginTransaction(true);
        auto& c = f.a->getItemsMutable();
        auto edit = [&] {
            // Seven choices, clear among them, are open only to seeds divisible by 7, nine of the
            // sixty. In the other runs the edits pile up without the content being wiped.
            switch (pick(seed % 7 == 0 ? 7 : 6)) {
                case 0: c.add(Item::create(f.m)); break;
                case 1: c.insert(pick(c.size() + 1), Item::create(f.m)); break;
                case 2:
                    if (!c.empty()) c.erase(pick(c.size()));
                    break;
                case 3:
                    if (c.size() > 1) {
                        const ModelElement moved = c.take(pick(c.size()));
                        // The size is read again after the take: from 42 elements 41 remain, which
                        // gives the insertion positions 0 to 41.
                        c.insert(pick(c.size() + 1), moved);
                    }
                    break;
                case 4:
                    if (!c.empty()) c.replace(pick(c.size()), Item::create(f.m));
                    break;
                case 5: {
                    auto& fav = f.a->getFavoritesMutable();
                    // The size test comes before the draw, so an empty Favorites is never erased
                    // from and gets a reference instead.
                    if (fav.size() > 0 && pick(2)) fav.erase(pick(fav.size()));
                    else fav.add(c.empty() ? f.x : c[pick(c.size())]);
                    break;
                }
                default: c.clear(); break;
            }
        };
        c.add(Item::create(f.m));  // a creation: the commit always has a report
        for (int step = 0; step < 30; ++step) {
            if (pick(5) == 0) {
                // One to four edits in a nested level. Whether it is committed or rolled back, the
                // old value must remain that from before the outer transaction.
                Transaction inner = f.m->beginTransaction(true);
                for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k) edit();
                if (pick(2)) inner.commit();
                else inner.rollBack();
            } else {
                edit();
            }
        }
        if (end == End::ReadThenRollBack) {
            // Read before the roll-back, because the record of old values ends with the
            // transaction.
            EXPECT_EQ(contentOf(f.a->getOldValue(S().rItems)), items);
            EXPECT_EQ(contentOf(f.a->getOldValue(S().rFavorites)), favorites);
            t.rollBack();
            EXPECT_EQ(f.a->getItemsMutable().snapshot(), items);
            EXPECT_EQ(f.a->getFavoritesMutable().snapshot(), favorites);
            EXPECT_EQ(f.x->getFans().snapshot(), fansOfX);
            // Tests the Value itself, since contentOf would make a missing record look like an
            // empty collection.
            EXPECT_FALSE(f.a->getOldValue(S().rItems)) << "no record outside a transaction";
            continue;
        }
        auto watcher = std::make_shared<RootWatcher>();
        // Guards against a listener that is never called, in which case the expectations inside it
        // would be skipped unnoticed.
        bool read = false;
        watcher->onModify = [&](const DeepChangeReport<Root>&) {
            read = true;
            EXPECT_EQ(contentOf(f.a->getOldValue(S().rItems)), items);
            EXPECT_EQ(contentOf(f.a->getOldValue(S().rFavorites)), favorites);
        };
        f.m->addDeepListener(watcher);
        const std::vector<ModelElement> now = f.a->getItemsMutable().snapshot();
        t.commit();
        EXPECT_TRUE(read);
        // Reading old values during the commit must leave the current content and its order alone.
        EXPECT_EQ(f.a->getItemsMutable().snapshot(), now);
    }
}

}  // namespace
}  // namespace qe0test
