#pragma once
// Cell arrays and structure arrays. Each holds its members by value: a
// value set into a slot is taken over, and reading gives a view that lives
// as long as the container and the slot are unchanged. An unset slot reads
// as null.

#include <cstddef>
#include <string>
#include <vector>

#include "zy/Array.hpp"

// A cell array of `ndim` dimensions (fewer than two are padded with 1s),
// every cell unset.
zyArray_tag* zyCreateCellArray(std::size_t ndim, const std::size_t* dims);
// Puts `value` in cell `index` (column order), ending what was there. The
// value is taken over even when refused: a non-cell array throws
// std::invalid_argument, an index past the end std::out_of_range.
void zySetCell(zyArray_tag* cell, std::size_t index, zyArray_tag* value);
// The value in cell `index`; null when unset, out of range or not a cell.
const zyArray_tag* zyGetCell(const zyArray_tag* cell, std::size_t index) noexcept;

// An m x n structure array with the given fields, every field unset.
// Duplicate or empty field names throw std::invalid_argument.
zyArray_tag* zyCreateStructMatrix(std::size_t m, std::size_t n, const std::vector<std::string>& fieldNames);
// Puts `value` in field `name` of element `index`, ending what was there.
// Taken over even when refused: not a structure or no such field throws
// std::invalid_argument, an index past the end std::out_of_range.
void zySetField(zyArray_tag* structure, std::size_t index, const char* name, zyArray_tag* value);
// The field's value; null when unset, absent, out of range or not a structure.
const zyArray_tag* zyGetField(const zyArray_tag* structure, std::size_t index, const char* name) noexcept;
// The field names in declaration order; empty for any other array.
std::vector<std::string> zyGetFieldNames(const zyArray_tag* structure);
