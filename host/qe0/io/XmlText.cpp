#include "io/XmlText.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fl/i18n.hpp"
#include "qe0/io/XmlFormat.hpp"

namespace qe::zero::io::text {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

constexpr bool isHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters XML 1.0 can hold (tab, line feed and carriage return included).
constexpr bool xmlChar(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c < 0xD800) return true;
    if (c < 0xE000) return false;
    if (c < 0xFFFE) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

void putUtf8(std::string& out, char32_t c) {
    char units[4];
    out.append(units, fl::i18n::encodeUtf8(c, units));
}

void putUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Decodes one UTF-8 sequence at s[i]; its length, or 0 when malformed
// (overlong forms, surrogates and values over U+10FFFF are malformed).
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& c) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

// Appends the character at in[i] as UTF-16 and moves past it; false for malformed UTF-8.
bool takeUtf8(std::string_view in, std::size_t& i, std::u16string& out) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
        out.push_back(b);
        ++i;
        return true;
    }
    char32_t c;
    const std::size_t len = decodeUtf8(in, i, c);
    if (len == 0) return false;
    putUtf16(out, c);
    i += len;
    return true;
}

// Appends one ASCII character as XML character data.
inline void putXmlAscii(std::string& out, char c) {
    switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\t': out.append("&#9;"); break;
        case '\n': out.append("&#10;"); break;
        case '\r': out.append("&#13;"); break;
        default: out.push_back(c);
    }
}

// Hexadecimal digit values by byte; -1 for other bytes.
constexpr auto kHexDigits = [] {
    std::array<signed char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = -1;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<signed char>(10 + i);
        t['A' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}();

int hexValue(char c) noexcept { return kHexDigits[static_cast<unsigned char>(c)]; }

bool startsWith(std::string_view s, std::size_t i, std::string_view what) noexcept {
    return s.size() - i >= what.size() && s.compare(i, what.size(), what) == 0;
}

// The character at s[i] as XML may hold it; its length in `len`.
std::optional<Problem> checkCharacter(std::string_view s, std::size_t i, std::size_t& len) noexcept {
    const auto b = static_cast<unsigned char>(s[i]);
    len = 1;
    if (b >= 0x20 && b < 0x80) return std::nullopt;
    char32_t c;
    len = decodeUtf8(s, i, c);
    if (len == 0) return Problem{i, "malformed UTF-8"};
    if (!xmlChar(c)) return Problem{i, c < 0x20 ? "a control character" : "a character XML cannot hold"};
    return std::nullopt;
}

// The characters of s[from, to) as XML may hold them.
std::optional<Problem> checkCharacters(std::string_view s, std::size_t from, std::size_t to) noexcept {
    for (std::size_t i = from, len = 0; i < to; i += len)
        if (auto p = checkCharacter(s, i, len)) return p;
    return std::nullopt;
}

// A reference starting at s[i] == '&'; its length, or a problem.
std::optional<Problem> checkReference(std::string_view s, std::size_t i, std::size_t& length) noexcept {
    static constexpr std::string_view kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (std::string_view n : kNamed) {
        if (startsWith(s, i, n)) {
            length = n.size();
            return std::nullopt;
        }
    }
    if (!startsWith(s, i, "&#")) return Problem{i, "a reference to an undefined entity"};
    std::size_t j = i + 2;
    const bool hex = j < s.size() && s[j] == 'x';
    if (hex) ++j;
    const std::size_t digits = j;
    std::uint32_t value = 0;
    for (; j < s.size() && s[j] != ';'; ++j) {
        const int d = hex ? hexValue(s[j]) : (s[j] >= '0' && s[j] <= '9' ? s[j] - '0' : -1);
        if (d < 0 || j - digits >= 8) return Problem{i, "a malformed character reference"};
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    if (j == digits || j >= s.size()) return Problem{i, "a malformed character reference"};
    if (!xmlChar(value)) return Problem{i, "a character reference to a character XML cannot hold"};
    length = j + 1 - i;
    return std::nullopt;
}

#if defined(__SSE2__)
// How many of the 16 bytes at s[i] come before the first one that is a
// control character, a byte of a multi-byte character, or one of `Marks`
// (16 when there is none).
template <char... Marks>
std::size_t plainOf16(std::string_view s, std::size_t i) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // Signed: bytes from 0x80 up count as below 0x20.
    __m128i special = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
    ((special = _mm_or_si128(special, _mm_cmpeq_epi8(x, _mm_set1_epi8(Marks)))), ...);
    const int mask = _mm_movemask_epi8(special);
    return mask == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
}
#endif

// A start or end tag from s[i] == '<' up to and past its '>'. Its quoted
// values may hold '<' and '>' as characters: a '<' there starts no comment,
// CDATA section or instruction, and their references are checked like any.
std::optional<Problem> checkTag(std::string_view s, std::size_t& i) noexcept {
    char quote = 0;
    for (++i; i < s.size();) {
        // Bytes that change nothing here (printable ASCII other than quotes,
        // '>' and '&') sixteen at a time, then one at a time without a call.
#if defined(__SSE2__)
        if (i + 16 <= s.size()) {
            const std::size_t plain = plainOf16<'>', '"', '\'', '&'>(s, i);
            i += plain;
            if (plain == 16) continue;
        }
#endif
        const char c = s[i];
        if (c == '>' && quote == 0) {
            ++i;
            return std::nullopt;
        }
        if (c == '"' || c == '\'') {
            if (quote == 0) quote = c;
            else if (quote == c) quote = 0;
            ++i;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x80 && c != '&') {
            ++i;
            continue;
        }
        std::size_t len = 0;
        if (auto p = c == '&' ? checkReference(s, i, len) : checkCharacter(s, i, len)) return p;
        i += len;
    }
    return std::nullopt;
}

}  // namespace

