// What one commit records of a committed transaction.

#include <gtest/gtest.h>

#include "kes_support.hpp"

namespace kestest {
namespace {

// For commits that touch exactly one element. The count is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value. The reference points into the commit's change
// set, so it must not outlive that commit.
const kes::ElementChange& onlyChange(const World& w) {
    const kes::ChangeSet& changes = w.ws().getCtx()->getChanges();
    EXPECT_EQ(changes.elements.size(), 1u);
    return changes.elements.front();
}

std::u16string textOf(const kes::PropertyValue* v) {
    // A missing property gives a visible marker, so the comparison fails with a readable message
    // instead of dereferencing null.
    return v ? std::get<kes::AttributeValue>(*v).value.getValue<std::u16string>() : u"<none>";
}

TEST(Record, attribute_change_records_only_that_property_with_both_values) {
    World w;
    w.edit([](World& x) { x.a()->setLabel(u"A"); });
    const kes::ElementChange& c = onlyChange(w);
    EXPECT_EQ(c.uuid, w.aId);
    EXPECT_EQ(c.metaClass, S().item);
    // Both sides are present because the element existed before and after the commit.
    ASSERT_TRUE(c.before && c.after);
    ASSERT_EQ(c.before->properties.size(), 1u);
    ASSERT_EQ(c.after->properties.size(), 1u);
    const std::uint32_t label = S().iLabel->getIndex();
    EXPECT_EQ(textOf(c.before->find(label)), u"a");
    EXPECT_EQ(textOf(c.after->find(label)), u"A");
}

TEST(Record, collection_change_records_old_and_new_order) {
    World w;
    w.edit([](World& x) {
        auto& items = x.main()->getItemsMutable();
        // takeAt removes a and returns it, and add appends it, which turns [a, b, c] into [b, c,
        // a].
        items.add(items.takeAt(0));
    });
    const kes::ElementChange& c = onlyChange(w);
    EXPECT_EQ(c.uuid, w.mainId);
    const kes::PropertyValue* before = c.before->find(S().rItems->getIndex());
    const kes::PropertyValue* after = c.after->find(S().rItems->getIndex());
    ASSERT_TRUE(before && after);
    auto ids = [](const kes::PropertyValue* v) {
        std::vector<boost::uuids::uuid> out;
        for (const kes::Ref& r : std::get<kes::ElementList>(*v).refs) out.push_back(r.uuid);
        return out;
    };
    // The lists differ at both the first and the last place, so there is no shared end to leave
    // out and all three references appear.
    EXPECT_EQ(ids(before), (std::vector{w.aId, w.bId, w.cId}));
    EXPECT_EQ(ids(after), (std::vector{w.bId, w.cId, w.aId}));
}

TEST(Record, collection_change_records_only_the_part_between_shared_ends) {
    World w;
    boost::uuids::uuid id;
    w.edit([&](World& x) {
        Item d = newItem(x.tracked, u"d");
        // Gives [a, b, d, c]. The shared front is a, b and the shared back is c, which leaves
        // nothing on the old side and only d on the new one.
        x.main()->getItemsMutable().insert(2, d);
        id = d->identifier();
    });
    // Looked up by UUID, because the commit also holds the creation of d.
    const kes::ElementChange* c = w.ws().getCtx()->getChanges().find(w.mainId);
    ASSERT_NE(c, nullptr);
    const auto& before = std::get<kes::ElementList>(*c->before->find(S().rItems->getIndex()));
    const auto& after = std::get<kes::ElementList>(*c->after->find(S().rItems->getIndex()));
    EXPECT_TRUE(before.refs.empty());
    ASSERT_EQ(after.refs.size(), 1u);
    EXPECT_EQ(after.refs[0].uuid, id);
    EXPECT_EQ(after.keepFront, 2u);
    EXPECT_EQ(after.keepBack, 1u);
    // Both sides carry the same counts, so either list can be rebuilt from the other by replacing
    // just the middle part.
    EXPECT_EQ(before.keepFront, after.keepFront);
    EXPECT_EQ(before.keepBack, after.keepBack);
}

TEST(Record, destruction_records_every_value_needed_to_recreate_the_element) {
    World w;
    w.edit([](World& x) { x.a()->destroy(); });
    const kes::ChangeSet& changes = w.ws().getCtx()->getChanges();
    const kes::ElementChange* a = changes.find(w.aId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->metaClass, S().item);
    ASSERT_TRUE(a->before);
    // An earlier state without a later one is how a destruction is recorded.
    EXPECT_FALSE(a->after);
    EXPECT_EQ(textOf(a->before->find(S().iLabel->getIndex())), u"a");
    const kes::PropertyValue* buddy = a->before->find(S().iBuddy->getIndex());
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(std::get<kes::ElementValue>(*buddy).ref.uuid, w.bId);
    // The container's end of the containment is recorded, the child's is not.
    EXPECT_EQ(a->before->find(S().iOwner->getIndex()), nullptr);
    // Destroying a also changes main, whose Items lose it. That entry is what lets undo put a back
    // in its place.
    ASSERT_NE(changes.find(w.mainId), nullptr);
    EXPECT_NE(changes.find(w.mainId)->before->find(S().rItems->getIndex()), nullptr);
}

TEST(Record, creation_records_class_and_values_without_earlier_state) {
    World w;
    boost::uuids::uuid id;
    w.edit([&](World& x) {
        Item d = newItem(x.tracked, u"d");
        x.other()->getItemsMutable().add(d);
        // The UUID is kept because the handle d ends with the lambda, while the commit is examined
        // afterwards.
        id = d->identifier();
    });
    const kes::ElementChange* d = w.ws().getCtx()->getChanges().find(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->metaClass, S().item);
    // The mirror image of a destruction: with no earlier state, undoing means removing the
    // element.
    EXPECT_FALSE(d->before);
    ASSERT_TRUE(d->after);
    EXPECT_EQ(textOf(d->after->find(S().iLabel->getIndex())), u"d");
}

TEST(Record, reference_to_a_proxy_keeps_the_proxy) {
    World w;
    // Created before the edit, so that setting the buddy is the single change onlyChange expects.
    const Item proxy = handle_cast<Item>(w.tracked->createProxy(S().item, ElementImpl::generateNewUuid()));
    w.edit([&](World& x) { x.a()->setBuddy(proxy); });
    const kes::PropertyValue* v = onlyChange(w).after->find(S().iBuddy->getIndex());
    ASSERT_NE(v, nullptr);
    // The reference stores the proxy itself, not just a UUID, so redo can set the same proxy
    // again.
    EXPECT_EQ(std::get<kes::ElementValue>(*v).ref.proxy, proxy);
    ASSERT_TRUE(w.ws().undo());
    ASSERT_TRUE(w.ws().redo());
    // Compares with the original handle after undo and redo; a different proxy would not do.
    EXPECT_EQ(w.a()->getBuddy(), proxy);
}

}  // namespace
}  // namespace kestest
