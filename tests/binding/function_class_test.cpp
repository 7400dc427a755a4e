// Function classes through the class system: renaming through the display
// name under the entry-name rule, the function-name rule, the memory-section
// reference, copies within and across dictionaries, comparison.

#include <functional>
#include <string>
#include <vector>

#include "entry_fixture.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/MemorySection.hpp"

namespace binding_test {
namespace {

// Passed to the clone and copy helpers and to env.construct, which take the class by its full
// name.
constexpr const char* kFunctionClass = "velmark.data.FunctionClass";

// Unwraps the environment's array to the typed model handle. Tests use it to check a write on the
// model side as well, and compare impl() pointers where the very same object is meant, not just an
// equal one.
vd::FunctionClass functionClassOf(const zyArray_tag& object) {
    return qe::zero::ji::extract<vd::FunctionClass>(object);
}

// The tests write through the class system with env.set or call, then check the result by reading
// the property back, through the typed handle, or by comparing dumps of the dictionary.
class FunctionClassTest : public EntryTest {
protected:
    zy::ArrayPtr functionClass(const char16_t* name) {
        return entry("createIntoFunctionClasses", "FunctionClass", name);
    }
    zy::ArrayPtr memorySection(const char16_t* name) {
        return entry("createIntoMemorySections", "MemorySection", name);
    }
    // Declaring text here hides the inherited one, so the base version is called by its qualified
    // name. This one takes the array pointer itself, which spares the tests a dereference.
    std::u16string text(const zy::ArrayPtr& object, const char* property) { return EntryTest::text(*object, property); }
    // Reads the names afresh from the definitions, in the collection's own order, so a test can
    // see where an entry stands and not only that it exists.
    std::vector<std::u16string> functionClassNames() const {
        std::vector<std::u16string> names;
        for (const vd::FunctionClass& f : dict.defs()->getFunctionClasses()) names.push_back(f->getName());
        return names;
    }
};

TEST_F(FunctionClassTest, TheDisplayNameIsTheNameAndRenamesTheEntry) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    EXPECT_EQ(text(fc, "DisplayName"), u"F1");
    env.set(*fc, "DisplayName", *zy::text(u"Renamed"));
    EXPECT_EQ(text(fc, "Name"), u"Renamed");
    EXPECT_EQ(text(fc, "DisplayName"), u"Renamed");
    // Equal impl() pointers show that the entry was renamed in place: the object found as
    // "Renamed" is the one created as "F1", not a replacement.
    EXPECT_EQ(dict.defs()->findEntry(u"FunctionClass", u"Renamed").impl(), functionClassOf(*fc).impl());
    EXPECT_TRUE(dict.defs()->findEntry(u"FunctionClass", u"F1").isNull());
}

TEST_F(FunctionClassTest, ANameTheEntryNameRuleRefusesChangesNothing) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    // The second entry is there only so that the name "F2" is taken when the first row tries it.
    functionClass(u"F2");
    const std::u16string before = dump();
    // Counting starts after both entries are made, so their creation is not in the total and zero
    // can be expected at the end.
    const auto commits = countCommits();
    // The rows break the rule in four ways: a name another entry has, a name with a space, one
    // that starts with a digit, and an empty one. The first and last have message keys of their
    // own; the middle two share InvalidVarName.
    const struct {
        const char16_t* name;
        const char* key;
    } refused[] = {{u"F2", "DuplicateName"},
                   {u"two words", "InvalidVarName"},
                   {u"1st", "InvalidVarName"},
                   {u"", "PropCannotBeEmpty"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key));
        expectKey([&] { env.set(*fc, "DisplayName", *zy::text(c.name)); }, "CorvennaCoderApp:data", c.key);
        EXPECT_EQ(text(fc, "Name"), u"F1");
        EXPECT_EQ(text(fc, "DisplayName"), u"F1");
        EXPECT_EQ(dump(), before);
        // A refusal must also close whatever transaction the write opened; a depth above zero
        // would carry over into the next row.
        EXPECT_EQ(dict.model->transactionDepth(), 0u);
    }
    // Checked once after the loop, so it covers the four refusals together.
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(FunctionClassTest, TheFunctionNameRuleRunsBeforeTheWrite) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    // A valid rule that is written first gives the refused writes a known value to leave alone;
    // the loop expects exactly this text after each one.
    env.set(*fc, "FunctionName", *zy::text(u"$R$N_fn"));
    EXPECT_EQ(functionClassOf(*fc)->getFunctionName(), u"$R$N_fn");
    const std::u16string before = dump();
    // "$N$N" uses a permitted token twice, "$X_fn" uses a token the rule does not know, and "bad
    // name" has a space in its fixed text. Each has its own message key, so the rows also tell
    // these checks apart.
    const struct {
        const char16_t* name;
        const char* key;
    } refused[] = {{u"", "PropCannotBeEmpty"},
                   {u"$N$N", "RepeatedToken"},
                   {u"$X_fn", "InvalidToken"},
                   {u"bad name", "InvalidCustomStr"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key));
        expectKey([&] { env.set(*fc, "FunctionName", *zy::text(c.name)); }, "CorvennaCoderApp:data", c.key);
        EXPECT_EQ(functionClassOf(*fc)->getFunctionName(), u"$R$N_fn");
        EXPECT_EQ(dump(), before);
    }
}

