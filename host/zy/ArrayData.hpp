#pragma once
// The inside of an array, shared by the layer's sources and by no one else.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

using Payload =
    std::variant<std::u16string, std::vector<bool>, std::vector<double>, std::vector<float>, std::vector<std::int32_t>,
                 std::vector<std::uint32_t>, CellPayload, StructPayload, ObjectPayload>;

// Dimensions in their stored form: at least two, no trailing 1 beyond the second.
std::vector<std::size_t> normalDims(std::vector<std::size_t> dims);

// Stored dimensions, normalised as above; a matrix's two need no allocation.
class Dims {
public:
    Dims(std::initializer_list<std::size_t> dims) {
        if (dims.size() == 2) {
            m_two[0] = dims.begin()[0];
            m_two[1] = dims.begin()[1];
        } else {
            assign(dims.begin(), dims.size());
        }
    }
    Dims(const std::vector<std::size_t>& dims) { assign(dims.data(), dims.size()); }

    std::size_t size() const noexcept { return m_more.empty() ? 2 : m_more.size(); }
    const std::size_t* data() const noexcept { return m_more.empty() ? m_two : m_more.data(); }
    std::size_t operator[](std::size_t i) const noexcept { return data()[i]; }
    const std::size_t* begin() const noexcept { return data(); }
    const std::size_t* end() const noexcept { return data() + size(); }
    operator std::vector<std::size_t>() const { return {begin(), end()}; }

private:
    void assign(const std::size_t* dims, std::size_t count);
    std::size_t m_two[2] = {1, 1};
    std::vector<std::size_t> m_more;  // all of them, when more than two
};

std::size_t elementCount(const std::vector<std::size_t>& dims) noexcept;
std::size_t elementCount(const Dims& dims) noexcept;

// A new array; the payload must hold elementCount(dims) elements.
zyArray_tag* make(Dims dims, Payload payload);
// A 1xN char row.
zyArray_tag* makeText(std::u16string&& text);

}  // namespace zy::detail

struct zyArray_tag {
    zy::detail::Dims dims;
    zy::detail::Payload payload;

    // Each value crossing the environment is an array made and freed at
    // once, so each thread keeps a few freed blocks for the next ones.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
};
