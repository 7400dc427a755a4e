// The read and write rules of the three enumeration serializers.

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include "meta_fixture.hpp"
#include "qe0/meta/Serializers.hpp"

namespace meta_test {
namespace {

// Checks how enumeration values turn into text and back when written by name, by decimal number or
// by public identifier. The suite builds three enumerations once in the meta registry and shares
// them through s_enums, so tests must only read them. serializer() pairs a format key and an
// enumeration with the matching serializer, and tables of cases then drive toString and fromString
// through the common base. Writing is lenient and may give an empty text, while reading throws for
// text that names no literal.
enum class Status { Ready, Initializing, Pasting };
enum class When { Implicit = 1, Explicit = 2 };
enum class Shade { Light, Dark };

// Status: Ready 0, Initializing 1, Pasting 2. When: Implicit 1, Explicit 2 (no 0).
// Shade: Light 0 with public identifier "LT", Dark 1 without one.
struct Enums {
    // Kept beside the enumerations because teardown destroys the schema through its root package.
    Package root;
    Enum status, when, shade;
};

class EnumSerializers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_enums = new Enums;
        // Holds the registry lock, the thawed state and the open transaction until the end of this
        // function. The creating and linking below must be done before the commit; afterwards the
        // members are released in reverse order, the transaction first and the lock last.
        MetaBuild b;
        Enums& e = *s_enums;
        e.root = Package::create(b.registry.getModel(), uuidOf("0c1d2e3f-4a5b-3c6d-8e7f-000000000010"));
        e.root->setName(u"enums");
        auto make = [&](const char16_t* name, std::initializer_list<std::pair<const char16_t*, int>> literals) {
            Enum en = b.mp.createEnum(name, "");
            en->setOwningPackage(e.root);
            for (const auto& [n, v] : literals) b.mp.createEnumLiteral(n, v, "")->setParentEnum(en);
            return en;
        };
        e.status = make(u"Status", {{u"Ready", 0}, {u"Initializing", 1}, {u"Pasting", 2}});
        e.when = make(u"When", {{u"Implicit", 1}, {u"Explicit", 2}});
        e.shade = make(u"Shade", {{u"Light", 0}, {u"Dark", 1}});
        // The lookup works only once the literals are linked to their parent, which make() has
        // done. Dark stays without an identifier, so the tests can see the fall back to the name.
        e.shade->getLiteral(u"Light")->setPublicIdentifier(u"LT");
        b.transaction.commit();
    }
    static void TearDownTestSuite() {
        // The schema goes first, since its root is read from the struct that the next line
        // deletes.
        destroyShop(s_enums->root);
        delete s_enums;
    }
    static Enums* s_enums;

    // The serializer of a format key for one of the three enumerations.
    static std::unique_ptr<PropertySerializer> serializer(const std::string& key, const Enum& type) {
        // The parameter is a mere tag: its type selects the native enumeration E and its value is
        // ignored. A key other than "ID" or "PublicID", such as "", selects the serializer by
        // name.
        auto make = [&]<class E>(E) -> std::unique_ptr<PropertySerializer> {
            if (key == "ID") return std::make_unique<EnumPropertySerializerAsValue<E>>(type);
            if (key == "PublicID") return std::make_unique<EnumPropertySerializerAsPublicId<E>>(type);
            return std::make_unique<EnumPropertySerializerAsName<E>>(type);
        };
        if (type == s_enums->when) return make(When{});
        if (type == s_enums->shade) return make(Shade{});
        return make(Status{});
    }
};
Enums* EnumSerializers::s_enums = nullptr;

TEST_F(EnumSerializers, writing_gives_name_decimal_or_public_identifier) {
    const Enums& e = *s_enums;
    struct Case {
        const char* key;
        Enum type;
        std::optional<int> value;  // none: a value without payload
        std::u16string text;
    };
    // A value without payload is written like zero, "Ready" or "0". A number without a literal,
    // such as 7 in Status or 0 in When, gives an empty name, but the decimal form writes the
    // number as it is, even -12.
    const Case cases[] = {
        {"", e.status, 1, u"Initializing"},
        {"ID", e.status, 1, u"1"},
        {"PublicID", e.status, 1, u"Initializing"},
        {"", e.status, std::nullopt, u"Ready"},
        {"ID", e.status, std::nullopt, u"0"},
        {"", e.when, 0, u""},
        {"PublicID", e.when, 0, u""},
        {"ID", e.when, 0, u"0"},
        {"ID", e.status, -12, u"-12"},
        {"", e.status, 7, u""},
        {"PublicID", e.shade, 0, u"LT"},
        {"PublicID", e.shade, 1, u"Dark"},
        {"", e.shade, 0, u"Light"},
    };
    for (const Case& c : cases) {
        // The condition asks whether a number is present, not whether it is non-zero, so a case
        // with 0 still builds a real enumeration value.
        const Value v = c.value ? Value::createEnumValue(c.type, *c.value) : Value();
        EXPECT_EQ(serializer(c.key, c.type)->toString(v), c.text)
            << "key '" << c.key << "' " << c.type->getName8() << " " << c.value.value_or(-999);
    }
}

