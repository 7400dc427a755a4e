#pragma once
// Elements of the modelling framework.
//
// Every element of a model is a ModelElement::Impl (a counted object) seen
// through handles. A handle holds one pointer; copying it adds a reference.
// A handle class X of a generated element class derives from the handle of
// its superclass (root: ModelElement), adds no data and narrows impl():
//
//     class X : public Base {
//     public:
//         class Impl;                        // derives from Base::Impl
//         X() noexcept = default;
//         explicit X(Impl* impl) noexcept : Base(impl) {}   // adds a reference
//         Impl* impl() const noexcept { return static_cast<Impl*>(m_impl); }
//         Impl* operator->() const { return static_cast<Impl*>(usableImpl("pkg.X")); }
//         static qe::zero::meta::Class metaClass();
//     };
//
// The framework never needs more of X than that: typed collections and
// Value::getValue<X> build X from an X::Impl* and test X::metaClass().
//
// Member access through "->" refuses ("InvalidHandle", naming the class) an
// empty handle and, on a class's handle X, one whose element was destroyed:
// X's members are its element's properties, which a destroyed element no
// longer has. An element whose model ended (destroyed or deleted) is let
// through, so its writes are refused as "ModelDestroyed". The root handle's
// "->" reaches the framework's operations, which answer for a destroyed
// element too (identifier, isValid), so it refuses only the empty handle.
// Framework code that asks a destroyed element reads through impl(), which
// never refuses.
//
// What the generated X::Impl provides (see the virtual slots of
// ModelElement::Impl below for each one's contract):
//   - constructors Impl(const Model&, const uuid&) and Impl(const
//     ModelElement::Builder&, const uuid&) forwarding to the base; fields at
//     their defaults; owned collections bound to (this, property, ...);
//   - getMetaClass, the reflection slots (own properties, else the base's;
//     an override repeats the default tag argument PUBLIC_ACCESS),
//     inverseAdd / inverseRemove for own containments and opposites,
//     doDestroy (children first), basicDisassociateAll, createChanges,
//     createStorage (an X::Impl::Storage deriving from Base::Impl::Storage,
//     mark count = highest stored index + 1), copyValue /
//     copyStateFromStorage, getPropertyByIndex;
//   - notifyModifying(storedIndex) before every change of a stored property,
//     inside a transaction of the element's model (collections announce their
//     own edits; calling it for a collection's index as well is harmless);
//   - X::Impl::Storage overriding revertUnchanged and getOldValue for own
//     properties, answering the base otherwise;
//   - X::create as createElement<X>(model, uuid) and X::Builder::doCreate as
//     createFromBuilder<X::Impl>(flag, uuid, cascade) (qe0/Model.hpp, below).
// Roll-back, change reports, model membership, container links (including
// the `owner` property: basicSetContainer, setOldContainer), validity and
// proxies are the framework's. Roll-back restores attributes and single
// handles through copyStateFromStorage, and collections through the edits
// they logged, so every edit is undone exactly even where the generated code
// makes it without a notification of its own (inverseRemove).

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/dynamic_bitset.hpp>
#include <boost/uuid/uuid.hpp>

#include "qe0/ModelHandle.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero {

class Value;
class Transaction;
class AbstractOwnedCollection;
class AbstractElementCollection;
class ModelElement;

// Owns one reference count. Handles call addRef/removeRef; the object is
// deleted when the count drops to zero.
class ElementImpl {
public:
    // Written into the count by destructors, so a reference taken and released
    // while the object is being destroyed cannot delete it a second time.
    static constexpr std::int32_t REFCOUNT_DELETING = std::numeric_limits<std::int32_t>::min() / 2;

    // Invalidation callback: when installed, a class that owns collections
    // hands each of them to it from invalidate(). Process-wide; may be empty.
    using InvalidationCallback = void (*)(ElementImpl& element, AbstractOwnedCollection& collection);
    static InvalidationCallback m_callback;

