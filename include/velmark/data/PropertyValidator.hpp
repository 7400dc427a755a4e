#pragma once
// The rule library that the about-to-set hooks of every entry kind share.
//
// Every check is const and keeps nothing: it returns normally when the value
// may be set and otherwise throws a message exception of catalog
// "CorvennaCoderApp:data" (catch it as
// foundation::core::except::IMsgIDException). Only the first failing test of
// a check is reported. The hooks run before a setter opens its transaction,
// so a refused value leaves the element as it was.
//
// Texts under check are UTF-16 and their lengths count UTF-16 units. Token
// texts are 8-bit (UTF-8). A property name names the property in the
// messages; the empty name selects the property-less message variants
// ("PropValueCannotBeEmpty", "ValueInvalidCustomStr", "ValueRepeatedToken",
// "ValueMissingRequiredToken").
//
// Naming-rule checks parse the rule with the naming-rule parser. A parse
// error of kind 1 (empty), 2 (invalid token), 3 (invalid decorator) or 7
// (invalid custom text) gives the message the check's property name selects;
// any other kind (a control character, NUL included, or a lone surrogate)
// throws the parser's own Corvenna::Engine::NamingRuleParsingError, so the
// hooks of naming rules call checkRuleText first.

#include <cstdint>
#include <set>
#include <string>

#include "velmark/export.hpp"

namespace velmark::data {

// Token sets in byte-wise order, e.g. {"$N", "$R"}; always the caller's.
using TokenSet = std::set<std::string>;

// True when text is at most 64 units long, an identifier of the numeric
// environment and none of its keywords.
VELMARK_API bool isVarName(const std::u16string& text);

class VELMARK_API PropertyValidator {
public:
    // Entry names. In this order: more than 64 units gives
    // "LengthExceedsMaximumLength" ("Name", "64") even for a non-identifier;
    // no isVarName gives "InvalidVarName" (value), so a keyword never reaches
    // the next test; a reserved word ("None", "Unresolved", "Default", "Auto",
    // "CorvennaGlobal", exact case) gives "InvalidUseOfReservedWord" (value).
    void checkName(const std::u16string& value) const;

    // A plain file name with a non-empty stem and extension "h" (case
    // included). Not a plain file name (the empty text too) or an empty stem:
    // "InvalidHeaderFileName" (value); another extension, none included:
    // "InvalidHeaderExtension" (extension without dot). "$N.h" passes.
    void checkHeader(const std::u16string& value) const;

    // As checkHeader with extension "c" or "cpp", and the keys
    // "InvalidSourceFileName" and "InvalidSourceExtension".
    void checkSource(const std::u16string& value) const;

    // An empty value gives "PropCannotBeEmpty" (propertyName), or
    // "PropValueCannotBeEmpty" without arguments when propertyName is empty.
    void checkEmpty(const std::u16string& value, const std::u16string& propertyName) const;

    // A rule, or a name made from one, that holds a lone surrogate or a
    // control character (NUL included), which no generated name can carry,
    // gives "CannotSetValueForProperty" (propertyName).
    void checkRuleText(const std::u16string& value, const std::u16string& propertyName) const;

    // The rule must parse; every parse error is reported property-less.
    void checkNamingRuleDecorators(const std::u16string& rule) const;

    // The rule's literal text with each token and custom segment replaced by
    // "a" (and a leading "_" by "u") must pass isVarName, else
    // "InvalidCustomStr" (rule as 8-bit, propertyName) or
    // "ValueInvalidCustomStr" (rule as 8-bit).
    void checkCustomStr(const std::u16string& rule, const std::u16string& propertyName) const;

    // Each token of the rule, in rule order, must be allowed and appear once:
    // "InvalidToken" (token, propertyName) comes first, then "RepeatedToken"
    // (token, propertyName) or "ValueRepeatedToken" (token). Custom segments
    // and decorators are no tokens here.
    void checkTokens(const std::u16string& rule, const TokenSet& allowed, const std::u16string& propertyName) const;

    // True when at least one required token occurs in the rule; an empty set
    // gives false. A parse error is reported property-less.
    bool hasRequiredTokens(const std::u16string& rule, const TokenSet& required) const;

    // Refuses when hasRequiredTokens is false with "MissingRequiredToken"
    // (all required tokens in set order joined by ", ", propertyName) or
    // "ValueMissingRequiredToken" (that list).
    void checkRequiredTokens(const std::u16string& rule, const TokenSet& required,
                             const std::u16string& propertyName) const;

    // Statement text: every non-overlapping "$" and the 8-bit unit after it
    // (any unit, "$" and line breaks included) is a token, checked as by
    // checkTokens; a trailing lone "$" is none. The text is not parsed as a
    // naming rule. A text that is no well-formed UTF-16, which has no 8-bit
    // form, gives "CannotSetValueForProperty" (propertyName).
    void checkMemSecTokens(const std::u16string& text, const TokenSet& allowed,
                           const std::u16string& propertyName) const;

    // A value not divisible by 8 gives "PropNotMultipleOfEight" (propertyName,
    // value as 8-bit decimal); 0 passes.
    void checkMultipleOf8(std::uint32_t value, const std::u16string& propertyName) const;

    // The empty text, or C comments one after the other with nothing but
    // white space between them, the first at the start and the last at the
    // end of the text (a comment ends at the first "*/" after its "/*");
    // else, and for a text that is no well-formed UTF-16,
    // "PropNotCStyleComment" (propertyName, value).
    void checkCStyleComment(const std::u16string& value, const std::u16string& propertyName) const;
};

}  // namespace velmark::data
