// What a new storage class needs to become allowable: the DataInit its four
// implementations agree on, and AccessibleBySignals / AccessibleByParameters,
// which read and edit the categories of the default template.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "MessageExpectations.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace qe::zero;
using namespace inits_test;
using velmark_test::expectMessage;
using Names = std::vector<std::string>;
using Init = vd::DataInitEnum;

const char* const kData = "CorvennaCoderApp:data";

// Numbers the four implementations from 0 to 3. The switch in the missing-implementation test and
// the names in slotCaseName() use the same order, so change all three together. Any index other
// than 0, 1 or 2 gives the last one.
vd::GroupImplementation slot(const vd::StorageClass& sc, int index) {
    switch (index) {
        case 0: return sc->getComponentSingleInstance();
        case 1: return sc->getSubcomponentSingleInstance();
        case 2: return sc->getComponentMultiInstance();
        default: return sc->getSubcomponentMultiInstance();
    }
}

// The implementations are changed one after another and can disagree until the loop ends, so ask
// for getDataInit() only after this returns.
void setAllDataInit(const vd::StorageClass& sc, Init value) {
    for (int i = 0; i < 4; ++i) slot(sc, i)->setDataInit(value);
}

// Counts commits without keeping the reports, for tests that need to know only whether anything
// was changed.
struct CommitCounter : Listener {
    int commits = 0;
    void transactionCommitted(const DeepChangeReport<ModelElement>&) { ++commits; }
};

class StorageClassInit : public Dictionary {
protected:
    // Added before any other template, so this is the one whose categories the accessibility reads
    // and edits. A template that a test adds later does not count.
    vd::SoftwareComponentTemplate tmpl = addTemplate();
    vd::StorageClass sc = addStorageClass(u"SC");
};

// ---- DataInit ----

TEST_F(StorageClassInit, data_init_of_four_agreeing_implementations_is_their_value) {
    EXPECT_EQ(sc->getDataInit(), Init::Auto);
    // Each value differs from the one set before it, starting from the Auto of a new storage
    // class, so a result that failed to follow the implementations would show at once.
    for (Init value : {Init::Dynamic, Init::Static, Init::None, Init::Auto}) {
        setAllDataInit(sc, value);
        EXPECT_EQ(sc->getDataInit(), value);
    }
}

class DataInitDisagreement : public StorageClassInit, public ::testing::WithParamInterface<int> {};

TEST_P(DataInitDisagreement, one_differing_implementation_makes_the_storage_class_invalid) {
    // The other three keep Auto, so a single Static is enough to leave no common value. The
    // message names the storage class and the property that could not be read.
    slot(sc, GetParam())->setDataInit(Init::Static);
    expectMessage([&] { sc->getDataInit(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"DataInit"});
}

// A missing implementation is not skipped: getDataInit() fails even though the remaining three
// still agree.
TEST_P(DataInitDisagreement, one_missing_implementation_makes_the_storage_class_invalid) {
    // Needs its own switch because slot() gives the implementation and not the place that holds
    // it. The numbers mean the same as there.
    switch (GetParam()) {
        case 0: sc->setComponentSingleInstance(vd::GroupImplementation()); break;
        case 1: sc->setSubcomponentSingleInstance(vd::GroupImplementation()); break;
        case 2: sc->setComponentMultiInstance(vd::GroupImplementation()); break;
        default: sc->setSubcomponentMultiInstance(vd::GroupImplementation()); break;
    }
    expectMessage([&] { sc->getDataInit(); }, kData, "InvalidStorageClassConfiguration", {u"SC", u"DataInit"});
}

// A case by the implementation that slot() gives for it.
std::string slotCaseName(const ::testing::TestParamInfo<int>& param) {
    const char* const names[] = {"ComponentSingleInstance", "SubcomponentSingleInstance", "ComponentMultiInstance",
                                 "SubcomponentMultiInstance"};
    return names[param.param];
}

// Runs both tests once for each implementation, so the check cannot depend on which of the four
// differs or is missing.
INSTANTIATE_TEST_SUITE_P(EachSlot, DataInitDisagreement, ::testing::Values(0, 1, 2, 3), slotCaseName);

// ---- reading the accessibility ----

struct ReadCase {
    // The only category that allows the storage class in this case, followed by what the two
    // getters must then answer.
    const char* category;
    bool parameters;
    bool signals;
};

class AccessibilityRead : public StorageClassInit, public ::testing::WithParamInterface<ReadCase> {};

// A single category is enough for a getter to answer true. Neither getter waits until the storage
// class is in all categories of its kind.
TEST_P(AccessibilityRead, one_allowable_category_tells_its_kind_of_data) {
    const ReadCase& c = GetParam();
    vd::addToAllowableStorageClasses(sc, c.category);
    EXPECT_EQ(sc->getAccessibleByParameters(), c.parameters) << c.category;
    EXPECT_EQ(sc->getAccessibleBySignals(), c.signals) << c.category;
}

// "ModelData" is written for both kinds and read for neither.
INSTANTIATE_TEST_SUITE_P(
    EachCategory, AccessibilityRead,
    ::testing::Values(ReadCase{"LocalParameters", true, false}, ReadCase{"GlobalParameters", true, false},
                      ReadCase{"ParameterArguments", true, false}, ReadCase{"ModelData", false, false},
                      ReadCase{"Inports", false, true}, ReadCase{"Outports", false, true},
                      ReadCase{"Constants", false, true}, ReadCase{"InternalData", false, true},
                      ReadCase{"SharedLocalDataStores", false, true}, ReadCase{"GlobalDataStores", false, true},
                      ReadCase{"DataTransfers", false, true}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.category); });

