// Models, their undo log, transactions, freezing and change reports.
//
// The undo log of a model is one list of entries in the order the changes
// happened: an element's undo record (created at its first change in a
// transaction level, filled property by property before each first change),
// a creation, a destruction. Each open transaction level starts at a log
// position; rolling it back undoes the entries from there, newest first.
// Committing an inner level hands its entries to the enclosing level and drops
// records that add nothing to what the enclosing level already holds, so
// repeated changes inside nested transactions do not grow the log.

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <memory>

#include "ModelAccess.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero {

namespace msg = ::qe0::messages;
using Storage = ModelElement::Impl::Storage;

// ---- Model handle ----

Model::Model(Impl* impl) noexcept : m_impl(detail::retain(impl)) {}
Model::Model(const Model& other) noexcept : m_impl(detail::retain(other.m_impl)) {}
Model& Model::operator=(const Model& other) noexcept {
    detail::reassign(m_impl, detail::retain(other.m_impl));
    return *this;
}
Model& Model::operator=(Model&& other) noexcept {
    if (this != &other) {
        detail::reassign(m_impl, other.m_impl);
        other.m_impl = nullptr;
    }
    return *this;
}
Model::~Model() { detail::reassign(m_impl, static_cast<Impl*>(nullptr)); }
void Model::reset() noexcept { detail::reassign(m_impl, static_cast<Impl*>(nullptr)); }
Model::operator bool() const noexcept { return m_impl && m_impl->isValid(); }

namespace {
Model::Impl* standInModel() noexcept {
    // Never released: it holds a reference of its own.
    static Model::Impl* const dead = [] {
        auto* m = new Model::Impl(boost::uuids::uuid{});
        m->addRef();
        m->destroy();
        return m;
    }();
    return dead;
}
}  // namespace

Model::Impl* Model::operator->() const noexcept { return m_impl ? m_impl : standInModel(); }
Model Model::create(const boost::uuids::uuid& uuid, ModelConstellation, DefaultWorkQueueFactory) {
    return Model(new Impl(uuid.is_nil() ? ElementImpl::generateNewUuid() : uuid));
}
meta::Class Model::metaClass() { return meta::MetaRegistry::getInstance().getModelClass(); }

// ---- Model::Impl ----

Model::Impl::Impl(const boost::uuids::uuid& uuid) : m_uuid(uuid) {}

