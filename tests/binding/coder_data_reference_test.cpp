// Entry references as objects of the class system: reading properties into
// class-system values, writing them back, text dumps and checksums, and the
// refusals that leave the dictionary as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/uuid/uuid_io.hpp>

#include "MessageExpectations.hpp"
#include "hand_classes_fixture.hpp"
#include "ozal/Binding.hpp"
#include "velmark/binding/CoderDataReferenceJI.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "../velmark/entries_fixture.hpp"

namespace hand_classes_test {
namespace {

namespace vd = velmark::data;
using velmark::CoderDataReference;
using velmark_test::expectMessage;

constexpr const char* kRef = "velmark.data.CoderDataReference";

// A dictionary with a storage class "SC" and memory sections "MS1".."MS3".
struct Entries {
    // This is the first member because sc and the sections are handles to elements of this
    // dictionary. Members are destroyed in reverse order, so the handles go before it.
    entries_test::Dictionary d;
    vd::CoderDataEntry sc;
    std::vector<vd::MemorySection> sections;
    // The definitions are initialised before anything is created in them. The sections are added
    // in the order of their names, so sections[0] is MS1 and sections[2] is MS3. Tests rely on
    // that index, and on the same order when they read the list back.
    Entries() {
        d.defs()->init();
        sc = d.defs()->create(u"StorageClass", u"SC");
        for (const char16_t* name : {u"MS1", u"MS2", u"MS3"}) sections.push_back(d.add<vd::MemorySection>(name));
    }
    // Serialises the whole container rather than one entry, so comparing two dumps also shows a
    // side effect on some other entry. Tests take one dump before the refused calls and compare it
    // with one taken after.
    std::u16string dump() const {
        std::u16string text;
        vd::XMLSerializationHelper::serializeContainerAsUTF16String(d.container, text);
        return text;
    }
};

// Wraps the entry in a new 1x1 array, registering the package first because the array needs its
// class. Two calls for one entry give separate handles to the same entry: a value written through
// one is read through the other.
zy::ArrayPtr handle(const vd::CoderDataEntry& entry) {
    registerPackage();
    return vd::ji::CoderDataReferenceJI::toArray({CoderDataReference(entry)});
}

// The temporary holding the name lives until the end of the full expression, so the raw pointer
// stays valid for the whole call.
zy::ArrayPtr getProperty(const zy::ArrayPtr& self, const char* name) {
    return call("getProperty", {self.get(), zy::utf8(name).get()});
}
// The last argument asks for no outputs, as the method is declared with the result "void".
void setProperty(const zy::ArrayPtr& self, const char* name, const zy::ArrayPtr& value) {
    env().call("setProperty", {self.get(), zy::utf8(name).get(), value.get()}, 0);
}
// The result has no value when the array holds no readable text, so comparing it with a literal
// then fails instead of matching an empty string.
std::optional<std::string> textOf(const zy::ArrayPtr& value) { return zy::readUtf8(*value); }
// The "?" marks an answer that is not text. It must differ from "", which is the proper answer for
// a null reference.
std::string classOf(const zy::ArrayPtr& self) { return textOf(call("getClass", {self.get()})).value_or("?"); }

// Element i of an array of handles, as a 1x1 array of its own.
zy::ArrayPtr element(const zy::ArrayPtr& handles, std::size_t i) {
    // The new array has a single slot of the handle class, which gives the element the 1x1 shape
    // that a method call takes as self.
    zy::ArrayPtr one = zy::adopt(omCreateOZALMatrix(1, 1, ozal::ClassName::intern(kRef)));
    omSetArrayElement(one.get(), 0, omGetArrayElement(handles.get(), i));
    return one;
}

// The "Name" of every handle of the array, in element order.
std::vector<std::string> namesOf(const zy::ArrayPtr& handles) {
    std::vector<std::string> names;
    // An array without elements gives an empty vector, which is how the tests recognise an empty
    // list. A name that is not text shows up as "?" rather than being skipped, so positions still
    // match.
    for (std::size_t i = 0; i < zyGetNumberOfElements(handles.get()); ++i)
        names.push_back(textOf(getProperty(element(handles, i), "Name")).value_or("?"));
    return names;
}

// A 1xN row of the handles' objects (toArray gives columns).
zy::ArrayPtr row(const std::vector<const zyArray_tag*>& handles) {
    // Takes element 0 of each input, so an input must have at least one slot. A slot that was
    // never filled is passed on as it is, which a later test uses to build a row with a gap.
    zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, handles.size(), ozal::ClassName::intern(kRef)));
    for (std::size_t i = 0; i < handles.size(); ++i)
        omSetArrayElement(array.get(), i, omGetArrayElement(handles[i], 0));
    return array;
}

