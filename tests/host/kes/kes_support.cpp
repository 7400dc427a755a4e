/*
 * Builds the small model that the tests edit and provides helpers to compare its states and to
 * read refusals. The constructor fills the tracked model first and only then attaches repository
 * and workspace, so the initial content is where history starts and not a change that could be
 * undone. Tests then change the model through edit, and compare the text of dump before and after.
 */
#include "kes_support.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "fl/except.hpp"

namespace kestest {

std::string dump(const Model& model) {
    std::istringstream in(qe0test::dump(model));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Sorting removes the walk order, so a model with re-created elements compares equal to the
    // original if their contents match.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + '\n';
    return out;
}

std::string refusalOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        // Only the key is returned, not the catalog. Exceptions of other types pass through to the
        // caller.
        return e.getMessageId().key;
    }
    return {};
}

Item newItem(const Model& model, const std::u16string& label) {
    Item item = Item::create(model);
    item->setLabel(label);
    return item;
}

Record newRecord(const Model& model, const std::string& key, const std::u16string& text) {
    Record record = Record::create(model);
    // The key is set before the caller inserts the record into a map, where it is found by that
    // key.
    record->setKey(key);
    record->setText(text);
    return record;
}

World::World() : tracked(Model::create()), tracking(Model::create()) {
    {
        Transaction t = tracked->beginTransaction();
        Root m = Root::create(tracked);
        m->setName(u"main");
        m->setCount(1);
        Root o = Root::create(tracked);
        o->setName(u"other");
        Item ia = newItem(tracked, u"a"), ib = newItem(tracked, u"b"), ic = newItem(tracked, u"c");
        // Tests rely on this order, for instance when they insert at index 2 or take the element
        // at index 0.
        for (const Item& i : {ia, ib, ic}) m->getItemsMutable().add(i);
        Item ch = newItem(tracked, u"child");
        m->setChild(ch);
        Record k1 = newRecord(tracked, "k1", u"one"), k2 = newRecord(tracked, "k2", u"two");
        m->getRecordsMutable().insert(k1);
        m->getRecordsMutable().insert(k2);
        m->getFavoritesMutable().add(ia);
        m->getFavoritesMutable().add(ib);
        m->getNotesMutable().add(u"n1");
        m->getNotesMutable().add(u"n2");
        ia->setBuddy(ib);
        ic->setBuddy(ia);
        t.commit();
        mainId = m->identifier();
        otherId = o->identifier();
        aId = ia->identifier();
        bId = ib->identifier();
        cId = ic->identifier();
        childId = ch->identifier();
        r1Id = k1->identifier();
        r2Id = k2->identifier();
    }
    // The order of calls of the library's change tracking.
    repository = kes::LocalRepository::create(tracking, {});
    workspace = repository->createWorkspace(tracked);
    // With no edits made yet, the tip is the commit without a parent at which undo stops.
    baseline = repository->getHead()->getTip();
}

void World::edit(const std::function<void(World&)>& f) {
    Transaction t = tracked->beginTransaction();
    // If `f` throws, commit is not reached. A refusal raised by the commit itself also reaches the
    // caller.
    f(*this);
    t.commit();
}

}  // namespace kestest
