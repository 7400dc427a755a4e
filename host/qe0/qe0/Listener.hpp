#pragma once
// Model listeners and change reports.
//
// A deep listener sees every transaction of its model that commits at the
// outermost level: "modify-on-commit" while the commit runs (it may change
// the model; those changes join the commit), "transaction committed" after it.
// A report lists the elements the transaction created, those it changed (each
// with its changed properties) and those it destroyed, in the order they were
// first touched. An element created and destroyed in one transaction appears
// nowhere; a property changed and changed back is not listed; an element
// whose every change was undone is not listed; a transaction left with
// nothing to list is not reported at all. What counts as changed back is each
// class's Storage::revertUnchanged.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero {

class Listener {
public:
    virtual ~Listener();
    // The framework dropped the listener (removed, or its model destroyed).
    virtual void listenerRemoved();
};

// The changed properties of the changed elements of one report.
class ReportData {
public:
    ReportData();
    ReportData(const ReportData&);
    ReportData& operator=(const ReportData&);
    virtual ~ReportData();

    // Names of the element's changed properties, in stored-index order
    // (empty when the element is not listed as changed).
    std::vector<std::u16string> getChangedProperties(const ModelElement& element) const;
    // The same as meta-objects.
    std::vector<meta::Property> getChangedPropertyObjects(const ModelElement& element) const;

protected:
    // The changed indices of each changed element, one flat list for the
    // whole report, shared by its copies (and filtered copies).
    struct Entry {
        const ModelElement::Impl* element;  // held by `elements`
        std::uint32_t first;
        std::uint32_t count;
    };
    struct Changed {
        std::vector<ModelElement> elements;
        std::vector<Entry> entries;  // sorted by element identity for lookup
        std::vector<std::uint32_t> indices;
    };
    std::shared_ptr<const Changed> m_changed;
    // The changed indices of the element (ascending), empty when not listed.
    std::pair<const std::uint32_t*, const std::uint32_t*> findChanges(const ModelElement& element) const;
};

// A report over the elements of class T (T::metaClass() or a subclass);
// DeepChangeReport<ModelElement> holds every element.
template <class T>
class DeepChangeReport : public ReportData {
public:
    DeepChangeReport() = default;
    const std::vector<T>& getCreatedElements() const noexcept { return m_created; }
    const std::vector<T>& getModifiedElements() const noexcept { return m_modified; }
    const std::vector<T>& getDestroyedElements() const noexcept { return m_destroyed; }
    bool empty() const noexcept { return m_created.empty() && m_modified.empty() && m_destroyed.empty(); }

    // The part of a full report whose elements are of class T.
    static DeepChangeReport filter(const DeepChangeReport<ModelElement>& all);

private:
    template <class U>
    friend class DeepChangeReport;
    friend class Model;
    std::vector<T> m_created;
    std::vector<T> m_modified;
    std::vector<T> m_destroyed;
};

// What the model keeps for one listener. It does not own the listener: a
// listener that is destroyed is no longer notified (and detaches itself with
// Model::Impl::detachListener).
class AbstractListenerHolder {
public:
    virtual ~AbstractListenerHolder();
    // The listener's identity (the pointer may dangle once it is destroyed).
    virtual const Listener* getListener() const noexcept = 0;
    virtual bool wantsModifyOnCommit() const noexcept = 0;
    virtual bool wantsTransactionCommitted() const noexcept = 0;
    virtual void modifyOnCommit(const DeepChangeReport<ModelElement>& report) = 0;
    virtual void transactionCommitted(const DeepChangeReport<ModelElement>& report) = 0;
    // Tells a listener still alive that the model dropped it.
    virtual void listenerRemoved() = 0;
};

namespace detail {
template <class M>
struct ReportArg;
template <class C, class R, class T>
struct ReportArg<R (C::*)(const DeepChangeReport<T>&)> {
    using type = T;
};
}  // namespace detail

// Wraps a listener L that declares modifyOnCommit(const DeepChangeReport<T>&)
// and/or transactionCommitted(const DeepChangeReport<U>&); each is handed the
// report filtered to its class. A notification L does not declare does nothing.
template <class L>
class ListenerHolder final : public AbstractListenerHolder {
public:
    explicit ListenerHolder(const std::shared_ptr<L>& listener) : m_listener(listener), m_identity(listener.get()) {}
    const Listener* getListener() const noexcept override { return m_identity; }
    bool wantsModifyOnCommit() const noexcept override {
        return requires { &L::modifyOnCommit; };
    }
    bool wantsTransactionCommitted() const noexcept override {
        return requires { &L::transactionCommitted; };
    }
    void modifyOnCommit(const DeepChangeReport<ModelElement>& report) override {
        if constexpr (requires { &L::modifyOnCommit; }) {
            using T = typename detail::ReportArg<decltype(&L::modifyOnCommit)>::type;
            if (std::shared_ptr<L> l = m_listener.lock()) {
                if constexpr (std::is_same_v<T, ModelElement>) l->modifyOnCommit(report);
                else l->modifyOnCommit(DeepChangeReport<T>::filter(report));
            }
        }
    }
    void transactionCommitted(const DeepChangeReport<ModelElement>& report) override {
        if constexpr (requires { &L::transactionCommitted; }) {
            using T = typename detail::ReportArg<decltype(&L::transactionCommitted)>::type;
            if (std::shared_ptr<L> l = m_listener.lock()) {
                if constexpr (std::is_same_v<T, ModelElement>) l->transactionCommitted(report);
                else l->transactionCommitted(DeepChangeReport<T>::filter(report));
            }
        }
    }
    void listenerRemoved() override {
        if (std::shared_ptr<L> l = m_listener.lock()) l->listenerRemoved();
    }

private:
    std::weak_ptr<L> m_listener;
    const Listener* m_identity;
};

template <class T>
DeepChangeReport<T> DeepChangeReport<T>::filter(const DeepChangeReport<ModelElement>& all) {
    DeepChangeReport<T> out;
    static_cast<ReportData&>(out) = all;
    auto pick = [](const std::vector<ModelElement>& from, std::vector<T>& to) {
        for (const ModelElement& e : from) {
            if constexpr (std::is_same_v<T, ModelElement>) {
                to.push_back(e);
            } else {
                T t = handle_cast<T>(e);
                if (!t.isNull()) to.push_back(std::move(t));
            }
        }
    };
    pick(all.m_created, out.m_created);
    pick(all.m_modified, out.m_modified);
    pick(all.m_destroyed, out.m_destroyed);
    return out;
}

}  // namespace qe::zero
