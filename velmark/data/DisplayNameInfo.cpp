#include "velmark/data/DisplayNameInfo.hpp"

#include <cstdint>

namespace velmark::data {

namespace {
// std::basic_string::compare orders by the traits, which compare char as
// unsigned char and char16_t as an unsigned 16-bit unit, a prefix first.
template <class S>
int sign(const S& a, const S& b) noexcept {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}
}  // namespace

int DisplayNameInfo::compareWith(const DisplayNameInfo& other) const noexcept {
    const int byUuid = sign(m_uuid, other.m_uuid);
    return byUuid != 0 ? byUuid : sign(m_displayName, other.m_displayName);
}

}  // namespace velmark::data

namespace {
void combine(std::uint64_t& h, std::uint64_t k) noexcept {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    h += 0xe6546b64ULL;
}
}  // namespace

std::size_t std::hash<velmark::data::DisplayNameInfo>::operator()(
    const velmark::data::DisplayNameInfo& info) const noexcept {
    std::uint64_t h = 0;
    combine(h, std::hash<std::string>{}(info.getUUID()));
    combine(h, std::hash<std::u16string>{}(info.getDisplayName()));
    return static_cast<std::size_t>(h);
}
