// Function classes: the FunctionName rule and its order of checks, the
// defaults, comparison by description, function name and memory-section
// identity, and the display name that renames.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velmark/data/DataSources.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// An empty expected value means that the name is accepted. Otherwise the refusal must match in its
// key and its arguments, so the token or text reported is checked as well.
struct NameCase {
    const char* title;
    std::u16string value;
    std::optional<Refusal> expected;
};

// Tokens are judged from left to right and the first offending one decides the message. In
// "$R$R$G" the second $R is met before $G, giving RepeatedToken; in "$G$R$R" the $G comes first,
// giving InvalidToken. For bad literal text the message carries the whole value, "1$N", not just
// the part at fault.
TEST(FunctionClassRules, function_name_is_checked_before_it_is_stored) {
    const std::vector<NameCase> cases = {
        {"root and name tokens", u"$R$N", std::nullopt},
        {"name token alone", u"$N", std::nullopt},
        {"literal text alone", u"step", std::nullopt},
        {"literal text then $C", u"step_$C", std::nullopt},
        {"each allowed token once", u"$R_$N_$M_$C_$U", std::nullopt},
        {"leading underscore counts as a letter", u"_$N", std::nullopt},
        {"empty", u"", data("PropCannotBeEmpty", {u"FunctionName"})},
        {"$R twice", u"$R$N$R", data("RepeatedToken", {u"$R", u"FunctionName"})},
        {"token outside the set", u"$N$G", data("InvalidToken", {u"$G", u"FunctionName"})},
        {"repeated token before an invalid one", u"$R$R$G", data("RepeatedToken", {u"$R", u"FunctionName"})},
        {"invalid token before a repeated one", u"$G$R$R", data("InvalidToken", {u"$G", u"FunctionName"})},
        {"literal text that is no identifier", u"1$N", data("InvalidCustomStr", {u"1$N", u"FunctionName"})},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        vd::FunctionClass fc = d.add<vd::FunctionClass>(u"Fc");
        // The starting value differs from the class default "$R$N", so a refusal that reset the
        // property instead of leaving it alone would be noticed.
        fc->setFunctionName(u"$N");
        EXPECT_EQ(refusalOf([&] { fc->setFunctionName(c.value); }), c.expected);
        // A refused value leaves the earlier "$N" in place; an accepted one is read back exactly
        // as given.
        EXPECT_EQ(fc->getFunctionName(), c.expected ? u"$N" : c.value);
    }
}

TEST(FunctionClassRules, setting_the_current_function_name_runs_no_rule) {
    qe::zero::Model model = qe::zero::Model::create();
    vd::FunctionClass::Builder builder(model);
    builder.doSetFunctionName(u"$R$R");  // a builder stores without rules
    const vd::FunctionClass fc = qe::zero::handle_cast<vd::FunctionClass>(builder.create());
    const auto commits = countCommits(model);
    // "$R$R" would be refused as a repeated token if it were checked. Getting no refusal and no
    // commit shows that the comparison with the stored value comes before the rule and ends the
    // call.
    EXPECT_EQ(refusalOf([&] { fc->setFunctionName(u"$R$R"); }), std::nullopt);
    EXPECT_EQ(commits->commits, 0);
}

TEST(FunctionClassRules, a_new_function_class_has_the_class_defaults) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::FunctionClass fc = vd::FunctionClass::create(model);
    EXPECT_EQ(fc->getFunctionName(), u"$R$N");
    EXPECT_EQ(fc->getDescription(), u"");
    EXPECT_EQ(fc->getHeaderFile(), u"");
    EXPECT_EQ(fc->getDefinitionFile(), u"");
    EXPECT_TRUE(fc->getMemorySection().isNull());
    // This is the fixed text naming the group of entries; it has nothing to do with the memory
    // section, which is null on a new function class.
    EXPECT_EQ(fc->getSection(), "Coder_Data.FunctionClasses");
}

TEST(FunctionClassRules, header_and_definition_files_take_any_text) {
    Dictionary d;
    vd::FunctionClass fc = d.add<vd::FunctionClass>(u"Fc");
    // Neither a missing extension nor an unusual one is refused, in contrast to the function name,
    // which goes through the token and identifier checks.
    fc->setHeaderFile(u"no extension");
    fc->setDefinitionFile(u"x.txt");
    EXPECT_EQ(fc->getHeaderFile(), u"no extension");
    EXPECT_EQ(fc->getDefinitionFile(), u"x.txt");
}

