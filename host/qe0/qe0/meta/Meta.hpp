#pragma once
// Meta-objects: the implementations behind the handles of "qe0/meta/Fwd.hpp".
//
// Every meta-object is an element of the meta registry's model. Its state is
// plain fields, read without lookups. Each implementation level keeps its
// fields in one struct that the framework's undo record copies whole before
// the first change in a transaction, so a roll-back restores them exactly and
// removes meta-objects created in the rolled-back work. Hence every setter
// must run inside a transaction of the registry's model (and the model must
// be thawed); a setter that links two meta-objects records both.
//
// Ownership follows the links the setters make: a package owns its
// sub-packages and types, a class or datatype its properties, a class its
// operations, an operation its arguments, an enumeration its literals.
// Destroying a meta-object destroys what it owns and empties its links.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qe0/Collections.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero::meta {

class OperationInvoker;

// Makes the value collection of a many-valued or keyed property of `owner`;
// the caller owns the result.
using CollectionFactory = AbstractOwnedCollection* (*)(const ModelElement& owner, const Property& property);

namespace detail {

struct ObjectFields;

// The root of the meta implementation levels.
class MetaRoot : public ModelElement::Impl {
public:
    using ModelElement::Impl::Impl;
    static constexpr std::uint32_t kLevel = 0;
    using LevelStorage = ModelElement::Impl::Storage;

    // Makes the freshly constructed meta-object part of its model (once,
    // inside a transaction of the model).
    void announceCreated() { notifyCreated(); }
};

// One implementation level: the fields F (a struct the level derives from, so
// its members read by name) and their undo record under stored index kLevel.
template <class Base, class F>
class MetaLevel : public Base, protected F {
public:
    using Base::Base;
    static constexpr std::uint32_t kLevel = Base::kLevel + 1;

    struct LevelStorage : Base::LevelStorage {
        using Base::LevelStorage::LevelStorage;
        F saved;
    };

    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<LevelStorage>(this->identifier(), this->getModel(), this->getMetaClass(), kLevel + 1);
    }
    void copyValue(ModelElement::Impl::Storage& storage, std::uint32_t index) const override {
        if (index == kLevel) static_cast<LevelStorage&>(storage).saved = static_cast<const F&>(*this);
        else Base::copyValue(storage, index);
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& storage) override {
        if (storage.hasMark(kLevel)) static_cast<F&>(*this) = static_cast<const LevelStorage&>(storage).saved;
        Base::copyStateFromStorage(storage);
    }
    // A destroyed meta-object drops its links (breaking handle cycles); its
    // name stays readable.
    void basicDisassociateAll() override {
        if constexpr (!std::is_same_v<F, ObjectFields>) static_cast<F&>(*this) = F{};
        Base::basicDisassociateAll();
    }

protected:
    // Before a field of this level changes.
    void modifying() { this->notifyModifying(kLevel); }
    // Records the level, then sets one of its fields.
    template <class T, class V>
    void assign(T F::*field, V&& value) {
        modifying();
        this->*field = std::forward<V>(value);
    }
};

struct ObjectFields {
    std::u16string m_name;
    std::string m_name8;
    bool m_isOzalHidden = false;
};
struct PackageFields {
    std::u16string m_uri;
    Package m_parent;
    std::vector<Package> m_subPackages;
    std::vector<Type> m_types;
};
struct TypeFields {
    Package m_owningPackage;
    std::string m_qualifiedName;  // explicit; else package + "." + name
    std::string m_nativeName;
    std::string m_thirdName;
    CollectionFactory m_collectionFactory = nullptr;
    BuilderFactory m_builderFactory = nullptr;
};
struct PrimitiveFields {
    ValueKind m_valueKind = ValueKind::Empty;
};
struct EnumFields {
    Type m_underlyingType;
    std::vector<EnumLiteral> m_literals;
};
struct StructuredFields {
    std::vector<Property> m_ownProperties;
    std::map<std::u16string, Property, std::less<>> m_ownPropertiesByName;
};
struct ClassFields {
    Class m_superclass;
    bool m_isAbstract = false;
    std::vector<Operation> m_operations;
    ElementFactory m_elementFactory = nullptr;
};
struct DataTypeFields {};
struct EnumLiteralFields {
    std::int32_t m_value = 0;
    Enum m_parentEnum;
    std::optional<std::u16string> m_publicIdentifier;
};
struct TypedFields {
    Type m_type;
    std::uint32_t m_lower = 0;
    std::uint32_t m_upper = 1;
    bool m_isOrdered = false;
    bool m_isUnique = false;
};
struct PropertyFields {
    StructuredType m_owningType;
    std::uint32_t m_index = 0;
    std::uint32_t m_valueKind = VALUE_SINGLE;
    bool m_isContainment = false;
    bool m_isDerived = false;
    bool m_isReadOnly = false;
    bool m_isTransient = false;
    bool m_isQualificationUnique = false;
    std::optional<std::u16string> m_defaultValue;
    Property m_opposite;
    Property m_qualifiedBy;
};
struct OperationFields {
    Class m_owningType;
    std::vector<Argument> m_arguments;
    bool m_isAbstract = false;
    bool m_isStatic = false;
    bool m_isPublic = false;
    bool m_isEvent = false;
    std::shared_ptr<const OperationInvoker> m_invoker;
};
struct ArgumentFields {
    Operation m_operation;
    bool m_isInput = false;
};

}  // namespace detail

