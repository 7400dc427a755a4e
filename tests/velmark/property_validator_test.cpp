#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "naming/NamingRuleParsing.hpp"
#include "velmark/data/PropertyValidator.hpp"

using namespace std::string_literals;
using foundation::core::except::IMsgIDException;
using foundation::core::except::Message;
using foundation::core::except::MessageArgument;
using velmark::data::isVarName;
using velmark::data::PropertyValidator;
using velmark::data::TokenSet;
namespace msg = CorvennaCoderApp::data;

namespace {

// nullopt: the check passed; otherwise the message it refused with.
using Outcome = std::optional<Message>;

Outcome outcomeOf(const std::function<void()>& check) {
    try {
        check();
        return std::nullopt;
    } catch (const IMsgIDException& e) {
        return e.getMessage();
    }
}

std::string escaped8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string escaped16(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// Catalog, key and each argument with its width: "text" is 8-bit, u"text" UTF-16,
// so a comparison of two descriptions also compares the argument widths.
std::string describe(const Outcome& outcome) {
    if (!outcome) return "passes";
    std::string out = outcome->id().toString() + "(";
    bool first = true;
    for (const MessageArgument& arg : outcome->arguments()) {
        if (!first) out += ", ";
        first = false;
        if (std::holds_alternative<std::u16string>(arg)) out += "u\"" + escaped16(std::get<std::u16string>(arg)) + "\"";
        else out += "\"" + escaped8(std::get<std::string>(arg)) + "\"";
    }
    return out + ")";
}

const Outcome kPasses = std::nullopt;

std::u16string repeated(char16_t c, std::size_t n) { return std::u16string(n, c); }

std::u16string withUnit(std::u16string before, char16_t unit, std::u16string_view after) {
    before += unit;
    before += after;
    return before;
}

const PropertyValidator kValidator;

// A text checked once with a property name and once without, for the checks
// whose messages come in both variants.
struct PropertyCase {
    std::u16string text;
    Outcome named;
    Outcome unnamed;
};

using TextCheck = std::function<void(const std::u16string& text, const std::u16string& property)>;

void expectBothVariants(const std::vector<PropertyCase>& cases, const std::u16string& property,
                        const TextCheck& check) {
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped16(c.text));
        EXPECT_EQ(describe(outcomeOf([&] { check(c.text, property); })), describe(c.named));
        EXPECT_EQ(describe(outcomeOf([&] { check(c.text, u""); })), describe(c.unnamed));
    }
}

}  // namespace

// --- identifiers and entry names ----------------------------------------

TEST(IsVarName, accepts_identifiers_of_at_most_64_units_that_are_no_keywords) {
    struct Case {
        std::u16string text;
        bool expected;
    };
    const Case cases[] = {
        {u"a", true},
        {u"A1_b", true},
        {repeated(u'a', 64), true},
        {repeated(u'a', 65), false},
        {u"", false},
        {u"1a", false},
        {u"_a", false},
        {u"a-b", false},
        {u"a b", false},
        {u"\u00e9t\u00e9", false},
        {u"end", false},
        {u"function", false},
        {u"End", true},
        {u"Auto", true},  // reserved words are checkName's business, not isVarName's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isVarName(c.text), c.expected) << escaped16(c.text);
    }
}

TEST(CheckName, tests_length_then_identifier_then_reserved_words) {
    const std::u16string emoji = u"\U0001F600";
    std::u16string thirtyThreeEmoji;
    for (int i = 0; i < 33; ++i) thirtyThreeEmoji += emoji;  // 33 characters, 66 units

    struct Case {
        std::u16string value;
        Outcome expected;
    };
    const Case cases[] = {
        {repeated(u'a', 64), kPasses},
        {u"x" + repeated(u'1', 63), kPasses},
        {repeated(u'a', 65), msg::LengthExceedsMaximumLength(u"Name"s, u"64"s)},
        // The length is tested first, so a long non-identifier still gets the length message.
        {repeated(u'-', 65), msg::LengthExceedsMaximumLength(u"Name"s, u"64"s)},
        {u"1" + repeated(u'a', 64), msg::LengthExceedsMaximumLength(u"Name"s, u"64"s)},
        {thirtyThreeEmoji, msg::LengthExceedsMaximumLength(u"Name"s, u"64"s)},
        {repeated(u'-', 64), msg::InvalidVarName(repeated(u'-', 64))},
        {u"1bad", msg::InvalidVarName(u"1bad"s)},
        {u"", msg::InvalidVarName(u""s)},
        {u"my name", msg::InvalidVarName(u"my name"s)},
        {emoji, msg::InvalidVarName(emoji)},
        // A keyword is no variable name before the reserved words are consulted.
        {u"for", msg::InvalidVarName(u"for"s)},
        {u"Auto", msg::InvalidUseOfReservedWord(u"Auto"s)},
        {u"None", msg::InvalidUseOfReservedWord(u"None"s)},
        {u"Unresolved", msg::InvalidUseOfReservedWord(u"Unresolved"s)},
        {u"Default", msg::InvalidUseOfReservedWord(u"Default"s)},
        {u"CorvennaGlobal", msg::InvalidUseOfReservedWord(u"CorvennaGlobal"s)},
        {u"auto", kPasses},
        {u"AUTO", kPasses},
        {u"none", kPasses},
        {u"Auto1", kPasses},
        {u"CorvennaGlobalX", kPasses},
        {u"ExportedGlobal", kPasses},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkName(c.value); })), describe(c.expected))
            << escaped16(c.value);
    }
}

