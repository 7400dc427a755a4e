// Element and value collections: order, uniqueness, containment, opposites, keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Members are built in the order written, so the model has to stay first. Both roots and all three
// items start as top-level elements, with every collection empty.
struct Fixture {
    Model m = Model::create();
    Root a = Root::create(m);
    Root b = Root::create(m);
    Item p = Item::create(m), q = Item::create(m), r = Item::create(m);
    // Short for the items of root a, the collection most tests here edit; those of b serve as the
    // second container.
    ElementSequence<Item>& items() { return a->getItemsMutable(); }
    std::vector<ModelElement> content(const AbstractElementCollection& c) { return c.snapshot(); }
};

// The expected content is a function of the fixture too, because its elements exist only once the
// fixture of that case is built.
TEST(ElementSequence, insert_positions_keep_the_requested_order) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
        std::function<std::vector<ModelElement>(Fixture&)> expected;
    };
    const Case cases[] = {
        {"append",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().add(f.q);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.p, f.q};
         }},
        {"front",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().insertFront(f.q);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.q, f.p};
         }},
        {"after an element",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().add(f.q);
             f.items().insertAfter(f.p, f.r);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.p, f.r, f.q};
         }},
        {"after an element not held goes to the end",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().insertAfter(f.q, f.r);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.p, f.r};
         }},
        {"position past the end appends",
         [](Fixture& f) {
             f.items().add(f.p);
             // Position 9 lies far beyond the single element held, and the insert is neither
             // refused nor leaves a gap.
             f.items().insert(9, f.q);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.p, f.q};
         }},
        {"empty handle ignored",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().add(Item());
         },
         [](Fixture& f) { return std::vector<ModelElement>{f.p}; }},
        {"element held ignored by a unique collection",
         [](Fixture& f) {
             f.items().add(f.p);
             // The second add of p is dropped without an error; replace is stricter and refuses an
             // element that is already held.
             f.items().add(f.p);
         },
         [](Fixture& f) { return std::vector<ModelElement>{f.p}; }},
        {"take out keeps the rest in order",
         [](Fixture& f) {
             f.items().add(f.p);
             f.items().add(f.q);
             f.items().add(f.r);
             // Positions count from 0, so this takes out q and leaves p and r.
             f.items().takeAt(1);
         },
         [](Fixture& f) {
             return std::vector<ModelElement>{f.p, f.r};
         }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no case sees elements placed by another.
        Fixture f;
        c.act(f);
        EXPECT_EQ(f.content(f.items()), c.expected(f)) << c.name;
    }
}

