// A template owns its fourteen configurations: replacing one leaves the old one
// in the model uncontained, destroying the template destroys them all, and
// its builder takes nested builders of the right class only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/MemorySection.hpp"
#include "MessageExpectations.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace inits_test;
using qe::zero::ModelElement;

// Stores a copy of each report in commit order, so tests can count commits and inspect them one by
// one after the changes are done.
struct Reports : qe::zero::Listener {
    std::vector<qe::zero::DeepChangeReport<ModelElement>> committed;
    void transactionCommitted(const qe::zero::DeepChangeReport<ModelElement>& report) { committed.push_back(report); }
};

class TemplateContainment : public Dictionary {
protected:
    // Created anew for every test, inside the dictionary and with all its configurations filled
    // in.
    vd::SoftwareComponentTemplate tmpl = addTemplate();

    // Call this after the set-up, since only commits made from then on are recorded. The returned
    // pointer gives the test access to the reports that the model delivers to the same object.
    std::shared_ptr<Reports> listen() {
        auto reports = std::make_shared<Reports>();
        model->addDeepListener(reports);
        return reports;
    }
};

// Filling in the configurations is the work of the dictionary, not of the template class: one
// created directly in the model has no owner, and every category reads as unset. Code handling
// such a template must expect missing configurations.
TEST_F(TemplateContainment, a_template_made_alone_holds_nothing) {
    const vd::SoftwareComponentTemplate bare = vd::SoftwareComponentTemplate::create(model);
    EXPECT_FALSE(bare->hasOwner());
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        SCOPED_TRACE(propertyName(property));
        EXPECT_FALSE(bare->hasPropertyValue(property));
    }
    EXPECT_FALSE(bare->hasInitializeTerminate());
    EXPECT_FALSE(bare->hasExecution());
    EXPECT_FALSE(bare->hasSharedUtility());
}

// Assigning the new configuration also moves it into the template, so its container changes
// without a separate call. The old handle stays valid because the element lives on at the top
// level of the model.
TEST_F(TemplateContainment, replacing_a_configuration_leaves_the_old_one_uncontained) {
    const vd::DataConfiguration old = tmpl->getInports();
    const vd::DataConfiguration fresh = vd::DataConfiguration::create(model);
    tmpl->setInports(fresh);
    EXPECT_EQ(tmpl->getInports(), fresh);
    EXPECT_EQ(fresh->container(), tmpl);
    EXPECT_TRUE(old) << "released, not destroyed";
    EXPECT_TRUE(old->isTopLevel());
}

// Covers a data and a function configuration. Releasing and re-adding the same element would end
// in the same state but would notify listeners, and the empty report list rules that out.
TEST_F(TemplateContainment, setting_the_held_configuration_again_commits_nothing) {
    const std::shared_ptr<Reports> reports = listen();
    tmpl->setInports(tmpl->getInports());
    tmpl->setExecution(tmpl->getExecution());
    EXPECT_TRUE(reports->committed.empty());
}

// A configuration from another model cannot be contained here. The check must come before the held
// configuration is released, otherwise the failed call would leave the property empty. The
// container is tested as well, because a half-finished replacement could keep the reference but
// lose the ownership.
TEST_F(TemplateContainment, a_refused_replacement_leaves_the_template_unchanged) {
    const vd::DataConfiguration held = tmpl->getOutports();
    qe::zero::Model other = qe::zero::Model::create();
    const vd::DataConfiguration foreign = vd::DataConfiguration::create(other);
    velmark_test::expectFramework([&] { tmpl->setOutports(foreign); }, "IncompatibleModel", {u"Outports"});
    EXPECT_EQ(tmpl->getOutports(), held);
    EXPECT_EQ(held->container(), tmpl);
}

