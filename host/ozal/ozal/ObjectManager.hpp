#pragma once
// Object arrays of the class system (the object manager's functions). An
// array created here belongs to the caller, as with the zy creators.

#include <cstddef>

#include "ozal/Class.hpp"
#include "ozal/Names.hpp"
#include "ozal/Object.hpp"
#include "zy/Array.hpp"

// Whether the array is an object array.
bool omIsOZAL(const zyArray_tag* array) noexcept;
// Element `index` of an object array; null for an empty slot, an index past
// the end, an element that is no class-system object or another kind of array.
ozal::ObjectRef omGetArrayElement(const zyArray_tag* array, std::size_t index);
// Puts `object` (null empties the slot) at `index`. Throws
// std::invalid_argument for an array that is not of objects, std::out_of_range
// for an index past the end.
void omSetArrayElement(zyArray_tag* array, std::size_t index, ozal::ObjectRef object);
// A 0x0 object array of the class.
zyArray_tag* omCreateOZALEmpty(ozal::ClassName className);
// An m x n object array of the class: a value class fills it with fresh
// objects from its create-instance, any other class with empty slots. An
// array of "quillon.mixin.Heterogeneous" waits for its class to be settled.
zyArray_tag* omCreateOZALMatrix(std::size_t m, std::size_t n, ozal::ClassName className);
zyArray_tag* omCreateOZALMatrix(std::size_t m, std::size_t n, const ozal::COSClass* cls);
// Gives a heterogeneous array the nearest class that all its elements are
// of (or derive from); with no such class, or no elements, it keeps its
// class. Other arrays are left alone.
void omSetClassOfHeterogeneousArray(zyArray_tag* array);
// An object array of the class made from a numeric array (taken over), with
// its dimensions; the numeric array stands for the values.
zyArray_tag* omCreateBuiltinBasedArrayFromUnderlyingArray(ozal::ClassName className, zyArray_tag* underlying);
zyArray_tag* omCreateBuiltinBasedArrayFromUnderlyingArray(const ozal::COSClass* cls, zyArray_tag* underlying);
// The numeric array behind a builtin-based array; null for any other array.
const zyArray_tag* omGetUnderlyingArray(const zyArray_tag* array) noexcept;
std::size_t omGetNumberOfElementsInUnderlyingArray(const zyArray_tag* array) noexcept;
// Constructs an object of the class from the arguments on behalf of the
// client, as the client's own construct does.
zyArray_tag* omConstructObjectWithClient(ozal::Client& client, const ozal::COSClass* cls, int nIn,
                                         const zyArray_tag* const* ins);
// Whether the class system runs under USM; false unless a ScopedUSM is alive.
bool omGetOzalUsingUSM() noexcept;

namespace ozal {

// Runs the class system under USM while it lives (tests).
class ScopedUSM {
public:
    ScopedUSM() noexcept;
    ~ScopedUSM();
    ScopedUSM(const ScopedUSM&) = delete;
    ScopedUSM& operator=(const ScopedUSM&) = delete;

private:
    bool m_previous;
};

// The class name of a heterogeneous array before it is settled.
inline constexpr const char* kHeterogeneousClass = "quillon.mixin.Heterogeneous";

}  // namespace ozal
