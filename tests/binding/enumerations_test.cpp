// The enumeration classes of "velmark.data" as the numeric environment sees
// them: their form, their literals, their three methods, their constructor
// and the conversions from text that their registration installs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MessageExpectations.hpp"
#include "binding/EnumTraits.gen.hpp"
#include "binding_fixture.hpp"
#include "binding_package.hpp"
#include "ozal/Class.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "ozal/TypeRepository.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
using velmark_test::expectFramework;

// A literal's name and number. The defaulted equality lets whole vectors be compared in one check,
// so a wrong name, number, count or order all fail it. Rows and the test loop fill it by position,
// so the name has to stay ahead of the number.
struct Literal {
    std::string name;
    std::int32_t value;
    bool operator==(const Literal&) const = default;
};

// One class by its full dotted name with the literals it has to declare. The name without its
// package, which the constructor carries, is cut from cls in the test.
struct EnumerationRow {
    const char* cls;
    std::vector<Literal> literals;
};

// Every enumeration class with its literals in declaration order, as the
// class tables give them.
const std::vector<EnumerationRow>& enumerationRows() {
    // Built once on first use and handed out by reference. The lists are compared whole, so a
    // literal added to a class or renumbered there needs the same change here. Numbers rise within
    // each row but need not start at 0: RTEWhenToCallRule has 1 and 2, which later tests use to
    // tell "no literal for 0" from "first literal".
    static const std::vector<EnumerationRow> rows = {
        {"velmark.data.AccessFunctionSignaturesEnum", {{"Value", 0}, {"Pointer", 1}}},
        {"velmark.data.AccessInterfaceEnum", {{"None", 0}, {"Implicit", 1}, {"Explicit", 2}}},
        {"velmark.data.AccessModeEnum", {{"Value", 0}, {"Pointer", 1}, {"PointerPass", 2}}},
        {"velmark.data.AllowedAccessEnum", {{"ReadWrite", 0}, {"ReadOnly", 1}, {"WriteOnly", 2}}},
        {"velmark.data.DataAccessEnum", {{"Direct", 0}, {"Function", 1}, {"Macro", 2}, {"Pointer", 3}}},
        {"velmark.data.DataAccessTypeEnum", {{"Direct", 0}, {"Pointer", 1}}},
        {"velmark.data.DataInitEnum", {{"Dynamic", 0}, {"Static", 1}, {"None", 2}, {"Auto", 3}}},
        {"velmark.data.DataInstantiationEnum", {{"PerInstance", 0}, {"Shared", 1}}},
        {"velmark.data.LatchingModeEnum", {{"None", 0}, {"TaskEdge", 1}, {"MinimalLatency", 2}, {"Latched", 3}}},
        {"velmark.data.PlacementEnum", {{"InParent", 0}, {"InSelf", 1}, {"Standalone", 2}}},
        {"velmark.data.RTEWhenToCallRule", {{"Implicit", 1}, {"Explicit", 2}}},
        {"velmark.data.ScopeEnum", {{"Imported", 0}, {"Exported", 1}}},
        {"velmark.data.StatementsSurroundEnum", {{"AllVariables", 0}, {"EachVariable", 1}}},
        {"velmark.data.StatusEnum", {{"Ready", 0}, {"Initializing", 1}, {"Pasting", 2}}},
    };
    return rows;
}

// Shared by the tests of the enumeration classes themselves. The helpers go through the
// environment by method name, so a passing check covers method lookup and the conversion of the
// result as well as the number or text.
class BindingEnumerations : public ::testing::Test {
protected:
    // Runs before each test body and so ahead of the class lookups made there. The env member is
    // already set by then, because members are initialised while the fixture is constructed.
    void SetUp() override { binding_test::ensurePackage(); }

    // Expects exactly one result whatever nargout says, which is how a call asking for 0 results
    // is checked to answer one all the same. The size check does not stop the test, so the empty
    // case gets a null pointer instead of an access past the end of the vector.
    zy::ArrayPtr callOne(const char* method, const zyArray_tag& value, int nargout = 1) {
        std::vector<zy::ArrayPtr> out = env.call(method, {&value}, nargout);
        EXPECT_EQ(out.size(), 1u) << method;
        return out.empty() ? zy::ArrayPtr() : std::move(out[0]);
    }
    // Asks the class's own getValue method instead of reading the underlying array. An answer that
    // is no int32 scalar gives an empty optional, which compares unequal to any expected number.
    std::optional<std::int32_t> valueOf(const zyArray_tag& value) {
        return zy::scalarInt32(*callOne("getValue", value));
    }
    // The method is a parameter because getLiteral and getPublicIdentifier are expected to answer
    // the same text for the same value.
    std::optional<std::u16string> textOf(const char* method, const zyArray_tag& value) {
        return zy::readUtf16(*callOne(method, value));
    }

