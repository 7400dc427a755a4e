#include "io/XmlOutline.hpp"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fl/i18n.hpp"
#include "io/XmlText.hpp"

namespace qe::zero::io::text {

namespace {

// Classes of bytes as the markup is scanned. In names any byte of a
// multi-byte character counts (checkDocument has made sure of the encoding).
enum : std::uint8_t { kNameStart = 1, kNameChar = 2, kSpace = 4, kDecoded = 8 };
constexpr auto kClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const bool start = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x80;
        if (start) t[b] |= kNameStart | kNameChar;
        if ((b >= '0' && b <= '9') || b == '-' || b == '.') t[b] |= kNameChar;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r') t[b] |= kSpace;
        if (b == '&' || b == '\t' || b == '\n' || b == '\r') t[b] |= kDecoded;
    }
    return t;
}();
constexpr bool is(char c, std::uint8_t what) { return (kClasses[static_cast<unsigned char>(c)] & what) != 0; }
constexpr bool isSpace(char c) { return is(c, kSpace); }
constexpr bool isNameStart(char c) { return is(c, kNameStart); }
constexpr bool isNameChar(char c) { return is(c, kNameChar); }

// Finds the ends of attribute names and values in checked markup, and
// whether decoding changes a value.
class ValueScan {
public:
    explicit ValueScan(std::string_view s) : m_s(s) {}
    // The offset of the quote that closes the value starting at `i`.
    std::size_t end(std::size_t i, char quote, bool& decoded) const noexcept {
        const std::size_t n = m_s.size();
        const char* const p = m_s.data();
#if defined(__SSE2__)
        i = skipUntil(i, quote == '"' ? m_double : m_single, m_amp);
#endif
        for (; p[i] != quote; ++i) {
            if (is(p[i], kDecoded)) {
                decoded = true;
                return static_cast<std::size_t>(static_cast<const char*>(std::memchr(p + i, quote, n - i)) - p);
            }
        }
        return i;
    }
    // The end of the attribute name starting at `i`: in checked markup a name
    // ends at the first white space or '='.
    std::size_t nameEnd(std::size_t i) const noexcept {
#if defined(__SSE2__)
        i = skipUntil(i, m_equals, m_space);
#endif
        while (is(m_s[i], kNameChar)) ++i;
        return i;
    }

private:
#if defined(__SSE2__)
    // From `i` on, 16 bytes at a time while the text holds them: the first
    // byte that is `a`, `b`, a tab or a line end, or where the steps stopped.
    std::size_t skipUntil(std::size_t i, __m128i a, __m128i b) const noexcept {
        const std::size_t n = m_s.size();
        const char* const p = m_s.data();
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b));
            const __m128i space =
                _mm_or_si128(_mm_cmpeq_epi8(x, m_tab), _mm_or_si128(_mm_cmpeq_epi8(x, m_lf), _mm_cmpeq_epi8(x, m_cr)));
            const int mask = _mm_movemask_epi8(_mm_or_si128(stop, space));
            if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        return i;
    }
#endif

    std::string_view m_s;
#if defined(__SSE2__)
    const __m128i m_double = _mm_set1_epi8('"'), m_single = _mm_set1_epi8('\'');
    const __m128i m_amp = _mm_set1_epi8('&'), m_tab = _mm_set1_epi8('\t'), m_lf = _mm_set1_epi8('\n'),
                  m_cr = _mm_set1_epi8('\r');
    const __m128i m_equals = _mm_set1_epi8('='), m_space = _mm_set1_epi8(' ');
#endif
};

// Appends the character a reference at s[i] == '&' stands for and returns
// its length; 0 for a malformed reference, which stays text.
std::size_t appendReference(std::string_view s, std::size_t i, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, c] : kNamed) {
        if (s.compare(i, name.size(), name) == 0) {
            out.push_back(c);
            return name.size();
        }
    }
    if (s.compare(i, 2, "&#") != 0) return 0;
    std::size_t j = i + 2;
    const bool hex = j < s.size() && s[j] == 'x';
    if (hex) ++j;
    const std::size_t digits = j;
    char32_t value = 0;
    for (; j < s.size() && s[j] != ';'; ++j) {
        const char c = s[j];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
        if (d < 0 || j - digits >= 8) return 0;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    if (j == digits || j >= s.size() || value > 0x10FFFF) return 0;
    char units[4];
    out.append(units, fl::i18n::encodeUtf8(value, units));
    return j + 1 - i;
}

// Character data or an attribute value as the reader sees it: references
// replaced, line ends as one line feed; in attribute values each white-space
// character (a line end counting once) becomes a space.
void decode(std::string_view raw, bool attribute, std::string& out) {
    for (std::size_t k = 0; k < raw.size();) {
        const char c = raw[k];
        if (c == '&') {
            if (const std::size_t n = appendReference(raw, k, out)) {
                k += n;
                continue;
            }
        } else if (c == '\r') {
            out.push_back(attribute ? ' ' : '\n');
            k += k + 1 < raw.size() && raw[k + 1] == '\n' ? 2 : 1;
            continue;
        } else if (attribute && (c == '\n' || c == '\t')) {
            out.push_back(' ');
            ++k;
            continue;
        }
        out.push_back(c);
        ++k;
    }
}