// A text that no naming rule can hold reaches the caller as the data model's
// message naming the property, not as the rule parser's own error.
TEST_F(FunctionClassTest, AFunctionNameWithALoneSurrogateOrANulIsRefusedNamingTheProperty) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    const std::u16string before = dump();
    // The first text ends in a low surrogate with no high one before it. The second needs the
    // explicit length 5 ($, R, NUL, $, N): built from the pointer alone, the string would stop at
    // the NUL and be just "$R".
    for (const std::u16string& bad : {u"$R$N" + std::u16string(1, char16_t{0xDC00}), std::u16string(u"$R\0$N", 5)}) {
        velmark_test::expectMessage([&] { env.set(*fc, "FunctionName", *zy::text(bad)); }, "CorvennaCoderApp:data",
                                    "CannotSetValueForProperty", {u"FunctionName"});
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(FunctionClassTest, FileNamesAndDescriptionAreStoredAsWritten) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    // Each row carries its own getter, so the loop can compare the value the model stores with the
    // one the property gives back. The non-ASCII description shows that such letters survive both
    // ways.
    const struct {
        const char* property;
        const char16_t* value;
        std::function<std::u16string(const vd::FunctionClass&)> stored;
    } cases[] = {{"HeaderFile", u"f.h", [](const vd::FunctionClass& f) { return f->getHeaderFile(); }},
                 {"DefinitionFile", u"f.c", [](const vd::FunctionClass& f) { return f->getDefinitionFile(); }},
                 {"Description", u"Größe", [](const vd::FunctionClass& f) { return f->getDescription(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        env.set(*fc, c.property, *zy::text(c.value));
        EXPECT_EQ(c.stored(functionClassOf(*fc)), c.value);
        EXPECT_EQ(text(fc, c.property), c.value);
    }
}

TEST_F(FunctionClassTest, TheMemorySectionIsSetClearedAndReadEmptyWhenUnset) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    const zy::ArrayPtr unset = env.get(*fc, "MemorySection");
    // An unset reference reads as an empty array that still has the class MemorySection, not as an
    // untyped empty value.
    EXPECT_TRUE(zyIsEmpty(unset.get()));
    EXPECT_EQ(zy::className(*unset), "velmark.data.MemorySection");

    const zy::ArrayPtr ms = memorySection(u"MS1");
    env.set(*fc, "MemorySection", *ms);
    // Both arrays must refer to the same object, and the next check asks the same of the model
    // handles: the reference points at the section, not at a copy of it.
    EXPECT_EQ(zy::objectAt(*env.get(*fc, "MemorySection"), 0), zy::objectAt(*ms, 0));
    EXPECT_EQ(functionClassOf(*fc)->getMemorySection().impl(), qe::zero::ji::extract<vd::MemorySection>(*ms).impl());

    const std::u16string before = dump();
    // A legacy section comes from the same create method but is of another class, so it tests that
    // the property goes by class and not by where the entry lives.
    const zy::ArrayPtr legacy = call(
        "createIntoMemorySections",
        {defs.get(), zy::structure({{"MetaClass", zy::utf8("LegacyMemorySection")}, {"Name", zy::text(u"L")}}).get()});
    // Making the legacy section changes the dictionary, so the refusals are measured against this
    // later dump. That it differs from the earlier one shows that the dump does notice a new
    // entry.
    const std::u16string withLegacy = dump();
    for (const zyArray_tag* wrong : {legacy.get(), fc.get()})
        velmark_test::expectFramework([&] { env.set(*fc, "MemorySection", *wrong); }, "CannotCastIncompatibleTypes",
                                      {u"velmark.data.MemorySection"});
    EXPECT_EQ(dump(), withLegacy) << "an object of another class is refused";
    EXPECT_NE(before, withLegacy);

    // First way to clear: an empty array of the property's own class. The reference becomes null
    // in the model and reads back as at the start.
    env.set(*fc, "MemorySection", *zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.MemorySection"))));
    EXPECT_TRUE(functionClassOf(*fc)->getMemorySection().isNull());
    const zy::ArrayPtr cleared = env.get(*fc, "MemorySection");
    EXPECT_TRUE(zyIsEmpty(cleared.get()));
    EXPECT_EQ(zy::className(*cleared), "velmark.data.MemorySection");
    // Set again so that the untyped empty array has a reference to clear; otherwise the last check
    // would hold without it.
    env.set(*fc, "MemorySection", *ms);
    env.set(*fc, "MemorySection", *zy::emptyDouble());
    EXPECT_TRUE(functionClassOf(*fc)->getMemorySection().isNull()) << "[] clears it too";
}

TEST_F(FunctionClassTest, CloneAddsACopyUnderAnotherNameDirectlyAfterTheSource) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    // With a second entry in place, the copy's position can be seen. F2 must still be last
    // afterwards, so the copy went in between and was not appended.
    functionClass(u"F2");
    env.set(*fc, "HeaderFile", *zy::text(u"f.h"));
    const zy::ArrayPtr copy = expectClone(*fc, kFunctionClass, [this] { return functionClassNames(); });
    EXPECT_EQ(text(copy, "HeaderFile"), u"f.h");
    EXPECT_EQ(functionClassNames().back(), u"F2");
}

TEST_F(FunctionClassTest, CopyToAnotherDictionaryLeavesTheSourceAsItWas) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    env.set(*fc, "DefinitionFile", *zy::text(u"f.c"));
    // A dictionary of its own as the target, so the copy can keep the name F1 without meeting the
    // source.
    Dictionary other;
    const zy::ArrayPtr copy = expectCopyTo(*fc, other, kFunctionClass, u"FunctionClass");
    EXPECT_EQ(text(copy, "DefinitionFile"), u"f.c");
}

TEST_F(FunctionClassTest, ComparisonAndSection) {
    const zy::ArrayPtr a = functionClass(u"A");
    const zy::ArrayPtr b = functionClass(u"B");
    // The comparison runs anew on each call, so the same lambda serves after each change to b.
    const auto equal = [&] { return zy::scalarBool(*call("isEqual", {a.get(), b.get()})); };
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {a.get(), a.get()})), true);
    EXPECT_EQ(equal(), true) << "only the names differ";
    env.set(*b, "FunctionName", *zy::text(u"$N_other"));
    EXPECT_EQ(equal(), false);
    // Puts A's function name back on b, so that the memory section set next is the only difference
    // left besides the name.
    env.set(*b, "FunctionName", *env.get(*a, "FunctionName"));
    env.set(*b, "MemorySection", *memorySection(u"MS1"));
    EXPECT_EQ(equal(), false) << "one has a memory section, the other none";

    EXPECT_EQ(zy::readUtf8(*call("getSection", {a.get()})), "Coder_Data.FunctionClasses");
    // Constructed directly in the model and not through the definitions, yet it reports the same
    // section as an entry.
    const zy::ArrayPtr made = env.construct(kFunctionClass, {model.get()});
    EXPECT_EQ(zy::readUtf8(*call("getSection", {made.get()})), "Coder_Data.FunctionClasses");
}

