// Proxies: elements standing for an element of another model by its UUID.

#include <gtest/gtest.h>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Two models: `here` references items of `there` through proxies.
struct TwoModels {
    // The models come first because the roots and items below are created in them, and members are
    // initialised in declaration order.
    Model here = Model::create();
    Model there = Model::create();
    Root a = Root::create(here);
    Item target = Item::create(there);
    int resolverCalls = 0;
    TwoModels() {
        target->setLabel(u"target");
        // The lambda captures this, so the fixture has to stay where it was constructed while the
        // model can still call the resolver. The call count lets tests tell a resolution from a
        // skipped one.
        here->setProxyResolver([this](const ModelElement&, const ModelElement& proxy) {
            ++resolverCalls;
            return there->findElement(proxy->identifier());
        });
    }
    Item proxyOf(const boost::uuids::uuid& id) { return handle_cast<Item>(here->createProxy(S().item, id)); }
};

TEST(Proxy, carries_the_target_identity_and_stays_out_of_the_index) {
    TwoModels f;
    Item p = f.proxyOf(f.target->identifier());
    EXPECT_TRUE(p->isProxy());
    EXPECT_TRUE(p);
    EXPECT_EQ(p->identifier(), f.target->identifier());
    EXPECT_EQ(p->_getPersistentProxyId().getElementIdentifierText(), uuidToString(f.target->identifier()));
    // The proxy is a usable element of this model, yet looking up its identifier finds nothing;
    // the index holds real elements.
    EXPECT_TRUE(f.here->findElement(p->identifier()).isNull());
    EXPECT_EQ(p->getModelImpl(), f.here.impl());
}

TEST(Proxy, every_write_to_a_proxy_is_refused) {
    TwoModels f;
    Item p = f.proxyOf(f.target->identifier());
    // Even storing the value already there, or just asking for the mutable collection, is refused:
    // the proxy check comes before the comparison with the current value and before any edit.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"setter with a new value", [&] { p->setLabel(u"x"); }},
        {"setter with the same value", [&] { p->setLabel(p->getLabel()); }},
        {"collection getter", [&] { p->getFansMutable(); }},
        {"reflection", [&] { p->setPropertyValue(S().iLabel, Value::createPrimitiveValue(u"x")); }},
        {"destroy", [&] { p->destroy(); }},
    };
    for (const auto& [name, write] : writes) EXPECT_EQ(refusal(write), "CannotModifyProxy") << name;
}

TEST(Proxy, reading_a_collection_position_resolves_in_place) {
    TwoModels f;
    Item p = f.proxyOf(f.target->identifier());
    {
        Transaction t = f.here->beginTransaction(true);
        f.a->getFavoritesMutable().basicAdd(p);
        t.commit();
    }
    // Both stamps are taken after the commit, so a later difference can come only from resolving.
    const std::uint64_t stamp = f.a->getFavoritesMutable().layoutStamp();
    const std::uint64_t order = f.a->getFavoritesMutable().orderStamp();
    EXPECT_EQ(f.here->peekResolveProxy(f.a, p), f.target);
    EXPECT_EQ(f.a->getFavoritesMutable().rawAt(0), p);  // peeking changed nothing
    EXPECT_EQ(f.a->getFavoritesMutable().layoutStamp(), stamp);
    // Indexing resolves the proxy and stores the target at that position, with no transaction
    // open; rawAt before and after shows the swap.
    EXPECT_EQ(f.a->getFavoritesMutable()[0], f.target);
    EXPECT_EQ(f.a->getFavoritesMutable().rawAt(0), f.target);
    // A reader that kept the proxy learns that the position holds another element now.
    EXPECT_NE(f.a->getFavoritesMutable().layoutStamp(), stamp);
    EXPECT_NE(f.a->getFavoritesMutable().orderStamp(), order);
}

// A list read whole is passed over while it holds no proxy; one that comes
// in or an element held that becomes one is resolved at the next read.
TEST(Proxy, a_list_read_whole_again_resolves_the_proxies_it_holds_now) {
    const std::pair<const char*, bool> cases[] = {{"a proxy added", true}, {"an element held turned into one", false}};
    for (const auto& [name, added] : cases) {
        TwoModels f;
        Item mine = Item::create(f.here);
        auto& list = f.a->getFavoritesMutable();
        {
            Transaction t = f.here->beginTransaction(true);
            list.basicAdd(mine);
            t.commit();
        }
        list.resolveProxies();
        list.resolveProxies();
        EXPECT_EQ(f.resolverCalls, 0) << name;
        {
            Transaction t = f.here->beginTransaction(true);
            if (added) list.basicAdd(f.proxyOf(f.target->identifier()));
            else mine->convertToProxy();
            t.commit();
        }
        list.resolveProxies();
        EXPECT_EQ(f.resolverCalls, 1) << name;
        if (added) EXPECT_EQ(list.rawAt(1), f.target) << name;
        else EXPECT_TRUE(list.rawAt(0)->isProxy()) << name;  // nothing of that identity in the other model
    }
}

