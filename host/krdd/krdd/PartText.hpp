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

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace krdd {

// nullopt when the text holds a lone surrogate (it could not be read back).
std::optional<std::string> encodePartText(std::u16string_view text);
// nullopt when the bytes are not well-formed text in any of the accepted forms.
std::optional<std::u16string> decodePartText(std::string_view bytes);

// The bytes encodePartText gives, from the text handed over in pieces of any
// size (a surrogate pair may be cut between two), handed on to `bytes` in
// order and in pieces, so that a large text need not be held whole in either
// form. The form is chosen once the text's start shows it. After a false from
// feed or finish the text holds a lone surrogate and the bytes handed on hold
// no meaning.
class PartTextEncoder {
public:
    explicit PartTextEncoder(std::function<void(std::string_view)> bytes);
    bool feed(std::u16string_view piece);
    bool finish();

private:
    enum class Form { Unknown, Utf16LE, Utf8 };
    void begin();
    void encode(std::u16string_view piece);
    void flush();

    std::function<void(std::string_view)> m_bytes;
    Form m_form = Form::Unknown;
    std::u16string m_head;  // the first units, until the form is known
    std::string m_pending;  // bytes not yet handed on
    char16_t m_high = 0;    // a high surrogate waiting for its low half
    bool m_ok = true;
};

// The UTF-8 form of the text decodePartText gives, from the bytes handed over
// in pieces of any size, so that a large part need not be held whole in
// either form. After a false from feed or finish the bytes are not text and
// `out` holds no meaning.
class PartTextToUtf8 {
public:
    // `expected`: the number of bytes to come, if known (only a hint for room).
    // `moving`, when given, is called before out's buffer moves or bytes of
    // it already decoded change.
    PartTextToUtf8(std::string& out, std::uint64_t expected = 0, std::function<void()> moving = {});
    bool feed(std::string_view piece);
    bool finish();
    // The text decoded so far; finish() keeps these bytes as they are.
    std::string_view decoded() const { return std::string_view(m_out.data(), m_used); }
    // After a false from feed, the text before the bytes that are not text.
    std::string_view decodedWell() const { return decoded().substr(0, m_form == Form::Utf8 ? m_checked : m_used); }

private:
    enum class Form { Unknown, Utf16LE, Utf16BE, Utf8 };
    void begin(Form form, std::size_t mark);
    void feedUtf16(std::string_view piece);
    void feedUtf8(std::string_view piece);
    void put(char32_t c);
    // out resized to `n` bytes, `moving` told first when that moves it.
    void resizeOut(std::size_t n);

    std::string& m_out;
    std::uint64_t m_expected;
    std::function<void()> m_moving;
    Form m_form = Form::Unknown;
    std::string m_head;         // the first bytes, until the form is known
    std::string m_carry;        // a byte of a UTF-16 unit cut by the piece's end
    char16_t m_high = 0;        // a high surrogate waiting for its low half
    std::size_t m_used = 0;     // bytes of m_out that are text (the rest is room)
    std::size_t m_checked = 0;  // UTF-8: bytes of m_out checked so far
    bool m_ok = true;
};

}  // namespace krdd
