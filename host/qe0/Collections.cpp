// Owned collections: recording, opposite upkeep and containment.

#include "qe0/Collections.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "ModelAccess.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero {

namespace msg = ::qe0::messages;

namespace {
// Unique collections above this size keep a membership index.
constexpr std::size_t kIndexThreshold = 32;

std::uint64_t nextLayoutStamp() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

namespace detail {
void refuseDuplicateKey() { reportException<msg::UniquenessConstraint>(); }
meta::DataType datatypeOf(const meta::Property& property) {
    return property ? meta::DataType::cast(property->getType()) : meta::DataType();
}
meta::Enum enumOf(const meta::Property& property) {
    return property ? meta::Enum::cast(property->getType()) : meta::Enum();
}
}  // namespace detail

GenericCollectionInterface::~GenericCollectionInterface() = default;
UndoAction::~UndoAction() = default;

// ---- AbstractOwnedCollection ----

AbstractOwnedCollection::AbstractOwnedCollection(ModelElement::Impl* owner, const meta::Property& property)
    : m_owner(owner), m_property(property) {}

AbstractOwnedCollection::~AbstractOwnedCollection() = default;

ModelElement AbstractOwnedCollection::getOwner() const { return ModelElement(m_owner); }

void AbstractOwnedCollection::modifying() {
    if (!m_owner) return;
    m_owner->notifyModifying(m_property ? m_property->getIndex() : 0);
}

bool AbstractOwnedCollection::isRecording() const noexcept { return m_owner && ModelAccess::recording(*m_owner); }

bool AbstractOwnedCollection::isRollingBack() const noexcept {
    return m_owner && m_owner->getModelImpl() && m_owner->getModelImpl()->m_rollingBack;
}

void AbstractOwnedCollection::logUndo(std::unique_ptr<UndoAction> action) {
    ModelAccess::logAction(*m_owner->getModelImpl(), *m_owner, std::move(action));
}

Transaction AbstractOwnedCollection::beginEdit() const {
    if (!m_owner || !m_owner->isInModel() || !m_owner->getModelImpl()) return Transaction();
    if (m_owner->getModelImpl()->m_rollingBack) return Transaction();
    return m_owner->getModelImpl()->beginTransaction(false);
}

AbstractOwnedCollection::Operation::Operation(AbstractOwnedCollection& collection)
    : m_collection(collection), m_transaction(collection.beginEdit()) {}

void AbstractOwnedCollection::Operation::modifying() { m_collection.modifying(); }
void AbstractOwnedCollection::Operation::commit() { m_transaction.commit(); }

// ---- AbstractElementCollection ----

AbstractElementCollection::AbstractElementCollection(ModelElement::Impl* owner, const meta::Property& property,
                                                     bool unique, const meta::Property& opposite)
    : AbstractOwnedCollection(owner, property),
      m_layoutStamp(nextLayoutStamp()),
      m_orderStamp(nextLayoutStamp()),
      m_opposite(opposite),
      m_unique(unique),
      m_containment(property && property->isContainment()),
      m_propertyIndex(property ? property->getIndex() : 0) {}

AbstractElementCollection::~AbstractElementCollection() {
    if (m_source && m_source->m_record == this) m_source->m_record = nullptr;
    if (m_record) {
        try {
            settleRecord();  // the record outlives the content it is built from
        } catch (...) {
            m_record->m_source = nullptr;
            m_record = nullptr;
        }
    }
}

std::unique_ptr<AbstractElementCollection> AbstractElementCollection::recordContent() const {
    if (m_elements.empty()) return nullptr;
    std::unique_ptr<AbstractElementCollection> record = createDetached();
    settleRecord();  // an older record keeps the content it had
    record->m_source = this;
    m_record = record.get();
    return record;
}

void AbstractElementCollection::settle() const {
    if (m_source) m_source->settleRecord();
}

std::size_t AbstractElementCollection::recordedSize() const noexcept {
    if (!m_source) return m_elements.size();
    std::size_t n = m_source->m_elements.size();
    for (auto it = m_edits.rbegin(); it != m_edits.rend(); ++it) {
        switch (it->kind) {
            case Edit::Kind::Inserted: --n; break;
            case Edit::Kind::Erased: ++n; break;
            case Edit::Kind::Replaced: break;
            case Edit::Kind::Cleared: n = it->oldAll.size(); break;
        }
    }
    return n;
}

void AbstractElementCollection::settleRecord() const {
    AbstractElementCollection* record = m_record;
    if (!record) return;
    // The content from before the edits: the live one with the edits taken back, newest first.
    std::vector<ModelElement> content = m_elements.toVector();
    for (auto it = record->m_edits.rbegin(); it != record->m_edits.rend(); ++it) {
        const auto at = content.begin() + static_cast<std::ptrdiff_t>(it->position);
        switch (it->kind) {
            case Edit::Kind::Inserted: content.erase(at); break;
            case Edit::Kind::Erased: content.insert(at, it->old); break;
            case Edit::Kind::Replaced: *at = it->old; break;
            case Edit::Kind::Cleared: content = it->oldAll; break;
        }
    }
    m_record = nullptr;
    record->m_source = nullptr;
    record->m_edits.clear();
    for (const ModelElement& e : content) {
        if (record->m_unique && record->contains(e)) continue;
        record->doInsert(record->m_elements.size(), e);
    }
}

void AbstractElementCollection::settleBeforeUnlogged() const {
    if (m_record && !isRecording()) settleRecord();
}

void AbstractElementCollection::journal(Edit edit) {
    if (m_record) m_record->m_edits.push_back(std::move(edit));
}

void AbstractElementCollection::unjournal() noexcept {
    if (m_record && !m_record->m_edits.empty()) m_record->m_edits.pop_back();
}

bool AbstractElementCollection::contains(const ModelElement& element) const { return containsIdentity(element.impl()); }

bool AbstractElementCollection::containsIdentity(const ModelElement::Impl* element) const noexcept {
    if (element == nullptr) return false;
    if (m_elements.indexesMembers()) return m_elements.holds(element);
    for (const ModelElement& e : m_elements)
        if (e.impl() == element) return true;
    return false;
}

std::ptrdiff_t AbstractElementCollection::find(const ModelElement& element) const {
    if (element.isNull()) return -1;
    if (m_elements.indexesMembers()) return m_elements.positionOf(element.impl());
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i] == element) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

