#pragma once
// Text work of the XML writer and reader: UTF-8 and UTF-16 transcoding,
// the escapes of "qe0/io/XmlFormat.hpp", the checks XML 1.0 asks of a
// document that the XML library does not make, and scalar text forms.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>

namespace qe::zero::io::text {

// ---- buffers ----

// Resizes a text that is about to be written through to `n` characters.
// Fresh memory of a large document costs more in page faults than in
// writing; where the system allows, it is asked for in large pages.
template <class Char>
void resizeForWriting(std::basic_string<Char>& text, std::size_t n);

// ---- transcoding ----

// Appends the UTF-8 form of well-formed UTF-16 text (no unpaired surrogate).
void appendUtf8(std::string& out, std::u16string_view in);
// UTF-8 to UTF-16; false for malformed UTF-8 (out is then unspecified).
bool toUtf16(std::string_view in, std::u16string& out);
// A whole UTF-16 document as UTF-8; the position of the first unpaired
// surrogate, or npos when the text is well formed.
std::size_t documentToUtf8(std::u16string_view in, std::string& out);

// ---- values ----

// Whether a value holds a character XML 1.0 cannot hold (then it is written
// in the escaped form).
bool needsEscape(std::u16string_view value) noexcept;
bool needsEscape(std::string_view bytes) noexcept;
// The escaped form: "\\", "\uXXXX" (String) or "\xHH" (StdString), as XML character data.
void appendEscaped(std::string& out, std::u16string_view value);
void appendEscaped(std::string& out, std::string_view bytes);
// Reads the escaped form back from decoded character data; false for an
// unknown or truncated escape or malformed UTF-8.
bool unescape(std::string_view text, std::u16string& out);
bool unescape(std::string_view text, std::string& out);

// ---- documents ----

struct Problem {
    std::size_t offset;
    const char* what;  // what is wrong, as a phrase
    // Past the offset, where a reading of the text in order first knows of
    // it: what decides it (the end of the text for a construct never ended).
    std::size_t decidedAt = 0;
    std::size_t foundAt() const noexcept { return offset > decidedAt ? offset : decidedAt; }
};
// Of the first problem of a document's characters and the first of its
// markup, the one a reading of the text in order meets first; the
// characters' where both are found at one place.
const std::optional<Problem>& firstProblem(const std::optional<Problem>& characters,
                                           const std::optional<Problem>& markup) noexcept;
// What the XML library lets through although XML 1.0 forbids it: malformed
// UTF-8, raw control characters and non-characters, character references to
// characters XML cannot hold, references to undefined entities, document
// type declarations. Comments, CDATA sections and processing instructions
// are checked for their characters only.
std::optional<Problem> checkDocument(std::string_view utf8) noexcept;
// The same check made ahead while the text grows at its end: grown() after
// each growth checks what the text holds whole so far; finish() of the whole
// text (the grown text, its bytes unchanged) gives what checkDocument gives.
class DocumentCheck {
public:
    void grown(std::string_view textSoFar) noexcept;
    // Gives the same again when called once more.
    std::optional<Problem> finish(std::string_view text) noexcept;
    // The length of the text checked whole so far, without a problem.
    std::size_t checked() const noexcept { return m_problem ? 0 : m_at; }
    // The problem found so far; finish() gives it too.
    const std::optional<Problem>& problem() const noexcept { return m_problem; }

private:
    std::size_t m_at = 0;       // every construct before it is checked
    std::size_t m_retryAt = 0;  // the size at which a cut construct is tried again
    std::optional<Problem> m_problem;
};
// 1-based line of a byte offset.
std::size_t lineOf(std::string_view buffer, std::size_t offset) noexcept;
// Whether the text is an XML name without colon.
bool isNCName(std::string_view utf8) noexcept;

// ---- scalars ----

void appendUuid(std::string& out, const boost::uuids::uuid& uuid);
// Exactly 36 characters of 8-4-4-4-12 hexadecimal text (either case).
bool parseUuid(std::string_view text, boost::uuids::uuid& uuid) noexcept;
template <class N>
bool parseNumber(std::string_view text, N& value) noexcept;

}  // namespace qe::zero::io::text