TEST_F(StorageClassInit, allowability_in_another_template_does_not_count) {
    const vd::SoftwareComponentTemplate second = addTemplate();
    // Edits the configuration of the second template directly, because the setters of the storage
    // class would reach the default template instead.
    vd::getCategoryConfiguration(second, "Inports")->getAllowableStorageClassesMutable().add(sc);
    vd::getCategoryConfiguration(second, "LocalParameters")->getAllowableStorageClassesMutable().add(sc);
    EXPECT_FALSE(sc->getAccessibleBySignals());
    EXPECT_FALSE(sc->getAccessibleByParameters());
}

TEST_F(StorageClassInit, reflection_reaches_the_accessibility) {
    const meta::Property& signals = schema().prop_StorageClass_AccessibleBySignals;
    EXPECT_FALSE(sc->getPropertyValue(signals).getValue<bool>());
    sc->setPropertyValue(signals, Value::createPrimitiveValue(true));
    EXPECT_TRUE(sc->getPropertyValue(signals).getValue<bool>());
    // Writing through reflection must do the full work of the typed setter, which is to enter
    // every signal category and not just store a flag.
    EXPECT_EQ(categoriesHolding(tmpl, sc).size(), vd::getSignalCategoryNames().size());
}

// ---- making a storage class allowable ----

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The eight are the seven categories that count as signals when read, plus ModelData. As ModelData
// is not read for either kind, the parameter getter stays false.
TEST_F(StorageClassInit, accessible_by_signals_adds_it_to_the_eight_signal_categories) {
    sc->setAccessibleBySignals(true);
    EXPECT_EQ(sorted(categoriesHolding(tmpl, sc)), sorted(vd::getSignalCategoryNames()));
    EXPECT_TRUE(sc->getAccessibleBySignals());
    EXPECT_FALSE(sc->getAccessibleByParameters());
}

// The four are LocalParameters, GlobalParameters, ParameterArguments and the shared ModelData,
// which does not turn the signal getter true.
TEST_F(StorageClassInit, accessible_by_parameters_adds_it_to_the_four_parameter_categories) {
    sc->setAccessibleByParameters(true);
    EXPECT_EQ(sorted(categoriesHolding(tmpl, sc)), sorted(vd::getParameterCategoryNames()));
    EXPECT_TRUE(sc->getAccessibleByParameters());
    EXPECT_FALSE(sc->getAccessibleBySignals());
}

