// The common form of the element classes, on memory sections and storage
// classes: construction, property access, input checks, object identity and
// the refusals of the class system.

#include <functional>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "binding_fixture.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

constexpr const char* kMemorySection = "velmark.data.MemorySection";
// Passed to the constructor as UTF-16 text and compared afterwards in its narrow form, so the
// tests cover reading it and writing it back.
const char16_t* const kUuidText = u"6ba7b810-9dad-11d1-80b4-00c04fd430c8";

using FormTest = BindingTest;

// Goes from the object seen by the environment to the C++ element behind it. Tests use it to check
// a write on the element itself and not only through the property that made it.
vd::MemorySection memorySectionOf(const zyArray_tag& object) {
    return qe::zero::ji::extract<vd::MemorySection>(object);
}
std::string uuidOf(const zyArray_tag& object) { return qe::zero::uuidToString(memorySectionOf(object)->identifier()); }

// After the model, the constructor tells its further inputs apart by their kind and not by
// position: a structure gives initial values, a text gives the identifier.
TEST_F(FormTest, TheConstructorTakesInitialValuesAndAUuidInEitherOrder) {
    const zy::ArrayPtr values = zy::structure({{"Description", zy::text(u"d")}});
    const zy::ArrayPtr uuid = zy::text(kUuidText);
    // The flags say which effects to expect. The last two cases hold the same inputs in both
    // orders and expect the same outcome.
    const struct {
        const char* name;
        std::vector<const zyArray_tag*> further;
        bool hasValues;
        bool hasUuid;
    } cases[] = {{"model alone", {}, false, false},
                 {"values", {values.get()}, true, false},
                 {"uuid", {uuid.get()}, false, true},
                 {"values then uuid", {values.get(), uuid.get()}, true, true},
                 {"uuid then values", {uuid.get(), values.get()}, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dictionary for each case, so the same identifier can be used three times without
        // meeting an element that already has it.
        Dictionary d;
        const zy::ArrayPtr m = qe::zero::ji::toArray(d.model);
        const std::size_t before = d.model->elementCount();
        // The model comes first and the optional inputs follow. These are bare pointers; the
        // arrays are owned by the variables above, which outlive the call.
        std::vector<const zyArray_tag*> args{m.get()};
        args.insert(args.end(), c.further.begin(), c.further.end());
        const zy::ArrayPtr ms = env.constructFrom(kMemorySection, args.size(), args.data());
        // Exactly one element: the initial values and the identifier go to the new element and
        // make no second one.
        EXPECT_EQ(d.model->elementCount(), before + 1);
        EXPECT_EQ(zy::className(*ms), kMemorySection);
        EXPECT_EQ(zy::readUtf16(*env.get(*ms, "Description")), c.hasValues ? u"d" : u"");
        // Without a given identifier the element still has one of its own, which is not the null
        // one.
        if (c.hasUuid) EXPECT_EQ(uuidOf(*ms), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
        else EXPECT_NE(uuidOf(*ms), "00000000-0000-0000-0000-000000000000");
    }
}

// A refusal may come late, for instance while the initial values are being written, so each case
// also checks that neither an element nor a binding is left behind.
TEST_F(FormTest, TheConstructorRefusesUnusableInputsAndCreatesNothing) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    const zy::ArrayPtr sc = env.construct("velmark.data.StorageClass", {model.get()});
    const zy::ArrayPtr values = zy::structure({{"Description", zy::text(u"d")}});
    const zy::ArrayPtr two = zy::structures(2, {{"Description", zy::text(u"d")}});
    const zy::ArrayPtr unknownField = zy::structure({{"Nope", zy::text(u"d")}});
    const zy::ArrayPtr wrongKind = zy::structure({{"Description", zy::number(5)}});
    // Names StorageClass as the class while a MemorySection is being constructed, so it is refused
    // although the field itself is known and its text is well formed.
    const zy::ArrayPtr otherClass = zy::structure({{"MetaClass", zy::utf8("StorageClass")}});
    const zy::ArrayPtr uuid = zy::text(kUuidText);
    const zy::ArrayPtr abc = zy::utf8("abc"), five = zy::number(5), empty = zy::emptyDouble();
    // The catalog tells who refuses. Too few or too many inputs are reported from "Quillon:class",
    // and inputs that are unusable by content from "qe0:messages". The limit is three inputs
    // including the model.
    const struct {
        const char* name;
        std::vector<const zyArray_tag*> args;
        const char* catalog;
        const char* key;
    } cases[] = {
        {"1x2 structure", {model.get(), two.get()}, "qe0:messages", "InvalidValue"},
        {"text that is no uuid", {model.get(), abc.get()}, "qe0:messages", "InvalidValue"},
        {"a number", {model.get(), five.get()}, "qe0:messages", "InvalidValue"},
        {"two structures", {model.get(), values.get(), values.get()}, "qe0:messages", "InvalidValue"},
        {"two uuids", {model.get(), uuid.get(), uuid.get()}, "qe0:messages", "InvalidValue"},
        {"field naming no property", {model.get(), unknownField.get()}, "qe0:messages", "NoSuchProperty"},
        {"field of the wrong kind", {model.get(), wrongKind.get()}, "qe0:messages", "CannotCastIncompatibleTypes"},
        {"class not conforming", {model.get(), otherClass.get()}, "qe0:messages", "InvalidValue"},
        {"no model", {empty.get()}, "qe0:messages", "CannotCreateWithoutModel"},
        {"an element for the model", {sc.get()}, "qe0:messages", "CannotCreateWithoutModel"},
        {"no input", {}, "Quillon:class", "NotEnoughInputs"},
        {"four inputs", {model.get(), values.get(), uuid.get(), uuid.get()}, "Quillon:class", "TooManyInputs"}};
    // Both counts are taken after the section and the storage class above are made, so the
    // expected difference is zero.
    const std::size_t before = elements();
    const std::size_t bound = ozal::BindingRegistry::getInstance().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectKey([&] { env.constructFrom(kMemorySection, c.args.size(), c.args.data()); }, c.catalog, c.key);
        EXPECT_EQ(elements(), before);
        EXPECT_EQ(ozal::BindingRegistry::getInstance().size(), bound);
    }
    // A class can be known to the system and still have no constructor. This has its own key and
    // carries the name of the class.
    expectClass([&] { env.construct("velmark.data.GroupImplementation", {model.get()}); }, "NoConstructor",
                {u"velmark.data.GroupImplementation"});
    EXPECT_EQ(elements(), before);
}

