// qe::zero::Value: typed payloads, type tests, compatibility, equality.

#include <gtest/gtest.h>

#include "core_fixture.hpp"
#include "fl/i18n.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Runs f and returns the arguments of its refusal as text. Without a refusal the result is the
// single entry "(no refusal)", which differs from an empty list, meaning a refusal with no
// arguments. key is written on a refusal alone, and exceptions of other types pass through.
std::vector<std::string> refusalArguments(const std::function<void()>& f, std::string* key = nullptr) {
    try {
        f();
    } catch (const IMsgIDException& e) {
        if (key) *key = e.getMessageId().key;
        std::vector<std::string> out;
        // An argument that is not 8-bit text becomes the placeholder "(utf16)", so its content
        // cannot be compared by callers.
        for (const auto& a : e.getArguments())
            out.push_back(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "(utf16)");
        return out;
    }
    return {"(no refusal)"};
}

struct Info {
    std::string id;
    int n = 0;
    // The comparison covers both fields, so {"u", 1} and {"u", 2} differ; the datatype test below
    // depends on that.
    bool operator==(const Info&) const = default;
};

TEST(Value, reads_its_own_kind_and_refuses_others) {
    struct Case {
        const char* name;
        Value value;
        std::function<void(const Value&)> read;
        bool refused;
    };
    // The stored kind decides, not the size of the number: a uint64 holding 1 is refused as uint32
    // although it would fit. The value 1 << 40 would read as 0 if it were cut to 32 bits. An enum
    // is the exception, since green reads as the int32 1.
    const Case cases[] = {
        {"utf-16 text", Value::createPrimitiveValue(u"t"),
         [](const Value& v) { EXPECT_EQ(v.getValue<std::u16string>(), u"t"); }, false},
        {"8-bit text as utf-16", Value::createPrimitiveValue("t"), [](const Value& v) { v.getValue<std::u16string>(); },
         true},
        {"bool", Value::createPrimitiveValue(true), [](const Value& v) { EXPECT_TRUE(v.getValue<bool>()); }, false},
        {"int as bool", Value::createPrimitiveValue(std::int32_t{1}), [](const Value& v) { v.getValue<bool>(); }, true},
        {"uint32", Value::createPrimitiveValue(std::uint32_t{7}),
         [](const Value& v) { EXPECT_EQ(v.getValue<std::uint32_t>(), 7u); }, false},
        {"uint16", Value::createPrimitiveValue(std::uint16_t{9}),
         [](const Value& v) { EXPECT_EQ(v.getValue<std::uint16_t>(), 9u); }, false},
        {"uint64", Value::createPrimitiveValue(std::uint64_t{1} << 40),
         [](const Value& v) { EXPECT_EQ(v.getValue<std::uint64_t>(), std::uint64_t{1} << 40); }, false},
        {"uint64 as uint32", Value::createPrimitiveValue(std::uint64_t{1}),
         [](const Value& v) { v.getValue<std::uint32_t>(); }, true},
        {"enum as its integer", Value::createEnumValue(S().green),
         [](const Value& v) { EXPECT_EQ(v.getValue<std::int32_t>(), 1); }, false},
        {"text as element", Value::createPrimitiveValue(u"t"), [](const Value& v) { v.getValue<ModelElement>(); },
         true},
    };
    for (const Case& c : cases) {
        std::string key;
        auto args = refusalArguments([&] { c.read(c.value); }, &key);
        // An accepted read checks its value inside the lambda, so here it is enough that nothing
        // was refused. For a refused read the key must match as well.
        if (c.refused) {
            EXPECT_EQ(key, "CannotCastIncompatibleTypes") << c.name;
        } else {
            EXPECT_EQ(args, std::vector<std::string>{"(no refusal)"}) << c.name;
        }
    }
}

TEST(Value, without_payload_reads_as_false_zero_or_empty) {
    // Four ways to get a value with no payload: untyped, typed by a text property, typed by an
    // element class, and made from a null literal. Each must answer every read below with a zero,
    // even where a payload of its type would be refused, such as the text property read as bool.
    const Value values[] = {Value(), Value::createEmptyValue(S().rName), Value::createEmptyElementValue(S().item),
                            Value::createEnumValue(meta::EnumLiteral())};
    for (const Value& v : values) {
        EXPECT_FALSE(v.hasPayload());
        EXPECT_FALSE(v.getValue<bool>());
        EXPECT_EQ(v.getValue<std::int32_t>(), 0);
        EXPECT_EQ(v.getValue<std::u16string>(), u"");
        EXPECT_TRUE(v.getValue<Item>().isNull());
        EXPECT_EQ(v.getEnumValue(), 0);
    }
}

