// Cloning a memory section within its dictionary and copying it into other
// definitions: placement, free names, the renaming warning, allowability,
// the built-in flag, the copied settings, and the model untouched after a
// refused copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmark/data/CategoryAllowability.hpp"
#include "memory_section_copy_fixture.hpp"

namespace {

using namespace copy_test;

// The categories of the default template that allow the section.
std::vector<std::string> allowingCategories(const vd::C_Definitions& defs, const vd::AbstractMemorySection& section) {
    std::vector<std::string> out;
    // front() presumes that the definitions hold a template; callers create one beforehand or let
    // copyTo make it.
    const vd::SoftwareComponentTemplate tmpl = defs->getSoftwareComponentTemplates().front();
    // The names come out in the order of getAllCategoryNames, so an expected list must keep that
    // order, as with "Inports" before "ModelData".
    for (const std::string& category : vd::getAllCategoryNames())
        if (vd::getCategoryConfiguration(tmpl, category)->getAllowableMemorySections().contains(section))
            out.push_back(category);
    return out;
}

// A dictionary with a default template and one section that sets every setting.
struct Source {
    Dictionary d;
    vd::MemorySection section;
    explicit Source(const std::u16string& name = u"Sec") {
        // The template is made here so that calls of getSoftwareComponentTemplates().front() on
        // the source dictionary find one.
        d.defs()->create(u"SoftwareComponentTemplate", u"Main");
        section = d.add<vd::MemorySection>(name);
        // Statements are checked against the mode in force when they are set, so the mode comes
        // first; "$R" passes under AllVariables.
        section->setStatementsSurround(vd::StatementsSurroundEnum::AllVariables);
        section->setComment(u"/* fast */");
        section->setPreStatement(u"#pragma begin $R");
        section->setPostStatement(u"#pragma end");
        // An alignment must be a multiple of eight, which 16 is; the size below has no such rule,
        // so 4 is accepted.
        section->setAlignment(16);
        section->setSize(4);
        section->setDescription(u"fast data");
    }
};

// A clone goes directly behind its source, so each later clone pushes the earlier ones back.
TEST(MemorySectionClone, copies_sit_after_the_source_under_free_names) {
    Source s;
    s.d.add<vd::MemorySection>(u"Next");
    krsv::WarningRecorder warnings;
    // "Sec" is taken by the source itself, so even the first clone needs the suffix "_copy".
    const vd::MemorySection first = s.section->clone();
    EXPECT_EQ(sectionNamesOf(s.d.defs()), (std::vector<std::u16string>{u"Sec", u"Sec_copy", u"Next"}));
    s.section->clone();
    s.section->clone();
    // The second clone finds "Sec_copy" taken and becomes "Sec_copy1", the third becomes
    // "Sec_copy2". Each lands right behind "Sec", so the newest stands first and "Next" stays
    // last.
    EXPECT_EQ(sectionNamesOf(s.d.defs()),
              (std::vector<std::u16string>{u"Sec", u"Sec_copy2", u"Sec_copy1", u"Sec_copy", u"Next"}));
    // isEqual ignores the name, so the renamed clone still equals its source.
    EXPECT_TRUE(first->isEqual(s.section));
    EXPECT_EQ(first->getComment(), u"/* fast */");
    EXPECT_EQ(first->getPreStatement(), u"#pragma begin $R");
    EXPECT_EQ(first->getStatementsSurround(), vd::StatementsSurroundEnum::AllVariables);
    EXPECT_EQ(first->getSize(), 4u);
    // Cloning renames silently, unlike copyTo into another dictionary.
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(MemorySectionClone, a_name_too_long_for_the_suffix_is_refused_and_nothing_changes) {
    // The name fits the limit of 64 by itself, but "_copy" brings it to 65 characters, so the
    // clone is refused.
    const std::u16string longName(60, u'a');
    Source s(longName);
    // Counting starts after the source is built, so a count of zero speaks for the refused clone
    // alone.
    const auto commits = countCommits(s.d.model);
    EXPECT_EQ(refusalOf([&] { s.section->clone(); }), data("LengthExceedsMaximumLength", {u"Name", u"64"}));
    EXPECT_EQ(sectionNamesOf(s.d.defs()), std::vector<std::u16string>{longName});
    EXPECT_EQ(commits->commits, 0);
}

// A referenced dictionary of the source's holding a section of the same name
// lends none of its settings: clone and copy take the source's own.
TEST(MemorySectionClone, a_same_named_section_of_a_referenced_dictionary_lends_no_settings) {
    // The target references the shipped dictionary, so the name "Sec" exists on both sides of the
    // reference. The differing comments and alignments below show which of the two sections a copy
    // drew from.
    Targets t;
    t.target.defs()->create(u"SoftwareComponentTemplate", u"Main");
    const vd::MemorySection mine = t.target.add<vd::MemorySection>(u"Sec");
    mine->setComment(u"/* mine */");
    mine->setAlignment(16);
    const vd::MemorySection theirs = t.shipped.add<vd::MemorySection>(u"Sec");
    theirs->setComment(u"/* theirs */");
    theirs->setAlignment(32);
    Dictionary elsewhere;
    // Both copies are made before the loop body runs: the clone stays in the referencing
    // dictionary, while the copy goes to one that has no reference to "Shipped".
    for (const vd::MemorySection& copy : {mine->clone(), mine->copyTo(elsewhere.defs())}) {
        EXPECT_EQ(copy->getComment(), u"/* mine */");
        EXPECT_EQ(copy->getAlignment(), 16u);
        EXPECT_TRUE(copy->isEqual(mine));
    }
}

// One situation in the target and what the copy must be called there; the source section is "Sec"
// in each case.
struct CopyCase {
    const char* title;
    // Fills the target dictionaries (the target references "Shipped").
    std::function<void(Dictionary& target, Dictionary& shipped)> setup;
    std::u16string expectedName;
    // True when the copy could not keep the name, which must then give exactly one warning.
    bool warned;
};

// A name counts as taken when a memory section, a legacy memory section or a referenced
// dictionary's section has it. With "Sec" and "Sec_copy" both taken, the copy becomes "Sec_copy1".
TEST(MemorySectionCopyTo, another_dictionary_takes_a_free_name_and_warns_when_it_had_to_change) {
    const std::vector<CopyCase> cases = {
        {"the name is free", [](Dictionary&, Dictionary&) {}, u"Sec", false},
        {"a memory section has the name", [](Dictionary& t, Dictionary&) { t.add<vd::MemorySection>(u"Sec"); },
         u"Sec_copy", true},
        {"a legacy memory section has the name",
         [](Dictionary& t, Dictionary&) { t.addLegacy<vd::LegacyMemorySection>(u"Sec", u"Pkg", u"Cls"); }, u"Sec_copy",
         true},
        {"a referenced dictionary has the name", [](Dictionary&, Dictionary& r) { r.add<vd::MemorySection>(u"Sec"); },
         u"Sec_copy", true},
        {"the name and the first suffix are taken",
         [](Dictionary& t, Dictionary&) {
             t.add<vd::MemorySection>(u"Sec");
             t.add<vd::MemorySection>(u"Sec_copy");
         },
         u"Sec_copy1", true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Source and targets are new for each case, so names added by one setup cannot take a name
        // in the next.
        Source s;
        Targets t;
        t.target.defs()->create(u"SoftwareComponentTemplate", u"Main");
        c.setup(t.target, t.shipped);
        // The recorder is made after the setup, so the warnings compared below are those of the
        // copy.
        krsv::WarningRecorder warnings;
        const vd::MemorySection copy = s.section->copyTo(t.target.defs());
        EXPECT_EQ(copy->getName(), c.expectedName);
        // copyTo appends at the end of the list, whereas clone inserts behind the source.
        EXPECT_EQ(t.target.defs()->getMemorySections().back(), copy);
        EXPECT_TRUE(copy->isEqual(s.section));
        using Renaming = std::pair<std::u16string, std::u16string>;
        // The warning carries the old name first and the new one second, for instance "Sec" and
        // "Sec_copy1" in the last case.
        const std::vector<Renaming> renamed =
            c.warned ? std::vector<Renaming>{{u"Sec", c.expectedName}} : std::vector<Renaming>{};
        EXPECT_EQ(renamings(warnings), renamed);
        const std::vector<std::string> keys =
            c.warned ? std::vector<std::string>{"DuplicateNameRenaming"} : std::vector<std::string>{};
        EXPECT_EQ(warningKeys(warnings), keys);
    }
}

// Within its own definitions the copy always meets its source's name and is renamed, but no
// warning is given. It also goes behind "Next", where clone would have put it in front.
TEST(MemorySectionCopyTo, the_own_definitions_append_a_renamed_copy_without_warning) {
    Source s;
    s.d.add<vd::MemorySection>(u"Next");
    krsv::WarningRecorder warnings;
    const vd::MemorySection copy = s.section->copyTo(s.d.defs());
    EXPECT_EQ(sectionNamesOf(s.d.defs()), (std::vector<std::u16string>{u"Sec", u"Next", u"Sec_copy"}));
    EXPECT_TRUE(copy->isEqual(s.section));
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(MemorySectionCopyTo, the_copy_is_allowable_where_the_source_is) {
    Source s;
    const vd::SoftwareComponentTemplate own = s.d.defs()->getSoftwareComponentTemplates().front();
    // Only two categories get the section, so a copy that is allowed everywhere or nowhere fails
    // the comparison below.
    for (const char* category : {"Inports", "ModelData"})
        vd::getCategoryConfiguration(own, category)->getAllowableMemorySectionsMutable().add(s.section);
    Dictionary target;  // without a template: the copy makes one
    const vd::MemorySection copy = s.section->copyTo(target.defs());
    EXPECT_EQ(allowingCategories(target.defs(), copy), (std::vector<std::string>{"Inports", "ModelData"}));
    // A clone takes over the same two categories, this time in the template that already lists the
    // source.
    const vd::MemorySection clone = s.section->clone();
    EXPECT_EQ(allowingCategories(s.d.defs(), clone), (std::vector<std::string>{"Inports", "ModelData"}));
}

TEST(MemorySectionCopyTo, a_builtin_source_gives_a_builtin_copy_only_while_the_target_initialises) {
    // The status belongs to the target's container; the source dictionary keeps its own
    // throughout.
    for (const vd::StatusEnum status : {vd::StatusEnum::Ready, vd::StatusEnum::Initializing, vd::StatusEnum::Pasting}) {
        SCOPED_TRACE(static_cast<int>(status));
        Source s;
        s.section->setIsBuiltin(true);
        Dictionary target;
        target.container->setStatus(status);
        const vd::MemorySection copy = s.section->copyTo(target.defs());
        // Ready and Pasting drop the flag, so the copy becomes an ordinary section there although
        // the source is built in.
        EXPECT_EQ(copy->getIsBuiltin(), status == vd::StatusEnum::Initializing);
    }
}

TEST(MemorySectionCopyTo, a_refused_name_leaves_the_target_unchanged) {
    const std::u16string longName(60, u'a');
    Source s(longName);
    Dictionary target;
    target.defs()->create(u"SoftwareComponentTemplate", u"Main");
    // The same name in the target forces a suffix, and 60 characters plus "_copy" exceed 64.
    // Without this section the long name would be free and the copy would succeed.
    target.add<vd::MemorySection>(longName);
    const auto commits = countCommits(target.model);
    EXPECT_EQ(refusalOf([&] { s.section->copyTo(target.defs()); }),
              data("LengthExceedsMaximumLength", {u"Name", u"64"}));
    EXPECT_EQ(sectionNamesOf(target.defs()), std::vector<std::u16string>{longName});
    // The template made above is still the only one, so the refused copy left no second one
    // behind.
    EXPECT_EQ(target.defs()->getSoftwareComponentTemplates().size(), 1u);
    EXPECT_EQ(commits->commits, 0);
}

TEST(MemorySectionCopyTo, a_value_the_rules_refuse_fails_the_copy_and_leaves_the_target_unchanged) {
    // A builder stores values without rules: an alignment the rule refuses.
    Dictionary d;
    vd::MemorySection::Builder builder(d.model);
    builder.doSetName(u"Odd");
    // 3 is not a multiple of eight; setAlignment would refuse it, so the builder is the way to get
    // such a section.
    builder.doSetAlignment(3);
    const vd::MemorySection odd = qe::zero::handle_cast<vd::MemorySection>(builder.create());
    d.defs()->getMemorySectionsMutable().add(odd);
    Dictionary target;
    const auto commits = countCommits(target.model);
    // The copy is held to the same rule as a direct edit, and the refusal names the property and
    // the stored value.
    EXPECT_EQ(refusalOf([&] { odd->copyTo(target.defs()); }), data("PropNotMultipleOfEight", {u"Alignment", u"3"}));
    EXPECT_TRUE(target.defs()->getMemorySections().empty());
    // A successful copy into a dictionary without a template makes one, so the empty list shows
    // that this step does not outlast the refusal either.
    EXPECT_TRUE(target.defs()->getSoftwareComponentTemplates().empty());
    EXPECT_EQ(commits->commits, 0);
}

}  // namespace
