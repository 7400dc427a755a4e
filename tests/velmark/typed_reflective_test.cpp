// Typed and reflective access agree on shared fixtures; operations are reached
// through their invokers; keyed records keep their maps in step.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace qe::zero;
namespace vd = velmark::data;

const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// One fixture of each of four classes, with elements to point at.
class SharedFixture : public ::testing::Test {
public:
    Model model = Model::create();
    vd::Container container = vd::Container::create(model);
    vd::StorageClass storageClass = vd::StorageClass::create(model);
    vd::MemorySection section = vd::MemorySection::create(model);
    vd::AccessMethod method = vd::AccessMethod::create(model);
    vd::UnstructuredImplementation impl = vd::UnstructuredImplementation::create(model);
};

struct Case {
    const char* what;
    std::function<ModelElement(SharedFixture&)> element;
    const meta::Property* property;
    std::function<void(SharedFixture&)> setTyped;     // puts a non-default value through the typed setter
    std::function<Value(SharedFixture&)> typedValue;  // the typed getter's answer, as a value
    Value other;                                      // a different value for the reflective write
};

#define FIXTURE(member) [](SharedFixture& f) { return ModelElement(f.member); }

template <class E>
Value enumValue(const meta::Enum& type, E value) {
    return Value::createEnumValue(type, static_cast<std::int32_t>(value));
}

std::vector<Case> cases() {
    const vd::MetaPackageVelmark_data& s = schema();
    return {
        {"Container.context", FIXTURE(container), &s.prop_Container_context,
         [](SharedFixture& x) { x.container->setContext("dictionary"); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.container->getContext()); },
         Value::createPrimitiveValue("model")},
        {"Container.ID", FIXTURE(container), &s.prop_Container_ID, [](SharedFixture& x) { x.container->setID(u"id"); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.container->getID()); },
         Value::createPrimitiveValue(u"other")},
        {"Container.Status", FIXTURE(container), &s.prop_Container_Status,
         [](SharedFixture& x) { x.container->setStatus(vd::StatusEnum::Pasting); },
         [](SharedFixture& x) { return enumValue(schema().enum_StatusEnum, x.container->getStatus()); },
         enumValue(s.enum_StatusEnum, vd::StatusEnum::Initializing)},
        {"Container.useDisplayNameCacheDuringCodegen", FIXTURE(container),
         &s.prop_Container_useDisplayNameCacheDuringCodegen,
         [](SharedFixture& x) { x.container->setUseDisplayNameCacheDuringCodegen(true); },
         [](SharedFixture& x) {
             return Value::createPrimitiveValue(x.container->getUseDisplayNameCacheDuringCodegen());
         },
         Value::createPrimitiveValue(false)},
        {"StorageClass.Name", FIXTURE(storageClass), &s.prop_CoderDataNamedEntry_Name,
         [](SharedFixture& x) { x.storageClass->setName(u"ExportedGlobal"); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.storageClass->getName()); },
         Value::createPrimitiveValue(u"ImportedGlobal")},
        {"StorageClass.DataAccessType", FIXTURE(storageClass), &s.prop_StorageClass_DataAccessType,
         [](SharedFixture& x) { x.storageClass->setDataAccessType(vd::DataAccessTypeEnum::Pointer); },
         [](SharedFixture& x) {
             return enumValue(schema().enum_DataAccessTypeEnum, x.storageClass->getDataAccessType());
         },
         enumValue(s.enum_DataAccessTypeEnum, vd::DataAccessTypeEnum::Direct)},
        {"StorageClass.MemorySection", FIXTURE(storageClass), &s.prop_StorageClass_MemorySection,
         [](SharedFixture& x) { x.storageClass->setMemorySection(x.section); },
         [](SharedFixture& x) { return Value::createElementValue(x.storageClass->getMemorySection()); },
         Value::createEmptyElementValue(s.cls_MemorySection)},
        {"StorageClass.ComponentSingleInstance", FIXTURE(storageClass), &s.prop_StorageClass_ComponentSingleInstance,
         [](SharedFixture& x) { x.storageClass->setComponentSingleInstance(x.impl); },
         [](SharedFixture& x) { return Value::createElementValue(x.storageClass->getComponentSingleInstance()); },
         Value::createEmptyElementValue(s.cls_GroupImplementation)},
        {"StorageClass.AccessMethod", FIXTURE(storageClass), &s.prop_StorageClass_AccessMethod,
         [](SharedFixture& x) { x.storageClass->setAccessMethod(x.method); },
         [](SharedFixture& x) { return Value::createElementValue(x.storageClass->getAccessMethod()); },
         Value::createEmptyElementValue(s.cls_AccessMethod)},
        {"MemorySection.Alignment", FIXTURE(section), &s.prop_MemorySection_Alignment,
         [](SharedFixture& x) { x.section->setAlignment(16); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.section->getAlignment()); },
         Value::createPrimitiveValue(std::uint32_t{32})},
        {"AccessMethod.IsMacro", FIXTURE(method), &s.prop_AccessMethod_IsMacro,
         [](SharedFixture& x) { x.method->setIsMacro(true); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.method->getIsMacro()); },
         Value::createPrimitiveValue(false)},
        {"GroupImplementation.HeaderFile", FIXTURE(impl), &s.prop_GroupImplementation_HeaderFile,
         [](SharedFixture& x) { x.impl->setHeaderFile(u"$N_data.h"); },
         [](SharedFixture& x) { return Value::createPrimitiveValue(x.impl->getHeaderFile()); },
         Value::createPrimitiveValue(u"$R_data.h")},
    };
}

