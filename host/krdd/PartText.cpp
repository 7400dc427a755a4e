/*
 * Turns part text from UTF-16 into the bytes stored in a package and back, whole or piece by
 * piece. PartTextEncoder holds back the start of the text until it can tell whether an XML
 * declaration asks for UTF-16, then encodes into a buffer that it passes on in blocks;
 * encodePartText runs it over a whole text. decodePartText and PartTextToUtf8 go the other way and
 * pick the form by the byte order mark. State kept between pieces lets a character be cut
 * anywhere, so the last feed() has to be followed by finish(), which rejects what is still half
 * open.
 */
#include "krdd/PartText.hpp"

#include <bit>
#include <cstring>

#include <boost/locale/utf.hpp>

#include "fl/i18n.hpp"

namespace krdd {
namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A high surrogate has to be followed at once by a low one. D83D DE00 passes as one pair, while
// DE00 alone, or D83D at the end, counts as lone.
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
    // The white space test keeps out xml-stylesheet, a different instruction that starts with the
    // same letters. The size test comes before it so that the index stays inside the text.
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
    // Compares just the first six characters, so UTF-16LE and utf-16be match as well.
    for (std::size_t k = 0; k < kUtf16.size(); ++k) {
        if (lowerAscii(value[k]) != kUtf16[k]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> encodePartText(std::u16string_view text) {
    std::string out;
    // Enough for UTF-16 with its mark or for ASCII text; 10 units of three-byte characters need 30
    // bytes, more than the 23 reserved, and the string grows.
    out.reserve(2 * text.size() + 3);
    PartTextEncoder encoder([&](std::string_view bytes) { out.append(bytes); });
    if (!encoder.feed(text) || !encoder.finish()) return std::nullopt;
    return out;
}

PartTextEncoder::PartTextEncoder(std::function<void(std::string_view)> bytes) : m_bytes(std::move(bytes)) {}

bool PartTextEncoder::feed(std::u16string_view piece) {
    if (!m_ok || piece.empty()) return m_ok;
    if (m_form == Form::Unknown) {
        m_head.append(piece);
        // The form is known once the start cannot begin a declaration, or the
        // declaration has ended (its end is the text's first "?>").
        constexpr std::u16string_view kOpen = u"<?xml";
        const std::u16string_view head = m_head;
        // A text whose first unit is not the opening bracket is settled at once; one that begins
        // like a declaration is held whole in m_head until the declaration's end has come.
        const bool undecided = head.size() <= kOpen.size()
                                   ? kOpen.substr(0, head.size()) == head
                                   : head.substr(0, kOpen.size()) == kOpen && isXmlSpace(head[kOpen.size()]) &&
                                         head.find(u"?>") == std::u16string_view::npos;
        if (undecided) return true;
        begin();
        return m_ok;
    }
    encode(piece);
    return m_ok;
}

// Settles a text too short to decide, and fails when the last unit was a high surrogate. Blocks
// may have been passed on before a failure, so the bytes received count only once this returns
// true.
bool PartTextEncoder::finish() {
    if (m_ok && m_form == Form::Unknown) begin();
    if (m_high != 0) m_ok = false;
    if (m_ok) flush();
    return m_ok;
}

void PartTextEncoder::begin() {
    // Whatever byte order the declaration names, UTF-16 is written little-endian, and the mark
    // tells the reader so.
    m_form = declaresUtf16(m_head) ? Form::Utf16LE : Form::Utf8;
    if (m_form == Form::Utf16LE) m_pending.append("\xFF\xFE");
    // Reading drops one leading mark: a text that begins with one gets another.
    else if (!m_head.empty() && m_head.front() == u'\xFEFF') m_pending.append("\xEF\xBB\xBF");
    const std::u16string head = std::move(m_head);
    m_head.clear();
    encode(head);
}

void PartTextEncoder::encode(std::u16string_view piece) {
    // The buffer is tested against this size after a run without surrogates, not after a pair, so
    // a block can be larger than 65536 bytes.
    constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    const bool utf16 = m_form == Form::Utf16LE;
    auto putUnit = [&](char16_t u) {
        m_pending.push_back(static_cast<char>(u & 0xFF));
        m_pending.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    std::size_t i = 0;
    while (m_ok && i < piece.size()) {
        const char16_t u = piece[i];
        // The high half may come from the previous piece, which is why it is kept in a member.
        if (m_high != 0) {
            if (!isLow(u)) {
                m_ok = false;
                return;
            }
            if (utf16) {
                putUnit(m_high);
                putUnit(u);
            } else {
                // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600 (all
                // hex), written as F0 9F 98 80.
                const char32_t c = 0x10000 + ((static_cast<char32_t>(m_high) - 0xD800) << 10) + (u - 0xDC00);
                m_pending.push_back(static_cast<char>(0xF0 | (c >> 18)));
                m_pending.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                m_pending.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                m_pending.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            m_high = 0;
            ++i;
            continue;
        }
        if (isHigh(u)) {
            m_high = u;
            ++i;
            continue;
        }
        if (isLow(u)) {
            m_ok = false;
            return;
        }
        // A run of units without surrogates, copied at once.
        std::size_t run = i + 1;
        while (run < piece.size() && (piece[run] < 0xD800 || piece[run] > 0xDFFF)) ++run;
        const std::u16string_view units = piece.substr(i, run - i);
        if (utf16) {
            const std::size_t at = m_pending.size();
            m_pending.resize(at + 2 * units.size());
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(m_pending.data() + at, units.data(), 2 * units.size());  // already in this order
            } else {
                char* to = m_pending.data() + at;
                for (char16_t c : units) {
                    *to++ = static_cast<char>(c & 0xFF);
                    *to++ = static_cast<char>((c >> 8) & 0xFF);
                }
            }
        } else {
            // Surrogates were kept out of the run, so three bytes are the longest form here:
            // U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
            for (const char16_t c : units) {
                if (c < 0x80) {
                    m_pending.push_back(static_cast<char>(c));
                } else if (c < 0x800) {
                    m_pending.push_back(static_cast<char>(0xC0 | (c >> 6)));
                    m_pending.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                } else {
                    m_pending.push_back(static_cast<char>(0xE0 | (c >> 12)));
                    m_pending.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                    m_pending.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                }
            }
        }
        i = run;
        if (m_pending.size() >= kFlushAt) flush();
    }
}

// The view passed on is valid during the call alone, since the buffer is emptied and reused after
// it.
void PartTextEncoder::flush() {
    if (m_pending.empty()) return;
    m_bytes(m_pending);
    m_pending.clear();
}

std::optional<std::u16string> decodePartText(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        // The mark is two bytes, so an odd size means a unit cut in half. For 6 bytes the text has
        // 6 / 2 - 1 = 2 units; a mark alone gives an empty text.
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

// out has to outlive this object and may be longer than the text while pieces come: m_used counts
// the bytes written, and finish() cuts the rest off.
PartTextToUtf8::PartTextToUtf8(std::string& out, std::uint64_t expected, std::function<void()> moving)
    : m_out(out), m_expected(expected), m_moving(std::move(moving)) {
    m_out.clear();
}

void PartTextToUtf8::resizeOut(std::size_t n) {
    // Called while the old memory still holds the text, before the resize moves it.
    if (n > m_out.capacity() && m_moving) m_moving();
    m_out.resize(n);
}

void PartTextToUtf8::begin(Form form, std::size_t mark) {
    m_form = form;
    // Mostly ASCII: about a byte per unit of UTF-16, and a little more for a
    // few longer characters, so that the text seldom moves on the way; as
    // many bytes as came for UTF-8.
    const std::uint64_t room = form == Form::Utf8 ? m_expected : m_expected / 2 + m_expected / 64;
    // expected is a hint for the room: 6400 bytes of UTF-16 reserve 3200 + 100 + 16, and a longer
    // text still fits by growing.
    if (room > 0) m_out.reserve(static_cast<std::size_t>(room) + 16);
    const std::string head = std::move(m_head);
    m_head.clear();
    if (form == Form::Utf8) {
        feedUtf8(std::string_view(head).substr(mark));
    } else {
        // When feed() has decided the form, the head has three bytes and the mark two, so the
        // third, half a unit, waits in m_carry for the next piece.
        feedUtf16(std::string_view(head).substr(mark));
    }
}

bool PartTextToUtf8::feed(std::string_view piece) {
    if (!m_ok || piece.empty()) return m_ok;
    if (m_form == Form::Unknown) {
        // Three bytes tell every form apart (two for UTF-16, three for the UTF-8 mark).
        const std::size_t take = std::min<std::size_t>(3 - m_head.size(), piece.size());
        m_head.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (m_head.size() < 3) return true;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_head[i]); };
        if (byte(0) == 0xFF && byte(1) == 0xFE) {
            begin(Form::Utf16LE, 2);
        } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
            begin(Form::Utf16BE, 2);
        } else {
            begin(Form::Utf8, byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0);
        }
        if (!m_ok || piece.empty()) return m_ok;
    }
    if (m_form == Form::Utf8) {
        feedUtf8(piece);
    } else {
        feedUtf16(piece);
    }
    return m_ok;
}

bool PartTextToUtf8::finish() {
    if (m_ok && m_form == Form::Unknown) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_head[i]); };
        // Fewer than three bytes came in all. A UTF-16 mark on its own is an empty text; anything
        // else is taken as UTF-8.
        const bool marked16 =
            m_head.size() == 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF));
        begin(marked16 ? (byte(0) == 0xFF ? Form::Utf16LE : Form::Utf16BE) : Form::Utf8, marked16 ? 2 : 0);
    }
    // A unit cut in half, a surrogate without its partner or a cut sequence.
    if (!m_carry.empty() || m_high != 0 || (m_form == Form::Utf8 && m_checked != m_used)) m_ok = false;
    // A failure empties the text, so the callback runs before that as well.
    if (!m_ok && m_moving) m_moving();
    m_out.resize(m_ok ? m_used : 0);
    return m_ok;
}

