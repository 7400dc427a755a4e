// The three text forms of every enumeration, as the serializer registry holds them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "qe0/Value.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0/meta/Serializers.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"

namespace {

using namespace qe::zero;
using velmark::data::MetaPackageVelmark_data;

// Throws when nothing is registered under the key, so a test fails with the key in its message and
// does not dereference null. The returned reference points to an object obtained from the
// registry, not to a copy.
const meta::PropertySerializer& serializer(const meta::Enum& type, const char* key) {
    const meta::PropertySerializer* s =
        meta::PropertySerializerRegistry::getInstance().getPropertySerializer(type, key);
    if (!s) throw std::runtime_error(std::string("no serializer under '") + key + "'");
    return *s;
}

struct WriteCase {
    // Points at a handle inside the schema object, so a table of cases must not outlive that
    // object.
    const meta::Enum* type;
    std::int32_t value;
    const char* key;
    std::u16string text;
};

// The number form needs no matching literal, but the two name forms do: 0 in RTEWhenToCallRule is
// written as "0" under "ID" and as an empty text under the other two keys.
TEST(EnumerationSerializers, write_a_value_as_name_decimal_or_public_identifier) {
    const MetaPackageVelmark_data& s = MetaPackageVelmark_data::getInstance();
    const std::vector<WriteCase> cases = {
        {&s.enum_StatusEnum, 1, "", u"Initializing"},
        {&s.enum_StatusEnum, 1, "ID", u"1"},
        {&s.enum_StatusEnum, 1, "PublicID", u"Initializing"},
        {&s.enum_DataInitEnum, 2, "", u"None"},
        {&s.enum_AccessInterfaceEnum, 0, "", u"None"},
        {&s.enum_LatchingModeEnum, 0, "PublicID", u"None"},
        // No literal of RTEWhenToCallRule has the value 0.
        {&s.enum_RTEWhenToCallRule, 0, "", u""},
        {&s.enum_RTEWhenToCallRule, 0, "PublicID", u""},
        {&s.enum_RTEWhenToCallRule, 0, "ID", u"0"},
        {&s.enum_RTEWhenToCallRule, 2, "", u"Explicit"},
        {&s.enum_StatusEnum, 7, "ID", u"7"},
    };
    for (const WriteCase& c : cases) {
        // The value is created from the bare number, and a number without a literal is accepted at
        // this point.
        const Value v = Value::createEnumValue(*c.type, c.value);
        EXPECT_EQ(serializer(*c.type, c.key).toString(v), c.text)
            << (*c.type)->getQualifiedName() << " " << c.value << " '" << c.key << "'";
    }
}

// An empty Value carries no enumeration of its own, so the serializer has to use the one it was
// registered for. Zero in StatusEnum is then written as "Ready" or "0".
TEST(EnumerationSerializers, an_empty_value_is_written_as_the_value_zero) {
    const MetaPackageVelmark_data& s = MetaPackageVelmark_data::getInstance();
    EXPECT_EQ(serializer(s.enum_StatusEnum, "").toString(Value()), u"Ready");
    EXPECT_EQ(serializer(s.enum_StatusEnum, "ID").toString(Value()), u"0");
}

struct ReadCase {
    const meta::Enum* type;
    const char* key;
    std::u16string text;
    // Since a negative number marks refusal, this table cannot express a literal whose own value
    // is negative.
    std::int32_t value;  // -1: refused
};

// Under "ID" the whole text must parse as a number and that number must belong to a literal: "+1"
// gives 1, while "1 " fails at the trailing blank and "3" fails for want of a literal. Names must
// match exactly, including case. Reading is thus stricter than writing, as RTEWhenToCallRule
// writes 0 but does not read it back.
TEST(EnumerationSerializers, read_a_text_back_or_refuse_it) {
    const MetaPackageVelmark_data& s = MetaPackageVelmark_data::getInstance();
    const std::vector<ReadCase> cases = {
        {&s.enum_StatusEnum, "", u"Pasting", 2},
        {&s.enum_StatusEnum, "", u"pasting", -1},
        {&s.enum_StatusEnum, "", u"Pasting ", -1},
        {&s.enum_StatusEnum, "ID", u"0", 0},
        {&s.enum_StatusEnum, "ID", u"+1", 1},
        {&s.enum_StatusEnum, "ID", u"3", -1},
        {&s.enum_StatusEnum, "ID", u"1 ", -1},
        {&s.enum_StatusEnum, "ID", u"one", -1},
        {&s.enum_RTEWhenToCallRule, "ID", u"0", -1},
        {&s.enum_RTEWhenToCallRule, "ID", u"2", 2},
        {&s.enum_StatusEnum, "PublicID", u"Initializing", 1},
        {&s.enum_StatusEnum, "PublicID", u"Busy", -1},
        // A literal is looked up within its own enumeration only.
        {&s.enum_DataInitEnum, "", u"None", 2},
        {&s.enum_AccessInterfaceEnum, "", u"None", 0},
        {&s.enum_StatusEnum, "", u"None", -1},
    };
    for (const ReadCase& c : cases) {
        const meta::PropertySerializer& ser = serializer(*c.type, c.key);
        if (c.value < 0) {
            // Malformed text and well-formed text without a literal raise the same exception, so
            // callers cannot tell the two apart by its type.
            EXPECT_THROW(ser.fromString(c.text), boost::bad_lexical_cast) << "'" << c.key << "'";
            continue;
        }
        const Value v = ser.fromString(c.text);
        EXPECT_EQ(v.kind(), ValueKind::Enum);
        // The number alone would not identify the literal, since "None" is 2 in one enumeration
        // and 0 in another.
        EXPECT_EQ(v.getType(), *c.type);
        EXPECT_EQ(v.getEnumValue(), c.value) << "'" << c.key << "'";
    }
}

TEST(EnumerationSerializers, default_value_of_every_enumeration_holds_zero) {
    const MetaPackageVelmark_data& s = MetaPackageVelmark_data::getInstance();
    // RTEWhenToCallRule is included because it has no literal for 0: the default is the number
    // zero, not the first literal.
    for (const meta::Enum* e : {&s.enum_StatusEnum, &s.enum_RTEWhenToCallRule, &s.enum_ScopeEnum}) {
        for (const char* key : {"", "ID", "PublicID"}) {
            const Value v = serializer(*e, key).createDefaultValue();
            EXPECT_EQ(v.getType(), *e);
            EXPECT_EQ(v.getEnumValue(), 0);
        }
    }
}

}  // namespace