    // Diagnostic hook: when installed, told of each element object made and
    // freed, and called before each step of a change that can fail midway
    // (recording a value for roll-back, an opposite's call-back, making an
    // element from a builder). A hook that throws at a step fails the change
    // there, as a failure of that step would; it must not throw for Made or
    // Freed. Process-wide, installed before elements are made; may be empty.
    enum class Event { Made, Freed, Recording, Opposite, Building };
    using DiagnosticHook = void (*)(Event event);
    static DiagnosticHook m_diagnosticHook;

    ElementImpl(const ElementImpl&) = delete;
    ElementImpl& operator=(const ElementImpl&) = delete;

    void addRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when the last reference goes.
    virtual void removeRef() const noexcept;
    std::int32_t refCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

    // A fresh random (version 4) UUID.
    static boost::uuids::uuid generateNewUuid();

    // Element objects come from pools of their own sizes.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    ElementImpl() noexcept = default;
    virtual ~ElementImpl();

    mutable std::atomic<std::int32_t> m_refCount{0};
};

// Persistent identity of a proxy: the UUID of the element it stands for.
struct PersistentProxyId {
    boost::uuids::uuid target{};
    // Lower-case 8-4-4-4-12 text of the target's UUID.
    std::string getElementIdentifierText() const;
    bool operator==(const PersistentProxyId&) const = default;
};

// Lower-case 8-4-4-4-12 text of a UUID.
std::string uuidToString(const boost::uuids::uuid& uuid);

class ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;  // query side, defined with the query layer

    ModelElement() noexcept = default;
    explicit ModelElement(Impl* impl) noexcept;  // adds a reference; null gives an empty handle
    ModelElement(const ModelElement& other) noexcept;
    ModelElement(ModelElement&& other) noexcept : m_impl(other.m_impl) { other.m_impl = nullptr; }
    ModelElement& operator=(const ModelElement& other) noexcept;
    // Inline: collections shift their handles by moves, one per slot.
    ModelElement& operator=(ModelElement&& other) noexcept {
        if (this != &other) {
            Impl* old = m_impl;
            m_impl = other.m_impl;
            other.m_impl = nullptr;
            if (old) release(old);
        }
        return *this;
    }
    ~ModelElement();

    // True when not empty and the element is valid (not destroyed).
    explicit operator bool() const noexcept;
    bool isNull() const noexcept { return m_impl == nullptr; }
    Impl* impl() const noexcept { return m_impl; }
    // "InvalidHandle" for an empty handle.
    Impl* operator->() const {
        if (m_impl == nullptr) [[unlikely]]
            refuseInvalidHandle("qe.zero.ModelElement");
        return m_impl;
    }
    void addRef() const noexcept;
    void removeRef() const noexcept;
    void reset() noexcept;

    // "qe.zero.ModelElement", the root of every element class.
    static meta::Class metaClass();

    // Identity comparison.
    friend bool operator==(const ModelElement& a, const ModelElement& b) noexcept { return a.m_impl == b.m_impl; }

protected:
    // The element for member access through the handle of the class named
    // `className`: "InvalidHandle" (className) when the handle is empty or
    // its element was destroyed in a model that lives on. Inline: the
    // valid element passes one test.
    Impl* usableImpl(const char* className) const;
    // The cold rest of usableImpl for an empty handle or an invalid element.
    [[gnu::cold]] static Impl* usableInvalid(Impl* impl, const char* className);
    // Throws "InvalidHandle" (className).
    [[noreturn, gnu::cold]] static void refuseInvalidHandle(const char* className);

    Impl* m_impl = nullptr;

private:
    static void release(Impl* impl) noexcept;
};

// Whether the element's meta-class is `type` or a subclass of it (false for an empty handle).
bool elementConformsTo(const ModelElement& element, const meta::Class& type);

