#include <gtest/gtest.h>

#include <string>

#include "MessageExpectations.hpp"
#include "zy/Errors.hpp"

namespace except = foundation::core::except;

TEST(ZyErrors, message_leaves_through_the_channel_as_its_own_type) {
    try {
        zyErrMsgId<Quillon::class_::InvalidHandle>();
        FAIL() << "returned";
    } catch (const except::Exception<Quillon::class_::InvalidHandle>& e) {
        EXPECT_EQ(e.getMessageId(), (except::MessageId{"Quillon:class", "InvalidHandle"}));
        EXPECT_TRUE(e.getArguments().empty());
        EXPECT_EQ(std::string(e.what()), "Invalid or deleted object.");
    }
}

TEST(ZyErrors, catalog_messages_keep_their_arguments) {
    struct Case {
        std::function<void()> raise;
        std::string catalog;
        std::string key;
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {[] { zyErrMsgId<Quillon::class_::InvalidHandle>(); }, "Quillon:class", "InvalidHandle", {}},
        {[] { zyErrMsgId<qe0::messages::InvalidValue>(); }, "qe0:messages", "InvalidValue", {}},
        {[] { zyErrMsgId<qe0::messages::CannotCastIncompatibleTypes>(std::string("velmark.data.E")); },
         "qe0:messages",
         "CannotCastIncompatibleTypes",
         {u"velmark.data.E"}},
        {[] { zyErrMsgId<qe0::messages::NoSuchProperty>(std::u16string(u"Nom\u00E9"), std::string("pkg.C")); },
         "qe0:messages",
         "NoSuchProperty",
         {u"Nom\u00E9", u"pkg.C"}},
    };
    for (const auto& c : cases) velmark_test::expectMessage(c.raise, c.catalog, c.key, c.arguments);
}

TEST(ZyErrors, channel_throws_a_copy_of_the_dynamic_type) {
    const except::Exception<qe0::messages::CannotCastIncompatibleTypes> original(
        qe0::messages::CannotCastIncompatibleTypes(std::string("int32")));
    try {
        matrix::detail::do_legacy_zy_error(original);
    } catch (const except::Exception<qe0::messages::CannotCastIncompatibleTypes>& e) {
        EXPECT_NE(&e, &original);
        EXPECT_EQ(e.getMessage(), original.getMessage());
        return;
    }
    FAIL() << "nothing of the message's type was thrown";
}