// ---- transcoding ----

void appendUtf8(std::string& out, std::u16string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (isHigh(c) && i + 1 < in.size() && isLow(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        }
        putUtf8(out, c);
    }
}

}  // namespace qe::zero::io::text

namespace qe::zero::io {

std::size_t utf8Size(std::u16string_view in) noexcept {
    // As appendUtf8 writes it: a pair takes four bytes, an unpaired surrogate three.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

}  // namespace qe::zero::io

namespace qe::zero::io::text {

bool toUtf16(std::string_view in, std::u16string& out) {
    // ASCII, the common case, in one pass; the rest character by character.
    std::size_t ascii = 0;
    while (ascii < in.size() && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
    out.resize(ascii);
    for (std::size_t k = 0; k < ascii; ++k) out[k] = static_cast<unsigned char>(in[k]);
    for (std::size_t i = ascii; i < in.size();)
        if (!takeUtf8(in, i, out)) return false;
    return true;
}

template <class Char>
void resizeForWriting(std::basic_string<Char>& text, std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (n > text.capacity() && n * sizeof(Char) >= 4 * kLargePage) {
        text.reserve(n);
        // Only whole pages inside the text; the advice is a hint, so its
        // failure changes nothing but speed.
        const auto begin = reinterpret_cast<std::uintptr_t>(text.data() + text.size());
        const auto end = reinterpret_cast<std::uintptr_t>(text.data() + n);
        const std::uintptr_t first = (begin + 4095) & ~std::uintptr_t{4095};
        const std::uintptr_t last = end & ~std::uintptr_t{4095};
        if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    text.resize(n);
}
template void resizeForWriting(std::string&, std::size_t);
template void resizeForWriting(std::u16string&, std::size_t);

std::size_t documentToUtf8(std::u16string_view in, std::string& out) {
    // The room left always covers one byte per unit still to come, so the
    // ASCII runs need no check; only the longer
    // sequences make sure of room for themselves.
    const char16_t* src = in.data();
    const std::size_t n = in.size();
    resizeForWriting(out, n + n / 8 + 16);
    char* d = out.data();
    char* end = d + out.size();
    std::size_t i = 0;
    auto finish = [&](std::size_t result) {
        out.resize(static_cast<std::size_t>(d - out.data()));
        return result;
    };
    while (i < n) {
        const std::size_t ascii = fl::i18n::narrowAscii(src + i, n - i, d);
        d += ascii;
        i += ascii;
        if (i == n) break;
        char32_t c = src[i++];
        if (static_cast<std::size_t>(end - d) < n - i + 20) {
            const std::size_t used = static_cast<std::size_t>(d - out.data());
            resizeForWriting(out, out.size() + out.size() / 2 + 32);
            d = out.data() + used;
            end = out.data() + out.size();
        }
        if (c < 0x800) {
            *d++ = static_cast<char>(0xC0 | (c >> 6));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (isHigh(c)) {
            if (i >= n || !isLow(src[i])) return finish(i - 1);
            c = 0x10000 + ((c - 0xD800) << 10) + (src[i++] - 0xDC00);
            *d++ = static_cast<char>(0xF0 | (c >> 18));
            *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (isLow(c)) {
            return finish(i - 1);
        } else {
            *d++ = static_cast<char>(0xE0 | (c >> 12));
            *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return finish(std::u16string_view::npos);
}

// ---- values ----

bool needsEscape(std::u16string_view value) noexcept {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c >= 0x20 && c < 0xD800) continue;
        if (c < 0x20) {
            if (c != 0x9 && c != 0xA && c != 0xD) return true;
        } else if (isHigh(c)) {
            if (i + 1 >= value.size() || !isLow(value[i + 1])) return true;
            ++i;
        } else if (isLow(c) || c == 0xFFFE || c == 0xFFFF) {
            return true;
        }
    }
    return false;
}

bool needsEscape(std::string_view bytes) noexcept {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t len = decodeUtf8(bytes, i, c);
        if (len == 0 || !xmlChar(c)) return true;
        i += len;
    }
    return false;
}

void appendEscaped(std::string& out, std::u16string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        char32_t c = value[i];
        if (c == u'\\') {
            out.append("\\\\");
            continue;
        }
        if (isHigh(c) && i + 1 < value.size() && isLow(value[i + 1])) {
            putUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        if (!xmlChar(c)) {
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHexUpper[(c >> shift) & 0xF]);
            continue;
        }
        if (c < 0x80) putXmlAscii(out, static_cast<char>(c));
        else putUtf8(out, c);
    }
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\\') {
            out.append("\\\\");
            ++i;
            continue;
        }
        char32_t c;
        const std::size_t len = decodeUtf8(bytes, i, c);
        if (len == 0 || !xmlChar(c)) {
            // Each byte of a malformed or unwritable sequence on its own.
            const std::size_t n = len == 0 ? 1 : len;
            for (std::size_t k = 0; k < n; ++k) {
                const auto x = static_cast<unsigned char>(bytes[i + k]);
                out.append("\\x");
                out.push_back(kHexUpper[x >> 4]);
                out.push_back(kHexUpper[x & 0xF]);
            }
            i += n;
            continue;
        }
        if (c < 0x80) putXmlAscii(out, static_cast<char>(c));
        else out.append(bytes.data() + i, len);
        i += len;
    }
}

bool unescape(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\\') {
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                out.push_back(u'\\');
                i += 2;
                continue;
            }
            if (i + 6 > text.size() || text[i + 1] != 'u') return false;
            char32_t unit = 0;
            for (std::size_t k = 2; k < 6; ++k) {
                const int d = hexValue(text[i + k]);
                if (d < 0) return false;
                unit = (unit << 4) | static_cast<char32_t>(d);
            }
            out.push_back(static_cast<char16_t>(unit));
            i += 6;
            continue;
        }
        if (!takeUtf8(text, i, out)) return false;
    }
    return true;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            i += 2;
            continue;
        }
        if (i + 4 > text.size() || text[i + 1] != 'x') return false;
        const int hi = hexValue(text[i + 2]);
        const int lo = hexValue(text[i + 3]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>((hi << 4) | lo));
        i += 4;
    }
    return true;
}

