/*
 * Turns message identifiers and arguments into readable text. The catalog files are included a
 * second time here, now expanding to rows of one constant table that the lookups scan. A message
 * finds its pattern there and has the placeholders filled; the exception then turns that sentence
 * into its 8-bit form once, at construction.
 */
#include "fl/messages.hpp"

#include <algorithm>
#include <array>

#include "fl/i18n.hpp"
#include "fl/utf16.hpp"

namespace fl::messages {
namespace {

struct Entry {
    const char* catalog;
    const char* key;
    const char16_t* text;
};

// kCatalog is expanded where a row is used, not here, so each include below picks up the constant
// its surrounding #define names. The empty u"" joined to Text makes the whole literal UTF-16.
#define FL_MESSAGE(Key, Text) {kCatalog, #Key, u"" Text},
constexpr const char* kCatalogData = "CorvennaCoderApp:data";
constexpr const char* kCatalogCore = "CorvennaCoderApp:core";
constexpr const char* kCatalogQe0 = "qe0:messages";
constexpr const char* kCatalogClass = "Quillon:class";
constexpr const char* kCatalogServices = "Quillon:services";
constexpr const char* kCatalogKrdd = "krdd:messages";

const Entry kEntries[] = {
#define kCatalog kCatalogData
#include "fl/catalog/CorvennaCoderApp_data.def"
#undef kCatalog
#define kCatalog kCatalogCore
#include "fl/catalog/CorvennaCoderApp_core.def"
#undef kCatalog
#define kCatalog kCatalogQe0
#include "fl/catalog/qe0_messages.def"
#undef kCatalog
#define kCatalog kCatalogClass
#include "fl/catalog/Quillon_class.def"
#undef kCatalog
#define kCatalog kCatalogServices
#include "fl/catalog/Quillon_services.def"
#undef kCatalog
#define kCatalog kCatalogKrdd
#include "fl/catalog/krdd_messages.def"
#undef kCatalog
};
#undef FL_MESSAGE

// An argument that is not valid UTF-8 becomes a single "?" as a whole, so one bad argument does
// not cost the rest of the sentence.
std::u16string argumentText(const foundation::core::except::MessageArgument& arg) {
    if (const auto* u = std::get_if<std::u16string>(&arg)) return *u;
    try {
        return i18n::to_ustring(std::get<std::string>(arg));
    } catch (const i18n::conversion_error&) {
        return u"?";
    }
}

}  // namespace

std::optional<std::u16string> lookupText(std::string_view catalog, std::string_view key) {
    for (const auto& e : kEntries) {
        if (catalog == e.catalog && key == e.key) return std::u16string(e.text);
    }
    return std::nullopt;
}

std::vector<foundation::core::except::MessageId> allMessageIds() {
    std::vector<foundation::core::except::MessageId> ids;
    for (const auto& e : kEntries) ids.push_back({e.catalog, e.key});
    return ids;
}

// Works in one pass and never rescans inserted text, so an argument that itself contains "{1}"
// stays as it is. With arguments a and b, "{2} of {1}" gives "b of a"; braces that form no valid
// placeholder, such as "{}" or "{x}", are copied literally.
std::u16string format(const std::u16string& pattern,
                      const std::vector<foundation::core::except::MessageArgument>& args) {
    std::u16string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'{') {
            std::size_t close = pattern.find(u'}', i);
            if (close != std::u16string::npos && close > i + 1) {
                std::size_t n = 0;
                bool digits = true;
                for (std::size_t j = i + 1; j < close; ++j) {
                    // A run of digits longer than any argument list is no placeholder
                    // (and must not wrap around into one).
                    if (pattern[j] < u'0' || pattern[j] > u'9' || n > args.size()) {
                        digits = false;
                        break;
                    }
                    n = n * 10 + static_cast<std::size_t>(pattern[j] - u'0');
                }
                // Placeholders count from 1, so "{0}" is refused before n - 1 could wrap around.
                if (digits && n >= 1 && n <= args.size()) {
                    out += argumentText(args[n - 1]);
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace fl::messages

namespace foundation::core::except {

std::u16string Message::text() const {
    if (auto pattern = fl::messages::lookupText(m_id.catalog, m_id.key)) {
        return fl::messages::format(*pattern, m_args);
    }
    // No sentence for this key: show the identifier and the arguments.
    const std::string id = m_id.toString();
    std::u16string pattern(id.begin(), id.end());
    for (std::size_t i = 1; i <= m_args.size(); ++i) {
        auto n = std::to_string(i);
        // Two arguments add " {1} {2}" to the identifier, leaving their conversion to format.
        pattern += u" {" + std::u16string(n.begin(), n.end()) + u"}";
    }
    std::u16string out = fl::messages::format(pattern, m_args);
    return out;
}

MsgIDException::MsgIDException(Message msg) : m_msg(std::move(msg)) {
    // An argument may hold text without an 8-bit form (a lone surrogate):
    // the sentence is kept, with U+FFFD standing for each such unit.
    std::u16string text = m_msg.text();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the low half of a valid pair, which the next round would otherwise take for a lone
        // one.
        if (fl::utf16::isHighSurrogate(text[i]) && i + 1 < text.size() && fl::utf16::isLowSurrogate(text[i + 1])) ++i;
        else if (fl::utf16::isHighSurrogate(text[i]) || fl::utf16::isLowSurrogate(text[i])) text[i] = u'\uFFFD';
    }
    // No lone surrogate is left by now, so the strict conversion does not reject the text.
    m_what = fl::i18n::to_string(text);
}

}  // namespace foundation::core::except