    ozal::Environment& env = ozal::Environment::get();
};

// Compares the declared form of each class with its row first, then makes a live value of each
// literal and asks it for its number and name. The trace names the class, since all rows run
// through the same checks.
TEST_F(BindingEnumerations, every_class_is_an_int32_enumeration_with_its_literals_and_three_hidden_methods) {
    const std::vector<std::string> classes = env.classesOf("velmark.data");
    for (const EnumerationRow& row : enumerationRows()) {
        SCOPED_TRACE(row.cls);
        // Exactly one entry: a class that is absent and a class listed twice both fail.
        EXPECT_EQ(std::count(classes.begin(), classes.end(), row.cls), 1);
        const std::string cls = row.cls;
        // Cuts off the package: in "velmark.data.ScopeEnum" the last dot is at index 12, so the
        // text from 13 on is "ScopeEnum".
        const std::string shortName = cls.substr(cls.rfind('.') + 1);
        const ozal::ClassView view = env.describe(cls);
        // Has to stop the test here, because the next lines read element 0. The rows after a
        // failing one are then not looked at.
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(view.superclasses[0].name, "int32");
        EXPECT_EQ(
            std::vector<int>({view.superclasses[0].first, view.superclasses[0].second, view.superclasses[0].third}),
            std::vector<int>({0, 0, 1}));
        EXPECT_TRUE(view.isEnumeration);
        EXPECT_FALSE(view.isConstructedOnLoad);
        EXPECT_FALSE(view.isAbstract);
        EXPECT_FALSE(view.isHidden);
        EXPECT_FALSE(view.isHandle);
        EXPECT_TRUE(view.properties.empty());

        std::vector<Literal> literals;
        // A literal that carries no number becomes -1, which no row contains, so it shows up as a
        // mismatch in the comparison below.
        for (const ozal::ClassView::Literal& l : view.literals) literals.push_back({l.name, l.value.value_or(-1)});
        EXPECT_EQ(literals, row.literals);
        // Ascending order by number. Equal neighbours would pass this check alone, but the
        // comparison with the row has already fixed the exact numbers.
        EXPECT_TRUE(std::is_sorted(literals.begin(), literals.end(),
                                   [](const Literal& a, const Literal& b) { return a.value < b.value; }));

        // The constructor and three methods. Their positions matter below: the constructor is read
        // at index 0 and the others from index 1 on, so the count has to hold before they are
        // read.
        ASSERT_EQ(view.methods.size(), 4u);
        const ozal::ClassView::Method& ctor = view.methods[0];
        EXPECT_EQ(ctor.name, shortName);
        EXPECT_EQ(ctor.result, cls);
        // The declared input is "any", so the declaration does not narrow what may be passed.
        // Numbers without a literal are refused when the constructor is called.
        EXPECT_EQ(ctor.inputs, std::vector<std::string>({"any"}));
        const std::pair<const char*, const char*> methods[] = {{"getValue", "int32 scalar"},
                                                               {"getLiteral", "OzalFactoryString scalar"},
                                                               {"getPublicIdentifier", "OzalFactoryString scalar"}};
        // Entry i of the expected list is compared with method i + 1, past the constructor, so the
        // order of registration is checked too.
        for (std::size_t i = 0; i < 3; ++i) {
            const ozal::ClassView::Method& m = view.methods[i + 1];
            EXPECT_EQ(m.name, methods[i].first);
            EXPECT_EQ(m.attributes, 4098u) << m.name;
            EXPECT_EQ(m.result, methods[i].second) << m.name;
            // The value itself is the one declared input, listed even though the method is not
            // static.
            EXPECT_EQ(m.inputs, std::vector<std::string>({cls})) << m.name;
            EXPECT_EQ(m.optional, 0) << m.name;
            EXPECT_FALSE(m.isStatic) << m.name;
            EXPECT_FALSE(m.isVisible) << m.name;
        }

        // Each literal's value answers its own number and name.
        for (const Literal& l : row.literals) {
            SCOPED_TRACE(l.name);
            const zy::ArrayPtr value = env.literal(cls, l.name);
            EXPECT_EQ(zy::className(*value), cls);
            EXPECT_EQ(valueOf(*value), l.value);
            // Widens character by character, which is correct because the literal names in the
            // table are plain ASCII.
            const std::u16string name(l.name.begin(), l.name.end());
            EXPECT_EQ(textOf("getLiteral", *value), name);
            EXPECT_EQ(textOf("getPublicIdentifier", *value), name);
        }
    }
}

