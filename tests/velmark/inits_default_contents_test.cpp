// The default contents a dictionary gets through its definitions: the
// template "VELMARK" with all its configurations, the built-in legacy
// storage classes, new storage classes with their implementations and
// allowability, and the template made on the way where one is missing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "MessageExpectations.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace qe::zero;
using namespace inits_test;
using Names = std::vector<std::string>;

// Uses the order in which categoriesHolding reports its names, so comparing the two for equality
// means "held by all eleven categories".
Names schemaOrder() {
    Names names;
    for (const meta::Property& p : dataCategoryProperties()) names.push_back(propertyName(p));
    return names;
}

// Returns the names in list order, so one comparison checks both how many templates there are and
// what they are called.
std::vector<std::u16string> templateNames(const vd::C_Definitions& defs) {
    std::vector<std::u16string> names;
    for (const vd::SoftwareComponentTemplate& t : defs->getSoftwareComponentTemplates()) names.push_back(t->getName());
    return names;
}

class DefaultContents : public Dictionary {};

// What every template made for a dictionary holds.
void expectFullTemplate(const vd::SoftwareComponentTemplate& tmpl) {
    // The helper returns void because the fatal ASSERT macros need that. A fatal failure leaves
    // just this function, and the calling test carries on.
    for (const meta::Property& property : dataCategoryProperties()) {
        const vd::DataConfiguration configuration = configurationOf(tmpl, property);
        ASSERT_TRUE(configuration) << propertyName(property);
        EXPECT_EQ(configuration->getCategory(), property->getName()) << propertyName(property);
        EXPECT_EQ(configuration->container(), tmpl);
        // The allowable storage classes are left out of these checks on purpose, as they depend on
        // how the template came about: three after init(), none after a setter that switches
        // access off.
        EXPECT_TRUE(configuration->getAllowableMemorySections().empty());
        EXPECT_FALSE(configuration->hasInitialStorageClass());
    }
    // The three function slots complete the fourteen configurations: eleven for data and three for
    // functions.
    const vd::MetaPackageVelmark_data& s = schema();
    for (const meta::Property& property :
         {s.prop_SoftwareComponentTemplate_InitializeTerminate, s.prop_SoftwareComponentTemplate_Execution,
          s.prop_SoftwareComponentTemplate_SharedUtility}) {
        const auto configuration =
            handle_cast<vd::FunctionConfiguration>(tmpl->getPropertyValue(property).getElement());
        ASSERT_TRUE(configuration) << property->getName8();
        EXPECT_FALSE(configuration->hasInitialMemorySection()) << property->getName8();
        EXPECT_FALSE(configuration->hasInitialFunctionClass()) << property->getName8();
    }
}

TEST_F(DefaultContents, init_gives_the_template_and_three_builtin_storage_classes_allowable_everywhere) {
    // The fixture attaches empty definitions with no template, so everything checked below comes
    // from this call.
    definitions->init();
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    const vd::SoftwareComponentTemplate tmpl = definitions->getSoftwareComponentTemplates().front();
    expectFullTemplate(tmpl);

    const std::vector<std::u16string> expected{u"BuiltinExportedGlobal", u"BuiltinImportedExtern",
                                               u"BuiltinImportedExternPointer"};
    // Fatal, because the loop below indexes the storage classes up to the expected size.
    ASSERT_EQ(definitions->getStorageClasses().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto legacy = handle_cast<vd::LegacyStorageClass>(definitions->getStorageClasses()[i]);
        ASSERT_TRUE(legacy);
        EXPECT_EQ(legacy->getClassName(), expected[i]);
        // The name is the package, an underscore and the class name put together, so the three
        // fields must agree with each other.
        EXPECT_EQ(legacy->getName(), u"CorvennaBuiltin_" + expected[i]);
        EXPECT_EQ(legacy->getPackage(), u"CorvennaBuiltin");
        EXPECT_EQ(categoriesHolding(tmpl, legacy), schemaOrder()) << i;
    }
}

