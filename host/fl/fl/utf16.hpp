#pragma once
// Checks on UTF-16 code units shared by the layers that validate user text.

#include <cstddef>
#include <string_view>

namespace fl::utf16 {

constexpr bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// C0 controls (NUL included), DEL and the C1 controls.
constexpr bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The position of the first surrogate that is not half of a pair; npos when the text is well formed.
constexpr std::size_t findLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i])) {
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return i;
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

}  // namespace fl::utf16