// Runs the three methods on values made in different ways: from a number, from a literal's name,
// empty, and as a row of two.
TEST_F(BindingEnumerations, methods_answer_the_number_and_the_literal_of_a_value_and_zero_for_an_empty_one) {
    // The value is held as a function, so it is made inside the loop under the trace of its case
    // and not while the table is being built.
    struct Case {
        const char* what;
        std::function<zy::ArrayPtr()> value;
        std::int32_t number;
        std::u16string literal;
    };
    // Returns a maker for an empty array of the class. The captured pointer refers to a string
    // literal, so it stays valid for as long as the maker does. The raw array is adopted at once
    // into an owning pointer.
    auto empty = [](const char* cls) {
        return [cls] { return zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(cls))); };
    };
    // Makes a value straight from a number, without the constructor's check. That is how 7 gets
    // into an AccessModeEnum value, although no literal of that class has it.
    auto number = [](const char* cls, std::int32_t n) {
        return [cls, n] { return ji::enumToArray(ozal::ClassName::intern(cls), n); };
    };
    // Captures the fixture for its env, so the maker has to be run within the test.
    auto literal = [this](const char* cls, const char* name) {
        return [this, cls, name] { return env.literal(cls, name); };
    };
    // An empty value reads as 0, and its text is then the literal that has 0: "Value" for
    // AccessModeEnum, but no text for RTEWhenToCallRule, whose numbers are 1 and 2. The name
    // "None" is 2 in DataInitEnum and 0 in LatchingModeEnum, so names have to be looked up per
    // class.
    const Case cases[] = {
        {"AccessMode 2", number("velmark.data.AccessModeEnum", 2), 2, u"PointerPass"},
        {"AccessMode without a literal", number("velmark.data.AccessModeEnum", 7), 7, u""},
        {"AccessMode empty", empty("velmark.data.AccessModeEnum"), 0, u"Value"},
        {"AccessInterface empty", empty("velmark.data.AccessInterfaceEnum"), 0, u"None"},
        {"Status empty", empty("velmark.data.StatusEnum"), 0, u"Ready"},
        {"RTEWhenToCallRule empty: no literal has 0", empty("velmark.data.RTEWhenToCallRule"), 0, u""},
        {"RTEWhenToCallRule Explicit", literal("velmark.data.RTEWhenToCallRule", "Explicit"), 2, u"Explicit"},
        {"DataInit None", literal("velmark.data.DataInitEnum", "None"), 2, u"None"},
        {"LatchingMode None", literal("velmark.data.LatchingModeEnum", "None"), 0, u"None"},
        {"a row: its first value",
         [] {
             // A row holding 2 and 1. The methods answer for the first element, so the expected
             // number is 2 and the text "PointerPass", not the "Pointer" that 1 would give.
             zyArray_tag* numbers = zyCreateNumericMatrix(1, 2, zy::ClassId::Int32);
             zyGetInt32s(numbers)[0] = 2;
             zyGetInt32s(numbers)[1] = 1;
             return zy::adopt(omCreateBuiltinBasedArrayFromUnderlyingArray(
                 ozal::ClassName::intern("velmark.data.AccessModeEnum"), numbers));
         },
         2, u"PointerPass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zy::ArrayPtr value = c.value();
        EXPECT_EQ(valueOf(*value), c.number);
        EXPECT_EQ(textOf("getLiteral", *value), c.literal);
        EXPECT_EQ(textOf("getPublicIdentifier", *value), c.literal);
        // One result even when none is asked for.
        EXPECT_EQ(zy::readUtf16(*callOne("getLiteral", *value, 0)), c.literal);
    }
}