ModelElement AbstractElementCollection::resolveOne(const ModelElement& proxy) const {
    if (!m_owner || !m_owner->getModelImpl()) return {};
    return m_owner->getModelImpl()->resolveProxy(ModelElement(m_owner), proxy);
}

ModelElement AbstractElementCollection::at(std::size_t position) const {
    const ModelElement& slot = m_elements.at(position);
    if (!slot.isNull() && slot->isProxy()) {
        ModelElement r = resolveOne(slot);
        if (r && !r->isProxy() && !(m_unique && contains(r))) {
            // Resolution is not a change: the proxy is replaced in place.
            settleRecord();
            relaid();
            m_elements.replace(position, r);
        }
    }
    return slot;
}

void AbstractElementCollection::resolveProxies() {
    // Most lists hold no proxy: once seen so, reading them again costs
    // nothing until a proxy comes in or an element somewhere becomes one.
    const std::uint64_t conversions = ModelAccess::proxyConversions();
    if (m_proxyFreeAt == conversions) return;
    bool left = false;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const ModelElement& e = at(i);
        left = left || (!e.isNull() && e->isProxy());
    }
    if (!left) m_proxyFreeAt = conversions;
}

void AbstractElementCollection::checkInsertable(const ModelElement&) const {}

void AbstractElementCollection::checkAddable(const ModelElement& element) const {
    if (m_owner) {
        m_owner->checkCompatibleModel(element, m_property);
        if (m_containment) element->checkCircularContainment(ModelElement(m_owner));
    }
    checkInsertable(element);
}

void AbstractElementCollection::linkAdded(const ModelElement& element) {
    if (!m_owner || element.isNull()) return;
    if (m_containment) {
        if (m_opposite) {
            m_owner->_inverseAddThis(element, m_opposite, true);
        } else {
            m_owner->_setContainedByThis(element, m_property);
        }
        // A containment always ends with the element contained here.
        if (element->container().impl() != m_owner || element->containmentIndex() != m_propertyIndex)
            ModelElement::Impl::basicSetContainer(*element.impl(), m_owner, m_property, m_propertyIndex);
    } else if (m_opposite) {
        m_owner->_inverseAddThis(element, m_opposite, true);
    }
}

