#include "krdd/PartText.hpp"

#include "fl/i18n.hpp"

namespace krdd {
namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool hasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHigh(text[i])) {
            if (i + 1 >= text.size() || !isLow(text[i + 1])) return true;
            ++i;
        } else if (isLow(text[i])) {
            return true;
        }
    }
    return false;
}

char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool isXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Whether the text starts with an XML declaration whose encoding is UTF-16 (any form).
bool declaresUtf16(std::u16string_view text) {
    constexpr std::u16string_view kOpen = u"<?xml";
    if (text.substr(0, kOpen.size()) != kOpen || text.size() <= kOpen.size() || !isXmlSpace(text[kOpen.size()])) {
        return false;
    }
    const std::size_t end = text.find(u"?>");
    if (end == std::u16string_view::npos) return false;
    const std::u16string_view decl = text.substr(0, end);
    const std::size_t at = decl.find(u"encoding");
    if (at == std::u16string_view::npos) return false;
    std::size_t i = at + 8;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != u'=') return false;
    ++i;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != u'"' && decl[i] != u'\'')) return false;
    const char16_t quote = decl[i++];
    const std::size_t close = decl.find(quote, i);
    if (close == std::u16string_view::npos) return false;
    const std::u16string_view value = decl.substr(i, close - i);
    constexpr std::u16string_view kUtf16 = u"utf-16";
    if (value.size() < kUtf16.size()) return false;
    for (std::size_t k = 0; k < kUtf16.size(); ++k) {
        if (lowerAscii(value[k]) != kUtf16[k]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> encodePartText(std::u16string_view text) {
    if (hasLoneSurrogate(text)) return std::nullopt;
    if (declaresUtf16(text)) {
        std::string out(2 + 2 * text.size(), '\0');
        out[0] = '\xFF';
        out[1] = '\xFE';
        char* to = out.data() + 2;
        for (char16_t c : text) {
            *to++ = static_cast<char>(c & 0xFF);
            *to++ = static_cast<char>((c >> 8) & 0xFF);
        }
        return out;
    }
    std::string utf8;
    try {
        utf8 = fl::i18n::to_string(text);
    } catch (const fl::i18n::conversion_error&) {
        return std::nullopt;
    }
    if (!text.empty() && text.front() == u'\xFEFF') utf8.insert(0, "\xEF\xBB\xBF");
    return utf8;
}

std::optional<std::u16string> decodePartText(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        if (bytes.size() % 2 != 0) return std::nullopt;
        // Written in place: appending one unit at a time costs a check per unit.
        std::u16string out(bytes.size() / 2 - 1, u'\0');
        char16_t* to = out.data();
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            const unsigned lo = little ? byte(i) : byte(i + 1);
            const unsigned hi = little ? byte(i + 1) : byte(i);
            *to++ = static_cast<char16_t>(lo | (hi << 8));
        }
        if (hasLoneSurrogate(out)) return std::nullopt;
        return out;
    }
    std::string_view utf8 = bytes;
    if (utf8.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) utf8.remove_prefix(3);
    try {
        return fl::i18n::to_ustring(utf8);
    } catch (const fl::i18n::conversion_error&) {
        return std::nullopt;
    }
}

}  // namespace krdd
