/*
 * Feeds naming rules to NamingRuleParsing::parse and compares the result with tables. A rule mixes
 * literal text, tokens such as $N, custom segments such as $(prefix), and decorators such as [uc]
 * that follow a token. A valid result lists segments that cover the rule from end to end; a failed
 * one gives an error kind, the offending segment, the segments before it and a
 * NamingRuleParsingError that agrees with them. Segments hold a start and a length and no text, so
 * reading one needs the rule again. The last tests follow the error object through clone, rethrow
 * and conversion of its message.
 */
#include <gtest/gtest.h>

#include <string>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "naming/NamingRuleParsing.hpp"

using krcg_identifiers::NamingRuleParsing;
using Segment = NamingRuleParsing::Segment;

namespace {

// "kind:text" for each segment, joined by blanks: 0 literal, 1 token, 2 custom, 3 decorator.
std::u16string describe(const NamingRuleParsing::Result& r) {
    std::u16string out;
    for (const Segment& s : r.getSegments()) {
        if (!out.empty()) out += u' ';
        // Adding the kind to u'0' gives its digit, which works for kinds 0 to 9.
        out += static_cast<char16_t>(u'0' + s.kind);
        out += u':';
        // The segment is cut from the rule text stored in the result, so this also checks that the
        // stored rule matches the segments' positions.
        out += s.toString(r.getRule());
    }
    return out;
}

// Several rules under test are malformed on purpose, such as one with a lone surrogate. Catching
// the conversion error keeps the building of a failure message from ending the test itself.
std::string utf8(const std::u16string& text) {
    try {
        return fl::i18n::to_string(text);
    } catch (const fl::i18n::conversion_error&) {
        return "<not UTF-16>";
    }
}

}  // namespace

// The segments text has the form that describe returns, so "$N.h" is expected as "1:$N 0:.h".
struct ValidCase {
    std::u16string rule;
    std::u16string segments;
};

TEST(NamingRuleParse, default_rules_and_other_valid_rules_give_their_segments) {
    // A bracket counts as a decorator just when it directly follows a token. In "$N[uc][x]" the
    // first one is a decorator and "[x]" is literal, and in "a[b]$N]" both the "[b]" after a
    // letter and the lone "]" stay literal.
    const ValidCase cases[] = {
        // the schema's default rules and the header-file rules that move between them
        {u"$N$M", u"1:$N 1:$M"},
        {u"$R$N", u"1:$R 1:$N"},
        {u"get_$N$M", u"0:get_ 1:$N 1:$M"},
        {u"set_$N$M", u"0:set_ 1:$N 1:$M"},
        {u"$N.h", u"1:$N 0:.h"},
        {u"$N.c", u"1:$N 0:.c"},
        {u"$R$N$G$M", u"1:$R 1:$N 1:$G 1:$M"},
        {u"$G$N$M", u"1:$G 1:$N 1:$M"},
        {u"$N$G", u"1:$N 1:$G"},
        {u"$N_ref$M", u"1:$N 0:_ref 1:$M"},
        {u"self$M", u"0:self 1:$M"},
        {u"$R_IMPL$M", u"1:$R 0:_IMPL 1:$M"},
        {u"RTE_$R$N_Implicit_Read", u"0:RTE_ 1:$R 1:$N 0:_Implicit_Read"},
        {u"RTE_$R$N_Implicit_Write", u"0:RTE_ 1:$R 1:$N 0:_Implicit_Write"},
        {u"RTE_$R$N_Explicit_Read", u"0:RTE_ 1:$R 1:$N 0:_Explicit_Read"},
        {u"RTE_$R$N_Explicit_Write", u"0:RTE_ 1:$R 1:$N 0:_Explicit_Write"},
        {u"RTE_Read_$R$N$M_Implicit", u"0:RTE_Read_ 1:$R 1:$N 1:$M 0:_Implicit"},
        {u"RTE_Read_$R$N$M_Explicit", u"0:RTE_Read_ 1:$R 1:$N 1:$M 0:_Explicit"},
        {u"RTE_Write_$R$N$M_Implicit", u"0:RTE_Write_ 1:$R 1:$N 1:$M 0:_Implicit"},
        {u"RTE_Write_$R$N$M_Explicit", u"0:RTE_Write_ 1:$R 1:$N 1:$M 0:_Explicit"},
        {u"$N$G.h", u"1:$N 1:$G 0:.h"},
        {u"$G.h", u"1:$G 0:.h"},
        {u"$R.h", u"1:$R 0:.h"},
        // every token letter; repeats are the caller's check, not a parse error
        {u"$R$N$G$U$M$C$I", u"1:$R 1:$N 1:$G 1:$U 1:$M 1:$C 1:$I"},
        {u"$N_$N", u"1:$N 0:_ 1:$N"},
        {u"_$N", u"0:_ 1:$N"},
        // literal text of any kind, file names and non-ASCII included
        {u"foo.cpp", u"0:foo.cpp"},
        {u"données_$N.h", u"0:données_ 1:$N 0:.h"},
        {u"模型$N😀", u"0:模型 1:$N 0:😀"},
        {u"a[b]$N]", u"0:a[b] 1:$N 0:]"},
        {u"$N ($M)", u"1:$N 0: ( 1:$M 0:)"},
        // decorators after tokens, custom segments
        {u"$N[uc]_$M[lc]", u"1:$N 3:[uc] 0:_ 1:$M 3:[lc]"},
        {u"$N[uc][x]", u"1:$N 3:[uc] 0:[x]"},
        {u"$(prefix)_$N", u"2:$(prefix) 0:_ 1:$N"},
        {u"$(_p1)$R", u"2:$(_p1) 1:$R"},
    };
    for (const auto& c : cases) {
        auto r = NamingRuleParsing::parse(c.rule.c_str(), true);
        // Later checks dereference the result, so a null pointer must end the test here.
        ASSERT_TRUE(r) << utf8(c.rule);
        EXPECT_TRUE(r->isValid()) << utf8(c.rule) << " kind " << r->getErrorKind();
        EXPECT_EQ(r->getErrorKind(), NamingRuleParsing::kNoError) << utf8(c.rule);
        // A valid result has no error object, so callers have to test getError for null before
        // using it.
        EXPECT_EQ(r->getError(), nullptr) << utf8(c.rule);
        EXPECT_EQ(describe(*r), c.segments) << utf8(c.rule);
        EXPECT_EQ(r->getRule(), c.rule);
    }
}