TEST_F(TemplateContainment, destroying_the_template_destroys_all_fourteen_configurations) {
    // The handles are collected before the destruction, as the template cannot be asked for them
    // afterwards. The three function configurations are added by hand because the property list
    // covers only the data categories.
    std::vector<ModelElement> configurations;
    for (const qe::zero::meta::Property& property : dataCategoryProperties())
        configurations.push_back(configurationOf(tmpl, property));
    configurations.push_back(tmpl->getInitializeTerminate());
    configurations.push_back(tmpl->getExecution());
    configurations.push_back(tmpl->getSharedUtility());
    // Created directly in the model and only referenced by the execution configuration. It has to
    // outlive the template, which separates reference from containment.
    const vd::MemorySection referenced = vd::MemorySection::create(model);
    tmpl->getExecution()->setInitialMemorySection(referenced);

    tmpl->destroy();

    // A handle converts to false once its element is destroyed, so old handles can be tested
    // without touching the element.
    for (const ModelElement& c : configurations) EXPECT_FALSE(c);
    EXPECT_TRUE(referenced) << "a configuration only refers to its memory section";
    EXPECT_TRUE(definitions->getSoftwareComponentTemplates().empty());
}

TEST_F(TemplateContainment, a_rolled_back_destruction_restores_the_configurations) {
    const vd::DataConfiguration inports = tmpl->getInports();
    // Set before the transaction opens, so rolling back must bring this value back and not the
    // default.
    inports->setCategory(u"Kept");
    {
        qe::zero::Transaction t = model->beginTransaction(true);
        tmpl->destroy();
        t.rollBack();
    }
    // The handles taken earlier become valid again: the rollback revives the same elements instead
    // of making equal copies. Asserted, because the lines below dereference the template.
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->getInports(), inports);
    EXPECT_EQ(inports->getCategory(), u"Kept");
    EXPECT_EQ(definitions->getSoftwareComponentTemplates().size(), 1u);
}

TEST_F(TemplateContainment, the_builder_takes_only_nested_builders_of_the_property_type) {
    vd::SoftwareComponentTemplate::Builder builder(model);
    // Held as the general builder type, so the compiler cannot see the mismatch and the builder
    // has to find it at run time. The refusal shows only in the return value, which callers
    // therefore need to check.
    std::unique_ptr<ModelElement::Builder> wrong = std::make_unique<vd::FunctionConfiguration::Builder>();
    EXPECT_NE(builder.setOrAdd(schema().prop_SoftwareComponentTemplate_Inports, wrong), 4);
    std::unique_ptr<ModelElement::Builder> data = std::make_unique<vd::DataConfiguration::Builder>();
    EXPECT_EQ(builder.setOrAdd(schema().prop_SoftwareComponentTemplate_Inports, data), 4);
    std::unique_ptr<ModelElement::Builder> function = std::make_unique<vd::FunctionConfiguration::Builder>();
    EXPECT_EQ(builder.setOrAdd(schema().prop_SoftwareComponentTemplate_SharedUtility, function), 17);

    // The earlier refusal does not block the property: the data builder offered second is the one
    // that gets built. Nested elements are created together with the template and contained in it,
    // while properties without a builder stay unset.
    const auto built = qe::zero::handle_cast<vd::SoftwareComponentTemplate>(builder.create());
    ASSERT_TRUE(built);
    ASSERT_TRUE(built->getInports());
    EXPECT_EQ(built->getInports()->container(), built);
    EXPECT_TRUE(built->getSharedUtility());
    EXPECT_FALSE(built->hasOutports());
    EXPECT_FALSE(built->hasExecution());
}

// ---- function configuration references ----

TEST_F(TemplateContainment, function_configuration_setters_announce_their_own_index_once) {
    const vd::FunctionConfiguration c = tmpl->getExecution();
    const vd::MemorySection section = vd::MemorySection::create(model);
    const vd::FunctionClass functionClass = vd::FunctionClass::create(model);
    // Listening starts after the section and the function class exist, so their creation is not
    // counted.
    const std::shared_ptr<Reports> reports = listen();
    c->setInitialMemorySection(section);
    // The repeated call sets the value already held and must not commit. Three setter calls
    // therefore give two reports, each naming only the property that changed.
    c->setInitialMemorySection(section);
    c->setInitialFunctionClass(functionClass);
    ASSERT_EQ(reports->committed.size(), 2u);
    EXPECT_EQ(reports->committed[0].getChangedProperties(c), std::vector<std::u16string>{u"InitialMemorySection"});
    EXPECT_EQ(reports->committed[1].getChangedProperties(c), std::vector<std::u16string>{u"InitialFunctionClass"});
    // The configuration answers with the same section as the template that contains it, also after
    // its references have been set.
    EXPECT_EQ(c->getSection(), tmpl->getSection());
}

}  // namespace