// The identifier is newly generated and belongs to no element, so the resolver returns null;
// reading the position then yields the proxy itself and leaves it in the list.
TEST(Proxy, unresolvable_proxy_stays_in_place) {
    TwoModels f;
    Item p = f.proxyOf(ElementImpl::generateNewUuid());
    {
        Transaction t = f.here->beginTransaction(true);
        f.a->getFavoritesMutable().basicAdd(p);
        t.commit();
    }
    EXPECT_EQ(f.a->getFavoritesMutable()[0], p);
    EXPECT_TRUE(f.here->resolveProxy(f.a, p).isNull());
}

TEST(Proxy, single_reference_resolves_unless_asked_for_the_stored_handle) {
    TwoModels f;
    Item holder = Item::create(f.here);
    Item p = f.proxyOf(f.target->identifier());
    {
        Transaction t = f.here->beginTransaction(true);
        // Buddy has no opposite, so the reference is recorded on the holder alone and the proxy is
        // not written to.
        holder->setBuddy(p);
        t.commit();
    }
    // The order of these reads matters. Both flagged reads must come before the plain one, which
    // replaces the stored proxy by its target; the last read shows that even the flagged form
    // returns the target from then on.
    EXPECT_EQ(holder->getPropertyValue(S().iBuddy, ModelElement::Impl::NO_PROXY_RESOLVE).getElement(), p);
    EXPECT_EQ(holder->getPropertyValue(S().iBuddy, ModelElement::Impl::IN_MEMORY_ONLY).getElement(), p);
    EXPECT_EQ(holder->getPropertyValue(S().iBuddy).getElement(), f.target);
    EXPECT_EQ(holder->getPropertyValue(S().iBuddy, ModelElement::Impl::NO_PROXY_RESOLVE).getElement(), f.target);
}

TEST(Proxy, converting_references_replaces_the_element_by_a_proxy_in_other_models) {
    TwoModels f;
    {
        // A cross-model link as a loader leaves it after resolving a proxy.
        Transaction t1 = f.here->beginTransaction(true);
        // The link has an end in each model, so both models need an open transaction before either
        // end is written.
        Transaction t2 = f.there->beginTransaction(true);
        f.a->getFavoritesMutable().basicAdd(f.target);
        f.target->getFansMutable().basicAdd(f.a);
        std::optional<PersistentProxyId> id;
        // Replaces the references other models hold to the target by proxies and fills id with the
        // identity they carry.
        f.target->convertReferencesToProxies(true, id);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->target, f.target->identifier());
        t2.commit();
        t1.commit();
    }
    // rawAt reads without resolving. It has to come before the indexed read at the end, which
    // would put the target back.
    const ModelElement held = f.a->getFavoritesMutable().rawAt(0);
    EXPECT_TRUE(held->isProxy());
    EXPECT_EQ(held->identifier(), f.target->identifier());
    // The target's own end of the link is gone as well, so it no longer points into the other
    // model.
    EXPECT_TRUE(f.target->getFans().empty());
    // The proxy resolves back to the target.
    EXPECT_EQ(f.a->getFavoritesMutable()[0], f.target);
}

TEST(Proxy, keyed_map_files_a_resolved_proxy_under_its_key) {
    TwoModels f;
    Record far = Record::create(f.there);
    far->setKey("far");
    Record waiting = handle_cast<Record>(f.here->createProxy(S().record, far->identifier()));
    Record lost = handle_cast<Record>(f.here->createProxy(S().record, ElementImpl::generateNewUuid()));
    auto& map = f.a->getRecordsMutable();
    // A proxy's key is unknown until it is resolved, so the map keeps the two proxies apart and
    // lookup cannot find them yet.
    map.addProxy(waiting);
    map.addProxy(lost);
    EXPECT_EQ(map.proxyCount(), 2u);
    EXPECT_TRUE(map.lookup("far").isNull());
    {
        Transaction t = f.here->beginTransaction(true);
        // Resolving reads the key of the real record: the first proxy becomes the entry for far
        // and the waiting count drops from 2 to 1.
        map.resolveMapProxies();
        t.commit();
    }
    EXPECT_EQ(map.lookup("far"), far);
    EXPECT_EQ(map.proxyCount(), 1u);  // the unresolvable one waits on
}

TEST(Proxy, convert_to_proxy_takes_the_element_out_and_rolls_back) {
    Model m = Model::create();
    Item i = Item::create(m);
    const auto id = i->identifier();
    {
        Transaction t = m->beginTransaction(true);
        // Within the transaction the same object turns into a proxy and leaves the index. The
        // block ends without a commit, so the transaction's destructor must restore both the
        // object and its index entry.
        i->convertToProxy();
        EXPECT_TRUE(i->isProxy());
        EXPECT_TRUE(m->findElement(id).isNull());
    }
    EXPECT_FALSE(i->isProxy());
    EXPECT_EQ(m->findElement(id), i);
}

}  // namespace
}  // namespace qe0test
