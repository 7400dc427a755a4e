#include "naming/NamingRuleParsing.hpp"

#include "fl/i18n.hpp"
#include "fl/utf16.hpp"

namespace Corvenna::Engine {
namespace {

using Parsing = krcg_identifiers::NamingRuleParsing;

std::u16string decimal(std::size_t n) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return digits;
}

std::u16string quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

std::u16string sentence(int kind, const std::u16string& rule, std::size_t position, std::size_t length) {
    const std::u16string at = u" at offset " + decimal(position) + u".";
    std::u16string part = Parsing::Segment{0, position, length}.toString(rule);
    switch (kind) {
        case Parsing::kEmptyRule: return u"The naming rule is empty.";
        case Parsing::kInvalidToken:
            return u"The naming rule " + quoted(rule) + u" holds the invalid token " + quoted(part) + at +
                   u" A token is $R, $N, $G, $U, $M, $C or $I.";
        case Parsing::kInvalidDecorator:
            return u"The naming rule " + quoted(rule) + u" holds the invalid decorator " + quoted(part) + at +
                   u" A decorator is [uc] or [lc].";
        case Parsing::kMalformedText: return u"The naming rule holds a lone UTF-16 surrogate" + at;
        case Parsing::kControlCharacter: return u"The naming rule holds a control character" + at;
        case Parsing::kInvalidCustomText:
            return u"The naming rule " + quoted(rule) + u" holds the invalid custom text " + quoted(part) + at;
        default:
            return u"The naming rule " + quoted(rule) + u" is invalid (error kind " +
                   decimal(static_cast<std::size_t>(kind < 0 ? 0 : kind)) + u").";
    }
}

}  // namespace

NamingRuleParsingError::NamingRuleParsingError(int errorKind, std::u16string rule, std::size_t position,
                                               std::size_t length)
    : m_errorKind(errorKind),
      m_rule(std::move(rule)),
      m_position(position),
      m_length(length),
      m_text(sentence(errorKind, m_rule, position, length)) {
    try {
        m_what = fl::i18n::to_string(m_text);
    } catch (const fl::i18n::conversion_error&) {
        // A rule that is no valid UTF-16 cannot be quoted in UTF-8.
        m_what = "The naming rule is invalid; its text is no valid UTF-16.";
    }
}

std::unique_ptr<foundation::core::except::IException> NamingRuleParsingError::clone() const {
    return std::make_unique<NamingRuleParsingError>(*this);
}

void NamingRuleParsingError::rethrow() const { throw *this; }

}  // namespace Corvenna::Engine

namespace krcg_identifiers {
namespace {

bool isTokenLetter(char16_t c) { return std::u16string_view(u"RNGUMCI").find(c) != std::u16string_view::npos; }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isCIdentifier(std::u16string_view text) {
    if (text.empty() || !(isAsciiLetter(text[0]) || text[0] == u'_')) return false;
    for (char16_t c : text)
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == u'_')) return false;
    return true;
}

using Segment = NamingRuleParsing::Segment;

// Reads one rule; parse() moves what it found into the result.
class Parser {
public:
    Parser(std::u16string_view text, bool identifierCustomText)
        : m_text(text), m_identifierCustomText(identifierCustomText) {}

    int errorKind = NamingRuleParsing::kNoError;
    Segment offending;
    std::vector<Segment> segments;

    bool run() {
        if (m_text.empty()) return fail(NamingRuleParsing::kEmptyRule, {NamingRuleParsing::kLiteral, 0, 0});
        if (std::size_t i = fl::utf16::findLoneSurrogate(m_text); i != std::u16string_view::npos)
            return fail(NamingRuleParsing::kMalformedText, {NamingRuleParsing::kLiteral, i, 1});
        for (std::size_t i = 0; i < m_text.size(); ++i)
            if (fl::utf16::isControl(m_text[i]))
                return fail(NamingRuleParsing::kControlCharacter, {NamingRuleParsing::kLiteral, i, 1});
        std::size_t i = 0;
        while (i < m_text.size()) {
            bool ok = m_text[i] == u'$' ? dollar(i) : literal(i);
            if (!ok) return false;
        }
        return true;
    }

private:
    bool literal(std::size_t& i) {
        std::size_t end = m_text.find(u'$', i);
        if (end == std::u16string_view::npos) end = m_text.size();
        segments.push_back({NamingRuleParsing::kLiteral, i, end - i});
        i = end;
        return true;
    }

