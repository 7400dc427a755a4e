#include "velmark/data/PropertyValidator.hpp"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

#include "fl/except.hpp"
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "fl/utf16.hpp"
#include "krsv/identifiers.hpp"
#include "naming/NamingRuleParsing.hpp"

namespace velmark::data {
namespace {

namespace msg = CorvennaCoderApp::data;
using foundation::core::except::throwMessage;
using krcg_identifiers::NamingRuleParsing;
using ParseResult = NamingRuleParsing::Result;

constexpr std::size_t kMaxNameLength = 64;

// Built on first use (thread-safe), read-only afterwards and released at
// unload; a function-local static cannot be read before it is filled, as a
// namespace-scope set could be by another load-time initialiser.
const std::set<std::u16string>& reservedWords() {
    static const std::set<std::u16string> words{u"None", u"Unresolved", u"Default", u"Auto", u"CorvennaGlobal"};
    return words;
}

// The property-less variant Unnamed(args...) for an empty property name,
// else Named(args..., propertyName).
template <class Named, class Unnamed, class... A>
[[noreturn]] void refuseForProperty(const std::u16string& propertyName, const A&... args) {
    if (propertyName.empty()) throwMessage(Unnamed(args...));
    throwMessage(Named(args..., propertyName));
}

[[noreturn]] void refuseEmpty(const std::u16string& propertyName) {
    refuseForProperty<msg::PropCannotBeEmpty, msg::PropValueCannotBeEmpty>(propertyName);
}

// Throws the message for a failed parse; returns for a valid one.
void reportNamingRuleError(const ParseResult& result, const std::u16string& rule, const std::u16string& propertyName) {
    const auto& offending = result.getOffendingSegment();
    switch (result.getErrorKind()) {
        case NamingRuleParsing::kNoError: return;
        case NamingRuleParsing::kEmptyRule: refuseEmpty(propertyName);
        case NamingRuleParsing::kInvalidToken:
            throwMessage(msg::InvalidToken(fl::i18n::to_string(offending.toString(rule)), propertyName));
        case NamingRuleParsing::kInvalidDecorator: throwMessage(msg::InvalidDecorator(offending.toString(rule)));
        case NamingRuleParsing::kInvalidCustomText:
            refuseForProperty<msg::InvalidCustomStr, msg::ValueInvalidCustomStr>(propertyName, rule);
        default:
            if (const auto* error = result.getError()) error->rethrow();
            throw Corvenna::Engine::NamingRuleParsingError(result.getErrorKind(), rule, offending.start,
                                                           offending.length);
    }
}

// The caller owns the result. The whole text is parsed: a NUL unit is refused
// by the parser rather than hiding the rest of the rule from the check.
std::unique_ptr<ParseResult> parseNamingRule(const std::u16string& rule, const std::u16string& propertyName,
                                             bool skipReport) {
    auto result = NamingRuleParsing::parse(std::u16string_view(rule), true);
    if (!skipReport && !result->isValid()) reportNamingRuleError(*result, rule, propertyName);
    return result;
}

// The 8-bit texts of the token segments, in rule order.
std::vector<std::string> tokenTexts(const ParseResult& result, const std::u16string& rule) {
    std::vector<std::string> tokens;
    for (const auto& segment : result.getSegments())
        if (segment.kind == NamingRuleParsing::kToken) tokens.push_back(fl::i18n::to_string(segment.toString(rule)));
    return tokens;
}

// The first token that is not allowed, or that repeats, ends the check.
void checkTokenList(const std::vector<std::string>& tokens, const TokenSet& allowed,
                    const std::u16string& propertyName) {
    TokenSet seen;
    for (const auto& token : tokens) {
        if (!allowed.contains(token)) throwMessage(msg::InvalidToken(token, propertyName));
        if (!seen.insert(token).second)
            refuseForProperty<msg::RepeatedToken, msg::ValueRepeatedToken>(propertyName, token);
    }
}

// Header and source names differ only in their extensions and messages.
template <class FileNameMessage, class ExtensionMessage>
void checkFileName(const std::u16string& value, std::initializer_list<std::u16string_view> extensions) {
    namespace fs = fl::filesystem;
    const std::u16string path = value.empty() ? std::u16string() : fs::detail::make_native_form(value, true);
    const std::u16string extension = fs::detail::extract_extension(path);
    if (fs::validate_pathname(value, fs::validation::kPlainFileName,
                              fl::i18n::character_handling_mode_context::default_mode) != 0)
        throwMessage(FileNameMessage(value));
    if (fs::detail::extract_stem(path).empty()) throwMessage(FileNameMessage(value));
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        throwMessage(ExtensionMessage(extension));
}

// The 8-bit form of a text that goes into generated source; a text that has
// none (a lone surrogate) is handed to `refuse`, which throws the rule's message.
template <class Refuse>
std::string generatedText(const std::u16string& text, const Refuse& refuse) {
    if (fl::utf16::findLoneSurrogate(text) != std::u16string_view::npos) refuse();
    return fl::i18n::to_string(text);
}

}  // namespace

bool isVarName(const std::u16string& text) {
    if (text.size() > kMaxNameLength) return false;
    if (!krsv::isValidVariableName(text)) return false;
    return !krsv::inIsKeyword(text);
}

void PropertyValidator::checkName(const std::u16string& value) const {
    if (value.size() > kMaxNameLength)
        throwMessage(msg::LengthExceedsMaximumLength(std::u16string(u"Name"),
                                                     fl::i18n::to_ustring(std::to_string(kMaxNameLength))));
    if (!isVarName(value)) throwMessage(msg::InvalidVarName(value));
    if (reservedWords().contains(value)) throwMessage(msg::InvalidUseOfReservedWord(value));
}

void PropertyValidator::checkHeader(const std::u16string& value) const {
    checkFileName<msg::InvalidHeaderFileName, msg::InvalidHeaderExtension>(value, {u"h"});
}

void PropertyValidator::checkSource(const std::u16string& value) const {
    checkFileName<msg::InvalidSourceFileName, msg::InvalidSourceExtension>(value, {u"c", u"cpp"});
}

void PropertyValidator::checkEmpty(const std::u16string& value, const std::u16string& propertyName) const {
    if (value.empty()) refuseEmpty(propertyName);
}

void PropertyValidator::checkRuleText(const std::u16string& value, const std::u16string& propertyName) const {
    if (fl::utf16::findLoneSurrogate(value) != std::u16string_view::npos ||
        std::any_of(value.begin(), value.end(), fl::utf16::isControl))
        throwMessage(msg::CannotSetValueForProperty(propertyName));
}

void PropertyValidator::checkNamingRuleDecorators(const std::u16string& rule) const {
    const std::u16string noProperty;
    auto result = parseNamingRule(rule, noProperty, true);
    reportNamingRuleError(*result, rule, noProperty);
}

void PropertyValidator::checkCustomStr(const std::u16string& rule, const std::u16string& propertyName) const {
    auto result = parseNamingRule(rule, propertyName, false);
    std::u16string built;
    for (const auto& segment : result->getSegments()) {
        if (segment.kind == NamingRuleParsing::kLiteral) built += segment.toString(rule);
        else if (segment.kind == NamingRuleParsing::kToken || segment.kind == NamingRuleParsing::kCustom) built += u'a';
    }
    if (!built.empty() && built.front() == u'_') built.front() = u'u';
    if (!isVarName(built))
        refuseForProperty<msg::InvalidCustomStr, msg::ValueInvalidCustomStr>(propertyName, fl::i18n::to_string(rule));
}

void PropertyValidator::checkTokens(const std::u16string& rule, const TokenSet& allowed,
                                    const std::u16string& propertyName) const {
    auto result = parseNamingRule(rule, propertyName, false);
    checkTokenList(tokenTexts(*result, rule), allowed, propertyName);
}

bool PropertyValidator::hasRequiredTokens(const std::u16string& rule, const TokenSet& required) const {
    // Parse errors are reported property-less even when the caller has a property name.
    auto result = parseNamingRule(rule, std::u16string(), false);
    const auto tokens = tokenTexts(*result, rule);
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return required.contains(t); });
}