// Narrows a handle to the handle class T when the element's meta-class
// conforms to T::metaClass(); an empty T otherwise.
template <class T>
T handle_cast(const ModelElement& element) {
    if (element.isNull() || !elementConformsTo(element, T::metaClass())) return T();
    return T(static_cast<typename T::Impl*>(element.impl()));
}

class ModelElement::Impl : public ElementImpl {
public:
    enum ReflectionPrivateTag : std::uint32_t {
        PUBLIC_ACCESS = 0,
        // Single element properties give the stored handle, proxy included.
        NO_PROXY_RESOLVE = 1,
        // As NO_PROXY_RESOLVE; also, collections are not asked to resolve.
        IN_MEMORY_ONLY = 2,
    };

    class Storage;
    class Changes;

    // A new element of `model`; the nil UUID gives a fresh random one. The
    // element is not yet part of the model: notifyCreated() announces it.
    // Needs no meta-object, so meta-objects can be elements themselves.
    Impl(const Model& model, const boost::uuids::uuid& uuid);
    // From a builder: the builder's model (refused with "CannotCreateWithoutModel" when none).
    Impl(const Builder& builder, const boost::uuids::uuid& uuid);

    // ---- virtual slots; each default is the framework's behaviour ----
    ~Impl() override;
    // The element's model (empty after the model was deleted).
    virtual Model getModel() const;
    // Root answer: "qe.zero.ModelElement".
    virtual meta::Class getMetaClass() const;
    // The meta-class's address, only to compare (never read through); a
    // generated class gives it without counting a handle.
    virtual const void* metaClassIdentity() const;
    void removeRef() const noexcept override;
    // Clears the validity flag; every handle on the element then reads false.
    virtual void invalidate();
    // Framework: many-valued properties answer through the collection that
    // getPropertyValue(IN_MEMORY_ONLY) refers to; any other unknown property
    // raises "NoSuchProperty".
    virtual bool hasPropertyValue(const meta::Property& property, ReflectionPrivateTag tag = PUBLIC_ACCESS) const;
    virtual Value getPropertyValue(const meta::Property& property, ReflectionPrivateTag tag = PUBLIC_ACCESS) const;
    // Framework: a many-valued property is replaced by the value's elements
    // (a collection value or an unmanaged sequence/set), through the live
    // collection's own add and clear; read-only or derived properties raise
    // "CannotSetReadOnlyProperty"; others "NoSuchProperty".
    virtual void setPropertyValue(const meta::Property& property, const Value& value,
                                  ReflectionPrivateTag tag = PUBLIC_ACCESS);
    // Calls the operation's invoker; "NoSuchOperation" when it has none.
    virtual Value invoke(const meta::Operation& operation, const std::vector<Value>& arguments);
    virtual const boost::uuids::uuid& identifier() const noexcept { return m_uuid; }
    // Framework: nothing (classes destroy their own children first).
    virtual void doDestroy(bool flag1, bool flag2);
    // `other` started (inverseAdd) or stopped (inverseRemove) naming this
    // element in the opposite of `property`. Framework: "NoSuchProperty".
    virtual void inverseAdd(const ModelElement& other, const meta::Property& property);
    virtual void inverseRemove(const ModelElement& other, const meta::Property& property);
    // Whether `property` still holds `other` or a proxy of it. Framework: false.
    virtual bool inverseContainsProxyTo(const ModelElement& other, const meta::Property& property);
    // Called once when destruction starts. Framework: nothing.
    virtual void notifyDestroying();
    // Cut references that other elements hold to this one. Framework: nothing.
    virtual void disassociateIncoming();
    // Replace this element in other models' opposites by proxies (convert) and
    // drop the references. Framework: nothing.
    virtual void convertReferencesToProxies(bool convert, std::optional<PersistentProxyId>& proxyId);
    // Hooks around destruction and creation. Framework: nothing.
    virtual void aboutToDestroy();
    virtual void didCreate();
    // Empty every element-valued field without notification. Framework: nothing.
    virtual void basicDisassociateAll();
    // Turns this (unmodified, not contained) element into a proxy of itself.
    virtual void convertToProxy();
    virtual std::unique_ptr<Changes> createChanges() const;
    // Root: a storage with one mark (index 0, never used).
    virtual std::unique_ptr<Storage> createStorage() const;
    // Record the property with stored index i into the storage. Framework: nothing.
    virtual void copyValue(Storage& storage, std::uint32_t index) const;
    // Restore every marked property without notification. Framework: nothing
    // (the container link is restored by the framework itself).
    virtual void copyStateFromStorage(const Storage& storage);
    // The meta-object of the stored property with that index; empty at the root.
    virtual meta::Property getPropertyByIndex(std::uint32_t index) const;