TEST(NamingRuleParse, segments_cover_the_rule_in_order) {
    // Uses all four kinds and a character outside the basic plane. Positions count UTF-16 units:
    // RTE_ is 0 to 4, $R ends at 6, $N at 8, [uc] at 12, $(x) at 16, and the last literal takes
    // five units, two of them for the emoji, up to 21.
    const char16_t* rule = u"RTE_$R$N[uc]$(x)_😀.h";
    auto r = NamingRuleParsing::parse(rule, true);
    ASSERT_TRUE(r->isValid());
    std::u16string joined;
    std::size_t next = 0;
    for (const Segment& s : r->getSegments()) {
        // A start equal to the previous end rules out gaps and overlaps, and the length check
        // below rules out empty segments that would pass this one.
        EXPECT_EQ(s.start, next);
        EXPECT_GT(s.length, 0u);
        next = s.start + s.length;
        joined += s.toString(rule);
    }
    EXPECT_EQ(joined, rule);
    // Catches segments that stop before the end of the rule, which the loop by itself would
    // accept.
    EXPECT_EQ(next, std::u16string(rule).size());
}

// One broken rule with the expected report. identifierCustomText is passed on as the second
// argument of parse, and position counts UTF-16 units from the start of the rule.
struct ErrorCase {
    std::u16string rule;
    bool identifierCustomText;
    int kind;
    std::u16string offending;
    std::size_t position;
};

