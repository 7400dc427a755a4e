/*
 * Checks that a thrown message keeps its identifier and arguments and also reads as finished text,
 * and that the catalog supplies a sentence for each identifier it lists.
 */
#include <gtest/gtest.h>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"

namespace ex = foundation::core::except;

TEST(MessageException, carries_identifier_and_arguments_and_reads_as_a_sentence) {
    try {
        ex::throwMessage(CorvennaCoderApp::data::LengthExceedsMaximumLength(u"Name", u"64"));
        FAIL() << "no exception";
    } catch (const ex::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageId(), (ex::MessageId{"CorvennaCoderApp:data", "LengthExceedsMaximumLength"}));
        // Fatal on mismatch, since the next lines index both arguments.
        ASSERT_EQ(e.getArguments().size(), 2u);
        EXPECT_EQ(std::get<std::u16string>(e.getArguments()[0]), u"Name");
        EXPECT_EQ(std::get<std::u16string>(e.getArguments()[1]), u"64");
        std::string text = e.what();
        EXPECT_NE(text.find("Name"), std::string::npos);
        EXPECT_NE(text.find("64"), std::string::npos);
        // A remaining brace would mean that a placeholder was not replaced by its argument.
        EXPECT_EQ(text.find("{"), std::string::npos);
    }
}

TEST(MessageCatalog, every_key_has_a_sentence) {
    auto ids = fl::messages::allMessageIds();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(ids.empty());
    for (const auto& id : ids) {
        auto text = fl::messages::lookupText(id.catalog, id.key);
        ASSERT_TRUE(text.has_value()) << id.toString();
        EXPECT_GT(text->size(), 3u) << id.toString();
    }
}
