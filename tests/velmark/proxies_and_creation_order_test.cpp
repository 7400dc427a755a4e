// Proxies held by single references, and the order in which builders create children.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace qe::zero;
namespace vd = velmark::data;

const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

class ProxyTest : public ::testing::Test {
protected:
    Model model = Model::create();
    vd::StorageClass storageClass = vd::StorageClass::create(model);
    vd::MemorySection section = vd::MemorySection::create(model);
    ModelElement proxy = model->createProxy(schema().cls_MemorySection, section->identifier());

    void resolveTo(const ModelElement& target) {
        model->setProxyResolver([target](const ModelElement&, const ModelElement&) { return target; });
    }
};

TEST_F(ProxyTest, raw_read_gives_the_held_proxy_and_a_plain_read_resolves_it_in_place) {
    ASSERT_TRUE(proxy->isProxy());
    storageClass->setMemorySection(handle_cast<vd::MemorySection>(proxy));
    resolveTo(section);
    const meta::Property& p = schema().prop_StorageClass_MemorySection;
    EXPECT_EQ(storageClass->getPropertyValue(p, ModelElement::Impl::NO_PROXY_RESOLVE).getElement(), proxy);
    EXPECT_EQ(storageClass->getPropertyValue(p, ModelElement::Impl::IN_MEMORY_ONLY).getElement(), proxy);
    EXPECT_EQ(storageClass->getPropertyValue(p).getElement(), section);
    // The resolved element replaced the proxy in the field.
    EXPECT_EQ(storageClass->getPropertyValue(p, ModelElement::Impl::NO_PROXY_RESOLVE).getElement(), section);
}

TEST_F(ProxyTest, unresolvable_proxy_stays_in_the_field) {
    storageClass->setMemorySection(handle_cast<vd::MemorySection>(proxy));
    resolveTo(ModelElement());
    EXPECT_EQ(storageClass->getMemorySection(), proxy);
    EXPECT_TRUE(storageClass->hasMemorySection());
}

TEST_F(ProxyTest, raw_reflective_write_replaces_a_held_proxy_by_the_element) {
    storageClass->setMemorySection(handle_cast<vd::MemorySection>(proxy));
    storageClass->setPropertyValue(schema().prop_StorageClass_MemorySection, Value::createElementValue(section),
                                   ModelElement::Impl::NO_PROXY_RESOLVE);
    EXPECT_EQ(
        storageClass->getPropertyValue(schema().prop_StorageClass_MemorySection, ModelElement::Impl::NO_PROXY_RESOLVE)
            .getElement(),
        section);
}

TEST_F(ProxyTest, reference_to_a_destroyed_element_of_the_same_model_reads_as_that_element) {
    storageClass->setMemorySection(section);
    section->destroy();
    const vd::MemorySection held = storageClass->getMemorySection();
    EXPECT_FALSE(held.isNull());
    EXPECT_FALSE(held);
}