// The change is applied to the second of two function classes that start out equal, so the result
// depends on that single difference. The other section is passed in for the case that swaps the
// reference.
struct EqualCase {
    const char* title;
    std::function<void(vd::FunctionClass&, const vd::MemorySection& other)> changeSecond;
    bool equal;
};

TEST(FunctionClassCompare, function_classes_compare_by_description_function_name_and_section_identity) {
    const std::vector<EqualCase> cases = {
        {"same settings", [](vd::FunctionClass&, const vd::MemorySection&) {}, true},
        {"other name", [](vd::FunctionClass& f, const vd::MemorySection&) { f->setName(u"Other"); }, true},
        {"other header file", [](vd::FunctionClass& f, const vd::MemorySection&) { f->setHeaderFile(u"o.h"); }, true},
        {"other definition file", [](vd::FunctionClass& f, const vd::MemorySection&) { f->setDefinitionFile(u"o.c"); },
         true},
        {"function name differs in case",
         [](vd::FunctionClass& f, const vd::MemorySection&) { f->setFunctionName(u"Step_$N"); }, false},
        {"other description", [](vd::FunctionClass& f, const vd::MemorySection&) { f->setDescription(u"d"); }, false},
        {"no memory section",
         [](vd::FunctionClass& f, const vd::MemorySection&) { f->setMemorySection(vd::MemorySection()); }, false},
        {"another section with equal settings",
         [](vd::FunctionClass& f, const vd::MemorySection& other) { f->setMemorySection(other); }, false},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        const vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
        // "Twin" gets no settings of its own, just like "Sec". Referring to it therefore makes the
        // function classes unequal through the identity of the section, not through its values.
        const vd::MemorySection twin = d.add<vd::MemorySection>(u"Twin");
        vd::FunctionClass first = d.add<vd::FunctionClass>(u"First");
        vd::FunctionClass second = d.add<vd::FunctionClass>(u"Second");
        // Both get the same function name and section; their names differ from the start, which
        // the comparison has to ignore.
        for (vd::FunctionClass* f : {&first, &second}) {
            (*f)->setFunctionName(u"step_$N");
            (*f)->setMemorySection(section);
        }
        c.changeSecond(second, twin);
        EXPECT_EQ(first->isEqual(second), c.equal);
        // Comparing in both directions catches a check that looks at the values of one side alone.
        EXPECT_EQ(second->isEqual(first), c.equal);
    }
}

TEST(FunctionClassDisplayName, setting_it_renames_under_the_name_rule) {
    Dictionary d;
    d.add<vd::FunctionClass>(u"Taken");
    vd::FunctionClass fc = d.add<vd::FunctionClass>(u"Fc");
    // The display name has no separate value: setting it goes through the check for duplicate
    // names, and a refusal leaves the old name standing.
    EXPECT_EQ(refusalOf([&] { fc->setDisplayName(u"Taken"); }), data("DuplicateName", {u"Taken"}));
    EXPECT_EQ(fc->getName(), u"Fc");
    EXPECT_EQ(refusalOf([&] { fc->setDisplayName(u"Renamed"); }), std::nullopt);
    EXPECT_EQ(fc->getName(), u"Renamed");
    EXPECT_EQ(fc->getDisplayName(), u"Renamed");
}

}  // namespace

namespace {

using namespace entries_test;

TEST(FunctionClassDataSource, names_the_dictionary_by_its_context) {
    // The file sources are registered before the first case, ahead of any query for a data source.
    registerFileSources();
    for (const DataSourceCase& c : dataSourceCases()) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        // Context and ID belong to the container, not to the entry, so they are set on the
        // dictionary before the function class is asked for its source.
        d.container->setContext(c.context);
        d.container->setID(c.id);
        EXPECT_EQ(d.add<vd::FunctionClass>(u"Fc", c.builtin)->getDataSource(), c.expected);
    }
    // A function class that is in no dictionary has no context to draw on and answers with empty
    // text instead of a refusal.
    qe::zero::Model model = qe::zero::Model::create();
    EXPECT_EQ(vd::FunctionClass::create(model)->getDataSource(), u"");
}

}  // namespace
