#pragma once
// Serializers: how values of a datatype are made and read property by
// property, and how values of an enumeration turn into text and back.
// The property-serializer registry owns every serializer registered with it.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "qe0/Value.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero::meta {

// The values of one datatype.
class DatatypeSerializer {
public:
    DatatypeSerializer() = default;
    DatatypeSerializer(const DatatypeSerializer&) = delete;
    DatatypeSerializer& operator=(const DatatypeSerializer&) = delete;
    virtual ~DatatypeSerializer();

    // An optional value as a single one: its own content, or the default value
    // when it has none.
    virtual Value fromOptionalValue(const Value& optional) const;
    // A single value as an optional one: no value when it has no payload.
    virtual std::optional<Value> toOptionalValue(const Value& value) const;
    // One property of the content of `value`; "NoSuchProperty" for a property of another type.
    virtual Value getPropertyValue(const Value& value, const Property& property) const = 0;
    // A new value with one property changed; `value` itself is left unchanged.
    virtual Value setPropertyValue(const Value& value, const Property& property, const Value& newValue) const = 0;
    virtual Value createEmptyOptionalValue() const = 0;
    virtual Value createDefaultValue() const = 0;
    // Several values as one unmanaged value of the collection type `type`:
    // all of them in order, or (set) without the later of equal ones.
    virtual Value combineAsUnmanagedSequenceValue(const Type& type, const std::vector<Value>& values) const = 0;
    virtual Value combineAsUnmanagedSetValue(const Type& type, const std::vector<Value>& values) const = 0;
};

// The text form of the values of one type under one format key.
class PropertySerializer {
public:
    PropertySerializer() = default;
    PropertySerializer(const PropertySerializer&) = delete;
    PropertySerializer& operator=(const PropertySerializer&) = delete;
    virtual ~PropertySerializer();

    virtual Type getType() const = 0;
    // The text of a value of the type; a value without payload is written as the default.
    virtual std::u16string toString(const Value& value) const = 0;
    // The value a text stands for; a text that names no value fails with boost::bad_lexical_cast.
    virtual Value fromString(const std::u16string& text) const = 0;
    virtual Value createDefaultValue() const = 0;
};

namespace detail {
// The integer of an enumeration value after a type test against `type`
// ("CannotCastIncompatibleTypes"); a value without payload gives 0.
std::int32_t enumValueOf(const Value& value, const Enum& type);
// Text forms of the three enumeration serializers; see their classes.
std::u16string enumNameOf(const Enum& type, std::int32_t value);
std::u16string enumPublicIdOf(const Enum& type, std::int32_t value);
std::int32_t enumValueByName(const Enum& type, const std::u16string& text);
std::int32_t enumValueByDecimal(const Enum& type, const std::u16string& text);
std::int32_t enumValueByPublicId(const Enum& type, const std::u16string& text);
}  // namespace detail

// The part that the serializers of the native enumeration E share: the
// enumeration's meta-object and the conversions between E and framework values.
template <class E>
class DefaultPropertySerializer : public PropertySerializer {
    static_assert(std::is_enum_v<E>, "DefaultPropertySerializer serves native enumerations");

public:
    explicit DefaultPropertySerializer(Enum type) : m_type(std::move(type)) {}

    Type getType() const override { return m_type; }
    const Enum& getEnum() const noexcept { return m_type; }
    // The value 0 of the enumeration, literal or not.
    Value createDefaultValue() const override { return Value::createEnumValue(m_type, 0); }

    Value toValue(E native) const { return Value::createEnumValue(m_type, static_cast<std::int32_t>(native)); }
    E toNative(const Value& value) const { return static_cast<E>(detail::enumValueOf(value, m_type)); }

private:
    Enum m_type;
};

// Text form: the literal's name, matched exactly. A value that no literal has
// is written as the empty text.
template <class E>
class EnumPropertySerializerAsName : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string toString(const Value& value) const override {
        return detail::enumNameOf(this->getEnum(), detail::enumValueOf(value, this->getEnum()));
    }
    Value fromString(const std::u16string& text) const override {
        return Value::createEnumValue(this->getEnum(), detail::enumValueByName(this->getEnum(), text));
    }
};

// Text form: the value in signed decimal. Only the value of a literal is read back.
template <class E>
class EnumPropertySerializerAsValue : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string toString(const Value& value) const override {
        const std::string digits = boost::lexical_cast<std::string>(detail::enumValueOf(value, this->getEnum()));
        return std::u16string(digits.begin(), digits.end());
    }
    Value fromString(const std::u16string& text) const override {
        return Value::createEnumValue(this->getEnum(), detail::enumValueByDecimal(this->getEnum(), text));
    }
};

// Text form: the literal's public identifier, or its name when it has none.
// A value that no literal has is written as the empty text; only a public
// identifier is read back.
template <class E>
class EnumPropertySerializerAsPublicId : public DefaultPropertySerializer<E> {
public:
    using DefaultPropertySerializer<E>::DefaultPropertySerializer;
    std::u16string toString(const Value& value) const override {
        return detail::enumPublicIdOf(this->getEnum(), detail::enumValueOf(value, this->getEnum()));
    }
    Value fromString(const std::u16string& text) const override {
        return Value::createEnumValue(this->getEnum(), detail::enumValueByPublicId(this->getEnum(), text));
    }
};

}  // namespace qe::zero::meta
