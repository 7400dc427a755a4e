#pragma once
// Collections owned by elements: element sequences, sets and keyed maps, and
// collections of plain values.
//
// An owned collection is bound to its owner element and the owner's property.
// Every edit, also one without opposite upkeep, is logged in the owner's
// model and undone exactly on roll-back (savepoints included); before the
// first edit in an outermost transaction the owner's property is recorded
// once (notifyModifying with its stored index) for the change report. A
// detached collection (no owner, as held by undo records) records nothing.
// Each edit other than the basic ones runs in a transaction of its own on the
// owner's model (nested in the open one, if any), so a refused edit leaves
// the collection and the opposite ends as they were.
//
// Element collections keep the opposite end in step: adding names the owner
// in the element's opposite property (inverseAdd), removing drops it
// (inverseRemove); a containment collection makes the element contained
// (through the opposite `owner` when there is one). Removing never destroys.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qe0/ElementStore.hpp"
#include "qe0/FlatIndex.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero {

// One collection edit as the undo log keeps it; undo() reverses it exactly.
class UndoAction {
public:
    virtual ~UndoAction();
    virtual void undo() noexcept = 0;
};

namespace detail {
template <class F>
class UndoBy final : public UndoAction {
public:
    explicit UndoBy(F f) : m_f(std::move(f)) {}
    void undo() noexcept override { m_f(); }

private:
    F m_f;
};
}  // namespace detail

// What kind of collection a type-erased client sees.
class GenericCollectionInterface {
public:
    virtual ~GenericCollectionInterface();
    virtual bool isSequenceInterface() const noexcept = 0;
    virtual bool isMapInterface() const noexcept = 0;
    virtual bool isMultimapInterface() const noexcept = 0;
};

class AbstractOwnedCollection : public GenericCollectionInterface {
public:
    // owner null: detached.
    AbstractOwnedCollection(ModelElement::Impl* owner, const meta::Property& property);
    ~AbstractOwnedCollection() override;
    AbstractOwnedCollection(const AbstractOwnedCollection&) = delete;
    AbstractOwnedCollection& operator=(const AbstractOwnedCollection&) = delete;

    ModelElement getOwner() const;
    ModelElement::Impl* getOwnerImpl() const noexcept { return m_owner; }
    const meta::Property& getProperty() const noexcept { return m_property; }
    bool isDetached() const noexcept { return m_owner == nullptr; }

    virtual std::size_t size() const noexcept = 0;
    bool empty() const noexcept { return size() == 0; }
    virtual bool isElementCollection() const noexcept = 0;
    bool isMultimapInterface() const noexcept override { return false; }

    // Type-erased access: the content as values, in iteration order; clear; append one.
    virtual std::vector<Value> getValues() const = 0;
    virtual void clear() = 0;
    virtual void addValue(const Value& value) = 0;

    // An edit made by hand under a transaction of the owner's model:
    // Operation op(c); op.modifying(); ...edits...; op.commit().
    class Operation {
    public:
        explicit Operation(AbstractOwnedCollection& collection);
        // Records the owner's property before the first edit.
        void modifying();
        void commit();
        void rollBack() noexcept { m_transaction.rollBack(); }

    private:
        AbstractOwnedCollection& m_collection;
        Transaction m_transaction;
    };

protected:
    friend struct ModelAccess;
    // Before an edit: records the owner's property (nothing when detached).
    void modifying();
    // Whether edits are logged for roll-back (owned by an announced element, in a transaction).
    bool isRecording() const noexcept;
    // Whether the owner's model is undoing a transaction right now.
    bool isRollingBack() const noexcept;
    // After an edit that succeeded: logs how to reverse it. If logging fails
    // the edit is reversed at once and the failure propagates.
    template <class F>
    void recordUndo(F&& undo) {
        if (!isRecording()) return;
        try {
            logUndo(std::make_unique<detail::UndoBy<std::decay_t<F>>>(undo));
        } catch (...) {
            undo();
            throw;
        }
    }
    void logUndo(std::unique_ptr<UndoAction> action);
    // A transaction on the owner's model for one compound edit (inactive when detached).
    Transaction beginEdit() const;

    ModelElement::Impl* m_owner;
    meta::Property m_property;
};