    bool dollar(std::size_t& i) {
        if (i + 1 == m_text.size()) return fail(NamingRuleParsing::kInvalidToken, {NamingRuleParsing::kToken, i, 1});
        char16_t next = m_text[i + 1];
        if (isTokenLetter(next)) {
            segments.push_back({NamingRuleParsing::kToken, i, 2});
            i += 2;
            return i < m_text.size() && m_text[i] == u'[' ? decorator(i) : true;
        }
        if (next == u'(') return custom(i);
        // A surrogate pair after "$" belongs to the offending segment whole.
        std::size_t length = fl::utf16::isHighSurrogate(next) ? 3 : 2;
        return fail(NamingRuleParsing::kInvalidToken, {NamingRuleParsing::kToken, i, length});
    }

    bool decorator(std::size_t& i) {
        std::size_t close = m_text.find(u']', i);
        std::size_t end = close == std::u16string_view::npos ? m_text.size() : close + 1;
        Segment seg{NamingRuleParsing::kDecorator, i, end - i};
        std::u16string_view inner =
            close == std::u16string_view::npos ? std::u16string_view() : m_text.substr(i + 1, close - i - 1);
        if (inner != u"uc" && inner != u"lc") return fail(NamingRuleParsing::kInvalidDecorator, seg);
        segments.push_back(seg);
        i = end;
        return true;
    }

    bool custom(std::size_t& i) {
        std::size_t close = m_text.find(u')', i + 2);
        std::size_t end = close == std::u16string_view::npos ? m_text.size() : close + 1;
        Segment seg{NamingRuleParsing::kCustom, i, end - i};
        if (close == std::u16string_view::npos) return fail(NamingRuleParsing::kInvalidCustomText, seg);
        std::u16string_view inner = m_text.substr(i + 2, close - i - 2);
        if (inner.empty() || (m_identifierCustomText && !isCIdentifier(inner)))
            return fail(NamingRuleParsing::kInvalidCustomText, seg);
        segments.push_back(seg);
        i = end;
        return true;
    }

    bool fail(int kind, Segment seg) {
        errorKind = kind;
        offending = seg;
        return false;
    }

    std::u16string_view m_text;
    bool m_identifierCustomText;
};

}  // namespace

std::u16string NamingRuleParsing::Segment::toString(std::u16string_view rule) const {
    if (start >= rule.size()) return {};
    return std::u16string(rule.substr(start, length));
}

std::u16string NamingRuleParsing::Segment::toString(const char16_t* zeroTerminatedRule) const {
    return zeroTerminatedRule ? toString(std::u16string_view(zeroTerminatedRule)) : std::u16string();
}

std::unique_ptr<NamingRuleParsing::Result> NamingRuleParsing::parse(const char16_t* zeroTerminatedRule,
                                                                    bool identifierCustomText) {
    return parse(zeroTerminatedRule ? std::u16string_view(zeroTerminatedRule) : std::u16string_view(),
                 identifierCustomText);
}

std::unique_ptr<NamingRuleParsing::Result> NamingRuleParsing::parse(std::u16string_view rule,
                                                                    bool identifierCustomText) {
    auto result = std::make_unique<Result>();
    result->m_rule = rule;
    Parser parser(result->m_rule, identifierCustomText);
    parser.run();
    result->m_errorKind = parser.errorKind;
    result->m_offending = parser.offending;
    result->m_segments = std::move(parser.segments);
    if (parser.errorKind != kNoError)
        result->m_error = std::make_unique<Corvenna::Engine::NamingRuleParsingError>(
            parser.errorKind, result->m_rule, parser.offending.start, parser.offending.length);
    return result;
}

}  // namespace krcg_identifiers
