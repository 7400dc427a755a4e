#pragma once
// Models: the elements of one model, their index by UUID, transactions,
// freezing, proxies and listeners.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "qe0/Exceptions.hpp"
#include "qe0/FlatIndex.hpp"
#include "qe0/Listener.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/ModelHandle.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"

namespace qe::zero {

class UndoAction;

// An index a client keeps over a model's elements. The model owns it and
// drops it after its elements; it is told of each element that gets a
// container (not while a transaction is undone).
class ClientIndex {
public:
    virtual ~ClientIndex();
    virtual void elementContained(ModelElement::Impl& element) noexcept = 0;
};

// Answers the element a proxy stands for (or an empty handle); installed by
// the host on a model.
using ProxyResolver = std::function<ModelElement(const ModelElement& owner, const ModelElement& proxy)>;

class Model::Impl {
public:
    explicit Impl(const boost::uuids::uuid& uuid);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void addRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void removeRef() const noexcept;

    const boost::uuids::uuid& getUuid() const noexcept { return m_uuid; }
    // False after destroy().
    bool isValid() const noexcept { return m_valid; }
    // Invalidates and releases every element and drops every listener; any
    // open transaction is rolled back first. Further writes are refused.
    void destroy();
    // Ends the model for edits while its elements stay readable: every later
    // read-write transaction, and so every setter and create, is refused
    // ("ModelDestroyed"). For a model its owner has closed while others
    // still hold handles to it; resumeEdits() is for an owner that takes the
    // model up again.
    void endEdits() noexcept { m_editsEnded = true; }
    void resumeEdits() noexcept { m_editsEnded = false; }
    bool editsEnded() const noexcept { return m_editsEnded; }

    // ---- transactions ----
    // A read-write transaction; nested in the open one when there is one.
    // Refused ("ModelIsFrozen") while the model is frozen and not thawed, and
    // ("ReadOnlyTransaction") inside a read-only transaction, and
    // ("ModelDestroyed") once destroyed or ended for edits. The flag is the
    // caller's (generated code passes false, composite operations true); both
    // kinds behave alike.
    Transaction beginTransaction(bool flag = false);
    // A transaction in which every change is refused ("ReadOnlyTransaction").
    Transaction beginReadOnlyTransaction();
    bool isInTransaction() const noexcept { return !m_frames.empty(); }
    std::size_t transactionDepth() const noexcept { return m_frames.size(); }

    // ---- elements ----
    // The element with this UUID, empty when none (proxies are not indexed).
    // findBehaviour is the host's argument; every value searches the index.
    ModelElement findElement(const boost::uuids::uuid& uuid, int findBehaviour = 1) const;
    // A hint that the UUID is looked up or indexed soon: a reader that knows
    // it early hides the index's cache miss behind its other work.
    void prefetchElement(const boost::uuids::uuid& uuid) const noexcept { m_index.prefetch(uuid); }
    // Elements without a container, in creation order.
    std::vector<ModelElement> getTopLevelElements() const;
    // The first element without a container whose class conforms to `type`,
    // in creation order (empty when none); it stops at the first match.
    ModelElement findTopLevelElement(const meta::Class& type) const;
    // Every element, in creation order.
    std::vector<ModelElement> getAllElements() const;
    void forEachElement(const std::function<void(ModelElement::Impl&)>& visit) const;
    std::size_t elementCount() const noexcept { return m_index.size(); }

    // ---- freezing ----
    // Frozen while any freezer lives (unless a thawer is alive).
    std::unique_ptr<Model::Freezer> freeze();
    int getFreezeCount() const noexcept { return m_freezeCount; }
    bool isFrozen() const noexcept { return m_freezeCount > 0 && m_thawCount == 0; }

    // ---- loading ----
    // At least 1 while a reader fills the model.
    int getLoadCounter() const noexcept { return m_loadCounter; }
    void incrementLoadCounter() noexcept { ++m_loadCounter; }
    void decrementLoadCounter() noexcept {
        if (m_loadCounter > 0) --m_loadCounter;
    }

    // ---- proxies ----
    // A proxy in this model standing for the element of class `metaClass`
    // with UUID `target` (made through the class's registered factory).
    ModelElement createProxy(const meta::Class& metaClass, const boost::uuids::uuid& target);
    void setProxyResolver(ProxyResolver resolver) { m_resolver = std::move(resolver); }
    // The element `proxy` stands for: a valid non-proxy element, or empty. A
    // non-proxy argument is returned as it is.
    ModelElement resolveProxy(const ModelElement& owner, const ModelElement& proxy);
    ModelElement peekResolveProxy(const ModelElement& owner, const ModelElement& proxy) const;

    // ---- listeners ----
    // Wraps the listener in ListenerHolder<L>; false (nothing added) when the
    // same listener was added before. The model does not keep the listener
    // alive.
    template <class L>
    bool addDeepListener(const std::shared_ptr<L>& listener) {
        if (!listener || hasListener(listener.get())) return false;
        m_listeners.push_back(std::make_unique<ListenerHolder<L>>(listener));
        return true;
    }
    bool hasListener(const Listener* listener) const noexcept;
    // Drops the listener's holder and calls its listenerRemoved(); false when not added.
    bool removeListener(const Listener* listener);
    // Drops the holder without calling back: for a listener detaching itself,
    // as from its destructor. False when not added.
    bool detachListener(const Listener* listener) noexcept;

