// The collection and builder factories that the schema registers per type.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/Enumerations.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace qe::zero;
namespace vd = velmark::data;

// Asks the schema's meta types for collections and builders and checks what comes back. The first
// test pairs owners with properties whose flags differ and identifies each collection by
// dynamic_cast to the expected template. The other two go through instantiateBuilder: one walks
// the types of pkg_data, the other feeds a single builder by reflection. Each test creates its own
// Model, while the schema is one shared instance, reached through this function.
const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// The caller owns the result and has to keep it alive for as long as it uses the raw pointer that
// dynamic_cast gives.
std::unique_ptr<AbstractOwnedCollection> collectionFor(const meta::Type& type, const ModelElement& owner,
                                                       const meta::Property& property) {
    return type->createCollection(owner, property);
}

TEST(TypeFactories, element_collection_follows_the_ordered_and_unique_flags) {
    Model model = Model::create();
    const vd::C_Definitions owner = vd::C_Definitions::create(model);
    const auto sequence = collectionFor(schema().cls_StorageClass, owner, schema().prop_C_Definitions_StorageClasses);
    ASSERT_TRUE(sequence);
    auto* typed = dynamic_cast<ElementSequence<vd::StorageClass>*>(sequence.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->isUnique());
    EXPECT_TRUE(typed->isSequenceInterface());
    // The collection reports its owner as an implementation object, not as a handle, hence the
    // comparison with impl().
    EXPECT_EQ(typed->getOwnerImpl(), owner.impl());
    EXPECT_EQ(typed->getProperty(), schema().prop_C_Definitions_StorageClasses);
    EXPECT_TRUE(typed->empty());

    const vd::StorageClass sc = vd::StorageClass::create(model);
    const auto set = collectionFor(schema().cls_MetaPropertyInfo, sc, schema().prop_StorageClass_propInfo);
    ASSERT_TRUE(set);
    EXPECT_NE(dynamic_cast<UnorderedElementSet<vd::MetaPropertyInfo>*>(set.get()), nullptr);

    const vd::Container container = vd::Container::create(model);
    const auto notUnique =
        collectionFor(schema().cls_AbstractDefinitions, container, schema().prop_Container_Definitions);
    auto* definitions = dynamic_cast<ElementSequence<vd::AbstractDefinitions>*>(notUnique.get());
    ASSERT_NE(definitions, nullptr);
    // A property that allows duplicates still gives an ElementSequence; the uniqueness flag is
    // what differs from the first collection.
    EXPECT_FALSE(definitions->isUnique());
}

TEST(TypeFactories, only_concrete_classes_have_a_builder) {
    Model model = Model::create();
    const vd::MetaPackageVelmark_data& s = schema();
    // Three classes, an enumeration and a datatype: for each of them a null factory is the sign
    // that no builder exists.
    const std::vector<const meta::Type*> unbuildable = {&s.cls_CoderDataEntry, &s.cls_GroupImplementation,
                                                        &s.cls_AbstractDefinitions, &s.enum_StatusEnum,
                                                        &s.dt_DisplayNameInfo};
    for (const meta::Type* type : unbuildable) {
        EXPECT_EQ((*type)->getBuilderFactory(), nullptr) << (*type)->getQualifiedName();
    }
    int concrete = 0;
    for (const meta::Type& type : s.pkg_data->getTypes()) {
        // Types that are not classes give an empty handle here, so the test of c has to come
        // before isAbstract() is called on it.
        const meta::Class c = meta::Class::cast(type);
        if (!c || c->isAbstract()) continue;
        ++concrete;
        const std::unique_ptr<ModelElement::Builder> builder = c->instantiateBuilder(model);
        ASSERT_TRUE(builder) << c->getQualifiedName();
        EXPECT_EQ(builder->getMetaClass(), c);
        EXPECT_EQ(builder->getModel(), model);
        // Stored indices count from 0, so the mask needs one position more than the highest index:
        // a highest index of 4 would mean 5 positions.
        EXPECT_EQ(builder->getMask().size(), c->getHighestStoredIndex() + 1);
    }
    // Without this count the loop would also pass if it skipped every type. Adding or removing a
    // concrete class in pkg_data changes the number.
    EXPECT_EQ(concrete, 24);
}

TEST(TypeFactories, api_builder_hands_every_property_to_the_framework) {
    Model model = Model::create();
    const std::unique_ptr<ModelElement::Builder> builder = schema().cls_api->instantiateBuilder(model);
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->setOrAdd(schema().prop_Container_ID, Value::createPrimitiveValue(u"x")), -1);
    std::unique_ptr<ModelElement::Builder> child = std::make_unique<vd::C_Definitions::Builder>(model);
    // The pointer is passed without std::move so that it can be inspected after the call. The -1
    // here matches the one for the ID above, although one is a value and the other a child
    // builder.
    EXPECT_EQ(builder->setOrAdd(schema().prop_Container_CDefinitions, child), -1);
    EXPECT_TRUE(child) << "a builder that is not taken stays with the caller";
    EXPECT_TRUE(builder->getMask().none());
    // Creation does not depend on a property having been taken: the mask is still empty, and an
    // element of the class comes out all the same.
    const ModelElement element = builder->create();
    EXPECT_TRUE(element);
    EXPECT_EQ(element->getMetaClass(), schema().cls_api);
}

}  // namespace
