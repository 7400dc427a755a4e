#include "zy/Containers.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "ArrayData.hpp"

namespace {

using zy::ArrayPtr;
using zy::detail::CellPayload;
using zy::detail::StructPayload;

// The slot a setter writes; it owns `value` first, so a refusal ends it too.
template <class Payload>
Payload& payloadOf(zyArray_tag* array, const char* what) {
    auto* p = array ? std::get_if<Payload>(&array->payload) : nullptr;
    if (!p) throw std::invalid_argument(std::string("not a ") + what + " array");
    return *p;
}

void checkIndex(const zyArray_tag* array, std::size_t index) {
    if (index >= zy::detail::elementCount(array->dims)) throw std::out_of_range("index past the last element");
}

// The position of field `name`, or the field count when there is none.
std::size_t fieldPosition(const StructPayload& s, const char* name) noexcept {
    if (!name) return s.fieldNames.size();
    return static_cast<std::size_t>(std::find(s.fieldNames.begin(), s.fieldNames.end(), name) - s.fieldNames.begin());
}

}  // namespace

zyArray_tag* zyCreateCellArray(std::size_t ndim, const std::size_t* dims) {
    std::vector<std::size_t> d(dims, dims + ndim);
    d = zy::detail::normalDims(std::move(d));
    CellPayload cells;
    cells.cells.resize(zy::detail::elementCount(d));
    return zy::detail::make(std::move(d), std::move(cells));
}

void zySetCell(zyArray_tag* cell, std::size_t index, zyArray_tag* value) {
    ArrayPtr owned(value);
    CellPayload& cells = payloadOf<CellPayload>(cell, "cell");
    checkIndex(cell, index);
    cells.cells[index] = std::move(owned);
}

const zyArray_tag* zyGetCell(const zyArray_tag* cell, std::size_t index) noexcept {
    const auto* cells = cell ? std::get_if<CellPayload>(&cell->payload) : nullptr;
    return cells && index < cells->cells.size() ? cells->cells[index].get() : nullptr;
}

zyArray_tag* zyCreateStructMatrix(std::size_t m, std::size_t n, const std::vector<std::string>& fieldNames) {
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames[i].empty()) throw std::invalid_argument("empty field name");
        if (std::find(fieldNames.begin(), fieldNames.begin() + static_cast<std::ptrdiff_t>(i), fieldNames[i]) !=
            fieldNames.begin() + static_cast<std::ptrdiff_t>(i))
            throw std::invalid_argument("duplicate field name " + fieldNames[i]);
    }
    StructPayload s{fieldNames, {}};
    s.values.resize(m * n * fieldNames.size());
    return zy::detail::make({m, n}, std::move(s));
}

void zySetField(zyArray_tag* structure, std::size_t index, const char* name, zyArray_tag* value) {
    ArrayPtr owned(value);
    StructPayload& s = payloadOf<StructPayload>(structure, "structure");
    const std::size_t f = fieldPosition(s, name);
    if (f == s.fieldNames.size()) throw std::invalid_argument(std::string("no field ") + (name ? name : ""));
    checkIndex(structure, index);
    s.values[index * s.fieldNames.size() + f] = std::move(owned);
}

const zyArray_tag* zyGetField(const zyArray_tag* structure, std::size_t index, const char* name) noexcept {
    const auto* s = structure ? std::get_if<StructPayload>(&structure->payload) : nullptr;
    if (!s || index >= zy::detail::elementCount(structure->dims)) return nullptr;
    const std::size_t f = fieldPosition(*s, name);
    return f < s->fieldNames.size() ? s->values[index * s->fieldNames.size() + f].get() : nullptr;
}

std::vector<std::string> zyGetFieldNames(const zyArray_tag* structure) {
    const auto* s = structure ? std::get_if<StructPayload>(&structure->payload) : nullptr;
    return s ? s->fieldNames : std::vector<std::string>();
}