    // ---- framework operations ----
    ModelElement This() const { return ModelElement(const_cast<Impl*>(this)); }
    Model::Impl* getModelImpl() const noexcept;
    bool isValid() const noexcept { return (m_flags & kValid) != 0; }
    bool isProxy() const noexcept { return (m_flags & kProxy) != 0; }
    // True once notifyCreated() made it part of its model (and until destroyed).
    bool isInModel() const noexcept { return (m_flags & kInModel) != 0; }

    ModelElement container() const;
    // The same without a handle, for walks that only compare identities.
    const Impl* containerImpl() const noexcept { return m_container; }
    meta::Property containmentFeature() const;
    std::uint32_t containmentIndex() const noexcept { return m_containmentIndex; }
    bool isTopLevel() const noexcept { return m_container == nullptr; }
    // Leaves the current container: the container's inverseRemove(this,
    // containment property) drops this element from it, then the link is cleared.
    void makeUncontained();
    // Records the container and containment property (its stored index in the
    // container's class), nothing else. An empty container clears the link.
    void basicSetContainer(const ModelElement& container, const meta::Property& property);
    static void basicSetContainer(Impl& element, Impl* container, const meta::Property& property, std::uint32_t index);

    // Destroy this element and its children inside a transaction of its model:
    // it leaves its container first.
    void destroy();
    // Destroys this element and, through doDestroy, its children: aboutToDestroy,
    // notifyDestroying, doDestroy(flag1, flag3), disassociateIncoming,
    // convertReferencesToProxies(false), basicDisassociateAll (every stored
    // property recorded first), invalidate; the element leaves the model's index.
    void destroyRecursively(bool flag1, bool flag2, bool flag3);
    static void destroyRecursively(const ModelElement& element, bool flag1, bool flag2, bool flag3);

    // Identity that a proxy of this element carries.
    PersistentProxyId _getPersistentProxyId() const;
    // The value a stored property had before the open outermost transaction,
    // as its undo records hold it; empty when it was not changed in it.
    Value getOldValue(const meta::Property& property) const;

    // notifyCreated() on behalf of creation code outside the class (X::create, builders).
    static void announceCreated(Impl& element) { element.notifyCreated(); }

    // Refuses ("IncompatibleModel") a non-empty element of another model.
    void checkCompatibleModel(const ModelElement& element, const meta::Property& property) const;
    // Refuses ("CircularContainment") a container that is this element or lies inside it.
    void checkCircularContainment(const ModelElement& container) const;

protected:
    // Before a stored property changes, inside a transaction: the first time an
    // index changes in the innermost transaction the framework asks for
    // createStorage() (once per element and transaction) and copyValue(storage,
    // index), then marks the index. Refused on a proxy ("CannotModifyProxy"),
    // outside a writable transaction, or in a read-only one.
    void notifyModifying(std::uint32_t index);
    // Makes the element part of its model (index by UUID, walk order) inside
    // the open transaction; then didCreate().
    void notifyCreated();

