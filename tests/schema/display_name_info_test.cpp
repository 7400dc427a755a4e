// The display-name record and its datatype serializer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qe0/Value.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/DisplayNameInfoDatatypeSerializer.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace qe::zero;
using velmark::data::DisplayNameInfo;
using velmark::data::MetaPackageVelmark_data;

// Goes through the two setters instead of a constructor, so the tests also rely on the setters to
// store both texts unchanged. The parameters are taken by value and moved on, which lets callers
// pass literals or keep their own strings.
DisplayNameInfo record(std::string uuid, std::u16string name) {
    DisplayNameInfo r;
    r.setUUID(std::move(uuid));
    r.setDisplayName(std::move(name));
    return r;
}

const MetaPackageVelmark_data& schema() { return MetaPackageVelmark_data::getInstance(); }

// The lookup result is dereferenced without a check, so a serializer must be registered for this
// datatype. Because schema() is evaluated as an argument, the schema object exists before the
// lookup itself runs.
const meta::DatatypeSerializer& serializer() {
    return *meta::PropertySerializerRegistry::getInstance().getDatatypeSerializer(schema().dt_DisplayNameInfo);
}

// The display name decides only when the uuids are equal: ("ab", "") against ("a", "zz") gives 1,
// although the empty name would sort first. When one text is a prefix of the other, the shorter
// one comes first, so "Ab" precedes "Abc".
TEST(DisplayNameInfo, compare_orders_by_uuid_before_display_name) {
    struct Case {
        DisplayNameInfo a, b;
        int order;
    };
    // Several pairs appear in both directions, so a comparison that ignored which side is the
    // larger would fail on one of the two rows.
    const std::vector<Case> cases = {
        {record("a", u"z"), record("b", u"a"), -1},
        {record("b", u"a"), record("a", u"z"), 1},
        {record("u", u"Ab"), record("u", u"Abc"), -1},
        {record("u", u"Abc"), record("u", u"Ab"), 1},
        {record("u", u"Abc"), record("u", u"Abc"), 0},
        {record("u", u"Abc"), record("u", u"Abd"), -1},
        {record("ab", u""), record("a", u"zz"), 1},
        // Bytes compare as unsigned: 0xE9 follows 'z'.
        {record("\xE9", u""), record("z", u""), 1},
        {record("", u"\u00E9"), record("", u"z"), 1},
    };
    for (const Case& c : cases) {
        // Equality is tested here, not just the sign, so compareWith has to return exactly -1, 0
        // or 1.
        EXPECT_EQ(c.a.compareWith(c.b), c.order) << c.a.getUUID() << " / " << c.b.getUUID();
        // The operators must agree with compareWith. An order of -1 means that < and != hold and
        // == does not; an order of 0 means that only == holds.
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a != c.b, c.order != 0);
    }
}

// The record's hash as documented: the uuid's standard hash and then the
// display name's, each folded into a zero seed with Boost's 64-bit combination.
std::uint64_t documentedHash(const std::string& uuid, const std::u16string& name) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    std::uint64_t h = 0;
    // The array order is the folding order. The second part meets a state that the first has
    // already changed, so swapping the entries would generally change the result.
    const std::uint64_t parts[] = {std::hash<std::string>{}(uuid), std::hash<std::u16string>{}(name)};
    for (std::uint64_t k : parts) {
        // Unsigned 64-bit arithmetic wraps on overflow, and the expected hash depends on that
        // wrapping. A wider or signed type would not reproduce it.
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
        // The added constant keeps a part of zero from leaving the state at zero: with h = 0 and k
        // = 0, the two steps above give 0 and this one makes it 0xe6546b64.
        h += 0xe6546b64ULL;
    }
    return h;
}

TEST(DisplayNameInfo, equal_records_hash_equally_and_the_uuid_is_combined_first) {
    const std::hash<DisplayNameInfo> hash;
    const std::vector<std::pair<std::string, std::u16string>> texts = {
        {"id", u"name"}, {"name", u"id"}, {"", u""}, {"\xE9", u"\u00E9"}};
    for (const auto& [uuid, name] : texts) EXPECT_EQ(hash(record(uuid, name)), documentedHash(uuid, name)) << uuid;
    // The same two words with their fields exchanged must hash differently, and on the next line a
    // change of the display name alone must show in the hash too.
    EXPECT_NE(hash(record("id", u"name")), hash(record("name", u"id")));
    EXPECT_NE(hash(record("id", u"a")), hash(record("id", u"b")));
    // A default-constructed record equals one with two empty texts, so both must hash alike for
    // use as keys in unordered containers.
    EXPECT_EQ(hash(DisplayNameInfo()), hash(record("", u"")));
}

TEST(DisplayNameInfoSerializer, reads_each_property_as_a_single_value_of_its_type) {
    const Value v = Value::createDatatypeValue(schema().dt_DisplayNameInfo, DisplayNameInfo());
    const Value uuid = serializer().getPropertyValue(v, schema().prop_DisplayNameInfo_UUID);
    EXPECT_EQ(uuid.kind(), ValueKind::String8);
    // An empty text still counts as a value. The uuid of a default record is read as a String8
    // holding "", not as a Value without payload.
    EXPECT_TRUE(uuid.hasPayload());
    EXPECT_EQ(uuid.getValue<std::string>(), "");
    const Value name =
        serializer().getPropertyValue(Value::createDatatypeValue(schema().dt_DisplayNameInfo, record("x", u"Shown")),
                                      schema().prop_DisplayNameInfo_DisplayName);
    EXPECT_EQ(name.kind(), ValueKind::String16);
    EXPECT_EQ(name.getValue<std::u16string>(), u"Shown");
}