TEST_F(EnumSerializers, reading_accepts_only_what_names_a_literal) {
    const Enums& e = *s_enums;
    struct Case {
        const char* key;
        Enum type;
        std::u16string text;
        std::optional<int> value;  // none: refused with bad_lexical_cast
    };
    // Names match exactly, including case. A decimal may carry a plus sign but no blanks, must fit
    // an int, and must belong to a literal: "3" parses but Status ends at 2. A public identifier
    // replaces the name, so "Light" is refused where "LT" is set, while "Dark" is accepted. The
    // lone 0xD800 is half of a surrogate pair and no valid UTF-16 text.
    const Case cases[] = {
        {"", e.status, u"Pasting", 2},
        {"", e.status, u"pasting", std::nullopt},
        {"", e.status, u"", std::nullopt},
        {"", e.status, u"Implicit", std::nullopt},
        {"", e.when, u"Explicit", 2},
        {"ID", e.status, u"0", 0},
        {"ID", e.status, u"+1", 1},
        {"ID", e.status, u"3", std::nullopt},
        {"ID", e.status, u"x", std::nullopt},
        {"ID", e.status, u"1 ", std::nullopt},
        {"ID", e.status, u" 1", std::nullopt},
        {"ID", e.status, u"", std::nullopt},
        {"ID", e.status, u"99999999999", std::nullopt},
        {"ID", e.status, std::u16string(1, char16_t(0xD800)), std::nullopt},
        {"ID", e.when, u"0", std::nullopt},
        {"ID", e.when, u"2", 2},
        {"PublicID", e.shade, u"LT", 0},
        {"PublicID", e.shade, u"Light", std::nullopt},
        {"PublicID", e.shade, u"Dark", 1},
        {"PublicID", e.status, u"Initializing", 1},
        {"PublicID", e.status, u"1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto s = serializer(c.key, c.type);
        const std::string what = std::string("key '") + c.key + "' " + c.type->getName8();
        if (c.value) {
            const Value v = s->fromString(c.text);
            EXPECT_EQ(v.getEnumValue(), *c.value) << what;
            // The number alone is ambiguous, as 2 is Pasting in Status and Explicit in When, so
            // the value must also carry its enumeration.
            EXPECT_EQ(v.getType(), c.type) << what;
        } else {
            EXPECT_THROW(s->fromString(c.text), boost::bad_lexical_cast) << what;
        }
    }
}

TEST_F(EnumSerializers, every_written_literal_reads_back_under_its_key) {
    const Enums& e = *s_enums;
    for (const char* key : {"", "ID", "PublicID"})
        for (const Enum& type : {e.status, e.when, e.shade})
            for (const EnumLiteral& l : type->getLiterals()) {
                // Covers 21 round trips, seven literals under three keys. The promise holds for
                // literals only: 0 in When is written as "0" under "ID" but refused on reading.
                const auto s = serializer(key, type);
                const std::u16string text = s->toString(Value::createEnumValue(l));
                EXPECT_EQ(s->fromString(text).getEnumValue(), l->getValue()) << key << " " << l->getName8();
            }
}

TEST_F(EnumSerializers, default_value_is_zero_of_the_enumeration_literal_or_not) {
    const Enums& e = *s_enums;
    for (const Enum& type : {e.status, e.when}) {
        // For When this default matches no literal, so it is a valid value in memory that would be
        // written by name as an empty text.
        const Value v = serializer("", type)->createDefaultValue();
        EXPECT_EQ(v.getEnumValue(), 0);
        EXPECT_EQ(v.getType(), type);
    }
}

TEST_F(EnumSerializers, native_values_convert_both_ways) {
    const Enums& e = *s_enums;
    // Built directly because toNative returns the native enumeration, so the serializer's concrete
    // type is needed here rather than the base that serializer() returns.
    const EnumPropertySerializerAsName<When> s(e.when);
    EXPECT_EQ(s.toValue(When::Explicit).getEnumValue(), 2);
    EXPECT_EQ(s.toNative(Value::createEnumValue(e.when, 1)), When::Implicit);
}

TEST_F(EnumSerializers, value_of_another_type_is_refused_on_write) {
    const Enums& e = *s_enums;
    const auto s = serializer("", e.status);
    // The number 1 also exists in Status, as Initializing, and "Ready" below is the name of a
    // Status literal. Both are refused because the type of the value decides, not its content.
    EXPECT_EQ(messageKeyOf([&] { s->toString(Value::createEnumValue(e.when, 1)); }), "CannotCastIncompatibleTypes");
    EXPECT_EQ(messageKeyOf([&] { s->toString(Value::createPrimitiveValue(u"Ready")); }), "CannotCastIncompatibleTypes");
}

}  // namespace
}  // namespace meta_test
