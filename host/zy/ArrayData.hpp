#pragma once
// The inside of an array, shared by the layer's sources and by no one else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zy/Array.hpp"
#include "zy/ObjectElement.hpp"

namespace zy::detail {

struct CellPayload {
    std::vector<ArrayPtr> cells;  // one per element; null is unset
};

struct StructPayload {
    std::vector<std::string> fieldNames;
    std::vector<ArrayPtr> values;  // element-major: element i, field f at i * fields + f
};

using Payload = std::variant<std::u16string, std::vector<bool>, std::vector<double>, std::vector<float>,
                             std::vector<std::int32_t>, std::vector<std::uint32_t>, CellPayload, StructPayload,
                             ObjectPayload>;

// Dimensions in their stored form: at least two, no trailing 1 beyond the second.
std::vector<std::size_t> normalDims(std::vector<std::size_t> dims);
std::size_t elementCount(const std::vector<std::size_t>& dims) noexcept;

// A new array; the payload must hold elementCount(dims) elements.
zyArray_tag* make(std::vector<std::size_t> dims, Payload payload);
// A 1xN char row.
zyArray_tag* makeText(std::u16string text);

}  // namespace zy::detail

struct zyArray_tag {
    std::vector<std::size_t> dims;
    zy::detail::Payload payload;
};
