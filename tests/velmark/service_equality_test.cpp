// Comparison of the runtime-environment services and timer services: which
// values decide, exact text comparison, and services of different models.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/TimerService.hpp"

namespace {

namespace vd = velmark::data;
using Mode = vd::RTEWhenToCallRule;

// One change applied to the second of two fresh elements, and whether the two
// still compare equal afterwards.
template <class T>
struct ChangeCase {
    const char* title;
    std::function<void(const T&)> change;
    bool equal;
};

// Each case on a fresh pair made in two models, compared both ways.
template <class T>
void expectCases(const std::vector<ChangeCase<T>>& cases) {
    for (const ChangeCase<T>& c : cases) {
        SCOPED_TRACE(c.title);
        // Two models, so equality can depend neither on a shared model nor on the identity of the
        // elements.
        const qe::zero::Model m1 = qe::zero::Model::create();
        const qe::zero::Model m2 = qe::zero::Model::create();
        const T a = T::create(m1);
        const T b = T::create(m2);
        // Only the second element is changed; the first keeps its defaults and serves as the
        // reference.
        c.change(b);
        EXPECT_EQ(a->isEqual(b), c.equal);
        // Unlike that of runtime environments, this comparison must give the same answer in both
        // directions.
        EXPECT_EQ(b->isEqual(a), c.equal);
    }
}

TEST(DataTransferServiceEquality, all_six_values_decide_exactly) {
    using S = vd::DataTransferService;
    // The type is given explicitly because it cannot be deduced from a braced list. Against the
    // default "RTE_$R$N_Implicit_Read", one lower-case letter is enough to differ, and so is a
    // trailing blank in the write template. Setting the default again stays equal, so the value
    // counts and not the fact that it was set.
    expectCases<S>({
        {"new services of two models", [](const S&) {}, true},
        {"implicit read template", [](const S& s) { s->setDataImplicitReadFunctionName("RTE_$R$N_implicit_Read"); },
         false},
        {"implicit write template", [](const S& s) { s->setDataImplicitWriteFunctionName("RTE_$R$N_Implicit_Write "); },
         false},
        {"explicit read template", [](const S& s) { s->setDataExplicitReadFunctionName(""); }, false},
        {"explicit write template", [](const S& s) { s->setDataExplicitWriteFunctionName("Write"); }, false},
        {"read mode", [](const S& s) { s->setReadMode(Mode::Explicit); }, false},
        {"write mode only", [](const S& s) { s->setWriteMode(Mode::Explicit); }, false},
        {"a template set to its own default",
         [](const S& s) { s->setDataImplicitReadFunctionName("RTE_$R$N_Implicit_Read"); }, true},
    });
}

TEST(RootIOServiceEquality, only_the_two_modes_decide) {
    using S = vd::RootIOService;
    // The function name templates do not take part here, in contrast to the data transfer service,
    // where each of them decides.
    expectCases<S>({
        {"new services of two models", [](const S&) {}, true},
        {"input read template", [](const S& s) { s->setRootInputImplicitReadFunctionName("other"); }, true},
        {"all four templates",
         [](const S& s) {
             // All four are changed at once, one of them to an empty text, so that no combination
             // of templates can tip the result.
             s->setRootInputImplicitReadFunctionName("a");
             s->setRootInputExplicitReadFunctionName("b");
             s->setRootOutputImplicitWriteFunctionName("c");
             s->setRootOutputExplicitWriteFunctionName("");
         },
         true},
        {"input mode", [](const S& s) { s->setInputMode(Mode::Explicit); }, false},
        {"output mode only", [](const S& s) { s->setOutputMode(Mode::Explicit); }, false},
    });
}

TEST(TimerServiceEquality, the_five_function_names_decide_not_the_name) {
    using T = vd::TimerService;
    // Each function name is changed alone, so a name left out of the comparison would show up as
    // its own failing case. Letter case and empty text count as differences.
    expectCases<T>({
        {"new timers of two models", [](const T&) {}, true},
        {"another name and the built-in mark",
         [](const T& t) {
             // Two timers can therefore be equal while being different entries of a dictionary.
             t->setName(u"Other");
             t->setIsBuiltin(true);
         },
         true},
        {"time resolution", [](const T& t) { t->setTimeResolutionFunctionName("getTimeresolution"); }, false},
        {"time, letter case only", [](const T& t) { t->setTimeFunctionName("GetTime"); }, false},
        {"time tick", [](const T& t) { t->setTimeTickFunctionName("getTimeTick2"); }, false},
        {"delta time", [](const T& t) { t->setDeltaTimeFunctionName(""); }, false},
        {"delta time tick", [](const T& t) { t->setDeltaTimeTickFunctionName("tick"); }, false},
    });
}

TEST(ServiceEquality, an_empty_handle_equals_nothing) {
    const qe::zero::Model model = qe::zero::Model::create();
    // The argument is a default-constructed handle that refers to no element; the answer is false,
    // not an exception.
    EXPECT_FALSE(vd::DataTransferService::create(model)->isEqual(vd::DataTransferService()));
    EXPECT_FALSE(vd::RootIOService::create(model)->isEqual(vd::RootIOService()));
    EXPECT_FALSE(vd::TimerService::create(model)->isEqual(vd::TimerService()));
}

TEST(ServiceEquality, the_schema_invokers_answer_as_the_operations) {
    const vd::MetaPackageVelmark_data& schema = vd::MetaPackageVelmark_data::getInstance();
    const qe::zero::Model model = qe::zero::Model::create();
    const vd::DataTransferService a = vd::DataTransferService::create(model);
    const vd::DataTransferService b = vd::DataTransferService::create(model);
    // Makes the pair differ in one deciding value, so the invoker has to answer false.
    b->setWriteMode(Mode::Explicit);
    // Wraps the other element in a Value, calls the operation through the schema and unwraps the
    // bool, so the call takes the reflective path and not the typed method.
    const auto invokeIsEqual = [&](const qe::zero::meta::Operation& op, const qe::zero::ModelElement& self,
                                   const qe::zero::ModelElement& other) {
        return self->invoke(op, {qe::zero::Value::createElementValue(other)}).getValue<bool>();
    };
    EXPECT_FALSE(invokeIsEqual(schema.op_DataTransferService_isEqual, a, b));
    const vd::TimerService t1 = vd::TimerService::create(model);
    const vd::TimerService t2 = vd::TimerService::create(model);
    // The name does not decide, so true is expected here. With false expected for the other two
    // services, a constant answer cannot pass all three checks.
    t2->setName(u"T2");
    EXPECT_TRUE(invokeIsEqual(schema.op_TimerService_isEqual, t1, t2));
    const vd::RootIOService r1 = vd::RootIOService::create(model);
    const vd::RootIOService r2 = vd::RootIOService::create(model);
    // The input mode is one of the two values that decide for this service.
    r2->setInputMode(Mode::Explicit);
    EXPECT_FALSE(invokeIsEqual(schema.op_RootIOService_isEqual, r1, r2));
}

}  // namespace