// Common part of the element collections.
class AbstractElementCollection : public AbstractOwnedCollection {
public:
    AbstractElementCollection(ModelElement::Impl* owner, const meta::Property& property, bool unique,
                              const meta::Property& opposite);
    ~AbstractElementCollection() override;

    bool isUnique() const noexcept { return m_unique; }
    const meta::Property& getOpposite() const noexcept { return m_opposite; }
    bool isContainment() const noexcept { return m_containment; }
    bool isElementCollection() const noexcept override { return true; }
    std::size_t size() const noexcept override { return m_elements.size(); }

    bool contains(const ModelElement& element) const;
    // The same by identity alone: the pointer is compared, never followed
    // (it may name an element destroyed since).
    bool containsIdentity(const ModelElement::Impl* element) const noexcept;
    // Position of the element, or -1.
    std::ptrdiff_t find(const ModelElement& element) const;
    // The element at a position; a proxy there is resolved and replaced in place.
    ModelElement at(std::size_t position) const;
    // The stored handle, proxy included.
    const ModelElement& rawAt(std::size_t position) const { return m_elements[position]; }
    // A copy of the content (proxies as stored).
    std::vector<ModelElement> snapshot() const { return m_elements.toVector(); }
    // How many stored handles from the first on, and from the last back, are
    // the elements `other` names in the same places (at most n; compared by
    // identity, never followed).
    std::size_t samePrefix(const ModelElement::Impl* const* other, std::size_t n) const noexcept {
        return m_elements.samePrefix(other, n);
    }
    std::size_t sameSuffix(const ModelElement::Impl* const* other, std::size_t n) const noexcept {
        return m_elements.sameSuffix(other, n);
    }
    void resolveProxies();
    // Changes with every edit of the content other than an append at its end
    // (a roll-back's included), and no two collections share one: while it
    // stays the same, the elements before an earlier size are those that
    // were there then.
    std::uint64_t layoutStamp() const noexcept { return m_layoutStamp; }
    // Changes with every edit other than an append at its end or a removal
    // (a roll-back's included), and no two collections share one: while it
    // stays the same, the content is the content at an earlier read less the
    // elements removed since (as many as `removals` grew by), in the same
    // order, followed by those appended since.
    std::uint64_t orderStamp() const noexcept { return m_orderStamp; }
    // Single elements taken out of the collection since it was made.
    std::uint64_t removals() const noexcept { return m_removals; }

    // ---- undo records ----
    // A detached record of the content for an undo record (none when empty).
    // A sequence or set is recorded lazily: the record keeps the edits made
    // since, and its content is built from the live content only when read
    // (settle), so an edit costs its own work, not the collection's size. A
    // keyed map's record also keeps the key each element had when it first
    // left the live map since (keys change only outside the map).
    std::unique_ptr<AbstractElementCollection> recordContent() const;
    // On a record: builds the content of a lazy record (nothing otherwise).
    // Call before reading a record's elements.
    void settle() const;
    // On a record: its size without building its content.
    std::size_t recordedSize() const noexcept;

    // Appends; an empty handle is ignored, and so is an element already held
    // when the collection is unique. Refuses an element of another model.
    void add(const ModelElement& element);
    void insert(std::size_t position, const ModelElement& element);
    void insertFront(const ModelElement& element) { insert(0, element); }
    // After `reference` (at the end when it is not held).
    void insertAfter(const ModelElement& reference, const ModelElement& element);
    void reserve(std::size_t n) { m_elements.reserve(n); }
    // "CannotAddNonExistentObject" for an empty handle, "CannotAddSecondObject"
    // for an element held at another position of a unique collection; the
    // replaced element is detached, not destroyed.
    void replace(std::size_t position, const ModelElement& element);
    // False when not held.
    bool remove(const ModelElement& element);
    // Removes and returns the element at a position.
    ModelElement take(std::size_t position);
    void erase(std::size_t position) { take(position); }
    void clear() override;

    std::vector<Value> getValues() const override;
    void addValue(const Value& value) override;

