// Initialising a runtime environment and its services, and the first timer
// service that init and the factory place.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "MessageExpectations.hpp"
#include "entries_fixture.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace qe::zero;
using namespace inits_test;
using velmark_test::expectFramework;
using Mode = vd::RTEWhenToCallRule;

// Keeps the reports of the transactions that commit at the outermost level.
struct Reports : Listener {
    // Grows by one entry for each commit reported after the listener is added, so its size is the
    // number of commits a test caused.
    std::vector<DeepChangeReport<ModelElement>> committed;
    void transactionCommitted(const DeepChangeReport<ModelElement>& report) { committed.push_back(report); }
};

// GoogleTest builds a new fixture object for each test, so each one starts with a fresh model and
// an environment on which init has not run yet.
class RuntimeEnvironmentInit : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers of container and rte use it, and members are
    // initialised in the order of their declaration.
    Model model = Model::create();
    vd::Container container = vd::Container::create(model);
    vd::RuntimeEnvironment rte = vd::RuntimeEnvironment::create(model);

    // Puts rte into a container before init runs, so that a test can check that init edits the
    // environment in place and leaves it where it is held.
    RuntimeEnvironmentInit() { container->setRTEDefinition(rte); }

    // Appends to the list, so the timer added first is the one getTimerService() answers. The
    // returned handle lets a test see later whether init destroyed the timer.
    vd::TimerService addTimer(const std::u16string& name) {
        const vd::TimerService t = vd::TimerService::create(model);
        t->setName(name);
        rte->getTimerServicesMutable().add(t);
        return t;
    }

    std::vector<std::u16string> timerNames() const { return entries_test::namesIn(rte->getTimerServices()); }

    // Call this after the set-up and just before the step under test, since edits made earlier
    // must not appear among the reports.
    std::shared_ptr<Reports> listen() {
        auto reports = std::make_shared<Reports>();
        model->addDeepListener(reports);
        return reports;
    }
};

TEST_F(RuntimeEnvironmentInit, a_new_runtime_environment_gets_one_timer_and_both_services) {
    rte->init();
    EXPECT_EQ(timerNames(), std::vector<std::u16string>{u"TimerService1"});
    ASSERT_TRUE(rte->getDataTransferService());
    ASSERT_TRUE(rte->getRootIOService());
    // Ownership is asked from the child's side, which shows that rte contains the new elements and
    // does not merely refer to them.
    EXPECT_EQ(rte->getTimerService()->getOwner(), rte);
    EXPECT_EQ(rte->getDataTransferService()->container(), rte);
    EXPECT_EQ(rte->getRootIOService()->container(), rte);
}

// Fills everything init replaces or resets as well as values it must leave alone, so one call
// shows both sides of the rule.
TEST_F(RuntimeEnvironmentInit, replaces_timers_and_services_and_clears_the_file_names_only) {
    rte->setName(u"MyRTE");
    rte->setDescription(u"kept");
    rte->setIsBuiltin(true);
    rte->setHeaderFileName("rte.h");
    rte->setSourceFileName("rte.c");
    // Two timers are needed to show that init empties the whole list. With one, replacing just the
    // first timer would pass as well.
    const vd::TimerService x = addTimer(u"x");
    const vd::TimerService y = addTimer(u"y");
    const vd::DataTransferService oldTransfer = vd::DataTransferService::create(model);
    const vd::RootIOService oldRootIO = vd::RootIOService::create(model);
    rte->setDataTransferService(oldTransfer);
    rte->setRootIOService(oldRootIO);

    rte->init();

    EXPECT_EQ(timerNames(), std::vector<std::u16string>{u"TimerService1"});
    // A handle converts to false once its element is destroyed. Init therefore destroys the old
    // timers and services, while setTimerService() merely detaches the timer it replaces.
    EXPECT_FALSE(x);
    EXPECT_FALSE(y);
    EXPECT_FALSE(oldTransfer);
    EXPECT_FALSE(oldRootIO);
    EXPECT_TRUE(rte->getDataTransferService());
    EXPECT_TRUE(rte->getRootIOService());
    EXPECT_EQ(rte->getHeaderFileName(), "");
    EXPECT_EQ(rte->getSourceFileName(), "");
    EXPECT_EQ(rte->getName(), u"MyRTE");
    EXPECT_EQ(rte->getDescription(), u"kept");
    EXPECT_TRUE(rte->getIsBuiltin());
    EXPECT_EQ(container->getRTEDefinition(), rte);
}

