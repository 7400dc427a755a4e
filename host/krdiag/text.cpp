#include "krdiag/text.hpp"

#include "fl/i18n.hpp"

namespace krdiag::util {

std::u16string readableUString(std::string_view utf8) {
    try {
        return fl::i18n::to_ustring(utf8);
    } catch (const fl::i18n::conversion_error&) {
        std::u16string out;
        out.reserve(utf8.size());
        for (char c : utf8) {
            auto byte = static_cast<unsigned char>(c);
            out += byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
        }
        return out;
    }
}

std::string readableString(std::u16string_view utf16) {
    try {
        return fl::i18n::to_string(utf16);
    } catch (const fl::i18n::conversion_error&) {
        std::string out;
        out.reserve(utf16.size());
        for (char16_t c : utf16) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
}

}  // namespace krdiag::util