void AbstractElementCollection::unlinkRemoved(const ModelElement& element) {
    if (!m_owner || element.isNull()) return;
    if (m_containment) {
        if (element->container().impl() != m_owner || element->containmentIndex() != m_propertyIndex) return;
        if (m_opposite) m_owner->_inverseRemoveThis(element, m_opposite);
        if (element->container().impl() == m_owner) ModelElement::Impl::_basicSetUncontained(element);
    } else if (m_opposite) {
        m_owner->_inverseRemoveThis(element, m_opposite);
    }
}

void AbstractElementCollection::add(const ModelElement& element) { insert(m_elements.size(), element); }

void AbstractElementCollection::insert(std::size_t position, const ModelElement& element) {
    if (element.isNull()) return;
    if (m_unique && contains(element)) return;
    checkAddable(element);
    Transaction t = beginEdit();
    modifying();
    doInsert(std::min(position, m_elements.size()), element);
    linkAdded(element);
    t.commit();
}

void AbstractElementCollection::insertAfter(const ModelElement& reference, const ModelElement& element) {
    std::ptrdiff_t at = find(reference);
    insert(at < 0 ? m_elements.size() : static_cast<std::size_t>(at) + 1, element);
}

void AbstractElementCollection::replace(std::size_t position, const ModelElement& element) {
    if (element.isNull()) reportException<msg::CannotAddNonExistentObject>();
    if (position >= m_elements.size()) reportException<msg::InvalidValue>();
    if (m_elements[position] == element) return;
    if (m_unique && contains(element)) reportException<msg::CannotAddSecondObject>();
    checkAddable(element);
    Transaction t = beginEdit();
    modifying();
    ModelElement old = m_elements[position];
    doReplace(position, element);
    unlinkRemoved(old);
    linkAdded(element);
    t.commit();
}

bool AbstractElementCollection::remove(const ModelElement& element) {
    std::ptrdiff_t at = find(element);
    if (at < 0) return false;
    take(static_cast<std::size_t>(at));
    return true;
}

ModelElement AbstractElementCollection::take(std::size_t position) {
    if (position >= m_elements.size()) return {};
    Transaction t = beginEdit();
    modifying();
    ModelElement old = m_elements[position];
    doErase(position);
    unlinkRemoved(old);
    t.commit();
    return old;
}

void AbstractElementCollection::clear() {
    if (m_elements.empty()) return;
    Transaction t = beginEdit();
    modifying();
    std::vector<ModelElement> old = m_elements.toVector();
    doClear();
    for (const ModelElement& e : old) unlinkRemoved(e);
    t.commit();
}

std::vector<Value> AbstractElementCollection::getValues() const {
    std::vector<Value> out;
    out.reserve(m_elements.size());
    for (std::size_t i = 0; i < m_elements.size(); ++i) out.push_back(Value::createElementValue(at(i)));
    return out;
}

void AbstractElementCollection::addValue(const Value& value) { add(value.getElement()); }

void AbstractElementCollection::basicAdd(const ModelElement& element) {
    if (element.isNull()) return;
    if (m_unique && contains(element)) return;
    checkInsertable(element);
    modifying();
    doInsert(m_elements.size(), element);
}

void AbstractElementCollection::basicInsert(std::size_t position, const ModelElement& element) {
    if (element.isNull()) return;
    if (m_unique && contains(element)) return;
    checkInsertable(element);
    modifying();
    doInsert(std::min(position, m_elements.size()), element);
}

bool AbstractElementCollection::basicRemove(const ModelElement& element) {
    std::ptrdiff_t at = find(element);
    if (at < 0) return false;
    modifying();
    doErase(static_cast<std::size_t>(at));
    return true;
}

void AbstractElementCollection::basicClear() {
    if (m_elements.empty()) return;
    modifying();
    doClear();
}

void AbstractElementCollection::basicCopyValues(const AbstractElementCollection* source) {
    if (source == this) return;
    // A lazy record of this collection with no edits since holds the same content.
    if (source && source->m_source == this && source->m_edits.empty()) return;
    if (source) source->settle();
    if (source ? source->m_elements == m_elements : m_elements.empty()) return;
    modifying();
    doClear();
    if (!source) return;
    for (const ModelElement& e : source->m_elements) {
        if (m_unique && contains(e)) continue;
        doInsert(m_elements.size(), e);
    }
}

