// The post-processing operations that the evolution engine runs after a step,
// each applied to an in-memory dictionary as the engine would apply it.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "EvolutionTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"

namespace {

namespace vd = velmark::data;
using evolution_test::currentStep;
using evolution_test::Dictionary;
using evolution_test::legacyStorageClass;
using evolution_test::operation;
using evolution_test::storageClass;
using Init = vd::DataInitEnum;

// The four implementations in the order the operations examine them.
std::array<vd::GroupImplementation, 4> implementations(const vd::StorageClass& s) {
    // Alternates single and multi-instance, component first. setInits, initsOf and the case table
    // share this order, so index 3 means the subcomponent's multi-instance implementation in all
    // of them.
    return {s->getComponentSingleInstance(), s->getComponentMultiInstance(), s->getSubcomponentSingleInstance(),
            s->getSubcomponentMultiInstance()};
}

void setInits(const vd::StorageClass& s, const std::array<Init, 4>& inits) {
    qe::zero::Transaction t = s->getModel()->beginTransaction(true);
    const auto impls = implementations(s);
    // The array holds handles, so although it is constant, the setters change the implementations
    // inside the storage class.
    for (std::size_t i = 0; i < impls.size(); ++i) impls[i]->setDataInit(inits[i]);
    t.commit();
}

// Reads back in the order that setInits writes, so a result can be compared with a case's array as
// a whole.
std::array<Init, 4> initsOf(const vd::StorageClass& s) {
    const auto impls = implementations(s);
    return {impls[0]->getDataInit(), impls[1]->getDataInit(), impls[2]->getDataInit(), impls[3]->getDataInit()};
}

template <class Operation>
void run(const Operation& op, Dictionary& d) {
    // The model before and after the step is the same one here, so the operation edits the
    // dictionary in place. Callers look at the dictionary itself, as nothing is returned.
    qe::zero::Model before = d.model, after = d.model;
    op.postProcess(currentStep(), before, after);
}

// Implementation settings in the examination order; only "Auto" counts.
struct InitCase {
    const char* label;
    std::array<Init, 4> inits;
};
// "Auto" appears on all four, on the last one alone, on the first one alone and on none. An
// operation that stops too early fails the second case, and one that acts more than once can fail
// the first.
const std::vector<InitCase> kInitCases = {
    {"all_auto", {Init::Auto, Init::Auto, Init::Auto, Init::Auto}},
    {"auto_only_on_subcomponent_multi", {Init::Dynamic, Init::Static, Init::None, Init::Auto}},
    {"auto_only_on_component_single", {Init::Auto, Init::Dynamic, Init::Dynamic, Init::Dynamic}},
    {"no_auto", {Init::Dynamic, Init::Static, Init::None, Init::Dynamic}},
};

bool anyAuto(const std::array<Init, 4>& inits) {
    for (Init i : inits)
        if (i == Init::Auto) return true;
    return false;
}

TEST(ExplicitDynamicForR2021a, turns_exactly_the_auto_implementations_dynamic) {
    for (const InitCase& c : kInitCases) {
        SCOPED_TRACE(c.label);
        Dictionary d;
        const vd::StorageClass s = storageClass(d, u"SC");
        setInits(s, c.inits);
        run(*operation(u"explicitDynamicForR2021a"), d);
        // The expected values are derived from the case: Dynamic, Static, None, Auto becomes
        // Dynamic, Static, None, Dynamic. Static and None must stay as they are.
        std::array<Init, 4> expected = c.inits;
        for (Init& i : expected)
            if (i == Init::Auto) i = Init::Dynamic;
        EXPECT_EQ(initsOf(s), expected);
    }
}

TEST(RemoveShippedStorageClassesForR2019a, destroys_a_storage_class_with_any_auto_implementation_once) {
    for (const InitCase& c : kInitCases) {
        SCOPED_TRACE(c.label);
        Dictionary d;
        const vd::StorageClass s = storageClass(d, u"SC");
        const vd::StorageClass kept = storageClass(d, u"Kept");
        setInits(s, c.inits);
        // Has no "Auto" implementation, so it must survive in all cases and shows that removing
        // one storage class leaves its neighbour alone.
        setInits(kept, {Init::Dynamic, Init::Dynamic, Init::Static, Init::None});
        run(*operation(u"removeShippedStorageClasses"), d);
        // A handle turns false once its element is destroyed, so this tells destruction apart from
        // mere removal from the list.
        EXPECT_EQ(static_cast<bool>(s), !anyAuto(c.inits));
        EXPECT_TRUE(kept);
        // Two entries were created. One is left when the case holds an "Auto", otherwise both are.
        EXPECT_EQ(d.definitions->getStorageClasses().size(), anyAuto(c.inits) ? 1u : 2u);
    }
}

// A storage class that no definitions own is left alone by both operations.
TEST(AutoInitOperations, leave_storage_classes_without_owner_alone) {
    Dictionary d;
    const vd::StorageClass loose = storageClass(d, u"Loose");
    setInits(loose, {Init::Auto, Init::Auto, Init::Auto, Init::Auto});
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // Removing the entry from the list ends its ownership but does not destroy it. The two
        // assertions below confirm this state before the operations run.
        d.definitions->getStorageClassesMutable().remove(loose);
        t.commit();
    }
    ASSERT_TRUE(loose);
    ASSERT_FALSE(loose->getOwner());
    // Runs first because it must leave "Auto" in place. The removal afterwards then meets a
    // storage class that it would destroy if it had an owner.
    run(*operation(u"explicitDynamicForR2021a"), d);
    EXPECT_EQ(initsOf(loose), (std::array<Init, 4>{Init::Auto, Init::Auto, Init::Auto, Init::Auto}));
    run(*operation(u"removeShippedStorageClasses"), d);
    EXPECT_TRUE(loose);
}