    // ---- without opposite upkeep (the owner is still recorded) ----
    virtual void basicAdd(const ModelElement& element);
    void basicInsert(std::size_t position, const ModelElement& element);
    virtual bool basicRemove(const ModelElement& element);
    virtual void basicClear();
    // Replaces the content by the source's (by nothing when null).
    void basicCopyValues(const AbstractElementCollection* source);
    // Whether the collection holds `element` or a proxy of it; such a proxy is
    // replaced by `element`.
    bool basicContainsProxyTo(const ModelElement& element);
    // A detached collection of the same kind (same uniqueness, opposite, key).
    virtual std::unique_ptr<AbstractElementCollection> createDetached() const = 0;

protected:
    friend struct ModelAccess;
    // Refuses an element this collection cannot take, before anything changes.
    virtual void checkInsertable(const ModelElement& element) const;
    // The element a proxy stands for, resolved through the owner's model (empty when not resolvable).
    ModelElement resolveOne(const ModelElement& proxy) const;
    void linkAdded(const ModelElement& element);
    void unlinkRemoved(const ModelElement& element);
    void checkAddable(const ModelElement& element) const;
    virtual void rawInsert(std::size_t position, const ModelElement& element);
    virtual void rawErase(std::size_t position);
    virtual void rawReplace(std::size_t position, const ModelElement& element);
    virtual void rawClear();
    // Takes a waiting proxy out (maps keep proxies apart).
    virtual void rawEraseProxy(const ModelElement& proxy);
    // The raw edits, logged for roll-back.
    void doInsert(std::size_t position, const ModelElement& element);
    void doErase(std::size_t position);
    void doReplace(std::size_t position, const ModelElement& element);
    void doClear();

    // One edit of m_elements as a lazy record keeps it.
    struct Edit {
        enum class Kind : std::uint8_t { Inserted, Erased, Replaced, Cleared };
        Kind kind;
        std::size_t position;
        ModelElement old;
        std::vector<ModelElement> oldAll;
    };
    // Live side: appends the edit to the lazy record, if one is attached.
    void journal(Edit edit);
    // Live side: an undo takes back the newest edit of the attached record.
    void unjournal() noexcept;
    // Live side: gives the attached lazy record its content and detaches it.
    void settleRecord() const;
    // Live side: before an edit that the undo log will not reverse.
    void settleBeforeUnlogged() const;

    // Live side: a new layout and order stamp, before an edit that is no
    // append or removal.
    void relaid() const noexcept;

    mutable detail::ElementStore m_elements;
    mutable std::uint64_t m_layoutStamp;
    mutable std::uint64_t m_orderStamp;
    std::uint64_t m_removals = 0;
    meta::Property m_opposite;
    bool m_unique;
    bool m_containment;
    std::uint32_t m_propertyIndex;
    // The count of proxy conversions when no proxy was held (0: not known).
    std::uint64_t m_proxyFreeAt = 0;
    // Live side: the lazy record of the open transaction.
    mutable AbstractElementCollection* m_record = nullptr;
    // Record side: the live collection and the edits made there since.
    mutable const AbstractElementCollection* m_source = nullptr;
    mutable std::vector<Edit> m_edits;
};

namespace detail {
// Iterator over an element collection yielding T (proxies resolved on read).
template <class T>
class ElementIterator {
public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    ElementIterator() = default;
    ElementIterator(const AbstractElementCollection* c, std::size_t i) : m_c(c), m_i(i) {}
    T operator*() const { return T(static_cast<typename T::Impl*>(m_c->at(m_i).impl())); }
    ElementIterator& operator++() {
        ++m_i;
        return *this;
    }
    ElementIterator operator++(int) {
        auto t = *this;
        ++m_i;
        return t;
    }
    bool operator==(const ElementIterator& o) const { return m_i == o.m_i; }

private:
    const AbstractElementCollection* m_c = nullptr;
    std::size_t m_i = 0;
};
}  // namespace detail

// Ordered collection of elements of class T.
template <class T>
class ElementSequence : public AbstractElementCollection {
public:
    ElementSequence(ModelElement::Impl* owner, const meta::Property& property, bool unique,
                    const meta::Property& opposite = {})
        : AbstractElementCollection(owner, property, unique, opposite) {}
    bool isSequenceInterface() const noexcept override { return true; }
    bool isMapInterface() const noexcept override { return false; }