// Pins the declared interface of the class: names, order, input types and results. Changing a
// declaration in the binding has to be matched in the table below.
TEST(CoderDataReferenceClass, is_a_visible_handle_class_of_a_constructor_and_eight_generic_methods) {
    const ozal::ClassView view = env().describe(kRef);
    EXPECT_FALSE(view.isHidden);
    EXPECT_TRUE(view.isHandle);
    EXPECT_TRUE(view.superclasses.empty());
    EXPECT_TRUE(view.properties.empty());
    struct Expected {
        const char* name;
        const char* result;
        std::vector<std::string> inputs;
    };
    // The order matters, since the methods are compared by index. The constructor comes first and
    // takes no input; the eight others name the class itself as their first input.
    const Expected expected[] = {
        {"CoderDataReference", kRef, {}},
        {"isEmpty", "logical scalar", {kRef}},
        {"hasProperty", "logical scalar", {kRef, "char"}},
        {"getClass", "char", {kRef}},
        {"getCoderDataEntry", "velmark.data.CoderDataEntry", {kRef}},
        {"getProperty", "any", {kRef, "char"}},
        {"setProperty", "void", {kRef, "char", "any"}},
        {"toString", "char", {kRef}},
        {"getChecksum", "char", {kRef, "logical scalar"}},
    };
    // Stops the test on a different count, because the loop runs over the described methods and
    // would otherwise read past the end of the table.
    ASSERT_EQ(view.methods.size(), std::size(expected));
    for (std::size_t i = 0; i < view.methods.size(); ++i) {
        const auto& m = view.methods[i];
        EXPECT_EQ(m.name, expected[i].name);
        EXPECT_EQ(m.attributes, 0u) << m.name;
        EXPECT_FALSE(m.isStatic) << m.name;
        EXPECT_EQ(m.argumentNames, "") << m.name;
        EXPECT_EQ(m.result, expected[i].result) << m.name;
        EXPECT_EQ(m.inputs, expected[i].inputs) << m.name;
        EXPECT_EQ(m.optional, 0) << m.name;
    }
}

TEST(CoderDataReferenceClass, initialising_again_keeps_the_one_class_working) {
    registerPackage();
    // Initialises directly once more after the package is already registered. The class must then
    // be listed once, and an object constructed afterwards must still answer calls.
    QLInitialize_velmark_data();
    const std::vector<std::string> classes = env().classesOf("velmark.data");
    // Counting, rather than just finding the name, makes a doubled entry visible.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), kRef), 1);
    EXPECT_EQ(logicalOf(call("isEmpty", {env().construct(kRef).get()})), true);
}

