/*
 * Tests the registry that ties the address of a native value to one shared Object, and the
 * interned class names used with it. The registry finds an object by address but does not keep it
 * alive: the ObjectRef holders do, and when the last one goes, the binding and the stored native
 * value go too. Most tests use a registry of their own; those on getInstance share one with the
 * whole process and leave no binding behind. Between them they cover reuse, removal, replacement,
 * construction, threads and natives that end first.
 */
#include "ozal/Binding.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ozal::BindingRegistry;
using ozal::ClassName;
using ozal::ObjectRef;

TEST(ClassNameTest, equal_texts_intern_to_one_handle) {
    // Joined at run time so that its buffer differs from the literal's. Equal handles then have to
    // come from equal text and not from an equal address.
    const std::string built = std::string("velmark.data.") + "Container";
    EXPECT_EQ(ClassName::intern("velmark.data.Container"), ClassName::intern(built));
    EXPECT_FALSE(ClassName::intern("velmark.data.Container") == ClassName::intern("velmark.data.container"));
    EXPECT_EQ(ClassName::intern(built).text(), "velmark.data.Container");
    EXPECT_EQ(ozal::internal::makeInterned(built), ClassName::intern(built));
}

TEST(ClassNameTest, empty_text_gives_the_empty_handle) {
    EXPECT_TRUE(ClassName::intern("").isEmpty());
    // Empty text gives the same handle as the default constructor, so one isEmpty test covers
    // both.
    EXPECT_EQ(ClassName::intern(""), ClassName());
    EXPECT_EQ(ClassName().text(), "");
}

// A native value whose copies count: the binding's hold shows in use_count.
struct Counted {
    std::shared_ptr<int> token = std::make_shared<int>(7);
};

// Interned while globals are initialised, before main runs, so intern must not depend on a global
// of another source file that may not be set up yet.
const ClassName kContainer = ClassName::intern("velmark.data.Container");