TEST(AutoInitOperations, leave_legacy_storage_classes_alone) {
    Dictionary d;
    const vd::LegacyStorageClass legacy = legacyStorageClass(d, u"P");
    run(*operation(u"removeShippedStorageClasses"), d);
    run(*operation(u"explicitDynamicForR2021a"), d);
    EXPECT_TRUE(legacy);
    // The size check adds that the legacy entry is still owned by the definitions, which a live
    // handle alone would not show.
    EXPECT_EQ(d.definitions->getStorageClasses().size(), 1u);
}

// Gives an empty handle for an unstructured implementation, so the tests also use it to check
// which kind a slot holds.
vd::StructuredImplementation structured(const vd::GroupImplementation& g) {
    return qe::zero::handle_cast<vd::StructuredImplementation>(g);
}

// Multi-instance settings that the operation must carry into the single-instance ones.
void giveMultiInstanceSettings(const vd::StorageClass& s) {
    qe::zero::Transaction t = s->getModel()->beginTransaction(true);
    s->setIsPolymorphic(true);
    // Needs a structured implementation in this slot, so makeAllStructured has to run first. Only
    // the component's multi-instance implementation is changed here, yet the test below expects
    // both single-instance ones to end with these values.
    const auto multi = structured(s->getComponentMultiInstance());
    multi->setHeaderFile(u"multi_$N.h");
    multi->setDataInit(Init::Static);
    multi->setDataInstantiation(vd::DataInstantiationEnum::Shared);
    multi->setIsConst(true);
    multi->setTypeNamingRule(u"T_$N");
    multi->setInstanceNamingRule(u"I_$N");
    t.commit();
}

// Each slot gets an element of its own, because an owned element can't sit in two slots. Existing
// implementations are replaced, so handles taken earlier no longer refer to the slots.
void makeAllStructured(const vd::StorageClass& s) {
    qe::zero::Transaction t = s->getModel()->beginTransaction(true);
    s->setComponentSingleInstance(vd::StructuredImplementation::create(s->getModel()));
    s->setSubcomponentSingleInstance(vd::StructuredImplementation::create(s->getModel()));
    s->setComponentMultiInstance(vd::StructuredImplementation::create(s->getModel()));
    s->setSubcomponentMultiInstance(vd::StructuredImplementation::create(s->getModel()));
    t.commit();
}

