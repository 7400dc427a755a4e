// Display-name records as values of the class system: each object owns its
// record; the comparisons follow the record's own operators.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageExpectations.hpp"
#include "hand_classes_fixture.hpp"
#include "qe0/Value.hpp"
#include "qe0ji/Marshalers.hpp"
#include "qe0ji/Packages.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"

namespace hand_classes_test {
namespace {

using velmark::data::DisplayNameInfo;
using velmark_test::expectMessage;

constexpr const char* kInfo = "velmark.data.DisplayNameInfo";

zy::ArrayPtr info(const std::string& uuid, const std::u16string& name) {
    zy::ArrayPtr object = env().construct(kInfo);
    env().set(*object, "UUID", *zy::utf8(uuid));
    env().set(*object, "DisplayName", *zy::text(name));
    return object;
}

std::optional<std::string> uuidOf(const zyArray_tag& object) { return zy::readUtf8(*env().get(object, "UUID")); }
std::optional<std::u16string> nameOf(const zyArray_tag& object) {
    return zy::readUtf16(*env().get(object, "DisplayName"));
}

TEST(DisplayNameInfoClass, is_a_hidden_value_class_of_two_public_texts_and_three_comparisons) {
    const ozal::ClassView view = env().describe(kInfo);
    EXPECT_TRUE(view.isHidden);
    EXPECT_FALSE(view.isHandle);
    EXPECT_FALSE(view.isAbstract);
    EXPECT_TRUE(view.superclasses.empty());
    ASSERT_EQ(view.properties.size(), 2u);
    EXPECT_EQ(view.properties[0].name, "UUID");
    EXPECT_EQ(view.properties[0].typeWord, "char");
    EXPECT_EQ(view.properties[1].name, "DisplayName");
    EXPECT_EQ(view.properties[1].typeWord, "OzalFactoryString scalar");
    for (const auto& p : view.properties) {
        EXPECT_EQ(p.attributes, 64u) << p.name;
        EXPECT_TRUE(p.hasSetter) << p.name;
    }
    std::vector<std::string> names;
    for (const auto& m : view.methods) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"DisplayNameInfo", "eq", "ne", "lt"}));
    ASSERT_EQ(view.methods.size(), 4u);
    EXPECT_EQ(view.methods[0].result, kInfo);
    EXPECT_TRUE(view.methods[0].inputs.empty());
    for (std::size_t i = 1; i < view.methods.size(); ++i) {
        const auto& m = view.methods[i];
        EXPECT_EQ(m.attributes, 0u) << m.name;
        EXPECT_FALSE(m.isStatic) << m.name;
        EXPECT_EQ(m.result, "logical scalar") << m.name;
        EXPECT_EQ(m.inputs, (std::vector<std::string>{kInfo, kInfo})) << m.name;
        EXPECT_EQ(m.optional, 0) << m.name;
    }
    expectMessage([] { env().callStatic(kInfo, "StaticMetaClass"); }, "Quillon:class", "UndefinedMethod",
                  {u"StaticMetaClass", u"velmark.data.DisplayNameInfo"});
}

TEST(DisplayNameInfoClass, a_new_object_holds_two_empty_texts_of_their_own_kinds) {
    const zy::ArrayPtr object = env().construct(kInfo);
    EXPECT_EQ(zy::className(*object), kInfo);
    const zy::ArrayPtr uuid = env().get(*object, "UUID");
    const zy::ArrayPtr name = env().get(*object, "DisplayName");
    for (const zy::ArrayPtr* text : {&uuid, &name}) {
        EXPECT_EQ(zy::className(**text), "char");
        EXPECT_TRUE(zyIsEmpty(text->get()));
    }
    EXPECT_EQ(uuidOf(*object), std::string());
    EXPECT_EQ(nameOf(*object), std::u16string());
}

TEST(DisplayNameInfoClass, each_object_owns_its_record) {
    const zy::ArrayPtr a = info("a", u"x");
    const zy::ArrayPtr b = env().construct(kInfo);
    EXPECT_EQ(uuidOf(*a), "a");
    EXPECT_EQ(nameOf(*a), u"x");
    EXPECT_EQ(uuidOf(*b), std::string()) << "a second object starts empty";
    env().set(*b, "DisplayName", *zy::text(u"\u00e9t\u00e9"));
    EXPECT_EQ(nameOf(*b), u"\u00e9t\u00e9");
    EXPECT_EQ(nameOf(*a), u"x");
}

// A duplicate of the array (what an assignment makes) holds records of its
// own: a set on either side leaves the other as it was.
TEST(DisplayNameInfoClass, a_duplicate_of_an_array_is_independent_of_the_original) {
    const zy::ArrayPtr original = info("a", u"x");
    const zy::ArrayPtr copy = zy::adopt(zyDuplicateArray(original.get()));
    EXPECT_EQ(nameOf(*copy), u"x");
    env().set(*copy, "DisplayName", *zy::text(u"y"));
    env().set(*copy, "UUID", *zy::utf8("b"));
    EXPECT_EQ(nameOf(*original), u"x");
    EXPECT_EQ(uuidOf(*original), "a");
    env().set(*original, "DisplayName", *zy::text(u"z"));
    EXPECT_EQ(nameOf(*copy), u"y");
    EXPECT_EQ(uuidOf(*copy), "b");
}

