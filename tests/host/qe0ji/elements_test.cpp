// Elements through the class system: one object per element, selves,
// element values, lists and collections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageExpectations.hpp"
#include "bridge_package.hpp"
#include "ozal/Binding.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
namespace f = ozal::factory;
using qe0test::Item;
using qe0test::Root;
using velmark_test::expectFramework;
using velmark_test::expectMessage;

// The members are initialized before SetUp runs, so they must not need the registered classes; the
// tests look those up later. The model is declared ahead of the root because the root is created
// in it.
class BridgeElements : public ::testing::Test {
protected:
    void SetUp() override { bridge_test::ensureRegistered(); }

    ozal::Environment& env = ozal::Environment::get();
    ozal::BindingRegistry& registry = ozal::BindingRegistry::getInstance();
    qe::zero::Model model = qe::zero::Model::create();
    Root root = Root::create(model);
};

TEST_F(BridgeElements, element_has_one_object_until_its_last_holder_lets_go) {
    // The registry is shared by the whole process, so the test compares with the size at its start
    // rather than with a fixed number.
    const std::size_t before = registry.size();
    zy::ArrayPtr a = f::Marshal<Root>::toArray(root);
    zy::ArrayPtr b = f::Marshal<Root>::toArray(root);
    EXPECT_EQ(zy::className(*a), "qe0test.core.Root");
    // Two arrays, one object: converting an element again finds the object that is already bound
    // to it.
    EXPECT_EQ(zy::objectAt(*a, 0), zy::objectAt(*b, 0));
    EXPECT_EQ(registry.size(), before + 1);
    a.reset();
    b.reset();
    // Releasing the last array drops the registry entry only. The element itself lives on, held by
    // the fixture's model and handle.
    EXPECT_EQ(registry.size(), before);
    EXPECT_TRUE(static_cast<bool>(root));
    EXPECT_EQ(root->getModel(), model);
}

TEST_F(BridgeElements, element_is_announced_under_its_most_derived_class_whatever_is_declared) {
    // The class passed in is the declared one, here the base of all elements; the array must still
    // carry the class of the element itself.
    const zy::ArrayPtr a = ji::elementToArray(root, ozal::ClassName::intern(ji::kModelElementClass));
    EXPECT_EQ(zy::className(*a), "qe0test.core.Root");
    EXPECT_EQ(f::Marshal<Root>::fromArray(*a), root);
    // Read back under its root class too, through the superclass chain.
    EXPECT_EQ(ji::elementFromArray(*a, ozal::ClassName::intern(ji::kModelElementClass)), root);
}

TEST_F(BridgeElements, constructor_binds_the_object_the_environment_made) {
    const zy::ArrayPtr m = ji::toArray(model);
    const zy::ArrayPtr made = env.construct("qe0test.core.Root", {m.get()});
    const Root r = f::Marshal<Root>::fromArray(*made);
    ASSERT_TRUE(static_cast<bool>(r));
    EXPECT_EQ(r->getModel(), model);
    // Converting the new root must lead to the object that construct returned, which shows that
    // the constructor bound it and made no second one.
    EXPECT_EQ(zy::objectAt(*f::Marshal<Root>::toArray(r), 0), zy::objectAt(*made, 0));

    // A valid bridged object, but not a model: the constructor has to refuse it by its own
    // message.
    const zy::ArrayPtr notAModel = f::Marshal<Root>::toArray(root);
    expectFramework([&] { env.construct("qe0test.core.Root", {notAModel.get()}); }, "CannotCreateWithoutModel");
}