TEST(RemovePolymorphicForR2018b, gives_structured_single_instances_the_multi_instance_settings) {
    // The two rounds cover both ways to the same result: unstructured singles have to be replaced
    // by structured ones, while singles that are structured already are updated in place.
    for (const bool singlesStructuredAlready : {false, true}) {
        SCOPED_TRACE(singlesStructuredAlready ? "singles already structured" : "singles unstructured");
        Dictionary d;
        const vd::StorageClass s = storageClass(d, u"Poly");
        const vd::StorageClass plain = storageClass(d, u"Plain");
        makeAllStructured(s);
        if (!singlesStructuredAlready) {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            s->setComponentSingleInstance(vd::UnstructuredImplementation::create(d.model));
            s->setSubcomponentSingleInstance(vd::UnstructuredImplementation::create(d.model));
            t.commit();
        }
        giveMultiInstanceSettings(s);
        // Handles to the old elements are taken after the setup and before the run, so that the
        // checks can tell an updated element from a replaced one.
        const vd::GroupImplementation oldSingle = s->getComponentSingleInstance();
        const vd::GroupImplementation oldSubSingle = s->getSubcomponentSingleInstance();
        const vd::GroupImplementation plainSingle = plain->getComponentSingleInstance();

        run(*operation(u"removePolymorphicStorageClass"), d);

        EXPECT_FALSE(s->getIsPolymorphic());
        const auto a = structured(s->getComponentSingleInstance());
        const auto b = structured(s->getSubcomponentSingleInstance());
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        // Compares identity, not settings. With structured singles the slot must still hold the
        // same element, and with unstructured ones a different element.
        EXPECT_EQ(qe::zero::ModelElement(a) == qe::zero::ModelElement(oldSingle), singlesStructuredAlready);
        // Replaced ones are destroyed, not left behind outside the storage class.
        EXPECT_EQ(static_cast<bool>(oldSingle), singlesStructuredAlready);
        EXPECT_EQ(static_cast<bool>(oldSubSingle), singlesStructuredAlready);
        // Both singles must show the full set of values, whether they were replaced or updated.
        for (const auto& single : {a, b}) {
            EXPECT_EQ(single->getHeaderFile(), u"multi_$N.h");
            EXPECT_EQ(single->getDataInit(), Init::Static);
            EXPECT_EQ(single->getDataInstantiation(), vd::DataInstantiationEnum::Shared);
            EXPECT_TRUE(single->getIsConst());
            EXPECT_EQ(single->getTypeNamingRule(), u"T_$N");
            EXPECT_EQ(single->getInstanceNamingRule(), u"I_$N");
            EXPECT_EQ(single->getPlacement(), vd::PlacementEnum::Standalone);
        }
        // Placement is set by role and not carried over: Standalone for the singles above,
        // InParent for the multi-instance pair.
        EXPECT_EQ(structured(s->getComponentMultiInstance())->getPlacement(), vd::PlacementEnum::InParent);
        EXPECT_EQ(structured(s->getSubcomponentMultiInstance())->getPlacement(), vd::PlacementEnum::InParent);
        // A storage class that is not polymorphic keeps its implementations.
        EXPECT_EQ(qe::zero::ModelElement(plain->getComponentSingleInstance()), qe::zero::ModelElement(plainSingle));
    }
}

// Without the step's classes no replacement can be made: refused before the
// unstructured implementations are given up.
TEST(RemovePolymorphicForR2018b, a_step_without_the_classes_is_refused_before_the_implementations_change) {
    Dictionary d;
    const vd::StorageClass s = storageClass(d, u"Poly");
    makeAllStructured(s);
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // One unstructured single is enough to make the operation need a replacement, for which it
        // has to find a class in the step's parameters.
        s->setComponentSingleInstance(vd::UnstructuredImplementation::create(d.model));
        t.commit();
    }
    giveMultiInstanceSettings(s);
    const vd::GroupImplementation single = s->getComponentSingleInstance();
    qe::zero::Model before = d.model, after = d.model;
    // The empty parameters offer no classes, so the operation must fail with this message
    // identifier and name the storage class type as the one it could not find.
    velmark_test::expectFramework(
        [&] {
            operation(u"removePolymorphicStorageClass")
                ->postProcess(qe::zero::evolution::ActionParameters({}, {}), before, after);
        },
        "NoSuchType", {u"velmark.data.StorageClass"});
    // Both checks are needed: the old implementation must still exist, and it must still be the
    // one in the slot.
    EXPECT_TRUE(single);
    EXPECT_EQ(qe::zero::ModelElement(s->getComponentSingleInstance()), qe::zero::ModelElement(single));
}

// Returns the eleven configurations of a template in a fixed order, so that lists taken before and
// after the operation can be matched by index.
std::vector<vd::DataConfiguration> configurationsOf(const vd::SoftwareComponentTemplate& t) {
    return {
        t->getInports(),          t->getOutports(),           t->getInternalData(),    t->getSharedLocalDataStores(),
        t->getGlobalDataStores(), t->getDataTransfers(),      t->getModelData(),       t->getConstants(),
        t->getLocalParameters(),  t->getParameterArguments(), t->getGlobalParameters()};
}

// Counts instead of asking whether the list contains the class, because a second entry would be an
// error that a plain yes would hide.
std::size_t occurrences(const vd::DataConfiguration& c, const vd::StorageClass& s) {
    std::size_t n = 0;
    for (const vd::AbstractStorageClass& a : c->getAllowableStorageClasses())
        if (qe::zero::ModelElement(a) == qe::zero::ModelElement(s)) ++n;
    return n;
}