void Model::Impl::removeRef() const noexcept {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

Model::Impl::~Impl() {
    // No transaction can be open here: each holds a handle.
    teardown(false);
    m_clientIndex.reset();
    for (auto& holder : m_listeners) holder->listenerRemoved();
}

void Model::Impl::teardown(bool keepModel) noexcept {
    m_rollingBack = true;
    if (!keepModel) {
        for (ModelElement::Impl* e : m_outside) {
            e->m_model = nullptr;
            e->m_flags &= ~ModelElement::Impl::kOutside;
        }
        m_outside.clear();
    }
    std::vector<ModelElement::Impl*> owned;
    owned.reserve(m_index.size());
    for (ModelElement::Impl* e : m_slots)
        if (e) owned.push_back(e);
    for (ModelElement::Impl* e : owned) e->m_flags &= ~(ModelElement::Impl::kInModel | ModelElement::Impl::kValid);
    // Emptying the fields breaks the reference cycles between elements.
    for (ModelElement::Impl* e : owned) {
        try {
            e->basicDisassociateAll();
        } catch (...) {}
        ModelElement::Impl::basicSetContainer(*e, nullptr, meta::Property(), 0);
    }
    m_index.clear();
    m_slots.clear();
    m_freeSlots = 0;
    for (ModelElement::Impl* e : owned) {
        if (keepModel) trackOutside(*e);
        else e->m_model = nullptr;
        e->removeRef();  // the model's
    }
    m_rollingBack = false;
}

void Model::Impl::destroy() {
    if (!m_valid) return;
    Model keep(this);
    if (!m_frames.empty()) undoTo(0);
    teardown(true);
    m_clientIndex.reset();
    m_valid = false;
    auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (auto& holder : listeners) holder->listenerRemoved();
}

void Model::Impl::trackOutside(ModelElement::Impl& element) noexcept {
    if (element.m_flags & ModelElement::Impl::kOutside) return;
    element.m_flags |= ModelElement::Impl::kOutside;
    element.m_slot = static_cast<std::uint32_t>(m_outside.size());
    m_outside.push_back(&element);
}

void Model::Impl::untrackOutside(ModelElement::Impl& element) noexcept {
    if (!(element.m_flags & ModelElement::Impl::kOutside)) return;
    element.m_flags &= ~ModelElement::Impl::kOutside;
    ModelElement::Impl* last = m_outside.back();
    m_outside[element.m_slot] = last;
    last->m_slot = element.m_slot;
    m_outside.pop_back();
}

Transaction Model::Impl::beginTransaction(bool) {
    if (!m_valid || m_editsEnded) reportException<msg::ModelDestroyed>();
    if (!m_frames.empty() && m_frames.back().readOnly) reportException<msg::ReadOnlyTransaction>();
    if (isFrozen()) reportException<msg::ModelIsFrozen>();
    const std::uint64_t serial = m_nextSerial++;
    m_frames.push_back(Frame{m_log.size(), serial, false});
    return Transaction(Model(this), serial, false);
}

Transaction Model::Impl::beginReadOnlyTransaction() {
    if (!m_valid) reportException<msg::ModelDestroyed>();
    const std::uint64_t serial = m_nextSerial++;
    m_frames.push_back(Frame{m_log.size(), serial, true});
    return Transaction(Model(this), serial, true);
}

ModelElement Model::Impl::findElement(const boost::uuids::uuid& uuid, int) const {
    return ModelElement(m_index.find(uuid));
}

std::vector<ModelElement> Model::Impl::getTopLevelElements() const {
    std::vector<ModelElement> out;
    for (ModelElement::Impl* e : m_slots)
        if (e && e->isTopLevel()) out.emplace_back(e);
    return out;
}

ModelElement Model::Impl::findTopLevelElement(const meta::Class& type) const {
    for (ModelElement::Impl* e : m_slots)
        if (e && e->isTopLevel() && e->getMetaClass()->conformsTo(type)) return ModelElement(e);
    return ModelElement();
}

void Model::Impl::logUndo(ModelElement::Impl& element, std::unique_ptr<UndoAction> action) {
    if (m_frames.empty() || m_rollingBack || m_filling) return;
    ModelAccess::logAction(*this, element, std::move(action));
}

ClientIndex::~ClientIndex() = default;

std::vector<ModelElement> Model::Impl::getAllElements() const {
    std::vector<ModelElement> out;
    out.reserve(m_index.size());
    for (ModelElement::Impl* e : m_slots)
        if (e) out.emplace_back(e);
    return out;
}

void Model::Impl::forEachElement(const std::function<void(ModelElement::Impl&)>& visit) const {
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (ModelElement::Impl* e = m_slots[i]) visit(*e);
}

std::unique_ptr<Model::Freezer> Model::Impl::freeze() { return std::make_unique<Model::Freezer>(Model(this)); }

ModelElement Model::Impl::createProxy(const meta::Class& metaClass, const boost::uuids::uuid& target) {
    ElementFactory factory = metaClass ? metaClass->getElementFactory() : nullptr;
    if (!factory) reportException<msg::NoSuchType>(metaClass ? metaClass->getQualifiedName() : std::string());
    ModelElement proxy(factory(Model(this), target));
    ModelAccess::markProxy(*proxy.impl());
    return proxy;
}

ModelElement Model::Impl::peekResolveProxy(const ModelElement& owner, const ModelElement& proxy) const {
    if (proxy.isNull()) return {};
    if (!proxy->isProxy()) return proxy;
    if (!m_resolver) return {};
    ModelElement r = m_resolver(owner, proxy);
    if (r.isNull() || !r || r->isProxy()) return {};
    return r;
}

ModelElement Model::Impl::resolveProxy(const ModelElement& owner, const ModelElement& proxy) {
    return peekResolveProxy(owner, proxy);
}

bool Model::Impl::hasListener(const Listener* listener) const noexcept {
    for (const auto& h : m_listeners)
        if (h->getListener() == listener) return true;
    return false;
}

bool Model::Impl::detachListener(const Listener* listener) noexcept {
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if ((*it)->getListener() == listener) {
            m_listeners.erase(it);
            return true;
        }
    }
    return false;
}

