// The static operations on in-memory dictionaries: the container cache,
// freeze and thaw, the non-legacy content test, data-model versions, the
// display-name cache switch and refusal of an empty container handle.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/api.hpp"

namespace {

namespace vd = velmark::data;
using lifecycle_test::Dictionary;
using lifecycle_test::expectMessage;
using lifecycle_test::RegistryTest;

class ApiOperationsTest : public RegistryTest {
protected:
    // A dictionary registered under the ID.
    Dictionary& registered(const std::u16string& id) {
        m_dictionaries.push_back(std::make_unique<Dictionary>());
        Dictionary& d = *m_dictionaries.back();
        registry.setContainer(id, d.model, d.container);
        return d;
    }
    std::vector<std::unique_ptr<Dictionary>> m_dictionaries;
};

TEST_F(ApiOperationsTest, freeze_and_thaw_act_on_the_record_of_the_container_id) {
    const vd::Container c = registered(u"frozen").container;
    EXPECT_FALSE(vd::api::isFrozen(c));
    vd::api::freeze(c);
    EXPECT_TRUE(vd::api::isFrozen(c));
    vd::api::thaw(c);
    EXPECT_FALSE(vd::api::isFrozen(c));
}

TEST_F(ApiOperationsTest, cache_instance_moves_the_id_and_keeps_a_frozen_container_frozen) {
    for (const bool frozen : {false, true}) {
        registry.removeAllInstances();
        const vd::Container c = registered(u"original").container;
        if (frozen) vd::api::freeze(c);
        vd::api::cacheInstance(u"Named", c);
        EXPECT_EQ(c->getID(), u"!Named") << frozen;
        EXPECT_EQ(vd::api::isFrozen(c), frozen);
        EXPECT_TRUE(registry.hasModelInstance(u"original")) << "the former record stays registered";
        EXPECT_EQ(vd::api::getCachedInstance(u"Named").impl(), c.impl());
        // The freeze lives in the new record only.
        vd::api::thaw(c);
        EXPECT_FALSE(vd::api::isFrozen(c)) << frozen;
    }
}

TEST_F(ApiOperationsTest, cached_instance_of_an_unknown_or_cleared_name_is_a_null_handle) {
    EXPECT_FALSE(vd::api::getCachedInstance(u"Nothing"));
    EXPECT_FALSE(registry.hasModelInstance(u"!Nothing")) << "a lookup registers nothing";
    vd::api::clearPackageInCache(u"Nothing");

    vd::api::cacheInstance(u"Named", registered(u"x").container);
    ASSERT_TRUE(vd::api::getCachedInstance(u"Named"));
    vd::api::clearPackageInCache(u"Named");
    EXPECT_FALSE(vd::api::getCachedInstance(u"Named"));
}

TEST_F(ApiOperationsTest, clearing_a_shipping_name_keeps_its_dictionary) {
    for (const std::u16string name : {u"CorvennaBuiltin", u"Corvenna", u"hwn"}) {
        registered(u"!" + name);
        vd::api::clearPackageInCache(name);
        EXPECT_TRUE(registry.hasModelInstance(u"!" + name)) << fl::i18n::to_string(name);
    }
}

TEST_F(ApiOperationsTest, clear_cache_closes_every_cached_id_but_the_shipping_ones) {
    for (const std::u16string id : {u"!CorvennaBuiltin", u"!Corvenna", u"!hwn", u"!%clipboard", u"!Named",
                                    u"!CorvennaRealtimeStorageClasses", u"/files/plain.krdd"})
        registered(id);
    vd::api::clearCache();
    std::vector<std::u16string> left = registry.getAllContainerIDs();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::u16string>{u"!Corvenna", u"!CorvennaBuiltin", u"!hwn", u"/files/plain.krdd"}));
}