// --- header and source file names -----------------------------------------

TEST(CheckHeaderAndSource, refuse_bad_file_names_before_bad_extensions) {
    struct Case {
        std::u16string value;
        Outcome header;
        Outcome source;
    };
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'.', u'h', 0};
    const Case cases[] = {
        {u"", msg::InvalidHeaderFileName(u""s), msg::InvalidSourceFileName(u""s)},
        {u"a.H", msg::InvalidHeaderExtension(u"H"s), msg::InvalidSourceExtension(u"H"s)},
        {u"a", msg::InvalidHeaderExtension(u""s), msg::InvalidSourceExtension(u""s)},
        {u"a.h", kPasses, msg::InvalidSourceExtension(u"h"s)},
        {u"$N.h", kPasses, msg::InvalidSourceExtension(u"h"s)},
        {u"a.c", msg::InvalidHeaderExtension(u"c"s), kPasses},
        {u"a.cpp", msg::InvalidHeaderExtension(u"cpp"s), kPasses},
        {u"a.C", msg::InvalidHeaderExtension(u"C"s), msg::InvalidSourceExtension(u"C"s)},
        {u"a.hpp", msg::InvalidHeaderExtension(u"hpp"s), msg::InvalidSourceExtension(u"hpp"s)},
        {u"a.CPP", msg::InvalidHeaderExtension(u"CPP"s), msg::InvalidSourceExtension(u"CPP"s)},
        {u"a.", msg::InvalidHeaderExtension(u""s), msg::InvalidSourceExtension(u""s)},
        {u"$N.c", msg::InvalidHeaderExtension(u"c"s), kPasses},
        {u"a.tar.h", kPasses, msg::InvalidSourceExtension(u"h"s)},
        {u"my file.h", kPasses, msg::InvalidSourceExtension(u"h"s)},
        {u"\u00e9t\u00e9.c", msg::InvalidHeaderExtension(u"c"s), kPasses},
        // An empty stem is no file name.
        {u".h", msg::InvalidHeaderFileName(u".h"s), msg::InvalidSourceFileName(u".h"s)},
        {u".c", msg::InvalidHeaderFileName(u".c"s), msg::InvalidSourceFileName(u".c"s)},
        // Not plain file names: the file-name message wins over the extension.
        {u"dir/a.h", msg::InvalidHeaderFileName(u"dir/a.h"s), msg::InvalidSourceFileName(u"dir/a.h"s)},
        {u"./a.c", msg::InvalidHeaderFileName(u"./a.c"s), msg::InvalidSourceFileName(u"./a.c"s)},
        {u"dir/a.H", msg::InvalidHeaderFileName(u"dir/a.H"s), msg::InvalidSourceFileName(u"dir/a.H"s)},
        {u"a\\b.h", msg::InvalidHeaderFileName(u"a\\b.h"s), msg::InvalidSourceFileName(u"a\\b.h"s)},
        {u"..", msg::InvalidHeaderFileName(u".."s), msg::InvalidSourceFileName(u".."s)},
        {u"a\tb.h", msg::InvalidHeaderFileName(u"a\tb.h"s), msg::InvalidSourceFileName(u"a\tb.h"s)},
        {withUnit(u"a", 0, u".h"), msg::InvalidHeaderFileName(withUnit(u"a", 0, u".h")),
         msg::InvalidSourceFileName(withUnit(u"a", 0, u".h"))},
        {loneSurrogate, msg::InvalidHeaderFileName(std::u16string(loneSurrogate)),
         msg::InvalidSourceFileName(std::u16string(loneSurrogate))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped16(c.value));
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkHeader(c.value); })), describe(c.header));
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkSource(c.value); })), describe(c.source));
    }
}