bool Model::Impl::removeListener(const Listener* listener) {
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if ((*it)->getListener() == listener) {
            std::unique_ptr<AbstractListenerHolder> holder = std::move(*it);
            m_listeners.erase(it);
            holder->listenerRemoved();
            return true;
        }
    }
    return false;
}

// ---- undo log ----

void Model::Impl::checkWritable() const {
    if (!m_valid) reportException<msg::ModelDestroyed>();
    if (m_frames.empty()) reportException<msg::NoTransaction>();
    if (m_frames.back().readOnly) reportException<msg::ReadOnlyTransaction>();
}

Storage& Model::Impl::storageFor(ModelElement::Impl& element) {
    const std::uint64_t serial = m_frames.back().serial;
    if (element.m_txStorage && element.m_txStorage->m_frameSerial == serial) return *element.m_txStorage;
    std::unique_ptr<Storage> s = element.createStorage();
    s->m_previous = element.m_txStorage;
    s->m_frameSerial = serial;
    m_log.push_back(LogEntry{LogKind::Storage, 0, &element, s.get()});
    element.addRef();
    element.m_txStorage = s.release();
    return *element.m_txStorage;
}

void ModelAccess::recordProperty(Model::Impl& model, Impl& element, std::uint32_t index) {
    if (model.m_rollingBack) return;
    ++model.m_changeCount;
    model.checkWritable();
    if (model.m_filling) return;
    const std::uint64_t serial = model.m_frames.back().serial;
    // Already recorded by this element in the innermost transaction level?
    for (const Storage* o = element.m_txStorage; o && o->m_frameSerial == serial; o = o->m_previous)
        if (o->hasMark(index)) return;
    // A collection logs each of its edits for roll-back, so its content is
    // recorded once per outermost transaction (for change reports), not once
    // per nested level.
    if (const meta::Property p = element.getPropertyByIndex(index); p && p->isMany()) {
        for (const Storage* o = element.m_txStorage; o; o = o->m_previous)
            if (o->hasMark(index)) return;
    }
    Storage& s = model.storageFor(element);
    if (index >= s.markCount()) reportException<msg::InvalidValue>();
    if (ElementImpl::m_diagnosticHook) ElementImpl::m_diagnosticHook(ElementImpl::Event::Recording);
    element.copyValue(s, index);
    s.setMark(index);
}

void ModelAccess::recordContainer(Model::Impl& model, Impl& element) {
    if (model.m_rollingBack) return;
    ++model.m_changeCount;
    model.checkWritable();
    if (model.m_filling) return;
    const std::uint64_t serial = model.m_frames.back().serial;
    for (Storage* s = element.m_txStorage; s && s->m_frameSerial == serial; s = s->m_previous)
        if (s->m_containerRecorded) return;
    Storage& s = model.storageFor(element);
    s.m_containerRecorded = true;
    s.m_oldContainer = ModelElement(element.m_container);
    s.m_oldContainmentIndex = element.m_containmentIndex;
}

void ModelAccess::logAction(Model::Impl& model, Impl& element, std::unique_ptr<UndoAction> action) {
    if (model.m_filling) return;  // dropped: nothing of a fill is undone
    ++model.m_changeCount;
    model.m_log.push_back(Model::Impl::LogEntry{Model::Impl::LogKind::Action, 0, &element, nullptr, action.get()});
    action.release();
    element.addRef();  // the log's
}

void ModelAccess::recordAll(Impl& element) {
    if (!recording(element)) return;
    Model::Impl& model = *element.m_model;
    model.checkWritable();
    const std::uint32_t n = model.storageFor(element).markCount();
    for (std::uint32_t i = 1; i < n; ++i) recordProperty(model, element, i);
}

