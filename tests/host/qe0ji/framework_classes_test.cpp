// The framework's own classes: the package "qe.zero", models and
// meta-classes as objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_package.hpp"
#include "ozal/Environment.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
using qe0test::Root;

TEST(BridgeFrameworkClasses, package_holds_the_root_the_model_the_meta_class_and_the_collections) {
    ji::registerFrameworkClasses();
    ji::registerFrameworkClasses();  // a second call adds nothing
    ozal::Environment& env = ozal::Environment::get();
    // Comparing vectors fixes the order of the classes as well as their names, so a class added or
    // moved in the registration has to be changed here too.
    EXPECT_EQ(env.classesOf("qe.zero"),
              (std::vector<std::string>{"qe.zero.ModelElement", "qe.zero.Model", "qe.zero.Set", "qe.zero.Sequence",
                                        "qe.zero.Map", "qe.zero.Multimap", "qe.zero.PrimitiveSet",
                                        "qe.zero.PrimitiveSequence", "qe.zero.PrimitiveAssociativeCollection"}));
    // The meta-class is listed under its own package and is absent from the list above, so
    // classesOf does not descend into sub-packages.
    EXPECT_EQ(env.classesOf("qe.zero.meta"), std::vector<std::string>{"qe.zero.meta.Class"});
    const ozal::ClassView root = env.describe(ji::kModelElementClass);
    EXPECT_TRUE(root.isAbstract);
    EXPECT_TRUE(root.isHandle);
    EXPECT_FALSE(env.describe(ji::kModelClass).isAbstract);
}

TEST(BridgeFrameworkClasses, model_has_one_object_and_is_read_back_only_from_it) {
    const qe::zero::Model model = qe::zero::Model::create();
    const zy::ArrayPtr a = ji::toArray(model);
    const zy::ArrayPtr b = ji::toArray(model);
    EXPECT_EQ(zy::className(*a), ji::kModelClass);
    // The two calls give separate arrays whose first slot holds the same object, so identity is
    // compared on the element, not on the array.
    EXPECT_EQ(zy::objectAt(*a, 0), zy::objectAt(*b, 0));
    EXPECT_EQ(ji::extractModel(*a), model);

    bridge_test::ensureRegistered();
    const zy::ArrayPtr element = ozal::factory::Marshal<Root>::toArray(Root::create(model));
    // The last entry comes from an empty Model handle: it can be turned into an array, but no
    // model is read back from it.
    const zy::ArrayPtr others[] = {zy::number(1), zy::emptyDouble(), zy::utf8("model"), ji::toArray(qe::zero::Model())};
    // The element lives in this very model, yet its object does not stand for the model.
    EXPECT_FALSE(ji::extractModel(*element));
    for (const zy::ArrayPtr& other : others) EXPECT_FALSE(ji::extractModel(*other));
}

TEST(BridgeFrameworkClasses, meta_class_object_is_the_one_object_of_the_meta_class_element) {
    bridge_test::ensureRegistered();
    const qe::zero::meta::Class rootClass = Root::metaClass();
    const zy::ArrayPtr object = ji::toArray(rootClass);
    EXPECT_EQ(zy::className(*object), ji::kMetaClassClass);
    EXPECT_EQ(ji::extractMetaClass(*object), rootClass);
    // The meta-class is an element too: announced as one, it has the same object.
    EXPECT_EQ(ji::announceElement(rootClass.toElement()).get(), zy::objectAt(*object, 0));
    // An instance of Root is not taken for its class: extractMetaClass gives an empty handle and
    // does not go on to the instance's meta-class.
    EXPECT_FALSE(ji::extractMetaClass(*ozal::factory::Marshal<Root>::toArray(Root::create(qe::zero::Model::create()))));
    // An empty handle becomes an empty array.
    EXPECT_TRUE(zyIsEmpty(ji::toArray(qe::zero::meta::Class()).get()));
}

}  // namespace
