#pragma once
// qe::zero::Value: the typed value of reflection, builders and serializers.
//
// A value has a kind (what its payload is), a multiplicity (ValueFlags) and,
// where the kind alone does not tell, a type meta-object: the enumeration of an
// enum value, the datatype of datatype content, the meta-class of an element
// value. A value may have no payload (an empty optional value or an empty
// element typed by a meta-class); read as any type it gives false, 0, empty
// text or the empty handle.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero {

class AbstractOwnedCollection;

// Multiplicity of a value: one value, a collection, a keyed collection.
enum ValueFlags : std::uint32_t { VALUE_SINGLE = 1, VALUE_MANY = 2, VALUE_KEYED = 6 };

enum class ValueKind : std::uint8_t {
    Empty,       // no type, no payload
    String16,    // "String"
    String8,     // "StdString"
    Boolean,     // "Boolean"
    Int32,       // "Integer"
    UInt32,      // "UnlimitedNatural"
    UInt16,      // "UInteger16"
    UInt64,      // "UInteger64"
    Uuid,        // "UUID"
    Enum,        // enumeration literal value (type: the meta::Enum)
    DataType,    // datatype content (type: the meta::DataType)
    Element,     // element handle (type: a meta::Class)
    Collection,  // refers to a live collection, no copy
    Sequence,    // unmanaged ordered list of values
    Set,         // unmanaged set of values
};

// Generic handling of datatype content, one static instance per content type.
struct DatatypeOps {
    void* (*clone)(const void*);
    void (*destroy)(void*);
    bool (*equal)(const void*, const void*);
    std::size_t (*hash)(const void*);
    const void* typeTag;  // identifies the C++ content type

    template <class T>
    static const DatatypeOps& of();
};

namespace detail {
template <class T>
inline const char kDatatypeTag = 0;
}

template <class T>
const DatatypeOps& DatatypeOps::of() {
    static const DatatypeOps ops{
        [](const void* p) -> void* { return new T(*static_cast<const T*>(p)); },
        [](void* p) { delete static_cast<T*>(p); },
        [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); },
        [](const void* p) -> std::size_t {
            if constexpr (requires(const T& t) { std::hash<T>{}(t); }) {
                return std::hash<T>{}(*static_cast<const T*>(p));
            } else {
                return 0;
            }
        },
        &detail::kDatatypeTag<T>};
    return ops;
}

class Value {
public:
    Value() noexcept = default;
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    // Primitive values; the type is the registry's primitive of that kind.
    static Value createPrimitiveValue(std::u16string v);
    static Value createPrimitiveValue(const char16_t* v) { return createPrimitiveValue(std::u16string(v)); }
    static Value createPrimitiveValue(std::string v);
    static Value createPrimitiveValue(const char* v) { return createPrimitiveValue(std::string(v)); }
    static Value createPrimitiveValue(bool v);
    static Value createPrimitiveValue(std::int32_t v);
    static Value createPrimitiveValue(std::uint32_t v);
    static Value createPrimitiveValue(std::uint16_t v);
    static Value createPrimitiveValue(std::uint64_t v);
    static Value createPrimitiveValue(const boost::uuids::uuid& v);

    // An element value typed by the element's meta-class; an empty handle
    // gives an empty element value typed by ModelElement's meta-class.
    static Value createElementValue(const ModelElement& element);
    // An element value typed by the given class (empty element when the handle is empty).
    static Value createElementValue(const ModelElement& element, const meta::Class& type);
    static Value createEmptyElementValue(const meta::Class& type);
    // An empty optional value of the property's type and multiplicity.
    static Value createEmptyValue(const meta::Property& property);
    // An empty single value typed by `type` (a class gives an empty element value).
    static Value createEmptyValue(const meta::Type& type);
    // The literal's value; an empty literal gives an empty value.
    static Value createEnumValue(const meta::EnumLiteral& literal);
    static Value createEnumValue(const meta::Enum& type, std::int32_t value);
    // Datatype content, copied into the value.
    template <class T>
    static Value createDatatypeValue(const meta::DataType& type, T content);
    // Refers to a live collection (no copy); keeps the collection's owner alive.
    static Value createCollectionValue(AbstractOwnedCollection& collection);
    // Unmanaged lists of values owned by the value itself.
    static Value createSequenceValue(std::vector<Value> values, const meta::Type& elementType = {});
    static Value createSetValue(std::vector<Value> values, const meta::Type& elementType = {});

    ValueKind kind() const noexcept { return m_kind; }
    std::uint32_t flags() const noexcept { return m_flags; }
    // False for an empty value and for an empty element value.
    bool hasPayload() const noexcept;
    explicit operator bool() const noexcept { return hasPayload(); }
    // The value's type: the primitive for primitive kinds, the stored meta-object
    // otherwise (empty for ValueKind::Empty).
    meta::Type getType() const;
    // The meta-object the value holds, without a copy: empty for primitive
    // kinds (getType() answers those from the registry).
    const meta::Type& getStoredType() const noexcept { return m_type; }