TEST(CoderDataReferenceRead, values_become_class_system_values_of_their_kind) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    EXPECT_EQ(zy::className(*sc), kRef);
    EXPECT_EQ(logicalOf(call("isEmpty", {sc.get()})), false);
    EXPECT_EQ(classOf(sc), "StorageClass");
    EXPECT_EQ(logicalOf(call("hasProperty", {sc.get(), zy::utf8("MemorySection").get()})), true);
    EXPECT_EQ(logicalOf(call("hasProperty", {sc.get(), zy::utf8("NoSuch").get()})), false);

    const zy::ArrayPtr name = getProperty(sc, "Name");
    EXPECT_EQ(zy::className(*name), "char");
    EXPECT_EQ(textOf(name), "SC");
    EXPECT_EQ(logicalOf(getProperty(sc, "isBuiltin")), false);
    // The identifier is compared in its text form, since the property is read as text and not as
    // an object.
    EXPECT_EQ(textOf(getProperty(sc, "uuid")), boost::uuids::to_string(e.sc->identifier()));
    krdiag::util::diagnostics diag;
    const zy::ArrayPtr scope = getProperty(sc, "DataScope");
    EXPECT_EQ(zy::className(*scope), "char") << "an enumeration value reads as its literal's name";
    // The expected text comes from the C++ reference instead of a fixed literal, so the test does
    // not depend on the default scope. The cast throws if the property holds anything but a
    // std::string, which also checks the kind of the value.
    EXPECT_EQ(textOf(scope), boost::any_cast<std::string>(CoderDataReference(e.sc).getProperty("DataScope", diag)));

    const zy::ArrayPtr ms = handle(e.sections[0]);
    const zy::ArrayPtr alignment = getProperty(ms, "Alignment");
    EXPECT_EQ(zy::className(*alignment), "double");
    // The section was created without an alignment, so this is the default, read as a double
    // scalar.
    EXPECT_EQ(zy::scalarDouble(*alignment), 0.0);

    const zy::ArrayPtr entry = call("getCoderDataEntry", {sc.get()});
    EXPECT_EQ(zy::className(*entry), "velmark.data.StorageClass");
    // Compares the objects inside two separately returned arrays. The arrays differ, but both must
    // hold the same object for the entry, unlike the handles, which are new on each read.
    EXPECT_EQ(zy::objectAt(*entry, 0), zy::objectAt(*call("getCoderDataEntry", {sc.get()}), 0))
        << "the entry has one object";
}

TEST(CoderDataReferenceRead, associations_become_columns_of_new_handles) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    // An unset single association is not an empty array: it reads as one handle that holds a null
    // reference. Callers therefore have to ask isEmpty instead of looking at the dimensions.
    const zy::ArrayPtr unset = getProperty(sc, "MemorySection");
    EXPECT_EQ(zy::className(*unset), kRef);
    EXPECT_EQ(zy::dims(*unset), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(logicalOf(call("isEmpty", {unset.get()})), true);
    EXPECT_EQ(textOf(getProperty(unset, "Name")), "") << "a null reference reads as empty text";

    setProperty(sc, "MemorySection", handle(e.sections[1]));
    const zy::ArrayPtr set = getProperty(sc, "MemorySection");
    EXPECT_EQ(zy::dims(*set), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(namesOf(set), std::vector<std::string>{"MS2"});

    // The route goes from a section up to its owner and back down to the owner's list. This covers
    // a single reference and a many-valued one, and the three sections come back as a 3x1 column.
    const zy::ArrayPtr owner = getProperty(handle(e.sections[0]), "owner");
    EXPECT_EQ(classOf(owner), "C_Definitions");
    const zy::ArrayPtr all = getProperty(owner, "MemorySections");
    EXPECT_EQ(zy::className(*all), kRef);
    EXPECT_EQ(zy::dims(*all), (std::vector<std::size_t>{3, 1}));
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"MS1", "MS2", "MS3"}));
}

