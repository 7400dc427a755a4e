// Value marshalers and their registrar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MessageExpectations.hpp"
#include "bridge_package.hpp"
#include "ozal/Binding.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0ji/Marshalers.hpp"
#include "qe0ji/Packages.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
using bridge_test::Color;
using qe::zero::Value;
using qe0test::S;
using velmark_test::expectFramework;

using Registrar = ji::EmptyParentPackage::Registrar;

// The defaulted comparison goes by the text, so two separate copies holding the same text count as
// equal in the checks below.
struct Info {
    std::u16string text;
    bool operator==(const Info&) const = default;
};

// The marshaler is a member and is therefore constructed before SetUp registers the package; its
// constructor cannot count on that registration.
class BridgeMarshalers : public ::testing::Test {
protected:
    void SetUp() override { bridge_test::ensureRegistered(); }

    // Reduces the values to their numbers, so order and duplicates can be compared as plain
    // vectors.
    std::vector<std::int32_t> numbersOf(const std::vector<Value>& values) {
        std::vector<std::int32_t> numbers;
        for (const Value& v : values) numbers.push_back(v.getEnumValue());
        return numbers;
    }
    ji::PolicyBasedEnumValueMarshaler<Color> colors;
};

TEST_F(BridgeMarshalers, unset_values_and_empty_arrays_stand_for_each_other) {
    const zy::ArrayPtr unset = colors.toZyArray(Value());
    EXPECT_TRUE(zyIsEmpty(unset.get()));
    EXPECT_EQ(zy::className(*unset), "qe0test.core.Color");
    // An unset Value is false as a condition, which tells it apart from a set value whose number
    // is 0.
    EXPECT_FALSE(colors.fromZyArray(*unset));
    EXPECT_FALSE(colors.fromZyArray(*zy::emptyDouble()));

    // What an empty value looks like depends on the type's name: for the string type it is an
    // array that reads as text, for the enumeration an empty object array.
    const zy::ArrayPtr noText = ji::makeEmptyValue(ozal::ClassName::intern("OzalFactoryString scalar"));
    EXPECT_EQ(zy::readUtf16(*noText), u"");
    const zy::ArrayPtr noObject = ji::makeEmptyValue(ozal::ClassName::intern("qe0test.core.Color"));
    EXPECT_TRUE(omIsOZAL(noObject.get()));
    EXPECT_TRUE(zyIsEmpty(noObject.get()));
}

TEST_F(BridgeMarshalers, enumeration_value_is_read_from_its_object_or_a_literals_name) {
    const zy::ArrayPtr green = colors.toZyArray(Value::createEnumValue(S().green));
    EXPECT_EQ(ji::enumNumberOf(*green, ozal::ClassName::intern("qe0test.core.Color")), 1);
    EXPECT_EQ(colors.fromZyArray(*green).getEnumValue(), 1);
    EXPECT_EQ(colors.fromZyArray(*zy::utf8("Green")).getEnumValue(), 1);
    // A cell holding a single name is unwrapped and read like the name itself.
    EXPECT_EQ(colors.fromZyArray(*zy::cell({zy::utf8("Green")})).getEnumValue(), 1);
    EXPECT_EQ(colors.getClassName(), "qe0test.core.Color");
    EXPECT_EQ(colors.getType(), S().color);
}

