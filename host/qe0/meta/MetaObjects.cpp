#include <algorithm>

#include "fl/i18n.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/meta/Invoker.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::meta {

// ---- handles ----

Object::Object(Impl* impl) noexcept : m_impl(impl) {
    if (m_impl) m_impl->addRef();
}
void Object::addRef() const noexcept { m_impl->addRef(); }
Object& Object::operator=(const Object& other) noexcept {
    if (other.m_impl) other.m_impl->addRef();
    Impl* old = m_impl;
    m_impl = other.m_impl;
    if (old) old->removeRef();
    return *this;
}
Object& Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        Impl* old = m_impl;
        m_impl = other.m_impl;
        other.m_impl = nullptr;
        if (old) old->removeRef();
    }
    return *this;
}
void Object::reset() noexcept {
    Impl* old = m_impl;
    m_impl = nullptr;
    if (old) old->removeRef();
}
Object::operator bool() const noexcept { return m_impl && m_impl->isValid(); }
ModelElement Object::toElement() const { return ModelElement(m_impl); }

#define QE0_META_DEFINE_HANDLE(Name, Base)                                                                    \
    Name::Name(Impl* impl) noexcept : Base(impl) {}                                                           \
    Name::Impl* Name::impl() const noexcept { return static_cast<Impl*>(m_impl); }                            \
    Name Name::cast(const Object& object) noexcept { return Name(dynamic_cast<Impl*>(object.impl())); }       \
    Name Name::fromElement(const ModelElement& element) { return Name(dynamic_cast<Impl*>(element.impl())); } \
    Class Name::metaClass() { return MetaRegistry::getInstance().getMetaClassOf(MetaKind::Name); }

QE0_META_DEFINE_HANDLE(Package, Object)
QE0_META_DEFINE_HANDLE(Type, Object)
QE0_META_DEFINE_HANDLE(PrimitiveType, Type)
QE0_META_DEFINE_HANDLE(Enum, Type)
QE0_META_DEFINE_HANDLE(StructuredType, Type)
QE0_META_DEFINE_HANDLE(Class, StructuredType)
QE0_META_DEFINE_HANDLE(DataType, StructuredType)
QE0_META_DEFINE_HANDLE(EnumLiteral, Object)
QE0_META_DEFINE_HANDLE(TypedElement, Object)
QE0_META_DEFINE_HANDLE(Property, TypedElement)
QE0_META_DEFINE_HANDLE(Operation, TypedElement)
QE0_META_DEFINE_HANDLE(Argument, TypedElement)

#undef QE0_META_DEFINE_HANDLE

Package Package::create(const Model& model, const boost::uuids::uuid& uuid) {
    Package package(new Package::Impl(model, uuid));
    package->announceCreated();
    return package;
}

