/*
 * Keeps the registry's event handlers in a doubly linked list and calls them one after another
 * when a dictionary opens, closes or changes. The links live in the handlers themselves, so a
 * handler belongs to one manager at a time. A recursive lock lets handlers add or remove handlers
 * during a notification, and m_cursors keeps each running walk valid when that happens.
 */
#include "velmark/data/DictionaryEvents.hpp"

#include <algorithm>
#include <mutex>

namespace velmark::data {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

VelmarkEventHandler::~VelmarkEventHandler() {
    // The manager's lock guards m_mgr too; a manager outlives its handlers' links.
    if (VelmarkEventMgr* mgr = m_mgr) mgr->unlink(*this);
}

void VelmarkEventHandler::notifyDictionaryParamChangeEvent(KRRootBD*) {}

bool VelmarkEventHandler::ownByEventMgr() const { return false; }

VelmarkEventMgr::~VelmarkEventMgr() {
    // Reads m_first anew each round, since unlink moves it on. Unlinking comes before the delete,
    // so the handler's destructor finds no manager to go back to.
    while (VelmarkEventHandler* handler = m_first) {
        unlink(*handler);
        if (handler->ownByEventMgr()) delete handler;
    }
}

// Ignores null and a handler that is already linked, to this manager or another. The newcomer goes
// to the front: it is called first next time, and a walk already under way does not reach it.
void VelmarkEventMgr::addHandler(VelmarkEventHandler* handler) {
    const Lock lock(m_mutex);
    if (!handler || handler->m_mgr) return;
    handler->m_mgr = this;
    handler->m_previous = nullptr;
    handler->m_next = m_first;
    if (m_first) m_first->m_previous = handler;
    m_first = handler;
    ++m_count;
}

void VelmarkEventMgr::removeHandler(VelmarkEventHandler* handler) {
    {
        const Lock lock(m_mutex);
        if (!handler || handler->m_mgr != this) return;
        unlink(*handler);
    }
    // The handler is unlinked by now, so it is deleted after this function has let go of its lock.
    if (handler->ownByEventMgr()) delete handler;
}

void VelmarkEventMgr::unlink(VelmarkEventHandler& handler) noexcept {
    const Lock lock(m_mutex);
    if (handler.m_mgr != this) return;
    // A walk about to visit this handler is moved on to the one after it; otherwise notifyAll
    // would go on with a handler that has been removed and perhaps deleted.
    for (VelmarkEventHandler** cursor : m_cursors) {
        if (*cursor == &handler) *cursor = handler.m_next;
    }
    if (handler.m_previous) {
        handler.m_previous->m_next = handler.m_next;
    } else {
        m_first = handler.m_next;
    }
    if (handler.m_next) handler.m_next->m_previous = handler.m_previous;
    handler.m_mgr = nullptr;
    handler.m_next = nullptr;
    handler.m_previous = nullptr;
    --m_count;
}

template <class Call>
void VelmarkEventMgr::notifyAll(Call call) {
    // Held while the handlers run: one may add or remove handlers on this thread.
    const Lock lock(m_mutex);
    VelmarkEventHandler* next = m_first;
    m_cursors.push_back(&next);
    // Takes the cursor out again even when a handler throws, so m_cursors keeps no pointer to a
    // local variable that is gone. Nested notifications each have their own cursor.
    struct PopCursor {
        std::vector<VelmarkEventHandler**>& cursors;
        VelmarkEventHandler** mine;
        ~PopCursor() { cursors.erase(std::find(cursors.begin(), cursors.end(), mine)); }
    } pop{m_cursors, &next};
    while (VelmarkEventHandler* handler = next) {
        // Read before the call, because the handler may remove and delete itself in it.
        next = handler->m_next;
        call(*handler);
    }
}

void VelmarkEventMgr::notifyPreOpenInstance(const std::u16string& id) {
    notifyAll([&](VelmarkEventHandler& h) { h.notifyPreOpenInstance(id); });
}

void VelmarkEventMgr::notifyPostOpenInstance(ConnectionOrContainer& dictionary) {
    notifyAll([&](VelmarkEventHandler& h) { h.notifyPostOpenInstance(dictionary); });
}

void VelmarkEventMgr::notifyPreCloseInstance(ConnectionOrContainer& dictionary) {
    notifyAll([&](VelmarkEventHandler& h) { h.notifyPreCloseInstance(dictionary); });
}

void VelmarkEventMgr::notifyPostCloseInstance(const std::u16string& id) {
    notifyAll([&](VelmarkEventHandler& h) { h.notifyPostCloseInstance(id); });
}

void VelmarkEventMgr::notifyDictionaryParamChangeEvent(KRRootBD* root) {
    notifyAll([&](VelmarkEventHandler& h) { h.notifyDictionaryParamChangeEvent(root); });
}

}  // namespace velmark::data
