// Enumeration values of "velmark.data" crossing to and from the class
// system: the value marshalers of the 14 enumerations, and the conversion
// that enumeration-typed properties read their input with.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "MessageExpectations.hpp"
#include "binding/EnumTraits.gen.hpp"
#include "binding_package.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0/Collections.hpp"
#include "qe0ji/Marshalers.hpp"
#include "qe0ji/Packages.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
namespace vd = velmark::data;
using qe::zero::Value;
using velmark_test::expectFramework;

using Enumerations = std::tuple<vd::AccessFunctionSignaturesEnum, vd::AccessInterfaceEnum, vd::AccessModeEnum,
                                vd::AllowedAccessEnum, vd::DataAccessEnum, vd::DataAccessTypeEnum, vd::DataInitEnum,
                                vd::DataInstantiationEnum, vd::LatchingModeEnum, vd::PlacementEnum,
                                vd::RTEWhenToCallRule, vd::ScopeEnum, vd::StatementsSurroundEnum, vd::StatusEnum>;

template <class F>
void forEachEnumeration(F&& f) {
    std::apply([&](auto... e) { (f(e), ...); }, Enumerations{});
}

template <class E>
const char* classOf() {
    return ji::EnumTraits<E>::className();
}

std::vector<std::int32_t> numbersOf(const zyArray_tag& array) {
    const zyArray_tag* underlying = omGetUnderlyingArray(&array);
    if (underlying == nullptr) return {};
    const std::int32_t* n = zyGetInt32s(underlying);
    return std::vector<std::int32_t>(n, n + zyGetNumberOfElements(underlying));
}

std::vector<std::int32_t> numbersOf(const std::vector<Value>& values) {
    std::vector<std::int32_t> out;
    for (const Value& v : values) out.push_back(v.getEnumValue());
    return out;
}

class BindingMarshalers : public ::testing::Test {
protected:
    void SetUp() override { binding_test::ensurePackage(); }
};

using Registrar = ji::EmptyParentPackage::Registrar;

// The marshalers the library registered at load.
TEST_F(BindingMarshalers, every_enumeration_crosses_unset_as_an_empty_array_of_its_class_and_back) {
    forEachEnumeration([](auto e) {
        using E = decltype(e);
        SCOPED_TRACE(classOf<E>());
        const auto* marshaler = dynamic_cast<const ji::PolicyBasedEnumValueMarshaler<E>*>(
            Registrar::getTypeMarshaler(ji::EnumTraits<E>::metaEnum()));
        ASSERT_NE(marshaler, nullptr);
        EXPECT_EQ(marshaler->getClassName(), classOf<E>());
        EXPECT_EQ(marshaler->getType(), ji::EnumTraits<E>::metaEnum());
        const zy::ArrayPtr unset = marshaler->toZyArray(Value());
        EXPECT_TRUE(omIsOZAL(unset.get()));
        EXPECT_TRUE(zyIsEmpty(unset.get()));
        EXPECT_EQ(zy::className(*unset), classOf<E>());
        EXPECT_TRUE(numbersOf(*unset).empty()) << "not the value 0";
        for (const zy::ArrayPtr& empty :
             {zy::emptyDouble(), zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(classOf<E>())))})
            EXPECT_FALSE(marshaler->fromZyArray(*empty));

        // Each literal goes as a 1x1 object of the class and comes back.
        for (const qe::zero::meta::EnumLiteral& l : ji::EnumTraits<E>::metaEnum()->getLiterals()) {
            const zy::ArrayPtr one = marshaler->toZyArray(Value::createEnumValue(l));
            EXPECT_EQ(zy::className(*one), classOf<E>());
            EXPECT_EQ(numbersOf(*one), std::vector<std::int32_t>({l->getValue()}));
            EXPECT_EQ(marshaler->fromZyArray(*one).getEnumValue(), l->getValue());
            EXPECT_EQ(marshaler->fromZyArray(*zy::text(l->getName())).getEnumValue(), l->getValue());
        }
    });
}

