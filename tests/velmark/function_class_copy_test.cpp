// Cloning a function class within its dictionary and copying it into other
// definitions: placement, free names searched among the target's own
// function classes, the renaming warning, the memory section the copy refers
// to (the same, an equal one of the target, or a new copy) and the built-in flag.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "memory_section_copy_fixture.hpp"

namespace {

using namespace copy_test;

// Names come back in container order with repeats kept, so one comparison shows both which
// function classes exist and where a clone or copy was placed.
std::vector<std::u16string> functionNamesOf(const vd::C_Definitions& defs) {
    return namesIn(defs->getFunctionClasses());
}

// A dictionary whose function class "Fc" refers to the memory section "Sec".
struct Source {
    Dictionary d;
    vd::MemorySection section;
    vd::FunctionClass fc;
    // The name is a parameter so that the length tests can pass 60 characters; the section and the
    // settings stay the same for whatever name is given.
    explicit Source(const std::u16string& name = u"Fc") {
        section = d.add<vd::MemorySection>(u"Sec");
        section->setComment(u"/* fast */");
        fc = d.add<vd::FunctionClass>(name);
        fc->setFunctionName(u"step_$N");
        fc->setHeaderFile(u"step.h");
        fc->setDefinitionFile(u"step.c");
        fc->setDescription(u"steps");
        // The reference is to an element of this same dictionary. A clone can therefore share it,
        // while a copy in another dictionary needs a counterpart there.
        fc->setMemorySection(section);
    }
};

TEST(FunctionClassClone, copies_sit_after_the_source_under_free_names_with_the_same_section) {
    Source s;
    // "Next" stands behind the source so that insertion directly after "Fc" can be told from
    // appending at the end.
    s.d.add<vd::FunctionClass>(u"Next");
    krsv::WarningRecorder warnings;
    const vd::FunctionClass first = s.fc->clone();
    s.fc->clone();
    s.fc->clone();
    // The newest clone stands nearest the source. "Fc_copy" goes in behind "Fc", then "Fc_copy1"
    // goes in between and pushes it back, then "Fc_copy2" does the same to both. The first suffix
    // has no number; counting starts at 1 once "_copy" is taken.
    EXPECT_EQ(functionNamesOf(s.d.defs()),
              (std::vector<std::u16string>{u"Fc", u"Fc_copy2", u"Fc_copy1", u"Fc_copy", u"Next"}));
    EXPECT_EQ(first->getMemorySection(), s.section);
    EXPECT_TRUE(first->isEqual(s.fc));
    EXPECT_EQ(first->getHeaderFile(), u"step.h");
    EXPECT_EQ(first->getDefinitionFile(), u"step.c");
    EXPECT_EQ(sectionNamesOf(s.d.defs()), std::vector<std::u16string>{u"Sec"});
    EXPECT_TRUE(warnings.warnings().empty());
}

// A file may hold two function classes of one name: each copies its own settings.
TEST(FunctionClassClone, an_earlier_function_class_of_the_same_name_lends_no_settings) {
    Source s;
    const vd::FunctionClass twin = s.d.add<vd::FunctionClass>(u"Fc");
    // These values must differ from the "step_$N" and "steps" of the first "Fc". A copy that
    // looked its source up by name could pick up that one and would then show the wrong settings
    // here.
    twin->setFunctionName(u"twin_$N");
    twin->setDescription(u"the twin");
    Dictionary elsewhere;
    for (const vd::FunctionClass& copy : {twin->clone(), twin->copyTo(elsewhere.defs())}) {
        EXPECT_EQ(copy->getFunctionName(), u"twin_$N");
        EXPECT_EQ(copy->getDescription(), u"the twin");
    }
}

TEST(FunctionClassClone, a_name_too_long_for_the_suffix_is_refused_and_nothing_changes) {
    // 60 characters fit the limit of 64 by themselves, but a clone needs the suffix "_copy", and
    // 60 + 5 = 65 does not fit.
    const std::u16string longName(60, u'f');
    Source s(longName);
    // Counting starts after the setup, so the zero expected below speaks for the refused clone
    // alone.
    const auto commits = countCommits(s.d.model);
    EXPECT_EQ(refusalOf([&] { s.fc->clone(); }), data("LengthExceedsMaximumLength", {u"Name", u"64"}));
    EXPECT_EQ(functionNamesOf(s.d.defs()), std::vector<std::u16string>{longName});
    EXPECT_EQ(commits->commits, 0);
}

struct CopyCase {
    const char* title;
    std::function<void(Dictionary& target, Dictionary& shipped)> setup;
    std::u16string expectedName;
    // The whole list of keys is compared, so an unexpected extra warning fails a case just as a
    // missing one does.
    std::vector<std::string> expectedWarnings;
};

TEST(FunctionClassCopyTo, only_the_targets_own_function_classes_take_the_name) {
    const std::vector<CopyCase> cases = {
        {"the name is free", [](Dictionary&, Dictionary&) {}, u"Fc", {}},
        {"the target has a function class of the name",
         [](Dictionary& t, Dictionary&) { t.add<vd::FunctionClass>(u"Fc"); },
         u"Fc_copy",
         {"DuplicateNameRenaming"}},
        {"only a referenced dictionary has one",
         [](Dictionary&, Dictionary& r) { r.add<vd::FunctionClass>(u"Fc"); },
         u"Fc",
         {}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.title);
        Source s;
        Targets t;
        c.setup(t.target, t.shipped);
        // The recorder is created after the setup, so what it holds comes from the copy and not
        // from filling the dictionaries.
        krsv::WarningRecorder warnings;
        const vd::FunctionClass copy = s.fc->copyTo(t.target.defs());
        EXPECT_EQ(copy->getName(), c.expectedName);
        // A copy into other definitions goes to the end of the list, whereas a clone goes directly
        // behind its source.
        EXPECT_EQ(t.target.defs()->getFunctionClasses().back(), copy);
        EXPECT_EQ(copy->getFunctionName(), u"step_$N");
        EXPECT_EQ(warningKeys(warnings), c.expectedWarnings);
    }
}

// A null handle returned by the setup means that a new section is expected; otherwise the copy has
// to refer to the very element returned. The name list then shows whether a section was added and
// under which name.
struct SectionCase {
    const char* title;
    std::function<vd::MemorySection(Dictionary& target, Dictionary& shipped)> setup;  // the section to reuse, if any
    std::vector<std::u16string> expectedTargetSections;
    std::vector<std::string> expectedWarnings;
};

TEST(FunctionClassCopyTo, the_copy_refers_to_an_equal_section_of_the_name_or_to_a_new_copy) {
    const std::vector<SectionCase> cases = {
        {"the target has no section of the name",
         [](Dictionary&, Dictionary&) { return vd::MemorySection(); },
         {u"Sec"},
         {}},
        {"the target has an equal section of the name",
         [](Dictionary& t, Dictionary&) {
             vd::MemorySection equal = t.add<vd::MemorySection>(u"Sec");
             equal->setComment(u"/* fast */");
             return equal;
         },
         {u"Sec"},
         {}},
        // Its checksum also covers "isFromShippingContainer", so a shipping
        // dictionary's section never matches one of a user's dictionary.
        {"a referenced shipping dictionary has a section of the name and settings",
         [](Dictionary&, Dictionary& r) {
             r.add<vd::MemorySection>(u"Sec")->setComment(u"/* fast */");
             return vd::MemorySection();
         },
         {u"Sec_copy"},
         {"DuplicateNameRenaming"}},
        {"the target's section of the name has other settings",
         [](Dictionary& t, Dictionary&) {
             t.add<vd::MemorySection>(u"Sec")->setComment(u"/* slow */");
             return vd::MemorySection();
         },
         {u"Sec", u"Sec_copy"},
         {"DuplicateNameRenaming"}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.title);
        Source s;
        Targets t;
        const vd::MemorySection reused = c.setup(t.target, t.shipped);
        krsv::WarningRecorder warnings;
        const vd::FunctionClass copy = s.fc->copyTo(t.target.defs());
        // Section names are searched more widely than function class names: with "Sec" in the
        // referenced dictionary alone, the new section still becomes "Sec_copy", while a function
        // class in the same position keeps its name.
        EXPECT_EQ(sectionNamesOf(t.target.defs()), c.expectedTargetSections);
        const vd::MemorySection referred = copy->getMemorySection();
        ASSERT_FALSE(referred.isNull());
        // Handles compare by element here, so an equal section elsewhere would not pass. With
        // nothing to reuse, the section just appended must be the one referred to.
        if (!reused.isNull()) EXPECT_EQ(referred, reused);
        else EXPECT_EQ(referred, t.target.defs()->getMemorySections().back());
        // This holds for a section named "Sec_copy" too: renaming does not make it unequal to its
        // source.
        EXPECT_TRUE(referred->isEqual(s.section));
        EXPECT_FALSE(copy->isEqual(s.fc));  // another section element
        EXPECT_EQ(warningKeys(warnings), c.expectedWarnings);
    }
}

TEST(FunctionClassCopyTo, the_own_definitions_append_a_renamed_copy_with_the_same_section) {
    Source s;
    krsv::WarningRecorder warnings;
    const vd::FunctionClass copy = s.fc->copyTo(s.d.defs());
    EXPECT_EQ(functionNamesOf(s.d.defs()), (std::vector<std::u16string>{u"Fc", u"Fc_copy"}));
    EXPECT_EQ(copy->getMemorySection(), s.section);
    EXPECT_TRUE(copy->isEqual(s.fc));
    // The name changes to "Fc_copy" here as well, yet the renaming warning stays away, because it
    // belongs to copies that go into other definitions.
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(FunctionClassCopyTo, a_function_class_without_section_adds_none) {
    Source s;
    // Assigning a null handle clears the reference set up by Source, which leaves the copy nothing
    // to look up or to add in the target.
    s.fc->setMemorySection(vd::MemorySection());
    Dictionary target;
    const vd::FunctionClass copy = s.fc->copyTo(target.defs());
    EXPECT_TRUE(copy->getMemorySection().isNull());
    EXPECT_TRUE(target.defs()->getMemorySections().empty());
}

TEST(FunctionClassCopyTo, a_builtin_source_gives_a_builtin_copy_only_while_the_target_initialises) {
    for (const vd::StatusEnum status : {vd::StatusEnum::Ready, vd::StatusEnum::Initializing}) {
        SCOPED_TRACE(static_cast<int>(status));
        Source s;
        s.fc->setIsBuiltin(true);
        Dictionary target;
        target.container->setStatus(status);
        // The flag depends on the target's status at the time of the copy: with Ready the copy is
        // an ordinary entry although its source is built in, with Initializing it keeps the flag.
        EXPECT_EQ(s.fc->copyTo(target.defs())->getIsBuiltin(), status == vd::StatusEnum::Initializing);
    }
}

TEST(FunctionClassCopyTo, a_refused_name_removes_the_section_copied_for_it) {
    const std::u16string longName(60, u'f');
    Source s(longName);
    Dictionary target;
    // Without this entry the 60-character name would be free and the copy would succeed. Taking it
    // forces the suffix, which gives 65 characters against a limit of 64.
    target.add<vd::FunctionClass>(longName);
    const auto commits = countCommits(target.model);
    EXPECT_EQ(refusalOf([&] { s.fc->copyTo(target.defs()); }), data("LengthExceedsMaximumLength", {u"Name", u"64"}));
    EXPECT_EQ(functionNamesOf(target.defs()), std::vector<std::u16string>{longName});
    // The empty list together with zero commits shows that the copy is all or nothing: a section
    // made on the way does not outlive the refusal of the function class name.
    EXPECT_TRUE(target.defs()->getMemorySections().empty());
    EXPECT_EQ(commits->commits, 0);
}

TEST(FunctionClassCopyTo, a_function_name_the_rule_refuses_fails_the_copy_and_leaves_the_target_unchanged) {
    Dictionary d;
    vd::FunctionClass::Builder builder(d.model);
    builder.doSetName(u"Odd");
    builder.doSetFunctionName(u"$G");  // a builder stores it without the rule
    const vd::FunctionClass odd = qe::zero::handle_cast<vd::FunctionClass>(builder.create());
    // The finished element is put straight into the list, so "$G" is already stored in the source
    // dictionary when the copy starts.
    d.defs()->getFunctionClassesMutable().add(odd);
    Dictionary target;
    const auto commits = countCommits(target.model);
    // Values are checked again when they are written to the copy; being stored in the source does
    // not exempt them. The target stays empty rather than receiving an entry with a default
    // function name.
    EXPECT_EQ(refusalOf([&] { odd->copyTo(target.defs()); }), data("InvalidToken", {u"$G", u"FunctionName"}));
    EXPECT_TRUE(target.defs()->getFunctionClasses().empty());
    EXPECT_EQ(commits->commits, 0);
}

}  // namespace
