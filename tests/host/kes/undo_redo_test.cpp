// Undo of one committed transaction gives back the full state before it, redo
// the full state after it, for each kind of edit.

#include <gtest/gtest.h>

#include "kes_support.hpp"

namespace kestest {
namespace {

// The name becomes part of the test's name, so it must be unique and hold nothing but letters,
// digits and underscores. The edit has to change what World::state() returns, or the test stops at
// its first check.
struct EditCase {
    const char* name;
    std::function<void(World&)> edit;
};

const EditCase kEdits[] = {
    {"root_renamed", [](World& w) { w.main()->setName(u"renamed"); }},
    {"count_changed", [](World& w) { w.main()->setCount(7); }},
    {"label_changed", [](World& w) { w.a()->setLabel(u"A"); }},
    {"record_text_changed", [](World& w) { w.r1()->setText(u"uno"); }},
    {"record_keys_swapped",
     [](World& w) {
         // The spare key keeps the two records from holding the same key at any moment: r1 takes
         // tmp, r2 takes k1, then r1 takes the k2 that r2 has left.
         w.r1()->setKey("tmp");
         w.r2()->setKey("k1");
         w.r1()->setKey("k2");
     }},
    {"items_reordered",
     [](World& w) {
         auto& items = w.main()->getItemsMutable();
         // takeAt removes the item and hands it back, and add puts it at the end, so x, y, z would
         // become y, z, x.
         Item first = items.takeAt(0);
         items.add(first);
     }},
    {"item_inserted_in_the_middle", [](World& w) { w.main()->getItemsMutable().insert(1, newItem(w.tracked, u"d")); }},
    {"referenced_item_destroyed", [](World& w) { w.b()->destroy(); }},
    {"item_with_incoming_references_destroyed", [](World& w) { w.a()->destroy(); }},
    {"whole_tree_destroyed", [](World& w) { w.main()->destroy(); }},
    {"subtree_created",
     [](World& w) {
         // References cross the border of the new subtree both ways: x points to the old item c,
         // and the old item b points to x. Undo must therefore also restore b's former buddy, and
         // redo must join b to the re-created x.
         Root r = Root::create(w.tracked);
         r->setName(u"third");
         Item x = newItem(w.tracked, u"x");
         r->getItemsMutable().add(x);
         r->setChild(newItem(w.tracked, u"xchild"));
         r->getRecordsMutable().insert(newRecord(w.tracked, "k9", u"nine"));
         r->getFavoritesMutable().add(w.a());
         x->setBuddy(w.c());
         w.b()->setBuddy(x);
     }},
    {"top_level_item_created", [](World& w) { newItem(w.tracked, u"alone"); }},
    {"item_moved_to_other_root", [](World& w) { w.other()->getItemsMutable().add(w.b()); }},
    {"child_moved_into_items", [](World& w) { w.main()->getItemsMutable().insert(0, w.child()); }},
    {"item_moved_into_child_of_other_root", [](World& w) { w.other()->setChild(w.c()); }},
    {"child_replaced_by_new_item", [](World& w) { w.main()->setChild(newItem(w.tracked, u"new child")); }},
    {"children_swapped_between_roots",
     [](World& w) {
         // The handle to c is taken first and goes into main's child slot last, after the child
         // has left that slot for the other root.
         Item moved = w.c();
         w.other()->setChild(w.child());
         w.main()->setChild(moved);
     }},
    {"record_moved_to_other_root", [](World& w) { w.other()->getRecordsMutable().insert(w.r2()); }},
    {"favorites_replaced",
     [](World& w) {
         // Item a ends up in the favorites of both roots, which a reference allows and ownership
         // would not.
         auto& favorites = w.main()->getFavoritesMutable();
         favorites.clear();
         favorites.add(w.c());
         favorites.add(w.a());
         w.other()->getFavoritesMutable().add(w.a());
     }},
    {"buddy_set_to_proxy",
     [](World& w) {
         // The proxy gets a freshly generated id, so the buddy refers to an element that is not in
         // the tracked model, and undo and redo must cope with that.
         w.a()->setBuddy(handle_cast<Item>(w.tracked->createProxy(S().item, ElementImpl::generateNewUuid())));
     }},
    {"buddy_cleared", [](World& w) { w.c()->setBuddy(Item()); }},
    {"notes_edited",
     [](World& w) {
         // Values and positions both matter here: a list n1, n2 would become n2, then n2, n3, then
         // n0, n2, n3.
         auto& notes = w.main()->getNotesMutable();
         notes.remove(u"n1");
         notes.add(u"n3");
         notes.insert(0, u"n0");
     }},
    {"several_kinds_in_one_transaction",
     [](World& w) {
         // The test calls undo() once, so all of these changes must come back as a single step.
         w.main()->setName(u"busy");
         w.c()->destroy();
         w.other()->getItemsMutable().add(newItem(w.tracked, u"fresh"));
         w.other()->getItemsMutable().add(w.a());
         w.r1()->setKey("k0");
         w.main()->getNotesMutable().clear();
     }},
};

class UndoRedo : public ::testing::TestWithParam<EditCase> {};

TEST_P(UndoRedo, undo_restores_state_before_and_redo_state_after) {
    World w;
    const std::string before = w.state();
    w.edit(GetParam().edit);
    const std::string after = w.state();
    // If the edit had no visible effect, the comparisons below would hold even with an undo that
    // does nothing.
    ASSERT_NE(before, after);

    ASSERT_TRUE(w.ws().canUndo());
    EXPECT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), before);
    // Nothing is left to undo, so the edit was exactly one step and the set-up of the World is not
    // undoable.
    EXPECT_FALSE(w.ws().canUndo());

    ASSERT_TRUE(w.ws().canRedo());
    EXPECT_TRUE(w.ws().redo());
    EXPECT_EQ(w.state(), after);
    EXPECT_FALSE(w.ws().canRedo());

    // A second round works on the elements the first one re-created.
    EXPECT_TRUE(w.ws().undo());
    EXPECT_EQ(w.state(), before);
    EXPECT_TRUE(w.ws().redo());
    EXPECT_EQ(w.state(), after);
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoRedo, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

TEST(UndoRedo, undo_of_destruction_restores_identities_and_references) {
    World w;
    // This handle is kept across the destruction so that its object can be compared with the
    // re-created one.
    const Item oldA = w.a();
    w.edit([](World& x) { x.main()->destroy(); });
    ASSERT_TRUE(w.a().isNull());

    ASSERT_TRUE(w.ws().undo());
    Item a = w.a();
    ASSERT_FALSE(a.isNull());
    EXPECT_NE(a.impl(), oldA.impl());  // a new object under the old identity
    EXPECT_EQ(a->getLabel(), u"a");
    EXPECT_EQ(a->getBuddy(), w.b());
    EXPECT_EQ(w.c()->getBuddy(), a);
    EXPECT_EQ(a->getOwner(), w.main());
    EXPECT_EQ(w.main()->getChild(), w.child());
    EXPECT_EQ(w.child()->container(), w.main());
    // Finding the record by its key shows that the lookup works again, not just that the record is
    // back.
    EXPECT_EQ(w.main()->getRecordsMutable().lookup("k2"), w.r2());
    // A size of exactly one also shows that the restore did not enter main twice.
    ASSERT_EQ(a->getFans().size(), 1u);
    EXPECT_EQ(a->getFans()[0], w.main());
}

}  // namespace
}  // namespace kestest