class Object::Impl : public detail::MetaLevel<detail::MetaRoot, detail::ObjectFields> {
public:
    using MetaLevel::MetaLevel;

    const std::u16string& getName() const noexcept { return m_name; }
    const std::string& getName8() const noexcept { return m_name8; }
    void setName(std::u16string name);
    // Hidden from the host's class system.
    bool isOzalHidden() const noexcept { return m_isOzalHidden; }
    void setIsOzalHidden(bool hidden);

    // Dotted name that places the meta-object ("velmark.data.Container").
    virtual std::string getQualifiedName() const;
    std::u16string getQualifiedName16() const;

    // Destroys the owned meta-objects first, then leaves the owner's list.
    void doDestroy(bool flag1, bool flag2) override;

protected:
    // Empties the lists of owned meta-objects (recorded for roll-back) and
    // hands their content over, to be destroyed with this one.
    virtual void takeOwned(std::vector<Object>& owned);
    // Removes this meta-object from its owner's list (setOwningType({}) and the like).
    virtual void detachFromOwner();
};

class Package::Impl : public detail::MetaLevel<Object::Impl, detail::PackageFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;

    const std::u16string& getUri() const noexcept { return m_uri; }
    void setUri(std::u16string uri);
    const Package& getParentPackage() const noexcept { return m_parent; }
    // Moves the package under `parent` (an empty handle detaches it).
    void setParentPackage(const Package& parent);
    const std::vector<Package>& getSubPackages() const noexcept { return m_subPackages; }
    // Types in the order they were placed in the package.
    const std::vector<Type>& getTypes() const noexcept { return m_types; }
    // The parent's qualified name and the own name, joined by "." (empty names are skipped).
    std::string getQualifiedName() const override;

protected:
    void takeOwned(std::vector<Object>& owned) override;
    void detachFromOwner() override;

private:
    friend class Type::Impl;
};

class Type::Impl : public detail::MetaLevel<Object::Impl, detail::TypeFields> {
public:
    using MetaLevel::MetaLevel;

    virtual TypeKind getKind() const noexcept = 0;
    bool isClass() const noexcept { return getKind() == TypeKind::Class; }
    bool isDataType() const noexcept { return getKind() == TypeKind::DataType; }
    bool isEnumeration() const noexcept { return getKind() == TypeKind::Enumeration; }
    bool isPrimitive() const noexcept { return getKind() == TypeKind::Primitive; }

    const Package& getOwningPackage() const noexcept { return m_owningPackage; }
    void setOwningPackage(const Package& package);
    // The explicit qualified name, else the package's qualified name and the type's name.
    std::string getQualifiedName() const override;
    void setQualifiedName(std::string qualifiedName);
    // Native (C++) name, e.g. "velmark::data::Container"; empty when not registered.
    const std::string& getNativeName() const noexcept { return m_nativeName; }
    const std::string& getThirdName() const noexcept { return m_thirdName; }
    void setNames(std::string nativeName, std::string qualifiedName, std::string thirdName);

    // Whether a value of this type may stand where `other` is expected: the
    // same type, or (classes) a subclass of it.
    virtual bool conformsTo(const Type& other) const noexcept;

    void setFactories(CollectionFactory collectionFactory, BuilderFactory builderFactory);
    CollectionFactory getCollectionFactory() const noexcept { return m_collectionFactory; }
    BuilderFactory getBuilderFactory() const noexcept { return m_builderFactory; }
    // The collection for a many-valued property of `owner` holding this type; null without a factory.
    std::unique_ptr<AbstractOwnedCollection> createCollection(const ModelElement& owner,
                                                              const Property& property) const;

protected:
    void detachFromOwner() override;
};

class PrimitiveType::Impl : public detail::MetaLevel<Type::Impl, detail::PrimitiveFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;
    TypeKind getKind() const noexcept override { return TypeKind::Primitive; }
    // The kind of value this primitive holds.
    ValueKind getValueKind() const noexcept { return m_valueKind; }
    void setValueKind(ValueKind kind);
};