    // Opposite upkeep: call target's inverseAdd / inverseRemove with this
    // element; nothing when the target or the opposite is empty. The flag of
    // _inverseAddThis is the generated call's; the call is the same either way.
    void _inverseAddThis(const ModelElement& target, const meta::Property& opposite, bool flag = true) const;
    void _inverseRemoveThis(const ModelElement& target, const meta::Property& opposite) const;
    // Whether target's opposite property holds this element.
    bool _inverseContainsThis(const ModelElement& target, const meta::Property& opposite) const;
    // Replace this element by a proxy with `id` in target's opposite property.
    void _convertToProxy(const ModelElement& target, const meta::Property& opposite, const PersistentProxyId& id) const;
    // Containment without opposite: make this element child's container
    // through `property` (the child leaves its old container first), or clear
    // the child's link.
    void _setContainedByThis(const ModelElement& child, const meta::Property& property) const;
    static void _basicSetUncontained(const ModelElement& child);

    // Collection edits without opposite upkeep (the owner's change is still
    // recorded for roll-back).
    static void _basicAdd(AbstractElementCollection& collection, const ModelElement& element);
    static void _basicRemove(AbstractElementCollection& collection, const ModelElement& element);
    static void _basicClear(AbstractElementCollection& collection);
    // Replace target's content by source's; by nothing when source is null.
    static void _basicCopyValues(AbstractElementCollection& target, const AbstractElementCollection* source);
    static bool _basicContainsProxyTo(const AbstractElementCollection& collection, const ModelElement& element);

private:
    friend class Model;
    friend class Transaction;
    friend class AbstractOwnedCollection;
    friend class AbstractElementCollection;
    friend struct ModelAccess;

    enum : std::uint32_t { kValid = 1, kProxy = 2, kInModel = 4, kDestroying = 8, kOutside = 16 };
    // Set only while a change report is built (what the log holds of the element).
    enum : std::uint32_t { kReportNoted = 32, kReportCreated = 64, kReportDestroyed = 128 };

    std::uint32_t m_flags = kValid;  // first: it fills the base's tail after the count
    // Not counted: a model that dies clears it in every element it still knows
    // (its own, and those outside its index: not yet announced, destroyed, proxies).
    Model::Impl* m_model = nullptr;
    Impl* m_container = nullptr;     // counted
    Storage* m_txStorage = nullptr;  // newest undo record of the open transaction
    boost::uuids::uuid m_uuid{};
    std::uint32_t m_containmentIndex = 0;
    std::uint32_t m_slot = 0;  // in the model: position in walk order; outside: in the outside list
};

inline ModelElement::Impl* ModelElement::usableImpl(const char* className) const {
    if (m_impl == nullptr || !m_impl->isValid()) [[unlikely]]
        return usableInvalid(m_impl, className);
    return m_impl;
}

// The undo record of one element in one transaction: the values of the
// properties from before the transaction, one mark per stored index. Classes
// derive their own Storage with one field per own stored property.
class ModelElement::Impl::Storage {
public:
    // markCount: highest stored index + 1 (bit 0 is never used).
    Storage(const boost::uuids::uuid& uuid, const Model& model, const meta::Class& metaClass, std::uint32_t markCount);
    virtual ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Records the element's container and containment property (once; later
    // calls in the same transaction keep the first record).
    virtual void setOldContainer(const ModelElement& container, const meta::Property& property);
    // Clears the mark of every recorded property whose recorded value equals
    // the element's current one. Root: nothing.
    virtual void revertUnchanged(const ModelElement::Impl& element);
    // The recorded value of a marked property. Root: an empty value.
    virtual Value getOldValue(const meta::Property& property, ReflectionPrivateTag tag) const;

    bool hasMark(std::uint32_t index) const noexcept;
    void setMark(std::uint32_t index);
    void clearMark(std::uint32_t index) noexcept;
    bool anyMark() const noexcept;
    std::uint32_t markCount() const noexcept { return m_markCount; }
    const boost::uuids::uuid& uuid() const noexcept { return m_uuid; }