// --- empty values -------------------------------------------------------

TEST(CheckEmpty, refuses_only_the_empty_value_naming_the_property_when_there_is_one) {
    struct Case {
        std::u16string value;
        std::u16string property;
        Outcome expected;
    };
    const Case cases[] = {
        {u"", u"", msg::PropValueCannotBeEmpty()},
        {u"", u"Name", msg::PropCannotBeEmpty(u"Name"s)},
        {u"x", u"", kPasses},
        {u"x", u"Name", kPasses},
        {u" ", u"Name", kPasses},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkEmpty(c.value, c.property); })), describe(c.expected))
            << escaped16(c.value) << " / " << escaped16(c.property);
    }
}

TEST(CheckEmpty, property_less_message_has_its_catalog_key_and_no_arguments) {
    auto outcome = outcomeOf([] { kValidator.checkEmpty(u"", u""); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->id().catalog, "CorvennaCoderApp:data");
    EXPECT_EQ(outcome->id().key, "PropValueCannotBeEmpty");
    EXPECT_TRUE(outcome->arguments().empty());
}

// --- naming rules -----------------------------------------------------------

TEST(CheckNamingRuleDecorators, reports_every_parse_error_without_a_property) {
    struct Case {
        std::u16string rule;
        Outcome expected;
    };
    const Case cases[] = {
        {u"$N$M", kPasses},
        {u"$N[uc]_$M[lc]", kPasses},
        {u"plain", kPasses},
        {u"$(ext)_$N", kPasses},
        {u"", msg::PropValueCannotBeEmpty()},
        {u"$N[xx]", msg::InvalidDecorator(u"[xx]"s)},
        {u"a$M[uc", msg::InvalidDecorator(u"[uc"s)},
        {u"$X", msg::InvalidToken("$X"s, u""s)},
        {u"get_$", msg::InvalidToken("$"s, u""s)},
        {u"a$\U0001F600", msg::InvalidToken("$\xF0\x9F\x98\x80"s, u""s)},
        // The parse report carries the rule as UTF-16.
        {u"$(1a)", msg::ValueInvalidCustomStr(u"$(1a)"s)},
        {u"x$(abc", msg::ValueInvalidCustomStr(u"x$(abc"s)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkNamingRuleDecorators(c.rule); })), describe(c.expected))
            << escaped16(c.rule);
    }
}

TEST(CheckTokens, refuses_tokens_outside_the_set_and_repeated_tokens_in_rule_order) {
    const TokenSet allowed{"$N", "$R", "$M"};
    const std::u16string p = u"SymbolName";
    const std::vector<PropertyCase> cases = {
        {u"$R$N$M", kPasses, kPasses},
        {u"get_$N", kPasses, kPasses},
        {u"plain", kPasses, kPasses},
        // Decorators and custom segments are no tokens here, even when they repeat.
        {u"$N[uc]$(x)$(x)", kPasses, kPasses},
        {u"$N$N", msg::RepeatedToken("$N"s, p), msg::ValueRepeatedToken("$N"s)},
        {u"$N_$R_$N[lc]", msg::RepeatedToken("$N"s, p), msg::ValueRepeatedToken("$N"s)},
        {u"$G", msg::InvalidToken("$G"s, p), msg::InvalidToken("$G"s, u""s)},
        // Outside the set and repeated: refused as not allowed, at its first occurrence.
        {u"$G$G", msg::InvalidToken("$G"s, p), msg::InvalidToken("$G"s, u""s)},
        {u"$N$G$N", msg::InvalidToken("$G"s, p), msg::InvalidToken("$G"s, u""s)},
        {u"$N$N$G", msg::RepeatedToken("$N"s, p), msg::ValueRepeatedToken("$N"s)},
        // Parse errors, reported with the property name.
        {u"", msg::PropCannotBeEmpty(p), msg::PropValueCannotBeEmpty()},
        {u"$X", msg::InvalidToken("$X"s, p), msg::InvalidToken("$X"s, u""s)},
        {u"$N[zz]", msg::InvalidDecorator(u"[zz]"s), msg::InvalidDecorator(u"[zz]"s)},
        {u"$(1)", msg::InvalidCustomStr(u"$(1)"s, p), msg::ValueInvalidCustomStr(u"$(1)"s)},
    };
    expectBothVariants(cases, p, [&](const std::u16string& rule, const std::u16string& property) {
        kValidator.checkTokens(rule, allowed, property);
    });
}