void PartTextToUtf8::put(char32_t c) {
    // A little room at a time: the string's capacity grows geometrically by itself.
    if (m_out.size() < m_used + 4) resizeOut(m_used + 4 + 256);
    m_used += fl::i18n::encodeUtf8(c, m_out.data() + m_used);
}

void PartTextToUtf8::feedUtf16(std::string_view piece) {
    if (piece.empty()) return;
    const bool little = m_form == Form::Utf16LE;
    auto unit = [&](unsigned char a, unsigned char b) {
        const auto u = static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
        if (m_high != 0) {
            if (!isLow(u)) {
                m_ok = false;
                return;
            }
            put(0x10000 + ((static_cast<char32_t>(m_high) - 0xD800) << 10) + (u - 0xDC00));
            m_high = 0;
        } else if (isHigh(u)) {
            m_high = u;
        } else if (isLow(u)) {
            m_ok = false;
        } else if (u < 0x80 && m_used < m_out.size()) {
            m_out[m_used++] = static_cast<char>(u);
        } else {
            put(u);
        }
    };
    std::size_t i = 0;
    if (!m_carry.empty()) {
        // Joins the byte left from the last piece with the first of this one; the loop then starts
        // at index 1.
        unit(static_cast<unsigned char>(m_carry[0]), static_cast<unsigned char>(piece[0]));
        m_carry.clear();
        i = 1;
    }
    // Room for the piece's ASCII units at once; longer forms make their own.
    // Only the piece's room: zeroing the whole reserve at once would write
    // the text's memory twice, the second time long out of cache.
    const std::size_t units = (piece.size() - i) / 2;
    if (m_out.size() < m_used + units) resizeOut(m_used + units);
    while (m_ok && i + 1 < piece.size()) {
        // Runs of ASCII units of UTF-16LE at once, the common case.
        if (std::endian::native == std::endian::little && little && m_high == 0) {
            // With a high surrogate pending this path is skipped, because unit() has to see the
            // next unit to pair or reject it.
            const std::size_t room = m_out.size() - m_used;
            const std::size_t ascii =
                fl::i18n::narrowAscii(piece.data() + i, std::min((piece.size() - i) / 2, room), m_out.data() + m_used);
            m_used += ascii;
            i += 2 * ascii;
            if (i + 1 >= piece.size()) break;
        }
        unit(static_cast<unsigned char>(piece[i]), static_cast<unsigned char>(piece[i + 1]));
        i += 2;
    }
    if (m_ok && i < piece.size()) m_carry.assign(1, piece[i]);
}