TEST_F(SharedFixture, typed_writes_read_back_through_reflection_and_reflective_writes_through_typed_getters) {
    for (const Case& c : cases()) {
        const ModelElement e = c.element(*this);
        EXPECT_EQ(e->getPropertyValue(*c.property), c.typedValue(*this)) << c.what << " before";
        c.setTyped(*this);
        EXPECT_EQ(e->getPropertyValue(*c.property), c.typedValue(*this)) << c.what << " after the typed write";
        e->setPropertyValue(*c.property, c.other);
        EXPECT_EQ(c.typedValue(*this), c.other) << c.what << " after the reflective write";
        EXPECT_TRUE(e->hasPropertyValue(*c.property) || !c.other) << c.what;
    }
}

TEST_F(SharedFixture, containments_set_typed_or_by_reflection_make_the_same_container) {
    storageClass->setComponentSingleInstance(impl);
    EXPECT_EQ(impl->container(), storageClass);
    EXPECT_EQ(impl->containmentFeature(), schema().prop_StorageClass_ComponentSingleInstance);
    // Moving it to another slot takes it out of the first.
    storageClass->setPropertyValue(schema().prop_StorageClass_ComponentMultiInstance, Value::createElementValue(impl));
    EXPECT_FALSE(storageClass->hasComponentSingleInstance());
    EXPECT_EQ(storageClass->getComponentMultiInstance(), impl);
    EXPECT_EQ(impl->containmentFeature(), schema().prop_StorageClass_ComponentMultiInstance);
    // Replacing it leaves the old implementation in the model without container.
    const vd::UnstructuredImplementation next = vd::UnstructuredImplementation::create(model);
    storageClass->setComponentMultiInstance(next);
    EXPECT_TRUE(impl);
    EXPECT_TRUE(impl->isTopLevel());
    // An access method names its storage class as owner.
    storageClass->setAccessMethod(method);
    EXPECT_EQ(method->getOwner(), storageClass);
    const vd::AccessMethod second = vd::AccessMethod::create(model);
    storageClass->setAccessMethod(second);
    EXPECT_FALSE(method->hasOwner());
    EXPECT_EQ(second->getOwner(), storageClass);
}

// A one-way reference may point into another model (as into a referenced
// dictionary); containment stays within one model.
TEST_F(SharedFixture, elements_of_another_model_are_referred_to_one_way_but_never_contained) {
    Model other = Model::create();
    const vd::MemorySection foreign = vd::MemorySection::create(other);
    storageClass->setMemorySection(foreign);
    EXPECT_EQ(ModelElement(storageClass->getMemorySection()), ModelElement(foreign));

    const vd::UnstructuredImplementation foreignImpl = vd::UnstructuredImplementation::create(other);
    const vd::GroupImplementation held = storageClass->getComponentSingleInstance();
    velmark_test::expectFramework([&] { storageClass->setComponentSingleInstance(foreignImpl); }, "IncompatibleModel",
                                  {u"ComponentSingleInstance"});
    EXPECT_EQ(ModelElement(storageClass->getComponentSingleInstance()), ModelElement(held));
}

TEST_F(SharedFixture, abstract_section_operation_is_answered_by_each_concrete_class) {
    struct Expected {
        ModelElement element;
        std::string section;
    };
    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    const std::vector<Expected> expected = {{container, "Coder_Data"},
                                            {defs, "Coder_Data"},
                                            {storageClass, "Coder_Data.StorageClasses"},
                                            {impl, "Coder_Data.StorageClasses"},
                                            {section, "Coder_Data.MemorySections"},
                                            {method, "Coder_Data.AccessMethods"}};
    for (const Expected& e : expected) {
        const Value v = e.element->invoke(schema().op_CoderDataEntry_getSection, {});
        EXPECT_EQ(v.getValue<std::string>(), e.section) << e.element->getMetaClass()->getQualifiedName();
    }
}