class Enum::Impl : public detail::MetaLevel<Type::Impl, detail::EnumFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;
    TypeKind getKind() const noexcept override { return TypeKind::Enumeration; }

    const Type& getUnderlyingType() const noexcept { return m_underlyingType; }
    void setUnderlyingType(const Type& type);
    // Literals in the order they joined the enumeration.
    const std::vector<EnumLiteral>& getLiterals() const noexcept { return m_literals; }
    // Exact, case-sensitive name; empty when no literal has it.
    EnumLiteral getLiteral(std::u16string_view name) const;
    // The first literal with that value; empty when none.
    EnumLiteral getLiteralByValue(std::int32_t value) const;
    // Whether a literal has that value, without a handle to it.
    bool hasLiteralValue(std::int32_t value) const noexcept;
    // The literal whose public identifier is `id`; a literal without one is
    // identified by its name, as its text form under "PublicID" shows it.
    EnumLiteral getLiteralByPublicId(std::u16string_view id) const;

protected:
    void takeOwned(std::vector<Object>& owned) override;

private:
    friend class EnumLiteral::Impl;
};

class StructuredType::Impl : public detail::MetaLevel<Type::Impl, detail::StructuredFields> {
public:
    using MetaLevel::MetaLevel;

    // Own properties in declaration order, and the same by name.
    const std::vector<Property>& getOwnProperties() const noexcept { return m_ownProperties; }
    const std::map<std::u16string, Property, std::less<>>& getOwnPropertiesByName() const noexcept {
        return m_ownPropertiesByName;
    }
    // By exact name among own and inherited properties (own first); empty when absent.
    virtual Property getProperty(std::u16string_view name) const;
    // Inherited properties (superclass first), then own ones.
    virtual std::vector<Property> getAllProperties() const;

protected:
    void takeOwned(std::vector<Object>& owned) override;

private:
    friend class Property::Impl;
};

class Class::Impl : public detail::MetaLevel<StructuredType::Impl, detail::ClassFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;
    TypeKind getKind() const noexcept override { return TypeKind::Class; }

    const Class& getSuperclass() const noexcept { return m_superclass; }
    // Refuses ("CircularInheritance") a superclass that is this class or derives from it.
    void setSuperclass(const Class& superclass);
    bool isAbstract() const noexcept { return m_isAbstract; }
    void setIsAbstract(bool isAbstract);

    bool conformsTo(const Type& other) const noexcept override;
    bool isKindOf(const Class& other) const noexcept { return conformsTo(other); }

    Property getProperty(std::u16string_view name) const override;
    std::vector<Property> getAllProperties() const override;
    // The highest stored-property index of the class and its superclasses (0 when none).
    std::uint32_t getHighestStoredIndex() const noexcept;

    // Own operations in declaration order.
    const std::vector<Operation>& getOperations() const noexcept { return m_operations; }
    // By exact name among own and inherited operations (own first); empty when absent.
    Operation getOperation(std::u16string_view name) const;

    // Construction of an element of exactly this class (proxies, reflective creation).
    ElementFactory getElementFactory() const noexcept { return m_elementFactory; }
    void setElementFactory(ElementFactory factory);
    // A new builder of this class bound to `model`; null for an abstract class
    // or one without a builder factory.
    std::unique_ptr<ModelElement::Builder> instantiateBuilder(const Model& model) const;

protected:
    void takeOwned(std::vector<Object>& owned) override;

private:
    friend class Operation::Impl;
};

class DataType::Impl : public detail::MetaLevel<StructuredType::Impl, detail::DataTypeFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;
    TypeKind getKind() const noexcept override { return TypeKind::DataType; }
};

class EnumLiteral::Impl : public detail::MetaLevel<Object::Impl, detail::EnumLiteralFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;

    std::int32_t getValue() const noexcept { return m_value; }
    void setValue(std::int32_t value);
    const Enum& getParentEnum() const noexcept { return m_parentEnum; }
    // Moves the literal into `parent`'s list (an empty handle detaches it).
    void setParentEnum(const Enum& parent);
    const std::optional<std::u16string>& getPublicIdentifier() const noexcept { return m_publicIdentifier; }
    void setPublicIdentifier(std::optional<std::u16string> id);
    // The enumeration's qualified name and the literal's name.
    std::string getQualifiedName() const override;

protected:
    void detachFromOwner() override;
};

class TypedElement::Impl : public detail::MetaLevel<Object::Impl, detail::TypedFields> {
public:
    using MetaLevel::MetaLevel;