// Looks from the category's side and compares whole lists. An additional entry, a repeated one or
// a different order fails here, which the check of each class's categories would not notice.
TEST_F(DefaultContents, each_category_of_the_default_template_lists_the_builtin_storage_classes_in_order) {
    definitions->init();
    const vd::SoftwareComponentTemplate tmpl = definitions->getSoftwareComponentTemplates().front();
    const std::vector<ModelElement> all = definitions->getStorageClasses().snapshot();
    for (const meta::Property& property : dataCategoryProperties())
        EXPECT_EQ(configurationOf(tmpl, property)->getAllowableStorageClasses().snapshot(), all)
            << propertyName(property);
}

TEST_F(DefaultContents, a_new_storage_class_has_four_unstructured_implementations_and_all_categories) {
    // No init() comes first: creating a storage class through the definitions is enough to bring
    // the default template with it, as the next checks show.
    const auto sc = handle_cast<vd::StorageClass>(definitions->create(u"StorageClass", u"SC1"));
    ASSERT_TRUE(sc);
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    const vd::SoftwareComponentTemplate tmpl = definitions->getSoftwareComponentTemplates().front();
    expectFullTemplate(tmpl);
    const vd::MetaPackageVelmark_data& s = schema();
    // Collected so that the four can be compared with each other after the loop.
    std::vector<ModelElement> implementations;
    for (const meta::Property& property :
         {s.prop_StorageClass_ComponentSingleInstance, s.prop_StorageClass_ComponentMultiInstance,
          s.prop_StorageClass_SubcomponentSingleInstance, s.prop_StorageClass_SubcomponentMultiInstance}) {
        const ModelElement implementation = sc->getPropertyValue(property).getElement();
        EXPECT_TRUE(handle_cast<vd::UnstructuredImplementation>(implementation)) << property->getName8();
        EXPECT_EQ(implementation->container(), sc);
        implementations.push_back(implementation);
    }
    // Four implementations give six pairs. One shared object set in two slots would pass the type
    // and owner checks above but fails here.
    for (std::size_t i = 0; i < implementations.size(); ++i)
        for (std::size_t j = i + 1; j < implementations.size(); ++j)
            EXPECT_FALSE(implementations[i] == implementations[j]);
    EXPECT_EQ(categoriesHolding(tmpl, sc), schemaOrder());
    // Follows from the line above: the class is held by all signal and all parameter categories,
    // so both questions are answered with true.
    EXPECT_TRUE(sc->getAccessibleBySignals());
    EXPECT_TRUE(sc->getAccessibleByParameters());
    EXPECT_FALSE(sc->hasAccessMethod());
}

TEST_F(DefaultContents, a_storage_class_made_after_init_joins_the_builtin_ones_at_the_end_of_each_category) {
    definitions->init();
    const auto sc = handle_cast<vd::StorageClass>(definitions->create(u"StorageClass", u"SC1"));
    const vd::SoftwareComponentTemplate tmpl = definitions->getSoftwareComponentTemplates().front();
    for (const meta::Property& property : dataCategoryProperties()) {
        const auto& list = configurationOf(tmpl, property)->getAllowableStorageClasses();
        // Three built-in classes plus the new one, which must be last and so leaves the built-in
        // ones ahead of it.
        ASSERT_EQ(list.size(), 4u) << propertyName(property);
        EXPECT_EQ(list.back(), sc) << propertyName(property);
    }
}

// ---- the template made where one is missing ----

class WithoutTemplate : public Dictionary {
protected:
    // The fixture's helper adds the class straight to the list and makes no template, unlike
    // create() on the definitions. Tests below thus start with a storage class that has an owner
    // but no category to be in.
    vd::StorageClass sc = addStorageClass(u"SC");
};

// Serialises the whole container, so a comparison of two dumps also catches a changed property
// value, which leaves the number of elements the same.
std::u16string dumpOf(const vd::Container& container) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    return text;
}

// A read changes nothing, so it also answers on a frozen dictionary.
class WithoutTemplateReading : public WithoutTemplate, public ::testing::WithParamInterface<bool> {};