TEST_F(StorageClassInit, both_kinds_make_it_allowable_once_in_each_of_the_eleven_categories) {
    // The order in which a new storage class is made allowable.
    sc->setAccessibleBySignals(true);
    // ModelData already holds the storage class from the call before and must not get it twice.
    // Eight signal and four parameter categories with one in common give 8 + 4 - 1 = 11.
    sc->setAccessibleByParameters(true);
    EXPECT_EQ(sorted(categoriesHolding(tmpl, sc)), sorted(vd::getAllCategoryNames()));
    EXPECT_EQ(sc->getConfiguration().size(), 11u);
    for (const std::string& name : vd::getAllCategoryNames())
        EXPECT_EQ(vd::getCategoryConfiguration(tmpl, name)->getAllowableStorageClasses().size(), 1u) << name;
}

TEST_F(StorageClassInit, the_storage_class_itself_is_edited_whatever_its_name) {
    // Neither has a name yet, as while the factory makes a storage class allowable.
    const vd::StorageClass unnamed1 = addStorageClass();
    const vd::StorageClass unnamed2 = addStorageClass();
    // The second of the two is edited on purpose: a search by name could not tell them apart and
    // might change the first one.
    unnamed2->setAccessibleBySignals(true);
    EXPECT_TRUE(categoriesHolding(tmpl, unnamed1).empty());
    EXPECT_EQ(categoriesHolding(tmpl, unnamed2).size(), 8u);
}

struct RefusalCase {
    const char* name;
    Init dataInit;
    bool signals;  // else parameters
    // The message expected when the setter refuses. Each kind of data has its own.
    const char* key;
};

class AccessibilityRefusal : public StorageClassInit, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AccessibilityRefusal, the_initialisation_forbids_the_kind_of_data) {
    const RefusalCase& c = GetParam();
    setAllDataInit(sc, c.dataInit);
    expectMessage([&] { c.signals ? sc->setAccessibleBySignals(true) : sc->setAccessibleByParameters(true); }, kData,
                  c.key);
    // The refusal comes before any edit, so no category holds the storage class afterwards.
    EXPECT_TRUE(sc->getConfiguration().empty());
}