    T operator[](std::size_t position) const { return cast(at(position)); }
    T front() const { return cast(at(0)); }
    T back() const { return cast(at(size() - 1)); }
    detail::ElementIterator<T> begin() const { return {this, 0}; }
    detail::ElementIterator<T> end() const { return {this, size()}; }
    T takeAt(std::size_t position) { return cast(take(position)); }

    std::unique_ptr<AbstractElementCollection> createDetached() const override {
        return std::make_unique<ElementSequence>(nullptr, m_property, m_unique, m_opposite);
    }

private:
    static T cast(const ModelElement& e) { return T(static_cast<typename T::Impl*>(e.impl())); }
};

// Unordered collection of elements of class T (kept in insertion order).
template <class T>
class UnorderedElementSet : public AbstractElementCollection {
public:
    UnorderedElementSet(ModelElement::Impl* owner, const meta::Property& property, const meta::Property& opposite = {})
        : AbstractElementCollection(owner, property, true, opposite) {}
    bool isSequenceInterface() const noexcept override { return false; }
    bool isMapInterface() const noexcept override { return false; }
    detail::ElementIterator<T> begin() const { return {this, 0}; }
    detail::ElementIterator<T> end() const { return {this, size()}; }
    std::unique_ptr<AbstractElementCollection> createDetached() const override {
        return std::make_unique<UnorderedElementSet>(nullptr, m_property, m_opposite);
    }
};

// Elements of class T keyed by a key function, visited in ascending key
// order. Inserting an element under a key that another element holds is
// refused with "UniquenessConstraint" and changes nothing. Proxies (whose key
// cannot be read) wait in a list of their own until resolved. An element that
// changes its key leaves the map and comes back (see the records' setters).
template <class K, class T>
class ElementMap : public AbstractElementCollection {
public:
    using KeyFunction = std::function<K(const typename T::Impl&)>;

    ElementMap(ModelElement::Impl* owner, const meta::Property& property, KeyFunction key,
               const meta::Property& opposite = {})
        : AbstractElementCollection(owner, property, true, opposite), m_key(std::move(key)) {}
    bool isSequenceInterface() const noexcept override { return false; }
    bool isMapInterface() const noexcept override { return true; }

    // The element under the key, or an empty handle.
    T lookup(const K& key) const {
        ensureIndexed();
        auto it = m_byKey.find(key);
        return it == m_byKey.end() ? T() : T(static_cast<typename T::Impl*>(it->second.impl()));
    }
    bool containsKey(const K& key) const {
        ensureIndexed();
        return m_byKey.count(key) != 0;
    }
    // Inserts with opposite upkeep; "UniquenessConstraint" for a key held by another element.
    void insert(const T& element) { add(element); }
    // A proxy waiting for resolution.
    void addProxy(const ModelElement& proxy) {
        if (!proxy.isNull()) m_proxies.push_back(proxy);
    }
    std::size_t proxyCount() const noexcept { return m_proxies.size(); }
    // Resolves the waiting proxies; resolved elements are filed under their keys.
    void resolveMapProxies();

    // Key order.
    template <class F>
    void forEach(F&& visit) const {
        ensureIndexed();
        for (const auto& [k, e] : m_byKey) visit(k, T(static_cast<typename T::Impl*>(e.impl())));
    }
    std::vector<K> keys() const {
        ensureIndexed();
        std::vector<K> out;
        for (const auto& kv : m_byKey) out.push_back(kv.first);
        return out;
    }

