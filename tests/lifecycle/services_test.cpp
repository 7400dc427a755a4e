// Change tracking, undo and redo of a registered dictionary through the
// model services, with the business rules suspended during each step.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "qe0/Listener.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/ModelServices.hpp"

namespace {

using namespace lifecycle_test;
using vd::ModelServices;

// Runs a dictionary registered under this id through tracked edits, undo and redo, and checks what
// it holds after each step. The fixture registers the model and container. Edits go through
// commit(), one transaction each, so one edit is one step for undo and redo to walk. Steps are
// asked for by id through ModelServices, while results are read directly from the fixture's own
// model and container. Where the switch matters during a step, a listener on that same model looks
// at it from inside the commit.
constexpr char16_t kId[] = u"!tracked";

// Notes the registry's ignore-business-rule switch whenever a transaction of
// the model commits, and can be armed to refuse a commit.
struct SwitchProbe : qe::zero::Listener {
    std::vector<bool> seen;
    bool refuse = false;
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
        // The switch has to be read inside the callback: it is off again once undo or redo
        // returns. Recording comes before the throw, so a refused commit is noted too.
        seen.push_back(vd::ModelRegistry::getInstance()->getIgnoreBusinessRule(kId));
        if (refuse) throw std::runtime_error("refused");
    }
};

class Tracking : public RegistryTest {
protected:
    // The dictionary is a member, so it is already built when this body registers it.
    Tracking() { registry.setContainer(kId, d.model, d.container); }

    void commit(const std::function<void()>& edit) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        edit();
        t.commit();
    }
    void addFunctionClass() {
        // The function class is created inside the edit, so creating and adding it belong to one
        // transaction and are undone together.
        commit([&] { d.definitions->getFunctionClassesMutable().add(vd::FunctionClass::create(d.model)); });
    }
    void setStatus(vd::StatusEnum s) {
        commit([&] { d.container->setStatus(s); });
    }
    // The dictionary's state as the tests compare it.
    std::pair<std::size_t, vd::StatusEnum> state() const {
        // Each kind of edit changes a different half of the pair, so one comparison catches both a
        // missed step and a step that touched the wrong thing.
        return {d.definitions->getFunctionClasses().size(), d.container->getStatus()};
    }

    Dictionary d;
};

TEST_F(Tracking, undo_and_redo_walk_the_committed_states_and_stop_at_both_ends) {
    ModelServices::startChangeTracking(kId);
    const auto s0 = state();
    addFunctionClass();
    const auto s1 = state();
    setStatus(vd::StatusEnum::Pasting);
    const auto s2 = state();
    // If two of the states were equal, the table below could not tell a working step from one that
    // did nothing.
    ASSERT_NE(s0, s1);
    ASSERT_NE(s1, s2);

    struct Step {
        const char* what;
        // Undo and redo share this signature, so the table can mix them; kId converts to a string
        // at the call.
        void (*action)(const std::u16string&);
        std::pair<std::size_t, vd::StatusEnum> expected;
    };
    // The rows depend on their order, as each starts where the last one stopped. The extra undo at
    // s0 must not be counted: the single redo after it has to reach s1. In the same way, after the
    // extra redo at s2 one undo gives s1.
    const std::vector<Step> steps = {
        {"redo with nothing undone", &ModelServices::redo, s2},    {"undo the status", &ModelServices::undo, s1},
        {"undo the function class", &ModelServices::undo, s0},     {"undo at the baseline", &ModelServices::undo, s0},
        {"redo the function class", &ModelServices::redo, s1},     {"redo the status", &ModelServices::redo, s2},
        {"redo at the end of the line", &ModelServices::redo, s2}, {"undo again", &ModelServices::undo, s1},
    };
    for (const Step& step : steps) {
        step.action(kId);
        EXPECT_EQ(state(), step.expected) << step.what;
        EXPECT_FALSE(registry.getIgnoreBusinessRule(kId)) << step.what;
    }
}

// The status goes from Ready to Pasting, back to Ready, then to Initializing. Redo must not bring
// Pasting back, and the last undo lands on Ready because the dropped step is no longer in the
// line.
TEST_F(Tracking, a_new_commit_after_undo_drops_what_redo_could_reach) {
    ModelServices::startChangeTracking(kId);
    setStatus(vd::StatusEnum::Pasting);
    ModelServices::undo(kId);
    setStatus(vd::StatusEnum::Initializing);
    ModelServices::redo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Initializing);
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Ready);
}

TEST_F(Tracking, changes_made_before_tracking_started_cannot_be_undone) {
    setStatus(vd::StatusEnum::Pasting);
    ModelServices::startChangeTracking(kId);
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
}