TEST_F(BridgeElements, element_property_gives_the_elements_one_object_or_an_empty_array_of_its_class) {
    const zy::ArrayPtr self = f::Marshal<Root>::toArray(root);
    const zy::ArrayPtr unset = env.get(*self, "Child");
    // An unset child is an empty array that still has the class Item, so callers can tell what the
    // property would hold.
    EXPECT_TRUE(zyIsEmpty(unset.get()));
    EXPECT_EQ(zy::className(*unset), "qe0test.core.Item");

    const Item item = Item::create(model);
    const zy::ArrayPtr itemObject = f::Marshal<Item>::toArray(item);
    env.set(*self, "Child", *itemObject);
    EXPECT_EQ(root->getChild(), item);
    EXPECT_EQ(zy::objectAt(*env.get(*self, "Child"), 0), zy::objectAt(*itemObject, 0));
    // Takes the other way out, through the method instead of the property getter, and must reach
    // the same object.
    EXPECT_EQ(zy::objectAt(*env.call("sameChild", {self.get()}).at(0), 0), zy::objectAt(*itemObject, 0));

    // An empty double stands for "no element" and clears the property, although it is not of class
    // Item.
    env.set(*self, "Child", *zy::emptyDouble());
    EXPECT_TRUE(root->getChild().isNull());
}

TEST_F(BridgeElements, element_property_refuses_a_value_that_is_no_object_of_its_class) {
    const zy::ArrayPtr self = f::Marshal<Root>::toArray(root);
    const Root other = Root::create(model);
    const zy::ArrayPtr wrongClass = f::Marshal<Root>::toArray(other);
    // Neither value is an object at all, unlike the Root above; both kinds get the same message,
    // which names the class that was expected.
    const zy::ArrayPtr values[] = {zy::number(3), zy::utf8("x")};
    expectFramework([&] { env.set(*self, "Child", *wrongClass); }, "CannotCastIncompatibleTypes",
                    {u"qe0test.core.Item"});
    for (const zy::ArrayPtr& v : values)
        expectFramework([&] { env.set(*self, "Child", *v); }, "CannotCastIncompatibleTypes", {u"qe0test.core.Item"});
    // None of the refused values may have been stored on the way to the error.
    EXPECT_TRUE(root->getChild().isNull());
}

TEST_F(BridgeElements, destroyed_element_is_refused_as_self_and_as_a_value) {
    const Item item = Item::create(model);
    // Made while the item is alive. The array and its object outlast the element, which is what
    // lets the following calls present a destroyed one.
    const zy::ArrayPtr self = f::Marshal<Item>::toArray(item);
    env.set(*self, "Label", *zy::text(u"l"));
    EXPECT_EQ(item->getLabel(), u"l");
    env.call("destroy", {self.get()}, 0);
    EXPECT_FALSE(static_cast<bool>(item));
    // Refused in four ways: as self of a property, as self of a method, as a single value and as a
    // list.
    expectMessage([&] { env.get(*self, "Label"); }, "Quillon:class", "InvalidHandle");
    expectMessage([&] { env.call("destroy", {self.get()}, 0); }, "Quillon:class", "InvalidHandle");
    expectMessage([&] { f::Marshal<Item>::fromArray(*self); }, "Quillon:class", "InvalidHandle");
    expectMessage([&] { f::Marshal<std::vector<Item>>::fromArray(*self); }, "Quillon:class", "InvalidHandle");
}

// Written to an element property, a destroyed element is refused as it is
// as a method input: the property keeps what it held.
TEST_F(BridgeElements, element_property_refuses_a_destroyed_element_and_keeps_its_value) {
    const zy::ArrayPtr self = f::Marshal<Root>::toArray(root);
    const Item kept = Item::create(model);
    env.set(*self, "Child", *f::Marshal<Item>::toArray(kept));
    const Item gone = Item::create(model);
    // Converted before the destruction, as the test needs an object whose element then goes away.
    // This time the element is destroyed directly, not through the class system.
    const zy::ArrayPtr goneObject = f::Marshal<Item>::toArray(gone);
    gone->destroy();
    expectMessage([&] { env.set(*self, "Child", *goneObject); }, "Quillon:class", "InvalidHandle");
    // The refusal comes before the write, so the earlier child is still in place.
    EXPECT_EQ(root->getChild(), kept);
}