TEST_F(RuntimeEnvironmentInit, a_second_init_gives_a_new_first_timer_and_new_services) {
    rte->init();
    // The handles are taken between the two calls because the list looks the same after both, one
    // timer named TimerService1. Only the old handles turning false shows that the elements were
    // replaced and not kept.
    const vd::TimerService first = rte->getTimerService();
    const vd::DataTransferService transfer = rte->getDataTransferService();
    const vd::RootIOService rootIO = rte->getRootIOService();
    rte->init();
    EXPECT_EQ(timerNames(), std::vector<std::u16string>{u"TimerService1"});
    EXPECT_FALSE(first);
    EXPECT_FALSE(transfer);
    EXPECT_FALSE(rootIO);
    EXPECT_TRUE(rte->getTimerService());
}

TEST_F(RuntimeEnvironmentInit, the_new_services_call_implicitly) {
    rte->init();
    EXPECT_EQ(rte->getDataTransferService()->getReadMode(), Mode::Implicit);
    EXPECT_EQ(rte->getDataTransferService()->getWriteMode(), Mode::Implicit);
    EXPECT_EQ(rte->getRootIOService()->getInputMode(), Mode::Implicit);
    EXPECT_EQ(rte->getRootIOService()->getOutputMode(), Mode::Implicit);
}

// Init groups its edits in one transaction. If each edit committed by itself, a listener would see
// states in between, such as an environment whose timers are gone and whose services are not there
// yet.
TEST_F(RuntimeEnvironmentInit, commits_once_for_all_its_changes) {
    addTimer(u"x");
    const std::shared_ptr<Reports> reports = listen();
    rte->init();
    ASSERT_EQ(reports->committed.size(), 1u);
    const DeepChangeReport<ModelElement>& report = reports->committed.front();
    // The new timer, data-transfer service and root I/O service.
    EXPECT_EQ(report.getCreatedElements().size(), 3u);
    // Only the timer x: this environment had no services yet, so there were none to destroy.
    EXPECT_EQ(report.getDestroyedElements().size(), 1u);
}

TEST_F(RuntimeEnvironmentInit, a_rolled_back_caller_transaction_undoes_all_of_it) {
    rte->setHeaderFileName("rte.h");
    const vd::TimerService x = addTimer(u"x");
    {
        // Init runs inside this open transaction, so its changes become part of it and stand or
        // fall with it.
        Transaction t = model->beginTransaction(true);
        rte->init();
        t.rollBack();
    }
    EXPECT_EQ(timerNames(), std::vector<std::u16string>{u"x"});
    // The handle taken before init is valid again, so the rollback brings back the same element
    // and not a new timer named x.
    EXPECT_TRUE(x);
    EXPECT_EQ(rte->getHeaderFileName(), "rte.h");
    EXPECT_FALSE(rte->hasDataTransferService());
    EXPECT_FALSE(rte->hasRootIOService());
}

TEST_F(RuntimeEnvironmentInit, a_proxy_is_refused_and_left_as_it_was) {
    // The proxy carries the identifier of rte and lives in the same model, yet it is a separate
    // handle that init must refuse to edit.
    const auto proxy =
        handle_cast<vd::RuntimeEnvironment>(model->createProxy(schema().cls_RuntimeEnvironment, rte->identifier()));
    ASSERT_TRUE(proxy->isProxy());
    expectFramework([&] { proxy->init(); }, "CannotModifyProxy");
    // Asked after the refusal, to show that init did not add a service before it noticed the
    // proxy.
    EXPECT_FALSE(proxy->hasDataTransferService());
    EXPECT_FALSE(proxy->hasRootIOService());
}

// ---- the first timer service ----

class FirstTimerService : public RuntimeEnvironmentInit {};

// hasTimerService() does not tell whether there is a timer: it is true even for an empty list.
// Callers must test the result of getTimerService() for null.
TEST_F(FirstTimerService, an_empty_list_has_a_first_timer_to_ask_for_but_none_to_give) {
    EXPECT_TRUE(rte->hasTimerService());
    EXPECT_TRUE(rte->getTimerService().isNull());
    // Null is accepted here because there is no first timer to replace. With a timer in the list
    // the same call fails with CannotAddNonExistentObject.
    rte->setTimerService(vd::TimerService());
    EXPECT_TRUE(rte->getTimerServices().empty());
}

