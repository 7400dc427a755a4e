#pragma once
// Value marshalers: conversions between the framework's values of one
// schema type and the class system's arrays, registered per type with
// EmptyParentPackage::Registrar.

#include <cstdint>
#include <string>
#include <vector>

#include "ozal/Binding.hpp"
#include "ozal/Names.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Array.hpp"

namespace qe::zero::ji {

class ValueMarshaler {
public:
    ValueMarshaler() = default;
    ValueMarshaler(const ValueMarshaler&) = delete;
    ValueMarshaler& operator=(const ValueMarshaler&) = delete;
    virtual ~ValueMarshaler() = default;

    virtual void initializeDependencies() {}
    // Several values to one array (a collection's values in its order).
    virtual zy::ArrayPtr fromCollection(const AbstractPrimitiveCollection& collection) const = 0;
    virtual zy::ArrayPtr fromValueVector(const std::vector<Value>& values) const = 0;
    // One value to an array; a value that holds none gives the type's empty value.
    virtual zy::ArrayPtr toZyArray(const Value& value) const = 0;
    // Releases an array the marshaler produced.
    virtual void release(zyArray_tag* array) const noexcept { zyDestroyArray(array); }
    // An array to one value; an empty array gives a value that holds none.
    virtual Value fromZyArray(const zyArray_tag& array) const = 0;
    virtual std::vector<Value> toValueVector(const zyArray_tag& array) const = 0;
    virtual Value toSequenceValue(const zyArray_tag& array) const;
    // Unique values, ascending.
    virtual Value toSetValue(const zyArray_tag& array) const;
    // The class-system class of the values.
    virtual const std::string& getClassName() const = 0;
    virtual bool isCorrectType(const zyArray_tag& array) const = 0;
    // The schema type served.
    virtual meta::Type getType() const = 0;
};

// The value standing for "unset" under a type word: an empty char array for
// "OzalFactoryString scalar", else an empty object array of the class.
zy::ArrayPtr makeEmptyValue(ozal::ClassName typeWord);

// A marshaler of one schema type, with its class-system class: the name
// given, or when that is empty the type's own class name.
class AbstractTypedValueMarshaler : public ValueMarshaler {
public:
    AbstractTypedValueMarshaler(meta::Type type, std::string name, std::string className);
    const std::string& getClassName() const override { return m_className.text(); }
    meta::Type getType() const override { return m_type; }
    zy::ArrayPtr fromCollection(const AbstractPrimitiveCollection& collection) const override {
        return fromValueVector(collection.getValues());
    }

protected:
    ozal::ClassName className() const noexcept { return m_className; }
    // Raises "qe0:messages" "CannotCastIncompatibleTypes" (the class name).
    [[noreturn]] void refuse() const;

private:
    meta::Type m_type;
    std::string m_name;
    ozal::ClassName m_className;
};

template <class T>
class TypedValueMarshaler : public AbstractTypedValueMarshaler {
public:
    using AbstractTypedValueMarshaler::AbstractTypedValueMarshaler;
};

// Enumeration values: objects of the enumeration class standing on int32
// arrays of their numbers. Text (a char row, or a cell holding one) is read
// through the class system's conversion from "any" to the class.
class EnumValueMarshaler : public TypedValueMarshaler<std::int32_t> {
public:
    EnumValueMarshaler(meta::Enum type, std::string name, std::string className);
    // A set's values in ascending order, other collections in theirs.
    zy::ArrayPtr fromCollection(const AbstractPrimitiveCollection& collection) const override;
    zy::ArrayPtr fromValueVector(const std::vector<Value>& values) const override;
    zy::ArrayPtr toZyArray(const Value& value) const override;
    // At most one element; a number that no literal carries raises "InvalidValue".
    Value fromZyArray(const zyArray_tag& array) const override;
    std::vector<Value> toValueVector(const zyArray_tag& array) const override;
    Value toSetValue(const zyArray_tag& array) const override;
    // Empty arrays, text, cells and objects of the class.
    bool isCorrectType(const zyArray_tag& array) const override;

private:
    std::vector<std::int32_t> numbersOf(const zyArray_tag& array) const;
    meta::Enum m_enum;
};

template <BoundEnum E>
class PolicyBasedEnumValueMarshaler : public EnumValueMarshaler {
public:
    explicit PolicyBasedEnumValueMarshaler(std::string name = {})
        : EnumValueMarshaler(EnumTraits<E>::metaEnum(), std::move(name), EnumTraits<E>::className()) {}
};

// Datatype content T: value objects of the class, each holding its own copy.
template <class T>
class PolicyBasedValueMarshaler : public TypedValueMarshaler<T> {
public:
    PolicyBasedValueMarshaler(meta::DataType type, std::string name, std::string className)
        : TypedValueMarshaler<T>(type, std::move(name), std::move(className)), m_dataType(std::move(type)) {}

    zy::ArrayPtr fromValueVector(const std::vector<Value>& values) const override {
        if (values.empty()) return zy::adopt(omCreateOZALEmpty(this->className()));
        zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, values.size(), this->className()));
        for (std::size_t i = 0; i < values.size(); ++i) omSetArrayElement(array.get(), i, objectOf(values[i]));
        return array;
    }
    zy::ArrayPtr toZyArray(const Value& value) const override {
        if (!value) return makeEmptyValue(this->className());
        zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, 1, this->className()));
        omSetArrayElement(array.get(), 0, objectOf(value));
        return array;
    }
    Value fromZyArray(const zyArray_tag& array) const override {
        if (zyIsEmpty(&array)) return Value::createEmptyValue(m_dataType);
        if (zyGetNumberOfElements(&array) != 1) this->refuse();
        return valueAt(array, 0);
    }
    std::vector<Value> toValueVector(const zyArray_tag& array) const override {
        if (!isCorrectType(array)) this->refuse();
        std::vector<Value> values;
        for (std::size_t i = 0; i < zyGetNumberOfElements(&array); ++i) values.push_back(valueAt(array, i));
        return values;
    }
    bool isCorrectType(const zyArray_tag& array) const override {
        return zyIsEmpty(&array) || (omIsOZAL(&array) && zy::className(array) == this->getClassName());
    }

private:
    ozal::ObjectRef objectOf(const Value& value) const {
        return ozal::BindingRegistry::getInstance().announceWithoutStoring(this->className(), value.getDatatype<T>());
    }
    Value valueAt(const zyArray_tag& array, std::size_t index) const {
        const ozal::ObjectRef object = omGetArrayElement(&array, index);
        const T* content = object ? object->nativeAs<T>(this->className()) : nullptr;
        if (content == nullptr) this->refuse();
        return Value::createDatatypeValue(m_dataType, *content);
    }
    meta::DataType m_dataType;
};

}  // namespace qe::zero::ji