// The layout stamp tells a reader that kept a prefix of the content whether
// it still holds: only appends at the end leave it. The order stamp also
// stays through removals, which the removal count tells.
TEST(ElementSequence, layout_stamp_stays_only_while_the_collection_grows_at_its_end) {
    struct Case {
        const char* name;
        bool stays;    // the layout stamp
        bool inOrder;  // the order stamp
        std::uint64_t removals;
        std::function<void(Fixture&)> act;
    };
    // Every case starts from the content p, q; the flags say which stamps must be the same
    // afterwards.
    const Case cases[] = {
        {"append", true, true, 0, [](Fixture& f) { f.items().add(f.r); }},
        {"insert at the end", true, true, 0, [](Fixture& f) { f.items().insert(2, f.r); }},
        {"append committed", true, true, 0,
         [](Fixture& f) {
             Transaction t = f.m->beginTransaction(true);
             f.items().add(f.r);
             t.commit();
         }},
        {"element held ignored", true, true, 0, [](Fixture& f) { f.items().add(f.p); }},
        {"insert at the front", false, false, 0, [](Fixture& f) { f.items().insertFront(f.r); }},
        {"insert in the middle", false, false, 0, [](Fixture& f) { f.items().insert(1, f.r); }},
        {"take the last", false, true, 1, [](Fixture& f) { f.items().takeAt(1); }},
        {"take the first", false, true, 1, [](Fixture& f) { f.items().takeAt(0); }},
        {"take the last and append it again", false, true, 1,
         [](Fixture& f) {
             // The content ends up as p, q again, yet the layout stamp must differ: a reader
             // cannot tell from equal content that nothing was taken out in between.
             f.items().takeAt(1);
             f.items().add(f.q);
         }},
        {"take the first and append it again", false, true, 1,
         [](Fixture& f) {
             f.items().takeAt(0);
             f.items().add(f.p);
         }},
        {"replace", false, false, 0, [](Fixture& f) { f.items().replace(0, f.r); }},
        {"clear", false, false, 0, [](Fixture& f) { f.items().clear(); }},
        {"append rolled back", false, true, 1,
         [](Fixture& f) {
             // Undoing an append takes the element out again, which counts as one removal although
             // the content is back to p, q.
             Transaction t = f.m->beginTransaction(true);
             f.items().add(f.r);
             t.rollBack();
         }},
        {"removal of the last rolled back", false, true, 1,
         [](Fixture& f) {
             // Undoing this removal puts q back at the end, which is an append, so the order stamp
             // survives.
             Transaction t = f.m->beginTransaction(true);
             f.items().remove(f.q);
             t.rollBack();
         }},
        {"removal of the first rolled back", false, false, 1,
         [](Fixture& f) {
             // Here the undo puts p back in front of q, an insert that is not at the end, and so
             // the order stamp goes as well.
             Transaction t = f.m->beginTransaction(true);
             f.items().remove(f.p);
             t.rollBack();
         }},
        {"destroying a member", false, true, 1, [](Fixture& f) { f.q->destroy(); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.items().add(f.p);
        f.items().add(f.q);
        // Taken after the two adds, so that only what the case does is measured.
        const std::uint64_t before = f.items().layoutStamp();
        const std::uint64_t order = f.items().orderStamp();
        const std::uint64_t removals = f.items().removals();
        c.act(f);
        EXPECT_EQ(f.items().layoutStamp() == before, c.stays) << c.name;
        EXPECT_EQ(f.items().orderStamp() == order, c.inOrder) << c.name;
        EXPECT_EQ(f.items().removals() - removals, c.removals) << c.name;
        const std::vector<ModelElement> now = f.content(f.items());
        // An unchanged layout stamp promises that the first two positions still hold p and q,
        // whatever was added behind them.
        if (c.stays) {
            ASSERT_GE(now.size(), 2u) << c.name;
            EXPECT_EQ(std::vector<ModelElement>(now.begin(), now.begin() + 2), (std::vector<ModelElement>{f.p, f.q}))
                << c.name;
        }
        if (c.inOrder) {
            // What was there less what was taken out leads, in its order.
            ASSERT_GE(now.size() + c.removals, 2u) << c.name;
            const std::vector<ModelElement> old{f.p, f.q};
            auto at = old.begin();
            // Each search goes on behind the previous match, so the survivors must appear in their
            // old order. After takeAt(0) the content is q with one removal: the loop runs once and
            // finds q at the second old position.
            for (std::size_t i = 0; i + c.removals < 2; ++i) {
                at = std::find(at, old.end(), now[i]);
                ASSERT_NE(at, old.end()) << c.name << ", position " << i;
                ++at;
            }
        }
    }
    Fixture f;
    // Both collections are empty and untouched, and still their stamps differ, so a stamp kept
    // from one collection is never taken as valid for another.
    EXPECT_NE(f.a->getItemsMutable().layoutStamp(), f.b->getItemsMutable().layoutStamp()) << "two collections";
    EXPECT_NE(f.a->getItemsMutable().orderStamp(), f.b->getItemsMutable().orderStamp()) << "two collections";
}

// An element has one container at a time. Adding it elsewhere takes it out of the old place, with
// no explicit remove.
TEST(ElementSequence, containment_moves_the_element_between_containers) {
    Fixture f;
    f.items().add(f.p);
    f.b->getItemsMutable().add(f.p);
    EXPECT_TRUE(f.items().empty());
    EXPECT_EQ(f.p->getOwner(), f.b);
    EXPECT_EQ(f.p->containmentFeature(), S().rItems);
    // A single containment without opposite takes it out of the sequence too.
    f.a->setChild(f.p);
    EXPECT_TRUE(f.b->getItemsMutable().empty());
    EXPECT_EQ(f.p->container(), f.a);
    EXPECT_EQ(f.p->containmentFeature(), S().rChild);
    // The owner is the opposite end of the items property only. As a child, p has a container but
    // no owner.
    EXPECT_TRUE(f.p->getOwner().isNull());
}

TEST(ElementSequence, removal_detaches_without_destroying) {
    Fixture f;
    f.items().add(f.p);
    f.items().add(f.q);
    f.items().remove(f.p);
    // Only q is left for clear to take out, so the loop below covers both ways of removal.
    f.items().clear();
    for (const Item& i : {f.p, f.q}) {
        EXPECT_TRUE(i);
        EXPECT_TRUE(i->isTopLevel());
        EXPECT_TRUE(i->getOwner().isNull());
    }
}

// add passes over an empty handle or an element already held, but replace cannot do so without
// leaving the slot undecided, so it refuses both.
TEST(ElementSequence, replace_refusals_and_detach) {
    Fixture f;
    f.items().add(f.p);
    f.items().add(f.q);
    EXPECT_EQ(refusal([&] { f.items().replace(0, Item()); }), "CannotAddNonExistentObject");
    EXPECT_EQ(refusal([&] { f.items().replace(0, f.q); }), "CannotAddSecondObject");
    // Neither refusal may have touched the content or detached p.
    EXPECT_EQ(f.content(f.items()), (std::vector<ModelElement>{f.p, f.q}));
    f.items().replace(0, f.r);
    EXPECT_EQ(f.content(f.items()), (std::vector<ModelElement>{f.r, f.q}));
    // The element that was pushed out lives on as a top-level element, just as after remove.
    EXPECT_TRUE(f.p);
    EXPECT_TRUE(f.p->isTopLevel());
    EXPECT_EQ(f.r->getOwner(), f.a);
}

// Favorites and fans are two ends of one relation. Each end is edited in turn, by an add and by a
// removal, and the other end is read to see that it followed.
TEST(ElementSequence, opposite_end_follows_from_either_side) {
    Fixture f;
    f.a->getFavoritesMutable().add(f.p);
    EXPECT_TRUE(f.p->getFans().contains(f.a));
    f.q->getFansMutable().add(f.a);
    EXPECT_TRUE(f.a->getFavoritesMutable().contains(f.q));
    f.a->getFavoritesMutable().remove(f.p);
    EXPECT_FALSE(f.p->getFans().contains(f.a));
    f.q->getFansMutable().clear();
    EXPECT_TRUE(f.a->getFavoritesMutable().empty());
}

TEST(ElementSequence, large_unique_collection_keeps_membership_exact) {
    Fixture f;
    std::vector<Item> made;
    {
        // One transaction around all creations and adds, so the duplicates are tested against
        // content that is not committed yet.
        Transaction t = f.m->beginTransaction(true);
        for (int k = 0; k < 100; ++k) {
            made.push_back(Item::create(f.m));
            f.a->getFavoritesMutable().add(made.back());
        }
        for (const Item& i : made) f.a->getFavoritesMutable().add(i);  // all ignored
        t.commit();
    }
    EXPECT_EQ(f.a->getFavoritesMutable().size(), 100u);
    f.a->getFavoritesMutable().remove(made[40]);
    EXPECT_FALSE(f.a->getFavoritesMutable().contains(made[40]));
    EXPECT_TRUE(f.a->getFavoritesMutable().contains(made[41]));
    f.a->getFavoritesMutable().add(made[40]);
    // Removing the element at 40 leaves 99, so adding it again puts it at position 99 and not back
    // in its old place.
    EXPECT_EQ(f.a->getFavoritesMutable().find(made[40]), 99);
}

// Inserts and removals anywhere in a long unique collection (which keeps a
// membership index and moves its slots in bulk) against a plain vector: the
// same order, each element found at its own position, and a roll-back gives
// the content from before.
TEST(ElementSequence, edits_anywhere_in_a_long_collection_match_a_plain_vector) {
    Fixture f;
    // A fixed seed makes every run perform the same edits, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Item> pool;
    for (int k = 0; k < 150; ++k) pool.push_back(Item::create(f.m));
    auto& favorites = f.a->getFavoritesMutable();
    std::vector<ModelElement> mirror;
    // The ASSERT macros leave only this lambda, not the test, so later rounds still run after a
    // mismatch; the text passed in tells which check failed.
    const auto check = [&](const char* when) {
        ASSERT_EQ(f.content(favorites), mirror) << when;
        for (std::size_t k = 0; k < mirror.size(); ++k)
            ASSERT_EQ(favorites.find(mirror[k]), static_cast<std::ptrdiff_t>(k)) << when;
    };
    for (int round = 0; round < 400; ++round) {
        // The mirror knows nothing of transactions, so its content is copied here to be restored
        // by hand after a roll-back.
        const std::vector<ModelElement> before = mirror;
        // Rounds 4, 9, 14 and so on are rolled back, which is 80 of the 400.
        const bool rolledBack = round % 5 == 4;
        Transaction t = f.m->beginTransaction(true);
        for (int n = 0; n < 3; ++n) {
            const Item item = pool[random() % pool.size()];
            const auto held = std::find(mirror.begin(), mirror.end(), ModelElement(item));
            if (held == mirror.end()) {
                // One more than the size is drawn from, so that the place behind the last element
                // can come up too.
                const std::size_t at = random() % (mirror.size() + 1);
                favorites.insert(at, item);
                mirror.insert(mirror.begin() + static_cast<std::ptrdiff_t>(at), item);
            } else if (random() % 2) {
                EXPECT_TRUE(favorites.remove(item));
                mirror.erase(held);
            } else {
                // Takes whatever stands at a random position, which need not be the item drawn
                // above; that item only decided that this round removes something.
                const std::size_t at = random() % mirror.size();
                EXPECT_EQ(favorites.takeAt(at), mirror[at]);
                mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        check("in the transaction");
        if (rolledBack) {
            t.rollBack();
            mirror = before;
        } else {
            t.commit();
        }
        check(rolledBack ? "after the roll-back" : "after the commit");
    }
    // Taking an element out of the collection never deletes it, so the whole pool is still in the
    // model after all rounds.
    for (const Item& item : pool) EXPECT_TRUE(item->isInModel());
}

TEST(ElementSequence, detached_non_unique_sequence_keeps_duplicates_and_records_nothing) {
    Fixture f;
    // No owner and no uniqueness. The favorites property has an opposite end, yet without an owner
    // there is nobody to enter there, so the fans of p stay empty.
    ElementSequence<Item> loose(nullptr, S().rFavorites, false);
    loose.add(f.p);
    loose.add(f.p);
    EXPECT_EQ(loose.size(), 2u);
    EXPECT_TRUE(f.p->getFans().empty());
    // The model saw no change, so no transaction was opened for these edits.
    EXPECT_FALSE(f.m->isInTransaction());
}

// A new top-level record of the fixture's model under `key`.
Record keyedRecord(const Fixture& f, const char* key) {
    // The key is set before the record is put in a map, as the map files a record under the key it
    // has.
    Record r = Record::create(f.m);
    r->setKey(key);
    return r;
}

// k2 goes in first but the keys come out sorted, so the order is that of the keys and not of
// insertion.
TEST(ElementMap, keyed_insert_lookup_order_and_duplicate_refusal) {
    Fixture f;
    auto record = [&](const char* key) { return keyedRecord(f, key); };
    Record k2 = record("k2"), k1 = record("k1"), dup = record("k1");
    auto& map = f.a->getRecordsMutable();
    map.insert(k2);
    map.insert(k1);
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(map.lookup("k1"), k1);
    EXPECT_TRUE(map.lookup("none").isNull());
    EXPECT_EQ(k1->getOwner(), f.a);
    // A dump of the whole model before and after shows any trace the refused insert might leave,
    // also outside the map.
    const std::string before = dump(f.m);
    EXPECT_EQ(refusal([&] { map.insert(dup); }), "UniquenessConstraint");
    EXPECT_EQ(dump(f.m), before);
    EXPECT_TRUE(dup->isTopLevel());
}

TEST(ElementMap, renaming_a_record_rekeys_it_and_refuses_a_taken_key) {
    Fixture f;
    Record c = Record::create(f.m), d = Record::create(f.m);
    c->setKey("old");
    d->setKey("other");
    f.a->getRecordsMutable().insert(c);
    f.a->getRecordsMutable().insert(d);
    // The record is renamed directly, not through the map, and the map still has to move it to the
    // new key and forget the old one.
    c->setKey("new");
    EXPECT_EQ(f.a->getRecordsMutable().lookup("new"), c);
    EXPECT_TRUE(f.a->getRecordsMutable().lookup("old").isNull());
    EXPECT_EQ(c->getOwner(), f.a);
    // The refusal comes from the map but must also undo the rename: the record keeps "new" and
    // both entries stay.
    EXPECT_EQ(refusal([&] { c->setKey("other"); }), "UniquenessConstraint");
    EXPECT_EQ(c->getKey(), "new");
    EXPECT_EQ(f.a->getRecordsMutable().keys(), (std::vector<std::string>{"new", "other"}));
}

// The old content is built only when read, with every record under the key it
// had when the transaction first changed the map.
TEST(ElementMap, old_content_keeps_the_keys_of_the_transaction_start) {
    Fixture f;
    auto record = [&](const char* key) { return keyedRecord(f, key); };
    Record renamed = record("k1"), removed = record("k2"), kept = record("k3");
    auto& map = f.a->getRecordsMutable();
    for (const Record& r : {renamed, removed, kept}) map.insert(r);
    // Begins after the three inserts, so they belong to the old content.
    Transaction t = f.m->beginTransaction(true);
    map.insert(record("k4"));
    map.remove(removed);
    // Possible only because the removal above has freed "k2". In the old content that key must
    // still lead to the removed record, while the live map now gives the renamed one.
    renamed->setKey("k2");
    // Away to "k9" and back to "k3": the record ends where it began and must appear once, under
    // "k3", in both contents.
    kept->setKey("k9");
    kept->setKey("k3");
    const Value old = f.a->getOldValue(S().rRecords);
    // The old value comes as a general collection; the cast checks that it is a map of the same
    // type, so it can be looked up by key.
    const auto* recorded = dynamic_cast<const ElementMap<std::string, Record>*>(old.getCollection());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->keys(), (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(recorded->lookup("k1"), renamed);
    EXPECT_EQ(recorded->lookup("k2"), removed);
    EXPECT_EQ(recorded->lookup("k3"), kept);
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"k2", "k3", "k4"}));
    t.rollBack();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(map.lookup("k1"), renamed);
}

// Edits of the value collections inside a transaction: the old value is the
// content from before it, empty or not, and a roll-back brings that back.
TEST(ValueCollections, old_value_is_the_content_from_before_the_transaction) {
    // Reads any value collection through the general interface, so one helper serves the sequence
    // and the map.
    auto texts = [](const Value& v) {
        std::vector<std::u16string> out;
        for (const Value& x : v.getCollection()->getValues()) out.push_back(x.getValue<std::u16string>());
        return out;
    };
    using Texts = std::vector<std::u16string>;
    // With the empty start, the remove of "kept" and the erase of "k" find nothing, and the old
    // value must be an empty collection, not a missing one.
    for (const Texts& before : {Texts{}, Texts{u"kept", u"other"}}) {
        Model m = Model::create();
        Root r = Root::create(m);
        for (const std::u16string& v : before) {
            r->getNotesMutable().add(v);
            r->getLabelsMutable().insert(v);
        }
        Transaction t = m->beginTransaction(true);
        r->getNotesMutable().add(u"new");
        r->getNotesMutable().remove(u"kept");
        r->getLabelsMutable().insert(u"next");
        // Labels are filed under their first letter, so "k" is the entry of "kept". "kept" and
        // "other" are also in key order, which lets the same list serve as the expected content of
        // both collections.
        r->getLabelsMutable().erase("k");
        EXPECT_EQ(texts(r->getOldValue(S().rNotes)), before);
        EXPECT_EQ(texts(r->getOldValue(S().rLabels)), before);
        t.rollBack();
        EXPECT_EQ(r->getNotes().values(), before);
        // Read again through the property, which shows that the roll-back restored the live map
        // and not only the recorded old value.
        EXPECT_EQ(texts(r->getPropertyValue(S().rLabels)), before);
    }
}

TEST(PrimitiveMap, collision_rules) {
    struct Info {
        std::string id;
        std::u16string text;
        // The map needs equality to tell a real collision from the insertion of an equal value.
        bool operator==(const Info&) const = default;
    };
    struct Case {
        CollisionResolution rule;
        const char* key;  // "" when the insert succeeds
        std::u16string kept;
        bool changed;
    };
    const Case cases[] = {
        {CollisionResolution::KEEP_EXISTING, "", u"first", false},
        {CollisionResolution::REPLACE_EXISTING, "", u"second", true},
        {CollisionResolution::REFUSE, "UniquenessConstraint", u"first", false},
    };
    for (const Case& c : cases) {
        // The map stands alone with no owner. Its key is taken from the value by the function
        // given, so an insert names no key.
        PrimitiveMap<std::string, Info> map(nullptr, meta::Property(), [](const Info& i) { return i.id; });
        EXPECT_TRUE(map.insert({"x", u"first"}));
        // Stays false when insert throws, which is why the REFUSE case expects no change as well
        // as the error.
        bool changed = false;
        EXPECT_EQ(refusal([&] { changed = map.insert({"x", u"second"}, c.rule); }), c.key);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(map.lookup("x")->text, c.kept);
        // Holds under REFUSE too: the same value under the same key is not a collision, so there
        // is no exception.
        EXPECT_FALSE(map.insert({"x", map.lookup("x")->text}, c.rule));  // an equal value changes nothing
        EXPECT_EQ(map.size(), 1u);
    }
}

// The third value repeats the first. The sequence ends with three values, and the set passes over
// the repeat without an error.
TEST(PrimitiveCollections, sequence_keeps_duplicates_set_refuses_them) {
    PrimitiveSequence<std::u16string> seq(nullptr, meta::Property());
    PrimitiveSet<std::u16string> set(nullptr, meta::Property());
    for (const char16_t* v : {u"a", u"b", u"a"}) {
        seq.add(v);
        set.add(v);
    }
    EXPECT_EQ(seq.values(), (std::vector<std::u16string>{u"a", u"b", u"a"}));
    EXPECT_EQ(set.values(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_TRUE(seq.isSequenceInterface());
    EXPECT_FALSE(set.isSequenceInterface());
    EXPECT_FALSE(set.isMapInterface());
}

TEST(PrimitiveCollections, enumeration_and_datatype_items_read_and_write_as_typed_values) {
    // Green is 1 here to agree with the value behind the enumeration literal used below; the typed
    // read and getEnumValue both depend on it.
    enum class Shade : std::int32_t { Red = 0, Green = 1 };
    PrimitiveSequence<Shade> shades(nullptr, S().rNotes);
    shades.addValue(Value::createEnumValue(S().green));
    ASSERT_EQ(shades.size(), 1u);
    EXPECT_EQ(shades[0], Shade::Green);
    EXPECT_EQ(shades.getValues().at(0).getEnumValue(), 1);
    // The kind survives the way in and out, so an enumeration item does not turn into a plain
    // number.
    EXPECT_EQ(shades.getValues().at(0).kind(), ValueKind::Enum);

    struct Size {
        std::string unit;
        int n = 0;
        bool operator==(const Size&) const = default;
    };
    // The unit serves as the key, which is why lookup("cm") finds the entry although addValue was
    // given no key.
    PrimitiveMap<std::string, Size> sizes(nullptr, meta::Property(), [](const Size& v) { return v.unit; });
    sizes.addValue(Value::createDatatypeValue(S().info, Size{"cm", 3}));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes.lookup("cm")->n, 3);
    EXPECT_EQ(sizes.getValues().at(0).getDatatype<Size>(), (Size{"cm", 3}));
}

TEST(Collections, generic_interface_tells_the_kind) {
    Fixture f;
    EXPECT_TRUE(f.items().isSequenceInterface());
    EXPECT_FALSE(f.items().isMapInterface());
    EXPECT_TRUE(f.a->getRecordsMutable().isMapInterface());
    EXPECT_FALSE(f.a->getRecordsMutable().isSequenceInterface());
    // A set of elements is none of the three special kinds, so code that asks must be ready for a
    // collection that answers no throughout.
    UnorderedElementSet<Item> set(nullptr, S().rFavorites);
    EXPECT_FALSE(set.isSequenceInterface());
    EXPECT_FALSE(set.isMapInterface());
    EXPECT_FALSE(set.isMultimapInterface());
}

TEST(Collections, owned_value_collection_edits_roll_back) {
    Fixture f;
    f.a->getNotesMutable().add(u"kept");
    {
        AbstractOwnedCollection::Operation op(f.a->getNotesMutable());
        // Announces the edits before the first of them, so that the content from before can be
        // brought back.
        op.modifying();
        f.a->getNotesMutable().add(u"dropped");
        // The operation ends without commit at the close of this block, which undoes the add and
        // this removal together.
        f.a->getNotesMutable().remove(u"kept");
    }
    EXPECT_EQ(f.a->getNotesMutable().values(), (std::vector<std::u16string>{u"kept"}));
    {
        AbstractOwnedCollection::Operation op(f.a->getNotesMutable());
        op.modifying();
        f.a->getNotesMutable().insert(0, u"first");
        // The only difference from the block before: with the commit, the inserted value stays.
        op.commit();
    }
    EXPECT_EQ(f.a->getNotesMutable().values(), (std::vector<std::u16string>{u"first", u"kept"}));
}

TEST(Collections, collection_value_refers_to_the_live_collection) {
    Fixture f;
    f.items().add(f.p);
    Value v = f.a->getPropertyValue(S().rItems);
    // The very address is compared, so the value refers to the collection and is no copy. The add
    // below is therefore seen through the same value, which must not be used once the root is
    // gone.
    EXPECT_EQ(v.getCollection(), &f.items());
    EXPECT_EQ(v.flags(), VALUE_MANY);
    f.items().add(f.q);
    EXPECT_EQ(v.getCollection()->size(), 2u);
}

TEST(Collections, reflective_write_of_a_many_valued_property_replaces_its_content) {
    Fixture f;
    f.a->getFavoritesMutable().add(f.r);
    f.a->setPropertyValue(S().rFavorites,
                          Value::createSequenceValue({Value::createElementValue(f.p), Value::createElementValue(f.q)}));
    // r was there before and is gone: the write replaces the content and does not add to it. The
    // fans checked below show that the opposite ends follow.
    EXPECT_EQ(f.content(f.a->getFavoritesMutable()), (std::vector<ModelElement>{f.p, f.q}));
    EXPECT_FALSE(f.r->getFans().contains(f.a));
    EXPECT_TRUE(f.p->getFans().contains(f.a));
    // A value of another class is refused before anything changes.
    EXPECT_EQ(refusal([&] {
                  // f.b is a Root, while favorites takes items.
                  f.a->setPropertyValue(S().rFavorites, Value::createSequenceValue({Value::createElementValue(f.b)}));
              }),
              "CannotCastIncompatibleTypes");
    EXPECT_EQ(f.a->getFavoritesMutable().size(), 2u);
}

// The store of a collection's slots, with blocks of four so that nearly every
// edit splits, empties or crosses a block: its content is that of a vector
// given the same edits, however it is read, and what an edit left of the
// content before it is found from either end; with each element held once,
// its member index tells whether and where it holds each one.
TEST(ElementStore, random_edits_leave_the_content_of_a_vector) {
    Fixture f;
    std::vector<ModelElement> items;
    for (int i = 0; i < 64; ++i) items.push_back(Item::create(f.m));
    // Counted while the items vector already holds its own references, so at the end any surplus
    // or shortage comes from the store.
    std::vector<std::int32_t> held;
    for (const ModelElement& e : items) held.push_back(e->refCount());
    // Without the index the same element may be held more than once; with it every element is held
    // at most once.
    for (const bool indexed : {false, true}) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            // Seed and step are named in the failure messages, which is enough to reach a failing
            // state again.
            std::mt19937 rng(seed);
            // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap round to the largest size, so
            // callers look for empty content first.
            const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
            detail::BasicElementStore<4> store;
            // Switched on while the store is still empty, so the index follows every edit from the
            // first insert.
            if (indexed) store.indexMembers();
            std::vector<ModelElement> expected;
            // Any element, or with the index one not held yet (none when all are).
            const auto another = [&]() -> std::optional<ModelElement> {
                // With 64 items this makes at most 256 draws. A free element can be missed when
                // nearly all are held; the step then erases instead of inserting.
                for (std::size_t tries = 0; tries < 4 * items.size(); ++tries) {
                    const ModelElement& e = items[pick(items.size())];
                    if (!indexed || std::find(expected.begin(), expected.end(), e) == expected.end()) return e;
                }
                return std::nullopt;
            };
            for (int step = 0; step < 300; ++step) {
                // Raw addresses are enough here, since they are only compared and the items vector
                // keeps the elements alive.
                std::vector<const ModelElement::Impl*> before;
                for (const ModelElement& e : expected) before.push_back(e.impl());
                // 0 appends, 1 inserts at the front, 2 to 4 insert anywhere, 5 erases the last, 6
                // to 8 erase anywhere and 9 replaces.
                const std::size_t what = pick(10);
                const std::optional<ModelElement> e = what < 5 || what == 9 ? another() : std::nullopt;
                const std::string at_step = "seed " + std::to_string(seed) + " step " + std::to_string(step);
                // A replacement drawn for an empty store becomes an insert, because there is no
                // slot to replace.
                if (e && (what < 5 || expected.empty())) {
                    // At the end, at the front and in between.
                    const std::size_t at = what == 0 ? expected.size() : what == 1 ? 0 : pick(expected.size() + 1);
                    store.insert(at, *e);
                    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), *e);
                } else if (e && what == 9) {
                    const std::size_t at = pick(expected.size());
                    store.replace(at, *e);
                    expected[at] = *e;
                } else if (!expected.empty()) {
                    // Also reached when an insert or a replacement found no free element.
                    const std::size_t at = what == 5 ? expected.size() - 1 : pick(expected.size());
                    store.erase(at);
                    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
                }
                ASSERT_EQ(store.size(), expected.size()) << at_step;
                ASSERT_EQ(store.toVector(), expected) << at_step;
                // What the edit left of the content before, from either end.
                const std::size_t n = std::min(before.size(), expected.size());
                // Worked out by plain comparison, to be held against the store's own answer. From
                // a, b, c to a, x, b, c the shorter length is 3 and the common start is 1.
                std::size_t prefix = 0;
                while (prefix < n && expected[prefix].impl() == before[prefix]) ++prefix;
                ASSERT_EQ(store.samePrefix(before.data(), n), prefix) << at_step;
                // What the common start has used up cannot count again at the end. In the example
                // 2 remain and both match, b and c; from a, a to a, a, a the start takes both and
                // nothing remains.
                const std::size_t room = n - prefix;
                std::size_t suffix = 0;
                while (suffix < room &&
                       expected[expected.size() - 1 - suffix].impl() == before[before.size() - 1 - suffix])
                    ++suffix;
                // Passes only the last entries of the old content, as many as there is room for,
                // so the store cannot count past them.
                ASSERT_EQ(store.sameSuffix(before.data() + (before.size() - room), room), suffix) << at_step;
                std::size_t k = 0;
                // Iteration, the full copy and the single read below are separate ways into the
                // blocks, so each is compared on its own.
                for (const ModelElement& held_now : store) ASSERT_TRUE(held_now == expected[k++]) << at_step;
                ASSERT_EQ(k, expected.size());
                if (!expected.empty()) {
                    const std::size_t at = pick(expected.size());
                    ASSERT_TRUE(store[at] == expected[at]) << at_step;
                }
                // Without the index an element can stand at several positions, so there is no
                // single right answer to check.
                if (!indexed) continue;
                // Goes over all 64 items and not just those held, so that a stale entry for an
                // erased element would be found.
                for (const ModelElement& item : items) {
                    const auto found = std::find(expected.begin(), expected.end(), item);
                    const std::ptrdiff_t where = found == expected.end() ? -1 : found - expected.begin();
                    ASSERT_EQ(store.positionOf(item.impl()), where) << at_step;
                    ASSERT_EQ(store.holds(item.impl()), where >= 0) << at_step;
                }
            }
            // Built by appends alone, so its blocks may be filled differently from those of the
            // edited store. Equality must go by content and not by the division into blocks.
            detail::BasicElementStore<4> copy;
            for (const ModelElement& e : expected) copy.insert(copy.size(), e);
            EXPECT_TRUE(copy == store);
            // The position equal to the size is the first one that at must refuse.
            EXPECT_THROW(store.at(expected.size()), std::out_of_range);
            store.clear();
            EXPECT_TRUE(store.empty());
            EXPECT_TRUE(store.begin() == store.end());
        }
    }
    // Each reference the store took is given back.
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->refCount(), held[i]);
}