bool needsDecoding(std::string_view raw) {
    for (char c : raw)
        if (c == '&' || c == '\r') return true;
    return false;
}

}  // namespace

const Attributes::Attribute* Attributes::find(std::string_view name) const noexcept {
    for (const Attribute& a : m_list)
        if (a.name == name) return &a;
    return nullptr;
}

std::optional<Problem> Outline::build(std::string_view s) {
    m_text = s;
    m_elements.clear();
    m_base = 0;
    m_kept.clear();
    m_open.clear();
    m_at = 0;
    m_retryAt = 0;
    m_failed = false;
    m_refusal.reset();
    // Roughly one element per 200 bytes of a written dictionary: the list
    // then grows seldom.
    m_elements.reserve(s.size() / 256);
    return finish(s);
}

void Outline::grown(std::string_view textSoFar) noexcept {
    m_text = textSoFar;
    if (m_failed || textSoFar.size() < m_retryAt) return;
    const std::size_t from = m_at;
    try {
        if ((m_refusal = scan(textSoFar, false))) m_failed = true;
    } catch (...) {
        // What was read before stays; finish() reads the rest and fails as it must.
        m_failed = true;
    }
    // A construct that stays cut is tried again once the text past it has
    // doubled, so that a long one costs a bounded number of scans.
    if (m_at == from) m_retryAt = textSoFar.size() + (textSoFar.size() - m_at);
}

std::optional<Problem> Outline::finish(std::string_view s) {
    m_text = s;
    if (auto problem = scan(s, true)) return problem;
    if (!m_open.empty()) return Problem{s.size(), "an element without its end tag"};
    if (size() == 0) return Problem{s.size(), "no root element"};
    return std::nullopt;
}

// Past this many bytes before the end of a text still growing, a construct
// read up to there reads the same in the whole text.
constexpr std::size_t kWholeTail = 64;

std::optional<Problem> Outline::scan(std::string_view s, bool whole) {
    const std::size_t n = s.size();
    auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };
    auto skipSpace = [&](std::size_t& i) {
        while (i < n && isSpace(s[i])) ++i;
    };
    std::size_t i = m_at;
    // Of a growing text, a construct that ends near the end may read
    // otherwise once the text is whole: the scan stops before it. So does a
    // refusal decided there, or by what the text does not hold yet.
    const auto cut = [&](std::size_t past) { return !whole && past + kWholeTail > n; };
    const auto refuse = [&](Problem problem) -> std::optional<Problem> {
        if (cut(problem.foundAt())) return std::nullopt;
        return problem;
    };
    while (i < n) {
        const void* next = std::memchr(s.data() + i, '<', n - i);
        if (next == nullptr) break;
        const std::size_t tag = static_cast<std::size_t>(static_cast<const char*>(next) - s.data());
        i = tag + 1;
        const char c = at(i);
        if (isNameStart(c)) {
            const std::size_t name = i;
            while (i < n && isNameChar(s[i])) ++i;
            const std::size_t nameLength = i - name;
            bool empty = false;
            // Attributes: name, '=', a quoted value; white space before each name.
            for (bool first = true;; first = false) {
                const std::size_t before = i;
                skipSpace(i);
                const char d = at(i);
                if (d == '>') {
                    ++i;
                    break;
                }
                if (d == '/') {
                    if (at(i + 1) != '>') return refuse(Problem{i, "a malformed start tag", i + 1});
                    i += 2;
                    empty = true;
                    break;
                }
                if (!isNameStart(d) || (first && i == before)) return refuse(Problem{i, "a malformed start tag"});
                while (i < n && isNameChar(s[i])) ++i;
                skipSpace(i);
                if (at(i) != '=') return refuse(Problem{i, "a malformed attribute"});
                ++i;
                skipSpace(i);
                const char quote = at(i);
                if (quote != '"' && quote != '\'') return refuse(Problem{i, "a malformed attribute"});
                const void* close = std::memchr(s.data() + i + 1, quote, n - i - 1);
                if (close == nullptr) return refuse(Problem{i, "a malformed attribute", n});
                i = static_cast<std::size_t>(static_cast<const char*>(close) - s.data()) + 1;
                if (isNameStart(at(i))) return refuse(Problem{i, "a malformed attribute"});
            }
            if (cut(i)) return std::nullopt;
            if (size() >= UINT32_MAX - 1) return Problem{tag, "more elements than a document may hold"};
            if (nameLength >= (std::size_t{1} << 31)) return Problem{tag, "a name longer than a document may hold"};
            m_elements.push_back(Element{name, i, i, 0, static_cast<std::uint32_t>(nameLength), empty});
            if (empty) m_elements.back().end = static_cast<std::uint32_t>(size());
            else m_open.push_back(static_cast<std::uint32_t>(size() - 1));
            m_at = i;
        } else if (c == '/') {
            ++i;
            if (m_open.empty()) return refuse(Problem{i, "an end tag without its start tag"});
            Element& e = element(m_open.back());
            const std::size_t name = i;
            while (i < n && isNameChar(s[i])) ++i;
            if (s.substr(name, i - name) != s.substr(e.name, e.nameLength))
                return refuse(Problem{name, "an end tag that does not match its start tag", i});
            skipSpace(i);
            if (at(i) != '>') return refuse(Problem{i, "a malformed end tag"});
            ++i;
            if (cut(i)) return std::nullopt;
            e.contentEnd = tag;
            e.end = static_cast<std::uint32_t>(size());
            m_open.pop_back();
            m_at = i;
        } else if (c == '?') {
            ++i;
            if (!isNameStart(at(i))) return refuse(Problem{i, "a malformed processing instruction"});
            const std::size_t stop = s.find("?>", i);
            if (stop == std::string_view::npos) return refuse(Problem{i, "a malformed processing instruction", n});
            i = stop + 2;
            if (cut(i)) return std::nullopt;
            m_at = i;
        } else if (s.compare(tag, 4, "<!--") == 0) {
            const std::size_t stop = s.find("-->", tag + 4);
            if (stop == std::string_view::npos) return refuse(Problem{tag, "an unterminated comment", n});
            i = stop + 3;
            if (cut(i)) return std::nullopt;
            m_at = i;
        } else if (s.compare(tag, 9, "<![CDATA[") == 0) {
            const std::size_t stop = s.find("]]>", tag + 9);
            if (stop == std::string_view::npos) return refuse(Problem{tag, "an unterminated CDATA section", n});
            i = stop + 3;
            if (cut(i)) return std::nullopt;
            m_at = i;
        } else {
            // Told from a comment or CDATA section by its first nine bytes.
            return refuse(Problem{tag, "an unrecognised tag", tag + 9});
        }
    }
    return std::nullopt;
}

