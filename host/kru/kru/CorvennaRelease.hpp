#pragma once
// Release labels of the host: a year and a letter, written "RyyyyL" (upper-case
// "R", four digits, lower-case "a" or "b"). Years run from 0 to 9999, so every
// valid release prints as a label that reads back as itself. Any other value
// is the invalid release, which has a negative year; all invalid releases are
// equal and order before every valid one.

#include <cstdint>
#include <string>
#include <string_view>

namespace kru {

enum class ReleaseLetter : std::int32_t { a = 0, b = 1 };

class CorvennaRelease {
public:
    static constexpr std::int32_t kMaxYear = 9999;
    static constexpr std::int32_t kInvalidYear = -1;

    // The invalid release.
    CorvennaRelease() noexcept = default;
    // Invalid when year is outside 0..kMaxYear or letter is neither a nor b.
    CorvennaRelease(std::int32_t year, ReleaseLetter letter) noexcept;

    // The release of an exact label; invalid for any other text ("r2019b", "R2019B", " R2019b").
    static CorvennaRelease fromString(std::u16string_view label);
    // "RyyyyL"; the empty text for the invalid release.
    std::u16string toString() const;

    std::int32_t getYear() const noexcept { return m_year; }  // negative when invalid
    ReleaseLetter getLetter() const noexcept { return m_letter; }
    bool isValid() const noexcept { return m_year >= 0; }

    bool operator==(const CorvennaRelease& other) const noexcept = default;
    bool operator<(const CorvennaRelease& other) const noexcept;

    // Post-increment: a -> b of the same year, b -> a of the next year; R9999b
    // becomes invalid, the invalid release stays invalid. Returns the old value.
    CorvennaRelease operator++(int) noexcept;

    // The running release: R2021b unless set; safe from any thread.
    static CorvennaRelease getCurrent() noexcept;
    // Sets the running release for the process; an invalid one is kept as invalid.
    static void setCurrent(const CorvennaRelease& release) noexcept;

private:
    std::int32_t m_year = kInvalidYear;
    ReleaseLetter m_letter = ReleaseLetter::a;
};

// Sets the running release for its lifetime, then puts back the one it found.
// Scopes end in reverse order of their creation.
class ScopedCurrentRelease {
public:
    explicit ScopedCurrentRelease(const CorvennaRelease& release) noexcept;
    ~ScopedCurrentRelease();
    ScopedCurrentRelease(const ScopedCurrentRelease&) = delete;
    ScopedCurrentRelease& operator=(const ScopedCurrentRelease&) = delete;

private:
    CorvennaRelease m_previous;
};

}  // namespace kru