// Each kind of data is refused for one initialisation only: signals for Static and parameters for
// Dynamic.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibilityRefusal,
    ::testing::Values(RefusalCase{"signals_static", Init::Static, true, "SignalConstraintCannotHaveStaticInit"},
                      RefusalCase{"parameters_dynamic", Init::Dynamic, false,
                                  "ParameterConstraintCannotHaveDynamicInit"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST_F(StorageClassInit, the_other_initialisations_allow_the_kind_of_data) {
    setAllDataInit(sc, Init::Dynamic);
    sc->setAccessibleBySignals(true);
    // Static would refuse signals if they were switched on now, but they already are. The rule is
    // checked when accessibility is granted, and a later change of DataInit does not take it away.
    setAllDataInit(sc, Init::Static);
    sc->setAccessibleByParameters(true);
    setAllDataInit(sc, Init::None);
    EXPECT_TRUE(sc->getAccessibleBySignals());
    EXPECT_TRUE(sc->getAccessibleByParameters());
}

TEST_F(StorageClassInit, the_current_value_changes_nothing_and_is_never_refused) {
    // Static is the value that forbids signals, so this shows that setting the current value of
    // false is not checked against the rule.
    setAllDataInit(sc, Init::Static);
    // Added after the implementations are set, so their commits are not counted and the expected
    // number is zero.
    auto counter = std::make_shared<CommitCounter>();
    model->addDeepListener(counter);
    sc->setAccessibleBySignals(false);
    sc->setAccessibleByParameters(false);
    EXPECT_EQ(counter->commits, 0);
}

// ---- taking the accessibility away ----

class AccessibilityRemoval : public StorageClassInit {
protected:
    // Starts each removal test with the storage class in all eleven categories, ModelData being
    // shared by both kinds.
    AccessibilityRemoval() {
        sc->setAccessibleBySignals(true);
        sc->setAccessibleByParameters(true);
    }

    // Makes the storage class the initial choice of the category and gives it a schema, so a test
    // can see whether both survive a removal.
    void makeInitial(const std::string& category) {
        const vd::DataConfiguration c = vd::getCategoryConfiguration(tmpl, category);
        c->setInitialStorageClass(sc);
        c->setInitialCSCAttributesSchema(u"schema");
    }
    bool isInitial(const std::string& category) const {
        return vd::getCategoryConfiguration(tmpl, category)->getInitialStorageClass() == sc;
    }
};

TEST_F(AccessibilityRemoval, parameters_off_keeps_model_data_for_the_signals) {
    makeInitial("GlobalParameters");
    makeInitial("ModelData");
    makeInitial("Inports");
    // Taking away the four parameter categories leaves seven of eleven. ModelData is then entered
    // again because signals still need it, which gives the eight signal categories.
    sc->setAccessibleByParameters(false);
    EXPECT_FALSE(sc->getAccessibleByParameters());
    EXPECT_TRUE(sc->getAccessibleBySignals());
    EXPECT_EQ(sorted(categoriesHolding(tmpl, sc)), sorted(vd::getSignalCategoryNames()));
    // ModelData was left and entered again: its initial choice is gone.
    EXPECT_FALSE(isInitial("GlobalParameters"));
    EXPECT_FALSE(isInitial("ModelData"));
    EXPECT_EQ(vd::getCategoryConfiguration(tmpl, "ModelData")->getInitialCSCAttributesSchema(), u"");
    // Inports is not a parameter category, so it was never left and keeps its initial choice.
    EXPECT_TRUE(isInitial("Inports"));
}

TEST_F(AccessibilityRemoval, signals_off_keeps_model_data_for_the_parameters) {
    // The mirror case: 11 - 8 leaves three categories, and ModelData entered again for the
    // parameters makes four.
    sc->setAccessibleBySignals(false);
    EXPECT_FALSE(sc->getAccessibleBySignals());
    EXPECT_TRUE(sc->getAccessibleByParameters());
    EXPECT_EQ(sorted(categoriesHolding(tmpl, sc)), sorted(vd::getParameterCategoryNames()));
}

TEST_F(AccessibilityRemoval, both_off_leaves_it_allowable_nowhere) {
    sc->setAccessibleBySignals(false);
    // By now parameters are the last kind that needs ModelData, so this call removes it for good
    // together with the other three.
    sc->setAccessibleByParameters(false);
    EXPECT_TRUE(categoriesHolding(tmpl, sc).empty());
    EXPECT_TRUE(sc->getConfiguration().empty());
}

TEST_F(AccessibilityRemoval, edits_belong_to_the_callers_transaction) {
    {
        Transaction t = model->beginTransaction(true);
        sc->setAccessibleBySignals(false);
        // Undoes the removal as a whole, so all eleven categories hold the storage class again.
        t.rollBack();
    }
    EXPECT_EQ(categoriesHolding(tmpl, sc).size(), 11u);
}

TEST(StorageClassOutsideDefinitions, is_allowable_nowhere_and_cannot_be_made_allowable) {
    Model model = Model::create();
    const vd::StorageClass loose = vd::StorageClass::create(model);
    // Fills all four implementations through pointers to the setters, so that a missing one cannot
    // be the reason for the results below.
    for (auto setter :
         {&vd::StorageClass::Impl::setComponentSingleInstance, &vd::StorageClass::Impl::setComponentMultiInstance,
          &vd::StorageClass::Impl::setSubcomponentSingleInstance,
          &vd::StorageClass::Impl::setSubcomponentMultiInstance})
        ((*loose.impl()).*setter)(vd::UnstructuredImplementation::create(model));
    EXPECT_FALSE(loose->getAccessibleBySignals());
    EXPECT_FALSE(loose->getAccessibleByParameters());
    // The call raises no error and has no effect, so a caller outside any definitions must read
    // the getter to learn whether it worked.
    loose->setAccessibleBySignals(true);
    EXPECT_FALSE(loose->getAccessibleBySignals());
    EXPECT_TRUE(loose->getConfiguration().empty());
}

}  // namespace
