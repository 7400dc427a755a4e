/*
 * Covers the form of parse that takes a std::u16string_view, where the length comes from the view
 * and not from a terminating zero. A zero unit inside the view is reported as a control character,
 * rules without one give the same result in both forms, and units behind the view's end are not
 * read as part of the rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "naming/NamingRuleParsing.hpp"

using krcg_identifiers::NamingRuleParsing;

namespace {

// Puts the zero unit in as a character of its own. Written inside a literal it would end the text
// when the literal is converted through a pointer.
std::u16string withNul(std::u16string_view before, std::u16string_view after) {
    std::u16string text(before);
    text += char16_t(0);
    text += after;
    return text;
}

}  // namespace

TEST(NamingRuleParseView, nul_unit_is_a_control_character_not_the_end_of_the_rule) {
    struct Case {
        std::u16string rule;
        std::size_t position;
    };
    // The position equals the length of the text before the zero unit: 2, 0 and 6. In the first
    // row the invalid $X behind it is not reported, which also shows that the rule was not simply
    // cut at the zero.
    const Case cases[] = {
        {withNul(u"$N", u"$X"), 2},
        {withNul(u"", u"$N"), 0},
        {withNul(u"get_$N", u""), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        auto r = NamingRuleParsing::parse(std::u16string_view(c.rule), true);
        EXPECT_FALSE(r->isValid());
        EXPECT_EQ(r->getErrorKind(), NamingRuleParsing::kControlCharacter);
        EXPECT_EQ(r->getOffendingSegment().start, c.position);
        EXPECT_EQ(r->getOffendingSegment().length, 1u);
        // The stored rule keeps the zero unit and what follows it, so comparing it with a C string
        // would see just the front part.
        EXPECT_EQ(r->getRule(), c.rule);
        ASSERT_NE(r->getError(), nullptr);
        EXPECT_EQ(r->getError()->getRule(), c.rule);
    }
}

TEST(NamingRuleParseView, view_and_zero_terminated_forms_agree_without_nul) {
    // Mixes valid rules with an empty one and with token, decorator and custom text errors, so the
    // two forms are compared on failures as well.
    const std::u16string rules[] = {u"", u"$R$N", u"get_$N$M", u"$N[uc]_$(ext).h", u"$X", u"$N[zz]", u"$(1)"};
    for (const auto& rule : rules) {
        auto fromView = NamingRuleParsing::parse(std::u16string_view(rule), true);
        auto fromPointer = NamingRuleParsing::parse(rule.c_str(), true);
        EXPECT_EQ(fromView->getErrorKind(), fromPointer->getErrorKind());
        EXPECT_EQ(fromView->getSegments(), fromPointer->getSegments());
        EXPECT_EQ(fromView->getOffendingSegment(), fromPointer->getOffendingSegment());
        EXPECT_EQ(fromView->getRule(), fromPointer->getRule());
    }
}

TEST(NamingRuleParseView, view_stops_at_its_own_end) {
    const std::u16string text = u"$N$X";
    // The view covers "$N" in a buffer that goes on with "$X". A parser that ran to the
    // terminating zero would read the bad token and fail.
    auto r = NamingRuleParsing::parse(std::u16string_view(text).substr(0, 2), true);
    EXPECT_TRUE(r->isValid());
    EXPECT_EQ(r->getRule(), u"$N");
    ASSERT_EQ(r->getSegments().size(), 1u);
    EXPECT_EQ(r->getSegments()[0].kind, NamingRuleParsing::kToken);
}