    std::unique_ptr<AbstractElementCollection> createDetached() const override {
        return std::make_unique<ElementMap>(nullptr, m_property, m_key, m_opposite);
    }
    K keyOf(const ModelElement& element) const { return m_key(*static_cast<const typename T::Impl*>(element.impl())); }

protected:
    void checkInsertable(const ModelElement& element) const override {
        if (element.isNull() || element->isProxy()) return;
        ensureIndexed();
        auto it = m_byKey.find(keyOf(element));
        if (it != m_byKey.end() && !(it->second == element)) refuseDuplicate(element);
    }
    void rawInsert(std::size_t, const ModelElement& element) override;
    void rawErase(std::size_t position) override;
    void rawReplace(std::size_t position, const ModelElement& element) override;
    void rawClear() override {
        for (const ModelElement& e : m_elements) keepRecordedKey(e);
        AbstractElementCollection::rawClear();
        m_byKey.clear();
        m_stale = false;
    }
    void rawEraseProxy(const ModelElement& proxy) override {
        for (auto it = m_proxies.begin(); it != m_proxies.end(); ++it) {
            if (*it == proxy) {
                m_proxies.erase(it);
                return;
            }
        }
    }

private:
    void refuseDuplicate(const ModelElement& element) const;
    // While a transaction is undone the keys of the records change in any
    // order, so the key index is rebuilt from the content on the next use.
    void ensureIndexed() const {
        if (!m_stale) return;
        m_byKey.clear();
        for (const ModelElement& e : m_elements) m_byKey.emplace(recordedKeyOf(e), e);
        m_stale = false;
    }
    // Live side: an element leaving the map gives the attached record its key
    // of that moment, unless it left before.
    void keepRecordedKey(const ModelElement& element) {
        if (!m_record || element.isNull()) return;
        auto& kept = static_cast<ElementMap*>(m_record)->m_recordedKeys;
        if (kept.find(element.impl()) == kept.end()) kept.emplace(element.impl(), keyOf(element));
    }
    // Record side: the key the element had when the record was made.
    K recordedKeyOf(const ModelElement& element) const {
        const auto it = m_recordedKeys.find(element.impl());
        return it == m_recordedKeys.end() ? keyOf(element) : it->second;
    }
    KeyFunction m_key;
    std::unordered_map<const ModelElement::Impl*, K> m_recordedKeys;
    mutable std::map<K, ModelElement> m_byKey;
    mutable bool m_stale = false;
    std::vector<ModelElement> m_proxies;
    template <class, class>
    friend class ElementMapAccess;
};

// ---- collections of values ----

namespace detail {
meta::DataType datatypeOf(const meta::Property& property);
meta::Enum enumOf(const meta::Property& property);
// A plain value as a Value typed by the collection's property: a primitive,
// an enumeration value (V an enum type) or datatype content.
template <class V>
Value toValue(const meta::Property& property, const V& v) {
    if constexpr (primitiveKindOf<V>() != ValueKind::Empty) {
        return Value::createPrimitiveValue(v);
    } else if constexpr (std::is_enum_v<V>) {
        return Value::createEnumValue(enumOf(property), static_cast<std::int32_t>(v));
    } else {
        return Value::createDatatypeValue(datatypeOf(property), v);
    }
}
template <class V>
V fromValue(const Value& value) {
    if constexpr (primitiveKindOf<V>() != ValueKind::Empty || std::is_enum_v<V>) {
        return value.getValue<V>();
    } else {
        return value.getDatatype<V>();
    }
}
}  // namespace detail

class AbstractPrimitiveCollection : public AbstractOwnedCollection {
public:
    using AbstractOwnedCollection::AbstractOwnedCollection;
    bool isElementCollection() const noexcept override { return false; }
    // A detached collection with the same content.
    virtual std::unique_ptr<AbstractPrimitiveCollection> createDetachedCopy() const = 0;
    // Replaces the content by the source's (by nothing when null).
    virtual void copyValuesFrom(const AbstractPrimitiveCollection* source) = 0;

protected:
    // copyValuesFrom of a collection whose content is one container: an equal
    // content records nothing; otherwise the edit is recorded for roll-back.
    template <class Values>
    void replaceValues(Values& values, const Values* source) {
        if (source ? values == *source : values.empty()) return;
        modifying();
        auto old = values;
        if (source) values = *source;
        else values.clear();
        recordUndo([&values, old] { values = old; });
    }
};

// What an insert does with a key already present.
enum class CollisionResolution : int {
    REPLACE_EXISTING = 0,  // the new value replaces the stored one
    KEEP_EXISTING = 1,     // the stored value stays, the new one is ignored
    REFUSE = 2,            // "UniquenessConstraint", nothing changes
};

class PrimitiveMapBase : public AbstractPrimitiveCollection {
public:
    using AbstractPrimitiveCollection::AbstractPrimitiveCollection;
    bool isSequenceInterface() const noexcept override { return false; }
    bool isMapInterface() const noexcept override { return true; }
};