TEST(NamingRuleParse, invalid_rules_give_error_kind_and_offending_segment) {
    // A universal character name cannot denote half of a surrogate pair, so these rules are
    // spelled unit by unit. The final 0 ends them for the conversion to std::u16string.
    const char16_t loneHigh[] = {u'$', u'N', 0xD83D, u'x', 0};
    const char16_t loneLow[] = {u'a', 0xDE00, 0};
    // The offending text is as long as what was read: "$" alone at the end of a rule, both halves
    // of the emoji in "$😀", up to the first "]" in "$N[u]c]", and up to the end of the rule for an
    // unclosed "[uc" or "$(abc". In "$X\t" the tab at 2 wins over the earlier bad token at 0,
    // because characters are judged before tokens.
    const ErrorCase cases[] = {
        {u"", true, NamingRuleParsing::kEmptyRule, u"", 0},
        {u"", false, NamingRuleParsing::kEmptyRule, u"", 0},
        // tokens
        {u"$X", true, NamingRuleParsing::kInvalidToken, u"$X", 0},
        {u"get_$n$M", true, NamingRuleParsing::kInvalidToken, u"$n", 4},
        {u"get_$", true, NamingRuleParsing::kInvalidToken, u"$", 4},
        {u"$$N", true, NamingRuleParsing::kInvalidToken, u"$$", 0},
        {u"a$😀", true, NamingRuleParsing::kInvalidToken, u"$😀", 1},
        {u"$ N", false, NamingRuleParsing::kInvalidToken, u"$ ", 0},
        // decorators
        {u"$N[xx]", true, NamingRuleParsing::kInvalidDecorator, u"[xx]", 2},
        {u"$N[UC]_$M", true, NamingRuleParsing::kInvalidDecorator, u"[UC]", 2},
        {u"$N[]", false, NamingRuleParsing::kInvalidDecorator, u"[]", 2},
        {u"a$M[uc", true, NamingRuleParsing::kInvalidDecorator, u"[uc", 3},
        {u"$N[u]c]", true, NamingRuleParsing::kInvalidDecorator, u"[u]", 2},
        // custom text
        {u"$(1abc)", true, NamingRuleParsing::kInvalidCustomText, u"$(1abc)", 0},
        {u"$N$(a-b)", true, NamingRuleParsing::kInvalidCustomText, u"$(a-b)", 2},
        {u"$(a b)", true, NamingRuleParsing::kInvalidCustomText, u"$(a b)", 0},
        {u"$(é)", true, NamingRuleParsing::kInvalidCustomText, u"$(é)", 0},
        {u"$()", true, NamingRuleParsing::kInvalidCustomText, u"$()", 0},
        {u"$()", false, NamingRuleParsing::kInvalidCustomText, u"$()", 0},
        {u"x$(abc", false, NamingRuleParsing::kInvalidCustomText, u"$(abc", 1},
        // characters
        {loneHigh, true, NamingRuleParsing::kMalformedText, std::u16string(1, char16_t(0xD83D)), 2},
        {loneLow, true, NamingRuleParsing::kMalformedText, std::u16string(1, char16_t(0xDE00)), 1},
        {u"a\tb", true, NamingRuleParsing::kControlCharacter, u"\t", 1},
        {u"$N\n", true, NamingRuleParsing::kControlCharacter, u"\n", 2},
        {u"$N\u0085", true, NamingRuleParsing::kControlCharacter, u"\u0085", 2},
        // the first error in the text decides; character errors come first
        {u"$X$N[zz]", true, NamingRuleParsing::kInvalidToken, u"$X", 0},
        {u"$N[zz]$X", true, NamingRuleParsing::kInvalidDecorator, u"[zz]", 2},
        {u"$(1)$X", true, NamingRuleParsing::kInvalidCustomText, u"$(1)", 0},
        {u"$X\t", true, NamingRuleParsing::kControlCharacter, u"\t", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.rule) + (c.identifierCustomText ? " (identifier)" : " (any)"));
        auto r = NamingRuleParsing::parse(c.rule.c_str(), c.identifierCustomText);
        EXPECT_FALSE(r->isValid());
        EXPECT_EQ(r->getErrorKind(), c.kind);
        // An empty rule has an offending segment too, empty and at position 0, so callers can read
        // it for each error kind in this table.
        const Segment& off = r->getOffendingSegment();
        EXPECT_EQ(off.toString(c.rule), c.offending);
        EXPECT_EQ(off.start, c.position);

        const auto* err = r->getError();
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(err->getErrorKind(), c.kind);
        EXPECT_EQ(err->getRule(), c.rule);
        EXPECT_EQ(err->getPosition(), off.start);
        EXPECT_EQ(err->getLength(), off.length);
        EXPECT_NE(std::string(err->what()), "");
        // The message must quote the offending text, except for lone surrogates and control
        // characters, where no quoting is demanded. For an empty rule the searched text is empty
        // and is found in whatever message there is.
        if (c.kind != NamingRuleParsing::kMalformedText && c.kind != NamingRuleParsing::kControlCharacter) {
            EXPECT_NE(err->getMessageText().find(c.offending), std::u16string::npos) << utf8(err->getMessageText());
        }
    }
}

TEST(NamingRuleParse, custom_text_rules_follow_the_flag) {
    // With the flag set, custom text must be an ASCII identifier that does not begin with a digit.
    // Without it, other text up to the closing parenthesis passes, so the $N in "$($N)" is plain
    // text there and no token. Empty and unclosed custom text fail either way.
    struct FlagCase {
        std::u16string rule;
        bool validAsIdentifier;
        bool validAsAnyText;
    };
    const FlagCase cases[] = {
        {u"$(abc)", true, true},  {u"$(_a1)", true, true},      {u"$(A_Z9)", true, true},   {u"$(1abc)", false, true},
        {u"$(a b)", false, true}, {u"$(données)", false, true}, {u"$(a.h)$N", false, true}, {u"$($N)", false, true},
        {u"$()", false, false},   {u"$(open", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamingRuleParsing::parse(c.rule.c_str(), true)->isValid(), c.validAsIdentifier) << utf8(c.rule);
        EXPECT_EQ(NamingRuleParsing::parse(c.rule.c_str(), false)->isValid(), c.validAsAnyText) << utf8(c.rule);
    }
}