TEST(CoderDataReferenceRead, handles_given_out_end_with_their_objects) {
    Entries e;
    auto& registry = ozal::BindingRegistry::getInstance();
    const zy::ArrayPtr owner = getProperty(handle(e.sections[0]), "owner");
    // Taken after the owner handle exists, so that handle is part of the baseline. The list of
    // three sections then has to add exactly three bindings.
    const std::size_t before = registry.size();
    {
        const zy::ArrayPtr all = getProperty(owner, "MemorySections");
        EXPECT_EQ(registry.size(), before + 3);
    }
    // The array went out of scope with the block, and its three handles must have left the
    // registry with it. A higher count would mean that reading a list leaves bindings behind.
    EXPECT_EQ(registry.size(), before);
}

TEST(CoderDataReferenceWrite, texts_and_one_handle_are_written_to_their_properties) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    setProperty(sc, "Name", zy::utf8("Renamed"));
    // Read through a C++ reference rather than the handle, to show that the write reached the
    // entry itself.
    EXPECT_EQ(CoderDataReference(e.sc).getUnresolvedName(), u"Renamed");
    setProperty(sc, "MemorySection", handle(e.sections[2]));
    EXPECT_EQ(namesOf(getProperty(sc, "MemorySection")), std::vector<std::string>{"MS3"});
    // Two literals are written in turn, so at least one write has to change the value, whatever
    // the scope was at the start.
    for (const char* literal : {"Imported", "Exported"}) {
        setProperty(sc, "DataScope", zy::utf8(literal));
        EXPECT_EQ(textOf(getProperty(sc, "DataScope")), literal);
    }
    setProperty(sc, "PreserveDimensions", zy::logical(true));
    EXPECT_EQ(logicalOf(getProperty(sc, "PreserveDimensions")), true);
    // The write and the read below use two different temporary handles, so the 8 can only come
    // from the entry they share.
    setProperty(handle(e.sections[0]), "Alignment", zy::number(8));
    EXPECT_EQ(zy::scalarDouble(*getProperty(handle(e.sections[0]), "Alignment")), 8.0);
}

TEST(CoderDataReferenceWrite, any_count_of_handles_but_one_is_written_as_a_list) {
    Entries e;
    const vd::CoderDataEntry entryA = e.d.defs()->create(u"StorageClass", u"A");
    const vd::CoderDataEntry entryB = e.d.defs()->create(u"StorageClass", u"B");
    const zy::ArrayPtr a = handle(entryA);
    const zy::ArrayPtr b = handle(entryB);
    // Takes the first template already present in the definitions, as this test creates none
    // itself. Its configuration has a list-valued property to write to.
    const zy::ArrayPtr configuration =
        getProperty(handle(e.d.defs()->getSoftwareComponentTemplates().front()), "Inports");
    // Reads the list anew on each call, so every check sees the state after the write just before
    // it.
    const auto allowed = [&] { return namesOf(getProperty(configuration, "AllowableStorageClasses")); };

    // B is given before A, the reverse of the order of creation. Reading back B, A shows that the
    // order of the input is kept.
    setProperty(configuration, "AllowableStorageClasses",
                vd::ji::CoderDataReferenceJI::toArray({CoderDataReference(entryB), CoderDataReference(entryA)}));
    EXPECT_EQ(allowed(), (std::vector<std::string>{"B", "A"})) << "an N x 1 column sets the list";
    // Swapping the order makes this write distinguishable from the one before. If just the first
    // handle were taken, the list would read as A alone.
    setProperty(configuration, "AllowableStorageClasses", row({a.get(), b.get()}));
    EXPECT_EQ(allowed(), (std::vector<std::string>{"A", "B"})) << "a 1 x N row sets the list, not its first";
    setProperty(configuration, "AllowableStorageClasses", emptyOf(kRef));
    EXPECT_EQ(allowed(), std::vector<std::string>{}) << "no handle sets the empty list";
    // A single handle goes in as one reference and not as a list, yet on this many-valued property
    // it still reads back as a list of one.
    setProperty(configuration, "AllowableStorageClasses", b);
    EXPECT_EQ(allowed(), std::vector<std::string>{"B"}) << "one handle is one reference";
}

