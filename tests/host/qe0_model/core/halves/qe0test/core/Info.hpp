#pragma once
// The record of the datatype Info, hand-written as every datatype's record is;
// its serializer is generated.

#include <compare>
#include <string>

namespace qe0test::core {

class Info {
public:
    const std::string& getUnit() const noexcept { return m_unit; }
    int getAmount() const noexcept { return m_amount; }
    void setUnit(std::string unit) { m_unit = std::move(unit); }
    void setAmount(int amount) noexcept { m_amount = amount; }
    auto operator<=>(const Info&) const = default;

private:
    std::string m_unit;
    int m_amount = 0;
};

}  // namespace qe0test::core