TEST_F(FunctionClassTest, AProxyRefusesEveryWrite) {
    const zy::ArrayPtr proxy = proxyOf(vd::FunctionClass::metaClass());
    // The empty memory section is a write too: a proxy refuses to have a reference cleared just as
    // it refuses a new value.
    expectProxyRefuses(*proxy, {{"FunctionName", zy::text(u"$N_fn")},
                                {"HeaderFile", zy::text(u"f.h")},
                                {"DefinitionFile", zy::text(u"f.c")},
                                {"Description", zy::text(u"d")},
                                {"MemorySection", zy::emptyDouble()},
                                {"DisplayName", zy::text(u"X")}});
}

TEST_F(FunctionClassTest, TheDataSourceIsReadOnly) {
    const zy::ArrayPtr fc = functionClass(u"F1");
    const std::optional<std::u16string> source = zy::readUtf16(*env.get(*fc, "DataSource"));
    // The optional is dereferenced on the next line, so the test has to stop here if the property
    // is not text.
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(*source, functionClassOf(*fc)->getDataSource());
    expectClass([&] { env.set(*fc, "DataSource", *zy::text(u"x")); }, "SetProhibited",
                {u"DataSource", u"velmark.data.FunctionClass"});
    EXPECT_EQ(zy::readUtf16(*env.get(*fc, "DataSource")), source);
}

}  // namespace
}  // namespace binding_test
