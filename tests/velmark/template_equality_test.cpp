// Comparison of software component templates: which configurations take
// part, names that do not, and templates that lack configurations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/MemorySection.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace inits_test;

class TemplateEquality : public Dictionary {
protected:
    // Two separate templates with the same default settings, so any inequality in a test comes
    // from what that test changes.
    vd::SoftwareComponentTemplate a = addTemplate();
    vd::SoftwareComponentTemplate b = addTemplate();

    // Listed by hand, since the fixture's property list covers only the data categories.
    static std::vector<qe::zero::meta::Property> functionCategoryProperties() {
        return {schema().prop_SoftwareComponentTemplate_InitializeTerminate,
                schema().prop_SoftwareComponentTemplate_Execution,
                schema().prop_SoftwareComponentTemplate_SharedUtility};
    }
    static vd::FunctionConfiguration functionConfigurationOf(const vd::SoftwareComponentTemplate& tmpl,
                                                             const qe::zero::meta::Property& property) {
        // The generic read returns a plain element, and the cast gives access to the setters
        // specific to function configurations. It lets the tests loop over properties and not name
        // each getter.
        return qe::zero::handle_cast<vd::FunctionConfiguration>(tmpl->getPropertyValue(property).getElement());
    }
};

// Equality concerns the configurations only. Name and builtin mark identify a template and do not
// take part, so two differently named templates can be equal.
TEST_F(TemplateEquality, two_full_templates_of_other_names_and_marks_are_equal) {
    a->setName(u"First");
    b->setName(u"Second");
    b->setIsBuiltin(true);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_TRUE(b->isEqual(a));
}

TEST_F(TemplateEquality, a_difference_in_one_data_configuration_counts_except_for_the_global_ones) {
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        const std::string name = propertyName(property);
        SCOPED_TRACE(name);
        // A fresh pair for each property, so that a difference made in one round cannot affect the
        // next.
        const vd::SoftwareComponentTemplate x = addTemplate();
        const vd::SoftwareComponentTemplate y = addTemplate();
        configurationOf(y, property)->setInitialCSCAttributesSchema(u"differs");
        // For "Inports" this is true and the templates must differ; for "GlobalParameters" it is
        // false and they must still be equal despite the changed schema text. A new category that
        // is to be ignored needs an entry here.
        const bool compared = name != "GlobalParameters" && name != "GlobalDataStores";
        EXPECT_EQ(x->isEqual(y), !compared);
        EXPECT_EQ(y->isEqual(x), !compared);
    }
}

TEST_F(TemplateEquality, a_difference_in_any_function_configuration_counts) {
    for (const qe::zero::meta::Property& property : functionCategoryProperties()) {
        SCOPED_TRACE(propertyName(property));
        const vd::SoftwareComponentTemplate x = addTemplate();
        const vd::SoftwareComponentTemplate y = addTemplate();
        // One side refers to a new memory section while the other keeps its default. Unlike the
        // data categories, the function ones have no exception.
        functionConfigurationOf(y, property)->setInitialMemorySection(vd::MemorySection::create(model));
        EXPECT_FALSE(x->isEqual(y));
        EXPECT_FALSE(y->isEqual(x));
    }
}

// Templates from different models can be compared, and belonging to another dictionary is not a
// difference in itself. Adding an allowable storage class to the inputs of one side then breaks
// the equality in both directions.
TEST_F(TemplateEquality, templates_of_two_dictionaries_compare_by_settings) {
    qe::zero::Model other = qe::zero::Model::create();
    const vd::C_Definitions otherDefinitions = vd::C_Definitions::create(other);
    const vd::SoftwareComponentTemplate c = addTemplate(otherDefinitions);
    EXPECT_TRUE(a->isEqual(c));
    configurationOf(c, schema().prop_SoftwareComponentTemplate_Inports)
        ->getAllowableStorageClassesMutable()
        .add(addStorageClass(otherDefinitions, u"Sc"));
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(c->isEqual(a));
}

// Two missing configurations count as equal, a missing and a present one do not, whichever side is
// asked. The last line passes an empty handle, which yields false and does not throw.
TEST_F(TemplateEquality, a_missing_configuration_equals_only_a_missing_one) {
    const vd::SoftwareComponentTemplate empty1 = vd::SoftwareComponentTemplate::create(model);
    const vd::SoftwareComponentTemplate empty2 = vd::SoftwareComponentTemplate::create(model);
    EXPECT_TRUE(empty1->isEqual(empty2));
    EXPECT_FALSE(empty1->isEqual(a));
    EXPECT_FALSE(a->isEqual(empty1));
    EXPECT_FALSE(a->isEqual(vd::SoftwareComponentTemplate()));
}

// The generic invocation takes its argument wrapped as an element value and returns a wrapped
// flag. A difference is introduced first, so the expected answer is one that depends on a real
// comparison.
TEST_F(TemplateEquality, the_schema_invoker_answers_as_the_operation) {
    configurationOf(b, schema().prop_SoftwareComponentTemplate_Outports)->setInitialCSCAttributesSchema(u"s");
    EXPECT_FALSE(a->invoke(schema().op_SoftwareComponentTemplate_isEqual, {qe::zero::Value::createElementValue(b)})
                     .getValue<bool>());
}

}  // namespace
