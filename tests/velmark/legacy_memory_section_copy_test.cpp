// Copying a legacy memory section: an equal section of the name is reused, a
// clash gets a free name and a warning, and the copy carries the settings,
// the legacy records and the allowability of its source.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "memory_section_copy_fixture.hpp"

namespace {

using namespace copy_test;

// A dictionary with one section that differs from a bare one in everything a copy must carry:
// description, records and allowability.
struct Source {
    Dictionary d;
    vd::LegacyMemorySection section;
    Source() {
        // Must come before the allowability below, which takes the first template from the list;
        // front() on an empty list would not be valid.
        d.defs()->create(u"SoftwareComponentTemplate", u"Main");
        section = d.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Pkg", u"Fast");
        section->setDescription(u"fast data");
        section->addNonInstanceSpecificProp("PrePragma", u"#pragma a");
        section->addNonInstanceSpecificProp("Comment", u"/* x */");
        // Just one category allows the section, so a test can tell copied allowability from
        // allowability given everywhere.
        vd::getCategoryConfiguration(d.defs()->getSoftwareComponentTemplates().front(), "Inports")
            ->getAllowableMemorySectionsMutable()
            .add(section);
    }
};

TEST(LegacyMemorySectionCopyTo, a_free_name_gives_a_full_copy_and_no_warning) {
    Source s;
    Dictionary target;
    krsv::WarningRecorder warnings;
    const vd::LegacyMemorySection copy = s.section->copyTo(target.defs());
    EXPECT_NE(copy, s.section);
    EXPECT_EQ(sectionNamesOf(target.defs()), std::vector<std::u16string>{u"Pkg_Fast"});
    EXPECT_EQ(copy->getPackage(), u"Pkg");
    EXPECT_EQ(copy->getClassName(), u"Fast");
    EXPECT_EQ(copy->getDescription(), u"fast data");
    EXPECT_EQ(recordsOf(copy), recordsOf(s.section));
    const vd::SoftwareComponentTemplate tmpl = target.defs()->getSoftwareComponentTemplates().front();
    // Goes through all categories and not only Inports, so a copy that became allowable in too
    // many places fails too.
    for (const std::string& category : vd::getAllCategoryNames())
        EXPECT_EQ(vd::getCategoryConfiguration(tmpl, category)->getAllowableMemorySections().contains(copy),
                  category == "Inports")
            << category;
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(LegacyMemorySectionCopyTo, a_section_no_definitions_hold_is_copied_from_its_own_settings) {
    const qe::zero::Model model = qe::zero::Model::create();
    // Creating the section through the builder leaves it outside any definitions, so copyTo() has
    // only the section itself to take the settings from.
    vd::LegacyMemorySection::Builder builder(model);
    builder.doSetName(u"Pkg_Fast");
    builder.doSetPackage(u"Pkg");
    builder.doSetClassName(u"Fast");
    const auto unowned = qe::zero::handle_cast<vd::LegacyMemorySection>(builder.create());
    unowned->setDescription(u"fast data");
    unowned->addNonInstanceSpecificProp("Comment", u"/* x */");
    Dictionary target;
    const vd::LegacyMemorySection copy = unowned->copyTo(target.defs());
    EXPECT_EQ(sectionNamesOf(target.defs()), std::vector<std::u16string>{u"Pkg_Fast"});
    EXPECT_EQ(copy->getDescription(), u"fast data");
    EXPECT_EQ(recordsOf(copy), recordsOf(unowned));
}

// Both dictionaries use the name Pkg_Fast, so looking the source up by name could find the
// referenced section. Its settings must not replace those of the section being copied.
TEST(LegacyMemorySectionCopyTo, a_same_named_section_of_a_referenced_dictionary_lends_no_settings) {
    Targets t;
    const vd::LegacyMemorySection mine = t.target.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Pkg", u"Fast");
    mine->setDescription(u"mine");
    // Differs from mine in package and description, so the copy shows which of the two it was made
    // from.
    t.shipped.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Other", u"Fast")->setDescription(u"theirs");
    Dictionary elsewhere;
    const vd::LegacyMemorySection copied = mine->copyTo(elsewhere.defs());
    EXPECT_EQ(copied->getDescription(), u"mine");
    EXPECT_EQ(copied->getPackage(), u"Pkg");
    // Nor is a section equal to the referenced one an equal of the source.
    Dictionary holdingTheirs;
    holdingTheirs.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Other", u"Fast");
    // The target holds an equal of the referenced section, with package Other. If copyTo()
    // compared that one, it would answer the existing section. It compares mine, with package Pkg,
    // so the copy is renamed.
    const vd::LegacyMemorySection copy = mine->copyTo(holdingTheirs.defs());
    EXPECT_EQ(copy->getName(), u"Pkg_Fast_copy");
    EXPECT_EQ(copy->getPackage(), u"Pkg");
}

struct ReuseCase {
    const char* title;
    // Makes the equal section the copy should answer; target references "Shipped".
    std::function<vd::LegacyMemorySection(Dictionary& target, Dictionary& shipped)> equal;
};

TEST(LegacyMemorySectionCopyTo, an_equal_section_of_the_name_is_answered_and_nothing_is_added) {
    const std::vector<ReuseCase> cases = {
        {"in the target",
         [](Dictionary& t, Dictionary&) { return t.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Pkg", u"Fast"); }},
        {"in a dictionary the target references",
         [](Dictionary&, Dictionary& r) { return r.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Pkg", u"Fast"); }},
    };
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(c.title);
        Source s;
        Targets t;
        Dictionary& target = t.target;
        const vd::LegacyMemorySection equal = c.equal(t.target, t.shipped);
        // The case creates only name, package and class name. The records and the description must
        // match too before the section counts as equal.
        for (auto& [name, value] : recordsOf(s.section)) equal->addNonInstanceSpecificProp(name, value);
        equal->setDescription(u"fast data");
        // Taken after the equal section exists, so any difference later on can only come from
        // copyTo().
        const std::vector<std::u16string> before = sectionNamesOf(target.defs());
        krsv::WarningRecorder warnings;
        EXPECT_EQ(s.section->copyTo(target.defs()), equal);
        EXPECT_EQ(sectionNamesOf(target.defs()), before);
        EXPECT_TRUE(warnings.warnings().empty());
    }
}

// The source is its own equal here, so copying into the definitions that hold it gives no
// Pkg_Fast_copy.
TEST(LegacyMemorySectionCopyTo, the_own_definitions_answer_the_source_itself) {
    Source s;
    EXPECT_EQ(s.section->copyTo(s.d.defs()), s.section);
    EXPECT_EQ(sectionNamesOf(s.d.defs()), std::vector<std::u16string>{u"Pkg_Fast"});
}

TEST(LegacyMemorySectionCopyTo, a_section_of_the_name_with_other_settings_gives_a_renamed_copy_and_a_warning) {
    Source s;
    Dictionary target;
    // Has the name of the source but another package and neither its description nor its records.
    // The same name alone is not enough for reuse.
    target.addLegacy<vd::LegacyMemorySection>(u"Pkg_Fast", u"Other", u"Fast");
    krsv::WarningRecorder warnings;
    const vd::LegacyMemorySection copy = s.section->copyTo(target.defs());
    EXPECT_EQ(copy->getName(), u"Pkg_Fast_copy");
    // The section already there keeps its name, and only the newcomer is renamed. The warning
    // below gives the old and the new name.
    EXPECT_EQ(sectionNamesOf(target.defs()), (std::vector<std::u16string>{u"Pkg_Fast", u"Pkg_Fast_copy"}));
    EXPECT_EQ(warningKeys(warnings), std::vector<std::string>{"DuplicateNameRenaming"});
    EXPECT_EQ(renamings(warnings),
              (std::vector<std::pair<std::u16string, std::u16string>>{{u"Pkg_Fast", u"Pkg_Fast_copy"}}));
}

// Builtin is not simply copied with the other settings: for the same builtin source, the status of
// the target container decides.
TEST(LegacyMemorySectionCopyTo, a_builtin_source_gives_a_builtin_copy_only_while_the_target_initialises) {
    for (const vd::StatusEnum status : {vd::StatusEnum::Ready, vd::StatusEnum::Initializing}) {
        SCOPED_TRACE(static_cast<int>(status));
        Source s;
        s.section->setIsBuiltin(true);
        Dictionary target;
        // Must be set before copyTo() runs, as the copy depends on the status at that moment.
        // Ready gives an ordinary section and Initializing a builtin one.
        target.container->setStatus(status);
        EXPECT_EQ(s.section->copyTo(target.defs())->getIsBuiltin(), status == vd::StatusEnum::Initializing);
    }
}

}  // namespace
