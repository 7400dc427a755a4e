#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "krfeature/KrFeature.hpp"

namespace {

struct Flag {
    const char* name;
    std::int32_t identifier;
    std::int32_t defaultValue;
};

}  // namespace

TEST(KrFeature, each_live_flag_is_found_and_set_by_its_own_name_and_keeps_its_default) {
    const Flag flags[] = {
        {"TestFlagOn", 1829153, 1},
        {"TestFlagOff", 1843860, 0},
        {"TestFlagNegative", 7, -1},
    };
    std::vector<std::unique_ptr<KrFeature>> live;
    for (const auto& f : flags)
        live.push_back(
            std::make_unique<KrFeature>(f.name, "desc", "coderdata/feature", "owner", f.identifier, f.defaultValue));
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(flags[i].name);
        EXPECT_EQ(krfeature::findFeature(flags[i].name), live[i].get());
        EXPECT_EQ(static_cast<std::int32_t>(*live[i]), flags[i].defaultValue);
    }
    // Setting one flag by name reaches that flag only, and its default stays.
    EXPECT_TRUE(krfeature::setFeatureValue("TestFlagOff", 42));
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(flags[i].name);
        EXPECT_EQ(live[i]->getValue(), i == 1 ? 42 : flags[i].defaultValue);
        EXPECT_EQ(live[i]->getDefaultValue(), flags[i].defaultValue);
    }
    EXPECT_EQ(krfeature::findFeature("testflagon"), nullptr);  // names are case-sensitive
    EXPECT_FALSE(krfeature::setFeatureValue("testflagoff", 3));
    EXPECT_EQ(live[1]->getValue(), 42);
    EXPECT_EQ(krfeature::findFeature(""), nullptr);
}

TEST(KrFeature, destroyed_flag_is_no_longer_found) {
    {
        KrFeature f("TestShortLived", nullptr, nullptr, nullptr, 1, 1);
        EXPECT_EQ(krfeature::findFeature("TestShortLived"), &f);
        EXPECT_EQ(f.getDescription(), "");
    }
    EXPECT_EQ(krfeature::findFeature("TestShortLived"), nullptr);
    EXPECT_FALSE(krfeature::setFeatureValue("TestShortLived", 3));
}

TEST(KrFeature, value_is_read_anew_at_every_call) {
    KrFeature f("TestReadEachTime", "d", "s", "o", 1, 0);
    const KrFeature* reader = &f;  // a reader holds only the pointer, as exported flags are read
    for (std::int32_t v : {5, -1, 0, 2147483647}) {
        EXPECT_TRUE(krfeature::setFeatureValue("TestReadEachTime", v));
        EXPECT_EQ(reader->getValue(), v);
    }
}

TEST(KrFeature, callback_runs_on_change_only) {
    std::vector<std::int32_t> seen;
    KrFeature f("TestCallback", "d", "s", "o", 1, 1, [&seen](std::int32_t v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(f.setValue(1), 1);  // unchanged
    EXPECT_EQ(f.setValue(4), 1);
    EXPECT_EQ(f.setValue(0), 4);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 0}));
}

TEST(KrFeature, duplicate_name_finds_the_first_live_flag) {
    auto first = std::make_unique<KrFeature>("TestDuplicate", "a", "s", "o", 1, 10);
    KrFeature second("TestDuplicate", "b", "s", "o", 2, 20);
    EXPECT_EQ(krfeature::findFeature("TestDuplicate"), first.get());
    first.reset();
    EXPECT_EQ(krfeature::findFeature("TestDuplicate"), &second);
}

TEST(ScopedFeatureValue, restores_previous_values_in_reverse_order) {
    KrFeature f("TestScoped", "d", "s", "o", 1, 1);
    {
        krfeature::ScopedFeatureValue off(f, 0);
        EXPECT_EQ(f.getValue(), 0);
        {
            krfeature::ScopedFeatureValue byName("TestScoped", -1);
            EXPECT_EQ(f.getValue(), -1);
        }
        EXPECT_EQ(f.getValue(), 0);
    }
    EXPECT_EQ(f.getValue(), 1);
}

TEST(ScopedFeatureValue, unknown_name_throws_and_changes_nothing) {
    EXPECT_THROW(krfeature::ScopedFeatureValue("TestNoSuchFlag", 1), std::invalid_argument);
    EXPECT_FALSE(krfeature::setFeatureValue("TestNoSuchFlag", 1));
}