TEST(Value, check_compatible_names_the_wanted_type) {
    Model m = Model::create();
    Root r = Root::create(m);
    Item i = Item::create(m);
    // refusal is the full expected argument list: the qualified name of the type asked for, or the
    // no-refusal marker.
    struct Case {
        const char* name;
        Value value;
        meta::Type type;
        std::vector<std::string> refusal;
    };
    // A Root offered as an Item names Item, the wanted type, not the type it has. Compatibility is
    // stricter than reading: an enum value can be read as an int32, but an int32 is not accepted
    // where the enumeration is wanted.
    const Case cases[] = {
        {"element of the class", Value::createElementValue(i), S().item, {"(no refusal)"}},
        {"element of another class", Value::createElementValue(r), S().item, {"qe0test.core.Item"}},
        {"element of a subclass of the root class",
         Value::createElementValue(i),
         ModelElement::metaClass(),
         {"(no refusal)"}},
        {"text for text", Value::createPrimitiveValue(u"x"), S().rName->getType(), {"(no refusal)"}},
        {"bool for text",
         Value::createPrimitiveValue(false),
         S().rName->getType(),
         {S().rName->getType()->getQualifiedName()}},
        {"enum of the enumeration", Value::createEnumValue(S().red), S().color, {"(no refusal)"}},
        {"integer for the enumeration",
         Value::createPrimitiveValue(std::int32_t{0}),
         S().color,
         {S().color->getQualifiedName()}},
        {"empty value for anything", Value(), S().item, {"(no refusal)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalArguments([&] { c.value.checkCompatible(c.type); }), c.refusal) << c.name;
    }
}

TEST(Value, element_values_narrow_to_conforming_handles_only) {
    Model m = Model::create();
    Item i = Item::create(m);
    Value v = Value::createElementValue(i);
    // The value takes the class of its element as its type. Reading it as the more general
    // ModelElement works, while the unrelated Root is refused.
    EXPECT_EQ(v.getType(), S().item);
    EXPECT_EQ(v.getValue<Item>(), i);
    EXPECT_EQ(v.getValue<ModelElement>(), i);
    std::string key;
    // The returned arguments are ignored because the key alone is checked.
    refusalArguments([&] { v.getValue<Root>(); }, &key);
    EXPECT_EQ(key, "CannotCastIncompatibleTypes");
}

TEST(Value, empty_value_of_a_property_has_its_type_and_multiplicity) {
    struct Case {
        meta::Property property;
        ValueKind kind;
        std::uint32_t flags;
    };
    // The kind describes one entry and the flags say how many there are, so the items property is
    // of kind Element with VALUE_MANY, not a kind of its own.
    const Case cases[] = {
        {S().rName, ValueKind::String16, VALUE_SINGLE},  {S().cKey, ValueKind::String8, VALUE_SINGLE},
        {S().rChild, ValueKind::Element, VALUE_SINGLE},  {S().rItems, ValueKind::Element, VALUE_MANY},
        {S().rRecords, ValueKind::Element, VALUE_KEYED},
    };
    for (const Case& c : cases) {
        Value v = Value::createEmptyValue(c.property);
        // The property name is converted to 8-bit text so that a failure message can show it.
        EXPECT_EQ(v.kind(), c.kind) << fl::i18n::to_string(c.property->getName());
        EXPECT_EQ(v.flags(), c.flags) << fl::i18n::to_string(c.property->getName());
        EXPECT_EQ(v.getType(), c.property->getType());
        EXPECT_FALSE(v);
    }
}

TEST(Value, empty_value_of_a_type_is_typed_and_single) {
    // A bare type says nothing about multiplicity, so each of these values must come out as
    // VALUE_SINGLE, unlike the property cases above.
    const std::pair<meta::Type, ValueKind> cases[] = {{S().info, ValueKind::DataType},
                                                      {S().color, ValueKind::Enum},
                                                      {S().item, ValueKind::Element},
                                                      {S().rName->getType(), ValueKind::String16}};
    for (const auto& [type, kind] : cases) {
        Value v = Value::createEmptyValue(type);
        EXPECT_EQ(v.kind(), kind) << type->getQualifiedName();
        EXPECT_EQ(v.getType(), type);
        EXPECT_EQ(v.flags(), VALUE_SINGLE);
        EXPECT_FALSE(v);
    }
}

TEST(Value, datatype_content_is_copied_compared_and_typed) {
    Value a = Value::createDatatypeValue(S().info, Info{"u", 1});
    Value b = a;
    EXPECT_EQ(a, b);
    // Different addresses prove that the copy holds its own content; equality alone would also
    // pass if both shared one object.
    EXPECT_NE(&a.getDatatype<Info>(), &b.getDatatype<Info>());
    EXPECT_EQ(b.getDatatype<Info>().id, "u");
    EXPECT_NE(a, Value::createDatatypeValue(S().info, Info{"u", 2}));
    std::string key;
    // Asking for a C++ type other than the stored one is refused, not reinterpreted.
    refusalArguments([&] { a.getDatatype<std::string>(); }, &key);
    EXPECT_EQ(key, "CannotCastIncompatibleTypes");
    EXPECT_TRUE(a.isCompatible(S().info));
}

TEST(Value, equality_and_hash_follow_kind_and_payload) {
    Model m = Model::create();
    Item i = Item::create(m);
    // The pairs are built separately, so they must match by content. Green made from its literal
    // equals the value made from the enumeration and the number 1, and two sequences are equal
    // when their entries are.
    const std::pair<Value, Value> equal[] = {
        {Value::createPrimitiveValue(u"x"), Value::createPrimitiveValue(u"x")},
        {Value::createElementValue(i), Value::createElementValue(i)},
        {Value::createEnumValue(S().green), Value::createEnumValue(S().color, 1)},
        {Value::createSequenceValue({Value::createPrimitiveValue(true)}),
         Value::createSequenceValue({Value::createPrimitiveValue(true)})},
    };
    for (const auto& [x, y] : equal) {
        EXPECT_EQ(x, y);
        // Equal values must hash alike, or a hashed container would miss an entry it holds.
        EXPECT_EQ(x.hash(), y.hash());
    }
    // The same text in 16 and 8 bits is unequal, as is 1 signed and unsigned, because the kind
    // counts too. Hashes are not compared here, since unequal values may share one.
    EXPECT_NE(Value::createPrimitiveValue(u"x"), Value::createPrimitiveValue("x"));
    EXPECT_NE(Value::createPrimitiveValue(std::int32_t{1}), Value::createPrimitiveValue(std::uint32_t{1}));
}

}  // namespace
}  // namespace qe0test
