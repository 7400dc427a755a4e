#include <gtest/gtest.h>

#include <stdexcept>

#include "krsv/strings.hpp"

TEST(StringOrID, literal_resolves_to_itself_whatever_the_flag) {
    struct Case {
        krsvStringOrID value;
        std::u16string expected;
    };
    const Case cases[] = {
        {krsvStringOrID("StorageClass"), u"StorageClass"},
        {krsvStringOrID(std::string("Caf\xc3\xa9")), u"Caf\u00e9"},
        {krsvStringOrID(u"Timer\u00b5"), u"Timer\u00b5"},
        {krsvStringOrID(static_cast<const char*>(nullptr)), u""},
        {krsvStringOrID(std::string("bad\xff")), u"bad\uFFFD"},
        {krsvStringOrID("CorvennaCoderApp:core:BuiltinSource"), u"CorvennaCoderApp:core:BuiltinSource"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.value.isMessageId());
        EXPECT_EQ(c.value.resolve(true), c.expected);
        EXPECT_EQ(c.value.resolve(false), c.expected);
    }
}

TEST(StringOrID, identifier_resolves_to_its_sentence_or_its_identifier) {
    const auto id = krsvStringOrID::fromMessageId("CorvennaCoderApp:core:BuiltinSource");
    EXPECT_TRUE(id.isMessageId());
    EXPECT_EQ(id.resolve(true), u"Built-in");
    EXPECT_EQ(id.resolve(false), u"CorvennaCoderApp:core:BuiltinSource");
    EXPECT_THROW(krsvStringOrID::fromMessageId("NoColon"), std::invalid_argument);
}

namespace {

const EnumMsgIdPairs kRows[] = {
    {"StorageClass", 0, EnumStrValueVisible, "Coder_Data.StorageClasses", "StorageClasses"},
    {"LegacyStorageClass", 1, EnumStrValueVisible, "Coder_Data.StorageClasses", nullptr},
    {"Alias", 0, EnumStrValueVisible, nullptr, nullptr},
    {"TimerService", 16, EnumStrValueVisible, "Coder_Data.TimerServices", "timerServices"},
};

}  // namespace

TEST(EnumTable, keeps_rows_in_order_with_their_texts_values_and_c_strings) {
    const EnumMsgIds table(4, kRows, false);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_FALSE(table.flag());
    EXPECT_EQ(table.at(1).text.resolve(false), u"LegacyStorageClass");
    EXPECT_EQ(table.at(1).second, nullptr);
    EXPECT_STREQ(table.at(3).second, "timerServices");
    EXPECT_THROW(table.at(4), std::out_of_range);
    std::vector<std::int32_t> values;
    for (const auto& row : table) values.push_back(row.value);
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1, 0, 16}));
}

TEST(EnumTable, value_lookup_takes_the_first_row_with_the_value) {
    const EnumMsgIds table(4, kRows);
    struct Case {
        std::int32_t value;
        const char16_t* expected;  // null: no row
    };
    const Case cases[] = {
        {0, u"StorageClass"}, {1, u"LegacyStorageClass"}, {16, u"TimerService"}, {14, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const EnumMsgIdPairs* row = table.findFirstByValue(c.value);
        if (c.expected == nullptr) {
            EXPECT_EQ(row, nullptr) << c.value;
        } else {
            ASSERT_NE(row, nullptr) << c.value;
            EXPECT_EQ(row->text.resolve(false), c.expected) << c.value;
        }
    }
}

TEST(EnumTable, cached_texts_of_a_constant_table_can_be_filled_and_stay) {
    const EnumMsgIds table(4, kRows);
    const EnumMsgIdPairs* row = table.findFirstByValue(16);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->cache1.empty());
    row->cache1 = krsvString(row->text.resolve(true));
    row->cache2 = krsvString(row->text.resolve(false));
    EXPECT_EQ(table.findFirstByValue(16)->cache2.str(), u"TimerService");
    EXPECT_TRUE(kRows[3].cache2.empty()) << "the table holds its own copy of the rows";
}

TEST(EnumTable, bad_row_arguments_are_refused) {
    EXPECT_THROW(EnumMsgIds(-1, kRows), std::invalid_argument);
    EXPECT_THROW(EnumMsgIds(2, nullptr), std::invalid_argument);
    EXPECT_EQ(EnumMsgIds(0, nullptr).size(), 0u);
}
