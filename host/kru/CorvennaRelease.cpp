#include "kru/CorvennaRelease.hpp"

#include <atomic>

namespace kru {
namespace {

// year * 2 + letter, or -1 for the invalid release: one word, so readers
// never see half of a change.
std::int32_t encode(const CorvennaRelease& r) {
    return r.isValid() ? r.getYear() * 2 + static_cast<std::int32_t>(r.getLetter()) : -1;
}

CorvennaRelease decode(std::int32_t code) {
    if (code < 0) return {};
    return {code / 2, static_cast<ReleaseLetter>(code % 2)};
}

std::atomic<std::int32_t>& currentCode() {
    static std::atomic<std::int32_t> code{encode(CorvennaRelease(2021, ReleaseLetter::b))};
    return code;
}

}  // namespace

CorvennaRelease::CorvennaRelease(std::int32_t year, ReleaseLetter letter) noexcept {
    if (year >= 0 && year <= kMaxYear && (letter == ReleaseLetter::a || letter == ReleaseLetter::b)) {
        m_year = year;
        m_letter = letter;
    }
}

CorvennaRelease CorvennaRelease::fromString(std::u16string_view label) {
    if (label.size() != 6 || label[0] != u'R') return {};
    std::int32_t year = 0;
    for (std::size_t i = 1; i <= 4; ++i) {
        if (label[i] < u'0' || label[i] > u'9') return {};
        year = year * 10 + (label[i] - u'0');
    }
    if (label[5] == u'a') return {year, ReleaseLetter::a};
    if (label[5] == u'b') return {year, ReleaseLetter::b};
    return {};
}

std::u16string CorvennaRelease::toString() const {
    if (!isValid()) return {};
    std::u16string out(u"R0000a");
    std::int32_t y = m_year;
    for (std::size_t i = 4; i >= 1; --i) {
        out[i] = static_cast<char16_t>(u'0' + y % 10);
        y /= 10;
    }
    out[5] = m_letter == ReleaseLetter::a ? u'a' : u'b';
    return out;
}

bool CorvennaRelease::operator<(const CorvennaRelease& other) const noexcept { return encode(*this) < encode(other); }

CorvennaRelease CorvennaRelease::operator++(int) noexcept {
    CorvennaRelease old = *this;
    if (!isValid()) return old;
    if (m_letter == ReleaseLetter::a) m_letter = ReleaseLetter::b;
    else *this = CorvennaRelease(m_year + 1, ReleaseLetter::a);  // invalid past kMaxYear
    return old;
}

CorvennaRelease CorvennaRelease::getCurrent() noexcept { return decode(currentCode().load(std::memory_order_acquire)); }

void CorvennaRelease::setCurrent(const CorvennaRelease& release) noexcept {
    currentCode().store(encode(release), std::memory_order_release);
}

ScopedCurrentRelease::ScopedCurrentRelease(const CorvennaRelease& release) noexcept
    : m_previous(CorvennaRelease::getCurrent()) {
    CorvennaRelease::setCurrent(release);
}

ScopedCurrentRelease::~ScopedCurrentRelease() { CorvennaRelease::setCurrent(m_previous); }

}  // namespace kru
