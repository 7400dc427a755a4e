/*
 * Drives the ozal class system through its public entry points: packages are registered, classes
 * are looked up, described and constructed, and members are called with arrays as inputs and
 * results. The suite registers the shapes package once, and tests get instances from circle() or,
 * when they need the native object too, from makeShape() and announceShape(). Packages, class
 * definitions, bindings and the shapes counters outlive a single test, so counts are mostly
 * compared with a value read just before, and some checks first ask whether an earlier lookup has
 * already done the work. Refusals are checked with expectMessage.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageExpectations.hpp"
#include "ozal/Binding.hpp"
#include "ozal/Class.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "shapes_package.hpp"
#include "zy/Literals.hpp"

namespace {

using ozal::ClassName;
using velmark_test::expectMessage;

// Class system refusals are expected under this prefix; values that cannot be converted are
// reported under "qe0:messages" instead.
constexpr const char* kClass = "Quillon:class";

// A class whose full name its package completes.
struct ProbeInfo : ozal::factory::HandleClassInfo<int, false> {
    // Once added to the package ozalagain, this class is listed as ozalagain.Probe.
    ProbeInfo() : HandleClassInfo("Probe", "") {}
};

class ClassSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shapes::ensureRegistered(); }
    ozal::Environment& env = ozal::Environment::get();

    // The input list holds raw pointers, so r has to stay alive until construct() has returned.
    zy::ArrayPtr circle(std::int32_t radius) {
        const zy::ArrayPtr r = zy::int32(radius);
        return env.construct("ozaltest.Circle", {r.get()});
    }
};

// Runs first in the suite's order: nothing of the package has run before a lookup.
TEST_F(ClassSystem, package_initialises_on_the_first_class_lookup_and_only_then) {
    // Getting the package by name must not initialise it, otherwise the count taken below could
    // never rise.
    ozal::COSPackage* package = ozal::COSPackage::getPackage(ClassName::intern("ozaltest"));
    ASSERT_NE(package, nullptr);
    // Initialisation cannot be observed twice, so this half is skipped when something has already
    // looked up a class of the package.
    if (!package->isInitialized()) {
        const int before = shapes::counters().packageInits.load();
        // A failed lookup counts as well: the package must be initialised before it can be known
        // that it has no class Nope, so the result is null but the counter rises by one.
        EXPECT_EQ(ozal::COSClass::getClass(ClassName::intern("ozaltest.Nope")), nullptr);
        EXPECT_EQ(shapes::counters().packageInits.load(), before + 1);
    }
    const int after = shapes::counters().packageInits.load();
    EXPECT_NE(ozal::COSClass::getClass(ClassName::intern("ozaltest.Circle")), nullptr);
    EXPECT_EQ(shapes::counters().packageInits.load(), after);
    // Both lists are compared in order and have five entries each, so adding or moving a class in
    // the shapes package means changing both.
    EXPECT_EQ(env.classesOf("ozaltest"),
              (std::vector<std::string>{"ozaltest.Shape", "ozaltest.Circle", "ozaltest.Square", "ozaltest.Color",
                                        "ozaltest.Fragile"}));
    EXPECT_EQ(package->classFlags(), (std::vector<int>{2, 2, 2, 2, 3}));
    // An unknown package name gives an empty list rather than an error.
    EXPECT_TRUE(env.classesOf("ozalnothing").empty());
}

// The names ozaltest and ozaltest.extra are both packages and both prefix ozaltest.extra.Label.
// The class must be found in the longer one, and looking it up must initialise that package.
TEST_F(ClassSystem, sub_package_owns_the_classes_under_its_full_name) {
    ozal::COSPackage* extra = ozal::COSPackage::getPackage(ClassName::intern("ozaltest.extra"));
    ASSERT_NE(extra, nullptr);
    const ozal::COSClass* label = ozal::COSClass::getClass(ClassName::intern("ozaltest.extra.Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->package(), extra);
    EXPECT_TRUE(extra->isInitialized());
    EXPECT_EQ(env.classesOf("ozaltest.extra"), std::vector<std::string>{"ozaltest.extra.Label"});
}

// A package whose first initialisation fails after adding a class.
class FlakyPackage : public ozal::COSPackageInfo {
public:
    // Static, because addPackage() takes the descriptor over and the test keeps no pointer to it.
    inline static int runs = 0;
    const char* getName() const override { return "ozalflaky"; }
    // The class is added before the throw on purpose: run 1 leaves a half-filled package behind,
    // and run 2 adds the same name again. That works only if the failed run's class is dropped,
    // since adding a name the package already holds throws std::logic_error.
    void initializePackage(ozal::COSPackage* package) override {
        ++runs;
        package->addClass(std::make_unique<Thing>(), 2);
        if (runs == 1) throw std::runtime_error("not ready");
    }

private:
    struct Thing : ozal::factory::HandleClassInfo<int, false> {
        Thing() : HandleClassInfo("Thing", "ozalflaky.Thing") {}
    };
};

TEST_F(ClassSystem, failed_initialisation_leaves_the_package_uninitialised_and_is_run_again) {
    ozal::COSPackage* package = ozal::COSPackage::addPackage(std::make_unique<FlakyPackage>());
    const ClassName thing = ClassName::intern("ozalflaky.Thing");
    // The exception leaves getClass() with its own type; it is not turned into a null result or a
    // class system message.
    EXPECT_THROW(ozal::COSClass::getClass(thing), std::runtime_error);
    EXPECT_FALSE(package->isInitialized());
    EXPECT_NE(ozal::COSClass::getClass(thing), nullptr);
    EXPECT_TRUE(package->isInitialized());
    EXPECT_EQ(FlakyPackage::runs, 2);
    // One entry although Thing was added in both runs, so nothing of the failed run remains.
    EXPECT_EQ(env.classesOf("ozalflaky"), std::vector<std::string>{"ozalflaky.Thing"});
}

// Registering a name again returns the same COSPackage, so pointers held from the first
// registration stay usable. Each registration is still counted: two calls raise the count by 2 for
// one package.
TEST_F(ClassSystem, second_registration_replaces_the_descriptor_and_keeps_the_classes) {
    const int before = ozal::COSPackage::registrationCount("ozalagain");
    struct Again : ozal::COSPackageInfo {
        const char* getName() const override { return "ozalagain"; }
    };
    ozal::COSPackage* first = ozal::COSPackage::addPackage(std::make_unique<Again>());
    // Added directly instead of from initializePackage(), so the class can still be listed at the
    // end only if the second registration keeps what the package already held.
    first->addClass(std::make_unique<ProbeInfo>(), 2);
    ozal::COSPackage* second = ozal::COSPackage::addPackage(std::make_unique<Again>());
    EXPECT_EQ(first, second);
    EXPECT_EQ(ozal::COSPackage::registrationCount("ozalagain"), before + 2);
    EXPECT_EQ(env.classesOf("ozalagain"), std::vector<std::string>{"ozalagain.Probe"});
    // Both pointers name one package, which already holds Probe, so the same class is refused as a
    // duplicate.
    EXPECT_THROW(second->addClass(std::make_unique<ProbeInfo>(), 2), std::logic_error);
}

TEST_F(ClassSystem, class_is_defined_once_on_the_first_need_of_a_member) {
    const ozal::COSClass* shape = ozal::COSClass::getClass(ClassName::intern("ozaltest.Shape"));
    ASSERT_NE(shape, nullptr);
    const int defined = shapes::counters().shapeDefinitions.load();
    // Finding the class does not require its members, while an earlier test may have needed them:
    // 0 and 1 are both right here, 2 never is.
    EXPECT_LE(defined, 1);
    // Three different ways to need the members follow. Whichever comes first may define the class
    // and the others must reuse that, so the total is exactly 1.
    env.describe("ozaltest.Shape");
    shape->findMethod("describe");
    (void)shape->iterator();
    EXPECT_EQ(shapes::counters().shapeDefinitions.load(), 1);
}

TEST_F(ClassSystem, failed_definition_is_run_again_from_the_start) {
    const int before = shapes::counters().fragileDefinitions.load();
    // Only the first definition of Fragile fails, so the throw can be expected only while none has
    // been tried.
    if (before == 0) {
        EXPECT_THROW(env.describe("ozaltest.Fragile"), std::runtime_error);
    }
    const ozal::ClassView view = env.describe("ozaltest.Fragile");
    // A single property also shows that the retry starts empty: anything a failed run had already
    // declared would otherwise appear a second time.
    ASSERT_EQ(view.properties.size(), 1u);
    EXPECT_EQ(view.properties[0].name, "Id");
    // One failed run plus one successful run; the view comes from the second.
    EXPECT_EQ(shapes::counters().fragileDefinitions.load(), 2);
}

TEST_F(ClassSystem, describe_reports_the_declarations_in_order) {
    const ozal::ClassView shape = env.describe("ozaltest.Shape");
    EXPECT_TRUE(shape.isAbstract);
    EXPECT_TRUE(shape.isHandle);
    EXPECT_FALSE(shape.isEnumeration);
    ASSERT_EQ(shape.properties.size(), 2u);
    EXPECT_EQ(shape.properties[0].typeWord, "OzalFactoryString scalar");
    EXPECT_TRUE(shape.properties[0].hasSetter);
    EXPECT_EQ(shape.properties[1].typeWord, "uint32 scalar");
    EXPECT_EQ(shape.properties[1].attributes, 2048u);
    EXPECT_FALSE(shape.properties[1].hasSetter);
    std::vector<std::string> names;
    for (const auto& m : shape.methods) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"describe", "count", "grow", "same"}));
    // A generic method object without the instance bit is made static.
    EXPECT_EQ(shape.methods[0].attributes, 4096u);
    EXPECT_FALSE(shape.methods[0].isStatic);
    EXPECT_EQ(shape.methods[1].attributes, 8u);
    EXPECT_TRUE(shape.methods[1].isStatic);
    // The object itself counts as the first input. With two inputs and one optional, grow accepts
    // the object alone or the object and an int32.
    EXPECT_EQ(shape.methods[2].inputs, (std::vector<std::string>{"ozaltest.Shape", "int32 scalar"}));
    EXPECT_EQ(shape.methods[2].optional, 1);

    const ozal::ClassView circle = env.describe("ozaltest.Circle");
    ASSERT_EQ(circle.superclasses.size(), 1u);
    EXPECT_EQ(circle.superclasses[0].name, "ozaltest.Shape");
    EXPECT_EQ(
        (std::vector<int>{circle.superclasses[0].first, circle.superclasses[0].second, circle.superclasses[0].third}),
        (std::vector<int>{1, 0, 1}));
    // A constructor is listed among the methods, under the class name without its package, and its
    // result is the class itself.
    EXPECT_EQ(circle.methods[0].name, "Circle");
    EXPECT_EQ(circle.methods[0].argumentNames, "opt_radius");
    EXPECT_EQ(circle.methods[0].result, "ozaltest.Circle");

    const ozal::ClassView color = env.describe("ozaltest.Color");
    EXPECT_TRUE(color.isEnumeration);
    EXPECT_FALSE(color.isHandle);
    // Literal values need not be consecutive: here they are 1 and 4.
    ASSERT_EQ(color.literals.size(), 2u);
    EXPECT_EQ(color.literals[0].name, "Red");
    EXPECT_EQ(color.literals[0].value, 1);
    EXPECT_EQ(color.literals[1].value, 4);
    EXPECT_EQ(env.describe("ozaltest.Square").name, "ozaltest.Square");
}

// Circle has its own describe, while Square falls back to the one of Shape; the property Name is
// likewise reached through a Square. Constructors are the exception, as Square has none to offer.
TEST_F(ClassSystem, members_are_found_in_the_class_first_then_up_the_chain) {
    const zy::ArrayPtr c = circle(3);
    const zy::ArrayPtr s = shapes::announceShape(shapes::makeShape("ozaltest.Square"));
    EXPECT_EQ(zy::readUtf16(*env.call("describe", {c.get()}).at(0)), u"a circle");
    EXPECT_EQ(zy::readUtf16(*env.call("describe", {s.get()}).at(0)), u"a shape");
    env.set(*s, "Name", *zy::text(u"sq"));
    EXPECT_EQ(zy::readUtf16(*env.get(*s, "Name")), u"sq");
    const ozal::COSClass* square = ozal::COSClass::getClass(ClassName::intern("ozaltest.Square"));
    EXPECT_TRUE(square->conformsTo(ClassName::intern("ozaltest.Shape")));
    // Circle and Square share a superclass, but conforming goes only upwards, never sideways.
    EXPECT_FALSE(square->conformsTo(ClassName::intern("ozaltest.Circle")));
    EXPECT_EQ(square->constructor(), nullptr);
}

TEST_F(ClassSystem, instance_and_static_methods_dispatch_as_declared) {
    const zy::ArrayPtr c = circle(1);
    // The count covers every shape made so far, including those of other tests, so only the
    // difference can be checked.
    const std::uint32_t made = *zy::scalarUInt32(*env.callStatic("ozaltest.Circle", "count").at(0));
    // The array is dropped at once and the count still rises by one: it counts shapes made, not
    // shapes alive. Reading it through Circle and then through Shape reaches the same static
    // method.
    circle(2);
    EXPECT_EQ(*zy::scalarUInt32(*env.callStatic("ozaltest.Shape", "count").at(0)), made + 1);
    // Passing an instance does not help: callStatic() refuses a method declared for instances as
    // if it did not exist.
    expectMessage([&] { env.callStatic("ozaltest.Circle", "describe", {c.get()}); }, kClass, "UndefinedMethod",
                  {u"describe", u"ozaltest.Circle"});
    // The class named in the message is that of the first input, even for a plain numeric array,
    // which is reported as double.
    expectMessage([&] { env.call("nope", {c.get()}); }, kClass, "UndefinedMethod", {u"nope", u"ozaltest.Circle"});
    expectMessage([&] { env.call("describe", {zy::number(1).get()}); }, kClass, "UndefinedMethod",
                  {u"describe", u"double"});
    // A result is produced also when none is asked for.
    EXPECT_EQ(env.call("describe", {c.get()}, 0).size(), 1u);
}

// The calls work on one circle and build on each other: 10 grows by the default 1 to 11, then by 5
// to 16. The refused call with three inputs must leave 16, which the last line reads back.
TEST_F(ClassSystem, input_counts_honour_the_optional_inputs) {
    const zy::ArrayPtr c = circle(10);
    const zy::ArrayPtr five = zy::int32(5);
    const zy::ArrayPtr extra = zy::int32(1);
    EXPECT_EQ(*zy::scalarInt32(*env.call("grow", {c.get()}).at(0)), 11);
    EXPECT_EQ(*zy::scalarInt32(*env.call("grow", {c.get(), five.get()}).at(0)), 16);
    expectMessage([&] { env.call("grow", {c.get(), five.get(), extra.get()}); }, kClass, "TooManyInputs", {u"grow"});
    // A static method has no object among its inputs, so for count a single input is already one
    // too many.
    expectMessage([&] { env.callStatic("ozaltest.Shape", "count", {five.get()}); }, kClass, "TooManyInputs",
                  {u"count"});
    const zy::ArrayPtr r = zy::int32(1);
    expectMessage([&] { env.construct("ozaltest.Circle", {r.get(), r.get()}); }, kClass, "TooManyInputs", {u"Circle"});
    // The radius is optional for the constructor and becomes 0 when left out.
    EXPECT_EQ(*zy::scalarInt32(*env.get(*env.construct("ozaltest.Circle"), "Radius")), 0);
    EXPECT_EQ(*zy::scalarInt32(*env.get(*c, "Radius")), 16);
}

TEST_F(ClassSystem, missing_inputs_are_refused_before_the_method_runs) {
    // Three inputs are declared and the last is optional, so 2 or 3 are accepted while 1 and 4 are
    // refused. The run counter tells a refusal before invoke() from one made after it.
    struct Strict : ozal::factory::OzalMethod {
        int runs = 0;
        Strict() : OzalMethod("strict", 0, "") {
            setSignature(ozal::factory::impl::Invoker::createSignature("", "void", {"any", "any", "any"}));
            signature().setOptionalCount(1);
        }
        void invoke(ozal::Client&, int& nOut, zy::ArrayPtr*, int, const zyArray_tag* const*) override {
            ++runs;
            nOut = 0;
        }
    };
    // Driven through a class of its own, so the shapes keep their members.
    struct StrictInfo : ozal::factory::HandleClassInfo<int, false> {
        // Borrowed: the builder owns the method after the move. It stays null until define() runs,
        // so it may be read only after something has needed a member of the class.
        Strict* method = nullptr;
        StrictInfo() : HandleClassInfo("Strict", "ozalstrict.Strict") {}
        void define(ozal::ClassBuilder& b, ozal::Client&) override {
            auto m = std::make_unique<Strict>();
            method = m.get();
            b.addMethod(std::move(m));
        }
    };
    struct StrictPackage : ozal::COSPackageInfo {
        // Also borrowed, and null until the package is initialised.
        StrictInfo* info = nullptr;
        const char* getName() const override { return "ozalstrict"; }
        void initializePackage(ozal::COSPackage* p) override {
            auto i = std::make_unique<StrictInfo>();
            info = i.get();
            p->addClass(std::move(i), 2);
        }
    };
    auto owned = std::make_unique<StrictPackage>();
    // Taken before the move, because the registry owns the descriptor afterwards.
    StrictPackage* package = owned.get();
    ozal::COSPackage::addPackage(std::move(owned));
    // invoke() reads none of its inputs, so self only has to carry the class by which the method
    // is found.
    const zy::ArrayPtr self = zy::adopt(omCreateOZALMatrix(1, 1, ClassName::intern("ozalstrict.Strict")));
    const zy::ArrayPtr x = zy::number(1);
    // This refused call also initialises the package and defines the class, which is what makes
    // info and method usable on the next line.
    expectMessage([&] { env.call("strict", {self.get()}); }, kClass, "NotEnoughInputs", {u"strict"});
    EXPECT_EQ(package->info->method->runs, 0);
    const struct {
        std::size_t count;
        bool accepted;
    } cases[] = {{2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        const std::vector<const zyArray_tag*> all{self.get(), x.get(), x.get(), x.get()};
        const int before = package->info->method->runs;
        auto call = [&] {
            // A braced list has its length fixed in the source, so each count needs a call of its
            // own.
            switch (c.count) {
                case 2: env.call("strict", {all[0], all[1]}); break;
                case 3: env.call("strict", {all[0], all[1], all[2]}); break;
                default: env.call("strict", {all[0], all[1], all[2], all[3]}); break;
            }
        };
        if (c.accepted) {
            call();
            EXPECT_EQ(package->info->method->runs, before + 1) << c.count;
        } else {
            expectMessage(call, kClass, "TooManyInputs", {u"strict"});
            EXPECT_EQ(package->info->method->runs, before) << c.count;
        }
    }
}

TEST_F(ClassSystem, get_only_and_unknown_properties_are_refused) {
    const zy::ArrayPtr c = circle(1);
    EXPECT_GT(*zy::scalarUInt32(*env.get(*c, "Id")), 0u);
    // A property that exists without a setter gives SetProhibited, an unknown one gives
    // UndefinedProperty, for reading and writing alike.
    expectMessage([&] { env.set(*c, "Id", *zy::uint32(1)); }, kClass, "SetProhibited", {u"Id", u"ozaltest.Circle"});
    expectMessage([&] { env.get(*c, "Nope"); }, kClass, "UndefinedProperty", {u"Nope", u"ozaltest.Circle"});
    expectMessage([&] { env.set(*c, "Nope", *zy::uint32(1)); }, kClass, "UndefinedProperty",
                  {u"Nope", u"ozaltest.Circle"});
}

// A value is refused for being fractional, out of range (3e9 is above the int32 maximum
// 2147483647), text, empty or a cell. Text is not parsed, so "3" is no radius, and a cell is not
// opened even when it holds a fitting int32. The values 7 and "kept" must survive all seven
// attempts.
TEST_F(ClassSystem, property_values_of_the_wrong_kind_are_refused_and_change_nothing) {
    const zy::ArrayPtr c = circle(7);
    env.set(*c, "Name", *zy::text(u"kept"));
    const struct {
        const char* property;
        zy::ArrayPtr value;
    } cases[] = {
        {"Radius", zy::number(2.5)},          {"Radius", zy::number(3e9)}, {"Radius", zy::utf8("3")},
        {"Radius", zy::emptyDouble()},        {"Name", zy::number(1)},     {"Name", zy::cell({zy::utf8("x")})},
        {"Radius", zy::cell({zy::int32(1)})},
    };
    for (const auto& k : cases)
        expectMessage([&] { env.set(*c, k.property, *k.value); }, "qe0:messages", "InvalidValue");
    EXPECT_EQ(*zy::scalarInt32(*env.get(*c, "Radius")), 7);
    EXPECT_EQ(zy::readUtf16(*env.get(*c, "Name")), u"kept");
    env.set(*c, "Radius", *zy::number(4));  // integral numbers of any class are accepted
    EXPECT_EQ(*zy::scalarInt32(*env.get(*c, "Radius")), 4);
}

TEST_F(ClassSystem, unknown_abstract_and_constructorless_classes_cannot_be_constructed) {
    expectMessage([&] { env.construct("ozaltest.Nope"); }, kClass, "UndefinedClass", {u"ozaltest.Nope"});
    expectMessage([&] { env.describe("ozaltest.Nope"); }, kClass, "UndefinedClass", {u"ozaltest.Nope"});
    expectMessage([&] { env.callStatic("ozaltest.Nope", "count"); }, kClass, "UndefinedClass", {u"ozaltest.Nope"});
    // The abstract Shape and the concrete Square get the same answer: what counts here is the lack
    // of a constructor.
    expectMessage([&] { env.construct("ozaltest.Shape"); }, kClass, "NoConstructor", {u"ozaltest.Shape"});
    expectMessage([&] { env.construct("ozaltest.Square"); }, kClass, "NoConstructor", {u"ozaltest.Square"});
}

// Covers two ways for a handle to be unusable: an array with no element, and an array whose
// element exists but whose native shape is marked as destroyed.
TEST_F(ClassSystem, unusable_self_is_an_invalid_handle_and_runs_nothing) {
    const zy::ArrayPtr empty = zy::adopt(omCreateOZALEmpty(ClassName::intern("ozaltest.Circle")));
    const auto shape = shapes::makeShape("ozaltest.Circle");
    shape->radius = 2;
    const zy::ArrayPtr destroyed = shapes::announceShape(shape);
    // Set after announcing, so the array was made from a live shape and the mark must be noticed
    // at the time of each call.
    shape->destroyed = true;
    for (const zyArray_tag* self : {empty.get(), destroyed.get()}) {
        expectMessage([&] { env.call("grow", {self}); }, kClass, "InvalidHandle");
        expectMessage([&] { env.get(*self, "Radius"); }, kClass, "InvalidHandle");
        expectMessage([&] { env.set(*self, "Radius", *zy::int32(9)); }, kClass, "InvalidHandle");
    }
    // The test still holds the native shape and can look past the handle: a grow that ran would
    // have left 3, a set that ran 9.
    EXPECT_EQ(shape->radius, 2);
}

TEST_F(ClassSystem, one_object_per_native_until_the_last_array_holding_it_ends) {
    ozal::BindingRegistry& registry = ozal::BindingRegistry::getInstance();
    // Taken before the circle exists, because the registry is shared and other objects may still
    // be bound.
    const std::size_t before = registry.size();
    {
        const zy::ArrayPtr c = circle(1);
        EXPECT_EQ(registry.size(), before + 1);
        // Returning the same native shape must find the existing object instead of binding a
        // second one, so the registry stays at one more than before.
        const zy::ArrayPtr again = std::move(env.call("same", {c.get()}).at(0));
        EXPECT_EQ(zy::objectAt(*again, 0), zy::objectAt(*c, 0));
        const zy::ArrayPtr copy = zy::adopt(zyDuplicateArray(c.get()));
        EXPECT_EQ(zy::objectAt(*copy, 0), zy::objectAt(*c, 0));
        EXPECT_EQ(registry.size(), before + 1);
    }
    // The binding ends only here, when c, again and copy have all gone; ending it with the first
    // of them would break the other two.
    EXPECT_EQ(registry.size(), before);
}

// The native is handed out for the object's own class and for its superclass. A sibling such as
// Square or an unrelated class gets null, so callers have to test the result.
TEST_F(ClassSystem, native_query_answers_for_the_class_and_its_superclasses) {
    const zy::ArrayPtr c = circle(1);
    const ozal::ObjectRef object = omGetArrayElement(c.get(), 0);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->nativeFor(ClassName::intern("ozaltest.Circle")), nullptr);
    EXPECT_NE(object->nativeAs<shapes::ShapeRef>(ClassName::intern("ozaltest.Shape")), nullptr);
    EXPECT_EQ(object->nativeFor(ClassName::intern("ozaltest.Square")), nullptr);
    EXPECT_EQ(object->nativeFor(ClassName::intern("ozaltest.Color")), nullptr);
}

TEST_F(ClassSystem, literals_are_objects_of_their_enumeration_made_once) {
    const zy::ArrayPtr red = env.literal("ozaltest.Color", "Red");
    EXPECT_EQ(zy::className(*red), "ozaltest.Color");
    ASSERT_NE(omGetUnderlyingArray(red.get()), nullptr);
    // The array of a literal stands on an int32 array holding its value, 1 for Red.
    EXPECT_EQ(zy::scalarInt32(*omGetUnderlyingArray(red.get())), 1);
    const ozal::COSClass* color = ozal::COSClass::getClass(ClassName::intern("ozaltest.Color"));
    ASSERT_NE(color->findLiteral("Red"), nullptr);
    const zy::ArrayPtr redAgain = env.literal("ozaltest.Color", "Red");
    EXPECT_EQ(zy::objectAt(*redAgain, 0), zy::objectAt(*red, 0)) << "a literal's object is made once";
    // Conforming to int32 fits with the int32 constructor accepting a literal of this enumeration.
    EXPECT_TRUE(color->conformsTo(ClassName::intern("int32")));
    // An unknown literal is reported with the key used for properties.
    expectMessage([&] { env.literal("ozaltest.Color", "Blue"); }, kClass, "UndefinedProperty",
                  {u"Blue", u"ozaltest.Color"});
}

TEST_F(ClassSystem, construction_on_behalf_of_a_client_is_the_clients_construct) {
    const ozal::COSClass* circle = ozal::COSClass::getClass(ClassName::intern("ozaltest.Circle"));
    const zy::ArrayPtr radius = zy::int32(4);
    // Only borrowed pointers: radius must outlive the call, while the raw result belongs to the
    // caller and is adopted at once.
    const zyArray_tag* ins[] = {radius.get()};
    const zy::ArrayPtr c = zy::adopt(omConstructObjectWithClient(env, circle, 1, ins));
    EXPECT_EQ(zy::className(*c), "ozaltest.Circle");
    EXPECT_EQ(*zy::scalarInt32(*env.get(*c, "Radius")), 4);
}

TEST_F(ClassSystem, int32_constructor_takes_integral_scalars_in_range) {
    EXPECT_EQ(zy::scalarInt32(*env.construct("int32", {zy::number(5).get()})), 5);
    // A literal counts as an integral scalar through its value, so Green gives 4.
    EXPECT_EQ(zy::scalarInt32(*env.construct("int32", {env.literal("ozaltest.Color", "Green").get()})), 4);
    // Fractions, values beyond the int32 range, text and empty arrays fail as conversions; leaving
    // the input out, below, fails earlier as a wrong input count.
    for (const zy::ArrayPtr& bad : {zy::number(2.5), zy::number(3e9), zy::utf8("5"), zy::emptyDouble()})
        expectMessage([&] { env.construct("int32", {bad.get()}); }, "qe0:messages", "InvalidValue");
    expectMessage([&] { env.construct("int32"); }, kClass, "NotEnoughInputs", {u"int32"});
}

}  // namespace