TEST_F(BindingMarshalers, display_name_records_cross_unset_as_an_empty_array_of_their_class_and_back) {
    const ji::ValueMarshaler* marshaler =
        Registrar::getTypeMarshaler(vd::MetaPackageVelmark_data::getInstance().dt_DisplayNameInfo);
    ASSERT_NE(marshaler, nullptr);
    const zy::ArrayPtr unset = marshaler->toZyArray(Value());
    EXPECT_TRUE(zyIsEmpty(unset.get()));
    EXPECT_EQ(zy::className(*unset), "velmark.data.DisplayNameInfo");
    EXPECT_FALSE(marshaler->fromZyArray(*zy::emptyDouble()));
    EXPECT_FALSE(marshaler->fromZyArray(*unset));
}

TEST_F(BindingMarshalers, one_value_is_read_from_text_through_the_conversion_and_refused_when_it_is_more) {
    const ji::PolicyBasedEnumValueMarshaler<vd::AccessModeEnum> modes;
    EXPECT_EQ(modes.fromZyArray(*zy::utf8("PointerPass")).getEnumValue(), 2);
    EXPECT_EQ(modes.fromZyArray(*zy::cell({zy::utf8("PointerPass")})).getEnumValue(), 2);
    EXPECT_TRUE(modes.isCorrectType(*zy::utf8("PointerPass")));
    const qe::zero::meta::Enum type = ji::EnumTraits<vd::AccessModeEnum>::metaEnum();
    const zy::ArrayPtr refused[] = {
        modes.fromValueVector({Value::createEnumValue(type, 2), Value::createEnumValue(type, 0)}),
        zy::cell({zy::utf8("Value"), zy::utf8("Pointer")}), zy::utf8("pointerpass"), zy::number(2)};
    for (const zy::ArrayPtr& value : refused)
        expectFramework([&] { modes.fromZyArray(*value); }, "CannotCastIncompatibleTypes",
                        {u"velmark.data.AccessModeEnum"});
    const zy::ArrayPtr noLiteral = ji::enumToArray(ozal::ClassName::intern("velmark.data.AccessModeEnum"), 7);
    expectFramework([&] { modes.fromZyArray(*noLiteral); }, "InvalidValue");
}