TEST_F(ApiOperationsTest, non_legacy_content_is_any_current_storage_class_memory_section_or_function_class) {
    struct Case {
        std::vector<std::u16string> kinds;
        bool expected;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{u"LegacyStorageClass", u"LegacyMemorySection"}, false},
        {{u"SoftwareComponentTemplate"}, false},
        {{u"LegacyStorageClass", u"FunctionClass"}, true},
        {{u"LegacyMemorySection", u"MemorySection"}, true},
        {{u"StorageClass"}, true},
    };
    for (const Case& c : cases) {
        Dictionary d;
        int n = 0;
        for (const auto& kind : c.kinds)
            d.definitions->create(kind, u"Entry" + fl::i18n::to_ustring(std::to_string(++n)));
        std::string label;
        for (const auto& kind : c.kinds) label += fl::i18n::to_string(kind) + " ";
        EXPECT_EQ(vd::api::hasNonLegacyCoderData(d.container), c.expected) << label;
    }
}

TEST_F(ApiOperationsTest, meta_model_version_of_a_release_label) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases{
        {u"", u"R2021b"}, {u"R2019a", u"R2019a"}, {u"R2010a", u""}, {u"no label", u""}};
    for (const auto& [label, version] : cases)
        EXPECT_EQ(vd::api::getMetaModelVersion(label), version) << fl::i18n::to_string(label);
}

TEST_F(ApiOperationsTest, disabling_the_display_name_cache_empties_it_and_enabling_does_not_refill_it) {
    Dictionary d;
    lifecycle_test::cacheDisplayName(d.container, "0b7d5e3c-0000-4000-8000-000000000002");
    vd::api::enableDisplayNameCacheDuringCodegen(d.container);
    EXPECT_TRUE(d.container->getUseDisplayNameCacheDuringCodegen());
    EXPECT_EQ(d.container->getDisplayNameCache().size(), 1u) << "enabling keeps the content";
    vd::api::disableDisplayNameCacheDuringCodegen(d.container);
    EXPECT_FALSE(d.container->getUseDisplayNameCacheDuringCodegen());
    EXPECT_TRUE(d.container->getDisplayNameCache().empty());
    vd::api::enableDisplayNameCacheDuringCodegen(d.container);
    EXPECT_TRUE(d.container->getDisplayNameCache().empty());
}

TEST_F(ApiOperationsTest, remove_of_a_container_without_definitions_only_marks_it_removed) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::Container bare = vd::Container::create(model);
    vd::api::remove(bare);
    EXPECT_TRUE(bare->getIsRemoved());
    EXPECT_FALSE(vd::api::hasNonLegacyCoderData(bare));
    EXPECT_TRUE(vd::api::getNonBuiltinPackageNames(bare).empty());
}

TEST_F(ApiOperationsTest, an_empty_container_handle_is_refused) {
    const vd::Container none;
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"remove", [&] { vd::api::remove(none); }},
        {"initializeTransients", [&] { vd::api::initializeTransients(none); }},
        {"updateCalculatedCoderData", [&] { vd::api::updateCalculatedCoderData(none); }},
        {"hasNonLegacyCoderData", [&] { vd::api::hasNonLegacyCoderData(none); }},
        {"getNonBuiltinPackageNames", [&] { vd::api::getNonBuiltinPackageNames(none); }},
        {"startChangeTracking", [&] { vd::api::startChangeTracking(none); }},
        {"undo", [&] { vd::api::undo(none); }},
        {"freeze", [&] { vd::api::freeze(none); }},
        {"isFrozen", [&] { vd::api::isFrozen(none); }},
        {"cacheInstance", [&] { vd::api::cacheInstance(u"Named", none); }},
        {"disableDisplayNameCacheDuringCodegen", [&] { vd::api::disableDisplayNameCacheDuringCodegen(none); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        expectMessage(operation, "qe0:messages", "InvalidValue", {});
    }
    EXPECT_TRUE(registry.isEmpty());
}

}  // namespace
