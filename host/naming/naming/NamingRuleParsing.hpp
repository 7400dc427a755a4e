#pragma once
// Naming rules: templates from which the code generator forms identifiers and
// file names, such as "get_$N$M" or "$N.h". The parser cuts a rule into
// segments; it does not expand them.
//
// Grammar, over UTF-16 code units (positions and lengths count units):
//
//   rule      = item { item }
//   item      = token [ decorator ] | custom | literal
//   token     = "$" ( "R" | "N" | "G" | "U" | "M" | "C" | "I" )   segment kind 1
//   decorator = "[" ( "uc" | "lc" ) "]"                           segment kind 3
//   custom    = "$(" text ")"                                     segment kind 2
//   literal   = a longest run of characters other than "$"        segment kind 0
//
// - A decorator stands directly after a token and changes the case of the
//   token's text ("uc" upper, "lc" lower). A "[" anywhere else is literal.
// - A custom segment names text that the code generator supplies; checks of
//   a generated identifier count it like a token. Its text is everything up
//   to the first ")". With identifierCustomText (the flag of parse) that text
//   must be a C identifier: an ASCII letter or "_", then ASCII letters,
//   digits and "_"; without it, any non-empty text.
// - Literal text may hold any other character ("." "_" " " non-ASCII ...);
//   whether it suits an identifier or a file name is the caller's check.
//
// Errors, by kind. The text is first checked for kinds 4 and 5 as a whole,
// then read from left to right; the first error ends the parse.
//   1 empty rule: a null pointer or "".
//   2 invalid token: "$" followed by anything but a token letter or "(", or
//     ending the rule. Offending segment: the "$" and the character after it.
//   3 invalid decorator: a "[" after a token that does not open "[uc]" or
//     "[lc]". Offending segment: from the "[" to the first "]", or to the end.
//   4 malformed text: a lone surrogate. Offending segment: that unit.
//   5 control character: U+0001..U+001F, U+007F..U+009F, and U+0000 inside a
//     rule given as a view. Offending: that unit.
//   7 invalid custom text: "$(" with no ")", an empty text, or (with
//     identifierCustomText) a text that is no C identifier. Offending
//     segment: from "$(" to the ")" or to the end.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fl/except.hpp"

namespace krcg_identifiers {
class NamingRuleParsing;
}

namespace Corvenna::Engine {

// The parser's own report of a failed parse; a foundation exception (not a
// message-identifier one: its wording is the parser's). what() is UTF-8.
class NamingRuleParsingError : public foundation::core::except::IException {
public:
    NamingRuleParsingError(int errorKind, std::u16string rule, std::size_t position, std::size_t length);

    int getErrorKind() const noexcept { return m_errorKind; }
    const std::u16string& getRule() const noexcept { return m_rule; }
    // The offending part of the rule: start and length in UTF-16 units.
    std::size_t getPosition() const noexcept { return m_position; }
    std::size_t getLength() const noexcept { return m_length; }
    // The sentence as UTF-16; what() gives the same in UTF-8.
    const std::u16string& getMessageText() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

    std::unique_ptr<foundation::core::except::IException> clone() const override;
    [[noreturn]] void rethrow() const override;

private:
    int m_errorKind;
    std::u16string m_rule;
    std::size_t m_position;
    std::size_t m_length;
    std::u16string m_text;
    std::string m_what;
};

}  // namespace Corvenna::Engine

namespace krcg_identifiers {

class NamingRuleParsing {
public:
    enum SegmentKind : int { kLiteral = 0, kToken = 1, kCustom = 2, kDecorator = 3 };
    enum ErrorKind : int {
        kNoError = 0,
        kEmptyRule = 1,
        kInvalidToken = 2,
        kInvalidDecorator = 3,
        kMalformedText = 4,
        kControlCharacter = 5,
        kInvalidCustomText = 7,
    };

    struct Segment {
        int kind = kLiteral;
        std::size_t start = 0;   // in UTF-16 units
        std::size_t length = 0;  // in UTF-16 units

        // The rule's units [start, start + length), cut at the rule's end; "" for a null rule.
        std::u16string toString(std::u16string_view rule) const;
        std::u16string toString(const char16_t* zeroTerminatedRule) const;
        bool operator==(const Segment&) const = default;
    };

    class Result {
    public:
        bool isValid() const noexcept { return m_errorKind == kNoError; }
        int getErrorKind() const noexcept { return m_errorKind; }
        // The segment that failed (kinds 2 to 7); a zero-length segment at 0 otherwise.
        const Segment& getOffendingSegment() const noexcept { return m_offending; }
        // Every segment in rule order when valid; those before the error otherwise.
        const std::vector<Segment>& getSegments() const noexcept { return m_segments; }
        // A copy of the parsed rule text.
        const std::u16string& getRule() const noexcept { return m_rule; }
        // The parser's own error for this rule; nullptr when the parse is valid.
        const Corvenna::Engine::NamingRuleParsingError* getError() const noexcept { return m_error.get(); }

    private:
        friend class NamingRuleParsing;
        int m_errorKind = kNoError;
        Segment m_offending;
        std::vector<Segment> m_segments;
        std::u16string m_rule;
        std::unique_ptr<Corvenna::Engine::NamingRuleParsingError> m_error;
    };

    // Parses a zero-terminated rule (null reads as ""); never throws but for
    // memory exhaustion. The caller owns the result.
    static std::unique_ptr<Result> parse(const char16_t* zeroTerminatedRule, bool identifierCustomText);
    // Parses every unit of rule: a NUL unit does not end it but is a control
    // character (kind 5), so no part of a stored text escapes the parse.
    static std::unique_ptr<Result> parse(std::u16string_view rule, bool identifierCustomText);
};

}  // namespace krcg_identifiers