TEST_F(ProxyTest, proxy_element_refuses_setters_and_collection_reads_even_for_the_current_value) {
    const vd::StorageClass proxyClass =
        handle_cast<vd::StorageClass>(model->createProxy(schema().cls_StorageClass, storageClass->identifier()));
    ASSERT_TRUE(proxyClass);
    velmark_test::expectFramework([&] { proxyClass->setDescription(u""); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { proxyClass->setPreserveDimensions(false); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { proxyClass->getConfiguration(); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { proxyClass->getPropInfoMutable(); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { proxyClass->setOwner(vd::C_Definitions()); }, "CannotModifyProxy");
}

TEST(CreationOrder, definitions_builder_creates_templates_before_storage_classes_each_in_order) {
    Model model = Model::create();
    vd::C_Definitions::Builder builder(model);
    for (int i = 0; i < 2; ++i)
        builder.doAddSoftwareComponentTemplates(std::make_unique<vd::SoftwareComponentTemplate::Builder>());
    // Added in the other order to the builder: storage classes still come after the templates.
    std::unique_ptr<ModelElement::Builder> sc1 = std::make_unique<vd::StorageClass::Builder>();
    std::unique_ptr<ModelElement::Builder> sc2 = std::make_unique<vd::StorageClass::Builder>();
    builder.setOrAdd(schema().prop_C_Definitions_StorageClasses, sc1);
    builder.setOrAdd(schema().prop_C_Definitions_StorageClasses, sc2);
    const vd::C_Definitions defs = handle_cast<vd::C_Definitions>(builder.create());
    const std::vector<ModelElement> all = model->getAllElements();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], defs);
    EXPECT_EQ(all[1], defs->getSoftwareComponentTemplates()[0]);
    EXPECT_EQ(all[2], defs->getSoftwareComponentTemplates()[1]);
    EXPECT_EQ(all[3], defs->getStorageClasses()[0]);
    EXPECT_EQ(all[4], defs->getStorageClasses()[1]);
    for (const vd::AbstractStorageClass& sc : defs->getStorageClasses()) EXPECT_EQ(sc->getOwner(), defs);
}

TEST(CreationOrder, storage_class_builder_creates_the_access_method_then_the_four_implementations) {
    Model model = Model::create();
    vd::StorageClass::Builder builder(model);
    builder.doSetSubcomponentMultiInstance(std::make_unique<vd::UnstructuredImplementation::Builder>());
    builder.doSetComponentSingleInstance(std::make_unique<vd::StructuredImplementation::Builder>());
    builder.doSetSubcomponentSingleInstance(std::make_unique<vd::UnstructuredImplementation::Builder>());
    builder.doSetComponentMultiInstance(std::make_unique<vd::UnstructuredImplementation::Builder>());
    builder.doSetAccessMethod(std::make_unique<vd::AccessMethod::Builder>());
    const vd::StorageClass sc = handle_cast<vd::StorageClass>(builder.create());
    const std::vector<ModelElement> all = model->getAllElements();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], sc);
    EXPECT_EQ(all[1], sc->getAccessMethod());
    EXPECT_EQ(all[2], sc->getComponentSingleInstance());
    EXPECT_EQ(all[3], sc->getComponentMultiInstance());
    EXPECT_EQ(all[4], sc->getSubcomponentSingleInstance());
    EXPECT_EQ(all[5], sc->getSubcomponentMultiInstance());
    EXPECT_EQ(sc->getAccessMethod()->getOwner(), sc);
    EXPECT_EQ(sc->getComponentSingleInstance()->getMetaClass(), schema().cls_StructuredImplementation);
    EXPECT_EQ(sc->getComponentSingleInstance()->container(), sc);
}

TEST(CreationOrder, builder_on_which_nothing_was_set_gives_the_defaults_and_no_children) {
    Model model = Model::create();
    vd::StorageClass::Builder builder(model);
    const vd::StorageClass sc = handle_cast<vd::StorageClass>(builder.create());
    EXPECT_FALSE(sc->getPreserveDimensions());
    EXPECT_FALSE(sc->getIsPolymorphic());
    EXPECT_EQ(sc->getDataAccessType(), vd::DataAccessTypeEnum::Direct);
    EXPECT_FALSE(sc->hasAccessMethod());
    EXPECT_FALSE(sc->hasComponentSingleInstance());
    EXPECT_FALSE(sc->hasPropInfo());
    EXPECT_EQ(model->elementCount(), 1u);
    // Derived properties have a value whatever the implementations hold.
    EXPECT_TRUE(sc->hasPropertyValue(schema().prop_StorageClass_StorageType));
}

TEST(CreationOrder, builder_references_are_set_with_their_opposites_once_the_element_exists) {
    Model model = Model::create();
    const vd::MemorySection section = vd::MemorySection::create(model);
    const vd::DataConfiguration configuration = vd::DataConfiguration::create(model);
    vd::StorageClass::Builder builder(model);
    builder.doSetMemorySection(section);
    EXPECT_EQ(
        builder.setOrAdd(schema().prop_AbstractStorageClass_configuration, Value::createElementValue(configuration)),
        4);
    const vd::StorageClass sc = handle_cast<vd::StorageClass>(builder.create());
    EXPECT_EQ(sc->getMemorySection(), section);
    ASSERT_EQ(sc->getConfiguration().size(), 1u);
    EXPECT_EQ(sc->getConfiguration()[0], configuration);
    ASSERT_EQ(configuration->getAllowableStorageClasses().size(), 1u);
    EXPECT_EQ(configuration->getAllowableStorageClasses()[0], sc);
    // Taking it out on one side takes it out on the other.
    configuration->getAllowableStorageClassesMutable().remove(sc);
    EXPECT_TRUE(sc->getConfiguration().empty());
}

}  // namespace