    // ---- client indexes ----
    ClientIndex* getClientIndex() const noexcept { return m_clientIndex.get(); }
    void setClientIndex(std::unique_ptr<ClientIndex> index) { m_clientIndex = std::move(index); }
    // Logs an action that rolling back the open transaction level undoes, in
    // log order with the element changes; `element` is kept alive by the log.
    // Nothing is logged outside a transaction, while undoing or while filling.
    void logUndo(ModelElement::Impl& element, std::unique_ptr<UndoAction> action);

private:
    friend class Transaction;
    friend class Model;
    friend class Model::Freezer;
    friend class Model::Thawer;
    friend class ModelElement::Impl;
    friend class AbstractOwnedCollection;
    friend struct ModelAccess;

    enum class LogKind : std::uint8_t { Storage, Created, Destroyed, Action };
    struct LogEntry {
        LogKind kind;
        std::uint32_t slot;                    // walk position of a destroyed element
        ModelElement::Impl* element;           // counted by the entry
        ModelElement::Impl::Storage* storage;  // owned for LogKind::Storage (null when dropped)
        UndoAction* action = nullptr;          // owned for LogKind::Action: an edit of the element's collection
    };
    struct Frame {
        std::size_t logStart;
        std::uint64_t serial;
        bool readOnly;
    };

    // Framework internals used by elements and collections.
    void checkWritable() const;
    ModelElement::Impl::Storage& storageFor(ModelElement::Impl& element);
    void recordContainer(ModelElement::Impl& element);
    void addElement(ModelElement::Impl& element);
    void removeElement(ModelElement::Impl& element);
    void trackOutside(ModelElement::Impl& element) noexcept;
    void untrackOutside(ModelElement::Impl& element) noexcept;
    void teardown(bool keepModel) noexcept;
    void undoTo(std::size_t frameIndex) noexcept;
    void commitFrame();
    void finishOutermost();
    DeepChangeReport<ModelElement> buildReport(std::size_t from) const;
    void releaseLog() noexcept;
    void discardFill() noexcept;
    bool hasListenerHolder(const AbstractListenerHolder* holder) const noexcept;
    void compactSlots();

    mutable std::atomic<std::uint32_t> m_refCount{0};
    boost::uuids::uuid m_uuid;
    bool m_valid = true;
    bool m_editsEnded = false;
    bool m_rollingBack = false;
    // Counts the recorded changes, so that a commit can tell whether its
    // modify-on-commit listeners changed anything.
    std::uint64_t m_changeCount = 0;
    // A fresh model being filled in one transaction whose roll-back discards
    // every element (see ModelAccess::beginFill): no undo records are kept.
    bool m_filling = false;
    bool m_fillInexact = false;  // a nested level was rolled back during the fill
    int m_freezeCount = 0;
    int m_thawCount = 0;
    int m_loadCounter = 0;
    std::uint64_t m_nextSerial = 1;
    detail::FlatPointerMap<boost::uuids::uuid, ModelElement::Impl, detail::UuidHash> m_index;
    std::vector<ModelElement::Impl*> m_slots;  // creation order; null for removed elements
    std::size_t m_freeSlots = 0;
    std::vector<ModelElement::Impl*> m_outside;  // elements of this model outside the index
    std::vector<LogEntry> m_log;
    std::vector<Frame> m_frames;
    std::vector<std::unique_ptr<AbstractListenerHolder>> m_listeners;
    ProxyResolver m_resolver;
    std::unique_ptr<ClientIndex> m_clientIndex;
};

// The body of a generated X::create: in one transaction of `model`, a new
// X::Impl(model, uuid) announced to the model (nil UUID: a fresh identity).
// A failure leaves the model without the element; an empty model is refused
// with "CannotCreateWithoutModel".
template <class X>
X createElement(const Model& model, const boost::uuids::uuid& uuid = {}) {
    if (!model.impl()) reportException<::qe0::messages::CannotCreateWithoutModel>();
    Transaction t = model->beginTransaction(false);
    X x(new typename X::Impl(model, uuid));
    ModelElement::Impl::announceCreated(*x.impl());
    t.commit();
    return x;
}

// While a freezer lives its model is frozen: read-write transactions are refused.
class Model::Freezer {
public:
    explicit Freezer(const Model& model);
    ~Freezer();
    Freezer(const Freezer&) = delete;
    Freezer& operator=(const Freezer&) = delete;
    // The model is editable while the returned thawer lives.
    Model::Thawer thaw();
    const Model& getModel() const noexcept { return m_model; }

private:
    Model m_model;
};

class Model::Thawer {
public:
    Thawer(Thawer&& other) noexcept;
    Thawer& operator=(Thawer&&) = delete;
    Thawer(const Thawer&) = delete;
    ~Thawer();

private:
    friend class Model::Freezer;
    explicit Thawer(const Model& model);
    Model m_model;
};

}  // namespace qe::zero