TEST(CoderDataReferenceWrite, kinds_it_cannot_write_are_refused_and_nothing_changes) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    // Sets the association first, so a refused write that cleared it on the way would show in the
    // dump.
    setProperty(sc, "MemorySection", handle(e.sections[0]));
    const std::u16string before = e.dump();
    // The type is the one the property expects, and it is the argument of the message. The label
    // describes the value and goes into the trace text alone.
    struct Case {
        const char* property;
        const char* label;
        zy::ArrayPtr value;
        std::u16string type;
    };
    Case cases[] = {
        {"Name", "int32", zy::int32(5), u"qe.zero.String"},
        {"Name", "cell", zy::cell({zy::utf8("x")}), u"qe.zero.String"},
        {"DisplayName", "uint32", zy::uint32(5), u"qe.zero.String"},
        {"MemorySection", "int32", zy::int32(1), u"velmark.data.MemorySection"},
        {"MemorySection", "an object of another class", env().construct("velmark.data.DisplayNameInfo"),
         u"velmark.data.MemorySection"},
        {"MemorySection", "a structure", zy::structure({{"Name", zy::utf8("MS2")}}), u"velmark.data.MemorySection"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " from " + c.label);
        expectMessage([&] { setProperty(sc, c.property, c.value); }, "qe0:messages", "CannotCastIncompatibleTypes",
                      {c.type});
    }
    // The value would not suit a text property either, but the missing property is what gets
    // reported, with its name and the class of the entry.
    expectMessage([&] { setProperty(sc, "NoSuch", zy::int32(5)); }, "CorvennaCoderApp:data",
                  "CoderDataEntryPropertyDoesNotExist", {u"NoSuch", u"StorageClass"});
    // A number or logical must be one value: an empty one is no value to write.
    expectMessage([&] { setProperty(handle(e.sections[0]), "Alignment", zy::emptyDouble()); }, "qe0:messages",
                  "InvalidValue");
    EXPECT_EQ(e.dump(), before);
}

TEST(CoderDataReferenceNull, answers_emptiness_and_refuses_what_needs_an_entry) {
    Entries e;
    // Constructing without arguments gives one handle that holds a null reference. That is not the
    // same as an array with no handle in it, which cannot serve as self at all.
    const zy::ArrayPtr null = env().construct(kRef);
    EXPECT_EQ(zy::className(*null), kRef);
    EXPECT_EQ(logicalOf(call("isEmpty", {null.get()})), true);
    EXPECT_EQ(classOf(null), "");
    const zy::ArrayPtr name = getProperty(null, "Name");
    EXPECT_EQ(zy::className(*name), "char");
    EXPECT_TRUE(zyIsEmpty(name.get()));
    // With no entry there is no concrete class to report, so the empty result has the general
    // entry class. For a real entry the same call answers with its own class, such as
    // StorageClass.
    const zy::ArrayPtr entry = call("getCoderDataEntry", {null.get()});
    EXPECT_EQ(zy::className(*entry), "velmark.data.CoderDataEntry");
    EXPECT_TRUE(zyIsEmpty(entry.get()));

    const std::u16string before = e.dump();
    // Reading the class or a property of a null reference gives empty text, but the calls below
    // need an entry and must name the null entry as the reason.
    const auto refusedAsNull = [](const std::function<void()>& action) {
        expectMessage(action, "CorvennaCoderApp:data", "CoderDataEntryIsNull");
    };
    refusedAsNull([&] { setProperty(null, "Name", zy::utf8("x")); });
    refusedAsNull([&] { setProperty(null, "MemorySection", handle(e.sections[0])); });
    refusedAsNull([&] { call("hasProperty", {null.get(), zy::utf8("Name").get()}); });
    refusedAsNull([&] { call("toString", {null.get()}); });
    refusedAsNull([&] { call("getChecksum", {null.get(), zy::logical(false).get()}); });
    EXPECT_EQ(e.dump(), before);
}