namespace {

std::string joinQualified(const std::string& head, const std::string& tail) {
    if (head.empty()) return tail;
    if (tail.empty()) return head;
    return head + "." + tail;
}

template <class H, class I>
bool eraseHandle(std::vector<H>& list, const I* impl) {
    auto it = std::find_if(list.begin(), list.end(), [impl](const H& h) { return h.impl() == impl; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Moves `self` from the list of the owner that `link` names to that of
// `target`; listOf(owner) records the owner's change and gives its list.
template <class Link, class Self, class ListOf>
void relink(Link& link, const Link& target, Self* self, ListOf listOf) {
    if (auto* old = link.impl()) eraseHandle(listOf(*old), self);
    if (auto* now = target.impl()) listOf(*now).emplace_back(self);
    link = target;
}

template <class H>
void moveAll(std::vector<H>& from, std::vector<Object>& to) {
    for (H& h : from) to.push_back(std::move(h));
    from.clear();
}

// The framework's meta-class of a kind of meta-object. While the registry
// bootstraps its own meta-classes they are not all there yet.
Class metaClassOf(MetaKind kind) { return MetaRegistry::getInstance().getMetaClassOf(kind); }

}  // namespace

// ---- Object ----

void Object::Impl::setName(std::u16string name) {
    std::string name8 = fl::i18n::to_string(name);
    modifying();
    m_name = std::move(name);
    m_name8 = std::move(name8);
}

void Object::Impl::setIsOzalHidden(bool hidden) { assign(&ObjectFields::m_isOzalHidden, hidden); }

std::string Object::Impl::getQualifiedName() const { return m_name8; }

std::u16string Object::Impl::getQualifiedName16() const { return fl::i18n::to_ustring(getQualifiedName()); }

void Object::Impl::doDestroy(bool flag1, bool flag2) {
    std::vector<Object> owned;
    takeOwned(owned);
    for (const Object& o : owned)
        if (o) ModelElement::Impl::destroyRecursively(o.toElement(), flag1, false, flag2);
    detachFromOwner();
    MetaLevel::doDestroy(flag1, flag2);
}

void Object::Impl::takeOwned(std::vector<Object>&) {}
void Object::Impl::detachFromOwner() {}

// ---- Package ----

Class Package::Impl::getMetaClass() const { return metaClassOf(MetaKind::Package); }

void Package::Impl::setUri(std::u16string uri) { assign(&PackageFields::m_uri, std::move(uri)); }

void Package::Impl::setParentPackage(const Package& parent) {
    if (parent.impl() == m_parent.impl()) return;
    for (Package p = parent; p; p = p->getParentPackage())
        if (p.impl() == this) reportException<qe0::messages::CircularContainment>();
    modifying();
    relink(
        m_parent, parent, this, [](Package::Impl & p) -> auto& {
            p.modifying();
            return p.m_subPackages;
        });
}

std::string Package::Impl::getQualifiedName() const {
    return joinQualified(m_parent ? m_parent->getQualifiedName() : std::string(), getName8());
}

void Package::Impl::takeOwned(std::vector<Object>& owned) {
    if (!m_subPackages.empty() || !m_types.empty()) modifying();
    moveAll(m_subPackages, owned);
    moveAll(m_types, owned);
    MetaLevel::takeOwned(owned);
}

void Package::Impl::detachFromOwner() { setParentPackage(Package()); }

// ---- Type ----

void Type::Impl::setOwningPackage(const Package& package) {
    if (package.impl() == m_owningPackage.impl()) return;
    modifying();
    relink(
        m_owningPackage, package, this, [](Package::Impl & p) -> auto& {
            p.modifying();
            return p.m_types;
        });
}

std::string Type::Impl::getQualifiedName() const {
    if (!m_qualifiedName.empty()) return m_qualifiedName;
    return joinQualified(m_owningPackage ? m_owningPackage->getQualifiedName() : std::string(), getName8());
}

void Type::Impl::setQualifiedName(std::string qualifiedName) {
    assign(&TypeFields::m_qualifiedName, std::move(qualifiedName));
}

void Type::Impl::setNames(std::string nativeName, std::string qualifiedName, std::string thirdName) {
    modifying();
    m_nativeName = std::move(nativeName);
    if (!qualifiedName.empty()) m_qualifiedName = std::move(qualifiedName);
    m_thirdName = std::move(thirdName);
}

bool Type::Impl::conformsTo(const Type& other) const noexcept { return other.impl() == this; }

void Type::Impl::setFactories(CollectionFactory collectionFactory, BuilderFactory builderFactory) {
    modifying();
    m_collectionFactory = collectionFactory;
    m_builderFactory = builderFactory;
}

std::unique_ptr<AbstractOwnedCollection> Type::Impl::createCollection(const ModelElement& owner,
                                                                      const Property& property) const {
    if (!m_collectionFactory) return nullptr;
    return std::unique_ptr<AbstractOwnedCollection>(m_collectionFactory(owner, property));
}

void Type::Impl::detachFromOwner() { setOwningPackage(Package()); }

// ---- PrimitiveType ----

Class PrimitiveType::Impl::getMetaClass() const { return metaClassOf(MetaKind::PrimitiveType); }

void PrimitiveType::Impl::setValueKind(ValueKind kind) { assign(&PrimitiveFields::m_valueKind, kind); }

// ---- Enum ----

Class Enum::Impl::getMetaClass() const { return metaClassOf(MetaKind::Enum); }

void Enum::Impl::setUnderlyingType(const Type& type) { assign(&EnumFields::m_underlyingType, type); }

EnumLiteral Enum::Impl::getLiteral(std::u16string_view name) const {
    for (const EnumLiteral& l : m_literals)
        if (l->getName() == name) return l;
    return {};
}

EnumLiteral Enum::Impl::getLiteralByValue(std::int32_t value) const {
    for (const EnumLiteral& l : m_literals)
        if (l->getValue() == value) return l;
    return {};
}

bool Enum::Impl::hasLiteralValue(std::int32_t value) const noexcept {
    for (const EnumLiteral& l : m_literals)
        if (l->getValue() == value) return true;
    return false;
}

EnumLiteral Enum::Impl::getLiteralByPublicId(std::u16string_view id) const {
    for (const EnumLiteral& l : m_literals) {
        const auto& publicId = l->getPublicIdentifier();
        if (publicId ? *publicId == id : l->getName() == id) return l;
    }
    return {};
}

void Enum::Impl::takeOwned(std::vector<Object>& owned) {
    if (!m_literals.empty()) modifying();
    moveAll(m_literals, owned);
    MetaLevel::takeOwned(owned);
}

// ---- StructuredType ----

Property StructuredType::Impl::getProperty(std::u16string_view name) const {
    auto it = m_ownPropertiesByName.find(name);
    return it == m_ownPropertiesByName.end() ? Property() : it->second;
}

std::vector<Property> StructuredType::Impl::getAllProperties() const { return m_ownProperties; }

void StructuredType::Impl::takeOwned(std::vector<Object>& owned) {
    if (!m_ownProperties.empty()) modifying();
    m_ownPropertiesByName.clear();
    moveAll(m_ownProperties, owned);
    MetaLevel::takeOwned(owned);
}

// ---- Class ----

Class Class::Impl::getMetaClass() const { return metaClassOf(MetaKind::Class); }

void Class::Impl::setSuperclass(const Class& superclass) {
    if (superclass.impl() == m_superclass.impl()) return;
    if (superclass && superclass->conformsTo(Class(this)))
        reportException<qe0::messages::CircularInheritance>(getQualifiedName16());
    modifying();
    m_superclass = superclass;
}

void Class::Impl::setIsAbstract(bool isAbstract) { assign(&ClassFields::m_isAbstract, isAbstract); }

bool Class::Impl::conformsTo(const Type& other) const noexcept {
    const Type::Impl* target = other.impl();
    if (!target) return false;
    for (const Class::Impl* c = this; c; c = c->m_superclass.impl())
        if (c == target) return true;
    return false;
}

Property Class::Impl::getProperty(std::u16string_view name) const {
    for (const Class::Impl* c = this; c; c = c->m_superclass.impl())
        if (Property p = c->StructuredType::Impl::getProperty(name); p.impl()) return p;
    return {};
}

std::vector<Property> Class::Impl::getAllProperties() const {
    std::vector<Property> all = m_superclass ? m_superclass->getAllProperties() : std::vector<Property>();
    all.insert(all.end(), getOwnProperties().begin(), getOwnProperties().end());
    return all;
}

std::uint32_t Class::Impl::getHighestStoredIndex() const noexcept {
    std::uint32_t highest = 0;
    for (const Class::Impl* c = this; c; c = c->m_superclass.impl())
        for (const Property& p : c->getOwnProperties()) highest = std::max(highest, p->getIndex());
    return highest;
}

Operation Class::Impl::getOperation(std::u16string_view name) const {
    for (const Class::Impl* c = this; c; c = c->m_superclass.impl())
        for (const Operation& o : c->m_operations)
            if (o->getName() == name) return o;
    return {};
}

void Class::Impl::setElementFactory(ElementFactory factory) { assign(&ClassFields::m_elementFactory, factory); }

std::unique_ptr<ModelElement::Builder> Class::Impl::instantiateBuilder(const Model& model) const {
    if (m_isAbstract || !getBuilderFactory()) return nullptr;
    return getBuilderFactory()(model);
}

void Class::Impl::takeOwned(std::vector<Object>& owned) {
    if (!m_operations.empty()) modifying();
    moveAll(m_operations, owned);
    MetaLevel::takeOwned(owned);
}

// ---- DataType ----

Class DataType::Impl::getMetaClass() const { return metaClassOf(MetaKind::DataType); }

// ---- EnumLiteral ----

Class EnumLiteral::Impl::getMetaClass() const { return metaClassOf(MetaKind::EnumLiteral); }

void EnumLiteral::Impl::setValue(std::int32_t value) { assign(&EnumLiteralFields::m_value, value); }

void EnumLiteral::Impl::setParentEnum(const Enum& parent) {
    if (parent.impl() == m_parentEnum.impl()) return;
    modifying();
    relink(
        m_parentEnum, parent, this, [](Enum::Impl & e) -> auto& {
            e.modifying();
            return e.m_literals;
        });
}

void EnumLiteral::Impl::setPublicIdentifier(std::optional<std::u16string> id) {
    assign(&EnumLiteralFields::m_publicIdentifier, std::move(id));
}

std::string EnumLiteral::Impl::getQualifiedName() const {
    return joinQualified(m_parentEnum ? m_parentEnum->getQualifiedName() : std::string(), getName8());
}

void EnumLiteral::Impl::detachFromOwner() { setParentEnum(Enum()); }

// ---- TypedElement ----

void TypedElement::Impl::setType(const Type& type) { assign(&TypedFields::m_type, type); }
void TypedElement::Impl::setLower(std::uint32_t lower) { assign(&TypedFields::m_lower, lower); }
void TypedElement::Impl::setUpper(std::uint32_t upper) { assign(&TypedFields::m_upper, upper); }
void TypedElement::Impl::setIsOrdered(bool ordered) { assign(&TypedFields::m_isOrdered, ordered); }
void TypedElement::Impl::setIsUnique(bool unique) { assign(&TypedFields::m_isUnique, unique); }

// ---- Property ----

Class Property::Impl::getMetaClass() const { return metaClassOf(MetaKind::Property); }

Class Property::Impl::getOwningClass() const noexcept { return Class::cast(m_owningType); }

void Property::Impl::setOwningType(const StructuredType& owner) {
    if (owner.impl() == m_owningType.impl()) return;
    if (StructuredType::Impl* now = owner.impl(); now && now->m_ownPropertiesByName.count(getName()))
        reportException<qe0::messages::DuplicateMemberName>(getName(), now->getQualifiedName16());
    modifying();
    const StructuredType old = m_owningType;  // relink records both owners before any edit
    relink(
        m_owningType, owner, this, [](StructuredType::Impl & t) -> auto& {
            t.modifying();
            return t.m_ownProperties;
        });
    if (old) old->m_ownPropertiesByName.erase(getName());
    if (StructuredType::Impl* now = owner.impl()) now->m_ownPropertiesByName.emplace(getName(), Property(this));
}

std::string Property::Impl::getQualifiedName() const {
    return joinQualified(m_owningType ? m_owningType->getQualifiedName() : std::string(), getName8());
}

void Property::Impl::setPropertyIndex(std::uint32_t index) { assign(&PropertyFields::m_index, index); }
void Property::Impl::setIsDerived(bool derived) { assign(&PropertyFields::m_isDerived, derived); }
void Property::Impl::setIsReadOnly(bool readOnly) { assign(&PropertyFields::m_isReadOnly, readOnly); }
void Property::Impl::setIsTransient(bool transient) { assign(&PropertyFields::m_isTransient, transient); }
void Property::Impl::setDefaultValue(std::optional<std::u16string> text) {
    assign(&PropertyFields::m_defaultValue, std::move(text));
}
void Property::Impl::setOpposite(const Property& opposite) { assign(&PropertyFields::m_opposite, opposite); }
void Property::Impl::setQualifiedBy(const Property& key) { assign(&PropertyFields::m_qualifiedBy, key); }
void Property::Impl::setIsQualificationUnique(bool unique) { assign(&PropertyFields::m_isQualificationUnique, unique); }

void Property::Impl::initKind(std::uint32_t valueKind, bool containment) {
    modifying();
    m_valueKind = valueKind;
    m_isContainment = containment;
    // A collection (many or keyed) has no upper bound.
    if ((valueKind & VALUE_MANY) != 0) TypedElement::Impl::setUpper(kUnlimited);
}

void Property::Impl::detachFromOwner() { setOwningType(StructuredType()); }

// ---- Operation ----

Class Operation::Impl::getMetaClass() const { return metaClassOf(MetaKind::Operation); }

void Operation::Impl::setOwningType(const Class& owner) {
    if (owner.impl() == m_owningType.impl()) return;
    modifying();
    relink(
        m_owningType, owner, this, [](Class::Impl & c) -> auto& {
            c.modifying();
            return c.m_operations;
        });
}

std::string Operation::Impl::getQualifiedName() const {
    return joinQualified(m_owningType ? m_owningType->getQualifiedName() : std::string(), getName8());
}

void Operation::Impl::setIsAbstract(bool value) { assign(&OperationFields::m_isAbstract, value); }
void Operation::Impl::setIsStatic(bool value) { assign(&OperationFields::m_isStatic, value); }
void Operation::Impl::setIsPublic(bool value) { assign(&OperationFields::m_isPublic, value); }
void Operation::Impl::setIsEvent(bool value) { assign(&OperationFields::m_isEvent, value); }
void Operation::Impl::setInvoker(std::shared_ptr<const OperationInvoker> invoker) {
    assign(&OperationFields::m_invoker, std::move(invoker));
}

void Operation::Impl::takeOwned(std::vector<Object>& owned) {
    if (!m_arguments.empty()) modifying();
    moveAll(m_arguments, owned);
    MetaLevel::takeOwned(owned);
}

void Operation::Impl::detachFromOwner() { setOwningType(Class()); }

// ---- Argument ----

Class Argument::Impl::getMetaClass() const { return metaClassOf(MetaKind::Argument); }

void Argument::Impl::setOperation(const Operation& operation) {
    if (operation.impl() == m_operation.impl()) return;
    modifying();
    relink(
        m_operation, operation, this, [](Operation::Impl & o) -> auto& {
            o.modifying();
            return o.m_arguments;
        });
}

void Argument::Impl::setIsInput(bool input) { assign(&ArgumentFields::m_isInput, input); }

void Argument::Impl::detachFromOwner() { setOperation(Operation()); }

}  // namespace qe::zero::meta