TEST(DisplayNameInfoSerializer, set_gives_a_changed_copy_and_leaves_the_value_alone) {
    const Value v = Value::createDatatypeValue(schema().dt_DisplayNameInfo, record("id", u"Old"));
    // setPropertyValue returns its result, so a caller who drops the return value loses the
    // change. The check on v below shows that the input keeps "Old".
    const Value changed = serializer().setPropertyValue(v, schema().prop_DisplayNameInfo_DisplayName,
                                                        Value::createPrimitiveValue(u"New"));
    EXPECT_EQ(changed.getDatatype<DisplayNameInfo>(), record("id", u"New"));
    EXPECT_EQ(v.getDatatype<DisplayNameInfo>(), record("id", u"Old"));
    // A Value without content resets the property to the empty text; it is not refused as a wrong
    // type. The uuid stays "id".
    const Value cleared = serializer().setPropertyValue(v, schema().prop_DisplayNameInfo_DisplayName, Value());
    EXPECT_EQ(cleared.getDatatype<DisplayNameInfo>(), record("id", u""));
    // This starts again from v, not from changed or cleared, which is why the expected display
    // name is still "Old".
    const Value renamed =
        serializer().setPropertyValue(v, schema().prop_DisplayNameInfo_UUID, Value::createPrimitiveValue("other"));
    EXPECT_EQ(renamed.getDatatype<DisplayNameInfo>(), record("other", u"Old"));
}

TEST(DisplayNameInfoSerializer, makes_default_and_empty_values_and_refuses_foreign_properties_and_wrong_types) {
    const Value v = serializer().createDefaultValue();
    EXPECT_EQ(v.getDatatype<DisplayNameInfo>(), DisplayNameInfo());
    // An empty optional value still knows its datatype although it has no payload, so code that
    // handles it can ask for the type but must check hasPayload() before reading a record.
    const Value empty = serializer().createEmptyOptionalValue();
    EXPECT_FALSE(empty.hasPayload());
    EXPECT_EQ(empty.getType(), schema().dt_DisplayNameInfo);
    // Both properties belong to other types of the schema. Reading and writing must each refuse
    // them, and the error carries the property's name followed by the qualified name of the
    // datatype that lacks it.
    for (const meta::Property* p : {&schema().prop_Container_ID, &schema().prop_CoderDataNamedEntry_Name}) {
        velmark_test::expectFramework([&] { serializer().getPropertyValue(v, *p); }, "NoSuchProperty",
                                      {(*p)->getName(), u"velmark.data.DisplayNameInfo"});
        velmark_test::expectFramework([&] { serializer().setPropertyValue(v, *p, Value::createPrimitiveValue(u"x")); },
                                      "NoSuchProperty", {(*p)->getName(), u"velmark.data.DisplayNameInfo"});
    }
    // A default-constructed handle refers to no property, so the error reports an empty name in
    // its place and the handle is not dereferenced.
    velmark_test::expectFramework([&] { serializer().getPropertyValue(v, meta::Property()); }, "NoSuchProperty",
                                  {u"", u"velmark.data.DisplayNameInfo"});
    velmark_test::expectFramework(
        [&] {
            // The property is the right one here, but a boolean does not fit a string. The
            // expected message argument is the type that was required, not the one supplied.
            serializer().setPropertyValue(v, schema().prop_DisplayNameInfo_UUID, Value::createPrimitiveValue(true));
        },
        "CannotCastIncompatibleTypes", {schema().prim_StdString->getQualifiedName16()});
}

TEST(DisplayNameInfoSerializer, combines_values_as_a_sequence_in_order_or_as_a_set_in_record_order) {
    const meta::DataType& type = schema().dt_DisplayNameInfo;
    // The input is out of order and holds ("b", "2") twice, so one list shows both differences:
    // the sequence keeps all three entries as given, while the set sorts them and drops the
    // repeat.
    const std::vector<Value> values = {Value::createDatatypeValue(type, record("b", u"2")),
                                       Value::createDatatypeValue(type, record("a", u"1")),
                                       Value::createDatatypeValue(type, record("b", u"2"))};
    const Value sequence = serializer().combineAsUnmanagedSequenceValue(type, values);
    ASSERT_EQ(sequence.getValues().size(), 3u);
    EXPECT_EQ(sequence.getValues()[0].getDatatype<DisplayNameInfo>(), record("b", u"2"));
    EXPECT_EQ(sequence.getValues()[1].getDatatype<DisplayNameInfo>(), record("a", u"1"));
    const Value set = serializer().combineAsUnmanagedSetValue(type, values);
    // Two equal records collapse into one, so three inputs leave two. ASSERT stops the test here
    // on a wrong size, because the lines below index into the result.
    ASSERT_EQ(set.getValues().size(), 2u);
    EXPECT_EQ(set.getValues()[0].getDatatype<DisplayNameInfo>(), record("a", u"1"));
    EXPECT_EQ(set.getValues()[1].getDatatype<DisplayNameInfo>(), record("b", u"2"));
}

}  // namespace