TEST_P(WithoutTemplateReading, reads_true_and_makes_nothing) {
    const std::size_t elements = model->elementCount();
    const std::u16string before = dumpOf(container);
    {
        // The optional holds the freeze in the frozen case and stays empty otherwise. It is
        // destroyed at the end of this block, before the dictionary is checked again.
        std::optional<decltype(model->freeze())> freezer;
        if (GetParam()) freezer.emplace(model->freeze());
        // With no template there are no lists to consult, and the answer is true. Once a template
        // exists its lists decide, so the same class can then read false.
        EXPECT_TRUE(sc->getAccessibleByParameters());
        EXPECT_TRUE(sc->getAccessibleBySignals());
        // Reading through reflection must give the same answer as the getters and likewise make
        // nothing.
        for (const meta::Property& property :
             {schema().prop_StorageClass_AccessibleByParameters, schema().prop_StorageClass_AccessibleBySignals})
            EXPECT_TRUE(sc->getPropertyValue(property).getValue<bool>()) << property->getName8();
    }
    EXPECT_TRUE(templateNames(definitions).empty());
    EXPECT_EQ(model->elementCount(), elements);
    EXPECT_EQ(dumpOf(container), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutTemplateReading, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "frozen" : "plain");
                         });

// The template a setter makes belongs to the write: reflection makes it too,
// and a caller's roll-back takes it away with the rest.
TEST_F(WithoutTemplate, the_template_a_setter_makes_is_part_of_its_write) {
    const std::u16string before = dumpOf(container);
    {
        // Nothing commits this transaction, so leaving the block undoes the template together with
        // the list entries the setter made.
        qe::zero::Transaction transaction = model->beginTransaction(true);
        sc->setAccessibleBySignals(true);
        ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    }
    EXPECT_TRUE(templateNames(definitions).empty());
    EXPECT_EQ(dumpOf(container), before);

    sc->setPropertyValue(schema().prop_StorageClass_AccessibleByParameters,
                         qe::zero::Value::createPrimitiveValue(true));
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    // These are the four parameter categories in schema order, which is why "GlobalParameters"
    // comes last here although it is second in the parameter list.
    EXPECT_EQ(categoriesHolding(definitions->getSoftwareComponentTemplates().front(), sc),
              (Names{"LocalParameters", "ParameterArguments", "ModelData", "GlobalParameters"}));
    // "ModelData" is a signal category as well and now holds the class, yet the answer is false:
    // one signal category out of eight is not enough.
    EXPECT_FALSE(sc->getAccessibleBySignals());
}

// The setters make the template first; then its lists tell.
struct SetCase {
    const char* name;
    bool signals;  // else parameters
    bool on;
};

class WithoutTemplateSetting : public WithoutTemplate, public ::testing::WithParamInterface<SetCase> {};

TEST_P(WithoutTemplateSetting, makes_the_template_first) {
    const SetCase& c = GetParam();
    // Each row calls one of the two setters, on a dictionary that has no template yet.
    c.signals ? sc->setAccessibleBySignals(c.on) : sc->setAccessibleByParameters(c.on);
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    expectFullTemplate(definitions->getSoftwareComponentTemplates().front());
    // Switching one group on leaves the other false, and the "off" rows give false for both,
    // because the new template does not list the class by itself. Before the call both would have
    // read true.
    EXPECT_EQ(sc->getAccessibleBySignals(), c.signals && c.on);
    EXPECT_EQ(sc->getAccessibleByParameters(), !c.signals && c.on);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutTemplateSetting,
                         ::testing::Values(SetCase{"signals_on", true, true}, SetCase{"signals_off", true, false},
                                           SetCase{"parameters_on", false, true},
                                           SetCase{"parameters_off", false, false}),
                         [](const ::testing::TestParamInfo<SetCase>& param) { return std::string(param.param.name); });