// ---- documents ----

namespace {

// Past this many bytes before the end of a text still growing, a reference
// or character is whole and '<' shows what it starts.
constexpr std::size_t kWholeTail = 64;

// checkDocument from s[i] on. Of a text still growing (`whole` false) it
// stops at the first construct that the text may not hold whole yet, with i
// at its start: what it checked up to there, and every problem it found, is
// what the whole text gives.
std::optional<Problem> scanDocument(std::string_view s, std::size_t& i, bool whole) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto hasZeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    // Whether a problem found may come from the end of a growing text cutting a construct.
    auto nearEnd = [&](const std::optional<Problem>& p) { return !whole && p && s.size() - p->offset < kWholeTail; };
    while (i < s.size()) {
        // Plain bytes (printable ASCII other than '<' and '&') sixteen or
        // eight at a time; then the first other byte on its own.
#if defined(__SSE2__)
        if (i + 16 <= s.size()) {
            const std::size_t plain = plainOf16<'<', '&'>(s, i);
            i += plain;
            if (plain == 16) continue;
        }
#endif
        if (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            const std::uint64_t special = (w & kHighs) | ((w - 0x2020202020202020ull) & ~w & kHighs) |
                                          hasZeroByte(w ^ (kOnes * '<')) | hasZeroByte(w ^ (kOnes * '&'));
            if (special == 0) {
                i += 8;
                continue;
            }
        }
        if (!whole && s.size() - i < kWholeTail) return std::nullopt;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == '<' && i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
            std::string_view end;
            std::size_t body;
            if (startsWith(s, i, "<!--")) {
                end = "-->";
                body = i + 4;
            } else if (startsWith(s, i, "<![CDATA[")) {
                end = "]]>";
                body = i + 9;
            } else if (s[i + 1] == '?') {
                end = "?>";
                body = i + 2;
            } else {
                return Problem{i, "a document type declaration"};
            }
            std::size_t stop = s.find(end, body);
            if (!whole && stop == std::string_view::npos) return std::nullopt;
            // An unterminated section is left to the XML library to report.
            const std::size_t to = stop == std::string_view::npos ? s.size() : stop;
            if (auto p = checkCharacters(s, body, to)) return p;
            i = stop == std::string_view::npos ? s.size() : stop + end.size();
            continue;
        }
        if (b == '<') {
            const std::size_t start = i;
            auto p = checkTag(s, i);
            // A tag that the end cuts is checked once the text holds it whole.
            if (nearEnd(p) || (!whole && !p && i >= s.size())) {
                i = start;
                return std::nullopt;
            }
            if (p) return p;
            continue;
        }
        if (b == '&') {
            std::size_t len = 0;
            if (auto p = checkReference(s, i, len)) return p;
            i += len;
            continue;
        }
        std::size_t len = 0;
        if (auto p = checkCharacter(s, i, len)) return p;
        i += len;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Problem> checkDocument(std::string_view s) noexcept {
    std::size_t i = 0;
    return scanDocument(s, i, true);
}

void DocumentCheck::grown(std::string_view textSoFar) noexcept {
    if (m_problem || textSoFar.size() < m_retryAt) return;
    const std::size_t from = m_at;
    m_problem = scanDocument(textSoFar, m_at, false);
    // A construct that stays cut is tried again once the text past it has
    // doubled, so that a long one costs a bounded number of scans.
    if (!m_problem && m_at < textSoFar.size() && m_at == from) m_retryAt = textSoFar.size() + (textSoFar.size() - m_at);
}

std::optional<Problem> DocumentCheck::finish(std::string_view text) noexcept {
    if (!m_problem) m_problem = scanDocument(text, m_at, true);
    return m_problem;
}

const std::optional<Problem>& firstProblem(const std::optional<Problem>& characters,
                                           const std::optional<Problem>& markup) noexcept {
    if (!characters) return markup;
    return markup && markup->foundAt() < characters->foundAt() ? markup : characters;
}

std::size_t lineOf(std::string_view buffer, std::size_t offset) noexcept {
    if (offset > buffer.size()) offset = buffer.size();
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        if (buffer[i] == '\n') ++line;
    return line;
}

bool isNCName(std::string_view s) noexcept {
    if (s.empty()) return false;
    auto startChar = [](char32_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
               (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
               (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
               (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
               (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
    };
    auto nameChar = [&](char32_t c) {
        return startChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
               (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
    };
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        const std::size_t len = decodeUtf8(s, i, c);
        if (len == 0 || !(i == 0 ? startChar(c) : nameChar(c))) return false;
        i += len;
    }
    return true;
}

// ---- scalars ----

void appendUuid(std::string& out, const boost::uuids::uuid& uuid) {
    char buffer[36];
    std::size_t at = 0;
    for (std::size_t k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10) buffer[at++] = '-';
        buffer[at++] = kHex[uuid.data[k] >> 4];
        buffer[at++] = kHex[uuid.data[k] & 0xF];
    }
    out.append(buffer, 36);
}

bool parseUuid(std::string_view text, boost::uuids::uuid& uuid) noexcept {
    // Fixed places: the dashes are tested once and the digits unrolled
    // without a branch each; an element identifier is read for every element.
    static constexpr std::array<std::uint8_t, 16> kDigitAt = {0,  2,  4,  6,  9,  11, 14, 16,
                                                              19, 21, 24, 26, 28, 30, 32, 34};
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
    boost::uuids::uuid read;
    int bad = 0;
    const auto byte = [&](std::size_t k) {
        const int hi = hexValue(text[kDigitAt[k]]);
        const int lo = hexValue(text[kDigitAt[k] + 1u]);
        bad |= hi | lo;
        read.data[k] = static_cast<std::uint8_t>((hi << 4) | lo);
    };
    [&]<std::size_t... K>(std::index_sequence<K...>) { (byte(K), ...); }
    (std::make_index_sequence<16>());
    if (bad < 0) return false;
    uuid = read;
    return true;
}

template <class N>
bool parseNumber(std::string_view text, N& value) noexcept {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

template bool parseNumber<std::int32_t>(std::string_view, std::int32_t&) noexcept;
template bool parseNumber<std::uint32_t>(std::string_view, std::uint32_t&) noexcept;
template bool parseNumber<std::uint16_t>(std::string_view, std::uint16_t&) noexcept;
template bool parseNumber<std::uint64_t>(std::string_view, std::uint64_t&) noexcept;

}  // namespace qe::zero::io::text