TEST(NamingRuleParse, null_rule_is_an_empty_rule) {
    auto r = NamingRuleParsing::parse(nullptr, true);
    EXPECT_FALSE(r->isValid());
    EXPECT_EQ(r->getErrorKind(), NamingRuleParsing::kEmptyRule);
    // There is no segment at all, not one empty literal, in keeping with the rule that a segment
    // has a length above zero.
    EXPECT_TRUE(r->getSegments().empty());
    EXPECT_EQ(r->getRule(), u"");
}

TEST(NamingRuleParse, failed_parse_keeps_the_segments_before_the_error) {
    // Parsing stops at the first error. "get_" and $N at 4 are kept, $X at 6 is the error, and the
    // valid $M behind it is not listed.
    auto r = NamingRuleParsing::parse(u"get_$N$X$M", true);
    EXPECT_EQ(r->getErrorKind(), NamingRuleParsing::kInvalidToken);
    EXPECT_EQ(describe(*r), u"0:get_ 1:$N");
}

TEST(NamingRuleSegment, text_is_cut_at_the_end_of_the_rule) {
    struct TextCase {
        Segment segment;
        const char16_t* rule;
        std::u16string text;
    };
    // Each segment is given as kind, start and length. A length past the end is cut, so start 3
    // with length 10 in "abcde" gives "de". A start at or behind the end gives empty text, where
    // std::u16string::substr would throw for 9, and so does a null rule.
    const TextCase cases[] = {
        {{0, 0, 3}, u"abcde", u"abc"}, {{1, 3, 10}, u"abcde", u"de"}, {{1, 5, 1}, u"abcde", u""},
        {{1, 9, 1}, u"abcde", u""},    {{0, 0, 0}, u"abcde", u""},    {{0, 0, 2}, nullptr, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.segment.toString(c.rule), c.text) << c.segment.start << "+" << c.segment.length;
        // Building a std::u16string from a null pointer is undefined, so the null row is tried
        // with the pointer form alone.
        if (c.rule) {
            EXPECT_EQ(c.segment.toString(std::u16string(c.rule)), c.text);
        }
    }
}

TEST(NamingRuleParsingError, is_a_foundation_exception_that_survives_clone_and_rethrow) {
    auto r = NamingRuleParsing::parse(u"$N[bad]", true);
    ASSERT_NE(r->getError(), nullptr);
    std::unique_ptr<foundation::core::except::IException> copy = r->getError()->clone();
    // Destroys the result together with the original error. A clone that still referred to their
    // texts would be read after their end in the checks below.
    r.reset();  // the copy owns its texts
    try {
        // Called through the interface, it must throw the full derived type. Were the object cut
        // down to its base, the handler below would not match and the kind and rule would be lost.
        copy->rethrow();
        FAIL() << "rethrow returned";
    } catch (const Corvenna::Engine::NamingRuleParsingError& e) {
        EXPECT_EQ(e.getErrorKind(), NamingRuleParsing::kInvalidDecorator);
        EXPECT_EQ(e.getRule(), u"$N[bad]");
        EXPECT_NE(std::string(e.what()).find("[bad]"), std::string::npos) << e.what();
    }
    try {
        // Thrown directly and caught by the interface type. The kind number must appear in the
        // text.
        throw Corvenna::Engine::NamingRuleParsingError(6, u"x", 0, 1);
    } catch (const foundation::core::except::IException& e) {
        EXPECT_NE(std::string(e.what()).find("6"), std::string::npos) << e.what();
    }
}

TEST(NamingRuleParsingError, rule_that_is_no_utf16_still_gives_a_utf8_text) {
    // The high surrogate at the end has no partner, so this rule has no valid UTF-8 form, although
    // the offending part, units 0 and 1, is plain text.
    const char16_t bad[] = {u'$', u'X', 0xD800, 0};
    Corvenna::Engine::NamingRuleParsingError e(NamingRuleParsing::kInvalidToken, bad, 0, 2);
    std::string what = e.what();
    EXPECT_FALSE(what.empty());
    // Converting the message back fails if its bytes are not well formed, so the broken rule text
    // must not be copied into it unchanged.
    EXPECT_NO_THROW(fl::i18n::to_ustring(what));
}
