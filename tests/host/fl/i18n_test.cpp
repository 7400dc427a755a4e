/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions. Each well-formed sample runs
 * through a parameterized test, while malformed input must throw conversion_error instead of
 * yielding a repaired string.
 */
#include <gtest/gtest.h>

#include "fl/i18n.hpp"

namespace {

struct RoundTrip {
    const char* label;
    std::string utf8;
    std::u16string utf16;
};

class I18nRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(I18nRoundTrip, converts_both_ways_exactly) {
    const auto& c = GetParam();
    EXPECT_EQ(fl::i18n::to_ustring(c.utf8), c.utf16);
    EXPECT_EQ(fl::i18n::to_string(c.utf16), c.utf8);
    // Chains both conversions, so the result must be byte-identical even after the intermediate
    // UTF-16 form.
    EXPECT_EQ(fl::i18n::to_string(fl::i18n::to_ustring(c.utf8)), c.utf8);
}

// The embedded_nul sample passes length 3 explicitly, because construction from a bare literal
// would stop at the NUL and leave only "a".
INSTANTIATE_TEST_SUITE_P(Texts, I18nRoundTrip,
                         ::testing::Values(RoundTrip{"empty", "", u""}, RoundTrip{"ascii", "Name_1", u"Name_1"},
                                           RoundTrip{"latin", "caf\xC3\xA9", u"caf\u00E9"},
                                           RoundTrip{"cjk", "\xE6\xBC\xA2\xE5\xAD\x97", u"\u6F22\u5B57"},
                                           RoundTrip{"outside_bmp", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
                                           RoundTrip{"embedded_nul", std::string("a\0b", 3),
                                                     std::u16string(u"a\0b", 3)}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(I18nMalformed, bad_utf8_is_an_error_not_a_damaged_text) {
    // In order: a lead byte without its continuation, a byte UTF-8 never uses, a stray
    // continuation byte, a four-byte sequence cut after three, and an encoded surrogate (U+D800).
    for (const std::string& bad : {std::string("\xC3"), std::string("\xFF"), std::string("a\x80"),
                                   std::string("\xF0\x9F\x98"), std::string("\xED\xA0\x80")}) {
        EXPECT_THROW(fl::i18n::to_ustring(bad), fl::i18n::conversion_error) << ::testing::PrintToString(bad);
    }
}

TEST(I18nMalformed, lone_surrogates_are_an_error) {
    // A high surrogate with nothing after it, a low one alone, and a low one between ordinary
    // letters.
    for (const std::u16string& bad : {std::u16string(1, char16_t(0xD83D)), std::u16string(1, char16_t(0xDE00)),
                                      std::u16string{u'a', char16_t(0xDE00), u'b'}}) {
        EXPECT_THROW(fl::i18n::to_string(bad), fl::i18n::conversion_error);
    }
}

}  // namespace