// A handle whose entry was removed since stands for nothing: it is empty,
// and reads and writes through it are refused.
TEST(CoderDataReferenceRemoved, is_empty_and_refuses_every_read_and_write) {
    Entries e;
    const zy::ArrayPtr gone = handle(e.sections[2]);
    const zy::ArrayPtr sc = handle(e.sc);
    // A second C++ handle to the same section, used below to confirm that the removal took effect
    // before the class-system handle is tried.
    vd::MemorySection goneSection = e.sections[2];
    {
        // The removal is committed inside this block, so the dump taken afterwards is a baseline
        // without MS3.
        qe::zero::Transaction t = e.d.model->beginTransaction();
        e.d.defs()->remove(u"MemorySection", u"MS3");
        t.commit();
    }
    ASSERT_FALSE(goneSection);
    const std::u16string before = e.dump();
    // isEmpty is the one call here that still answers for a removed entry. getClass, which gives
    // empty text for a null reference, is refused in the list below.
    EXPECT_EQ(logicalOf(call("isEmpty", {gone.get()})), true);
    // Covers the removed entry both as self and, in the last case, as the value written to a live
    // storage class. In that case the live entry must stay unchanged too.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"getProperty", [&] { getProperty(gone, "Description"); }},
        {"setProperty", [&] { setProperty(gone, "Description", zy::utf8("x")); }},
        {"rename", [&] { setProperty(gone, "Name", zy::utf8("Renamed")); }},
        {"hasProperty",
         [&] {
             call("hasProperty", {gone.get(), zy::utf8("Name").get()});
         }},
        {"getClass", [&] { call("getClass", {gone.get()}); }},
        {"getCoderDataEntry", [&] { call("getCoderDataEntry", {gone.get()}); }},
        {"toString", [&] { call("toString", {gone.get()}); }},
        {"getChecksum",
         [&] {
             call("getChecksum", {gone.get(), zy::logical(false).get()});
         }},
        {"as a value", [&] { setProperty(sc, "MemorySection", gone); }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        expectMessage(action, "Quillon:class", "InvalidHandle");
        EXPECT_EQ(e.dump(), before);
    }
    // Removing MS3 must not affect handles to the sections that remain.
    EXPECT_EQ(logicalOf(call("isEmpty", {handle(e.sections[0]).get()})), false);
}

TEST(CoderDataReferenceSelf, an_input_without_a_handle_is_refused_before_any_member_runs) {
    Entries e;
    const zy::ArrayPtr empty = emptyOf(kRef);
    // This array has one slot, so it is not empty by its dimensions, but the slot was never
    // filled. A check of the element count alone would let it through.
    const zy::ArrayPtr unsetSlot = zy::adopt(omCreateOZALMatrix(1, 1, ozal::ClassName::intern(kRef)));
    for (const zy::ArrayPtr* self : {&empty, &unsetSlot})
        expectMessage([&] { call("getClass", {self->get()}); }, "Quillon:class", "InvalidHandle");

    const zy::ArrayPtr sc = handle(e.sc);
    const zy::ArrayPtr ms = handle(e.sections[0]);
    const std::u16string before = e.dump();
    expectMessage(
        [&] {
            // The first handle is good and the second slot is empty. The whole write has to be
            // refused, and the dump below shows that MS1 was not written on its own.
            setProperty(sc, "MemorySection", row({ms.get(), unsetSlot.get()}));
        },
        "Quillon:class", "InvalidHandle");
    // Self is fine in this call and the next. An input of the wrong kind after it is an invalid
    // value, not an invalid handle.
    expectMessage([&] { call("getProperty", {sc.get(), zy::number(5).get()}); }, "qe0:messages", "InvalidValue");
    expectMessage([&] { call("getChecksum", {sc.get(), zy::utf8("yes").get()}); }, "qe0:messages", "InvalidValue");
    EXPECT_EQ(e.dump(), before);
}