TEST(CheckTokens, empty_allowed_set_refuses_every_token) {
    EXPECT_EQ(describe(outcomeOf([] { kValidator.checkTokens(u"a_$N", {}, u"P"); })),
              describe(msg::InvalidToken("$N"s, u"P"s)));
    EXPECT_EQ(describe(outcomeOf([] { kValidator.checkTokens(u"a_b", {}, u"P"); })), describe(kPasses));
}

TEST(HasRequiredTokens, is_true_when_any_one_required_token_occurs) {
    const TokenSet rn{"$R", "$N"};
    struct Case {
        std::u16string rule;
        TokenSet required;
        bool expected;
    };
    const Case cases[] = {
        {u"$R", rn, true},  {u"x_$N", rn, true},       {u"$R$N", rn, true},
        {u"$M", rn, false}, {u"abc", rn, false},       {u"$(R)$(N)", rn, false},  // custom segments are no tokens
        {u"$N", {}, false}, {u"$N[uc]", {"$N"}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kValidator.hasRequiredTokens(c.rule, c.required), c.expected) << escaped16(c.rule);
    }
}

TEST(CheckRequiredTokens, lists_all_required_tokens_in_set_order_when_none_occurs) {
    const TokenSet rn{"$R", "$N"};
    const std::u16string p = u"GetFunctionName";
    struct Case {
        std::u16string rule;
        TokenSet required;
        std::u16string property;
        Outcome expected;
    };
    const Case cases[] = {
        {u"$R", rn, p, kPasses},
        {u"get_$N$M", rn, p, kPasses},
        {u"$M", rn, p, msg::MissingRequiredToken(u"$N, $R"s, p)},
        {u"abc", rn, u"", msg::ValueMissingRequiredToken(u"$N, $R"s)},
        {u"abc", {"$U"}, p, msg::MissingRequiredToken(u"$U"s, p)},
        {u"$N", {}, p, msg::MissingRequiredToken(u""s, p)},
        // A parse error is reported property-less although this check has a property name.
        {u"", rn, p, msg::PropValueCannotBeEmpty()},
        {u"$(1)", rn, p, msg::ValueInvalidCustomStr(u"$(1)"s)},
        {u"$Q", rn, p, msg::InvalidToken("$Q"s, u""s)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkRequiredTokens(c.rule, c.required, c.property); })),
                  describe(c.expected))
            << escaped16(c.rule);
    }
}

TEST(CheckCustomStr, rule_with_tokens_replaced_must_form_a_variable_name) {
    const std::u16string p = u"DefinitionFile";
    const std::vector<PropertyCase> cases = {
        {u"$R$N_t", kPasses, kPasses},    // aa_t
        {u"_$N", kPasses, kPasses},       // _a becomes ua
        {u"_", kPasses, kPasses},         // u
        {u"__$N", kPasses, kPasses},      // u_a
        {u"$N[uc]", kPasses, kPasses},    // decorators add nothing
        {u"$(ext)_y", kPasses, kPasses},  // custom segments count like tokens
        {u"$(ext)1", kPasses, kPasses},   // a1
        {u"$(ext)", kPasses, kPasses},    // a
        {u"$N" + repeated(u'x', 63), kPasses, kPasses},
        // The custom-text refusal carries the rule as 8-bit text.
        {u"$N" + repeated(u'x', 64), msg::InvalidCustomStr(fl::i18n::to_string(u"$N" + repeated(u'x', 64)), p),
         msg::ValueInvalidCustomStr(fl::i18n::to_string(u"$N" + repeated(u'x', 64)))},
        {u"1$N", msg::InvalidCustomStr("1$N"s, p), msg::ValueInvalidCustomStr("1$N"s)},
        {u"$N.h", msg::InvalidCustomStr("$N.h"s, p), msg::ValueInvalidCustomStr("$N.h"s)},
        {u"$N-x", msg::InvalidCustomStr("$N-x"s, p), msg::ValueInvalidCustomStr("$N-x"s)},
        {u"for", msg::InvalidCustomStr("for"s, p), msg::ValueInvalidCustomStr("for"s)},
        {u"\u00e9$N", msg::InvalidCustomStr("\xC3\xA9$N"s, p), msg::ValueInvalidCustomStr("\xC3\xA9$N"s)},
        // Parse errors: the parse report carries the rule as UTF-16.
        {u"", msg::PropCannotBeEmpty(p), msg::PropValueCannotBeEmpty()},
        {u"$(1)", msg::InvalidCustomStr(u"$(1)"s, p), msg::ValueInvalidCustomStr(u"$(1)"s)},
        {u"$X", msg::InvalidToken("$X"s, p), msg::InvalidToken("$X"s, u""s)},
        {u"$N[up]", msg::InvalidDecorator(u"[up]"s), msg::InvalidDecorator(u"[up]"s)},
    };
    expectBothVariants(cases, p, [](const std::u16string& rule, const std::u16string& property) {
        kValidator.checkCustomStr(rule, property);
    });
}