TEST(BindingRegistryTest, live_binding_is_returned_again_without_a_new_hold) {
    BindingRegistry registry;
    const Counted native;
    bool created = false;
    const ObjectRef first = registry.getBoundObject(native.token.get(), kContainer, native.token, &created);
    EXPECT_TRUE(created);
    // One hold is the token member and the other is the copy stored in the bound object.
    EXPECT_EQ(native.token.use_count(), 2);
    // The native value passed here is not kept, since the address already has a live object. The
    // flag is overwritten with false, so it can be reused without a reset.
    const ObjectRef second = registry.getBoundObject(native.token.get(), kContainer, native.token, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(first, second);
    EXPECT_EQ(native.token.use_count(), 2);
    ASSERT_NE(first->nativeAs<std::shared_ptr<int>>(), nullptr);
    EXPECT_EQ(**first->nativeAs<std::shared_ptr<int>>(), 7);
    // Asking for a type other than the stored one gives null. The stored type here is the
    // shared_ptr, not the int it points to.
    EXPECT_EQ(first->nativeAs<int>(), nullptr);
    EXPECT_EQ(first->getClassName(), kContainer);
    EXPECT_EQ(first->className(), "velmark.data.Container");
    EXPECT_EQ(first->identity(), native.token.get());
}

TEST(BindingRegistryTest, binding_ends_with_its_last_holder_and_releases_the_native_value) {
    BindingRegistry registry;
    const Counted native;
    {
        const ObjectRef object = registry.getBoundObject(native.token.get(), kContainer, native.token);
        EXPECT_EQ(registry.size(), 1u);
        EXPECT_EQ(registry.findBoundObject(native.token.get(), kContainer), object);
        EXPECT_TRUE(object->isBound());
    }
    // Leaving the block dropped the last holder, which destroyed the object and its copy of the
    // token. The registry has no hold of its own that would keep the count at 2.
    EXPECT_EQ(native.token.use_count(), 1);
    EXPECT_EQ(registry.findBoundObject(native.token.get(), kContainer), nullptr);
    EXPECT_EQ(registry.size(), 0u);
    bool created = false;
    const ObjectRef again = registry.getBoundObject(native.token.get(), kContainer, native.token, &created);
    EXPECT_TRUE(created);
}

TEST(BindingRegistryTest, one_native_object_has_one_object_whatever_class_it_is_announced_under) {
    BindingRegistry registry;
    int native = 0;
    bool isNew = false;
    const ObjectRef asContainer = registry.announce(&native, kContainer, 1, isNew);
    EXPECT_TRUE(isNew);
    // The first announcement wins. The class and the value 2 given here are dropped, and the
    // caller gets the object made for kContainer with the value 1.
    const ObjectRef asEntry = registry.announce(&native, ClassName::intern("velmark.data.CoderDataEntry"), 2, isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(asContainer, asEntry);
    EXPECT_EQ(asEntry->getClassName(), kContainer);
    EXPECT_EQ(*asEntry->nativeAs<int>(), 1);
    EXPECT_EQ(registry.size(), 1u);
    // Without a class record only the exact class answers.
    EXPECT_EQ(registry.findBoundObject(&native, ClassName::intern("velmark.data.CoderDataEntry")), nullptr);
    // Looks up by address alone, so it finds the object that findBoundObject has just refused
    // under the other class name.
    EXPECT_EQ(registry.find(&native), asContainer);
}

TEST(BindingRegistryTest, announcing_without_a_class_or_an_identity_is_refused_and_binds_nothing) {
    BindingRegistry registry;
    int native = 0;
    bool created = true;
    // Both arguments are checked before anything is stored, so a refused call leaves the registry
    // empty.
    EXPECT_THROW(registry.getBoundObject(&native, ClassName(), 1, &created), std::invalid_argument);
    EXPECT_THROW(registry.getBoundObject(nullptr, kContainer, 1, &created), std::invalid_argument);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(BindingRegistryTest, process_wide_registry_keeps_a_binding_for_the_next_caller) {
    // Declared before the object, so the object is destroyed first and its binding is gone before
    // this address can be used for something else.
    int native = 0;
    const ClassName cls = ClassName::intern("velmark.data.Container");
    const ObjectRef object = BindingRegistry::getInstance().getBoundObject(&native, cls, 1);
    EXPECT_EQ(BindingRegistry::getInstance().findBoundObject(&native, cls), object);
    const BindingRegistry other;
    EXPECT_EQ(other.findBoundObject(&native, cls), nullptr);
    // The name in ozal::factory::basic leads to the same instance, so bindings made through either
    // name are seen through the other.
    EXPECT_EQ(&ozal::factory::basic::BindingRegistry::getInstance(), &BindingRegistry::getInstance());
}

TEST(BindingRegistryTest, removed_binding_leaves_its_object_unbound_and_a_successor_survives_it) {
    BindingRegistry registry;
    int native = 0;
    bool isNew = false;
    ObjectRef old = registry.announce(&native, kContainer, 1, isNew);
    EXPECT_TRUE(registry.remove(&native));
    // The result tells whether there was a binding to remove, so a second removal is harmless and
    // returns false.
    EXPECT_FALSE(registry.remove(&native));
    EXPECT_FALSE(old->isBound());
    // Removal cuts the tie to the address and nothing more; the object keeps its native value for
    // those who still hold it.
    EXPECT_EQ(*old->nativeAs<int>(), 1);
    const ObjectRef successor = registry.announce(&native, kContainer, 2, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(successor, old);
    old.reset();  // the old object's end must not take the successor's binding with it
    EXPECT_EQ(registry.find(&native), successor);
    registry.retract(&native);
    EXPECT_EQ(registry.find(&native), nullptr);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(BindingRegistryTest, constructor_binding_gives_the_environments_object_its_native) {
    BindingRegistry registry;
    int native = 0;
    // Made outside the registry with a class but an empty native value, as an object under
    // construction would be. announceForConstructor fills in the value and binds the object.
    const ObjectRef underConstruction = std::make_shared<const ozal::Object>(kContainer, std::any());
    registry.announceForConstructor(&native, kContainer, underConstruction, 5);
    EXPECT_EQ(*underConstruction->nativeAs<int>(), 5);
    bool isNew = true;
    EXPECT_EQ(registry.announce(&native, kContainer, 6, isNew), underConstruction);
    EXPECT_FALSE(isNew);
    const ObjectRef another = std::make_shared<const ozal::Object>(kContainer, std::any());
    // The address already belongs to another live object, and a constructor binding does not
    // replace it. The call is refused with an exception.
    EXPECT_THROW(registry.announceForConstructor(&native, kContainer, another, 7), std::logic_error);
    // The class given differs from the object's own class. The address used here is not bound yet,
    // so the mismatch is what causes the refusal.
    EXPECT_THROW(registry.announceForConstructor(&another, ClassName::intern("other.Class"), another, 7),
                 std::invalid_argument);
    EXPECT_FALSE(another->isBound());
}

TEST(BindingRegistryTest, hijack_moves_the_identity_to_the_given_instance) {
    BindingRegistry registry;
    int native = 0;
    bool isNew = false;
    const ObjectRef first = registry.announce(&native, kContainer, 1, isNew);
    const ObjectRef instance = std::make_shared<const ozal::Object>(kContainer, std::any());
    // Unlike announceForConstructor, this takes the address over from a live object. The old
    // object is still held but no longer bound, and the count stays at 1 because the entry is
    // replaced and not added.
    registry.hijack(&native, kContainer, instance, 2);
    EXPECT_EQ(registry.find(&native), instance);
    EXPECT_FALSE(first->isBound());
    EXPECT_EQ(*instance->nativeAs<int>(), 2);
    EXPECT_EQ(registry.size(), 1u);
}

TEST(BindingRegistryTest, value_objects_are_bound_to_nothing) {
    BindingRegistry registry;
    // Gives an object that carries a native value without an address, so it has no entry to find
    // and ends like any shared object.
    const ObjectRef value = registry.announceWithoutStoring(kContainer, std::string("copy"));
    EXPECT_EQ(*value->nativeAs<std::string>(), "copy");
    EXPECT_EQ(value->identity(), nullptr);
    EXPECT_FALSE(value->isBound());
    EXPECT_EQ(registry.size(), 0u);
}

TEST(BindingRegistryTest, threads_announcing_the_same_natives_share_one_object_each) {
    BindingRegistry registry;
    constexpr int kNatives = 64;
    constexpr int kThreads = 4;
    std::vector<int> natives(kNatives);
    std::vector<std::vector<ObjectRef>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // In the rounds before the last, each reference is dropped at once, so bindings end
            // and are made again while other threads announce the same address. That puts the
            // release of a last holder in competition with a new announcement.
            for (int round = 0; round < 50; ++round)
                for (int& n : natives) {
                    bool isNew = false;
                    ObjectRef o = registry.announce(&n, kContainer, &n, isNew);
                    // Each thread writes to its own list, and the outer vector got its size before
                    // the threads began, so no lock is needed. Once a last-round reference is
                    // kept, the object stays bound, and later threads must get the same one.
                    if (round == 49) seen[t].push_back(std::move(o));
                }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(registry.size(), static_cast<std::size_t>(kNatives));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    // Drops the references of all four threads, so each of the 64 bindings loses its last holder.
    seen.clear();
    EXPECT_EQ(registry.size(), 0u);
}

// A native type that takes part in its own binding: it supplies the class name, and its end
// withdraws the entry.
struct Handle : ozal::factory::full::Wrappable {
    std::string getFullyQualifiedOzalTypeName() const override { return "ozaltest.Handle"; }
};

TEST(BindingRegistryTest, wrappable_native_that_ends_retracts_its_binding) {
    // The process-wide registry is needed here, because the native is not told of any other one
    // from which to withdraw its entry.
    BindingRegistry& registry = BindingRegistry::getInstance();
    std::optional<Handle> native(std::in_place);  // its storage outlives it, so the address stays usable
    // The address is taken as that of the Wrappable base, the part that every such native has in
    // common. The same pointer serves for announcing and for the lookups after the native's end,
    // and it is not dereferenced there.
    const ozal::factory::full::Wrappable* identity = &*native;
    bool isNew = false;
    const ObjectRef object =
        registry.announce(identity, ClassName::intern(native->getFullyQualifiedOzalTypeName()), std::any(), isNew);
    EXPECT_EQ(registry.find(identity), object);
    // Runs the native's destructor while the object is still held, so the binding's end comes from
    // the native and not from a last holder letting go.
    native.reset();
    EXPECT_EQ(registry.find(identity), nullptr);
    EXPECT_FALSE(object->isBound());
}

}  // namespace