// Values V keyed by a key function, in ascending key order.
template <class K, class V>
class PrimitiveMap : public PrimitiveMapBase {
public:
    using KeyFunction = std::function<K(const V&)>;
    PrimitiveMap(ModelElement::Impl* owner, const meta::Property& property, KeyFunction key)
        : PrimitiveMapBase(owner, property), m_key(std::move(key)) {}

    std::size_t size() const noexcept override { return m_values.size(); }
    // False when nothing changed.
    bool insert(const V& value, CollisionResolution rule = CollisionResolution::KEEP_EXISTING) {
        K k = m_key(value);
        auto it = m_values.find(k);
        if (it != m_values.end()) {
            if (it->second == value || rule == CollisionResolution::KEEP_EXISTING) return false;
            if (rule == CollisionResolution::REFUSE) refuseDuplicate();
            Transaction t = beginEdit();
            modifying();
            V old = it->second;
            it->second = value;
            recordUndo([this, key = it->first, old] { m_values[key] = old; });
            t.commit();
            return true;
        }
        Transaction t = beginEdit();
        modifying();
        m_values.emplace(k, value);
        recordUndo([this, k] { m_values.erase(k); });
        t.commit();
        return true;
    }
    bool erase(const K& key) {
        auto it = m_values.find(key);
        if (it == m_values.end()) return false;
        Transaction t = beginEdit();
        modifying();
        V old = it->second;
        m_values.erase(it);
        recordUndo([this, key, old] { m_values.emplace(key, old); });
        t.commit();
        return true;
    }
    const V* lookup(const K& key) const {
        auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }
    void clear() override {
        if (m_values.empty()) return;
        Transaction t = beginEdit();
        modifying();
        auto old = std::move(m_values);
        m_values.clear();
        recordUndo([this, old] { m_values = old; });
        t.commit();
    }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }
    const KeyFunction& keyFunction() const noexcept { return m_key; }
    bool sameContent(const PrimitiveMap& other) const { return m_values == other.m_values; }

    std::vector<Value> getValues() const override;
    void addValue(const Value& value) override;
    std::unique_ptr<AbstractPrimitiveCollection> createDetachedCopy() const override {
        auto copy = std::make_unique<PrimitiveMap>(nullptr, m_property, m_key);
        copy->m_values = m_values;
        return copy;
    }
    void copyValuesFrom(const AbstractPrimitiveCollection* source) override {
        auto* src = dynamic_cast<const PrimitiveMap*>(source);
        replaceValues(m_values, src ? &src->m_values : nullptr);
    }

private:
    [[noreturn]] void refuseDuplicate() const;
    KeyFunction m_key;
    std::map<K, V> m_values;
};

// Ordered values (duplicates allowed) or, with PrimitiveSet, unique values.
template <class V, bool Unique>
class BasicPrimitiveList : public AbstractPrimitiveCollection {
public:
    using AbstractPrimitiveCollection::AbstractPrimitiveCollection;
    bool isSequenceInterface() const noexcept override { return !Unique; }
    bool isMapInterface() const noexcept override { return false; }
    std::size_t size() const noexcept override { return m_values.size(); }
    const V& operator[](std::size_t i) const { return m_values[i]; }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }
    bool contains(const V& v) const {
        for (const V& x : m_values)
            if (x == v) return true;
        return false;
    }
    // False (nothing changed) for a value a set already holds.
    bool add(const V& v) {
        if (Unique && contains(v)) return false;
        Transaction t = beginEdit();
        modifying();
        m_values.push_back(v);
        recordUndo([this] { m_values.pop_back(); });
        t.commit();
        return true;
    }
    void insert(std::size_t position, const V& v) {
        if (Unique && contains(v)) return;
        Transaction t = beginEdit();
        modifying();
        const std::size_t at = std::min(position, m_values.size());
        m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(at), v);
        recordUndo([this, at] { m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(at)); });
        t.commit();
    }
    bool remove(const V& v) {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (m_values[i] == v) {
                Transaction t = beginEdit();
                modifying();
                V old = m_values[i];
                m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
                recordUndo([this, i, old] { m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(i), old); });
                t.commit();
                return true;
            }
        }
        return false;
    }
    void clear() override {
        if (m_values.empty()) return;
        Transaction t = beginEdit();
        modifying();
        auto old = std::move(m_values);
        m_values.clear();
        recordUndo([this, old] { m_values = old; });
        t.commit();
    }
    const std::vector<V>& values() const noexcept { return m_values; }

    std::vector<Value> getValues() const override {
        std::vector<Value> out;
        out.reserve(m_values.size());
        for (const V& v : m_values) out.push_back(detail::toValue(m_property, v));
        return out;
    }
    void addValue(const Value& value) override { add(detail::fromValue<V>(value)); }
    std::unique_ptr<AbstractPrimitiveCollection> createDetachedCopy() const override {
        auto copy = std::make_unique<BasicPrimitiveList>(nullptr, m_property);
        copy->m_values = m_values;
        return copy;
    }
    void copyValuesFrom(const AbstractPrimitiveCollection* source) override {
        auto* src = dynamic_cast<const BasicPrimitiveList*>(source);
        replaceValues(m_values, src ? &src->m_values : nullptr);
    }