// Errors the validator does not map come out as the parser's own exception,
// on every check that parses; a NUL unit must not hide the rest of the rule.
TEST(NamingRuleChecks, unmapped_parse_errors_throw_the_parsers_own_error) {
    const char16_t loneSurrogate[] = {u'$', u'N', 0xDC00, 0};
    struct Case {
        std::u16string rule;
        int kind;
    };
    const Case cases[] = {
        {u"a\tb", krcg_identifiers::NamingRuleParsing::kControlCharacter},
        {u"$N\u0085", krcg_identifiers::NamingRuleParsing::kControlCharacter},
        {loneSurrogate, krcg_identifiers::NamingRuleParsing::kMalformedText},
        {withUnit(u"$N", 0, u"$N"), krcg_identifiers::NamingRuleParsing::kControlCharacter},
        {withUnit(u"$N", 0, u"$Q"), krcg_identifiers::NamingRuleParsing::kControlCharacter},
        {withUnit(u"", 0, u""), krcg_identifiers::NamingRuleParsing::kControlCharacter},
    };
    const std::vector<std::pair<const char*, std::function<void(const std::u16string&)>>> checks = {
        {"checkNamingRuleDecorators", [](const std::u16string& r) { kValidator.checkNamingRuleDecorators(r); }},
        {"checkTokens", [](const std::u16string& r) { kValidator.checkTokens(r, {"$N"}, u"P"); }},
        {"checkCustomStr", [](const std::u16string& r) { kValidator.checkCustomStr(r, u"P"); }},
        {"hasRequiredTokens", [](const std::u16string& r) { (void)kValidator.hasRequiredTokens(r, {"$N"}); }},
        {"checkRequiredTokens", [](const std::u16string& r) { kValidator.checkRequiredTokens(r, {"$N"}, u"P"); }},
    };
    for (const auto& c : cases) {
        for (const auto& [name, check] : checks) {
            SCOPED_TRACE(std::string(name) + " " + escaped16(c.rule));
            try {
                check(c.rule);
                ADD_FAILURE() << "accepted";
            } catch (const Corvenna::Engine::NamingRuleParsingError& e) {
                EXPECT_EQ(e.getErrorKind(), c.kind);
                EXPECT_EQ(e.getRule(), c.rule);
            } catch (const IMsgIDException& e) {
                ADD_FAILURE() << "mapped to " << e.getMessageId().toString();
            }
        }
    }
}

// --- statement tokens -------------------------------------------------------

