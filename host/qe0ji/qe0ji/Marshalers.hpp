#pragma once
// Value marshalers: conversions between the framework's values of one
// schema type and the class system's arrays, registered per type with
// EmptyParentPackage::Registrar.

#include <cstdint>
#include <string>
#include <vector>

#include "ozal/Names.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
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

}  // namespace qe::zero::ji
