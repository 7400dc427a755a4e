#pragma once
// How a part's text is stored: the bytes on disk are the text encoded so that
// they agree with the text's own XML declaration. A text that begins with an
// XML declaration naming a UTF-16 encoding is stored as UTF-16LE behind a
// byte-order mark; every other text is stored as UTF-8 without a byte-order
// mark (one is put in front only when the text itself begins with U+FEFF, so
// that reading, which drops one leading mark, gives that character back).
// Reading accepts UTF-16LE or UTF-16BE behind their marks and UTF-8 with or
// without one. decodePartText(encodePartText(t)) == t for every text without a
// lone surrogate.

#include <optional>
#include <string>
#include <string_view>

namespace krdd {

// nullopt when the text holds a lone surrogate (it could not be read back).
std::optional<std::string> encodePartText(std::u16string_view text);
// nullopt when the bytes are not well-formed text in any of the accepted forms.
std::optional<std::u16string> decodePartText(std::string_view bytes);

}  // namespace krdd
