// The static class "velmark.data.feature" through the class system: the
// process-wide feature values read and replaced by exact name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding_fixture.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/api.hpp"
#include "velmark/data/feature.hpp"

namespace binding_test {
namespace {

constexpr char kFeature[] = "velmark.data.feature";

// Every feature value the test may change is put back afterwards.
class FeatureTest : public BindingTest {
protected:
    // Runs after a failed test too, so a changed value does not leak into the next one. It writes
    // through the C++ function and not through the class system under test.
    ~FeatureTest() override {
        for (const auto& [name, value] : kLoaded) vd::feature::setFeature(name, value);
    }

    // Also checks on each read that the answer is an int32, including the -1 for an unknown name.
    // The access with at(0) throws if no result came back.
    std::optional<std::int32_t> get(const std::string& name) {
        const zy::ArrayPtr value = std::move(env.callStatic(kFeature, "getFeature", {zy::utf8(name).get()}).at(0));
        EXPECT_EQ(zy::className(*value), "int32");
        return zy::scalarInt32(*value);
    }
    // Returns what setFeature answers, which is the value held before the call, not the one just
    // written.
    std::optional<std::int32_t> set(const std::string& name, std::int32_t value) {
        return zy::scalarInt32(
            *env.callStatic(kFeature, "setFeature", {zy::utf8(name).get(), zy::int32(value).get()}).at(0));
    }

    // Serves twice: as the values expected before any change and as the values the destructor puts
    // back. A feature that a test changes therefore has to be listed here.
    static constexpr std::pair<const char*, int> kLoaded[] = {
        {"CodeGenIntent", 0}, {"BuiltinMultiInstance", 1}, {"SDPUI", 0}, {"KRRTPageSwitchingForExternalParameters", 1}};
};

TEST_F(FeatureTest, TheClassDeclaresTheConstructorStaticMetaClassAndTwoStaticMethods) {
    const ozal::ClassView view = env.describe(kFeature);
    // Has to hold before entries 0 and 1 are read.
    ASSERT_GE(view.methods.size(), 2u);
    EXPECT_EQ(view.methods[0].name, "feature");
    EXPECT_EQ(view.methods[1].name, "StaticMetaClass");
    expectStaticMethods(
        view.methods, 2,
        {{"getFeature", {"char"}, "int32 scalar"}, {"setFeature", {"char", "int32 scalar"}, "int32 scalar"}});
    EXPECT_TRUE(view.properties.empty());
}

TEST_F(FeatureTest, TheLoadedValuesAreRead) {
    for (const auto& [name, value] : kLoaded) EXPECT_EQ(get(name), value) << name;
}

// Each answer depends on the writes before it, so the order of the lines matters: 1 is replaced by
// 0 and answered, then 0 by 0.
TEST_F(FeatureTest, SetAnswersThePreviousValueAndGetTheNewOne) {
    EXPECT_EQ(set("BuiltinMultiInstance", 0), 1);
    EXPECT_EQ(get("BuiltinMultiInstance"), 0);
    EXPECT_EQ(set("BuiltinMultiInstance", 0), 0);
    EXPECT_EQ(vd::feature::getFeature("BuiltinMultiInstance"), 0) << "the process-wide value";

    // -1 is also the answer for an unknown name, so a read of -1 alone does not tell the two
    // apart.
    EXPECT_EQ(set("SDPUI", -1), 0);
    EXPECT_EQ(get("SDPUI"), -1) << "a held value of -1 reads as -1";
    EXPECT_EQ(set("CodeGenIntent", INT32_MIN), 0);
    EXPECT_EQ(get("CodeGenIntent"), INT32_MIN);
    // Passes a double where the other calls pass an int32. The answer is the INT32_MIN written
    // just before.
    EXPECT_EQ(
        zy::scalarInt32(
            *env.callStatic(kFeature, "setFeature", {zy::utf8("CodeGenIntent").get(), zy::number(3).get()}).at(0)),
        INT32_MIN)
        << "an integral number is the value it stands for";
    EXPECT_EQ(get("CodeGenIntent"), 3);
}

TEST_F(FeatureTest, ANameTheMapDoesNotHoldAnswersMinusOneAndIsNotAdded) {
    // Near misses of real names: other case, a trailing space or newline, and no name. Names are
    // neither trimmed nor folded.
    for (const char* name : {"Nope", "sdpui", "SDPUI ", "", "BuiltinMultiInstance\n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get(name), -1);
        // Answers -1, and the read after it gives -1 and not 5, so no entry was made.
        EXPECT_EQ(set(name, 5), -1);
        EXPECT_EQ(get(name), -1);
    }
    for (const auto& [name, value] : kLoaded) EXPECT_EQ(get(name), value) << name;
}

TEST_F(FeatureTest, SetChangesTheValueAlsoWhenItsAnswerIsNotAskedFor) {
    // Asks for 0 results and so does not use the set helper, which needs one to read.
    env.callStatic(kFeature, "setFeature", {zy::utf8("SDPUI").get(), zy::int32(7).get()}, 0);
    EXPECT_EQ(get("SDPUI"), 7);
}

TEST_F(FeatureTest, SettingAVariantFeatureReloadsNoShippingDictionary) {
    vd::api::loadBuiltin();
    const vd::Container corvenna = vd::api::getCachedInstance(u"Corvenna");
    // Without this, two null containers would compare equal at the end and the test would show
    // nothing.
    ASSERT_TRUE(corvenna);
    EXPECT_EQ(set("BuiltinMultiInstance", 0), 1);
    EXPECT_EQ(set("KRRTPageSwitchingForExternalParameters", 0), 1);
    EXPECT_EQ(vd::api::getCachedInstance(u"Corvenna"), corvenna);
}

TEST_F(FeatureTest, AnInputOfTheWrongKindIsRefusedAndChangesNothing) {
    // The calls below capture these by reference, so they have to outlive the loop.
    const zy::ArrayPtr number = zy::number(1), name = zy::utf8("SDPUI"), text = zy::utf8("5");
    const struct {
        const char* label;
        std::function<void()> call;
    } cases[] = {{"a number for the name of get", [&] { env.callStatic(kFeature, "getFeature", {number.get()}); }},
                 {"a number for the name of set",
                  [&] {
                      // The number is valid as the second input, which leaves the name as the one
                      // reason for the refusal.
                      env.callStatic(kFeature, "setFeature", {number.get(), number.get()});
                  }},
                 {"a text for the value", [&] {
                      env.callStatic(kFeature, "setFeature", {name.get(), text.get()});
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        velmark_test::expectFramework(c.call, "InvalidValue");
    }
    // Still the loaded value, so the text "5" was not read as a number and stored.
    EXPECT_EQ(get("SDPUI"), 0);
}

}  // namespace
}  // namespace binding_test