TEST_F(FirstTimerService, setting_one_into_an_empty_list_contains_it) {
    const vd::TimerService t = vd::TimerService::create(model);
    rte->setTimerService(t);
    EXPECT_EQ(rte->getTimerService(), t);
    EXPECT_EQ(t->getOwner(), rte);
}

TEST_F(FirstTimerService, replacing_the_first_detaches_it_and_keeps_the_rest) {
    const vd::TimerService a = addTimer(u"a");
    const vd::TimerService b = addTimer(u"b");
    const vd::TimerService t = vd::TimerService::create(model);
    // Setting the timer that is already first is accepted and leaves the order a, b. It does not
    // count as adding a duplicate.
    rte->setTimerService(a);
    EXPECT_EQ(timerNames(), (std::vector<std::u16string>{u"a", u"b"}));
    // The new timer takes index 0 and b stays at index 1, so the list goes from a, b to t, b and
    // keeps its size of two.
    rte->setTimerService(t);
    ASSERT_EQ(rte->getTimerServices().size(), 2u);
    EXPECT_EQ(rte->getTimerServices()[0], t);
    EXPECT_EQ(rte->getTimerServices()[1], b);
    EXPECT_TRUE(a);
    // The replaced timer lives on without an owner, so a caller that holds its handle can still
    // use it.
    EXPECT_TRUE(a->isTopLevel());
    EXPECT_TRUE(a->getOwner().isNull());
}

TEST_F(FirstTimerService, refusals_leave_the_list_unchanged) {
    const vd::TimerService a = addTimer(u"a");
    const vd::TimerService b = addTimer(u"b");
    // The list already holds b at index 1, so making it the first as well would contain it twice.
    // The setter refuses and does not move it to the front.
    expectFramework([&] { rte->setTimerService(b); }, "CannotAddSecondObject");
    expectFramework([&] { rte->setTimerService(vd::TimerService()); }, "CannotAddNonExistentObject");
    EXPECT_EQ(timerNames(), (std::vector<std::u16string>{u"a", u"b"}));
}

// Reflection must reach the same first timer as the typed accessors: the test writes through the
// property and reads back through getTimerService().
TEST_F(FirstTimerService, the_derived_property_reads_and_writes_the_first_timer) {
    const vd::TimerService a = addTimer(u"a");
    const meta::Property& p = schema().prop_RuntimeEnvironment_timerService;
    EXPECT_EQ(rte->getPropertyValue(p).getElement(), a);
    const vd::TimerService t = vd::TimerService::create(model);
    rte->setPropertyValue(p, Value::createElementValue(t));
    EXPECT_EQ(rte->getTimerService(), t);
}

// ---- the services' own init ----

struct ModeCase {
    // Becomes part of the test name through modeCaseName(), so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    // The mode set first: the read mode of a data-transfer service, or the input mode of a root
    // I/O service. The second is the write or output mode.
    Mode first;
    Mode second;
    std::size_t changes;  // modes that init changes
};

// The last column counts the modes that start as Explicit, since init sets both to Implicit. For
// first_explicit that is one mode, and for both_implicit none.
const std::vector<ModeCase> kModeCases{
    {"both_explicit", Mode::Explicit, Mode::Explicit, 2},
    {"first_explicit", Mode::Explicit, Mode::Implicit, 1},
    {"second_explicit", Mode::Implicit, Mode::Explicit, 1},
    {"both_implicit", Mode::Implicit, Mode::Implicit, 0},
};

std::string modeCaseName(const ::testing::TestParamInfo<ModeCase>& param) { return param.param.name; }

class ServiceInit : public ::testing::TestWithParam<ModeCase> {
protected:
    Model model = Model::create();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();

    // The properties the init transaction reported as changed on the element.
    std::vector<std::u16string> changedBy(const std::function<void()>& init, const ModelElement& element) {
        // The listener is added only now, so the modes and templates a test sets beforehand do not
        // show up as changes made by init.
        model->addDeepListener(reports);
        init();
        // With both modes already Implicit, init changes nothing and no commit is reported. The
        // early return also keeps front() from being called on an empty vector.
        if (reports->committed.empty()) return {};
        EXPECT_EQ(reports->committed.size(), 1u);
        return reports->committed.front().getChangedProperties(element);
    }
};

