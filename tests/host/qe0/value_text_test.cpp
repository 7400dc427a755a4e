// Reading a value's text in place.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

// The message key a call is refused with; empty when it is not refused.
std::string refusalKey(const std::function<void()>& f) {
    // An exception without a message identifier is not caught here and fails the test instead of
    // passing as a call that was not refused.
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return {};
}

// Gives createEmptyValue a text type, for a value that has the type but no text.
meta::Type primitive(ValueKind kind) { return meta::MetaRegistry::getInstance().getPrimitiveType(kind); }

TEST(ValueText, reads_the_text_in_place_and_refuses_other_kinds) {
    struct Case {
        const char* name;
        Value value;
        // For accepted kinds read holds the expectations itself; for refused ones it just makes
        // the call, and the thrown key is judged in the loop.
        std::function<void(const Value&)> read;
        bool refused;
    };
    // The 8-bit row gives its length of 3 because the text holds a NUL, at which a plain literal
    // would end. A typed value without text and a Value with nothing in it both read as empty
    // text. Refusal is for a value of another kind, which includes text of the other width.
    const Case cases[] = {
        {"utf-16 text", Value::createPrimitiveValue(u"t\u00e9xt"),
         [](const Value& v) {
             const std::u16string& text = v.getText16();
             // The value's own text, not a shared buffer: reading another value's text leaves it be.
             const Value other = Value::createPrimitiveValue(u"other");
             EXPECT_EQ(other.getText16(), u"other");
             EXPECT_NE(&other.getText16(), &text);
             EXPECT_EQ(text, u"t\u00e9xt");
         },
         false},
        {"8-bit text", Value::createPrimitiveValue(std::string("b\0y", 3)),
         [](const Value& v) { EXPECT_EQ(v.getText8(), std::string("b\0y", 3)); }, false},
        {"empty utf-16 value", Value::createEmptyValue(primitive(ValueKind::String16)),
         [](const Value& v) { EXPECT_TRUE(v.getText16().empty()); }, false},
        {"empty 8-bit value", Value::createEmptyValue(primitive(ValueKind::String8)),
         [](const Value& v) { EXPECT_TRUE(v.getText8().empty()); }, false},
        {"no value at all", Value(), [](const Value& v) { EXPECT_TRUE(v.getText16().empty()); }, false},
        {"8-bit text as utf-16", Value::createPrimitiveValue("t"), [](const Value& v) { v.getText16(); }, true},
        {"utf-16 text as 8-bit", Value::createPrimitiveValue(u"t"), [](const Value& v) { v.getText8(); }, true},
        {"integer as text", Value::createPrimitiveValue(std::int32_t{4}), [](const Value& v) { v.getText16(); }, true},
        {"enumeration as text", Value::createEnumValue(S().green), [](const Value& v) { v.getText8(); }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalKey([&] { c.read(c.value); }), c.refused ? "CannotCastIncompatibleTypes" : "") << c.name;
}

TEST(ValueText, text_read_in_place_follows_a_move_of_its_value) {
    // A hundred units are too long for the inner buffer of common string types, so the move hands
    // over separate storage.
    Value v = Value::createPrimitiveValue(std::u16string(100, u'x'));
    const Value moved = std::move(v);
    EXPECT_EQ(moved.getText16(), std::u16string(100, u'x'));
    EXPECT_TRUE(v.getText16().empty());  // NOLINT(bugprone-use-after-move): a moved-from value has no payload
}

}  // namespace
}  // namespace qe0test