    const Type& getType() const noexcept { return m_type; }
    void setType(const Type& type);
    std::uint32_t getLower() const noexcept { return m_lower; }
    void setLower(std::uint32_t lower);
    // kUnlimited for an unbounded collection.
    std::uint32_t getUpper() const noexcept { return m_upper; }
    void setUpper(std::uint32_t upper);
    // Two or more values (unbounded included).
    bool isMany() const noexcept { return m_upper >= 2; }
    bool isOrdered() const noexcept { return m_isOrdered; }
    void setIsOrdered(bool ordered);
    bool isUnique() const noexcept { return m_isUnique; }
    void setIsUnique(bool unique);
};

class Property::Impl : public detail::MetaLevel<TypedElement::Impl, detail::PropertyFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;

    const StructuredType& getOwningType() const noexcept { return m_owningType; }
    // The owning type when it is a class; empty for a datatype's property.
    Class getOwningClass() const noexcept;
    // Appends the property to `owner`'s own properties (an empty handle detaches it).
    void setOwningType(const StructuredType& owner);
    std::string getQualifiedName() const override;

    // 1-based stored index, counting the superclasses' stored properties
    // first; 0 for a property that is not stored.
    std::uint32_t getIndex() const noexcept { return m_index; }
    void setPropertyIndex(std::uint32_t index);
    // VALUE_SINGLE, VALUE_MANY or VALUE_KEYED, as created.
    std::uint32_t getValueKind() const noexcept { return m_valueKind; }
    bool isKeyed() const noexcept { return (m_valueKind & VALUE_KEYED) == VALUE_KEYED; }
    bool isContainment() const noexcept { return m_isContainment; }
    bool isDerived() const noexcept { return m_isDerived; }
    void setIsDerived(bool derived);
    bool isReadOnly() const noexcept { return m_isReadOnly; }
    void setIsReadOnly(bool readOnly);
    bool isTransient() const noexcept { return m_isTransient; }
    void setIsTransient(bool transient);
    // The default as text; no value when the schema sets none, empty text for an explicit empty one.
    const std::optional<std::u16string>& getDefaultValue() const noexcept { return m_defaultValue; }
    void setDefaultValue(std::optional<std::u16string> text);
    const Property& getOpposite() const noexcept { return m_opposite; }
    void setOpposite(const Property& opposite);
    // The key property of a keyed collection; empty otherwise.
    const Property& getQualifiedBy() const noexcept { return m_qualifiedBy; }
    void setQualifiedBy(const Property& key);
    bool isQualificationUnique() const noexcept { return m_isQualificationUnique; }
    void setIsQualificationUnique(bool unique);

protected:
    void detachFromOwner() override;

private:
    friend class AbstractMetaPackage;
    void initKind(std::uint32_t valueKind, bool containment);
};

class Operation::Impl : public detail::MetaLevel<TypedElement::Impl, detail::OperationFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;

    const Class& getOwningType() const noexcept { return m_owningType; }
    // Appends the operation to `owner`'s operations (an empty handle detaches it).
    void setOwningType(const Class& owner);
    std::string getQualifiedName() const override;
    // Arguments in order.
    const std::vector<Argument>& getArguments() const noexcept { return m_arguments; }
    // The result type is the typed element's type; empty when there is no result.
    bool hasResult() const noexcept { return static_cast<bool>(getType()); }

    bool isAbstract() const noexcept { return m_isAbstract; }
    void setIsAbstract(bool value);
    bool isStatic() const noexcept { return m_isStatic; }
    void setIsStatic(bool value);
    bool isPublic() const noexcept { return m_isPublic; }
    void setIsPublic(bool value);
    bool isEvent() const noexcept { return m_isEvent; }
    void setIsEvent(bool value);

    // Null when the operation has no invoker (static operations).
    const OperationInvoker* getInvoker() const noexcept { return m_invoker.get(); }
    void setInvoker(std::shared_ptr<const OperationInvoker> invoker);

protected:
    void takeOwned(std::vector<Object>& owned) override;
    void detachFromOwner() override;

private:
    friend class Argument::Impl;
};

class Argument::Impl : public detail::MetaLevel<TypedElement::Impl, detail::ArgumentFields> {
public:
    using MetaLevel::MetaLevel;
    Class getMetaClass() const override;

    const Operation& getOperation() const noexcept { return m_operation; }
    // Appends the argument to `operation`'s arguments (an empty handle detaches it).
    void setOperation(const Operation& operation);
    bool isInput() const noexcept { return m_isInput; }
    void setIsInput(bool input);

protected:
    void detachFromOwner() override;
};

}  // namespace qe::zero::meta