// Keeps m_checked at the end of the last whole sequence. When a piece ends in E2 82, it stays
// before E2, and the next piece, starting with AC, has the whole sequence decoded from there. If
// nothing follows, finish() finds m_checked short of m_used and fails.
void PartTextToUtf8::feedUtf8(std::string_view piece) {
    // Kept as it comes and checked with the same rules as decodePartText; a
    // sequence cut by the piece's end is checked once the rest has come.
    resizeOut(m_used + piece.size());
    std::memcpy(m_out.data() + m_used, piece.data(), piece.size());
    m_used = m_out.size();
    const char* at = m_out.data() + m_checked;
    const char* const end = m_out.data() + m_used;
    while (at != end) {
        if (static_cast<unsigned char>(*at) < 0x80) {
            ++at;
            continue;
        }
        const char* const start = at;
        const auto c = boost::locale::utf::utf_traits<char>::decode(at, end);
        if (c == boost::locale::utf::incomplete) {
            // decode() may have moved past the bytes it looked at; going back lets the next piece
            // complete them.
            at = start;
            break;
        }
        if (c == boost::locale::utf::illegal) {
            m_checked = static_cast<std::size_t>(start - m_out.data());
            m_ok = false;
            return;
        }
    }
    m_checked = static_cast<std::size_t>(at - m_out.data());
}

}  // namespace krdd