TEST_F(SharedFixture, record_operations_compare_names_exactly) {
    const vd::ReferenceContainerInfo a = vd::ReferenceContainerInfo::create(model);
    const vd::ReferenceContainerInfo b = vd::ReferenceContainerInfo::create(model);
    a->setName(u"Corvenna");
    b->setName(u"Corvenna");
    container->getReferencedContainersMutable().add(a);
    EXPECT_TRUE(a->isEqual(b));
    b->setName(u"corvenna");
    EXPECT_FALSE(
        a->invoke(schema().op_ReferenceContainerInfo_isEqual, {Value::createElementValue(b)}).getValue<bool>());
}

TEST_F(SharedFixture, renaming_a_keyed_record_moves_it_in_its_map_or_is_refused) {
    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    auto make = [&](const char* name) {
        vd::PackageChecksum::Builder b;
        b.doSetPackageName(name);
        return defs->createIntoPackageChecksums(vd::PackageChecksum::BuilderWrapper(b));
    };
    const vd::PackageChecksum a = make("A");
    const vd::PackageChecksum b = make("B");
    EXPECT_EQ(defs->getPackageChecksums().lookup("A"), a);
    velmark_test::expectFramework([&] { a->setPackageName("B"); }, "UniquenessConstraint");
    EXPECT_EQ(a->getPackageName(), "A");
    EXPECT_EQ(defs->getPackageChecksums().lookup("B"), b);
    a->setPackageName("C");
    EXPECT_FALSE(defs->getPackageChecksums().lookup("A"));
    EXPECT_EQ(defs->getPackageChecksums().lookup("C"), a);
    EXPECT_EQ(a->container(), defs);
    velmark_test::expectFramework([&] { make("B"); }, "UniquenessConstraint");
    EXPECT_EQ(defs->getPackageChecksums().size(), 2u);
    // A record in no map takes any name.
    const vd::PackageChecksum loose = vd::PackageChecksum::create(model);
    loose->setPackageName("B");
    EXPECT_EQ(loose->getPackageName(), "B");
}

TEST_F(SharedFixture, undo_record_drops_a_property_changed_back_but_keeps_a_collection_of_two) {
    std::unique_ptr<ModelElement::Impl::Storage> record = container->createStorage();
    container->copyValue(*record, 1);
    record->setMark(1);
    container->setContext("dictionary");
    record->revertUnchanged(*container.impl());
    EXPECT_TRUE(record->hasMark(1));
    EXPECT_EQ(record->getOldValue(schema().prop_Container_context, ModelElement::Impl::PUBLIC_ACCESS),
              Value::createPrimitiveValue("none"));
    container->setContext("none");
    record->revertUnchanged(*container.impl());
    EXPECT_FALSE(record->hasMark(1));

    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    const vd::StorageClass other = vd::StorageClass::create(model);
    defs->getStorageClassesMutable().add(storageClass);
    defs->getStorageClassesMutable().add(other);
    std::unique_ptr<ModelElement::Impl::Storage> defsRecord = defs->createStorage();
    defs->copyValue(*defsRecord, 3);
    defsRecord->setMark(3);
    defsRecord->revertUnchanged(*defs.impl());
    EXPECT_TRUE(defsRecord->hasMark(3)) << "two elements always count as changed";
    const Value old =
        defsRecord->getOldValue(schema().prop_C_Definitions_StorageClasses, ModelElement::Impl::PUBLIC_ACCESS);
    ASSERT_NE(old.getCollection(), nullptr);
    EXPECT_EQ(old.getCollection()->size(), 2u);
    // An empty collection is recorded as nothing and reads back empty.
    defs->copyValue(*defsRecord, 2);
    defsRecord->setMark(2);
    defsRecord->revertUnchanged(*defs.impl());
    EXPECT_FALSE(defsRecord->hasMark(2));
}

TEST_F(SharedFixture, destroying_a_referenced_entry_cuts_the_references_to_it_and_roll_back_restores_them) {
    const vd::DataConfiguration configuration = vd::DataConfiguration::create(model);
    storageClass->setMemorySection(section);
    storageClass->getConfigurationMutable().add(configuration);
    ASSERT_EQ(configuration->getAllowableStorageClasses().size(), 1u);
    {
        Transaction t = model->beginTransaction();
        storageClass->destroy();
        EXPECT_TRUE(configuration->getAllowableStorageClasses().empty());
        EXPECT_TRUE(section) << "a reference does not own";
        t.rollBack();
    }
    EXPECT_TRUE(storageClass);
    EXPECT_EQ(storageClass->getMemorySection(), section);
    ASSERT_EQ(configuration->getAllowableStorageClasses().size(), 1u);
    EXPECT_EQ(configuration->getAllowableStorageClasses()[0], storageClass);
    ASSERT_EQ(storageClass->getConfiguration().size(), 1u);
}

}  // namespace
