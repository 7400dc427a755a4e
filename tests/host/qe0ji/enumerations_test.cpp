// Enumeration values through the class system: literals, the constructor,
// the text conversion and enumeration inputs.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "MessageExpectations.hpp"
#include "bridge_package.hpp"
#include "ozal/Class.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/TypeRepository.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
using bridge_test::Color;
using Marshal = ozal::factory::Marshal<Color>;
using velmark_test::expectFramework;

// Interned once for the calls that take a ClassName; the Environment calls below take the same
// name as plain text.
const ozal::ClassName kColor = ozal::ClassName::intern("qe0test.core.Color");

// An enumeration without the value 0: Later = 1, Soon = 2, in the test
// schema's package.
const qe::zero::meta::Enum& ruleEnum() {
    // The enumeration is built on the first call and the same handle is returned afterwards, so
    // the schema gains one Rule however many tests ask for it.
    static const qe::zero::meta::Enum rule = [] {
        namespace meta = qe::zero::meta;
        meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
        // Lock, thaw and transaction are scoped objects, destroyed in reverse order: the
        // transaction first, then the thawer, and the mutex is released last. Declaring them in
        // another order would release the mutex while the registry is still being changed.
        std::lock_guard lock(reg.getMutex());
        qe::zero::Model::Thawer thawer = reg.getFreezer().thaw();
        qe::zero::Transaction t = reg.getModel()->beginTransaction(true);
        meta::AbstractMetaPackage mp(reg);
        meta::Enum e = mp.createEnum(u"Rule", "");
        e->setOwningPackage(qe0test::S().package);
        e->setUnderlyingType(qe0test::S().color->getUnderlyingType());
        // The order of creation matters: Later comes first, so it is the literal, with number 1,
        // that empty input is expected to give.
        for (const auto& [name, value] : {std::pair{u"Later", 1}, std::pair{u"Soon", 2}})
            mp.createEnumLiteral(name, value, "")->setParentEnum(e);
        t.commit();
        return e;
    }();
    return rule;
}

// gtest builds a new fixture for each test and initialises its members before SetUp runs, so env
// is obtained before the package is registered.
class BridgeEnumerations : public ::testing::Test {
protected:
    void SetUp() override { bridge_test::ensureRegistered(); }
    ozal::Environment& env = ozal::Environment::get();
};

TEST_F(BridgeEnumerations, class_is_an_int32_based_enumeration_with_the_schemas_literals) {
    const ozal::ClassView view = env.describe("qe0test.core.Color");
    EXPECT_TRUE(view.isEnumeration);
    EXPECT_FALSE(view.isConstructedOnLoad);
    EXPECT_FALSE(view.isHandle);
    // The size is asserted before the index is used, so a class without a superclass ends the test
    // here instead of reading past the end.
    ASSERT_EQ(view.superclasses.size(), 1u);
    EXPECT_EQ(view.superclasses[0].name, "int32");
    ASSERT_EQ(view.literals.size(), 2u);
    EXPECT_EQ(view.literals[0].name, "Red");
    EXPECT_EQ(view.literals[0].value, 0);
    EXPECT_EQ(view.literals[1].name, "Green");
    EXPECT_EQ(view.literals[1].value, 1);
    const zy::ArrayPtr green = env.literal("qe0test.core.Color", "Green");
    EXPECT_EQ(zy::className(*green), "qe0test.core.Color");
    // The number is read from the object itself, which ties the literal lookup to the listing
    // above: Green is 1 in both.
    EXPECT_EQ(ji::enumNumberOf(*green, kColor), 1);
}

TEST_F(BridgeEnumerations, constructor_takes_a_number_that_a_literal_carries) {
    const zy::ArrayPtr made = env.construct("qe0test.core.Color", {zy::number(1).get()});
    EXPECT_EQ(zy::className(*made), "qe0test.core.Color");
    EXPECT_EQ(ji::enumNumberOf(*made, kColor), 1);
    // An object of the class is accepted as the constructor's argument too and keeps its number.
    const zy::ArrayPtr again = env.construct("qe0test.core.Color", {made.get()});
    EXPECT_EQ(ji::enumNumberOf(*again, kColor), 1);
    // Each number fails for its own reason: 7 and -1 are whole but no literal has them, and 0.5 is
    // not whole, so it must not be cut down to 0, which is Red.
    for (double bad : {7.0, 0.5, -1.0}) {
        const zy::ArrayPtr number = zy::number(bad);
        expectFramework([&] { env.construct("qe0test.core.Color", {number.get()}); }, "InvalidValue");
    }
}

