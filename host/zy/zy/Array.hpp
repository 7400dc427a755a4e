#pragma once
// The numeric environment's arrays. A value is one zyArray_tag; C++ holders
// keep it in a zy::ArrayPtr, so every array has exactly one owner. The
// C-named functions take and return raw pointers: an array they create
// belongs to the caller, who ends it with zyDestroyArray (or hands it over).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

struct zyArray_tag;

namespace zy {

// The kind of an array's payload. An object array's id with bit 16 cleared
// is that of a structure: both hold named members.
enum class ClassId : int {
    Unknown = 0,  // no array
    Cell = 1,
    Struct = 2,
    Logical = 3,
    Char = 4,
    Double = 5,
    Single = 6,
    Int32 = 7,
    UInt32 = 8,
    Object = 18,
};

struct Destroy {
    void operator()(zyArray_tag* array) const noexcept;
};
using ArrayPtr = std::unique_ptr<zyArray_tag, Destroy>;

// Adopts an array created by a C-named function.
inline ArrayPtr adopt(zyArray_tag* array) noexcept { return ArrayPtr(array); }

// "double", "single", "logical", "char", "int32", "uint32", "cell",
// "struct", or an object array's class name.
std::string_view className(const zyArray_tag& array) noexcept;

// Readers of one value. Each refuses (nullopt) an array that is not 1x1, not
// numeric or logical, not integral where an integer is asked for, or outside
// the range of the result; nothing is truncated or wrapped. A logical reads
// from a logical, or from a number that is exactly 0 or 1.
std::optional<bool> scalarBool(const zyArray_tag& array) noexcept;
std::optional<std::int32_t> scalarInt32(const zyArray_tag& array) noexcept;
std::optional<std::uint32_t> scalarUInt32(const zyArray_tag& array) noexcept;
std::optional<double> scalarDouble(const zyArray_tag& array) noexcept;

}  // namespace zy

// An m x n numeric, logical or char array of zeros; null for a cell, struct
// or object class (those have their own creators).
zyArray_tag* zyCreateNumericMatrix(std::size_t m, std::size_t n, zy::ClassId classId);
// A 1x1 numeric array holding `value`; null when the class is not numeric or
// the value is not exactly representable in it (2.5 or -1 as uint32).
zyArray_tag* zyCreateNumericScalar(zy::ClassId classId, double value);
zyArray_tag* zyCreateDoubleScalar(double value);
zyArray_tag* zyCreateLogicalScalar(bool value);

// Ends an array and everything it holds; null is accepted.
void zyDestroyArray(zyArray_tag* array) noexcept;
// A deep copy: cells and fields are copied, an object array's elements are
// shared (objects are handles).
zyArray_tag* zyDuplicateArray(const zyArray_tag* array);

// The readers below take null as no array: Unknown, no dimensions, empty,
// of no class.
zy::ClassId zyGetClassID(const zyArray_tag* array) noexcept;
// The dimensions: at least two, with no trailing 1 beyond the second.
std::size_t zyGetNumberOfDimensions(const zyArray_tag* array) noexcept;
const std::size_t* zyGetDimensions(const zyArray_tag* array) noexcept;
// The product of the dimensions.
std::size_t zyGetNumberOfElements(const zyArray_tag* array) noexcept;
bool zyIsEmpty(const zyArray_tag* array) noexcept;
// Whether the array's class name (zy::className) is exactly `name`; no
// superclass relation is known at this level.
bool zyIsClass(const zyArray_tag* array, const char* name) noexcept;
// The elements of an int32 array in column order (zyGetNumberOfElements of
// them); null for an array of another class.
std::int32_t* zyGetInt32s(zyArray_tag* array) noexcept;
const std::int32_t* zyGetInt32s(const zyArray_tag* array) noexcept;
