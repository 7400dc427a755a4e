// Copying runtime environments into a container and timer services into a
// runtime environment: names, the built-in mark, what the copy carries, the
// renaming warning, and refusals that leave the target as it was.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "krsv/warnings.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "MessageExpectations.hpp"
#include "entries_fixture.hpp"

namespace {

namespace vd = velmark::data;
using qe::zero::Model;

// A dictionary: container with definitions and an initialised runtime environment.
struct RteDictionary {
    Model model = Model::create();
    vd::Container container = vd::Container::create(model);
    vd::RuntimeEnvironment rte;

    // The runtime environment is attached to the container before init() runs on it. After init()
    // its list already holds "TimerService1", which the expected timer lists below count on.
    explicit RteDictionary(const std::u16string& id, const std::u16string& rteName = u"Rte") {
        container->setID(id);
        container->setCDefinitions(vd::C_Definitions::create(model));
        vd::RuntimeEnvironment::Builder builder(model);
        // The builder stores the name without the name rule, which lets a test start from a source
        // called "1notAnIdentifier".
        builder.doSetName(rteName);
        rte = qe::zero::handle_cast<vd::RuntimeEnvironment>(builder.create());
        container->setRTEDefinition(rte);
        rte->init();
    }
    // A timer named without the name rule, appended to the runtime environment.
    vd::TimerService timer(const std::u16string& name, bool builtin = false) {
        // Going through the builder also allows names that a copy would be refused, or that are
        // already taken.
        vd::TimerService::Builder builder(model);
        builder.doSetName(name);
        builder.doSetIsBuiltin(builtin);
        const auto t = qe::zero::handle_cast<vd::TimerService>(builder.create());
        rte->getTimerServicesMutable().add(t);
        return t;
    }
    // Names in list order, so comparing two results checks both the content and the position of
    // the timers.
    std::vector<std::u16string> timerNames() const { return entries_test::namesIn(rte->getTimerServices()); }
};

// ---- runtime environment ----

TEST(RuntimeEnvironmentCopy, replaces_the_target_runtime_environment_with_the_plain_values) {
    RteDictionary source(u"source.sldd", u"MyRte");
    source.rte->setDescription(u"described");
    source.rte->setHeaderFileName("rte.h");
    source.rte->setSourceFileName("rte.c");
    // Gives the source two timers, so the empty list expected of the copy shows that timers are
    // not carried.
    source.timer(u"Extra");
    RteDictionary target(u"target.sldd", u"Old");
    // Holds on to the old element after it is replaced, so that its state can still be examined.
    const vd::RuntimeEnvironment old = target.rte;

    const vd::RuntimeEnvironment copy = source.rte->copyTo(target.container);

    // Stops the test here on an empty handle, since the checks below dereference it.
    ASSERT_TRUE(copy);
    EXPECT_EQ(target.container->getRTEDefinition(), copy);
    // The copy belongs to the target's model, not to the one its source lives in.
    EXPECT_EQ(copy->getModel(), target.model);
    EXPECT_EQ(copy->getName(), u"MyRte");
    EXPECT_EQ(copy->getDescription(), u"described");
    EXPECT_EQ(copy->getHeaderFileName(), "rte.h");
    EXPECT_EQ(copy->getSourceFileName(), "rte.c");
    // The copy has neither the source's timers nor the "TimerService1" that init() would supply,
    // and no services either.
    EXPECT_TRUE(copy->getTimerServices().empty());
    EXPECT_FALSE(copy->hasDataTransferService());
    EXPECT_FALSE(copy->hasRootIOService());
    EXPECT_TRUE(old) << "the previous runtime environment is detached, not destroyed";
    EXPECT_TRUE(old->getOwner().isNull());
    // The source is untouched.
    EXPECT_EQ(source.container->getRTEDefinition(), source.rte);
    EXPECT_EQ(source.timerNames(), (std::vector<std::u16string>{u"TimerService1", u"Extra"}));
}

TEST(RuntimeEnvironmentCopy, keeps_the_built_in_mark_only_in_an_initialising_container) {
    struct Case {
        const char* title;
        bool sourceBuiltin;
        vd::StatusEnum status;
        bool expected;
    };
    // The mark survives only when the source is built-in and the target is Initializing; Pasting
    // counts like Ready.
    const std::vector<Case> cases = {
        {"built-in into a ready container", true, vd::StatusEnum::Ready, false},
        {"built-in into an initialising container", true, vd::StatusEnum::Initializing, true},
        {"user entry into an initialising container", false, vd::StatusEnum::Initializing, false},
        {"built-in into a pasting container", true, vd::StatusEnum::Pasting, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RteDictionary source(u"s.sldd");
        source.rte->setIsBuiltin(c.sourceBuiltin);
        RteDictionary target(u"t.sldd");
        // Only the target's status is set, so the result cannot come from the source's container.
        target.container->setStatus(c.status);
        EXPECT_EQ(source.rte->copyTo(target.container)->getIsBuiltin(), c.expected);
    }
}

TEST(RuntimeEnvironmentCopy, a_container_without_definitions_takes_the_name) {
    RteDictionary source(u"s.sldd", u"Named");
    Model model = Model::create();
    // Neither definitions nor a runtime environment are set on this container, yet the copy
    // succeeds and keeps its name.
    const vd::Container bare = vd::Container::create(model);
    EXPECT_EQ(source.rte->copyTo(bare)->getName(), u"Named");
}

TEST(RuntimeEnvironmentCopy, a_refused_name_rolls_back_and_leaves_the_target_as_it_was) {
    RteDictionary source(u"s.sldd", u"1notAnIdentifier");
    RteDictionary target(u"t.sldd", u"Old");
    const vd::RuntimeEnvironment old = target.rte;
    // The name is checked when copying, as the source could be built with it. The message carries
    // the refused name as its argument.
    velmark_test::expectMessage([&] { source.rte->copyTo(target.container); }, "CorvennaCoderApp:data",
                                "InvalidVarName", {u"1notAnIdentifier"});
    // Both ends of the link are checked: the container still refers to the old element, and that
    // element still has the container as owner.
    EXPECT_EQ(target.container->getRTEDefinition(), old);
    EXPECT_EQ(old->getOwner(), target.container);
    // The flag is kept per container ID in a shared registry. Left on after a failed copy, it
    // would outlast this call.
    EXPECT_FALSE(vd::ModelRegistry::getInstance()->getIgnoreBusinessRule(target.container->getID()));
    // An empty container handle is a different kind of refusal: a standard exception instead of a
    // catalog message.
    EXPECT_THROW(source.rte->copyTo(vd::Container()), std::invalid_argument);
}

// ---- timer service ----

TEST(TimerServiceCopy, beside_its_source_takes_a_copy_name_without_warning) {
    RteDictionary d(u"d.sldd");
    const vd::TimerService t = d.timer(u"T");
    krsv::WarningRecorder warnings;
    // Both copies start from "T". The first takes the suffix "_copy"; for the second "T_copy" is
    // taken, so a number follows and gives "T_copy1".
    EXPECT_EQ(t->copyTo(d.rte)->getName(), u"T_copy");
    EXPECT_EQ(t->copyTo(d.rte)->getName(), u"T_copy1");
    EXPECT_EQ(d.timerNames(), (std::vector<std::u16string>{u"TimerService1", u"T", u"T_copy", u"T_copy1"}));
    // Next to its source a copy has to be renamed, so the new name is not reported.
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST(TimerServiceCopy, into_another_dictionary_keeps_a_free_name_and_warns_on_a_taken_one) {
    struct Case {
        const char* title;
        std::vector<std::u16string> held;  // timers of the target besides TimerService1
        std::u16string expected;
        bool warns;
    };
    // With "T" and "T_copy" held, both are passed over and "T_copy1" is used, with a warning. With
    // only "T_copy" held, "T" itself is free, so nothing is renamed and nothing reported.
    const std::vector<Case> cases = {
        {"the name is free", {}, u"T", false},
        {"T and T_copy are taken", {u"T", u"T_copy"}, u"T_copy1", true},
        {"only T_copy is taken", {u"T_copy"}, u"T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RteDictionary source(u"s.sldd");
        const vd::TimerService t = source.timer(u"T");
        RteDictionary target(u"t.sldd");
        for (const std::u16string& name : c.held) target.timer(name);
        // Starts recording after the target is filled, so only warnings raised by copyTo() are
        // counted.
        krsv::WarningRecorder warnings;
        const vd::TimerService copy = t->copyTo(target.rte);
        EXPECT_EQ(copy->getName(), c.expected);
        EXPECT_EQ(copy->getOwner(), target.rte);
        // A copy goes to the end of the list, behind the timers already there.
        EXPECT_EQ(target.rte->getTimerServices().back(), copy);
        // Fatal on a wrong count, because front() below needs an element.
        ASSERT_EQ(warnings.warnings().size(), c.warns ? 1u : 0u);
        if (c.warns) {
            const krsv::Warning& w = warnings.warnings().front();
            EXPECT_EQ(w.id.key, "DuplicateNameRenaming");
            ASSERT_EQ(w.arguments.size(), 2u);
            // The arguments are the wanted name first, then the name given instead.
            EXPECT_EQ(velmark_test::argumentText(w.arguments[0]), u"T");
            EXPECT_EQ(velmark_test::argumentText(w.arguments[1]), u"T_copy1");
        }
    }
}

TEST(TimerServiceCopy, carries_the_function_names_and_the_mark_only_while_initialising) {
    for (const vd::StatusEnum status : {vd::StatusEnum::Ready, vd::StatusEnum::Initializing}) {
        SCOPED_TRACE(static_cast<int>(status));
        RteDictionary source(u"s.sldd");
        const vd::TimerService t = source.timer(u"T", true);
        t->setTimeResolutionFunctionName("res");
        t->setTimeFunctionName("now");
        t->setTimeTickFunctionName("tick");
        t->setDeltaTimeFunctionName("delta");
        // An empty function name is a value to be carried; the copy must not replace it with
        // anything else.
        t->setDeltaTimeTickFunctionName("");
        RteDictionary target(u"t.sldd");
        target.container->setStatus(status);
        const vd::TimerService copy = t->copyTo(target.rte);
        // isEqual() compares the five function names but neither the timer's name nor its built-in
        // mark, so the mark is checked on its own below.
        EXPECT_TRUE(copy->isEqual(t));
        EXPECT_EQ(copy->getDeltaTimeTickFunctionName(), "");
        EXPECT_EQ(copy->getIsBuiltin(), status == vd::StatusEnum::Initializing);
    }
}

TEST(TimerServiceCopy, a_refused_copy_name_leaves_the_timer_list_as_it_was) {
    // At 64 units the name is as long as the limit in the message. The copy needs "_copy" after
    // it, which makes 69 units and is refused.
    const std::u16string longName(64, u'a');
    RteDictionary source(u"s.sldd");
    const vd::TimerService t = source.timer(longName);
    RteDictionary target(u"t.sldd");
    // Takes the name in the target; without this timer the copy would need no suffix.
    target.timer(longName);
    const std::vector<std::u16string> before = target.timerNames();
    krsv::WarningRecorder warnings;
    velmark_test::expectMessage([&] { t->copyTo(target.rte); }, "CorvennaCoderApp:data", "LengthExceedsMaximumLength",
                                {u"Name", u"64"});
    EXPECT_EQ(target.timerNames(), before);
    // No renaming is reported for a copy that was never made.
    EXPECT_TRUE(warnings.warnings().empty());
    EXPECT_FALSE(vd::ModelRegistry::getInstance()->getIgnoreBusinessRule(target.container->getID()));
}

TEST(TimerServiceCopy, a_target_outside_any_dictionary_is_refused_before_anything_changes) {
    RteDictionary source(u"s.sldd");
    const vd::TimerService t = source.timer(u"T");
    Model model = Model::create();
    // This runtime environment has no container as owner, so there is no dictionary to copy into.
    const vd::RuntimeEnvironment loose = vd::RuntimeEnvironment::create(model);
    EXPECT_THROW(t->copyTo(loose), std::invalid_argument);
    EXPECT_TRUE(loose->getTimerServices().empty());
    EXPECT_THROW(t->copyTo(vd::RuntimeEnvironment()), std::invalid_argument);
    const vd::Container bare = vd::Container::create(model);
    // Having a container is not enough: this one was given no definitions, and the copy is still
    // refused with the list left empty.
    bare->setRTEDefinition(loose);
    EXPECT_THROW(t->copyTo(loose), std::invalid_argument);
    EXPECT_TRUE(loose->getTimerServices().empty());
}

}  // namespace