TEST(CheckMemSecTokens, dollar_and_the_next_byte_form_a_token) {
    const TokenSet allowed{"$N"};
    const std::u16string p = u"PreStatement";
    const std::vector<PropertyCase> cases = {
        {u"", kPasses, kPasses},
        {u"#pragma section", kPasses, kPasses},
        {u"#pragma section $N", kPasses, kPasses},
        {u"$N[uc] $(x)", msg::InvalidToken("$("s, p), msg::InvalidToken("$("s, u""s)},
        {u"a$", kPasses, kPasses},  // a lone trailing "$" is no token
        {u"$N$", kPasses, kPasses},
        {u"$N x $N", msg::RepeatedToken("$N"s, p), msg::ValueRepeatedToken("$N"s)},
        // "$$" is one token; the "N" after it is plain text.
        {u"$$N", msg::InvalidToken("$$"s, p), msg::InvalidToken("$$"s, u""s)},
        {u"$N$$", msg::InvalidToken("$$"s, p), msg::InvalidToken("$$"s, u""s)},
        {u"$X$N", msg::InvalidToken("$X"s, p), msg::InvalidToken("$X"s, u""s)},
        {u"$n", msg::InvalidToken("$n"s, p), msg::InvalidToken("$n"s, u""s)},
        {u"$\nN", msg::InvalidToken("$\n"s, p), msg::InvalidToken("$\n"s, u""s)},
        {u"$ ", msg::InvalidToken("$ "s, p), msg::InvalidToken("$ "s, u""s)},
        {withUnit(u"$", 0, u"N"), msg::InvalidToken("$\0"s, p), msg::InvalidToken("$\0"s, u""s)},
        // The unit after "$" is one byte of the 8-bit form.
        {u"$\u00e9", msg::InvalidToken("$\xC3"s, p), msg::InvalidToken("$\xC3"s, u""s)},
    };
    expectBothVariants(cases, p, [&](const std::u16string& text, const std::u16string& property) {
        kValidator.checkMemSecTokens(text, allowed, property);
    });
}

// --- alignment ----------------------------------------------------------------

TEST(CheckMultipleOf8, refuses_values_not_divisible_by_8_with_the_value_as_8bit_decimal) {
    const std::u16string p = u"Alignment";
    struct Case {
        std::uint32_t value;
        Outcome expected;
    };
    const Case cases[] = {
        {0, kPasses},
        {8, kPasses},
        {64, kPasses},
        {4294967288u, kPasses},
        {4, msg::PropNotMultipleOfEight(p, "4"s)},
        {1, msg::PropNotMultipleOfEight(p, "1"s)},
        {12, msg::PropNotMultipleOfEight(p, "12"s)},
        {4294967295u, msg::PropNotMultipleOfEight(p, "4294967295"s)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkMultipleOf8(c.value, p); })), describe(c.expected))
            << c.value;
    }
}

// --- comments -----------------------------------------------------------------

TEST(CheckCStyleComment, accepts_only_the_empty_text_or_comments_with_white_space_between_them) {
    const std::u16string p = u"Comment";
    const std::u16string longComment = u"/*" + repeated(u'x', 1 << 20) + u"*/";
    const std::u16string longUnclosed = u"/*" + repeated(u'x', 1 << 20);
    struct Case {
        std::u16string value;
        bool passes;
    };
    const Case cases[] = {
        {u"", true},
        {u"/**/", true},
        {u"/* x */", true},
        {u"/* first\n * second\n */", true},
        {u"/*\r\n*/", true},
        {u"/* a */ /* b */", true},
        {u"/* a */\n/* b */", true},
        {u"/* a */ \t\v\f\r\n/* b */", true},
        {u"/* a /* b */", true},
        {u"/* a */ int x; /* b */", false},
        {u"/* a */ */", false},
        {u"/* a */ b */", false},
        {u"/* a *//", false},
        {u"/* \u00e9t\u00e9 */", true},
        {u"/***/", true},
        {longComment, true},
        {u"/*/", false},
        {u" /* x */", false},
        {u"/* x */\n", false},
        {u"/* x */ y", false},
        {u"/* x", false},
        {u"x */", false},
        {u"// x", false},
        {u"x", false},
        {u"*/", false},
        {longUnclosed, false},
    };
    for (const auto& c : cases) {
        const Outcome expected = c.passes ? kPasses : Outcome(msg::PropNotCStyleComment(p, c.value));
        EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkCStyleComment(c.value, p); })), describe(expected))
            << escaped16(c.value.substr(0, 40));
    }
}

// --- texts without an 8-bit form ------------------------------------------------

// Such a text cannot reach generated source: each check refuses it with a
// message of its own that names the property.
TEST(EightBitChecks, malformed_utf16_is_refused_with_a_message_naming_the_property) {
    const std::u16string statement = withUnit(u"$N ", 0xD800, u"");
    const std::u16string comment = withUnit(u"/* ", 0xDC00, u" */");
    EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkMemSecTokens(statement, {"$N"}, u"P"); })),
              describe(Outcome(msg::CannotSetValueForProperty(std::u16string(u"P")))));
    EXPECT_EQ(describe(outcomeOf([&] { kValidator.checkCStyleComment(comment, u"P"); })),
              describe(Outcome(msg::PropNotCStyleComment(std::u16string(u"P"), comment))));
}