TEST_F(BindingMarshalers, a_set_of_values_crosses_as_one_row_in_ascending_order) {
    const qe::zero::meta::Enum modes = ji::EnumTraits<vd::AccessModeEnum>::metaEnum();
    const ji::PolicyBasedEnumValueMarshaler<vd::AccessModeEnum> marshaler;
    qe::zero::PrimitiveSet<vd::AccessModeEnum> set(
        nullptr, vd::MetaPackageVelmark_data::getInstance().prop_AccessMethod_AccessMode);
    for (vd::AccessModeEnum v :
         {vd::AccessModeEnum::PointerPass, vd::AccessModeEnum::Value, vd::AccessModeEnum::Pointer})
        set.add(v);
    const zy::ArrayPtr row = marshaler.fromCollection(set);
    EXPECT_EQ(zy::dims(*row), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(zy::className(*row), "velmark.data.AccessModeEnum");
    EXPECT_EQ(numbersOf(*row), (std::vector<std::int32_t>{0, 1, 2}));

    // From the class system: unique and ascending, whatever the row's order.
    const zy::ArrayPtr back = marshaler.fromValueVector(
        {Value::createEnumValue(modes, 2), Value::createEnumValue(modes, 0), Value::createEnumValue(modes, 2)});
    EXPECT_EQ(numbersOf(marshaler.toSetValue(*back).getValues()), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(numbersOf(marshaler.toValueVector(*back)), (std::vector<std::int32_t>{2, 0, 2}));
    EXPECT_TRUE(zyIsEmpty(marshaler.fromValueVector({}).get()));
}

// What an enumeration-typed property is set from.
TEST_F(BindingMarshalers, property_input_is_the_first_literal_when_empty_a_literals_name_or_a_value_of_the_class) {
    using Rule = ozal::factory::Marshal<vd::RTEWhenToCallRule>;
    using Mode = ozal::factory::Marshal<vd::AccessModeEnum>;
    struct Case {
        const char* what;
        std::function<zy::ArrayPtr()> input;
        std::function<std::int32_t(const zyArray_tag&)> read;
        std::optional<std::int32_t> value;  // nullopt: refused
        const char* key;
        const char16_t* cls;
    };
    auto rule = [](const zyArray_tag& a) { return static_cast<std::int32_t>(Rule::fromArray(a)); };
    auto mode = [](const zyArray_tag& a) { return static_cast<std::int32_t>(Mode::fromArray(a)); };
    auto number = [](const char* cls, std::int32_t n) {
        return [cls, n] { return ji::enumToArray(ozal::ClassName::intern(cls), n); };
    };
    const char16_t* const kMode = u"velmark.data.AccessModeEnum";
    const Case cases[] = {
        {"empty: the first literal, Implicit", [] { return zy::emptyDouble(); }, rule, 1, "", nullptr},
        {"empty object array of the class",
         [] { return zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.RTEWhenToCallRule"))); }, rule,
         1, "", nullptr},
        {"empty text", [] { return zy::utf8(""); }, rule, 1, "", nullptr},
        {"empty for a class whose first literal is 0", [] { return zy::emptyDouble(); }, mode, 0, "", nullptr},
        {"a literal's name", [] { return zy::utf8("PointerPass"); }, mode, 2, "", nullptr},
        {"a literal's name in UTF-16", [] { return zy::text(u"Explicit"); }, rule, 2, "", nullptr},
        {"a value of the class", number("velmark.data.AccessModeEnum", 1), mode, 1, "", nullptr},
        {"text naming no literal", [] { return zy::utf8("Nope"); }, mode, std::nullopt, "CannotCastIncompatibleTypes",
         kMode},
        {"a number", [] { return zy::number(2); }, mode, std::nullopt, "CannotCastIncompatibleTypes", kMode},
        {"an int32", [] { return zy::int32(2); }, mode, std::nullopt, "CannotCastIncompatibleTypes", kMode},
        {"a logical", [] { return zy::logical(true); }, mode, std::nullopt, "CannotCastIncompatibleTypes", kMode},
        {"a value of another enumeration", number("velmark.data.ScopeEnum", 1), mode, std::nullopt,
         "CannotCastIncompatibleTypes", kMode},
        {"a number no literal carries", number("velmark.data.StatementsSurroundEnum", 7),
         [](const zyArray_tag& a) {
             return static_cast<std::int32_t>(ozal::factory::Marshal<vd::StatementsSurroundEnum>::fromArray(a));
         },
         std::nullopt, "InvalidValue", nullptr},
        {"0 for a class without that literal", number("velmark.data.RTEWhenToCallRule", 0), rule, std::nullopt,
         "InvalidValue", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zy::ArrayPtr input = c.input();
        if (c.value) {
            EXPECT_EQ(c.read(*input), *c.value);
        } else if (c.cls != nullptr) {
            expectFramework([&] { c.read(*input); }, c.key, {c.cls});
        } else {
            expectFramework([&] { c.read(*input); }, c.key);
        }
    }
    EXPECT_EQ(std::string(Mode::typeWord()), "velmark.data.AccessModeEnum");
    const zy::ArrayPtr out = Rule::toArray(vd::RTEWhenToCallRule::Explicit);
    EXPECT_EQ(zy::className(*out), "velmark.data.RTEWhenToCallRule");
    EXPECT_EQ(numbersOf(*out), std::vector<std::int32_t>({2}));
}

}  // namespace