TEST_P(ServiceInit, data_transfer_resets_both_modes_and_keeps_its_templates) {
    const ModeCase& c = GetParam();
    const vd::DataTransferService s = vd::DataTransferService::create(model);
    s->setReadMode(c.first);
    s->setWriteMode(c.second);
    // Each template gets a value built from its own property name, so a template that was reset or
    // swapped with another would show. For example, DataImplicitReadFunctionName becomes
    // custom_DataImplicitReadFunctionName.
    for (const meta::Property& p : {schema().prop_DataTransferService_DataImplicitReadFunctionName,
                                    schema().prop_DataTransferService_DataImplicitWriteFunctionName,
                                    schema().prop_DataTransferService_DataExplicitReadFunctionName,
                                    schema().prop_DataTransferService_DataExplicitWriteFunctionName})
        s->setPropertyValue(p, Value::createPrimitiveValue(std::string("custom_") + p->getName8()));

    const std::vector<std::u16string> changed = changedBy([&] { s->init(); }, s);

    EXPECT_EQ(s->getReadMode(), Mode::Implicit);
    EXPECT_EQ(s->getWriteMode(), Mode::Implicit);
    // The count covers every property of the service, so it would also rise if init touched a
    // template.
    EXPECT_EQ(changed.size(), c.changes);
    EXPECT_EQ(s->getDataImplicitReadFunctionName(), "custom_DataImplicitReadFunctionName");
    EXPECT_EQ(s->getDataImplicitWriteFunctionName(), "custom_DataImplicitWriteFunctionName");
    EXPECT_EQ(s->getDataExplicitReadFunctionName(), "custom_DataExplicitReadFunctionName");
    EXPECT_EQ(s->getDataExplicitWriteFunctionName(), "custom_DataExplicitWriteFunctionName");
}

TEST_P(ServiceInit, root_io_resets_both_modes_and_keeps_its_templates) {
    const ModeCase& c = GetParam();
    const vd::RootIOService s = vd::RootIOService::create(model);
    s->setInputMode(c.first);
    s->setOutputMode(c.second);
    s->setRootInputImplicitReadFunctionName("in_i");
    s->setRootOutputExplicitWriteFunctionName("");

    const std::vector<std::u16string> changed = changedBy([&] { s->init(); }, s);

    EXPECT_EQ(s->getInputMode(), Mode::Implicit);
    EXPECT_EQ(s->getOutputMode(), Mode::Implicit);
    EXPECT_EQ(changed.size(), c.changes);
    EXPECT_EQ(s->getRootInputImplicitReadFunctionName(), "in_i");
    EXPECT_EQ(s->getRootOutputExplicitWriteFunctionName(), "");
}

// Runs both ServiceInit tests with each of the four mode pairs, eight tests in all.
INSTANTIATE_TEST_SUITE_P(Modes, ServiceInit, ::testing::ValuesIn(kModeCases), modeCaseName);

TEST(ServiceInitOnProxy, is_refused_even_when_both_modes_are_implicit) {
    Model model = Model::create();
    const auto transfer = handle_cast<vd::DataTransferService>(
        model->createProxy(schema().cls_DataTransferService, vd::DataTransferService::create(model)->identifier()));
    const auto rootIO = handle_cast<vd::RootIOService>(
        model->createProxy(schema().cls_RootIOService, vd::RootIOService::create(model)->identifier()));
    // These two checks set the scene: a read mode and an input mode that are already Implicit
    // leave init nothing to reset there, so the refusal below comes from the proxy and not from an
    // attempted change.
    ASSERT_EQ(transfer->getReadMode(), Mode::Implicit);
    ASSERT_EQ(rootIO->getInputMode(), Mode::Implicit);
    expectFramework([&] { transfer->init(); }, "CannotModifyProxy");
    expectFramework([&] { rootIO->init(); }, "CannotModifyProxy");
}

TEST(TimerServiceInit, keeps_every_value_of_the_timer) {
    Model model = Model::create();
    const vd::TimerService t = vd::TimerService::create(model);
    t->setName(u"T");
    t->setTimeFunctionName("now");
    auto reports = std::make_shared<Reports>();
    // Added after the two setters, so an empty list of reports means that init itself committed no
    // change.
    model->addDeepListener(reports);
    t->init();
    EXPECT_TRUE(reports->committed.empty());
    EXPECT_EQ(t->getName(), u"T");
    EXPECT_EQ(t->getTimeFunctionName(), "now");
    // The test never sets this name, so it shows the value a new timer starts with, which init
    // leaves in place as well.
    EXPECT_EQ(t->getTimeResolutionFunctionName(), "getTimeResolution");
}

}  // namespace