TEST(CoderDataReferenceText, lists_every_property_on_a_line_of_its_own_however_long) {
    Entries e;
    // The value is far longer than the others so that a cut or a limit on the line length would
    // show.
    const std::string longText(5000, 'd');
    setProperty(handle(e.sections[0]), "Description", zy::utf8(longText));
    const CoderDataReference reference(e.sections[0]);
    krdiag::util::diagnostics diag;
    std::string expected;
    // Builds the line format by hand: a tab, the name, a colon between spaces, the value, then a
    // space and the line end. For the name of the first section that gives "\tName : MS1 \n".
    for (const std::string& name : reference.getPropertyNames())
        expected += "\t" + name + " : " + reference.getStringProperty(name, diag) + " \n";
    const std::optional<std::string> text = textOf(call("toString", {handle(e.sections[0]).get()}));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
    // Looks for two literal lines as well, because the expected text above is built from the
    // reference's own list of names and would also match if that list missed a property.
    EXPECT_NE(text->find("\tDescription : " + longText + " \n"), std::string::npos);
    EXPECT_NE(text->find("\tName : MS1 \n"), std::string::npos);
}

TEST(CoderDataReferenceChecksum, is_the_entry_checksum_and_only_the_traced_one_writes_output) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    CoderDataReference reference(e.sc);
    krdiag::util::diagnostics diag;
    // Computed directly without tracing, as the value both calls through the class system must
    // return.
    const std::string direct = velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(reference, diag, false);

    // Googletest allows one stdout capture at a time, so this one is ended by fetching its text
    // before the next begins.
    testing::internal::CaptureStdout();
    const std::optional<std::string> traced = textOf(call("getChecksum", {sc.get(), zy::logical(true).get()}));
    const std::string tracedOutput = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const std::optional<std::string> quiet = textOf(call("getChecksum", {sc.get(), zy::logical(false).get()}));
    const std::string quietOutput = testing::internal::GetCapturedStdout();

    // Tracing changes what is printed but must not change the checksum, so both results are
    // compared with the same direct value.
    EXPECT_EQ(traced, direct);
    EXPECT_EQ(quiet, direct);
    EXPECT_FALSE(tracedOutput.empty());
    EXPECT_NE(tracedOutput.find("SC"), std::string::npos);
    EXPECT_EQ(quietOutput, "");
}

TEST(CoderDataReferenceRead, a_text_with_a_nul_reads_back_whole) {
    Entries e;
    // The length is given explicitly because construction from the pointer alone would stop at the
    // NUL and store "ab". The five units are a, b, NUL, c and d.
    const std::u16string stored(u"ab\0cd", 5);
    // Written through the C++ interface, so this test depends on the reading side alone. The cast
    // is needed to reach the setter of the concrete class.
    qe::zero::handle_cast<vd::StorageClass>(e.sc)->setDescription(stored);
    const std::optional<std::string> read = textOf(getProperty(handle(e.sc), "Description"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::string("ab\0cd", 5));
}

TEST(CoderDataReferenceRead, a_null_input_after_self_is_refused_as_an_unusable_value) {
    Entries e;
    const zy::ArrayPtr sc = handle(e.sc);
    const std::u16string before = e.dump();
    // A missing self is reported as an invalid handle, but a null pointer in a later position
    // counts as an invalid value.
    expectMessage([&] { call("getProperty", {sc.get(), nullptr}); }, "qe0:messages", "InvalidValue");
    expectMessage([&] { call("hasProperty", {sc.get(), nullptr}); }, "qe0:messages", "InvalidValue");
    expectMessage(
        [&] {
            env().call("setProperty", {sc.get(), zy::utf8("Description").get(), nullptr}, 0);
        },
        "qe0:messages", "InvalidValue");
    EXPECT_EQ(e.dump(), before);
}

}  // namespace
}  // namespace hand_classes_test
