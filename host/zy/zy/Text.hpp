#pragma once
// Text as char arrays: a 1xN row of UTF-16 code units. All 8-bit text of
// the environment is UTF-8. A char array that is not a row is no text,
// except that an empty char array of any shape reads as the empty text.

#include <optional>
#include <string>

#include "zy/Array.hpp"

// A 1xN char row from null-terminated UTF-8 text (1x0 for the empty text).
// Malformed UTF-8 throws fl::i18n::conversion_error; null text is empty.
zyArray_tag* zyCreateString(const char* utf8);
zyArray_tag* zyCreateString_UTF8(const char* utf8);
// A 1xN char row of the null-terminated UTF-16 text; null text is empty.
zyArray_tag* zyCreateString_UTF16(const char16_t* utf16);

// The text as null-terminated UTF-8 in a buffer from malloc, which the
// caller releases with zyFree; null when the array is no text (not char, not
// a row) or holds a lone surrogate.
char* zyArrayToString_UTF8(const zyArray_tag* array);
// The same text as a std::string (embedded NULs kept); nullopt where
// zyArrayToString_UTF8 gives null.
std::optional<std::string> zyArrayToStdString(const zyArray_tag* array);
// Releases a buffer the arrays handed out; null is accepted.
void zyFree(void* buffer) noexcept;

namespace zy {

// The UTF-16 text of a char row; nullopt when the array is no text.
std::optional<std::u16string> textOf(const zyArray_tag& array);
// A 1xN char row of the text, taken over.
ArrayPtr takeText(std::u16string text);

}  // namespace zy