    // The payload as T after a type test: T is one of std::u16string,
    // std::string, bool, std::int32_t, std::uint32_t, std::uint16_t,
    // std::uint64_t, boost::uuids::uuid, an enumeration type (read as its
    // integer), ModelElement or an element handle class (its meta-class must
    // conform to T::metaClass()). A value without payload gives T{}. A value
    // of another kind raises "CannotCastIncompatibleTypes".
    template <class T>
    T getValue() const;

    // Refuses (with "CannotCastIncompatibleTypes" and the qualified name of
    // `type`) a value whose payload is not of `type`: primitives by kind, an
    // enumeration by identity, an element by conformance of its class. A value
    // without payload is compatible with every type.
    void checkCompatible(const meta::Type& type) const;
    bool isCompatible(const meta::Type& type) const noexcept;

    // The text of a String (getText16) or StdString (getText8) value itself,
    // not a copy: valid while the value lives and is not assigned. Without
    // payload, the empty text; another kind raises "CannotCastIncompatibleTypes".
    const std::u16string& getText16() const;
    const std::string& getText8() const;

    std::int32_t getEnumValue() const;  // 0 without payload
    ModelElement getElement() const;    // empty without payload
    AbstractOwnedCollection* getCollection() const noexcept;
    // The values of an unmanaged sequence or set (empty list otherwise).
    const std::vector<Value>& getValues() const;
    template <class T>
    const T& getDatatype() const;  // refuses content of another C++ type

    // Equality by kind and payload: texts by characters, elements and
    // collections by identity, datatype content by its comparator.
    bool operator==(const Value& other) const;
    std::size_t hash() const;

private:
    struct Datatype {
        const DatatypeOps* ops = nullptr;
        void* content = nullptr;
        bool operator==(const Datatype&) const = default;
    };
    struct CollectionRef {
        AbstractOwnedCollection* collection = nullptr;
        ModelElement owner;  // kept alive while the value refers to its collection
        bool operator==(const CollectionRef& o) const { return collection == o.collection; }
    };
    using Payload =
        std::variant<std::monostate, std::u16string, std::string, bool, std::int32_t, std::uint32_t, std::uint16_t,
                     std::uint64_t, boost::uuids::uuid, Datatype, ModelElement, CollectionRef, std::vector<Value>>;

    // The payload is made in place from one of its alternatives.
    template <class T>
    Value(ValueKind kind, std::uint32_t flags, meta::Type type, T&& payload);
    [[noreturn]] void refuse(const meta::Type& wanted) const;
    [[noreturn]] void refuseKind(ValueKind wanted) const;
    bool elementConforms(const meta::Class& type) const;
    static Value makeDatatype(const meta::DataType& type, const DatatypeOps& ops, void* content);
    const void* datatypeContent(const DatatypeOps& ops) const;
    void releaseDatatype() noexcept;

    ValueKind m_kind = ValueKind::Empty;
    std::uint32_t m_flags = VALUE_SINGLE;
    meta::Type m_type;
    Payload m_payload;
};

// ---- templates ----

template <class T>
Value Value::createDatatypeValue(const meta::DataType& type, T content) {
    return makeDatatype(type, DatatypeOps::of<T>(), new T(std::move(content)));
}

template <class T>
const T& Value::getDatatype() const {
    return *static_cast<const T*>(datatypeContent(DatatypeOps::of<T>()));
}

namespace detail {
template <class T>
constexpr ValueKind primitiveKindOf() {
    if constexpr (std::is_same_v<T, std::u16string>) return ValueKind::String16;
    else if constexpr (std::is_same_v<T, std::string>) return ValueKind::String8;
    else if constexpr (std::is_same_v<T, bool>) return ValueKind::Boolean;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ValueKind::Int32;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return ValueKind::UInt32;
    else if constexpr (std::is_same_v<T, std::uint16_t>) return ValueKind::UInt16;
    else if constexpr (std::is_same_v<T, std::uint64_t>) return ValueKind::UInt64;
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>) return ValueKind::Uuid;
    else return ValueKind::Empty;
}
}  // namespace detail

template <class T>
T Value::getValue() const {
    if constexpr (std::is_enum_v<T>) {
        if (m_kind != ValueKind::Enum && m_kind != ValueKind::Empty && hasPayload()) refuseKind(ValueKind::Enum);
        return static_cast<T>(getEnumValue());
    } else if constexpr (std::is_base_of_v<ModelElement, T>) {
        if (!hasPayload()) return T();
        if (m_kind != ValueKind::Element) refuseKind(ValueKind::Element);
        if constexpr (std::is_same_v<T, ModelElement>) {
            return std::get<ModelElement>(m_payload);
        } else {
            const ModelElement& e = std::get<ModelElement>(m_payload);
            if (!elementConforms(T::metaClass())) refuse(T::metaClass());
            return T(static_cast<typename T::Impl*>(e.impl()));
        }
    } else {
        constexpr ValueKind wanted = detail::primitiveKindOf<T>();
        static_assert(wanted != ValueKind::Empty, "Value::getValue: unsupported type");
        if (!hasPayload()) return T{};
        // An enumeration value reads as its integer.
        if (m_kind != wanted && !(wanted == ValueKind::Int32 && m_kind == ValueKind::Enum)) refuseKind(wanted);
        return std::get<T>(m_payload);
    }
}

}  // namespace qe::zero