void ModelAccess::created(Model::Impl& model, Impl& element) {
    model.checkWritable();
    ++model.m_changeCount;
    model.m_slots.push_back(nullptr);  // room for addElement
    model.m_slots.pop_back();
    // Two elements of one model never share an identity; one probe both
    // checks and inserts.
    if (!model.m_index.insert(element.m_uuid, &element)) reportException<msg::InvalidValue>();
    // Nothing of a fill is undone: a nested roll-back makes it inexact, and
    // the whole fill is then thrown away with every element it made.
    if (model.m_filling) {
        model.addElement(element);
        return;
    }
    try {
        model.m_log.push_back(Model::Impl::LogEntry{Model::Impl::LogKind::Created, 0, &element, nullptr});
    } catch (...) {
        model.m_index.erase(element.m_uuid);
        throw;
    }
    element.addRef();  // the log's
    model.addElement(element);
}

void ModelAccess::destroyed(Model::Impl& model, Impl& element) {
    model.checkWritable();
    ++model.m_changeCount;
    model.m_log.push_back(Model::Impl::LogEntry{Model::Impl::LogKind::Destroyed, element.m_slot, &element, nullptr});
    element.addRef();  // the log's
    model.removeElement(element);
}

namespace {
std::atomic<std::uint64_t> g_proxyConversions{1};
}  // namespace

void ModelAccess::convertedToProxy(Model::Impl& model, Impl& element) {
    destroyed(model, element);
    element.m_flags |= Impl::kProxy;
    g_proxyConversions.fetch_add(1, std::memory_order_acq_rel);
}

std::uint64_t ModelAccess::proxyConversions() noexcept { return g_proxyConversions.load(std::memory_order_acquire); }

void Model::Impl::addElement(ModelElement::Impl& element) {
    untrackOutside(element);
    element.m_flags |= ModelElement::Impl::kInModel | ModelElement::Impl::kValid;
    element.m_slot = static_cast<std::uint32_t>(m_slots.size());
    m_slots.push_back(&element);
    element.addRef();  // the model's
}

void Model::Impl::removeElement(ModelElement::Impl& element) {
    m_index.erase(element.m_uuid);
    if (element.m_slot < m_slots.size() && m_slots[element.m_slot] == &element) {
        m_slots[element.m_slot] = nullptr;
        ++m_freeSlots;
        while (!m_slots.empty() && !m_slots.back()) {
            m_slots.pop_back();
            --m_freeSlots;
        }
    }
    element.m_flags &= ~ModelElement::Impl::kInModel;
    trackOutside(element);
    element.removeRef();  // the model's
}

bool ModelAccess::beginFill(Model::Impl& model) noexcept {
    if (model.m_filling || model.m_frames.size() != 1 || !model.m_log.empty() || model.m_index.size() != 0 ||
        !model.m_outside.empty() || !model.m_slots.empty())
        return false;
    model.m_filling = true;
    model.m_fillInexact = false;
    return true;
}

void ModelAccess::reserveFill(Model::Impl& model, std::size_t elements) {
    if (!model.m_filling) return;
    model.m_index.reserve(elements);
    model.m_slots.reserve(elements);
}

void ModelAccess::endFill(Model::Impl& model) noexcept {
    model.m_filling = false;
    model.m_fillInexact = false;
}

void Model::Impl::discardFill() noexcept {
    Model keep(this);
    m_filling = false;
    // Elements a nested roll-back took out of the model may still hold each
    // other; they belong to the fill as well.
    std::vector<ModelElement> outside;
    outside.reserve(m_outside.size());
    for (ModelElement::Impl* e : m_outside) outside.emplace_back(e);
    m_rollingBack = true;
    for (const ModelElement& e : outside) {
        try {
            e->basicDisassociateAll();
        } catch (...) {}
        ModelElement::Impl::basicSetContainer(*e.impl(), nullptr, meta::Property(), 0);
        e.impl()->m_flags &= ~ModelElement::Impl::kValid;
    }
    m_rollingBack = false;
    teardown(true);
    releaseLog();
    m_frames.clear();
}