    bool hasOldContainer() const noexcept { return m_containerRecorded; }
    ModelElement getOldContainer() const;
    meta::Property getOldContainmentProperty() const;

private:
    friend class ModelElement::Impl;
    friend class Model;
    friend struct ModelAccess;

    std::uint64_t* words() noexcept { return m_markCount <= 64 ? &m_inline : m_heap.get(); }
    const std::uint64_t* words() const noexcept { return m_markCount <= 64 ? &m_inline : m_heap.get(); }

    boost::uuids::uuid m_uuid;
    std::uint32_t m_markCount;
    bool m_containerRecorded = false;
    std::uint64_t m_inline = 0;
    std::unique_ptr<std::uint64_t[]> m_heap;
    // Framework part: container from before the transaction.
    ModelElement m_oldContainer;
    std::uint32_t m_oldContainmentIndex = 0;
    // Links of the transaction log.
    Storage* m_previous = nullptr;  // older record of the same element
    std::uint64_t m_frameSerial = 0;
};

// Change record of one element: the properties that a committed transaction
// changed, named through the element's getPropertyByIndex.
class ModelElement::Impl::Changes {
public:
    Changes(const boost::uuids::uuid& uuid, const Model& model, const meta::Class& metaClass,
            std::uint32_t propertyCount);
    virtual ~Changes();

    const boost::uuids::uuid& uuid() const noexcept { return m_uuid; }
    std::uint32_t propertyCount() const noexcept { return m_propertyCount; }
    const meta::Class& metaClass() const noexcept { return m_metaClass; }
    void setChanged(std::uint32_t index);
    bool isChanged(std::uint32_t index) const;
    const std::vector<std::uint32_t>& changedIndices() const noexcept { return m_changed; }

private:
    boost::uuids::uuid m_uuid;
    std::uint32_t m_propertyCount;
    meta::Class m_metaClass;
    std::vector<std::uint32_t> m_changed;
};

// A builder collects the property values and child builders of an element
// that does not exist yet, then creates it with its children in one step.
// Generated builders answer setOrAdd for their own properties (the stored
// index, or -1) and fall back to this class's; doCreate constructs the element.
class ModelElement::Builder {
public:
    class Orchestrator;

    Builder(const Model& model, std::size_t markCount);
    explicit Builder(std::size_t markCount);
    virtual ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The class of the element this builder makes.
    virtual meta::Class getMetaClass() const = 0;
    // Framework fallback when no generated level knows the property: -1, the
    // builder unchanged (and the child builder not taken).
    virtual int setOrAdd(const meta::Property& property, const Value& value);
    virtual int setOrAdd(const meta::Property& property, std::unique_ptr<Builder>& child);

    // Creates the element under `uuid` (nil: fresh) in a transaction of the
    // builder's model; "CannotCreateWithoutModel" without a model. Within a
    // composite creation a second call gives the element already created.
    ModelElement create(const boost::uuids::uuid& uuid = {});
    // Back to the state of a new builder of the same model: default values,
    // no child builders, no marks; lets one builder make many elements
    // without allocating again. False when the class cannot (this default):
    // make a new builder then.
    virtual bool reset();

    void setModel(const Model& model);
    const Model& getModel() const noexcept { return m_model; }
    boost::dynamic_bitset<>& getMask() noexcept { return m_mask; }
    const boost::dynamic_bitset<>& getMask() const noexcept { return m_mask; }
    Orchestrator* getOrchestrator() const noexcept { return m_orchestrator; }

protected:
    // Construct the element; unless `flag`, notifyCreated and cascadeCreation.
    virtual ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) = 0;

    // The body of a generated doCreate. Within a composite creation: the
    // element made before for this builder when it is still valid; otherwise
    // a new ImplT(*this, uuid) that, unless `flag`, is announced and then
    // given its children by cascade(ImplT&). Outside one, the same under an
    // orchestrator opened for this builder and committed at the end.
    template <class ImplT, class Cascade>
    ModelElement createFromBuilder(bool flag, const boost::uuids::uuid& uuid, Cascade&& cascade);
    // The same for classes whose construction needs more than (builder, uuid):
    // make() gives the new element's handle (not yet announced); unless
    // `flag`, it is announced and complete(handle) gives it the rest.
    template <class Make, class Complete>
    ModelElement createFromBuilder(bool flag, Make&& make, Complete&& complete);

