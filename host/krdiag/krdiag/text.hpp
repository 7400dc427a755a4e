#pragma once
// Conversions for texts that are shown to a user and must never fail.

#include <string>
#include <string_view>

namespace krdiag::util {

// UTF-8 to UTF-16; when the text is not well-formed UTF-8, every byte outside ASCII
// becomes U+FFFD instead of an error.
std::u16string readableUString(std::string_view utf8);
// UTF-16 to UTF-8; when the text holds a lone surrogate, every unit outside ASCII
// becomes '?' instead of an error.
std::string readableString(std::u16string_view utf16);

}  // namespace krdiag::util
