#pragma once
// UTF-8 <-> UTF-16 conversions. The 8-bit encoding of the platform is UTF-8.
// Malformed input (a lone surrogate, a bad UTF-8 sequence) throws
// fl::i18n::conversion_error; it never yields a silently damaged text.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fl::i18n {

class conversion_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the code point `c` (at most U+10FFFF) as UTF-8 at `out`, which has
// room for four units; gives the number of units written.
template <class Unit>
std::size_t encodeUtf8(char32_t c, Unit* out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<Unit>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<Unit>(0xC0 | (c >> 6));
        out[1] = static_cast<Unit>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<Unit>(0xE0 | (c >> 12));
        out[1] = static_cast<Unit>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<Unit>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<Unit>(0xF0 | (c >> 18));
    out[1] = static_cast<Unit>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<Unit>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<Unit>(0x80 | (c & 0x3F));
    return 4;
}

// Copies the leading ASCII units of `n` UTF-16 units in the host's byte
// order (at any alignment) to `out` as bytes, as far as the first other
// unit; gives how many it copied.
std::size_t narrowAscii(const void* units, std::size_t n, char* out) noexcept;

std::string to_string(std::u16string_view text);
std::u16string to_ustring(std::string_view text);

struct character_handling_mode_context {
    enum mode { default_mode = 0, strict_mode = 1 };
};

}  // namespace fl::i18n