bool AbstractElementCollection::basicContainsProxyTo(const ModelElement& element) {
    if (element.isNull()) return false;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const ModelElement& slot = m_elements[i];
        if (slot == element) return true;
        if (!slot.isNull() && slot->isProxy() && slot->identifier() == element->identifier()) {
            settleRecord();
            relaid();
            m_elements.replace(i, element);
            return true;
        }
    }
    return false;
}

void AbstractElementCollection::relaid() const noexcept {
    m_layoutStamp = nextLayoutStamp();
    m_orderStamp = nextLayoutStamp();
}

void AbstractElementCollection::rawInsert(std::size_t position, const ModelElement& element) {
    if (position != m_elements.size()) relaid();
    m_elements.insert(position, element);
    if (!element.isNull() && element->isProxy()) m_proxyFreeAt = 0;
    if (m_unique && !m_elements.indexesMembers() && m_elements.size() > kIndexThreshold) {
        try {
            m_elements.indexMembers();
        } catch (const std::bad_alloc&) {
            // Without the index the collection is searched: the answers are the same.
        }
    }
}

void AbstractElementCollection::rawErase(std::size_t position) {
    // The others keep their order: the order stamp stays.
    m_layoutStamp = nextLayoutStamp();
    ++m_removals;
    m_elements.erase(position);
}

void AbstractElementCollection::rawReplace(std::size_t position, const ModelElement& element) {
    relaid();
    if (!element.isNull() && element->isProxy()) m_proxyFreeAt = 0;
    m_elements.replace(position, element);
}

void AbstractElementCollection::rawClear() {
    relaid();
    m_elements.clear();
}

// Each logged edit of m_elements is journalled in the attached lazy record
// before its undo is logged, and its undo takes the journal entry back, so
// the journal holds exactly the edits not undone.
void AbstractElementCollection::doInsert(std::size_t position, const ModelElement& element) {
    if (element->isProxy() && isMapInterface()) {
        rawInsert(position, element);
        // A map keeps proxies apart; the undo takes the proxy out of that list.
        recordUndo([this, element] { rawEraseProxy(element); });
        return;
    }
    settleBeforeUnlogged();
    rawInsert(position, element);
    try {
        journal(Edit{Edit::Kind::Inserted, position, {}, {}});
    } catch (...) {
        rawErase(position);
        throw;
    }
    recordUndo([this, position] {
        rawErase(position);
        unjournal();
    });
}

void AbstractElementCollection::doErase(std::size_t position) {
    settleBeforeUnlogged();
    ModelElement old = m_elements[position];
    rawErase(position);
    try {
        journal(Edit{Edit::Kind::Erased, position, old, {}});
    } catch (...) {
        rawInsert(position, old);
        throw;
    }
    recordUndo([this, position, old] {
        rawInsert(position, old);
        unjournal();
    });
}

void AbstractElementCollection::doReplace(std::size_t position, const ModelElement& element) {
    settleBeforeUnlogged();
    ModelElement old = m_elements[position];
    rawReplace(position, element);
    try {
        journal(Edit{Edit::Kind::Replaced, position, old, {}});
    } catch (...) {
        rawReplace(position, old);
        throw;
    }
    recordUndo([this, position, old] {
        rawReplace(position, old);
        unjournal();
    });
}

void AbstractElementCollection::doClear() {
    settleBeforeUnlogged();
    std::vector<ModelElement> old = m_elements.toVector();
    rawClear();
    try {
        if (m_record) journal(Edit{Edit::Kind::Cleared, 0, {}, old});
    } catch (...) {
        for (const ModelElement& e : old) rawInsert(m_elements.size(), e);
        throw;
    }
    recordUndo([this, old] {
        for (const ModelElement& e : old) rawInsert(m_elements.size(), e);
        unjournal();
    });
}

void AbstractElementCollection::rawEraseProxy(const ModelElement&) {}

void ModelAccess::replaceBasic(AbstractElementCollection& collection, std::size_t position,
                               const ModelElement& element) {
    collection.modifying();
    collection.doReplace(position, element);
}

}  // namespace qe::zero
