// The entry cloner: the copy operation of the entry's kind into the target
// definitions, or into their container for runtime environments and timers.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard_fixture.hpp"
#include "velmark/data/CoderDataCloner.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;
using namespace clipboard_test;

// The lookup by class and name in the target has to give the very entry the cloner returned, so a
// copy that was built but not added would fail here.
TEST(ClipboardClonerTest, storage_class_copy_joins_the_target_definitions_and_is_returned) {
    Dictionary source;
    Dictionary target;
    const vd::StorageClass original = source.add<vd::StorageClass>(u"SC");
    const vd::CoderDataNamedEntry copy = vd::CoderDataCloner(target.defs())(original);
    ASSERT_TRUE(static_cast<bool>(copy));
    // Both entries are named SC, so this inequality tells the elements apart and not their names.
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(target.defs()->findEntry(u"StorageClass", u"SC"), copy);
    EXPECT_TRUE(source.defs()->getStorageClasses().contains(original));
}

TEST(ClipboardClonerTest, each_definitions_kind_is_copied_into_the_target_definitions) {
    struct Case {
        // The label is streamed into each expectation, because the cases share one loop and a bare
        // failure would not say which kind broke.
        const char* label;
        std::function<vd::CoderDataNamedEntry(Dictionary&)> make;
        // Class name as findEntry expects it; it has to match the type that make adds.
        const char16_t* findName;
    };
    const std::vector<Case> cases = {
        {"legacy storage class", [](Dictionary& d) { return d.addLegacy<vd::LegacyStorageClass>(u"E", u"Pkg"); },
         u"LegacyStorageClass"},
        {"legacy memory section", [](Dictionary& d) { return d.addLegacy<vd::LegacyMemorySection>(u"E", u"Pkg"); },
         u"LegacyMemorySection"},
        {"memory section", [](Dictionary& d) { return d.add<vd::MemorySection>(u"E"); }, u"MemorySection"},
        {"function class", [](Dictionary& d) { return d.add<vd::FunctionClass>(u"E"); }, u"FunctionClass"},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case: each entry is named E, and a shared target would carry the
        // copies of earlier cases along.
        Dictionary source;
        Dictionary target;
        const vd::CoderDataNamedEntry original = c.make(source);
        const vd::CoderDataNamedEntry copy = vd::CoderDataCloner(target.defs())(original);
        // ASSERT rather than EXPECT, since the copy is dereferenced two lines below. A failure
        // ends the test, so later cases do not run.
        ASSERT_TRUE(static_cast<bool>(copy)) << c.label;
        EXPECT_FALSE(copy == original) << c.label;
        EXPECT_TRUE(copy->getMetaClass() == original->getMetaClass()) << c.label;
        EXPECT_EQ(target.defs()->findEntry(c.findName, u"E"), copy) << c.label;
    }
}

TEST(ClipboardClonerTest, runtime_environment_copy_becomes_the_target_container_runtime_environment) {
    TimedDictionary source;
    Dictionary target;
    // The cloner is given the definitions alone, yet the copy has to end up on the container that
    // owns them.
    const vd::CoderDataNamedEntry copy = vd::CoderDataCloner(target.defs())(source.runtime);
    ASSERT_TRUE(static_cast<bool>(copy));
    EXPECT_EQ(target.container->getRTEDefinition(), copy);
    // The source must still hold its own runtime environment; moving it instead of copying it
    // would fail here.
    EXPECT_EQ(source.container->getRTEDefinition(), source.runtime);
}

TEST(ClipboardClonerTest, timer_lands_in_the_runtime_environment_the_target_holds_at_that_moment) {
    TimedDictionary source;
    TimedDictionary target;
    const vd::CoderDataNamedEntry copy = vd::CoderDataCloner(target.defs())(source.timer);
    ASSERT_TRUE(static_cast<bool>(copy));
    // The copy comes back as a general named entry, so it is cast to the timer type before the set
    // can be asked for it.
    EXPECT_TRUE(target.runtime->getTimerServices().contains(qe::zero::handle_cast<vd::TimerService>(copy)));
}

TEST(ClipboardClonerTest, timer_after_a_runtime_environment_in_one_list_joins_the_one_just_copied) {
    TimedDictionary source;
    Dictionary target;
    // The order matters: the target starts with no runtime environment, so the timer has a place
    // only once the entry before it has been copied.
    vd::copyEntryInto({source.runtime, source.timer}, target.defs());
    const vd::RuntimeEnvironment copied = target.container->getRTEDefinition();
    ASSERT_TRUE(static_cast<bool>(copied));
    // The source runtime environment already holds Tick and Tick is also listed by itself, yet the
    // result must be one timer, not two.
    ASSERT_EQ(copied->getTimerServices().size(), 1u);
    EXPECT_FALSE(copied->getTimerServices().contains(source.timer));
}

TEST(ClipboardClonerTest, entries_without_a_copy_or_a_place_give_the_empty_handle_and_change_nothing) {
    TimedDictionary source;
    const vd::SoftwareComponentTemplate componentTemplate = source.add<vd::SoftwareComponentTemplate>(u"T");
    Dictionary target;  // holds no runtime environment
    qe::zero::Model looseModel = qe::zero::Model::create();
    // Definitions created straight in a model have no container, which leaves a runtime
    // environment nowhere to go.
    const vd::C_Definitions loose = vd::C_Definitions::create(looseModel);
    const auto commits = countCommits(target.model);
    struct Case {
        const char* label;
        vd::C_Definitions into;
        vd::CoderDataNamedEntry entry;
    };
    for (const Case& c : {Case{"template", target.defs(), componentTemplate},
                          Case{"timer without runtime environment", target.defs(), source.timer},
                          Case{"runtime environment into definitions without container", loose, source.runtime},
                          Case{"empty entry", target.defs(), vd::CoderDataNamedEntry()}}) {
        EXPECT_TRUE(vd::CoderDataCloner(c.into)(c.entry).isNull()) << c.label;
    }
    // The counter watches the target's model, which three of the four cases use; the loose model
    // is not counted.
    EXPECT_EQ(commits->commits, 0);
    EXPECT_TRUE(target.defs()->getSoftwareComponentTemplates().empty());
    EXPECT_FALSE(target.container->hasRTEDefinition());
}

}  // namespace
