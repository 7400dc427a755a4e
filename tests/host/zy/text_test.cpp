#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fl/i18n.hpp"
#include "zy/Literals.hpp"

using zy::ArrayPtr;
using zy::ClassId;

namespace {

// Takes the buffer zyArrayToString_UTF8 hands out, releasing it.
std::optional<std::string> takeUtf8(const zyArray_tag* a) {
    char* buffer = zyArrayToString_UTF8(a);
    if (!buffer) return std::nullopt;
    std::string text(buffer);
    zyFree(buffer);
    return text;
}

struct TextCase {
    const char* utf8;
    std::u16string utf16;
};

const TextCase kTexts[] = {
    {"", u""},
    {"abc", u"abc"},
    {"Caf\xC3\xA9", u"Caf\u00E9"},
    {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
    {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},  // one code point, two UTF-16 units
    {"/* c */", u"/* c */"},
};

}  // namespace

TEST(ZyText, eight_bit_text_is_utf8_both_ways) {
    for (const auto& c : kTexts) {
        for (auto create : {&zyCreateString, &zyCreateString_UTF8}) {
            const ArrayPtr a = zy::adopt(create(c.utf8));
            EXPECT_TRUE(zyIsClass(a.get(), "char")) << c.utf8;
            EXPECT_EQ(zy::dims(*a), (std::vector<std::size_t>{1, c.utf16.size()})) << c.utf8;
            EXPECT_EQ(zy::readUtf16(*a), c.utf16) << c.utf8;
            EXPECT_EQ(takeUtf8(a.get()), std::string(c.utf8));
            EXPECT_EQ(zyArrayToStdString(a.get()), std::string(c.utf8));
        }
    }
}

TEST(ZyText, utf16_text_is_kept_unit_for_unit) {
    for (const auto& c : kTexts) {
        const ArrayPtr a = zy::adopt(zyCreateString_UTF16(c.utf16.c_str()));
        EXPECT_EQ(zy::dims(*a), (std::vector<std::size_t>{1, c.utf16.size()})) << c.utf8;
        EXPECT_EQ(zy::readUtf16(*a), c.utf16) << c.utf8;
        EXPECT_EQ(zy::readUtf8(*a), std::string(c.utf8));
        EXPECT_EQ(zy::readUtf16(*zy::text(c.utf16)), c.utf16) << c.utf8;
        EXPECT_EQ(zy::readUtf16(*zy::utf8(c.utf8)), c.utf16) << c.utf8;
    }
}

TEST(ZyText, null_text_makes_the_empty_row) {
    for (const ArrayPtr& a : {zy::adopt(zyCreateString(nullptr)), zy::adopt(zyCreateString_UTF16(nullptr))}) {
        EXPECT_EQ(zy::dims(*a), (std::vector<std::size_t>{1, 0}));
        EXPECT_EQ(zy::readUtf16(*a), u"");
    }
}

TEST(ZyText, embedded_nul_survives_the_std_string_reader) {
    const ArrayPtr a = zy::text(std::u16string(u"a\0b", 3));
    EXPECT_EQ(zyArrayToStdString(a.get()), std::string("a\0b", 3));
    EXPECT_EQ(takeUtf8(a.get()), "a") << "a C text ends at the first NUL";
}

TEST(ZyText, only_char_rows_are_text) {
    struct Case {
        const char* what;
        ArrayPtr array;
        std::optional<std::u16string> utf16;
        std::optional<std::string> utf8;
    };
    const auto none = std::nullopt;
    Case cases[] = {
        {"char row", zy::text(u"ab"), u"ab", "ab"},
        {"0x0 char", zy::adopt(zyCreateNumericMatrix(0, 0, ClassId::Char)), u"", ""},
        {"3x0 char", zy::adopt(zyCreateNumericMatrix(3, 0, ClassId::Char)), u"", ""},
        {"char column", zy::adopt(zyCreateNumericMatrix(2, 1, ClassId::Char)), none, none},
        {"2x2 char", zy::adopt(zyCreateNumericMatrix(2, 2, ClassId::Char)), none, none},
        {"double", zy::number(65), none, none},
        {"empty double", zy::emptyDouble(), none, none},
        {"logical", zy::logical(true), none, none},
        {"cell of text", zy::cell({zy::text(u"ab")}), none, none},
        {"structure", zy::structure({{"T", zy::text(u"ab")}}), none, none},
        // Text still, but no 8-bit form exists for it.
        {"lone high surrogate", zy::text(u"a\xD800"), u"a\xD800", none},
        {"lone low surrogate", zy::text(u"\xDC00z"), u"\xDC00z", none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zy::readUtf16(*c.array), c.utf16) << c.what;
        EXPECT_EQ(zy::readUtf8(*c.array), c.utf8) << c.what;
        EXPECT_EQ(zyArrayToStdString(c.array.get()), c.utf8) << c.what;
        EXPECT_EQ(takeUtf8(c.array.get()), c.utf8) << c.what;
    }
    EXPECT_EQ(zyArrayToString_UTF8(nullptr), nullptr);
    zyFree(nullptr);
}

TEST(ZyText, malformed_utf8_is_refused_not_damaged) {
    for (const char* bad : {"\xC3", "a\xFF", "\xED\xA0\x80"})
        EXPECT_THROW(zy::adopt(zyCreateString_UTF8(bad)), fl::i18n::conversion_error) << bad;
}