TEST_F(BridgeElements, own_definition_declares_destroy_and_a_wrappers_definition_replaces_it) {
    const ozal::ClassView item = env.describe("qe0test.core.Item");
    // Stops here when there are no methods, because the next lines read the first one.
    ASSERT_FALSE(item.methods.empty());
    EXPECT_EQ(item.methods[0].name, "destroy");
    EXPECT_EQ(item.methods[0].attributes, 4096u);
    EXPECT_EQ(item.methods[0].result, "void");
    EXPECT_EQ(item.methods[0].inputs, std::vector<std::string>{"qe0test.core.Item"});
    EXPECT_TRUE(item.isHandle);

    const zy::ArrayPtr self = f::Marshal<Root>::toArray(root);
    // RootWrapper supplies its own definition without the bridge's, so the method is unknown for
    // Root, and the message names both the method and the class.
    expectMessage([&] { env.call("destroy", {self.get()}, 0); }, "Quillon:class", "UndefinedMethod",
                  {u"destroy", u"qe0test.core.Root"});
}

TEST_F(BridgeElements, list_becomes_a_row_of_the_nearest_common_class) {
    const Item a = Item::create(model);
    const Item b = Item::create(model);
    const zy::ArrayPtr none = f::Marshal<std::vector<Item>>::toArray({});
    EXPECT_TRUE(zyIsEmpty(none.get()));
    // With no elements to look at, the class comes from the declared element type.
    EXPECT_EQ(zy::className(*none), "qe0test.core.Item");

    const zy::ArrayPtr items = f::Marshal<std::vector<Item>>::toArray({a, b});
    // One row with two columns, in the order of the list.
    EXPECT_EQ(zy::dims(*items), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(zy::className(*items), "qe0test.core.Item");
    EXPECT_EQ(zy::objectAt(*items, 1), zy::objectAt(*f::Marshal<Item>::toArray(b), 0));
    EXPECT_EQ(f::Marshal<std::vector<Item>>::fromArray(*items), (std::vector<Item>{a, b}));

    // A Root and an Item share only the base class of all elements, so the row takes that class.
    const zy::ArrayPtr mixed = ji::elementsToArray({root, a}, ozal::ClassName::intern(ji::kModelElementClass));
    EXPECT_EQ(zy::className(*mixed), ji::kModelElementClass);
    // The row contains a Root, so it cannot be read as a list of items, although its second
    // element is one.
    expectFramework([&] { f::Marshal<std::vector<Item>>::fromArray(*mixed); }, "CannotCastIncompatibleTypes",
                    {u"qe0test.core.Item"});
}

TEST_F(BridgeElements, collection_is_one_object_of_its_kinds_class_with_the_declared_type_word) {
    struct Case {
        const char* property;
        const char* objectClass;
        // The declared type of the property, which is broader than the class of the object: Items
        // and Records share one word but differ in objectClass.
        const char* typeWord;
    };
    const Case cases[] = {
        {"Items", ji::kSequenceClass, ji::kSetClass},
        {"Records", ji::kMapClass, ji::kSetClass},
        {"Notes", ji::kPrimitiveSequenceClass, ji::kPrimitiveSetClass},
        {"Labels", ji::kPrimitiveAssociativeClass, ji::kPrimitiveSetClass},
    };
    const zy::ArrayPtr self = f::Marshal<Root>::toArray(root);
    const ozal::ClassView view = env.describe("qe0test.core.Root");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const zy::ArrayPtr first = env.get(*self, c.property);
        const zy::ArrayPtr second = env.get(*self, c.property);
        EXPECT_EQ(zy::className(*first), c.objectClass);
        // Reading the property twice gives the same object, as it does for elements.
        EXPECT_EQ(zy::objectAt(*first, 0), zy::objectAt(*second, 0));
        const qe::zero::AbstractOwnedCollection* collection = ji::extractCollection(*first);
        ASSERT_NE(collection, nullptr);
        // The object leads back to a collection that knows the root it belongs to.
        EXPECT_EQ(collection->getOwner(), root);
        for (const ozal::ClassView::Property& p : view.properties)
            if (p.name == c.property) {
                EXPECT_EQ(p.typeWord, c.typeWord);
                // These properties are declared through getOnly, hence without a setter.
                EXPECT_FALSE(p.hasSetter);
            }
    }
    // Compares addresses: the object stands for the root's own sequence, so changes made through
    // it are changes to the root.
    EXPECT_EQ(ji::extractCollection(*env.get(*self, "Items")), &root->getItemsMutable());
}

}  // namespace
