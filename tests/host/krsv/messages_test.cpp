#include <gtest/gtest.h>

#include <stdexcept>

#include "fl/messages.hpp"
#include "krsv/messages.hpp"

namespace ex = foundation::core::except;

TEST(MessageIdText, splits_at_the_last_colon) {
    struct Case {
        const char* text;
        std::optional<ex::MessageId> expected;
    };
    const Case cases[] = {
        {"CorvennaCoderApp:core:BuiltinSource", ex::MessageId{"CorvennaCoderApp:core", "BuiltinSource"}},
        {"qe0:messages:CannotModifyProxy", ex::MessageId{"qe0:messages", "CannotModifyProxy"}},
        {"a:b", ex::MessageId{"a", "b"}},
        {"NoColonAtAll", std::nullopt},
        {":KeyWithoutCatalog", std::nullopt},
        {"CatalogWithoutKey:", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(krsv::parseMessageId(c.text), c.expected) << c.text;
}

TEST(MessageText, looks_up_the_sentence_of_an_identifier) {
    struct Case {
        const char* id;
        std::vector<ex::MessageArgument> args;
        std::u16string expected;
    };
    const Case cases[] = {
        {"CorvennaCoderApp:core:BuiltinSource", {}, u"Built-in"},
        {"qe0:messages:CannotSetReadOnlyProperty",
         {std::u16string(u"velmark.data.TimerService.DataSource")},
         u"The read-only property 'velmark.data.TimerService.DataSource' cannot be set."},
        {"CorvennaCoderApp:data:LengthExceedsMaximumLength",
         {std::string("Name"), std::u16string(u"64")},
         u"The length of Name exceeds the maximum length of 64 characters."},
        {"CorvennaCoderApp:data:NotInTheCatalog", {std::string("x")}, u"CorvennaCoderApp:data:NotInTheCatalog x"},
        {"plain text", {}, u"plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(krsvGetMessageFromMessageIDAsUString(c.id, c.args), c.expected) << c.id;
}

TEST(MessageText, identifier_that_is_not_utf8_gives_a_readable_text) {
    EXPECT_EQ(krsvGetMessageFromMessageIDAsUString("bad\xc3"), u"bad\uFFFD");
}

TEST(CreateDiagnostic, holds_one_message_with_the_arguments_in_order) {
    auto d = krsvCreateDiagnostic("CorvennaCoderApp:data:OneDictionaryPerClosure", u"a.krdd", "b.krdd");
    ASSERT_EQ(d.count(), 1u);
    const auto* m = dynamic_cast<const ex::IMsgIDException*>(&d.item(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getMessageId(), (ex::MessageId{"CorvennaCoderApp:data", "OneDictionaryPerClosure"}));
    ASSERT_EQ(m->getArguments().size(), 2u);
    EXPECT_EQ(std::get<std::u16string>(m->getArguments()[0]), u"a.krdd");
    EXPECT_EQ(std::get<std::string>(m->getArguments()[1]), "b.krdd");
    EXPECT_EQ(m->getMessageText(),
              u"Only one dictionary is allowed in a dependency closure, but both 'a.krdd' and 'b.krdd' hold one.");
}

TEST(CreateDiagnostic, from_an_identifier_object_equals_the_text_form) {
    auto byText = krsvCreateDiagnostic("CorvennaCoderApp:data:DuplicateName", u"n");
    auto byId = krsvCreateDiagnostic(ex::MessageId{"CorvennaCoderApp:data", "DuplicateName"}, {std::u16string(u"n")});
    const auto& a = dynamic_cast<const ex::IMsgIDException&>(byText.item(0));
    const auto& b = dynamic_cast<const ex::IMsgIDException&>(byId.item(0));
    EXPECT_EQ(a.getMessage(), b.getMessage());
}

TEST(CreateDiagnostic, text_that_is_no_identifier_is_refused) {
    EXPECT_THROW(krsvCreateDiagnostic("NoCatalog", u"x"), std::invalid_argument);
}