// Calls the methods with a first input that is not a value of their class. They do not fail but
// answer as for 0.
TEST_F(BindingEnumerations, methods_read_zero_from_an_input_that_is_no_value_of_their_class) {
    // The methods are taken from the class object and invoked directly, so the foreign inputs
    // reach exactly these methods.
    ozal::COSClass* cls = ozal::COSClass::getClass(ozal::ClassName::intern("velmark.data.AccessModeEnum"));
    ASSERT_NE(cls, nullptr);
    // The inputs are chosen to be near misses: 2 is the number of "PointerPass", the text is its
    // name, and "Exported" has the number 1 in its own class. A method that looked through the
    // wrong kind would answer 2, 1 or "PointerPass" instead of 0 and "Value".
    const std::pair<const char*, std::function<zy::ArrayPtr()>> inputs[] = {
        {"a number", [] { return zy::number(2); }},
        {"an int32", [] { return zy::int32(2); }},
        {"text", [] { return zy::utf8("PointerPass"); }},
        {"a value of another enumeration", [this] { return env.literal("velmark.data.ScopeEnum", "Exported"); }},
    };
    for (const auto& [what, make] : inputs) {
        SCOPED_TRACE(what);
        const zy::ArrayPtr input = make();
        // Holds bare pointers. The input variable owns the array and keeps it alive until the end
        // of the pass.
        const zyArray_tag* ins[] = {input.get()};
        for (const auto& [method, expected] :
             {std::pair<const char*, const char16_t*>{"getLiteral", u"Value"}, {"getPublicIdentifier", u"Value"}}) {
            zy::ArrayPtr out[1];
            int nOut = 1;
            cls->findMethod(method)->invoke(env, nOut, out, 1, ins);
            EXPECT_EQ(nOut, 1);
            EXPECT_EQ(zy::readUtf16(*out[0]), std::u16string(expected)) << method;
        }
        zy::ArrayPtr out[1];
        int nOut = 1;
        // Handled apart from the two methods above because its answer is a number and not a text.
        cls->findMethod("getValue")->invoke(env, nOut, out, 1, ins);
        EXPECT_EQ(zy::scalarInt32(*out[0]), 0);
    }
}

// The constructor checks its number against the literals, unlike the direct making of a value from
// a number in the tests above.
TEST_F(BindingEnumerations, constructor_makes_a_value_only_of_a_number_that_a_literal_carries) {
    struct Case {
        const char* cls;
        double number;
        std::optional<std::u16string> literal;  // nullopt: refused
    };
    // 0 is refused for RTEWhenToCallRule even though an empty value of that class reads as 0. 1.5
    // is refused and not rounded, although both 1 and 2 are literals of DataAccessEnum.
    const Case cases[] = {
        {"velmark.data.StatementsSurroundEnum", 1, u"EachVariable"},
        {"velmark.data.StatementsSurroundEnum", 7, std::nullopt},
        {"velmark.data.RTEWhenToCallRule", 2, u"Explicit"},
        {"velmark.data.RTEWhenToCallRule", 0, std::nullopt},
        {"velmark.data.DataAccessEnum", 3, u"Pointer"},
        {"velmark.data.DataAccessEnum", 1.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.number));
        const zy::ArrayPtr number = zy::number(c.number);
        if (!c.literal) {
            expectFramework([&] { env.construct(c.cls, {number.get()}); }, "InvalidValue");
            continue;
        }
        const zy::ArrayPtr value = env.construct(c.cls, {number.get()});
        EXPECT_EQ(zy::className(*value), c.cls);
        EXPECT_EQ(textOf("getLiteral", *value), c.literal);
    }
}

// Appended to a class name these give its three type words, such as "velmark.data.AccessModeEnum
// scalar". Each word has a conversion entry of its own, so each is tested. The registration test
// below pairs them with saved pointers by index.
const char* const kTypeWordSuffixes[] = {"", " property", " scalar"};

TEST_F(BindingEnumerations, each_type_word_of_a_class_converts_exactly_a_literals_name) {
    // The result is dropped. The lookup is made for its effect, before the repository is asked for
    // the conversions of the class.
    ozal::COSClass::getClass(ozal::ClassName::intern("velmark.data.AccessModeEnum"));
    for (const char* suffix : kTypeWordSuffixes) {
        const std::string target = std::string("velmark.data.AccessModeEnum") + suffix;
        SCOPED_TRACE(target);
        const ozal::Converter* conversion = ozal::COSTypeRepository::getInstance().getConversion("any", target);
        ASSERT_NE(conversion, nullptr);
        const zy::ArrayPtr value = conversion->convert(*zy::utf8("PointerPass"));
        EXPECT_EQ(zy::className(*value), "velmark.data.AccessModeEnum");
        EXPECT_EQ(valueOf(*value), 2);
        // Three refusals: the right name in the wrong case, a literal of another class
        // (ScopeEnum), and an empty text. The empty text is not taken for the first literal,
        // whereas an empty value of the class reads as 0.
        for (const char* bad : {"pointerpass", "Imported", ""}) {
            const zy::ArrayPtr text = zy::utf8(bad);
            // The message names the plain class, without the suffix of the type word that was
            // asked for.
            expectFramework([&] { conversion->convert(*text); }, "CannotCastIncompatibleTypes",
                            {u"velmark.data.AccessModeEnum"});
        }
    }
}

