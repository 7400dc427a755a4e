#pragma once
// The hand-written value type of the datatype "lib.Size": a unit and a width,
// compared and ordered by unit, then width.

#include <cstdint>
#include <string>
#include <tuple>

namespace xmltest::library {

struct Size {
    std::u16string unit;
    std::int32_t width = 0;

    const std::u16string& getUnit() const noexcept { return unit; }
    std::int32_t getWidth() const noexcept { return width; }
    void setUnit(std::u16string u) { unit = std::move(u); }
    void setWidth(std::int32_t w) { width = w; }
    bool operator==(const Size&) const = default;
    bool operator<(const Size& other) const noexcept {
        return std::tie(unit, width) < std::tie(other.unit, other.width);
    }
};

}  // namespace xmltest::library