TEST_F(FormTest, PropertiesAreDeclaredInOrderWithTheirTypeAndAttributeWords) {
    using P = ozal::ClassView::Property;
    // Reduces each property to name, type word, attributes and whether it has a setter. The lists
    // are compared whole, so the order of declaration is part of the check.
    const auto declared = [&](const char* cls) {
        std::vector<std::tuple<std::string, std::string, std::uint32_t, bool>> out;
        for (const P& p : env.describe(cls).properties) out.emplace_back(p.name, p.typeWord, p.attributes, p.hasSetter);
        return out;
    };
    using Row = std::tuple<std::string, std::string, std::uint32_t, bool>;
    // "configuration" and "DataSource" have no setter, which is why writing them is refused with
    // SetProhibited in a later test.
    EXPECT_EQ(declared("velmark.data.AbstractMemorySection"),
              (std::vector<Row>{{"owner", "velmark.data.C_Definitions", 2048, true},
                                {"Description", "OzalFactoryString scalar", 0, true},
                                {"configuration", "qe.zero.Set", 2048, false},
                                {"DataSource", "OzalFactoryString scalar", 2048, false}}));
    // Lists what the class itself declares. "Description" is missing here because it belongs to
    // AbstractMemorySection above, yet it can be read on a memory section.
    EXPECT_EQ(declared(kMemorySection),
              (std::vector<Row>{{"Comment", "OzalFactoryString scalar", 0, true},
                                {"PreStatement", "OzalFactoryString scalar", 0, true},
                                {"PostStatement", "OzalFactoryString scalar", 0, true},
                                {"StatementsSurround", "velmark.data.StatementsSurroundEnum", 0, true},
                                {"Alignment", "uint32 scalar", 2048, true},
                                {"Size", "uint32 scalar", 2048, true},
                                {"DisplayName", "OzalFactoryString scalar", 2048, true}}));
    // Looks at the first property alone; the rest of the container's list is not compared.
    EXPECT_EQ(declared("velmark.data.Container").at(0), (Row{"context", "char", 2048, true}));
}