// Registers a class a second time and checks that the class list and methods do not grow while the
// conversions are exchanged for new ones.
TEST_F(BindingEnumerations, registering_again_keeps_one_class_and_replaces_each_conversion_once) {
    const char* const cls = "velmark.data.StatusEnum";
    ozal::COSClass::getClass(ozal::ClassName::intern(cls));
    ozal::COSTypeRepository& repository = ozal::COSTypeRepository::getInstance();
    // Kept as addresses to compare with and not dereferenced later, since the second registration
    // replaces the converters they point to.
    std::vector<const ozal::Converter*> before;
    for (const char* suffix : kTypeWordSuffixes)
        before.push_back(repository.getConversion("any", std::string(cls) + suffix));

    ozal::COSPackage* package = ozal::COSPackage::getPackage(ozal::ClassName::intern("velmark.data"));
    ASSERT_NE(package, nullptr);
    velmark::data::ji::registerStatusEnumWrapper(package);

    const std::vector<std::string> names = package->classNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), cls), 1);
    // Still the constructor and three methods: the second registration has not appended its
    // methods to the first ones.
    EXPECT_EQ(env.describe(cls).methods.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string target = std::string(cls) + kTypeWordSuffixes[i];
        SCOPED_TRACE(target);
        const ozal::Converter* after = repository.getConversion("any", target);
        ASSERT_NE(after, nullptr);
        // A different address shows that the entry was replaced. The conversion of "Pasting" to 2
        // below shows that the new one works.
        EXPECT_NE(after, before[i]);
        EXPECT_EQ(valueOf(*after->convert(*zy::utf8("Pasting"))), 2);
    }
}

using BindingEnumerationProperties = binding_test::BindingTest;

// Input that no literal stands for reaches no element: a later save would
// find a number it cannot write.
TEST_F(BindingEnumerationProperties, a_property_refuses_a_number_without_a_literal_and_keeps_its_value) {
    const zy::ArrayPtr ms = env.construct("velmark.data.MemorySection", {model.get()});
    env.set(*ms, "StatementsSurround", *zy::utf8("AllVariables"));
    // Reads the number from the array beneath the enumeration value. The value returned by get is
    // a temporary that lives until the whole expression is done, so its pointer is valid
    // throughout.
    const auto surround = [&] {
        return zy::scalarInt32(*omGetUnderlyingArray(env.get(*ms, "StatementsSurround").get()));
    };
    // The checks after each refusal compare with 0, so they mean something only if the property
    // starts there.
    ASSERT_EQ(surround(), 0);
    // Started after the element is made and given its first value, so those writes are not
    // counted.
    const auto commits = countCommits();
    // The two refusals differ in their key. A value of the right class with the number 7 is an
    // InvalidValue, while a plain int32 is refused for its class, even though 1 is the number of
    // "EachVariable".
    const struct {
        const char* what;
        std::function<zy::ArrayPtr()> make;
        const char* key;
    } refused[] = {
        {"a value no literal carries",
         [] { return ji::enumToArray(ozal::ClassName::intern("velmark.data.StatementsSurroundEnum"), 7); },
         "InvalidValue"},
        {"an int32 naming a literal's number", [] { return zy::int32(1); }, "CannotCastIncompatibleTypes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const zy::ArrayPtr value = c.make();
        binding_test::expectKey([&] { env.set(*ms, "StatementsSurround", *value); }, "qe0:messages", c.key);
        EXPECT_EQ(surround(), 0);
    }
    EXPECT_EQ(commits->commits, 0);
    // A proper value is still accepted after the refusals. The temporaries live until the end of
    // the statement, so the pointers passed on stay valid during the call.
    env.set(*ms, "StatementsSurround", *env.construct("velmark.data.StatementsSurroundEnum", {zy::number(1).get()}));
    EXPECT_EQ(surround(), 1);
}

}  // namespace
