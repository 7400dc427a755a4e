#pragma once
// The meta registry: the process-wide model that holds every meta-object,
// the framework's own types, the registered schemas (root packages) and the
// type tables that map names to types; and the property-serializer registry.
//
// The registry's model is frozen except while a schema is built: a builder
// holds the registry's recursive mutex, thaws the model through the freezer,
// and creates and links meta-objects (AbstractMetaPackage) inside one
// transaction, whose roll-back leaves nothing of them behind.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/Serializers.hpp"

namespace qe::zero::meta {

// The kinds of meta-object, each with its framework meta-class.
enum class MetaKind {
    Object,
    Package,
    Type,
    PrimitiveType,
    Enum,
    StructuredType,
    Class,
    DataType,
    EnumLiteral,
    TypedElement,
    Property,
    Operation,
    Argument
};
inline constexpr int kMetaKindCount = 13;

class MetaRegistry {
public:
    // Created on first use with the framework's types; never destroyed.
    static MetaRegistry& getInstance();

    MetaRegistry(const MetaRegistry&) = delete;
    MetaRegistry& operator=(const MetaRegistry&) = delete;

    const Model& getModel() const noexcept { return m_model; }
    // Keeps the registry's model frozen; thaw() makes it editable for a build.
    Model::Freezer& getFreezer() noexcept { return *m_freezer; }
    std::recursive_mutex& getMutex() noexcept { return m_mutex; }

    // A primitive by its name ("String", "StdString", "Boolean", "Integer",
    // "UnlimitedNatural", "UUID", "UInteger16", "UInteger64"), else a
    // registered type by qualified or native name; empty when unknown.
    Type getType(std::string_view name) const;
    // The primitive holding values of `kind`; empty for a kind without one.
    PrimitiveType getPrimitiveType(ValueKind kind) const noexcept;
    // The framework's classes: "qe.zero.ModelElement" (root of every element
    // class), "qe.zero.Model", and the meta-classes of meta-objects
    // ("qe.zero.meta.Class", "qe.zero.meta.Property", ...).
    const Class& getModelElementClass() const noexcept { return m_modelElementClass; }
    const Class& getModelClass() const noexcept { return m_modelClass; }
    const Class& getMetaClassOf(MetaKind kind) const noexcept { return m_metaClasses[static_cast<int>(kind)]; }

    // Adds a schema. A package already registered, or an earlier one with the
    // same identifier, is replaced by `package`; an empty handle is ignored.
    void registerRootPackage(const Package& package);
    // Takes a schema out; nothing when it is not registered.
    void unregisterRootPackage(const Package& package);
    // Registered schemas that are still valid, in registration order.
    std::vector<Package> getRootPackages() const;
    bool isRootPackage(const Package& package) const;

    // Gives the type its factories (either may be null; classes need a
    // builder factory to be instantiated).
    void registerType(const Type& type, CollectionFactory collectionFactory, BuilderFactory builderFactory);
    // Makes the type known under its native and qualified names. A name taken
    // by another type hides it until this one is destroyed.
    void registerTypeNames(const Type& type, std::string nativeName, std::string qualifiedName, std::string thirdName);

    // Splits a namespace URI into (version, family): the version is the last
    // path segment, the family everything before its "/". A URI without "/"
    // is all family, with an empty version; a trailing "/" is ignored.
    static std::pair<std::u16string, std::u16string> parseUri(std::u16string_view uri);

private:
    MetaRegistry();
    void bootstrap();
    Type lookupName(std::string_view name) const;
    void addName(const std::string& name, const Type& type);

    mutable std::recursive_mutex m_mutex;
    Model m_model;
    std::unique_ptr<Model::Freezer> m_freezer;

    std::vector<PrimitiveType> m_primitives;  // fixed after construction
    Class m_modelElementClass;
    Class m_modelClass;
    Class m_metaClasses[kMetaKindCount];

    std::vector<Package> m_rootPackages;
    // Newest registration last; destroyed types are skipped.
    std::map<std::string, std::vector<Type>, std::less<>> m_names;
};

// The serializers of datatypes (one per datatype) and of enumerations (one
// per enumeration and format key: "" the name, "ID" the value, "PublicID" the
// public identifier). The registry owns them; registering again for the same
// type (and key) replaces the earlier one.
class PropertySerializerRegistry {
public:
    static PropertySerializerRegistry& getInstance();

    PropertySerializerRegistry(const PropertySerializerRegistry&) = delete;
    PropertySerializerRegistry& operator=(const PropertySerializerRegistry&) = delete;

    void registerDatatypeSerializer(const DataType& type, std::unique_ptr<DatatypeSerializer> serializer);
    void registerPropertySerializer(const Type& type, std::unique_ptr<PropertySerializer> serializer,
                                    std::string_view formatKey);
    // Null when none is registered (or the type was destroyed).
    const DatatypeSerializer* getDatatypeSerializer(const Type& type) const;
    const PropertySerializer* getPropertySerializer(const Type& type, std::string_view formatKey) const;
    // Format keys registered for the type, in registration order.
    std::vector<std::string> getFormatKeys(const Type& type) const;

private:
    PropertySerializerRegistry() = default;
    struct Entry {
        Type type;
        std::unique_ptr<DatatypeSerializer> datatype;
        std::vector<std::pair<std::string, std::unique_ptr<PropertySerializer>>> byKey;
    };
    Entry* find(const Type& type);
    const Entry* find(const Type& type) const;
    Entry& entryFor(const Type& type);

    mutable std::recursive_mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The framework's standard types, filled by the schemas that use them.
struct StandardTypes {
    // The integer primitive that enumerations take as underlying type.
    static Type integerMeta;
};

// The create operations that a schema calls while it builds its meta-model in
// the registry's model, inside a transaction of that model. Identifiers given
// as text are 8-4-4-4-12 UUID text ("InvalidIdentifier" otherwise); the empty
// text and the nil UUID give a fresh identity.
class AbstractMetaPackage {
public:
    explicit AbstractMetaPackage(MetaRegistry& registry = MetaRegistry::getInstance()) noexcept
        : m_registry(registry) {}

    MetaRegistry& getRegistry() const noexcept { return m_registry; }

    Package createPackage(std::u16string name, std::u16string uri) const;
    Class createClass(std::u16string name, std::string qualifiedName, bool isAbstract, std::string_view idText) const;
    DataType createDataType(std::u16string name, std::string qualifiedName, std::string_view idText) const;
    // valueKind: VALUE_SINGLE (one value), VALUE_MANY (upper bound unlimited) or VALUE_KEYED.
    Property createProperty(std::u16string name, std::uint32_t valueKind, bool containment,
                            std::string_view idText) const;
    Operation createOperation(std::u16string name, const boost::uuids::uuid& uuid) const;
    Argument createArgument(std::u16string name, const boost::uuids::uuid& uuid) const;
    Enum createEnum(std::u16string name, std::string_view idText) const;
    // A literal outside any enumeration until setParentEnum.
    EnumLiteral createEnumLiteral(std::u16string name, std::int32_t value, std::string_view idText) const;

    // The UUID that an identifier text stands for.
    static boost::uuids::uuid parseIdentifier(std::string_view idText);

private:
    MetaRegistry& m_registry;
};

}  // namespace qe::zero::meta
