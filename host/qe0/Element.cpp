// Elements: handles, counted implementations, containment, destruction,
// undo records and builders.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "ModelAccess.hpp"
#include "fl/i18n.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Invoker.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero {

namespace msg = ::qe0::messages;

// ---- ElementImpl ----

ElementImpl::InvalidationCallback ElementImpl::m_callback = nullptr;
ElementImpl::DiagnosticHook ElementImpl::m_diagnosticHook = nullptr;

ElementImpl::~ElementImpl() = default;

// fetch_sub returns the count before the subtraction, so 1 means this call gave up the last
// reference. The release half publishes this thread's writes to the object, and the acquire half
// lets the deleting thread see those of the others before the destructor runs.
void ElementImpl::removeRef() const noexcept {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

namespace {

// Counts the forks this process came from: a child starts with its parent's
// generators, which would repeat the parent's identities and those of every
// other child, so a generator seeded in an earlier count seeds itself anew.
std::atomic<unsigned> forkCount{0};

// Runs in the child right after a fork, so it does no more than one atomic increment: no lock, no
// allocation.
void countFork() noexcept { forkCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

boost::uuids::uuid ElementImpl::generateNewUuid() {
    // The static initialiser registers the handler once per process, whichever thread gets here
    // first. A child inherits both the registration and the initialised static, so nested forks
    // still count one step each.
    static const bool forksCounted = (::pthread_atfork(nullptr, nullptr, &countFork), true);
    static_cast<void>(forksCounted);
    struct Seeded {
        boost::uuids::random_generator_mt19937 generator;
        unsigned forks = forkCount.load(std::memory_order_relaxed);
    };
    // One generator per thread, so no lock is needed. Example: a thread seeded at count 0 forks;
    // the child's count is 1, 0 differs from 1, and the copied generator is replaced before it
    // gives out a single identity.
    thread_local Seeded seeded;
    if (const unsigned forks = forkCount.load(std::memory_order_relaxed); forks != seeded.forks) {
        seeded.generator = boost::uuids::random_generator_mt19937();
        seeded.forks = forks;
    }
    return seeded.generator();
}

std::string uuidToString(const boost::uuids::uuid& uuid) {
    return boost::uuids::to_string(uuid);  // lower-case 8-4-4-4-12
}

std::string PersistentProxyId::getElementIdentifierText() const { return uuidToString(target); }

// ---- handle ----

ModelElement::ModelElement(Impl* impl) noexcept : m_impl(detail::retain(impl)) {}
ModelElement::ModelElement(const ModelElement& other) noexcept : m_impl(detail::retain(other.m_impl)) {}
// The new reference is taken while the argument is evaluated, before the old one is let go, so
// assigning a handle to itself cannot drop the element's last count.
ModelElement& ModelElement::operator=(const ModelElement& other) noexcept {
    detail::reassign(m_impl, detail::retain(other.m_impl));
    return *this;
}
void ModelElement::release(Impl* impl) noexcept { impl->removeRef(); }
ModelElement::~ModelElement() { detail::reassign(m_impl, static_cast<Impl*>(nullptr)); }
void ModelElement::reset() noexcept { detail::reassign(m_impl, static_cast<Impl*>(nullptr)); }
// False for an empty handle, but also for one whose element is no longer valid. Code that must
// still reach such an element tests isNull() instead.
ModelElement::operator bool() const noexcept { return m_impl && m_impl->isValid(); }
// Lets an invalid element through only if it has no model or its model is itself invalid. A null
// impl, or an invalid element in a live model, ends in the InvalidHandle exception, which is why
// no return follows.
ModelElement::Impl* ModelElement::usableInvalid(Impl* impl, const char* className) {
    if (impl && (!impl->getModelImpl() || !impl->getModelImpl()->isValid())) return impl;
    refuseInvalidHandle(className);
}
void ModelElement::refuseInvalidHandle(const char* className) {
    reportException<msg::InvalidHandle>(std::string(className));
}
void ModelElement::addRef() const noexcept {
    if (m_impl) m_impl->addRef();
}
void ModelElement::removeRef() const noexcept {
    if (m_impl) m_impl->removeRef();
}
meta::Class ModelElement::metaClass() { return meta::MetaRegistry::getInstance().getModelElementClass(); }

bool elementConformsTo(const ModelElement& element, const meta::Class& type) {
    if (element.isNull() || !type) return false;
    // Most casts name the element's own class: no handle counted, no walk.
    if (element.impl()->metaClassIdentity() == type.impl()) return true;
    // Reached when the classes are not identical: the type may still be one that the element's
    // class conforms to.
    const meta::Class c = element->getMetaClass();
    return c && c->conformsTo(type);
}

// ---- ModelElement::Impl ----

ModelElement::Impl::Impl(const Model& model, const boost::uuids::uuid& uuid)
    : m_model(model.impl()), m_uuid(uuid.is_nil() ? generateNewUuid() : uuid) {
    // The destructor undoes this with untrackOutside, but only while kOutside is still set in the
    // flags.
    if (m_model) m_model->trackOutside(*this);
    if (m_diagnosticHook) m_diagnosticHook(Event::Made);
}

// The comma expression gives both branches the type Model; the report throws before the delegated
// constructor can run with an empty model.
ModelElement::Impl::Impl(const Builder& builder, const boost::uuids::uuid& uuid)
    : Impl(builder.getModel() ? builder.getModel() : (reportException<msg::CannotCreateWithoutModel>(), Model()),
           uuid) {
    // Follows the Made event, because the delegated constructor has already finished: a built
    // element raises both, in that order.
    if (m_diagnosticHook) m_diagnosticHook(Event::Building);
}

ModelElement::Impl::~Impl() {
    // The count is zero here. Left so, a handle made and dropped during teardown would take it 0,
    // 1, 0 and delete the object a second time; the marker value replaces that zero.
    m_refCount.store(REFCOUNT_DELETING, std::memory_order_relaxed);
    if (m_container) {
        // The field is emptied before the reference is given up, since removeRef may free the
        // container and nothing may then reach it through this element.
        Impl* c = m_container;
        m_container = nullptr;
        c->removeRef();
    }
    if (m_model && (m_flags & kOutside)) m_model->untrackOutside(*this);
    if (m_diagnosticHook) m_diagnosticHook(Event::Freed);
}

Model ModelElement::Impl::getModel() const { return Model(m_model); }
Model::Impl* ModelElement::Impl::getModelImpl() const noexcept { return m_model; }
meta::Class ModelElement::Impl::getMetaClass() const {
    return meta::MetaRegistry::getInstance().getModelElementClass();
}
// Yields the address that elementConformsTo compares with type.impl(), so it must be the impl of
// the same class that getMetaClass() returns.
const void* ModelElement::Impl::metaClassIdentity() const { return getMetaClass().impl(); }
void ModelElement::Impl::removeRef() const noexcept { ElementImpl::removeRef(); }
// Only clears the flag. The object stays in memory until its last handle goes, so old handles can
// still be asked whether they are valid.
void ModelElement::Impl::invalidate() { m_flags &= ~kValid; }

namespace {
// Being noreturn, it can end functions that must return a value. An empty property or class is
// reported with an empty name, so callers may pass one on unchecked.
[[noreturn]] void noSuchProperty(const meta::Property& property, const ModelElement::Impl& element) {
    meta::Class c = element.getMetaClass();
    reportException<msg::NoSuchProperty>(property ? property->getName() : std::u16string(),
                                         c ? c->getQualifiedName() : std::string());
}
// The pointer is used after v is gone, so the collection has to belong to the element and not to
// the Value. Null means the property's value is not a collection.
AbstractOwnedCollection* collectionOf(const ModelElement::Impl& element, const meta::Property& property) {
    Value v = element.getPropertyValue(property, ModelElement::Impl::IN_MEMORY_ONLY);
    return v.getCollection();
}
}  // namespace

// For a many-valued property, having a value means the collection is not empty. Single-valued
// properties cannot be answered here and end in NoSuchProperty.
bool ModelElement::Impl::hasPropertyValue(const meta::Property& property, ReflectionPrivateTag) const {
    if (property && property->isMany()) {
        if (AbstractOwnedCollection* c = collectionOf(*this, property)) return !c->empty();
    }
    noSuchProperty(property, *this);
}

// The base knows no property values and refuses every request, so the collection paths that read
// through it work only where a derived class overrides it.
Value ModelElement::Impl::getPropertyValue(const meta::Property& property, ReflectionPrivateTag) const {
    noSuchProperty(property, *this);
}

// Every refusal, the type check included, comes before the first change, so a rejected call leaves
// the property as it was.
void ModelElement::Impl::setPropertyValue(const meta::Property& property, const Value& value, ReflectionPrivateTag) {
    if (!property) noSuchProperty(property, *this);
    if (property->isDerived() || property->isReadOnly())
        reportException<msg::CannotSetReadOnlyProperty>(fl::i18n::to_ustring(property->getQualifiedName()));
    if (!property->isMany()) noSuchProperty(property, *this);
    if (isProxy()) reportException<msg::CannotModifyProxy>();
    AbstractOwnedCollection* target = collectionOf(*this, property);
    if (!target) noSuchProperty(property, *this);
    std::vector<Value> items;
    if (AbstractOwnedCollection* source = value.getCollection()) {
        // Setting a collection to itself must stop here: it would otherwise be cleared and
        // refilled for nothing.
        if (source == target) return;
        // The values are copied out first, because clearing the target or adding to it may change
        // the source, for instance when an element moves from one containment to another.
        items = source->getValues();
    } else {
        items = value.getValues();
    }
    // All items are checked before clear(): if the third of three has the wrong type, the old
    // contents are still there when the exception leaves.
    for (const Value& item : items) item.checkCompatible(property->getType());
    Transaction t = getModel()->beginTransaction(false);
    target->clear();
    for (const Value& item : items) target->addValue(item);
    t.commit();
}

Value ModelElement::Impl::invoke(const meta::Operation& operation, const std::vector<Value>& arguments) {
    const meta::OperationInvoker* invoker = operation ? operation->getInvoker() : nullptr;
    // An empty operation and one without an invoker are refused alike; only the reported name
    // differs.
    if (!invoker) reportException<msg::NoSuchOperation>(operation ? operation->getName() : std::u16string());
    return invoker->invoke(*this, arguments);
}

// The base has nothing of its own to take apart. This and the other empty hooks are steps that
// destroyRecursively, convertToProxy and notifyCreated call at fixed points, so a derived class
// overrides just those it needs.
void ModelElement::Impl::doDestroy(bool, bool) {}

// The base has no feature that could hold the other end, so being asked to add or remove one is an
// error, whereas the question about a proxy below is simply answered with false.
void ModelElement::Impl::inverseAdd(const ModelElement&, const meta::Property& property) {
    noSuchProperty(property, *this);
}
void ModelElement::Impl::inverseRemove(const ModelElement&, const meta::Property& property) {
    noSuchProperty(property, *this);
}
bool ModelElement::Impl::inverseContainsProxyTo(const ModelElement&, const meta::Property&) { return false; }
void ModelElement::Impl::notifyDestroying() {}
void ModelElement::Impl::disassociateIncoming() {}
void ModelElement::Impl::convertReferencesToProxies(bool, std::optional<PersistentProxyId>&) {}
void ModelElement::Impl::aboutToDestroy() {}
void ModelElement::Impl::didCreate() {}
void ModelElement::Impl::basicDisassociateAll() {}

void ModelElement::Impl::convertToProxy() {
    if (isProxy()) return;
    Model::Impl* m = m_model;
    if (!m) reportException<msg::ModelDestroyed>();
    Transaction t = m->beginTransaction(true);
    // Goes first, while the container can still be told to drop this element through the ordinary
    // inverse path.
    if (!isTopLevel()) makeUncontained();
    // Must precede basicDisassociateAll(): the undo record has to take the values before they are
    // dropped, or a rollback would have nothing to restore.
    ModelAccess::recordAll(*this);
    basicDisassociateAll();
    ModelAccess::convertedToProxy(*m, *this);
    t.commit();
}

std::unique_ptr<ModelElement::Impl::Changes> ModelElement::Impl::createChanges() const {
    return std::make_unique<Changes>(m_uuid, getModel(), getMetaClass(), 0);
}
std::unique_ptr<ModelElement::Impl::Storage> ModelElement::Impl::createStorage() const {
    return std::make_unique<Storage>(m_uuid, getModel(), meta::Class(), 1);
}
void ModelElement::Impl::copyValue(Storage&, std::uint32_t) const {}
void ModelElement::Impl::copyStateFromStorage(const Storage&) {}
meta::Property ModelElement::Impl::getPropertyByIndex(std::uint32_t) const { return {}; }

Value ModelElement::Impl::getOldValue(const meta::Property& property) const {
    if (!property) return Value();
    // The oldest record with the mark holds the value from before the outermost level.
    const Storage* oldest = nullptr;
    // The chain runs from the newest record back through m_previous, and the loop does not stop at
    // the first hit, so the last assignment wins. With the mark in records 3 and 1 but not in 2,
    // record 1 answers.
    for (const Storage* s = m_txStorage; s; s = s->m_previous)
        if (s->hasMark(property->getIndex())) oldest = s;
    return oldest ? oldest->getOldValue(property, PUBLIC_ACCESS) : Value();
}

// ---- change notification ----

void ModelElement::Impl::notifyModifying(std::uint32_t index) {
    // Has to be called before the property is written, since what is recorded is the value to
    // return to.
    if (isProxy()) reportException<msg::CannotModifyProxy>();
    if (!isInModel()) return;  // not announced yet: nothing to undo
    ModelAccess::recordProperty(*m_model, *this, index);
}

void ModelElement::Impl::notifyCreated() {
    // A second call does nothing, so an element is announced once and didCreate() runs once. The
    // model is told first, so the hook works on an element the model already knows.
    if (isInModel()) return;
    if (!m_model) reportException<msg::CannotCreateWithoutModel>();
    ModelAccess::created(*m_model, *this);
    didCreate();
}

void ModelElement::Impl::checkCompatibleModel(const ModelElement& element, const meta::Property& property) const {
    if (element.isNull()) return;
    // Compares model pointers, so two elements that both have no model also pass.
    if (element->m_model == m_model) return;
    // A one-way reference may point into another model (a dictionary into
    // the dictionaries it references): no inverse there has to be kept up,
    // and the writer stores it as a proxy by UUID. Containment and two-way
    // references stay within one model.
    if (property && !property->isContainment() && !property->getOpposite()) return;
    reportException<msg::IncompatibleModel>(property ? property->getName() : std::u16string());
}

void ModelElement::Impl::checkCircularContainment(const ModelElement& container) const {
    // The walk starts at the new container itself, so an element cannot contain itself either. If
    // A holds B and B holds C, putting A into C visits C, B, A and is refused at A.
    for (const Impl* c = container.impl(); c; c = c->m_container) {
        if (c == this) reportException<msg::CircularContainment>();
    }
}

// ---- containment ----

ModelElement ModelElement::Impl::container() const { return ModelElement(m_container); }

meta::Property ModelElement::Impl::containmentFeature() const {
    // Only the index is stored, and it counts within the container's class, so the container has
    // to translate it. Without a container the index means nothing.
    return m_container ? m_container->getPropertyByIndex(m_containmentIndex) : meta::Property();
}

void ModelElement::Impl::makeUncontained() {
    if (!m_container) return;
    // This handle and self below keep both ends alive: inverseRemove may drop the container's
    // handle on this element, and clearing the link drops this element's reference to the
    // container.
    ModelElement holder(m_container);
    meta::Property p = containmentFeature();
    ModelElement self = This();
    Transaction t = m_model ? m_model->beginTransaction(false) : Transaction();
    if (p && m_diagnosticHook) m_diagnosticHook(Event::Opposite);
    if (p) holder->inverseRemove(self, p);
    // If inverseRemove has already cleared the link, container null and index 0 match the fields
    // and the call returns at once.
    basicSetContainer(*this, nullptr, meta::Property(), 0);
    t.commit();
}

void ModelElement::Impl::basicSetContainer(const ModelElement& container, const meta::Property& property) {
    basicSetContainer(*this, container.impl(), property, property && container ? property->getIndex() : 0);
}

void ModelElement::Impl::basicSetContainer(Impl& element, Impl* container, const meta::Property&, std::uint32_t index) {
    if (element.m_container == container && element.m_containmentIndex == index) return;
    // The old container and index are recorded before either field changes. An element not yet in
    // the model has nothing to restore.
    if (element.m_model && element.isInModel()) ModelAccess::recordContainer(*element.m_model, element);
    // The child holds a counted reference to its container. It takes the new one before releasing
    // the old, because both may be the same object when only the index changes, and the count must
    // not touch zero in between.
    if (container) container->addRef();
    Impl* old = element.m_container;
    element.m_container = container;
    element.m_containmentIndex = container ? index : 0;
    if (old) old->removeRef();
    // A rollback puts earlier links back rather than making new ones, so the client index is not
    // told about them here.
    if (container && element.m_model && !element.m_model->m_rollingBack)
        if (ClientIndex* client = element.m_model->getClientIndex()) client->elementContained(element);
}

// Sets the child's side of the link only; placing the child in this element's collection or field
// is up to the caller. The property is used unchecked, so it must not be empty.
void ModelElement::Impl::_setContainedByThis(const ModelElement& child, const meta::Property& property) const {
    if (child.isNull()) return;
    if (child->m_container == this && child->m_containmentIndex == property->getIndex()) return;
    // An element has at most one container, so it leaves the former one properly, inverse
    // included, before the new link is set.
    if (!child->isTopLevel()) child->makeUncontained();
    basicSetContainer(*child.impl(), const_cast<Impl*>(this), property, property->getIndex());
}

// Leaves the former container's own collection or field untouched, unlike makeUncontained.
void ModelElement::Impl::_basicSetUncontained(const ModelElement& child) {
    if (child.isNull()) return;
    basicSetContainer(*child.impl(), nullptr, meta::Property(), 0);
}

// ---- opposites ----

void ModelElement::Impl::_inverseAddThis(const ModelElement& target, const meta::Property& opposite, bool) const {
    // An empty opposite marks a one-way reference: the other end holds nothing that needs upkeep.
    if (target.isNull() || !opposite) return;
    if (m_diagnosticHook) m_diagnosticHook(Event::Opposite);
    target->inverseAdd(This(), opposite);
}

void ModelElement::Impl::_inverseRemoveThis(const ModelElement& target, const meta::Property& opposite) const {
    if (target.isNull() || !opposite) return;
    if (m_diagnosticHook) m_diagnosticHook(Event::Opposite);
    target->inverseRemove(This(), opposite);
}

bool ModelElement::Impl::_inverseContainsThis(const ModelElement& target, const meta::Property& opposite) const {
    if (target.isNull() || !opposite) return false;
    Value v = target->getPropertyValue(opposite, IN_MEMORY_ONLY);
    if (AbstractOwnedCollection* c = v.getCollection()) {
        auto* ec = dynamic_cast<AbstractElementCollection*>(c);
        return ec && ec->contains(This());
    }
    // A single-valued end matches by object identity, not by UUID, so a proxy with the same UUID
    // does not count as this element.
    return v.kind() == ValueKind::Element && v.getElement().impl() == this;
}

void ModelElement::Impl::_convertToProxy(const ModelElement& target, const meta::Property& opposite,
                                         const PersistentProxyId& id) const {
    if (target.isNull() || !opposite || !target->m_model) return;
    // The proxy is made in the target's model, as it takes a place there, and carries the class of
    // this element.
    ModelElement proxy = target->m_model->createProxy(getMetaClass(), id.target);
    Value v = target->getPropertyValue(opposite, IN_MEMORY_ONLY);
    if (auto* ec = dynamic_cast<AbstractElementCollection*>(v.getCollection())) {
        std::ptrdiff_t at = ec->find(This());
        // Replacing the entry in its own slot keeps the collection's order. If find() gives a
        // negative index, nothing is changed.
        if (at >= 0) ModelAccess::replaceBasic(*ec, static_cast<std::size_t>(at), proxy);
    } else if (v.kind() == ValueKind::Element && v.getElement().impl() == this) {
        target->setPropertyValue(opposite, Value::createElementValue(proxy), NO_PROXY_RESOLVE);
    }
}

PersistentProxyId ModelElement::Impl::_getPersistentProxyId() const { return PersistentProxyId{m_uuid}; }

// ---- collection edits without opposite upkeep ----

void ModelElement::Impl::_basicAdd(AbstractElementCollection& c, const ModelElement& e) { c.basicAdd(e); }
void ModelElement::Impl::_basicRemove(AbstractElementCollection& c, const ModelElement& e) { c.basicRemove(e); }
void ModelElement::Impl::_basicClear(AbstractElementCollection& c) { c.basicClear(); }
void ModelElement::Impl::_basicCopyValues(AbstractElementCollection& target, const AbstractElementCollection* source) {
    target.basicCopyValues(source);
}
bool ModelElement::Impl::_basicContainsProxyTo(const AbstractElementCollection& c, const ModelElement& e) {
    return const_cast<AbstractElementCollection&>(c).basicContainsProxyTo(e);
}

// ---- destruction ----

void ModelElement::Impl::destroy() {
    if (!isValid()) return;
    if (isProxy()) reportException<msg::CannotModifyProxy>();
    if (!m_model) reportException<msg::ModelDestroyed>();
    // Leaving the container may drop the last other reference; without this handle the object
    // could be deleted while its own method is running.
    ModelElement keep = This();
    Transaction t = m_model->beginTransaction(true);
    // Only the root of a destruction leaves its container this way, with the inverse updated.
    // Below it, destroyRecursively cuts a remaining link with basicSetContainer alone.
    if (!isTopLevel()) makeUncontained();
    destroyRecursively(false, false, false);
    t.commit();
}

void ModelElement::Impl::destroyRecursively(const ModelElement& element, bool flag1, bool flag2, bool flag3) {
    if (!element.isNull()) element->destroyRecursively(flag1, flag2, flag3);
}

void ModelElement::Impl::destroyRecursively(bool flag1, bool, bool flag3) {
    // The flag stops re-entry: if taking apart one element leads back to it through another, the
    // inner call returns instead of recursing without end.
    if (!isValid() || (m_flags & kDestroying)) return;
    ModelElement keep = This();
    Model::Impl* m = m_model;
    if (!m) reportException<msg::ModelDestroyed>();
    Transaction t = m->beginTransaction(false);
    m_flags |= kDestroying;
    try {
        // The order matters. The hooks run while the element is still whole and valid, recordAll
        // saves the state before basicDisassociateAll drops it, and the container link is cut
        // before the model hears that the element is destroyed.
        aboutToDestroy();
        notifyDestroying();
        doDestroy(flag1, flag3);
        disassociateIncoming();
        std::optional<PersistentProxyId> id;
        convertReferencesToProxies(false, id);
        ModelAccess::recordAll(*this);
        basicDisassociateAll();
        if (m_container) basicSetContainer(*this, nullptr, meta::Property(), 0);
        invalidate();
        ModelAccess::destroyed(*m, *this);
    } catch (...) {
        // Without this, an element whose destruction failed would keep the flag, and every later
        // attempt would return silently at the guard above.
        m_flags &= ~kDestroying;
        throw;
    }
    m_flags &= ~kDestroying;
    t.commit();
}

// ---- Storage ----

ModelElement::Impl::Storage::Storage(const boost::uuids::uuid& uuid, const Model&, const meta::Class&,
                                     std::uint32_t markCount)
    : m_uuid(uuid), m_markCount(std::max<std::uint32_t>(markCount, 1)) {
    // Up to 64 marks need no allocation. Beyond that the count is rounded up to whole words, so 65
    // marks take (65 + 63) / 64 = 2, and make_unique sets them to zero, meaning nothing marked.
    if (m_markCount > 64) m_heap = std::make_unique<std::uint64_t[]>((m_markCount + 63) / 64);
}
ModelElement::Impl::Storage::~Storage() = default;

void ModelElement::Impl::Storage::setOldContainer(const ModelElement& container, const meta::Property& property) {
    // The first call wins: an element moved from A to B to C within one record keeps A. The
    // separate flag is needed because a null container is a valid old state, that of a top-level
    // element.
    if (m_containerRecorded) return;
    m_containerRecorded = true;
    m_oldContainer = container;
    m_oldContainmentIndex = container.isNull() || !property ? 0 : property->getIndex();
}
void ModelElement::Impl::Storage::revertUnchanged(const ModelElement::Impl&) {}
Value ModelElement::Impl::Storage::getOldValue(const meta::Property&, ReflectionPrivateTag) const { return Value(); }

bool ModelElement::Impl::Storage::hasMark(std::uint32_t i) const noexcept {
    // Mark 70 lies in word 70 / 64 = 1 at bit 70 % 64 = 6. An index out of range counts as
    // unmarked and is never used to read a word.
    return i < m_markCount && (words()[i / 64] >> (i % 64) & 1u);
}
void ModelElement::Impl::Storage::setMark(std::uint32_t i) {
    // Unlike hasMark and clearMark, this refuses an index out of range: ignoring it would lose an
    // undo record unnoticed.
    if (i >= m_markCount) reportException<msg::InvalidValue>();
    // The one must be 64 bits wide, as shifting a plain int by 32 or more is undefined.
    words()[i / 64] |= std::uint64_t{1} << (i % 64);
}
void ModelElement::Impl::Storage::clearMark(std::uint32_t i) noexcept {
    if (i < m_markCount) words()[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}
bool ModelElement::Impl::Storage::anyMark() const noexcept {
    const std::uint64_t* w = words();
    for (std::uint32_t k = 0; k < (m_markCount + 63) / 64; ++k)
        if (w[k]) return true;
    return false;
}
ModelElement ModelElement::Impl::Storage::getOldContainer() const { return m_oldContainer; }
meta::Property ModelElement::Impl::Storage::getOldContainmentProperty() const {
    return m_oldContainer.isNull() ? meta::Property() : m_oldContainer->getPropertyByIndex(m_oldContainmentIndex);
}

// ---- Changes ----

ModelElement::Impl::Changes::Changes(const boost::uuids::uuid& uuid, const Model&, const meta::Class& metaClass,
                                     std::uint32_t propertyCount)
    : m_uuid(uuid), m_propertyCount(propertyCount), m_metaClass(metaClass) {}
ModelElement::Impl::Changes::~Changes() = default;
void ModelElement::Impl::Changes::setChanged(std::uint32_t index) {
    // Keeps the list sorted and free of duplicates, which the binary search in isChanged relies
    // on: setting 5, 2, 5 leaves 2, 5.
    auto it = std::lower_bound(m_changed.begin(), m_changed.end(), index);
    if (it == m_changed.end() || *it != index) m_changed.insert(it, index);
}
bool ModelElement::Impl::Changes::isChanged(std::uint32_t index) const {
    return std::binary_search(m_changed.begin(), m_changed.end(), index);
}

// ---- Builder ----

ModelElement::Builder::Builder(const Model& model, std::size_t markCount) : m_model(model), m_mask(markCount) {}
// A builder made this way needs a model before create(), from setModel or from joining an
// orchestrator whose root has one.
ModelElement::Builder::Builder(std::size_t markCount) : m_mask(markCount) {}
ModelElement::Builder::~Builder() = default;

int ModelElement::Builder::setOrAdd(const meta::Property&, const Value&) { return -1; }
int ModelElement::Builder::setOrAdd(const meta::Property&, std::unique_ptr<Builder>&) { return -1; }

void ModelElement::Builder::setModel(const Model& model) { m_model = model; }

bool ModelElement::Builder::reset() { return false; }

ModelElement ModelElement::Builder::create(const boost::uuids::uuid& uuid) {
    if (m_orchestrator) {
        ModelElement done = m_orchestrator->getCreatedElement(*this);
        // An element already made for this builder is handed out again, so several requests share
        // one element. The test is for validity, so one destroyed since then is built anew.
        if (done) return done;
    }
    if (!m_model) reportException<msg::CannotCreateWithoutModel>();
    const auto made = [&] {
        ModelElement e = doCreate(false, uuid);
        // Remembered only after doCreate returns; a builder that throws leaves no entry behind.
        if (m_orchestrator && !e.isNull()) m_orchestrator->setCreatedElement(*this, e);
        return e;
    };
    // A fill undoes nothing, and a failure there throws the whole model away:
    // a level of its own would only cost each element a frame.
    if (ModelAccess::filling(*m_model.impl())) return made();
    Transaction t = m_model->beginTransaction(true);
    ModelElement e = made();
    t.commit();
    return e;
}

ModelElement::Builder::Orchestrator::Orchestrator(Builder& root) : m_root(root) { addBuilder(root); }

ModelElement::Builder::Orchestrator::~Orchestrator() {
    // The builders are not owned, only pointed to, so they must live until commit() or this
    // destructor has detached them. The comparison spares a builder that has since joined another
    // orchestrator.
    for (Builder* b : m_builders)
        if (b->m_orchestrator == this) b->m_orchestrator = nullptr;
}

void ModelElement::Builder::Orchestrator::addBuilder(Builder& builder) {
    if (builder.m_orchestrator == this) return;
    builder.m_orchestrator = this;
    // The root's model is copied once, at joining, and only to a builder without its own. A model
    // given to the root later does not reach builders added before.
    if (!builder.m_model && m_root.m_model) builder.m_model = m_root.m_model;
    m_builders.push_back(&builder);
}

ModelElement ModelElement::Builder::Orchestrator::getCreatedElement(const Builder& builder) const {
    // Entries are matched by the builder's address, not by its contents.
    for (const auto& [b, e] : m_created)
        if (b == &builder) return e;
    return {};
}

void ModelElement::Builder::Orchestrator::setCreatedElement(const Builder& builder, const ModelElement& element) {
    for (auto& [b, e] : m_created) {
        if (b == &builder) {
            e = element;
            return;
        }
    }
    m_created.emplace_back(&builder, element);
}

void ModelElement::Builder::Orchestrator::commit() {
    if (!m_open) return;
    m_open = false;
    for (Builder* b : m_builders)
        if (b->m_orchestrator == this) b->m_orchestrator = nullptr;
    // With the list empty the destructor touches no builder, so they may go first after a commit.
    // The created elements stay on record and can still be looked up.
    m_builders.clear();
}

// ---- reflective creation ----

ModelElement createReflective(const meta::Class& metaClass, const Model& model, const boost::uuids::uuid& uuid) {
    if (!model) reportException<msg::CannotCreateWithoutModel>();
    ElementFactory factory = metaClass ? metaClass->getElementFactory() : nullptr;
    // isAbstract() is reached only with a factory at hand, which implies a class, so an empty
    // metaClass is never asked.
    if (!factory || metaClass->isAbstract())
        reportException<msg::NoSuchType>(metaClass ? metaClass->getQualifiedName() : std::string());
    Transaction t = model->beginTransaction(true);
    // The handle holds the element before it is announced, so an exception from announce does not
    // leak it.
    ModelElement e(factory(model, uuid));
    ModelAccess::announce(*e.impl());
    t.commit();
    return e;
}

}  // namespace qe::zero