private:
    std::vector<V> m_values;
};

template <class V>
using PrimitiveSequence = BasicPrimitiveList<V, false>;
template <class V>
using PrimitiveSet = BasicPrimitiveList<V, true>;

// A reference collection (a sequence of references with opposite upkeep).
template <class T>
using ReferenceCollection = ElementSequence<T>;

// ---- template definitions ----

namespace detail {
[[noreturn]] void refuseDuplicateKey();
meta::DataType datatypeOf(const meta::Property& property);
meta::Enum enumOf(const meta::Property& property);
}  // namespace detail

template <class K, class T>
void ElementMap<K, T>::refuseDuplicate(const ModelElement&) const {
    detail::refuseDuplicateKey();
}

template <class K, class T>
void ElementMap<K, T>::rawInsert(std::size_t position, const ModelElement& element) {
    if (element->isProxy()) {  // a proxy's key cannot be read: it waits for resolution
        addProxy(element);
        return;
    }
    if (isRollingBack()) {
        AbstractElementCollection::rawInsert(position, element);
        m_stale = true;
        return;
    }
    ensureIndexed();
    K k = recordedKeyOf(element);
    auto it = m_byKey.find(k);
    if (it != m_byKey.end() && !(it->second == element)) refuseDuplicate(element);
    AbstractElementCollection::rawInsert(position, element);
    m_byKey.emplace(std::move(k), element);
}

template <class K, class T>
void ElementMap<K, T>::rawErase(std::size_t position) {
    if (isRollingBack()) {
        AbstractElementCollection::rawErase(position);
        m_stale = true;
        return;
    }
    ensureIndexed();
    ModelElement e = m_elements[position];
    keepRecordedKey(e);
    AbstractElementCollection::rawErase(position);
    auto it = m_byKey.find(keyOf(e));
    if (it != m_byKey.end() && it->second == e) {
        m_byKey.erase(it);
        return;
    }
    for (auto j = m_byKey.begin(); j != m_byKey.end(); ++j) {
        if (j->second == e) {
            m_byKey.erase(j);
            return;
        }
    }
}

template <class K, class T>
void ElementMap<K, T>::rawReplace(std::size_t position, const ModelElement& element) {
    rawErase(position);
    rawInsert(position, element);
}

template <class K, class T>
void ElementMap<K, T>::resolveMapProxies() {
    if (m_proxies.empty() || !m_owner) return;
    std::vector<ModelElement> waiting;
    waiting.swap(m_proxies);
    for (const ModelElement& p : waiting) {
        ModelElement r = resolveOne(p);
        if (!r.isNull() && r && !r->isProxy()) {
            basicAdd(r);
        } else {
            m_proxies.push_back(p);
        }
    }
}

template <class K, class V>
void PrimitiveMap<K, V>::refuseDuplicate() const {
    detail::refuseDuplicateKey();
}

template <class K, class V>
std::vector<Value> PrimitiveMap<K, V>::getValues() const {
    std::vector<Value> out;
    out.reserve(m_values.size());
    for (const auto& kv : m_values) out.push_back(detail::toValue(m_property, kv.second));
    return out;
}

template <class K, class V>
void PrimitiveMap<K, V>::addValue(const Value& value) {
    insert(detail::fromValue<V>(value));
}

}  // namespace qe::zero