void Outline::attributes(std::size_t node, Attributes& out) const {
    if (out.m_node == node) return;
    out.m_list.clear();
    out.m_decoded.clear();
    out.m_node = node;
    const std::string_view s = m_text;
    const Element& e = element(node);
    std::size_t i = e.name + e.nameLength;
    const ValueScan scan(s);
    bool anyDecoded = false;
    // The markup was checked when the outline was built.
    while (true) {
        while (isSpace(s[i])) ++i;
        if (s[i] == '>' || s[i] == '/') break;
        const std::size_t name = i;
        i = scan.nameEnd(i);
        const std::string_view attributeName(s.data() + name, i - name);
        while (s[i] != '=') ++i;
        ++i;
        while (isSpace(s[i])) ++i;
        const char quote = s[i++];
        const std::size_t value = i;
        bool decoded = false;
        i = scan.end(i, quote, decoded);
        const std::string_view raw(s.data() + value, i - value);
        ++i;
        if (decoded) {
            const std::size_t from = out.m_decoded.size();
            decode(raw, true, out.m_decoded);
            anyDecoded = true;
            // Pointed into the decoded text once that stops growing; till then
            // the text's first byte, where no value lies, marks it.
            out.m_list.push_back({attributeName, std::string_view(s.data(), out.m_decoded.size() - from)});
        } else {
            out.m_list.push_back({attributeName, raw});
        }
    }
    if (!anyDecoded) return;
    // The decoded values lie in the decoded text one after another.
    std::size_t from = 0;
    for (Attributes::Attribute& a : out.m_list) {
        if (a.value.data() != s.data()) continue;
        a.value = std::string_view(out.m_decoded.data() + from, a.value.size());
        from += a.value.size();
    }
}

void Outline::forgetBefore(std::size_t node) {
    // A thousand or more at a time: what follows (the elements outlined but
    // not read yet) is moved to the front.
    if (node <= m_base || node - m_base < 1024 || node > size()) return;
    for (const std::uint32_t open : m_open)
        if (open >= m_base && open < node) m_kept.emplace_back(open, m_elements[open - m_base]);
    m_elements.erase(m_elements.begin(), m_elements.begin() + static_cast<std::ptrdiff_t>(node - m_base));
    m_base = node;
}

const Outline::Element& Outline::kept(std::size_t node) const noexcept {
    for (const auto& [index, e] : m_kept)
        if (index == node) return e;
    return m_kept.front().second;  // not reached: only elements kept are asked for
}

std::size_t Outline::after(const Element& e) const noexcept {
    if (e.empty) return e.contentBegin;
    std::size_t i = e.contentEnd + 2 + e.nameLength;
    while (isSpace(m_text[i])) ++i;
    return i + 1;
}

std::string_view Outline::characterData(std::size_t from, std::size_t to) const {
    const std::string_view raw = m_text.substr(from, to - from);
    if (!needsDecoding(raw)) return raw;
    m_value.clear();
    decode(raw, false, m_value);
    return m_value;
}

}  // namespace qe::zero::io::text
