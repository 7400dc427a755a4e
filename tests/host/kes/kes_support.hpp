#pragma once
// A tracked model built from the framework's test meta-model, a change-
// tracking model with its repository, and a workspace over the first.
//
// Elements are reached by UUID through the accessors, since undoing a
// destruction makes a new object under the old UUID.

#include <functional>
#include <string>

#include <boost/uuid/uuid.hpp>

#include "core_fixture.hpp"
#include "kes/Repository.hpp"

namespace kestest {

using namespace qe0test;

// Every element with its container and every stored property, one line per
// element in sorted order: independent of the model's walk order, which
// re-creation changes.
std::string dump(const Model& model);

// The message key of a framework refusal thrown by `f`, or "" when none.
std::string refusalOf(const std::function<void()>& f);

struct World {
    //   main:  Name "main", Count 1, Items [a, b, c], Child child,
    //          Records {k1: r1 "one", k2: r2 "two"}, Favorites [a, b], Notes [n1, n2]
    //   other: Name "other", empty
    //   a.Buddy = b, c.Buddy = a
    World();

    Model tracked;
    Model tracking;
    kes::LocalRepository repository;
    kes::Workspace workspace;
    kes::Commit baseline;

    boost::uuids::uuid mainId, otherId, aId, bId, cId, childId, r1Id, r2Id;

    Root main() const { return find<Root>(mainId); }
    Root other() const { return find<Root>(otherId); }
    Item a() const { return find<Item>(aId); }
    Item b() const { return find<Item>(bId); }
    Item c() const { return find<Item>(cId); }
    Item child() const { return find<Item>(childId); }
    Record r1() const { return find<Record>(r1Id); }
    Record r2() const { return find<Record>(r2Id); }

    template <class T>
    T find(const boost::uuids::uuid& id) const {
        return handle_cast<T>(tracked->findElement(id));
    }

    // Runs `f` in one committed transaction of the tracked model.
    void edit(const std::function<void(World&)>& f);
    std::string state() const { return dump(tracked); }
    kes::Workspace::Impl& ws() const { return *workspace.impl(); }
};

// An item made inside the open transaction.
Item newItem(const Model& model, const std::u16string& label);
// A record made inside the open transaction, not yet in a map.
Record newRecord(const Model& model, const std::string& key, const std::u16string& text);

}  // namespace kestest
