#include <gtest/gtest.h>

#include "krsv/identifiers.hpp"

TEST(Identifiers, variable_name_is_a_letter_then_letters_digits_underscores) {
    struct Case {
        std::u16string text;
        bool expected;
    };
    const Case cases[] = {
        {u"a", true},
        {u"Z9", true},
        {u"my_var_2", true},
        {u"x__", true},
        {u"end", true},  // keywords are the keyword test's business
        {std::u16string(200, u'a'), true},
        {u"", false},
        {u"_x", false},
        {u"9x", false},
        {u"a-b", false},
        {u"a b", false},
        {u"a.b", false},
        {u"$N", false},
        {u"\u00e9t\u00e9", false},  // letters outside ASCII
        {u"a\u00e9", false},
        {u"\U0001D400", false},  // outside the BMP
        {std::u16string(u"a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(krsv::isValidVariableName(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(Identifiers, keyword_test_is_exact_and_case_sensitive) {
    for (const char16_t* keyword :
         {u"break",      u"case",   u"catch",    u"classdef", u"continue", u"else",      u"elseif",
          u"end",        u"for",    u"function", u"global",   u"if",       u"otherwise", u"parfor",
          u"persistent", u"return", u"spmd",     u"switch",   u"try",      u"while"}) {
        EXPECT_TRUE(krsv::inIsKeyword(keyword)) << std::u16string(keyword).size();
    }
    for (const char16_t* other : {u"", u"End", u"END", u"ends", u"en", u"end ", u"forx", u"import", u"do", u"then"}) {
        EXPECT_FALSE(krsv::inIsKeyword(other)) << std::u16string(other).size();
    }
}
