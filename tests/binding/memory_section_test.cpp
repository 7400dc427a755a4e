// Memory sections through the class system: their defaults, renaming through
// the display name, the value rules and the refusals that leave the
// dictionary as it was, copies within and across dictionaries, comparison.

#include <functional>
#include <string>
#include <vector>

#include "entry_fixture.hpp"
#include "krsv/warnings.hpp"
#include "velmark/data/MemorySection.hpp"

namespace binding_test {
namespace {

constexpr const char* kMemorySection = "velmark.data.MemorySection";

vd::MemorySection sectionOf(const zyArray_tag& object) { return qe::zero::ji::extract<vd::MemorySection>(object); }

class MemorySectionTest : public EntryTest {
protected:
    zy::ArrayPtr section(const char16_t* name) { return entry("createIntoMemorySections", "MemorySection", name); }
    std::u16string text(const zy::ArrayPtr& object, const char* property) { return EntryTest::text(*object, property); }
    std::u16string literalOf(const zy::ArrayPtr& value) {
        return zy::readUtf16(*call("getLiteral", {value.get()})).value_or(u"?");
    }
    std::vector<std::u16string> sectionNames() const {
        std::vector<std::u16string> names;
        for (const vd::AbstractMemorySection& s : dict.defs()->getMemorySections()) names.push_back(s->getName());
        return names;
    }
};

TEST_F(MemorySectionTest, ANewMemorySectionCarriesTheClassDefaults) {
    const zy::ArrayPtr made = env.construct(kMemorySection, {model.get()});
    const zy::ArrayPtr placed = section(u"MS1");
    for (const zyArray_tag* ms : {made.get(), placed.get()}) {
        EXPECT_EQ(literalOf(env.get(*ms, "StatementsSurround")), u"EachVariable");
        EXPECT_EQ(zy::scalarUInt32(*env.get(*ms, "Alignment")), 0u);
        EXPECT_EQ(zy::scalarUInt32(*env.get(*ms, "Size")), 0u);
        for (const char* property : {"Comment", "PreStatement", "PostStatement", "Description"})
            EXPECT_EQ(zy::readUtf16(*env.get(*ms, property)), u"") << property;
    }
    EXPECT_TRUE(zyIsEmpty(env.get(*made, "owner").get())) << "the constructor places it in no definitions";
    EXPECT_EQ(zy::objectAt(*env.get(*placed, "owner"), 0), zy::objectAt(*defs, 0));
}

TEST_F(MemorySectionTest, TheDisplayNameIsTheNameAndRenamesTheSection) {
    const zy::ArrayPtr ms = section(u"MS1");
    section(u"MS2");
    EXPECT_EQ(text(ms, "DisplayName"), u"MS1");
    env.set(*ms, "DisplayName", *zy::text(u"Renamed"));
    EXPECT_EQ(text(ms, "Name"), u"Renamed");
    EXPECT_EQ(text(ms, "DisplayName"), u"Renamed");
    EXPECT_EQ(sectionOf(*ms).impl(), dict.defs()->findEntry(u"MemorySection", u"Renamed").impl());
    EXPECT_TRUE(dict.defs()->findEntry(u"MemorySection", u"MS1").isNull());

    const std::u16string before = dump();
    const struct {
        const char16_t* name;
        const char* key;
    } refused[] = {{u"MS2", "DuplicateName"}, {u"1st", "InvalidVarName"}, {u"", "PropCannotBeEmpty"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key));
        expectKey([&] { env.set(*ms, "DisplayName", *zy::text(c.name)); }, "CorvennaCoderApp:data", c.key);
        EXPECT_EQ(text(ms, "Name"), u"Renamed");
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(dict.model->transactionDepth(), 0u);
    }
}

TEST_F(MemorySectionTest, ValuesTheRulesAcceptAreStored) {
    const zy::ArrayPtr ms = section(u"MS1");
    const struct {
        const char* property;
        std::function<zy::ArrayPtr()> value;
        std::function<bool(const vd::MemorySection&)> stored;
    } cases[] = {
        {"Comment", [] { return zy::text(u"/* c */"); },
         [](const vd::MemorySection& s) { return s->getComment() == u"/* c */"; }},
        {"Comment", [] { return zy::text(u""); }, [](const vd::MemorySection& s) { return s->getComment().empty(); }},
        {"Alignment", [] { return zy::uint32(16); },
         [](const vd::MemorySection& s) { return s->getAlignment() == 16u; }},
        {"Alignment", [] { return zy::number(0); }, [](const vd::MemorySection& s) { return s->getAlignment() == 0u; }},
        {"Size", [] { return zy::number(24); }, [](const vd::MemorySection& s) { return s->getSize() == 24u; }},
        {"PreStatement", [] { return zy::text(u"#pragma begin"); },
         [](const vd::MemorySection& s) { return s->getPreStatement() == u"#pragma begin"; }},
        {"StatementsSurround", [] { return zy::utf8("AllVariables"); },
         [](const vd::MemorySection& s) {
             return s->getStatementsSurround() == vd::StatementsSurroundEnum::AllVariables;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        env.set(*ms, c.property, *c.value());
        EXPECT_TRUE(c.stored(sectionOf(*ms)));
    }
}

TEST_F(MemorySectionTest, ARefusedValueLeavesTheDictionaryAsItWas) {
    const zy::ArrayPtr ms = section(u"MS1");
    env.set(*ms, "Alignment", *zy::uint32(8));
    env.set(*ms, "Comment", *zy::text(u"/* kept */"));
    const struct {
        const char* property;
        zy::ArrayPtr value;
        const char* catalog;
        const char* key;
    } cases[] = {
        {"Comment", zy::text(u"c"), "CorvennaCoderApp:data", "PropNotCStyleComment"},
        {"Comment", zy::text(u"/* a */ b"), "CorvennaCoderApp:data", "PropNotCStyleComment"},
        {"Alignment", zy::uint32(12), "CorvennaCoderApp:data", "PropNotMultipleOfEight"},
        {"Alignment", zy::number(-1), "qe0:messages", "InvalidValue"},
        {"Alignment", zy::number(2.5), "qe0:messages", "InvalidValue"},
        {"Alignment", zy::number(-8), "qe0:messages", "InvalidValue"},
    };
    const std::u16string before = dump();
    const auto commits = countCommits();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.key);
        expectKey([&] { env.set(*ms, c.property, *c.value); }, c.catalog, c.key);
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(sectionOf(*ms)->getAlignment(), 8u);
    EXPECT_EQ(sectionOf(*ms)->getComment(), u"/* kept */");
}

TEST_F(MemorySectionTest, WritingTheHeldValueCommitsNothingAndRunsNoRule) {
    // Initial values are not checked by the rules, so the section can hold values they refuse.
    const zy::ArrayPtr ms =
        env.construct(kMemorySection,
                      {model.get(), zy::structure({{"Alignment", zy::uint32(12)}, {"Comment", zy::text(u"c")}}).get()});
    const auto commits = countCommits();
    env.set(*ms, "Alignment", *zy::uint32(12));
    env.set(*ms, "Comment", *zy::text(u"c"));
    env.set(*ms, "Size", *zy::uint32(0));
    env.set(*ms, "PreStatement", *zy::text(u""));
    env.set(*ms, "StatementsSurround", *env.literal("velmark.data.StatementsSurroundEnum", "EachVariable"));
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(sectionOf(*ms)->getAlignment(), 12u);
    EXPECT_EQ(sectionOf(*ms)->getComment(), u"c");
}

TEST_F(MemorySectionTest, CloneAddsACopyUnderAnotherNameDirectlyAfterTheSource) {
    const zy::ArrayPtr ms = section(u"MS1");
    section(u"MS2");
    env.set(*ms, "Comment", *zy::text(u"/* c */"));
    env.set(*ms, "Size", *zy::uint32(4));
    const zy::ArrayPtr copy = expectClone(*ms, kMemorySection, [this] { return sectionNames(); });
    EXPECT_EQ(text(copy, "Comment"), u"/* c */");
    EXPECT_EQ(zy::scalarUInt32(*env.get(*copy, "Size")), 4u);
    EXPECT_EQ(sectionNames().back(), u"MS2");
}

TEST_F(MemorySectionTest, CopyToAnotherDictionaryLeavesTheSourceAsItWas) {
    const zy::ArrayPtr ms = section(u"MS1");
    env.set(*ms, "Comment", *zy::text(u"/* c */"));
    Dictionary other;
    const zy::ArrayPtr copy = expectCopyTo(*ms, other, kMemorySection, u"MemorySection");
    EXPECT_EQ(sectionOf(*copy)->getModel(), other.model);
    EXPECT_EQ(text(copy, "Name"), u"MS1") << "the name is free there";
    EXPECT_EQ(text(copy, "Comment"), u"/* c */");
}

TEST_F(MemorySectionTest, CopyToDefinitionsHoldingTheNameRenamesTheCopyWithAWarning) {
    const zy::ArrayPtr ms = section(u"MS1");
    Dictionary other;
    const zy::ArrayPtr otherDefs = objectOf(other.defs());
    call(
        "createIntoMemorySections",
        {otherDefs.get(), zy::structure({{"MetaClass", zy::utf8("MemorySection")}, {"Name", zy::text(u"MS1")}}).get()});
    krsv::WarningRecorder warnings;
    const zy::ArrayPtr copy = call("copyTo", {ms.get(), otherDefs.get()});
    const std::u16string copyName = text(copy, "Name");
    EXPECT_NE(copyName, u"MS1");
    EXPECT_EQ(other.defs()->findEntry(u"MemorySection", copyName).impl(), sectionOf(*copy).impl());
    ASSERT_EQ(warnings.warnings().size(), 1u);
    const krsv::Warning& w = warnings.warnings()[0];
    EXPECT_EQ(w.id.key, "DuplicateNameRenaming");
    ASSERT_EQ(w.arguments.size(), 2u);
    EXPECT_EQ(velmark_test::argumentText(w.arguments[0]), u"MS1");
    EXPECT_EQ(velmark_test::argumentText(w.arguments[1]), copyName);
}

TEST_F(MemorySectionTest, SectionsAreEqualByTheirSettingsNotTheirNames) {
    const zy::ArrayPtr a = section(u"A");
    const zy::ArrayPtr b = section(u"B");
    const zy::ArrayPtr legacy = call(
        "createIntoMemorySections",
        {defs.get(), zy::structure({{"MetaClass", zy::utf8("LegacyMemorySection")}, {"Name", zy::text(u"L")}}).get()});
    const auto equal = [&](const zy::ArrayPtr& x, const zy::ArrayPtr& y) {
        return zy::scalarBool(*call("isEqual", {x.get(), y.get()}));
    };
    EXPECT_EQ(equal(a, a), true);
    EXPECT_EQ(equal(a, b), true) << "only the names differ";
    EXPECT_EQ(equal(a, legacy), false) << "a legacy memory section is another kind";
    const struct {
        const char* property;
        zy::ArrayPtr value;
    } differences[] = {{"Description", zy::text(u"d")},
                       {"Comment", zy::text(u"/* c */")},
                       {"PreStatement", zy::text(u"#p")},
                       {"PostStatement", zy::text(u"#q")},
                       {"Alignment", zy::uint32(8)},
                       {"Size", zy::uint32(2)},
                       {"StatementsSurround", zy::utf8("AllVariables")}};
    for (const auto& d : differences) {
        SCOPED_TRACE(d.property);
        const zy::ArrayPtr c = call("clone", {a.get()});
        env.set(*c, d.property, *d.value);
        EXPECT_EQ(equal(a, c), false);
        EXPECT_EQ(equal(c, a), false);
    }
}

TEST_F(MemorySectionTest, AProxyRefusesEveryWriteEvenOfTheValueItReads) {
    const zy::ArrayPtr proxy = proxyOf(vd::MemorySection::metaClass());
    expectProxyRefuses(*proxy, {{"Comment", zy::text(u"/* c */")},
                                {"Comment", zy::text(u"")},
                                {"PreStatement", zy::text(u"#p")},
                                {"StatementsSurround", zy::utf8("AllVariables")},
                                {"Alignment", zy::uint32(8)},
                                {"Size", zy::uint32(0)},
                                {"DisplayName", zy::text(u"X")}});
}

TEST_F(MemorySectionTest, TheSectionIsTheMemorySectionsOne) {
    const zy::ArrayPtr ms = section(u"MS1");
    const zy::ArrayPtr made = env.construct(kMemorySection, {model.get()});
    EXPECT_EQ(zy::readUtf8(*call("getSection", {ms.get()})), "Coder_Data.MemorySections");
    EXPECT_EQ(zy::readUtf8(*call("getSection", {made.get()})), "Coder_Data.MemorySections");
}

}  // namespace
}  // namespace binding_test