// A collection of thousands of elements is kept in blocks: edits at any place,
// across the blocks' bounds, keep the order a plain vector keeps, every way of
// reading answers it, and a roll-back brings back the content from before.
TEST(ElementSequence, positional_edits_in_a_large_collection_keep_the_order_of_a_vector) {
    Fixture f;
    // Elements only move between here and the collection, so both together number 7000 while edits
    // run, and they are never both empty.
    std::vector<ModelElement> spare;
    {
        Transaction t = f.m->beginTransaction(true);
        for (int i = 0; i < 7000; ++i) spare.push_back(Item::create(f.m));
        t.commit();
    }
    ElementSequence<Item>& favorites = f.a->getFavoritesMutable();
    std::vector<ModelElement> expected;
    std::mt19937 rng(11);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    // Names the first way of reading that disagrees, or gives an empty text when all agree, so the
    // assertion prints the place and not thousands of elements.
    const auto differs = [&]() -> std::string {
        if (favorites.size() != expected.size()) return "size";
        if (favorites.snapshot() != expected) return "snapshot";
        std::size_t k = 0;
        for (const Item& e : favorites)
            if (!(ModelElement(e) == expected[k++])) return "iteration at " + std::to_string(k - 1);
        // Backwards and in jumps too, which leave the block read last.
        for (std::size_t i = expected.size(); i-- > 0;)
            if (!(favorites.rawAt(i) == expected[i])) return "backwards at " + std::to_string(i);
        // At 7000 elements this reads the positions 0, 997 and so on up to 6979, each far from the
        // one before.
        for (std::size_t i = 0; i < expected.size(); i += 997)
            if (!(favorites.at(i) == expected[i])) return "jump to " + std::to_string(i);
        return "";
    };
    std::size_t largest = 0;
    // An insert or an erase at `place` (random when none).
    const auto edit = [&](int insertsInTen, std::optional<std::size_t> place = std::nullopt) {
        // With 9, about nine edits in ten insert; with 0 the edit erases unless the collection is
        // empty. Once nothing is spare it erases whatever the number says.
        if (!spare.empty() && (expected.empty() || static_cast<int>(pick(10)) < insertsInTen)) {
            // A fixed place beyond the end is pulled back to the size, which makes it an append.
            const std::size_t at = place ? std::min(*place, expected.size()) : pick(expected.size() + 1);
            favorites.insert(at, spare.back());
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), spare.back());
            spare.pop_back();
        } else {
            // The last valid position is one less than for an insert, as there must be an element
            // to erase. The collection cannot be empty here, since then some element would be
            // spare.
            const std::size_t at = place ? std::min(*place, expected.size() - 1) : pick(expected.size());
            favorites.erase(at);
            // Copied from the expected content before the line below erases it there.
            spare.push_back(expected[at]);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        largest = std::max(largest, expected.size());
    };
    {
        Transaction t = f.m->beginTransaction(true);
        // Grown at random places, shrunk at random places, then emptied
        // over a stretch that spans whole blocks, and grown there again.
        for (int step = 1; step <= 13000; ++step) {
            // Expected growth is about 0.8 per step, so near 6400 elements after 8000 steps. The
            // next 2000 take back about 1200, then 2500 erases at position 1500 clear the stretch
            // behind it, and 500 inserts refill it.
            if (step <= 8000) edit(9);
            else if (step <= 10000) edit(2);
            else if (step <= 12500) edit(0, 1500);
            else edit(10, 1500);
            // A full comparison reads the whole collection several times, so it is done every 500
            // steps and not at each one.
            if (step % 500 == 0) {
                ASSERT_EQ(differs(), "") << "step " << step;
            }
        }
        t.commit();
    }
    // Guards the test itself: with no more than two blocks' worth of elements, the edits would
    // hardly cross block bounds and the checks would prove little.
    ASSERT_GT(largest, 2 * detail::ElementStore::kBlock);
    const std::vector<ModelElement> before = expected;
    {
        Transaction t = f.m->beginTransaction(true);
        // Inserts and erases are about even here, so the size stays near where it was while the
        // content is thoroughly mixed.
        for (int step = 0; step < 3000; ++step) edit(5);
        t.rollBack();
    }
    // Only the expected content is put back by hand. The spare list still reflects the undone
    // edits, so no further edit may follow this point.
    expected = before;
    EXPECT_EQ(differs(), "");
}

}  // namespace
}  // namespace qe0test