TEST(RemoveConstraintsForR2018a, appends_the_storage_class_once_to_every_configuration_of_the_first_template) {
    Dictionary d;
    const vd::StorageClass nowhere = storageClass(d, u"Nowhere");
    const vd::StorageClass everywhere = storageClass(d, u"Everywhere");
    // Taken while the template list has not yet been extended, so this is the template that the
    // operation is expected to work on. The second one is there to show that others stay
    // untouched.
    const auto first = d.definitions->getSoftwareComponentTemplates().front();
    const auto second = qe::zero::handle_cast<vd::SoftwareComponentTemplate>(
        d.definitions->create(u"SoftwareComponentTemplate", u"T2"));
    ASSERT_TRUE(second);
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // Clears the class from both templates. The first then shows what the operation adds, and
        // the second shows that it adds nothing there.
        for (const vd::SoftwareComponentTemplate& tmpl : {first, second})
            for (const vd::DataConfiguration& c : configurationsOf(tmpl))
                while (c->getAllowableStorageClasses().contains(nowhere))
                    c->getAllowableStorageClassesMutable().remove(nowhere);
        t.commit();
    }
    const vd::StorageClass loose = storageClass(d, u"Loose");
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // A copy is needed because the storage class's configuration list is the other end of the
        // link. Removing the class from a configuration changes that list, which must not happen
        // while looping over it.
        const std::vector<vd::DataConfiguration> listing(loose->getConfiguration().begin(),
                                                         loose->getConfiguration().end());
        for (const vd::DataConfiguration& c : listing) c->getAllowableStorageClassesMutable().remove(loose);
        // Comes last, so that the class ends with no configurations and no owner. An empty list
        // after the run then means that the operation passed it by.
        d.definitions->getStorageClassesMutable().remove(loose);
        t.commit();
    }
    // Listed by two configurations in another order than the one the operation
    // visits; a legacy storage class, which the operation itself leaves alone.
    const vd::LegacyStorageClass listed = legacyStorageClass(d, u"P");
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        first->getGlobalParameters()->getAllowableStorageClassesMutable().add(listed);
        first->getInports()->getAllowableStorageClassesMutable().add(listed);
        t.commit();
    }
    const std::vector<vd::DataConfiguration> listedIn(listed->getConfiguration().begin(),
                                                      listed->getConfiguration().end());
    // Checks the setup itself: the storage class lists its configurations in the order they were
    // linked, GlobalParameters before Inports. Without that order the last comparison would prove
    // little.
    ASSERT_EQ(listedIn, (std::vector<vd::DataConfiguration>{first->getGlobalParameters(), first->getInports()}));
    // Taken after the whole setup and directly before the run, so the lists already include the
    // legacy class where it was added.
    std::vector<std::vector<vd::AbstractStorageClass>> before;
    for (const vd::DataConfiguration& c : configurationsOf(first))
        before.emplace_back(c->getAllowableStorageClasses().begin(), c->getAllowableStorageClasses().end());

    run(*operation(u"removeConstraints"), d);

    const auto configurations = configurationsOf(first);
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        const vd::DataConfiguration& c = configurations[i];
        SCOPED_TRACE(i);
        // The count for the first class goes from zero to one, while the second was allowable
        // already and must stay at one instead of being added again.
        EXPECT_EQ(occurrences(c, nowhere), 1u);
        EXPECT_EQ(occurrences(c, everywhere), 1u);
        // Appended at the end; what was there keeps its order.
        std::vector<vd::AbstractStorageClass> expected = before[i];
        // The whole list is compared, not just its last entry: a list of two must become the same
        // two followed by the new class. Removing and appending everything again in another order
        // would fail.
        expected.push_back(nowhere);
        EXPECT_EQ(std::vector<vd::AbstractStorageClass>(c->getAllowableStorageClasses().begin(),
                                                        c->getAllowableStorageClasses().end()),
                  expected);
    }
    // The class was removed from these configurations too, so a count of zero shows that the
    // second template was not visited.
    for (const vd::DataConfiguration& c : configurationsOf(second)) EXPECT_EQ(occurrences(c, nowhere), 0u);
    // A storage class already listed keeps its configurations in its own order.
    EXPECT_EQ(std::vector<vd::DataConfiguration>(listed->getConfiguration().begin(), listed->getConfiguration().end()),
              listedIn);
    // One that no definitions own is made allowable nowhere.
    EXPECT_TRUE(loose->getConfiguration().empty());
}

}  // namespace