TEST_F(BridgeMarshalers, lists_keep_their_order_and_sets_are_ascending_and_unique) {
    // Green, Red, Green are the numbers 1, 0, 1. The row and the sequence keep them so, while the
    // set sorts them and drops the second 1, leaving 0, 1.
    const zy::ArrayPtr row = colors.fromValueVector(
        {Value::createEnumValue(S().green), Value::createEnumValue(S().red), Value::createEnumValue(S().green)});
    EXPECT_EQ(zy::dims(*row), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(zy::className(*row), "qe0test.core.Color");
    EXPECT_EQ(numbersOf(colors.toValueVector(*row)), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(numbersOf(colors.toSetValue(*row).getValues()), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(numbersOf(colors.toSequenceValue(*row).getValues()), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_TRUE(zyIsEmpty(colors.fromValueVector({}).get()));
}

TEST_F(BridgeMarshalers, enumeration_marshaler_refuses_what_is_no_single_value_of_its_class) {
    const zy::ArrayPtr row =
        colors.fromValueVector({Value::createEnumValue(S().green), Value::createEnumValue(S().red)});
    // The cell of two valid names is refused as well, although a cell of one name is accepted:
    // several values have to come as an object array, not as a cell of names.
    const zy::ArrayPtr refused[] = {zy::number(1), zy::utf8("Nope"), zy::cell({zy::utf8("Red"), zy::utf8("Green")}),
                                    ji::enumToArray(ozal::ClassName::intern("qe0test.core.Other"), 1)};
    // The same row is a valid list for toValueVector; only the reader of a single value refuses
    // it, for having two elements.
    expectFramework([&] { colors.fromZyArray(*row); }, "CannotCastIncompatibleTypes", {u"qe0test.core.Color"});
    for (const zy::ArrayPtr& value : refused)
        expectFramework([&] { colors.toValueVector(*value); }, "CannotCastIncompatibleTypes", {u"qe0test.core.Color"});
    EXPECT_FALSE(colors.isCorrectType(*zy::number(1)));
    EXPECT_TRUE(colors.isCorrectType(*zy::utf8("Red")));
    // enumToArray does not check the number against the literals, so this array has the right
    // class and fails only when its value is looked up, hence the other key.
    const zy::ArrayPtr noLiteral = ji::enumToArray(ozal::ClassName::intern("qe0test.core.Color"), 7);
    expectFramework([&] { colors.fromZyArray(*noLiteral); }, "InvalidValue");
}

TEST_F(BridgeMarshalers, datatype_values_become_value_objects_holding_their_own_copy) {
    // Counted before the first value object is made, so the later comparison shows only what
    // toZyArray added.
    const std::size_t bindings = ozal::BindingRegistry::getInstance().size();
    ji::PolicyBasedValueMarshaler<Info> infos(S().info, "", "qe0test.core.Info");
    const zy::ArrayPtr one = infos.toZyArray(Value::createDatatypeValue(S().info, Info{u"a"}));
    EXPECT_EQ(zy::className(*one), "qe0test.core.Info");
    EXPECT_EQ(infos.fromZyArray(*one).getDatatype<Info>(), Info{u"a"});
    EXPECT_EQ(ozal::BindingRegistry::getInstance().size(), bindings) << "value objects are bound to nothing";
    const zy::ArrayPtr two = infos.fromValueVector(
        {Value::createDatatypeValue(S().info, Info{u"a"}), Value::createDatatypeValue(S().info, Info{u"b"})});
    // Both hold the text "a", but each conversion makes its own object. Comparing addresses is
    // meaningful because both arrays are still alive.
    EXPECT_NE(zy::objectAt(*two, 0), zy::objectAt(*one, 0));
    const std::vector<Value> back = infos.toValueVector(*two);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].getDatatype<Info>(), Info{u"b"});
    EXPECT_FALSE(infos.fromZyArray(*infos.toZyArray(Value())));
    expectFramework([&] { infos.fromZyArray(*colors.toZyArray(Value::createEnumValue(S().red))); },
                    "CannotCastIncompatibleTypes", {u"qe0test.core.Info"});
    // A name given as the second argument takes precedence over the third in getClassName.
    EXPECT_EQ(ji::PolicyBasedValueMarshaler<Info>(S().info, "named", "qe0test.core.Info").getClassName(), "named");
}

TEST(BridgeRegistrar, one_marshaler_per_type_the_later_replacing_the_earlier) {
    // Counts destructions through a reference to the test's variable, because the marshaler itself
    // is gone by the time the count is checked.
    struct Counted : ji::PolicyBasedEnumValueMarshaler<Color> {
        explicit Counted(int& ended) : ended(ended) {}
        ~Counted() override { ++ended; }
        int& ended;
    };
    int ended = 0;
    auto first = std::make_unique<Counted>(ended);
    // The address is taken before the move, which leaves the unique_ptr null. After the
    // replacement it points to a destroyed object and may only be compared, not followed.
    const ji::ValueMarshaler* firstSeen = first.get();
    Registrar::registerTypeMarshaler(S().color, std::move(first));
    EXPECT_EQ(Registrar::getTypeMarshaler(S().color), firstSeen);
    auto second = std::make_unique<Counted>(ended);
    const ji::ValueMarshaler* secondSeen = second.get();
    Registrar::registerTypeMarshaler(S().color, std::move(second));
    // The registrar owns what it was given: replacing destroys the first marshaler at once, and
    // unregistering destroys the second, which makes 2.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Registrar::getTypeMarshaler(S().color), secondSeen);
    Registrar::unregisterTypeMarshaler(S().color);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(Registrar::getTypeMarshaler(S().color), nullptr);
    Registrar::unregisterTypeMarshaler(S().color);  // nothing left to forget
    EXPECT_THROW(Registrar::registerTypeMarshaler(S().color, nullptr), std::invalid_argument);
}

TEST(BridgePackages, package_is_registered_under_its_parent_which_is_made_when_absent) {
    const ji::EmptyParentPackage top("bridgetest");
    EXPECT_EQ(top.name(), "bridgetest");
    EXPECT_EQ(top.parentName(), "");
    // Constructing a package object registers nothing. The assertion also requires that no earlier
    // code in the same process has registered this name.
    ASSERT_EQ(ozal::COSPackage::getPackage(ozal::ClassName::intern("bridgetest")), nullptr);
    // One call creates three levels: inner is registered under outer, which is made for it, and
    // outer under bridgetest, which is made in turn.
    ozal::COSPackage* leaf = ji::registerPackage(std::make_unique<ji::EmptyParentPackage>("bridgetest.outer.inner"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->fullName(), "bridgetest.outer.inner");
    // info gives only the last part of the name, while fullName gives the whole path.
    EXPECT_STREQ(leaf->info().getName(), "inner");
    ozal::COSPackage* outer = ozal::COSPackage::getPackage(ozal::ClassName::intern("bridgetest.outer"));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(ozal::COSPackage::registrationCount("bridgetest"), 1);
    // A parent registered before is reused.
    ji::registerPackage(std::make_unique<ji::EmptyParentPackage>("bridgetest.outer.second"));
    EXPECT_EQ(ozal::COSPackage::registrationCount("bridgetest.outer"), 1);
    // The same pointer as before shows that the second child was put under the existing parent and
    // that the parent was not replaced.
    EXPECT_EQ(ozal::COSPackage::getPackage(ozal::ClassName::intern("bridgetest.outer")), outer);
}

}  // namespace