private:
    friend class Orchestrator;
    Model m_model;
    boost::dynamic_bitset<> m_mask;
    Orchestrator* m_orchestrator = nullptr;
};

// One composite creation: remembers the element made by each builder taking
// part, so each builder creates at most one element.
class ModelElement::Builder::Orchestrator {
public:
    // Makes `root` part of this creation.
    explicit Orchestrator(Builder& root);
    ~Orchestrator();
    Orchestrator(const Orchestrator&) = delete;
    Orchestrator& operator=(const Orchestrator&) = delete;

    // Makes `builder` part of this creation and gives it the root's model when it has none.
    void addBuilder(Builder& builder);
    void addBuilder(Builder* builder) {
        if (builder) addBuilder(*builder);
    }
    // The element created for the builder, empty when none yet.
    ModelElement getCreatedElement(const Builder& builder) const;
    void setCreatedElement(const Builder& builder, const ModelElement& element);
    // Ends the creation: the builders leave it.
    void commit();

private:
    // Most creations involve one builder or a few: no allocation for them.
    Builder& m_root;
    boost::container::small_vector<Builder*, 4> m_builders;
    boost::container::small_vector<std::pair<const Builder*, ModelElement>, 4> m_created;
    bool m_open = true;
};

template <class Make, class Complete>
ModelElement ModelElement::Builder::createFromBuilder(bool flag, Make&& make, Complete&& complete) {
    auto build = [&] {
        ModelElement element = make();
        if (!flag && !element.isNull()) {
            Impl::announceCreated(*element.impl());
            complete(element);
        }
        return element;
    };
    if (m_orchestrator) {
        ModelElement done = m_orchestrator->getCreatedElement(*this);
        if (done) return done;
        return build();
    }
    Orchestrator orchestrator(*this);
    ModelElement element = build();
    orchestrator.commit();
    return element;
}

template <class ImplT, class Cascade>
ModelElement ModelElement::Builder::createFromBuilder(bool flag, const boost::uuids::uuid& uuid, Cascade&& cascade) {
    return createFromBuilder(
        flag, [&] { return ModelElement(new ImplT(*this, uuid)); },
        [&](const ModelElement& element) { cascade(*static_cast<ImplT*>(element.impl())); });
}

// Thin holder of one caller-owned child builder for createInto<P>.
template <class T>
class BuilderWrapper {
public:
    explicit BuilderWrapper(ModelElement::Builder& builder) noexcept : m_builder(&builder) {}
    ModelElement::Builder& builder() const noexcept { return *m_builder; }
    // Gives the builder `model`, creates the element and narrows it to T
    // (empty when the builder makes another class).
    T create(const Model& model, const boost::uuids::uuid& uuid) const {
        m_builder->setModel(model);
        return handle_cast<T>(m_builder->create(uuid));
    }

private:
    ModelElement::Builder* m_builder;
};

// Element construction registered per concrete class in the meta registry:
// constructs only (no notifyCreated).
using ElementFactory = ModelElement::Impl* (*)(const Model& model, const boost::uuids::uuid& uuid);
// Builder construction registered per concrete class; none for abstract ones.
using BuilderFactory = std::unique_ptr<ModelElement::Builder> (*)(const Model& model);

// A new element of the class in `model` inside a transaction, through the
// class's registered factory ("NoSuchType" when it has none, e.g. abstract).
ModelElement createReflective(const meta::Class& metaClass, const Model& model, const boost::uuids::uuid& uuid = {});

}  // namespace qe::zero
