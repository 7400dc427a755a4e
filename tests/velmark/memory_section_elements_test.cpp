// Memory sections as elements: comparison by settings, the display name that
// renames, and the section name shared by both memory-section classes.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/DataSources.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// One difference between two otherwise identical sections, and whether they still count as equal.
struct EqualCase {
    const char* title;
    // Applied to the second section after both have received the same comment and alignment.
    std::function<void(vd::MemorySection&)> changeSecond;
    bool equal;
};

// The name and the built-in flag stay out of the comparison; a difference in one of the other
// settings listed here is enough to make two sections unequal.
TEST(MemorySectionCompare, sections_compare_by_their_settings_only) {
    const std::vector<EqualCase> cases = {
        {"same settings", [](vd::MemorySection&) {}, true},
        {"other name", [](vd::MemorySection& s) { s->setName(u"Other"); }, true},
        {"other built-in flag", [](vd::MemorySection& s) { s->setIsBuiltin(true); }, true},
        {"comment differs in case", [](vd::MemorySection& s) { s->setComment(u"/* A */"); }, false},
        {"other description", [](vd::MemorySection& s) { s->setDescription(u"d"); }, false},
        {"other pre-statement", [](vd::MemorySection& s) { s->setPreStatement(u"p"); }, false},
        {"other post-statement", [](vd::MemorySection& s) { s->setPostStatement(u"p"); }, false},
        {"other alignment", [](vd::MemorySection& s) { s->setAlignment(16); }, false},
        {"other mode", [](vd::MemorySection& s) { s->setStatementsSurround(vd::StatementsSurroundEnum::AllVariables); },
         false},
        {"other size", [](vd::MemorySection& s) { s->setSize(2); }, false},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        vd::MemorySection first = d.add<vd::MemorySection>(u"First");
        vd::MemorySection second = d.add<vd::MemorySection>(u"Second");
        for (vd::MemorySection* s : {&first, &second}) {
            (*s)->setComment(u"/* a */");
            (*s)->setAlignment(8);
        }
        c.changeSecond(second);
        // Equality is asked in both directions, since either section may be the one whose isEqual
        // is called.
        EXPECT_EQ(first->isEqual(second), c.equal);
        EXPECT_EQ(second->isEqual(first), c.equal);
    }
}

// The class decides before any setting does: the two are unequal in both directions, although both
// report the same section name.
TEST(MemorySectionCompare, a_memory_section_never_equals_a_legacy_one) {
    Dictionary d;
    const vd::MemorySection plain = d.add<vd::MemorySection>(u"Plain");
    const vd::LegacyMemorySection legacy = d.addLegacy<vd::LegacyMemorySection>(u"Legacy", u"Pkg", u"Cls");
    EXPECT_FALSE(plain->isEqual(legacy));
    EXPECT_FALSE(legacy->isEqual(plain));
    EXPECT_EQ(plain->getSection(), "Coder_Data.MemorySections");
    EXPECT_EQ(legacy->getSection(), "Coder_Data.MemorySections");
}

// The display name has no storage of its own to test: setting it goes through the rule for names,
// and reading it gives the name.
TEST(MemorySectionDisplayName, setting_it_renames_under_the_name_rule) {
    struct Case {
        const char* title;
        std::u16string value;
        std::optional<Refusal> expected;
    };
    // An expectation of nullopt means that the value is accepted.
    const std::vector<Case> cases = {
        {"a free valid name", u"Renamed", std::nullopt},
        {"the empty text", u"", data("PropCannotBeEmpty", {u"Name"})},
        {"a name another section has", u"Taken", data("DuplicateName", {u"Taken"})},
        {"a reserved word", u"Default", data("InvalidUseOfReservedWord", {u"Default"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        // "Taken" is present in each case, so the duplicate case has something to collide with
        // while "Renamed" stays free.
        d.add<vd::MemorySection>(u"Taken");
        vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
        EXPECT_EQ(refusalOf([&] { section->setDisplayName(c.value); }), c.expected);
        // After a refusal the section must still be called "Sec", under both getters.
        const std::u16string name = c.expected ? u"Sec" : c.value;
        EXPECT_EQ(section->getName(), name);
        EXPECT_EQ(section->getDisplayName(), name);
    }
}

}  // namespace

namespace {

using namespace entries_test;

TEST(MemorySectionDataSource, names_the_dictionary_by_its_context) {
    // The sources are registered before the cases run, because the expected texts are looked up
    // through them.
    registerFileSources();
    for (const DataSourceCase& c : dataSourceCases()) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        // Context and ID are set on the container, not on the sections, which derive their data
        // source from the dictionary that owns them.
        d.container->setContext(c.context);
        d.container->setID(c.id);
        const vd::MemorySection plain = d.add<vd::MemorySection>(u"Sec", c.builtin);
        const vd::LegacyMemorySection legacy = d.addLegacy<vd::LegacyMemorySection>(u"Leg", u"Pkg", u"Cls");
        EXPECT_EQ(plain->getDataSource(), c.expected);
        // A legacy section shows its package wherever there is a data source.
        EXPECT_EQ(legacy->getDataSource(), c.context == "none" ? u"" : u"Pkg");
    }
}

// A section created straight in a model belongs to no dictionary; asking for its data source gives
// the empty text and does not fail.
TEST(MemorySectionDataSource, an_unowned_section_has_none) {
    qe::zero::Model model = qe::zero::Model::create();
    EXPECT_EQ(vd::MemorySection::create(model)->getDataSource(), u"");
}

}  // namespace

namespace {

using namespace entries_test;

// How many data configurations of the default template allow the section.
std::size_t allowingConfigurations(const vd::C_Definitions& defs, const vd::AbstractMemorySection& section) {
    std::size_t n = 0;
    // This works after a removal too, because removing a section leaves the template in place.
    const vd::SoftwareComponentTemplate tmpl = defs->getSoftwareComponentTemplates().front();
    for (const std::string& category : vd::getAllCategoryNames())
        n += vd::getCategoryConfiguration(tmpl, category)->getAllowableMemorySections().contains(section) ? 1 : 0;
    return n;
}

TEST(MemorySectionLifecycle, a_removed_section_leaves_every_allowable_list) {
    Dictionary d;
    // Creating through the definitions also makes the default template and allows the section in
    // its categories. The fixture's add does not enter a section in the allowable lists, so it
    // would not serve here.
    const vd::MemorySection section =
        qe::zero::handle_cast<vd::MemorySection>(d.defs()->create(u"MemorySection", u"Sec"));
    // The later count of zero means something only if the section was listed before, hence the
    // assertion that stops the test.
    ASSERT_EQ(allowingConfigurations(d.defs(), section), 11u);
    // The section sees the same links from its own side: 11 configurations allow it, and it
    // reports 11.
    EXPECT_EQ(section->getConfiguration().size(), 11u);
    d.defs()->remove(u"MemorySection", u"Sec");
    // A list that kept the removed section would still be counted here, since the test holds its
    // handle.
    EXPECT_EQ(allowingConfigurations(d.defs(), section), 0u);
    EXPECT_TRUE(d.defs()->getMemorySections().empty());
}

}  // namespace