TEST_F(BridgeEnumerations, text_conversion_accepts_exactly_a_literals_name) {
    ozal::COSClass::getClass(kColor);  // the package's initialisation installs it
    // The conversion is looked up from "any", so the converter itself has to refuse unsuitable
    // sources; the number at the end of the test checks that.
    const ozal::Converter* conversion =
        ozal::COSTypeRepository::getInstance().getConversion("any", "qe0test.core.Color");
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(ji::enumNumberOf(*conversion->convert(*zy::utf8("Green")), kColor), 1);
    EXPECT_EQ(ji::enumNumberOf(*conversion->convert(*zy::text(u"Red")), kColor), 0);
    // Names are compared exactly: a different case or a trailing space is refused just like an
    // unknown name.
    for (const char* bad : {"green", "Green ", "", "Blue"}) {
        const zy::ArrayPtr text = zy::utf8(bad);
        expectFramework([&] { conversion->convert(*text); }, "CannotCastIncompatibleTypes", {u"qe0test.core.Color"});
    }
    // A number is refused even though 1 is Green's value; numbers are taken by the constructor,
    // not by this conversion.
    expectFramework([&] { conversion->convert(*zy::number(1)); }, "CannotCastIncompatibleTypes",
                    {u"qe0test.core.Color"});
}

TEST_F(BridgeEnumerations, input_is_read_from_an_object_of_the_class_text_or_nothing) {
    struct Case {
        const char* what;
        // A function instead of a finished array, so each value is made inside the loop under its
        // own trace.
        std::function<zy::ArrayPtr()> value;
        std::optional<Color> read;  // nullopt: refused
        const char* key;
    };
    const Case cases[] = {
        {"object", [] { return Marshal::toArray(Color::Green); }, Color::Green, ""},
        {"literal name", [] { return zy::utf8("Green"); }, Color::Green, ""},
        {"empty array gives the first literal", [] { return zy::emptyDouble(); }, Color::Red, ""},
        {"empty object array", [] { return zy::adopt(omCreateOZALEmpty(kColor)); }, Color::Red, ""},
        {"no literal's name", [] { return zy::utf8("Nope"); }, std::nullopt, "CannotCastIncompatibleTypes"},
        {"number", [] { return zy::number(1); }, std::nullopt, "CannotCastIncompatibleTypes"},
        {"object of another class", [] { return ji::enumToArray(ozal::ClassName::intern("qe0test.core.Other"), 1); },
         std::nullopt, "CannotCastIncompatibleTypes"},
        {"number without a literal", [] { return ji::enumToArray(kColor, 7); }, std::nullopt, "InvalidValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zy::ArrayPtr value = c.value();
        if (c.read) {
            // A refusal for the wrong kind of input is expected to name the wanted class as its
            // argument, while InvalidValue is checked by its key alone.
            EXPECT_EQ(Marshal::fromArray(*value), *c.read);
        } else if (std::string(c.key) == "InvalidValue") {
            expectFramework([&] { Marshal::fromArray(*value); }, c.key);
        } else {
            expectFramework([&] { Marshal::fromArray(*value); }, c.key, {u"qe0test.core.Color"});
        }
    }
    EXPECT_EQ(Marshal::typeWord(), std::string("qe0test.core.Color"));
}

TEST_F(BridgeEnumerations, empty_input_is_the_first_literal_even_when_no_literal_has_the_value_0) {
    const ozal::ClassName rule = ozal::ClassName::intern("qe0test.core.Rule");
    // Were 0 used as the default, this would give a number that Rule has no literal for; the first
    // literal gives 1.
    EXPECT_EQ(ji::enumFromArray(*zy::emptyDouble(), rule, ruleEnum()), 1);
    EXPECT_EQ(ji::enumFromArray(*zy::adopt(omCreateOZALEmpty(rule)), rule, ruleEnum()), 1);
    EXPECT_EQ(ji::enumFromArray(*ji::enumToArray(rule, 2), rule, ruleEnum()), 2);
    // An object that holds 0 is not the same as an empty one: it carries a number, no literal
    // matches it, and so it is refused instead of becoming Later.
    const zy::ArrayPtr zero = ji::enumToArray(rule, 0);
    expectFramework([&] { ji::enumFromArray(*zero, rule, ruleEnum()); }, "InvalidValue");
}

}  // namespace
