#pragma once
// The hand-written value type of the datatype "qe0test.model.Size": a unit
// and a width. Compared and ordered by unit first, then by width.

#include <cstdint>
#include <string>
#include <tuple>

namespace qe0test::model {

class Size {
public:
    Size() = default;
    Size(std::u16string unit, int width) : m_unit(std::move(unit)), m_width(width) {}

    const std::u16string& getUnit() const noexcept { return m_unit; }
    int getWidth() const noexcept { return m_width; }
    void setUnit(std::u16string unit) { m_unit = std::move(unit); }
    void setWidth(int width) { m_width = width; }

    bool operator==(const Size& other) const noexcept = default;
    bool operator<(const Size& other) const noexcept {
        return std::tie(m_unit, m_width) < std::tie(other.m_unit, other.m_width);
    }

private:
    std::u16string m_unit;
    int m_width = 0;
};

}  // namespace qe0test::model