TEST(DisplayNameInfoClass, a_value_of_the_wrong_kind_is_refused_and_leaves_the_record) {
    const zy::ArrayPtr a = info("a", u"x");
    for (const char* property : {"UUID", "DisplayName"}) {
        expectMessage([&] { env().set(*a, property, *zy::number(5)); }, "qe0:messages", "InvalidValue");
        expectMessage([&] { env().set(*a, property, *zy::cell({zy::utf8("b")})); }, "qe0:messages", "InvalidValue");
    }
    EXPECT_EQ(uuidOf(*a), "a");
    EXPECT_EQ(nameOf(*a), u"x");
}

TEST(DisplayNameInfoComparisons, follow_equality_and_the_order_by_uuid_then_display_name) {
    struct Case {
        const char* uuidA;
        const char16_t* nameA;
        const char* uuidB;
        const char16_t* nameB;
        bool eq, lt;
    };
    const Case cases[] = {
        {"a", u"x", "a", u"x", true, false},                                        // equal records: neither is less
        {"a", u"x", "b", u"x", false, true},  {"a", u"z", "b", u"x", false, true},  // the UUID decides before the name
        {"b", u"a", "a", u"z", false, false}, {"a", u"x", "a", u"y", false, true},  // equal UUIDs: the names decide
        {"a", u"y", "a", u"x", false, false}, {"", u"", "a", u"", false, true},     // a proper prefix first
    };
    for (const Case& c : cases) {
        const zy::ArrayPtr a = info(c.uuidA, c.nameA);
        const zy::ArrayPtr b = info(c.uuidB, c.nameB);
        const std::string label = std::string(c.uuidA) + " vs " + c.uuidB;
        EXPECT_EQ(logicalOf(call("eq", {a.get(), b.get()})), c.eq) << label;
        EXPECT_EQ(logicalOf(call("ne", {a.get(), b.get()})), !c.eq) << label;
        EXPECT_EQ(logicalOf(call("lt", {a.get(), b.get()})), c.lt) << label;
    }
}

TEST(DisplayNameInfoComparisons, refuse_a_second_input_that_holds_no_record) {
    const zy::ArrayPtr a = info("a", u"x");
    const zy::ArrayPtr empty = emptyOf(kInfo);
    const zy::ArrayPtr text = zy::utf8("a");
    const zy::ArrayPtr reference = env().construct("velmark.data.CoderDataReference");
    for (const char* method : {"eq", "ne", "lt"}) {
        for (const zy::ArrayPtr* other : {&empty, &text, &reference})
            expectMessage([&] { call(method, {a.get(), other->get()}); }, "Quillon:class", "InvalidHandle");
        expectMessage([&] { call(method, {empty.get(), a.get()}); }, "Quillon:class", "InvalidHandle");
    }
}

// Records leave the data model as copies made by the library's value
// marshaler for the datatype; those objects are read, written and compared like constructed ones.
TEST(DisplayNameInfoMarshaler, copies_are_objects_of_the_class_that_change_only_themselves) {
    registerPackage();
    const auto& type = velmark::data::MetaPackageVelmark_data::getInstance().dt_DisplayNameInfo;
    auto* registered = qe::zero::ji::EmptyParentPackage::Registrar::getTypeMarshaler(type);
    ASSERT_NE(registered, nullptr) << "the library registers the datatype's marshaler";
    const qe::zero::ji::ValueMarshaler& marshaler = *registered;
    EXPECT_EQ(marshaler.getClassName(), kInfo);
    DisplayNameInfo record;
    record.setUUID("a");
    record.setDisplayName(u"x");
    const qe::zero::Value stored = qe::zero::Value::createDatatypeValue(type, record);

    const zy::ArrayPtr copy = marshaler.toZyArray(stored);
    EXPECT_EQ(zy::className(*copy), kInfo);
    EXPECT_EQ(uuidOf(*copy), "a");
    EXPECT_EQ(nameOf(*copy), u"x");
    EXPECT_EQ(logicalOf(call("eq", {copy.get(), info("a", u"x").get()})), true);

    env().set(*copy, "DisplayName", *zy::text(u"y"));
    EXPECT_EQ(marshaler.fromZyArray(*copy).getDatatype<DisplayNameInfo>().getDisplayName(), u"y");
    EXPECT_EQ(stored.getDatatype<DisplayNameInfo>(), record) << "the stored value is not the object's";

    const zy::ArrayPtr constructed = info("b", u"z");
    EXPECT_TRUE(marshaler.isCorrectType(*constructed));
    EXPECT_EQ(marshaler.fromZyArray(*constructed).getDatatype<DisplayNameInfo>().getUUID(), "b");
}

}  // namespace
}  // namespace hand_classes_test