void Model::Impl::undoTo(std::size_t frameIndex) noexcept {
    if (frameIndex >= m_frames.size()) return;
    if (m_filling) {
        if (frameIndex == 0) {
            discardFill();
            return;
        }
        m_fillInexact = true;
    }
    Model keep(this);
    const bool wasRollingBack = m_rollingBack;
    m_rollingBack = true;
    const std::size_t start = m_frames[frameIndex].logStart;
    while (m_log.size() > start) {
        LogEntry entry = m_log.back();
        m_log.pop_back();
        ModelElement::Impl& e = *entry.element;
        switch (entry.kind) {
            case LogKind::Storage:
                if (Storage* s = entry.storage) {
                    try {
                        e.copyStateFromStorage(*s);
                    } catch (...) {
                        // A class's restore must not throw; keep undoing the rest.
                    }
                    if (s->m_containerRecorded)
                        ModelElement::Impl::basicSetContainer(e, s->m_oldContainer.impl(), meta::Property(),
                                                              s->m_oldContainmentIndex);
                    if (e.m_txStorage == s) e.m_txStorage = s->m_previous;
                    delete s;
                }
                break;
            case LogKind::Action:
                entry.action->undo();
                delete entry.action;
                break;
            case LogKind::Created:
                removeElement(e);
                e.m_flags &= ~ModelElement::Impl::kValid;
                break;
            case LogKind::Destroyed: {
                m_index.insert(e.m_uuid, &e);
                untrackOutside(e);
                e.m_slot = entry.slot;
                if (e.m_slot >= m_slots.size()) {
                    // Slots between the old end and this one are free.
                    m_freeSlots += e.m_slot - m_slots.size();
                    m_slots.resize(e.m_slot + 1, nullptr);
                } else {
                    --m_freeSlots;
                }
                m_slots[e.m_slot] = &e;
                e.m_flags |= ModelElement::Impl::kInModel | ModelElement::Impl::kValid;
                e.m_flags &= ~(ModelElement::Impl::kProxy | ModelElement::Impl::kDestroying);
                e.addRef();  // the model's again
                break;
            }
        }
        e.removeRef();  // the log's
    }
    m_frames.resize(frameIndex);
    m_rollingBack = wasRollingBack;
}

void Model::Impl::commitFrame() {
    // Hand the innermost level's records to the enclosing level.
    const Frame inner = m_frames.back();
    m_frames.pop_back();
    const std::uint64_t outer = m_frames.back().serial;
    std::size_t write = inner.logStart;
    for (std::size_t read = inner.logStart; read < m_log.size(); ++read) {
        LogEntry entry = m_log[read];
        if (entry.kind == LogKind::Storage && entry.storage && entry.storage->m_frameSerial == inner.serial) {
            Storage* s = entry.storage;
            s->m_frameSerial = outer;
            // Redundant when older records of the enclosing level cover every mark.
            bool redundant = s->m_previous && s->m_previous->m_frameSerial == outer;
            if (redundant) {
                bool containerCovered = !s->m_containerRecorded;
                for (Storage* o = s->m_previous; o && o->m_frameSerial == outer; o = o->m_previous)
                    containerCovered = containerCovered || o->m_containerRecorded;
                redundant = containerCovered;
                for (std::uint32_t i = 1; redundant && i < s->markCount(); ++i) {
                    if (!s->hasMark(i)) continue;
                    bool found = false;
                    for (Storage* o = s->m_previous; o && o->m_frameSerial == outer && !found; o = o->m_previous)
                        found = o->hasMark(i);
                    redundant = found;
                }
            }
            if (redundant) {
                ModelElement::Impl& e = *entry.element;
                if (e.m_txStorage == s) {
                    e.m_txStorage = s->m_previous;
                } else {
                    for (Storage* n = e.m_txStorage; n; n = n->m_previous) {
                        if (n->m_previous == s) {
                            n->m_previous = s->m_previous;
                            break;
                        }
                    }
                }
                delete s;
                e.removeRef();
                continue;
            }
        }
        m_log[write++] = entry;
    }
    m_log.resize(write);
}

