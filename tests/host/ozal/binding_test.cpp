#include "ozal/Binding.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using ozal::BindingRegistry;
using ozal::ClassName;
using ozal::ObjectRef;

TEST(ClassNameTest, equal_texts_intern_to_one_handle) {
    const std::string built = std::string("velmark.data.") + "Container";
    EXPECT_EQ(ClassName::intern("velmark.data.Container"), ClassName::intern(built));
    EXPECT_FALSE(ClassName::intern("velmark.data.Container") == ClassName::intern("velmark.data.container"));
    EXPECT_EQ(ClassName::intern(built).text(), "velmark.data.Container");
}

TEST(ClassNameTest, empty_text_gives_the_empty_handle) {
    EXPECT_TRUE(ClassName::intern("").isEmpty());
    EXPECT_EQ(ClassName::intern(""), ClassName());
    EXPECT_EQ(ClassName().text(), "");
}

// A native value whose copies count: the binding's hold shows in use_count.
struct Counted {
    std::shared_ptr<int> token = std::make_shared<int>(7);
};

TEST(BindingRegistryTest, live_binding_is_returned_again_without_a_new_hold) {
    BindingRegistry registry;
    const Counted native;
    const ClassName cls = ClassName::intern("velmark.data.Container");
    bool created = false;
    const ObjectRef first = registry.getBoundObject(native.token.get(), cls, native.token, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(native.token.use_count(), 2);
    const ObjectRef second = registry.getBoundObject(native.token.get(), cls, native.token, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(first, second);
    EXPECT_EQ(native.token.use_count(), 2);
    ASSERT_NE(first->nativeAs<std::shared_ptr<int>>(), nullptr);
    EXPECT_EQ(**first->nativeAs<std::shared_ptr<int>>(), 7);
    EXPECT_EQ(first->nativeAs<int>(), nullptr);
    EXPECT_EQ(first->getClassName(), cls);
}

TEST(BindingRegistryTest, binding_ends_with_its_last_holder_and_releases_the_native_value) {
    BindingRegistry registry;
    const Counted native;
    const ClassName cls = ClassName::intern("velmark.data.Container");
    {
        const ObjectRef object = registry.getBoundObject(native.token.get(), cls, native.token);
        EXPECT_EQ(registry.size(), 1u);
        EXPECT_EQ(registry.findBoundObject(native.token.get(), cls), object);
    }
    EXPECT_EQ(native.token.use_count(), 1);
    EXPECT_EQ(registry.findBoundObject(native.token.get(), cls), nullptr);
    EXPECT_EQ(registry.size(), 0u);
    bool created = false;
    const ObjectRef again = registry.getBoundObject(native.token.get(), cls, native.token, &created);
    EXPECT_TRUE(created);
}

TEST(BindingRegistryTest, one_native_object_under_two_classes_has_two_bindings) {
    BindingRegistry registry;
    int native = 0;
    const ObjectRef asContainer = registry.getBoundObject(&native, ClassName::intern("velmark.data.Container"), 1);
    const ObjectRef asEntry = registry.getBoundObject(&native, ClassName::intern("velmark.data.CoderDataEntry"), 2);
    EXPECT_NE(asContainer, asEntry);
    EXPECT_EQ(*asEntry->nativeAs<int>(), 2);
    EXPECT_EQ(registry.size(), 2u);
}

TEST(BindingRegistryTest, empty_class_name_is_refused_and_binds_nothing) {
    BindingRegistry registry;
    int native = 0;
    bool created = true;
    EXPECT_THROW(registry.getBoundObject(&native, ClassName(), 1, &created), std::invalid_argument);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(BindingRegistryTest, process_wide_registry_keeps_a_binding_for_the_next_caller) {
    int native = 0;
    const ClassName cls = ClassName::intern("velmark.data.Container");
    const ObjectRef object = BindingRegistry::getInstance().getBoundObject(&native, cls, 1);
    EXPECT_EQ(BindingRegistry::getInstance().findBoundObject(&native, cls), object);
    const BindingRegistry other;
    EXPECT_EQ(other.findBoundObject(&native, cls), nullptr);
}

}  // namespace