void PropertyValidator::checkRequiredTokens(const std::u16string& rule, const TokenSet& required,
                                            const std::u16string& propertyName) const {
    if (hasRequiredTokens(rule, required)) return;
    std::string list;
    for (const auto& token : required) {
        if (!list.empty()) list += ", ";
        list += token;
    }
    refuseForProperty<msg::MissingRequiredToken, msg::ValueMissingRequiredToken>(propertyName,
                                                                                 fl::i18n::to_ustring(list));
}

void PropertyValidator::checkMemSecTokens(const std::u16string& text, const TokenSet& allowed,
                                          const std::u16string& propertyName) const {
    const std::string bytes = generatedText(text, [&] { throwMessage(msg::CannotSetValueForProperty(propertyName)); });
    const boost::regex token("[$].");
    std::vector<std::string> tokens;
    for (boost::sregex_iterator it(bytes.begin(), bytes.end(), token), end; it != end; ++it)
        tokens.push_back(it->str());
    checkTokenList(tokens, allowed, propertyName);
}

void PropertyValidator::checkMultipleOf8(std::uint32_t value, const std::u16string& propertyName) const {
    if (value % 8 != 0) throwMessage(msg::PropNotMultipleOfEight(propertyName, std::to_string(value)));
}

void PropertyValidator::checkCStyleComment(const std::u16string& value, const std::u16string& propertyName) const {
    const auto refuse = [&] { throwMessage(msg::PropNotCStyleComment(propertyName, value)); };
    const std::string bytes = generatedText(value, refuse);
    if (bytes.empty()) return;
    // Comments do not nest: each one ends at the first "*/" after its "/*",
    // and only white space may stand between two of them, since anything
    // else would reach the generated source as code.
    const std::string one = "/\\*[^*]*\\*+(?:[^/*][^*]*\\*+)*/";
    const boost::regex comments(one + "(?:[ \t\n\v\f\r]*" + one + ")*");
    if (!boost::regex_match(bytes, comments)) refuse();
}

}  // namespace velmark::data