DeepChangeReport<ModelElement> Model::Impl::buildReport(std::size_t from) const {
    using Element = ModelElement::Impl;
    constexpr std::uint32_t kReportFlags = Element::kReportNoted | Element::kReportCreated | Element::kReportDestroyed;
    // Flags on the elements tell what the log holds of each, and the element's
    // chain of undo records is its records in the log (newest first): no map
    // per element. The flags are cleared on every way out.
    std::vector<Element*> order;
    struct Unflag {
        std::vector<Element*>& order;
        ~Unflag() {
            for (Element* e : order) e->m_flags &= ~kReportFlags;
        }
    } unflag{order};
    for (std::size_t i = from; i < m_log.size(); ++i) {
        const LogEntry& entry = m_log[i];
        if (entry.kind == LogKind::Action) continue;  // the owner's record tells the change
        Element& e = *entry.element;
        if (!(e.m_flags & Element::kReportNoted)) {
            order.push_back(&e);
            e.m_flags |= Element::kReportNoted;
        }
        if (entry.kind == LogKind::Created) e.m_flags |= Element::kReportCreated;
        else if (entry.kind == LogKind::Destroyed) e.m_flags |= Element::kReportDestroyed;
    }
    DeepChangeReport<ModelElement> report;
    auto changed = std::make_shared<DeepChangeReport<ModelElement>::Changed>();
    std::vector<Storage*> records;
    std::vector<std::uint32_t> before;
    std::vector<bool> seen;
    std::vector<std::uint32_t>& indices = changed->indices;
    for (Element* e : order) {
        const bool created = e->m_flags & Element::kReportCreated;
        const bool destroyed = e->m_flags & Element::kReportDestroyed;
        if (created && destroyed) continue;
        if (created) {
            report.m_created.emplace_back(e);
            continue;
        }
        if (destroyed) {
            report.m_destroyed.emplace_back(e);
            continue;
        }
        if (!e->isInModel()) continue;
        records.clear();
        for (Storage* s = e->m_txStorage; s; s = s->m_previous) records.push_back(s);
        std::fill(seen.begin(), seen.end(), false);
        const std::size_t first = indices.size();
        // Oldest record first: it holds the value from before the transaction.
        for (auto r = records.rbegin(); r != records.rend(); ++r) {
            Storage* s = *r;
            before.clear();
            const std::uint64_t* words = s->words();
            for (std::uint32_t w = 0; w < (s->markCount() + 63) / 64; ++w) {
                for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
                    const std::uint32_t k = w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
                    if (k != 0) before.push_back(k);
                }
            }
            if (before.empty()) continue;
            s->revertUnchanged(*e);
            if (seen.size() < s->markCount()) seen.resize(s->markCount(), false);
            for (std::uint32_t k : before) {
                if (!seen[k] && s->hasMark(k)) indices.push_back(k);
                seen[k] = true;
            }
        }
        if (indices.size() == first) continue;
        std::sort(indices.begin() + static_cast<std::ptrdiff_t>(first), indices.end());
        report.m_modified.emplace_back(e);
        changed->elements.emplace_back(e);
        changed->entries.push_back(DeepChangeReport<ModelElement>::Entry{
            e, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(indices.size() - first)});
    }
    std::sort(changed->entries.begin(), changed->entries.end(),
              [](const auto& a, const auto& b) { return a.element < b.element; });
    report.m_changed = std::move(changed);
    return report;
}

void Model::Impl::releaseLog() noexcept {
    std::vector<LogEntry> log;
    log.swap(m_log);
    for (const LogEntry& entry : log) {
        if (entry.kind == LogKind::Storage && entry.storage) {
            if (entry.element->m_txStorage == entry.storage) entry.element->m_txStorage = nullptr;
            delete entry.storage;
        }
        delete entry.action;
    }
    for (const LogEntry& entry : log) {
        entry.element->m_txStorage = nullptr;
        entry.element->removeRef();
    }
}

void Model::Impl::compactSlots() {
    if (m_freeSlots < 1024 || m_freeSlots * 2 < m_slots.size()) return;
    std::size_t write = 0;
    for (std::size_t read = 0; read < m_slots.size(); ++read) {
        if (ModelElement::Impl* e = m_slots[read]) {
            e->m_slot = static_cast<std::uint32_t>(write);
            m_slots[write++] = e;
        }
    }
    m_slots.resize(write);
    m_freeSlots = 0;
}

