/*
 * Checks how native values become arrays and are read back through the Marshal templates. Writing
 * always gives the class that belongs to the native type, whereas the numeric and logical readers
 * accept a scalar of another numeric class as long as its value fits. What does not fit is refused
 * with InvalidValue instead of being rounded, cut or parsed.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "MessageExpectations.hpp"
#include "ozal/Property.hpp"
#include "zy/Literals.hpp"

namespace {

namespace f = ozal::factory;

// The two text types differ: UTF-16 text is a string scalar, while std::string maps to char, which
// carries no scalar mark.
TEST(Marshal, type_words_name_the_native_types) {
    EXPECT_STREQ(f::Marshal<std::u16string>::typeWord(), "OzalFactoryString scalar");
    EXPECT_STREQ(f::Marshal<std::string>::typeWord(), "char");
    EXPECT_STREQ(f::Marshal<bool>::typeWord(), "logical scalar");
    EXPECT_STREQ(f::Marshal<std::uint32_t>::typeWord(), "uint32 scalar");
    EXPECT_STREQ(f::Marshal<std::int32_t>::typeWord(), "int32 scalar");
}

TEST(Marshal, values_go_to_arrays_and_back_unchanged) {
    // The temporary array lives until the end of the full expression, so it may be dereferenced
    // and read in one go.
    EXPECT_EQ(f::Marshal<std::u16string>::fromArray(*f::Marshal<std::u16string>::toArray(u"\u00e9t\u00e9")),
              u"\u00e9t\u00e9");
    EXPECT_EQ(f::Marshal<std::string>::fromArray(*f::Marshal<std::string>::toArray("caf\xc3\xa9")), "caf\xc3\xa9");
    EXPECT_EQ(zy::className(*f::Marshal<std::string>::toArray("x")), "char");
    EXPECT_TRUE(f::Marshal<bool>::fromArray(*f::Marshal<bool>::toArray(true)));
    EXPECT_EQ(zy::className(*f::Marshal<bool>::toArray(false)), "logical");
    // 4294967295 is the largest uint32, a value that a detour through int32 would not preserve.
    EXPECT_EQ(f::Marshal<std::uint32_t>::fromArray(*f::Marshal<std::uint32_t>::toArray(4294967295u)), 4294967295u);
    EXPECT_EQ(zy::className(*f::Marshal<std::uint32_t>::toArray(1)), "uint32");
    EXPECT_EQ(f::Marshal<std::int32_t>::fromArray(*f::Marshal<std::int32_t>::toArray(-7)), -7);
    EXPECT_EQ(zy::className(*f::Marshal<std::int32_t>::toArray(1)), "int32");
    // Text through the marshaler form reads as extractString does.
    const f::Marshaler<f::UnicodeStringPolicy>::FromM<std::u16string> text(*zy::text(u"abc"));
    EXPECT_EQ(static_cast<const std::u16string&>(text), u"abc");
}

// A text result keeps every character: an embedded NUL (at any place, next
// to characters with a zero byte that are not NUL) ends nothing, whether the
// text is copied or moved into the array.
TEST(Marshal, moved_and_copied_texts_keep_every_character_past_a_nul) {
    for (std::size_t length = 0; length <= 13; ++length) {
        // The last round, with nul equal to length, puts in no NUL and so covers the plain text of
        // that length.
        for (std::size_t nul = 0; nul <= length; ++nul) {
            std::u16string text;
            // In little-endian order 'c' is 63 00 and U+0100 is 00 01, so at places 2 and 3 two
            // zero bytes meet across a character border. A search by bytes would take them for a
            // NUL.
            for (std::size_t i = 0; i < length; ++i) text.push_back(i % 3 == 0 ? u'\u0100' : char16_t(u'a' + i));
            if (nul < length) text[nul] = u'\0';
            const std::u16string copied =
                f::Marshal<std::u16string>::fromArray(*f::Marshal<std::u16string>::toArray(text));
            // The temporary selects the moving path and leaves text intact for the comparison.
            const std::u16string moved =
                f::Marshal<std::u16string>::fromArray(*f::Marshal<std::u16string>::toArray(std::u16string(text)));
            EXPECT_EQ(copied, text) << "length " << length << ", NUL at " << nul;
            EXPECT_EQ(moved, text) << "length " << length << ", NUL at " << nul;
        }
    }
    // The length is given because the text has a NUL inside: 6 bytes are a, b, NUL, c and the two
    // of the accented letter. Without it the string would end after "ab".
    const std::string utf8("ab\0c\xc3\xa9", 6);
    EXPECT_EQ(f::Marshal<std::string>::fromArray(*f::Marshal<std::string>::toArray(utf8)), utf8);
}

// The value decides, not the class: a double 3 reads as uint32, a uint32 3 as int32, and 1 and 0
// of numeric classes read as logical.
TEST(Marshal, readers_take_integral_in_range_scalars_of_any_numeric_class) {
    EXPECT_EQ(f::Marshal<std::uint32_t>::fromArray(*zy::number(3)), 3u);
    EXPECT_EQ(f::Marshal<std::int32_t>::fromArray(*zy::uint32(3)), 3);
    EXPECT_TRUE(f::Marshal<bool>::fromArray(*zy::number(1)));
    EXPECT_FALSE(f::Marshal<bool>::fromArray(*zy::int32(0)));
}

// The limits are tested one step outside: 4294967296 is one more than a uint32 holds, 2147483648
// one more than an int32 holds. The 1x2 case has the right class and fails by its shape alone.
TEST(Marshal, values_of_another_kind_shape_or_range_are_invalid) {
    const struct {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which lets readers of
        // different types share one table.
        void (*read)(const zyArray_tag&);
        zy::ArrayPtr value;
    } cases[] = {
        {"text from a number", [](const zyArray_tag& a) { f::Marshal<std::u16string>::fromArray(a); }, zy::number(1)},
        {"text from a cell", [](const zyArray_tag& a) { f::extractString(a); }, zy::cell({zy::utf8("x")})},
        {"char from a logical", [](const zyArray_tag& a) { f::Marshal<std::string>::fromArray(a); }, zy::logical(true)},
        {"logical from 2", [](const zyArray_tag& a) { f::Marshal<bool>::fromArray(a); }, zy::number(2)},
        {"logical from empty", [](const zyArray_tag& a) { f::Marshal<bool>::fromArray(a); }, zy::emptyDouble()},
        {"logical from text", [](const zyArray_tag& a) { f::Marshal<bool>::fromArray(a); }, zy::utf8("1")},
        {"uint32 from -1", [](const zyArray_tag& a) { f::Marshal<std::uint32_t>::fromArray(a); }, zy::number(-1)},
        {"uint32 from 2.5", [](const zyArray_tag& a) { f::Marshal<std::uint32_t>::fromArray(a); }, zy::number(2.5)},
        {"uint32 from 2^32", [](const zyArray_tag& a) { f::Marshal<std::uint32_t>::fromArray(a); },
         zy::number(4294967296.0)},
        {"uint32 from 1x2", [](const zyArray_tag& a) { f::Marshal<std::uint32_t>::fromArray(a); },
         zy::adopt(zyCreateNumericMatrix(1, 2, zy::ClassId::UInt32))},
        {"int32 from 2^31", [](const zyArray_tag& a) { f::Marshal<std::int32_t>::fromArray(a); },
         zy::number(2147483648.0)},
        {"int32 from empty", [](const zyArray_tag& a) { f::Marshal<std::int32_t>::fromArray(a); }, zy::emptyDouble()},
    };
    for (const auto& c : cases) {
        // All cases fail at the same line, so the name is what identifies one in the output.
        SCOPED_TRACE(c.name);
        velmark_test::expectMessage([&] { c.read(*c.value); }, "qe0:messages", "InvalidValue");
    }
}

}  // namespace
