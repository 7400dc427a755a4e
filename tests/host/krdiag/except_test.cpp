#include <gtest/gtest.h>

#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/except.hpp"
#include "krdiag/text.hpp"

namespace ex = foundation::core::except;
using krdiag::except::Cause;
using krdiag::except::ExceptionWithCauses;

namespace {

Cause messageCause(const ex::Message& m) { return std::make_shared<ex::MsgIDException>(m); }

}  // namespace

TEST(ExceptionWithCauses, from_one_message_carries_its_identifier_arguments_and_sentence) {
    ExceptionWithCauses e(CorvennaCoderApp::data::DuplicateNameRenaming(u"Sig", u"Sig_copy"));
    EXPECT_TRUE(e.hasOwnMessage());
    EXPECT_TRUE(e.getCauses().empty());
    EXPECT_EQ(e.getMessageId(), (ex::MessageId{"CorvennaCoderApp:data", "DuplicateNameRenaming"}));
    ASSERT_EQ(e.getArguments().size(), 2u);
    EXPECT_EQ(std::get<std::u16string>(e.getArguments()[1]), u"Sig_copy");
    EXPECT_STREQ(e.what(), "The name 'Sig' is already in use, so the copy is named 'Sig_copy'.");
}

TEST(ExceptionWithCauses, text_lists_own_message_then_each_cause) {
    ExceptionWithCauses e(CorvennaCoderApp::data::InvalidStorageClassConfiguration(u"SC", u"AccessMode"),
                          {messageCause(CorvennaCoderApp::data::MacroRequiresByValue()), nullptr,
                           messageCause(CorvennaCoderApp::data::GetSetCannotBeSame())});
    EXPECT_EQ(e.getCauses().size(), 2u) << "a null cause is left out";
    EXPECT_EQ(e.getText(),
              u"The storage class 'SC' has an invalid configuration for 'AccessMode'.\n"
              u"A macro access method cannot pass data by pointer.\n"
              u"The get function and the set function cannot have the same name.");
    EXPECT_EQ(std::string(e.what()), krdiag::util::readableString(e.getText()));
}

TEST(ExceptionWithCauses, causes_only_form_borrows_the_first_message_identifier) {
    struct Case {
        const char* name;
        std::vector<Cause> causes;
        ex::MessageId expected;
    };
    const Case cases[] = {
        {"first cause has a message",
         {messageCause(CorvennaCoderApp::data::CoderDataEntryIsNull()), std::make_shared<ex::bad_alloc>()},
         {"CorvennaCoderApp:data", "CoderDataEntryIsNull"}},
        {"message after a plain cause",
         {std::make_shared<ex::bad_alloc>(), messageCause(qe0::messages::CannotModifyProxy())},
         {"qe0:messages", "CannotModifyProxy"}},
        {"no cause has a message", {std::make_shared<ex::bad_alloc>()}, {}},
        {"no causes at all", {}, {}},
    };
    for (const auto& c : cases) {
        ExceptionWithCauses e(c.causes);
        EXPECT_FALSE(e.hasOwnMessage()) << c.name;
        EXPECT_EQ(e.getMessageId(), c.expected) << c.name;
    }
}

TEST(ExceptionWithCauses, added_cause_is_a_copy_and_updates_the_text) {
    ExceptionWithCauses e(std::vector<Cause>{});
    {
        ex::Exception<CorvennaCoderApp::data::InvalidVarName> cause(CorvennaCoderApp::data::InvalidVarName(u"1a"));
        e.addCause(cause);
    }
    ASSERT_EQ(e.getCauses().size(), 1u);
    EXPECT_EQ(e.getMessageId().key, "InvalidVarName");
    EXPECT_NE(std::string(e.what()).find("'1a'"), std::string::npos);
    EXPECT_THROW(e.getCauses()[0]->rethrow(), ex::Exception<CorvennaCoderApp::data::InvalidVarName>);
}

TEST(ExceptionWithCauses, clone_and_rethrow_keep_message_and_causes) {
    ExceptionWithCauses e(CorvennaCoderApp::data::OneDictionaryPerClosure(u"a", u"b"),
                          {messageCause(CorvennaCoderApp::data::DuplicateName(u"n"))});
    std::unique_ptr<ex::IException> copy = e.clone();
    try {
        copy->rethrow();
        FAIL() << "nothing thrown";
    } catch (const ExceptionWithCauses& thrown) {
        EXPECT_EQ(thrown.getMessage(), e.getMessage());
        ASSERT_EQ(thrown.getCauses().size(), 1u);
        EXPECT_STREQ(thrown.what(), e.what());
    }
}

TEST(ExceptionWithCauses, nested_causes_appear_in_the_text) {
    auto inner = std::make_shared<ExceptionWithCauses>(
        CorvennaCoderApp::data::DuplicateName(u"inner"),
        std::vector<Cause>{messageCause(CorvennaCoderApp::data::InvalidVarName(u"deep"))});
    ExceptionWithCauses outer(CorvennaCoderApp::data::CoderDataEntryIsNull(), {inner});
    const std::u16string text = outer.getText();
    EXPECT_NE(text.find(u"'inner'"), std::u16string::npos);
    EXPECT_NE(text.find(u"'deep'"), std::u16string::npos);
}

TEST(ExceptionWithCauses, argument_with_lone_surrogate_still_gives_a_what_text) {
    ExceptionWithCauses e(CorvennaCoderApp::data::DuplicateName(std::u16string(1, char16_t(0xD800))));
    EXPECT_NE(std::string(e.what()).find("already used"), std::string::npos);
}