TEST_F(WithoutTemplate, a_refused_setter_makes_no_template) {
    // Gives all four implementations static initialisation, which is the condition under which the
    // setter refuses access by signals.
    for (const meta::Property& property :
         {schema().prop_StorageClass_ComponentSingleInstance, schema().prop_StorageClass_ComponentMultiInstance,
          schema().prop_StorageClass_SubcomponentSingleInstance, schema().prop_StorageClass_SubcomponentMultiInstance})
        handle_cast<vd::GroupImplementation>(sc->getPropertyValue(property).getElement())
            ->setDataInit(vd::DataInitEnum::Static);
    // Counted after the set-up, so the comparison at the end measures the refused call alone.
    const std::size_t elements = model->elementCount();
    velmark_test::expectMessage([&] { sc->setAccessibleBySignals(true); }, "CorvennaCoderApp:data",
                                "SignalConstraintCannotHaveStaticInit");
    // The refusal must leave no trace: neither a template made ahead of the check nor other new
    // elements.
    EXPECT_TRUE(templateNames(definitions).empty());
    EXPECT_EQ(model->elementCount(), elements);
}

TEST_F(WithoutTemplate, adding_makes_the_template_first) {
    vd::addToAllowableStorageClasses(sc, "Constants");
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    // The class lands in the named category alone. The template made on the way does not make it
    // allowable everywhere, as creating it through the definitions does.
    EXPECT_EQ(categoriesHolding(definitions->getSoftwareComponentTemplates().front(), sc), Names{"Constants"});
}

// The template is made even though the class cannot be in any of its lists, so this call can
// change a dictionary without removing anything.
TEST_F(WithoutTemplate, removing_makes_the_template_and_then_finds_nothing_to_remove) {
    vd::removeFromAllowableStorageClasses(sc, "Constants");
    ASSERT_EQ(templateNames(definitions), std::vector<std::u16string>{u"VELMARK"});
    EXPECT_TRUE(sc->getConfiguration().empty());
}

TEST_F(WithoutTemplate, a_copy_into_definitions_without_template_makes_one_there) {
    const vd::SoftwareComponentTemplate sourceTemplate = addTemplate();
    // The source needs a category of its own to hand on, and here its template already exists.
    vd::addToAllowableStorageClasses(sc, "Outports");
    Model targetModel = Model::create();
    const vd::Container targetContainer = vd::Container::create(targetModel);
    const vd::C_Definitions target = vd::C_Definitions::create(targetModel);
    targetContainer->setCDefinitions(target);
    // Added to the target's list by the fixture's helper, so the target definitions still have no
    // template when the copying starts.
    const vd::StorageClass copy = addStorageClass(target, u"SC");

    vd::copyCategoryAllowability(*sc.impl(), copy);

    ASSERT_EQ(templateNames(target), std::vector<std::u16string>{u"VELMARK"});
    EXPECT_EQ(categoriesHolding(target->getSoftwareComponentTemplates().front(), copy), Names{"Outports"});
}

TEST_F(WithoutTemplate, a_source_without_template_still_makes_the_targets_but_gives_nothing) {
    const vd::MemorySection source = vd::MemorySection::create(model);
    // The source has an owner, so what is missing is just a template there, and not the
    // definitions themselves.
    definitions->getMemorySectionsMutable().add(source);
    Model targetModel = Model::create();
    const vd::Container targetContainer = vd::Container::create(targetModel);
    const vd::C_Definitions target = vd::C_Definitions::create(targetModel);
    targetContainer->setCDefinitions(target);
    const vd::MemorySection copy = vd::MemorySection::create(targetModel);
    target->getMemorySectionsMutable().add(copy);

    vd::copyCategoryAllowability(*source.impl(), copy);

    // The two sides are treated differently: the target is written to and gets its template, while
    // the source is just read and stays without one. With no source categories to follow, the copy
    // ends up in none.
    EXPECT_EQ(templateNames(target), std::vector<std::u16string>{u"VELMARK"});
    EXPECT_TRUE(templateNames(definitions).empty());
    EXPECT_TRUE(copy->getConfiguration().empty());
}

}  // namespace
