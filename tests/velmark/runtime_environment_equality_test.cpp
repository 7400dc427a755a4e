// Comparison of runtime environments (timer lists from one side, then the two
// services) and the data source of runtime environments and timer services.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "MessageExpectations.hpp"
#include "entries_fixture.hpp"

namespace {

namespace vd = velmark::data;
using qe::zero::Model;
using Mode = vd::RTEWhenToCallRule;

// A runtime environment in a model of its own, with both services unless told otherwise.
struct Rte {
    Model model = Model::create();
    // Uses the model above, so the declaration order matters. Each instance has its own model,
    // which makes every comparison in this file one across models.
    vd::RuntimeEnvironment rte = vd::RuntimeEnvironment::create(model);

    explicit Rte(bool services = true) {
        // Leaves both service handles empty, the state in which only the timers can differ.
        if (!services) return;
        rte->setDataTransferService(vd::DataTransferService::create(model));
        rte->setRootIOService(vd::RootIOService::create(model));
    }
    // A timer whose time function is `timeFunction`, appended to the list.
    vd::TimerService timer(const std::string& timeFunction) {
        // Every other function name keeps its default, so two timers made here are equal exactly
        // when their time functions are.
        const vd::TimerService t = vd::TimerService::create(model);
        t->setTimeFunctionName(timeFunction);
        rte->getTimerServicesMutable().add(t);
        return t;
    }
};

// Results are kept for both directions, since the comparison is not symmetric: it looks for each
// timer of the left side in the right one.
struct EqualityCase {
    const char* title;
    std::function<void(Rte& a, Rte& b)> arrange;
    bool aToB;
    bool bToA;
};

TEST(RuntimeEnvironmentEquality, timer_lists_from_this_side_then_the_services) {
    // An empty list against a filled one is unequal both ways, even though every timer of an empty
    // list would trivially be found. The later service cases keep both lists empty, so only the
    // services can decide.
    const std::vector<EqualityCase> cases = {
        {"empty lists and equal services", [](Rte&, Rte&) {}, true, true},
        {"an empty list against one timer", [](Rte&, Rte& b) { b.timer("t"); }, false, false},
        {"[a] against [a2, b]",
         [](Rte& a, Rte& b) {
             // From the left, "a" finds its equal and the extra timer on the right goes unnoticed,
             // so the result is true. From the right, "b" finds no equal, so it is false.
             a.timer("a");
             b.timer("a");
             b.timer("b");
         },
         true, false},
        {"[a] against [a2, a3]",
         [](Rte& a, Rte& b) {
             // The lengths 1 and 2 are not compared. Both timers on the right find the same single
             // timer on the left, which may serve more than once.
             a.timer("a");
             b.timer("a");
             b.timer("a");
         },
         true, true},
        {"[a, b] against [b2, a2], order does not count",
         [](Rte& a, Rte& b) {
             // Each timer is looked for in the whole list, not at its own position.
             a.timer("a");
             a.timer("b");
             b.timer("b");
             b.timer("a");
         },
         true, true},
        {"names, description and file names alone",
         [](Rte& a, Rte& b) {
             // None of these values takes part. The timers are given different names as well, yet
             // count as equal because their function names agree.
             a.rte->setName(u"A");
             b.rte->setName(u"B");
             b.rte->setDescription(u"described");
             b.rte->setHeaderFileName("rte.h");
             b.rte->setSourceFileName("rte.c");
             a.timer("t")->setName(u"T1");
             b.timer("t")->setName(u"T2");
         },
         true, true},
        {"data-transfer services that differ",
         [](Rte&, Rte& b) { b.rte->getDataTransferService()->setReadMode(Mode::Explicit); }, false, false},
        {"root I/O services that differ",
         [](Rte&, Rte& b) { b.rte->getRootIOService()->setOutputMode(Mode::Explicit); }, false, false},
        {"root I/O templates alone",
         [](Rte&, Rte& b) { b.rte->getRootIOService()->setRootInputExplicitReadFunctionName("x"); }, true, true},
        {"a data-transfer service on one side only",
         [](Rte&, Rte& b) { b.rte->setDataTransferService(vd::DataTransferService()); }, false, false},
        {"a root I/O service on one side only", [](Rte& a, Rte&) { a.rte->setRootIOService(vd::RootIOService()); },
         false, false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Both sides start with default services and no timers, so arrange() states the whole
        // difference between them.
        Rte a;
        Rte b;
        c.arrange(a, b);
        EXPECT_EQ(a.rte->isEqual(b.rte), c.aToB);
        EXPECT_EQ(b.rte->isEqual(a.rte), c.bToA);
    }
}

TEST(RuntimeEnvironmentEquality, without_services_on_both_sides_the_timers_decide) {
    Rte a(false);
    Rte b(false);
    // A service that is empty on both sides counts as equal, and so do two empty timer lists.
    EXPECT_TRUE(a.rte->isEqual(b.rte));
    a.timer("t");
    EXPECT_FALSE(a.rte->isEqual(b.rte));
    // An empty handle equals nothing, not even an environment without services.
    EXPECT_FALSE(a.rte->isEqual(vd::RuntimeEnvironment()));
}

TEST(RuntimeEnvironmentEquality, a_proxy_is_refused) {
    Rte a;
    Rte b;
    // The proxy lives in the first model and carries the identifier of an element in the second.
    const auto proxy = qe::zero::handle_cast<vd::RuntimeEnvironment>(
        a.model->createProxy(vd::RuntimeEnvironment::metaClass(), b.rte->identifier()));
    // Makes sure the handle really is a proxy; otherwise the refusal below would prove nothing.
    ASSERT_TRUE(proxy->isProxy());
    // Comparing only reads, yet a proxy on the left is refused with the message used for modifying
    // one.
    velmark_test::expectFramework([&] { proxy->isEqual(b.rte); }, "CannotModifyProxy");
}

// ---- data source ----

// A container with definitions holding a runtime environment with one timer.
struct RteDictionary {
    Model model = Model::create();
    vd::Container container = vd::Container::create(model);
    vd::RuntimeEnvironment rte = vd::RuntimeEnvironment::create(model);
    vd::TimerService timer = vd::TimerService::create(model);

    // Hangs the timer into the runtime environment and that into the container, which has
    // definitions: the chain a data source is found through. Both entries get the same built-in
    // mark, so one expected value fits them both.
    RteDictionary(const std::string& context, const std::u16string& id, bool builtin) {
        container->setCDefinitions(vd::C_Definitions::create(model));
        container->setContext(context);
        container->setID(id);
        container->setRTEDefinition(rte);
        rte->setName(u"Rte");
        rte->setIsBuiltin(builtin);
        timer->setName(u"T");
        timer->setIsBuiltin(builtin);
        rte->getTimerServicesMutable().add(timer);
    }
};

TEST(RuntimeEnvironmentDataSource, names_the_dictionary_by_its_context) {
    // The cases expect file sources to be registered already, so this comes before any data source
    // is asked for.
    entries_test::registerFileSources();
    for (const entries_test::DataSourceCase& c : entries_test::dataSourceCases()) {
        SCOPED_TRACE(c.title);
        RteDictionary d(c.context, c.id, c.builtin);
        EXPECT_EQ(d.rte->getDataSource(), c.expected);
        EXPECT_EQ(d.timer->getDataSource(), c.expected);
        // The property read through the schema must give the same text as the getter.
        EXPECT_EQ(d.rte->getPropertyValue(vd::MetaPackageVelmark_data::getInstance().prop_RuntimeEnvironment_DataSource)
                      .getValue<std::u16string>(),
                  c.expected);
    }
}

TEST(RuntimeEnvironmentDataSource, a_timer_answers_for_the_first_timer_of_its_name) {
    entries_test::registerFileSources();
    RteDictionary d("shipping_dictionary", u"!Ship", true);
    // A second timer of the same name, not built-in: the dictionary finds the first one.
    vd::TimerService::Builder builder(d.model);
    // Gives the twin the name "T" although the list already holds a timer called that.
    builder.doSetName(u"T");
    const auto twin = qe::zero::handle_cast<vd::TimerService>(builder.create());
    d.rte->getTimerServicesMutable().add(twin);
    // The twin is not built-in, but it is looked up by name, and the first "T" is. That timer's
    // mark therefore gives "Ship" and not "!Ship".
    EXPECT_EQ(twin->getDataSource(), u"Ship");
    d.timer->setIsBuiltin(false);
    // Only the first timer has changed, yet the twin's answer changes with it, which shows whose
    // mark is read.
    EXPECT_EQ(twin->getDataSource(), u"!Ship");
}

TEST(RuntimeEnvironmentDataSource, is_empty_without_the_chain_to_definitions) {
    entries_test::registerFileSources();
    RteDictionary d("dictionary", u"plant.sldd", false);
    // Cuts the chain at its far end: the runtime environment stays in its container, but the
    // container has no definitions.
    d.container->setCDefinitions(vd::C_Definitions());
    EXPECT_EQ(d.rte->getDataSource(), u"");
    EXPECT_EQ(d.timer->getDataSource(), u"");

    Model model = Model::create();
    const vd::RuntimeEnvironment unowned = vd::RuntimeEnvironment::create(model);
    const vd::TimerService loose = vd::TimerService::create(model);
    EXPECT_EQ(unowned->getDataSource(), u"");
    EXPECT_EQ(loose->getDataSource(), u"");
    // Gives the timer an owner, but that owner is in no container, so the answer stays empty.
    unowned->getTimerServicesMutable().add(loose);
    EXPECT_EQ(loose->getDataSource(), u"");
}

TEST(RuntimeEnvironmentDataSource, is_read_only_through_reflection) {
    const vd::MetaPackageVelmark_data& schema = vd::MetaPackageVelmark_data::getInstance();
    RteDictionary d("dictionary", u"plant.sldd", false);
    // The refusal names the property with its package and class, so the two expected arguments
    // differ although both properties are called DataSource.
    velmark_test::expectFramework(
        [&] {
            d.rte->setPropertyValue(schema.prop_RuntimeEnvironment_DataSource,
                                    qe::zero::Value::createPrimitiveValue(std::u16string(u"x")));
        },
        "CannotSetReadOnlyProperty", {u"velmark.data.RuntimeEnvironment.DataSource"});
    velmark_test::expectFramework(
        [&] {
            d.timer->setPropertyValue(schema.prop_TimerService_DataSource,
                                      qe::zero::Value::createPrimitiveValue(std::u16string(u"x")));
        },
        "CannotSetReadOnlyProperty", {u"velmark.data.TimerService.DataSource"});
}

}  // namespace
