#pragma once
// Open and close events of the registry's dictionaries. The registry owns one
// VelmarkEventMgr; handlers come from outside the library and are added and
// removed through the registry or the facade.
//
// Order of one registration: pre-open (the ID, before the record exists),
// post-open (the container); of one close: pre-close (the container, before
// the record is erased), post-close (the ID). The handler added last is
// notified first. An exception of a handler passes out of the notification;
// the handlers after it are not called for that event.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <boost/variant.hpp>

#include "krdd/DDConnection.hpp"
#include "krdd/KRRootBD.hpp"
#include "velmark/data/Handles.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

// What an event carries besides the ID; within the library always a container.
using ConnectionOrContainer = boost::variant<krdd::DDConnection, Container>;

class VelmarkEventMgr;

class VELMARK_API VelmarkEventHandler {
public:
    VelmarkEventHandler() = default;
    // A handler destroyed while linked leaves its manager first, so the list
    // never holds a dead handler.
    virtual ~VelmarkEventHandler();
    VelmarkEventHandler(const VelmarkEventHandler&) = delete;
    VelmarkEventHandler& operator=(const VelmarkEventHandler&) = delete;

    virtual void notifyPreOpenInstance(const std::u16string& id) = 0;
    virtual void notifyPostOpenInstance(ConnectionOrContainer& dictionary) = 0;
    virtual void notifyPreCloseInstance(ConnectionOrContainer& dictionary) = 0;
    virtual void notifyPostCloseInstance(const std::u16string& id) = 0;
    // Nothing in the library sends it; the base does nothing.
    virtual void notifyDictionaryParamChangeEvent(KRRootBD* root);
    // True hands the handler to the manager, which deletes it when it is
    // removed or when the manager dies. The base answers false.
    virtual bool ownByEventMgr() const;

    // The manager the handler is linked into; null while not linked.
    VelmarkEventMgr* getEventMgr() const noexcept { return m_mgr; }

private:
    friend class VelmarkEventMgr;
    VelmarkEventMgr* m_mgr = nullptr;
    VelmarkEventHandler* m_next = nullptr;
    VelmarkEventHandler* m_previous = nullptr;
};

class VELMARK_API VelmarkEventMgr {
public:
    VelmarkEventMgr() = default;
    // Unlinks every handler, first to last, deleting those it owns; sends nothing.
    ~VelmarkEventMgr();
    VelmarkEventMgr(const VelmarkEventMgr&) = delete;
    VelmarkEventMgr& operator=(const VelmarkEventMgr&) = delete;

    // Links the handler before every handler added earlier. A null handler, or
    // one linked already (here or elsewhere), is left as it is.
    void addHandler(VelmarkEventHandler* handler);
    // Unlinks the handler, then deletes it when it is owned; nothing for a
    // handler that is not linked here. Safe during a notification: a handler
    // removed before its turn is not called.
    void removeHandler(VelmarkEventHandler* handler);
    std::size_t handlerCount() const noexcept { return m_count; }

    // Each calls the same operation of every linked handler, first to last.
    void notifyPreOpenInstance(const std::u16string& id);
    void notifyPostOpenInstance(ConnectionOrContainer& dictionary);
    void notifyPreCloseInstance(ConnectionOrContainer& dictionary);
    void notifyPostCloseInstance(const std::u16string& id);
    void notifyDictionaryParamChangeEvent(KRRootBD* root);

private:
    friend class VelmarkEventHandler;
    template <class Call>
    void notifyAll(Call call);
    void unlink(VelmarkEventHandler& handler) noexcept;

    std::size_t m_count = 0;
    VelmarkEventHandler* m_first = nullptr;
    // The next handler of each notification in progress (nested ones too), so
    // that removing that handler moves the walk past it.
    std::vector<VelmarkEventHandler**> m_cursors;
    // Guards the list, the cursors and the handlers' links; safe from any thread.
    mutable std::recursive_mutex m_mutex;
};

}  // namespace velmark::data