void Model::Impl::finishOutermost() {
    Model keep(this);
    bool wantsModify = false;
    bool wantsCommitted = false;
    for (const auto& h : m_listeners) {
        wantsModify = wantsModify || h->wantsModifyOnCommit();
        wantsCommitted = wantsCommitted || h->wantsTransactionCommitted();
    }
    // The report after modify-on-commit is the one before it when no listener
    // changed anything: it is built once then.
    DeepChangeReport<ModelElement> report;
    bool reportCurrent = false;
    if (wantsModify && !m_log.empty()) {
        report = buildReport(0);
        const std::uint64_t changesBefore = m_changeCount;
        reportCurrent = true;
        if (!report.empty()) {
            try {
                std::vector<AbstractListenerHolder*> holders;
                for (const auto& h : m_listeners) holders.push_back(h.get());
                for (AbstractListenerHolder* h : holders)
                    if (hasListenerHolder(h) && h->wantsModifyOnCommit()) h->modifyOnCommit(report);
            } catch (...) {
                // Inner transactions a listener left open are undone with the rest.
                undoTo(0);
                throw;
            }
            if (m_frames.size() > 1) {
                undoTo(1);
                reportCurrent = false;
            }
            reportCurrent = reportCurrent && m_changeCount == changesBefore;
        }
    }
    DeepChangeReport<ModelElement> committed;
    if (wantsCommitted && !m_log.empty()) committed = reportCurrent ? std::move(report) : buildReport(0);
    releaseLog();
    m_frames.clear();
    compactSlots();
    if (committed.empty()) return;
    std::vector<AbstractListenerHolder*> holders;
    for (const auto& h : m_listeners) holders.push_back(h.get());
    std::exception_ptr first;
    for (AbstractListenerHolder* h : holders) {
        if (!hasListenerHolder(h) || !h->wantsTransactionCommitted()) continue;
        try {
            h->transactionCommitted(committed);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

bool Model::Impl::hasListenerHolder(const AbstractListenerHolder* holder) const noexcept {
    for (const auto& h : m_listeners)
        if (h.get() == holder) return true;
    return false;
}

// ---- Transaction ----

Transaction::Transaction(Transaction&& other) noexcept
    : m_model(std::move(other.m_model)), m_serial(other.m_serial), m_readOnly(other.m_readOnly) {
    other.m_serial = 0;
}

Transaction& Transaction::operator=(Transaction&& other) {
    if (this != &other) {
        rollBack();
        m_model = std::move(other.m_model);
        m_serial = other.m_serial;
        m_readOnly = other.m_readOnly;
        other.m_serial = 0;
    }
    return *this;
}

Transaction::~Transaction() { rollBack(); }

bool Transaction::isActive() const noexcept {
    if (!m_serial || !m_model.impl()) return false;
    for (const auto& f : m_model->m_frames)
        if (f.serial == m_serial) return true;
    return false;
}

void Transaction::commit(const std::optional<Value>&) {
    if (!m_serial || !m_model.impl()) return;
    Model::Impl& m = *m_model.impl();
    if (m.m_frames.empty() || m.m_frames.back().serial != m_serial) {
        if (isActive()) reportException<msg::TransactionNotInnermost>();
        m_serial = 0;  // already ended by an enclosing roll-back
        return;
    }
    if (m.m_frames.size() > 1) {
        m_serial = 0;
        m.commitFrame();
        return;
    }
    m_serial = 0;
    m.finishOutermost();
}

void Transaction::rollBack() noexcept {
    if (!m_serial || !m_model.impl()) return;
    Model::Impl& m = *m_model.impl();
    for (std::size_t i = m.m_frames.size(); i-- > 0;) {
        if (m.m_frames[i].serial == m_serial) {
            m.undoTo(i);
            break;
        }
    }
    m_serial = 0;
}

// ---- Freezer, Thawer ----

Model::Freezer::Freezer(const Model& model) : m_model(model) {
    if (m_model.impl()) ++m_model->m_freezeCount;
}
Model::Freezer::~Freezer() {
    if (m_model.impl()) --m_model->m_freezeCount;
}
Model::Thawer Model::Freezer::thaw() { return Model::Thawer(m_model); }

Model::Thawer::Thawer(const Model& model) : m_model(model) {
    if (m_model.impl()) ++m_model->m_thawCount;
}
Model::Thawer::Thawer(Thawer&& other) noexcept : m_model(std::move(other.m_model)) {}
Model::Thawer::~Thawer() {
    if (m_model.impl()) --m_model->m_thawCount;
}

}  // namespace qe::zero