TEST_F(Tracking, starting_again_gives_a_fresh_baseline_at_the_current_state) {
    ModelServices::startChangeTracking(kId);
    setStatus(vd::StatusEnum::Pasting);
    // The second start forgets the step from Ready to Pasting, so the undo after it has nothing to
    // take back. The later edit shows that recording goes on from the new baseline.
    ModelServices::startChangeTracking(kId);
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
    setStatus(vd::StatusEnum::Initializing);
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
}

TEST_F(Tracking, the_business_rules_are_suspended_only_during_each_step) {
    ModelServices::startChangeTracking(kId);
    setStatus(vd::StatusEnum::Pasting);
    auto probe = std::make_shared<SwitchProbe>();
    // Added after the first edit, the probe sees exactly three commits: the undo, the redo and an
    // ordinary edit.
    d.model->addDeepListener(probe);
    ModelServices::undo(kId);
    ModelServices::redo(kId);
    setStatus(vd::StatusEnum::Initializing);
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, true, false}));
    d.model->removeListener(probe.get());
}

TEST_F(Tracking, a_failing_step_leaves_the_dictionary_and_restores_the_switch) {
    ModelServices::startChangeTracking(kId);
    setStatus(vd::StatusEnum::Pasting);
    auto probe = std::make_shared<SwitchProbe>();
    d.model->addDeepListener(probe);
    probe->refuse = true;
    EXPECT_THROW(ModelServices::undo(kId), std::runtime_error);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
    EXPECT_FALSE(registry.getIgnoreBusinessRule(kId));
    probe->refuse = false;
    // The refused undo did not use up its step: the same call now succeeds and reaches Ready.
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Ready);
    probe->refuse = true;
    EXPECT_THROW(ModelServices::redo(kId), std::runtime_error);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Ready);
    EXPECT_FALSE(registry.getIgnoreBusinessRule(kId));
    d.model->removeListener(probe.get());
}

TEST_F(Tracking, without_tracking_undo_and_redo_do_nothing) {
    struct Case {
        const char* what;
        // One of the endings captures the fixture's registry, which a plain function pointer could
        // not hold.
        std::function<void()> end;
    };
    // The cases share one dictionary, so the one that never started must run first.
    const std::vector<Case> cases = {
        {"never started", [] {}},
        {"stopped", [] { ModelServices::stopChangeTracking(kId); }},
        {"listeners unregistered", [&] { registry.unregisterAllListeners(kId); }},
        {"stopped twice",
         [] {
             ModelServices::stopChangeTracking(kId);
             ModelServices::stopChangeTracking(kId);
         }},
    };
    for (const Case& c : cases) {
        // Going back to Ready before tracking starts makes Pasting a recorded step, which undo
        // would take back if tracking were still on.
        setStatus(vd::StatusEnum::Ready);
        // The conversion to a string makes this compare the text; two char pointers would compare
        // addresses.
        if (std::string(c.what) != "never started") ModelServices::startChangeTracking(kId);
        setStatus(vd::StatusEnum::Pasting);
        c.end();
        ModelServices::undo(kId);
        EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting) << c.what;
        ModelServices::redo(kId);
        EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting) << c.what;
        EXPECT_FALSE(registry.getKESForContainer(kId).workspace) << c.what;
    }
}

TEST_F(Tracking, tracking_can_start_again_after_it_ended) {
    ModelServices::startChangeTracking(kId);
    registry.unregisterAllListeners(kId);
    ModelServices::startChangeTracking(kId);
    setStatus(vd::StatusEnum::Pasting);
    ModelServices::undo(kId);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Ready);
}

TEST_F(Tracking, closing_a_tracked_dictionary_ends_its_tracking) {
    ModelServices::startChangeTracking(kId);
    // A handle on an element does not keep its model: the record's is the only one.
    const kes::Workspace workspace = registry.getKESForContainer(kId).workspace;
    // Without this check, the false result after the deletion could come from a workspace that
    // never recorded.
    ASSERT_TRUE(workspace->isRecording());
    registry.deleteModelInstance(kId);
    EXPECT_FALSE(workspace->isRecording());
    EXPECT_FALSE(workspace);
    // The dictionary lives on with the test and takes no edits any more.
    velmark_test::expectFramework([&] { setStatus(vd::StatusEnum::Pasting); }, "ModelDestroyed");
}

TEST_F(Tracking, steps_on_an_unregistered_id_register_nothing) {
    ModelServices::undo(u"!nobody");
    ModelServices::redo(u"!nobody");
    ModelServices::stopChangeTracking(u"!nobody");
    ModelServices::thaw(u"!nobody");
    // Looking up an unknown id must not create a record for it as a side effect.
    EXPECT_FALSE(registry.hasModelInstance(u"!nobody"));
}

TEST_F(Tracking, freeze_and_thaw_act_on_the_record) {
    ModelServices::freeze(kId);
    EXPECT_TRUE(d.model->isFrozen());
    ModelServices::thaw(kId);
    EXPECT_FALSE(d.model->isFrozen());
}

}  // namespace
