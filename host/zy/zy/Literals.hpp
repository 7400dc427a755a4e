#pragma once
// Building and reading values from C++ (tests, examples), the way a script
// of the numeric environment would write them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zy/Array.hpp"
#include "zy/Containers.hpp"
#include "zy/ObjectElement.hpp"
#include "zy/Text.hpp"

namespace zy {

// One member of a literal cell or structure; a brace list can hand its
// value over because the list keeps it mutable.
struct Member {
    Member(ArrayPtr v) : value(std::move(v)) {}  // implicit, so a brace list reads as values
    mutable ArrayPtr value;
};
struct Field {
    std::string name;
    mutable ArrayPtr value;
};

ArrayPtr text(std::u16string_view utf16);
ArrayPtr utf8(std::string_view utf8);
ArrayPtr logical(bool value);
ArrayPtr number(double value);
ArrayPtr int32(std::int32_t value);
ArrayPtr uint32(std::uint32_t value);
// 0x0 double, the environment's [].
ArrayPtr emptyDouble();
// A 1xN cell row of the members, in order (an empty list gives 1x0).
ArrayPtr cell(std::initializer_list<Member> members);
// A 1x1 structure with the fields in order.
ArrayPtr structure(std::initializer_list<Field> fields);
// A 1xn structure whose every element holds a copy of the fields' values.
ArrayPtr structures(std::size_t n, std::initializer_list<Field> fields);

std::optional<std::u16string> readUtf16(const zyArray_tag& array);
std::optional<std::string> readUtf8(const zyArray_tag& array);
std::vector<std::size_t> dims(const zyArray_tag& array);
// Element `index` of an object array, for identity checks; null for an
// empty slot, an index past the end or an array of another kind.
const ObjectElement* objectAt(const zyArray_tag& array, std::size_t index) noexcept;

}  // namespace zy