// Writes through the class system and reads back both through the property and, for Comment, from
// the C++ element, so a value held only by the object would be noticed.
TEST_F(FormTest, PropertiesReadAndWriteThroughTheElement) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    env.set(*ms, "Comment", *zy::text(u"/* c */"));
    EXPECT_EQ(zy::readUtf16(*env.get(*ms, "Comment")), u"/* c */");
    EXPECT_EQ(memorySectionOf(*ms)->getComment(), u"/* c */");
    // The element's own rule refuses a text that is not a C comment. The message carries the
    // property and the refused text, here "Comment" and "c".
    velmark_test::expectMessage([&] { env.set(*ms, "Comment", *zy::text(u"c")); }, "CorvennaCoderApp:data",
                                "PropNotCStyleComment", {u"Comment", u"c"});
    EXPECT_EQ(memorySectionOf(*ms)->getComment(), u"/* c */") << "a refused write changes nothing";

    env.set(*ms, "Size", *zy::uint32(8));
    EXPECT_EQ(zy::scalarUInt32(*env.get(*ms, "Size")), 8u);
    env.set(*ms, "DisplayName", *zy::text(u"Shown"));
    EXPECT_EQ(zy::readUtf16(*env.get(*ms, "DisplayName")), u"Shown");
}

// Checks a refused and a successful write by the number of commits and by the depth of open
// transactions.
TEST_F(FormTest, ATransactionSetterWritesInOneTransactionOfItsOwn) {
    // Named S1 because the refusal below has to give that name in its message.
    const zy::ArrayPtr sc =
        call("createIntoStorageClasses",
             {defs.get(), zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S1")}}).get()});
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    // Counting begins after both elements exist, so the commits of making them are left out.
    const auto commits = countCommits();
    // Refused by the storage class's rule (it has no implementations): rolled back, not committed.
    velmark_test::expectMessage([&] { env.set(*sc, "HeaderFile", *zy::text(u"h.h")); }, "CorvennaCoderApp:data",
                                "InvalidStorageClassConfiguration", {u"S1", u"HeaderFile"});
    EXPECT_EQ(commits->commits, 0);
    // Depth 0 after a refusal means that the setter closed the transaction it had opened. One left
    // open would take in the writes that follow.
    EXPECT_EQ(dict.model->transactionDepth(), 0u);

    env.set(*ms, "DisplayName", *zy::text(u"Shown"));
    EXPECT_EQ(memorySectionOf(*ms)->getDisplayName(), u"Shown");
    // One write gives exactly one commit.
    EXPECT_EQ(commits->commits, 1);
    EXPECT_EQ(dict.model->transactionDepth(), 0u);
    // An input of the wrong kind adds no commit either: the count stays at 1.
    velmark_test::expectFramework([&] { env.set(*ms, "DisplayName", *zy::number(2)); }, "InvalidValue");
    EXPECT_EQ(commits->commits, 1);
}

// Values are not bent to fit: no rounding, wrapping, parsing of text or unpacking of cells.
TEST_F(FormTest, ScalarAndTextInputsAreReadStrictly) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    // Starts from 8 and not from 0, so a refused write that cleared the size would be noticed.
    env.set(*ms, "Size", *zy::uint32(8));
    // 4294967296 is 2 to the power of 32, one more than a uint32 can hold, and would wrap to 0 if
    // it were merely cut down. The text "8" is refused even though it spells the value already
    // held.
    const struct {
        const char* property;
        zy::ArrayPtr value;
    } cases[] = {{"Size", zy::number(-1)},    {"Size", zy::number(2.5)},
                 {"Size", zy::emptyDouble()}, {"Size", zy::cell({zy::number(1), zy::number(2)})},
                 {"Size", zy::utf8("8")},     {"Size", zy::number(4294967296.0)},
                 {"Comment", zy::number(1)},  {"Description", zy::logical(true)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        velmark_test::expectFramework([&] { env.set(*ms, c.property, *c.value); }, "InvalidValue");
    }
    EXPECT_EQ(memorySectionOf(*ms)->getSize(), 8u);
    EXPECT_EQ(memorySectionOf(*ms)->getComment(), u"");
    // A "char" input that is not char, and a logical that is not a 1x1 value.
    velmark_test::expectFramework([&] { env.set(*container, "context", *zy::number(3)); }, "InvalidValue");
    // The cell holds a proper logical, but the cell itself is not one and is not opened to reach
    // it.
    velmark_test::expectFramework(
        [&] { env.set(*container, "useDisplayNameCacheDuringCodegen", *zy::cell({zy::logical(true)})); },
        "InvalidValue");
    // 0.5 is neither 0 nor 1 and is refused, not taken as true for being nonzero.
    velmark_test::expectFramework([&] { env.set(*container, "useDisplayNameCacheDuringCodegen", *zy::number(0.5)); },
                                  "InvalidValue");
    // Still false after two refused writes, the first of which carried a true.
    EXPECT_FALSE(dict.container->getUseDisplayNameCacheDuringCodegen());
}

TEST_F(FormTest, EnumerationPropertiesTakeTheirClassesValuesOrTheirLiteralsNames) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    // The write comes before the refusals, and the value read back next is what each of them has
    // to leave in place.
    env.set(*ms, "StatementsSurround", *env.literal("velmark.data.StatementsSurroundEnum", "EachVariable"));
    const vd::StatementsSurroundEnum first = memorySectionOf(*ms)->getStatementsSurround();
    // The number 1 is refused although it is the number of "EachVariable": a bare number does not
    // say which enumeration it means. All three refusals name the class that was wanted.
    const struct {
        const char* name;
        zy::ArrayPtr value;
    } refused[] = {{"another enumeration's value", env.literal("velmark.data.StatusEnum", "Ready")},
                   {"a number", zy::number(1)},
                   {"text naming no literal", zy::utf8("Nope")}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        velmark_test::expectFramework([&] { env.set(*ms, "StatementsSurround", *c.value); },
                                      "CannotCastIncompatibleTypes", {u"velmark.data.StatementsSurroundEnum"});
        EXPECT_EQ(memorySectionOf(*ms)->getStatementsSurround(), first);
    }
    // A read gives a value of the enumeration class and not a plain number.
    const zy::ArrayPtr read = env.get(*ms, "StatementsSurround");
    EXPECT_EQ(zy::className(*read), "velmark.data.StatementsSurroundEnum");
}

// An empty input is accepted here, whereas the numeric property Size refuses the same empty array.
TEST_F(FormTest, AnEnumerationPropertySetFromAnEmptyValueTakesTheFirstLiteral) {
    const zy::ArrayPtr service = env.construct("velmark.data.DataTransferService", {model.get()});
    // Sets the second literal first, so that the empty write has something to change.
    env.set(*service, "ReadMode", *env.literal("velmark.data.RTEWhenToCallRule", "Explicit"));
    env.set(*service, "ReadMode", *zy::emptyDouble());
    const zy::ArrayPtr read = env.get(*service, "ReadMode");
    EXPECT_EQ(zy::className(*read), "velmark.data.RTEWhenToCallRule");
    // The first literal of this class has the number 1. Comparing with it tells "first literal"
    // apart from a plain 0, which no literal of the class carries.
    const zy::ArrayPtr implicit = env.literal("velmark.data.RTEWhenToCallRule", "Implicit");
    EXPECT_EQ(zy::scalarInt32(*omGetUnderlyingArray(read.get())),
              zy::scalarInt32(*omGetUnderlyingArray(implicit.get())))
        << "the first literal, not 0";
}

// Checks the two lifetimes separately: an element shares one object among its arrays, and it goes
// on living in its model after that object is gone.
TEST_F(FormTest, AnElementHasOneObjectWhichLeavesTheElementWhenReleased) {
    auto& registry = ozal::BindingRegistry::getInstance();
    std::size_t whileHeld = 0;
    // The lambda bounds the life of both arrays. They are released when it returns, while the
    // element handle is passed out for the checks below.
    const vd::MemorySection element = [&] {
        const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
        const std::size_t bound = registry.size();
        // Asking for the object of an element that already has one gives the same object and adds
        // no second binding.
        const zy::ArrayPtr again = objectOf(memorySectionOf(*ms));
        EXPECT_EQ(zy::objectAt(*again, 0), zy::objectAt(*ms, 0));
        EXPECT_EQ(registry.size(), bound);
        whileHeld = bound;
        return memorySectionOf(*ms);
    }();
    EXPECT_TRUE(element) << "the element stays in its model";
    // Compares the implementation pointers, so the model has to hold this very element and not an
    // equal one.
    EXPECT_EQ(dict.model->findElement(element->identifier()).impl(), element.impl());
    // One less than while the object was held: releasing the arrays has taken the binding away.
    EXPECT_EQ(registry.size(), whileHeld - 1);
    EXPECT_EQ(registry.find(element.impl()), nullptr) << "the binding ended with its object";
}

// A self or an element input has to stand for a living element of the right class. Otherwise the
// call ends with InvalidHandle and the number of elements stays the same.
TEST_F(FormTest, AMethodOnAnUnusableSelfOrWithAnUnusableElementInputCallsNothing) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    const zy::ArrayPtr other = env.construct(kMemorySection, {model.get()});
    // Its element is destroyed on the next line while the array lives on, so the array afterwards
    // refers to an element that is gone.
    const zy::ArrayPtr gone = env.construct(kMemorySection, {model.get()});
    memorySectionOf(*gone)->destroy();
    // An empty array of the right class: the class fits, but there is no element in it.
    const zy::ArrayPtr none = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(kMemorySection)));
    // Shows first that isEqual works on two living elements, so the refusals below come from the
    // inputs. Whether the two are equal is left open; an answer is enough.
    EXPECT_TRUE(zy::scalarBool(*call("isEqual", {ms.get(), other.get()})).has_value());

    // Taken after the destroy above, so that removal does not count as a change.
    const std::size_t before = elements();
    const struct {
        const char* name;
        std::function<void()> action;
    } cases[] = {{"empty self", [&] { env.call("clone", {none.get()}); }},
                 {"destroyed self", [&] { env.call("clone", {gone.get()}); }},
                 {"destroyed self, property", [&] { env.get(*gone, "Comment"); }},
                 {"destroyed self, set", [&] { env.set(*gone, "Comment", *zy::text(u"/* c */")); }},
                 {"empty comparand",
                  [&] {
                      env.call("isEqual", {ms.get(), none.get()});
                  }},
                 {"destroyed comparand",
                  [&] {
                      env.call("isEqual", {ms.get(), gone.get()});
                  }},
                 {"empty target",
                  [&] {
                      // The temporary empty array lives until the call has ended, so its pointer
                      // stays valid.
                      env.call("copyTo", {ms.get(), zy::emptyDouble().get()});
                  }},
                 {"target of another class", [&] {
                      env.call("copyTo", {ms.get(), other.get()});
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same key is expected for a method, a property read and a property write, and for
        // self as well as for a further input.
        expectClass(c.action, "InvalidHandle");
    }
    EXPECT_EQ(elements(), before);
}

TEST_F(FormTest, AListInputIsCheckedWholeBeforeTheCall) {
    // The living element comes first in the row and the destroyed one second, so a check of the
    // first entry alone would let the call through.
    const vd::MemorySection kept = vd::MemorySection::create(dict.model);
    const vd::MemorySection gone = vd::MemorySection::create(dict.model);
    // Built while both elements are alive; the second is destroyed afterwards. The row therefore
    // has two proper entries, one of which has lost its element.
    const zy::ArrayPtr row =
        qe::zero::ji::elementsToArray({kept, gone}, qe::zero::ji::classNameOf<vd::MemorySection>());
    gone->destroy();
    expectClass([&] { env.callStatic("velmark.data.api", "copy", {row.get()}); }, "InvalidHandle");
}

// These refusals come from the declarations in the class: which members exist, which have a setter
// and how many inputs a method takes.
TEST_F(FormTest, TheClassSystemRefusesUnknownMembersGetOnlyWritesAndWrongInputCounts) {
    const zy::ArrayPtr ms = env.construct(kMemorySection, {model.get()});
    // DataSource can be read but has no setter. The message names the class of the object,
    // MemorySection, although the property is declared by AbstractMemorySection.
    expectClass([&] { env.set(*ms, "DataSource", *zy::text(u"x")); }, "SetProhibited",
                {u"DataSource", u"velmark.data.MemorySection"});
    expectClass([&] { env.get(*ms, "Nope"); }, "UndefinedProperty", {u"Nope", u"velmark.data.MemorySection"});
    expectClass([&] { env.call("nope", {ms.get()}); }, "UndefinedMethod", {u"nope", u"velmark.data.MemorySection"});
    // Self counts as an input: clone takes nothing beyond it, so a second one is too many, and
    // copyTo with self alone lacks its target.
    expectClass([&] { env.call("clone", {ms.get(), ms.get()}); }, "TooManyInputs", {u"clone"});
    expectClass([&] { env.call("copyTo", {ms.get()}); }, "NotEnoughInputs", {u"copyTo"});
    expectClass([&] { env.set(*ms, "configuration", *zy::emptyDouble()); }, "SetProhibited",
                {u"configuration", u"velmark.data.MemorySection"});
    // Refused for writing just above, but still readable. The array stays in a variable while the
    // collection taken from it is in use.
    const zy::ArrayPtr configuration = env.get(*ms, "configuration");
    const qe::zero::AbstractOwnedCollection* uses = qe::zero::ji::extractCollection(*configuration);
    ASSERT_NE(uses, nullptr);
    EXPECT_EQ(uses->size(), 0u) << "no data configuration uses it";
    // Comment is still empty at the end of all these calls.
    EXPECT_EQ(memorySectionOf(*ms)->getComment(), u"");
}

TEST_F(FormTest, ElementResultsAreAnnouncedAndHiddenPropertiesStayReadable) {
    // Made through the definitions and not by the constructor, so that the section has an owner to
    // ask for.
    const zy::ArrayPtr ms =
        call("createIntoMemorySections", {defs.get(), zy::structure({{"MetaClass", zy::utf8("MemorySection")}}).get()});
    const zy::ArrayPtr owner = env.get(*ms, "owner");
    // Compares the objects themselves: the owner is announced as the same object the test already
    // holds, not as a second one for the same element.
    EXPECT_EQ(zy::objectAt(*owner, 0), zy::objectAt(*defs, 0));
    EXPECT_EQ(zy::scalarBool(*env.get(*ms, "isBuiltin")), false);
    EXPECT_EQ(zy::scalarBool(*env.get(*ms, "isFromShippingContainer")), false);
    // Asks only that the property gives a text; an empty one would do.
    EXPECT_TRUE(zy::readUtf16(*env.get(*ms, "DataSource")).has_value());
}

}  // namespace
}  // namespace binding_test
