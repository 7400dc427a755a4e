// Data and function configurations through the class system: the
// recomputation of the calculated lists, initial references read under their
// most-derived class and cleared by an empty value, and their section.

#include <string>
#include <vector>

#include "binding_fixture.hpp"
#include "hand_classes_fixture.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

// Adds a template to the base fixture. Its initialiser uses the definitions object and the call
// helper of the base, which is complete by then. Googletest builds a new fixture for each test, so
// the name T does not collide between tests.
class ConfigurationTest : public BindingTest {
protected:
    // A template of the dictionary, with all its configurations.
    zy::ArrayPtr tmpl = call("create", {defs.get(), zy::utf8("SoftwareComponentTemplate").get(), zy::utf8("T").get()});

    // The structure names the class to create, so one helper makes both plain and legacy storage
    // classes in the same list.
    zy::ArrayPtr entry(const char* cls, const char16_t* name) {
        return call("createIntoStorageClasses",
                    {defs.get(), zy::structure({{"MetaClass", zy::utf8(cls)}, {"Name", zy::text(name)}}).get()});
    }
    zy::ArrayPtr section(const char16_t* name) {
        return call(
            "createIntoMemorySections",
            {defs.get(), zy::structure({{"MetaClass", zy::utf8("MemorySection")}, {"Name", zy::text(name)}}).get()});
    }
};

TEST_F(ConfigurationTest, RecomputingTakesTheGivenCategoryOnlyWhileTheConfigurationHasNone) {
    const zy::ArrayPtr sc = entry("StorageClass", u"SC");
    // A newly constructed configuration is used because the test has to start with one that has no
    // category, which is confirmed below.
    const zy::ArrayPtr conf = env.construct("velmark.data.DataConfiguration", {model.get()});
    // A typed handle to the same element, used to add a candidate directly and to check the
    // category from the C++ side.
    const vd::DataConfiguration c = qe::zero::ji::extract<vd::DataConfiguration>(*conf);
    ASSERT_TRUE(c);
    env.set(*tmpl, "Inports", *conf);

    // With no candidates there is nothing to judge, so the call succeeds even without a category
    // and leaves it empty.
    EXPECT_TRUE(env.call("updateCalculatedStorageClasses", {conf.get()}, 0).empty()) << "no output";
    EXPECT_EQ(zy::readUtf16(*env.get(*conf, "category")), u"");

    // A candidate of its own: without one there is nothing to judge and no category to take.
    c->getAllowableStorageClassesMutable().add(qe::zero::ji::extract<vd::StorageClass>(*sc));
    const std::u16string before = dump();
    expectKey([&] { env.call("updateCalculatedStorageClasses", {conf.get()}, 0); }, "CorvennaCoderApp:data",
              "InvalidConstraintCategory");
    EXPECT_EQ(dump(), before) << "a candidate judged under no category: refused, nothing changed";

    // The same candidate is now judged under the given category. The call succeeds and stores
    // Inports, which was missing a moment ago.
    EXPECT_TRUE(env.call("updateCalculatedStorageClasses", {conf.get(), zy::utf8("Inports").get()}, 0).empty());
    EXPECT_EQ(zy::readUtf16(*env.get(*conf, "category")), u"Inports");
    EXPECT_EQ(c->getCategory(), u"Inports");

    // A different category is passed on purpose: reading back Inports shows that the argument is
    // ignored once the configuration has one.
    env.call("updateCalculatedStorageClasses", {conf.get(), zy::utf8("Outports").get()}, 0);
    EXPECT_EQ(zy::readUtf16(*env.get(*conf, "category")), u"Inports") << "a category once set is kept";
}

TEST_F(ConfigurationTest, InitialReferencesReadUnderTheirOwnClassAndAnEmptyValueClearsThem) {
    const zy::ArrayPtr legacy = entry("LegacyStorageClass", u"L1");
    const zy::ArrayPtr plain = entry("StorageClass", u"S1");
    const zy::ArrayPtr ms = section(u"MS1");
    // No structure is passed here, unlike for the storage classes and sections above: the list can
    // create its element without being told a class.
    const zy::ArrayPtr fc = call("createIntoFunctionClasses", {defs.get()});
    const zy::ArrayPtr conf = env.get(*tmpl, "Inports");
    const zy::ArrayPtr fconf = env.get(*tmpl, "Execution");
    ASSERT_EQ(zy::className(*conf), "velmark.data.DataConfiguration");
    ASSERT_EQ(zy::className(*fconf), "velmark.data.FunctionConfiguration");

    // The last two columns differ because a set reference reads under the class of its element,
    // while an empty one has just the declared class of the property. L1 reads as
    // LegacyStorageClass, but once cleared the same property gives an empty AbstractStorageClass.
    // For the function class both are the same.
    const struct {
        const char* property;
        const zy::ArrayPtr& owner;
        const zy::ArrayPtr& value;
        const char* readClass;
        const char* emptyClass;
    } cases[] = {
        {"InitialStorageClass", conf, legacy, "velmark.data.LegacyStorageClass", "velmark.data.AbstractStorageClass"},
        {"InitialStorageClass", conf, plain, "velmark.data.StorageClass", "velmark.data.AbstractStorageClass"},
        {"InitialMemorySection", conf, ms, "velmark.data.MemorySection", "velmark.data.AbstractMemorySection"},
        {"InitialMemorySection", fconf, ms, "velmark.data.MemorySection", "velmark.data.AbstractMemorySection"},
        {"InitialFunctionClass", fconf, fc, "velmark.data.FunctionClass", "velmark.data.FunctionClass"},
    };
    // The rows share two configurations, so each one clears its property again before the next row
    // runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.readClass);
        env.set(*c.owner, c.property, *c.value);
        const zy::ArrayPtr read = env.get(*c.owner, c.property);
        EXPECT_EQ(zy::className(*read), c.readClass);
        // Compares the objects, not just the class names, so that a copy of the element would not
        // pass.
        EXPECT_EQ(zy::objectAt(*read, 0), zy::objectAt(*c.value, 0));

        // The value that clears is an empty array of the declared class, the same shape that
        // reading an unset reference returns.
        const zy::ArrayPtr none = hand_classes_test::emptyOf(c.emptyClass);
        env.set(*c.owner, c.property, *none);
        const zy::ArrayPtr cleared = env.get(*c.owner, c.property);
        EXPECT_TRUE(zyIsEmpty(cleared.get()));
        EXPECT_EQ(zy::className(*cleared), c.emptyClass);
    }
    // Asks the elements themselves, since an empty read through the class system would not prove
    // that the reference is gone.
    EXPECT_FALSE(qe::zero::ji::extract<vd::DataConfiguration>(*conf)->hasInitialMemorySection());
    EXPECT_FALSE(qe::zero::ji::extract<vd::FunctionConfiguration>(*fconf)->hasInitialMemorySection());
    EXPECT_FALSE(qe::zero::ji::extract<vd::FunctionConfiguration>(*fconf)->hasInitialFunctionClass());
}

TEST_F(ConfigurationTest, BothClassesAnswerTheTemplatesSection) {
    for (const char* property : {"Inports", "GlobalDataStores", "InitializeTerminate", "SharedUtility"}) {
        SCOPED_TRACE(property);
        const zy::ArrayPtr conf = env.get(*tmpl, property);
        EXPECT_EQ(zy::readUtf8(*call("getSection", {conf.get()})), "Coder_Data.SoftwareComponentTemplates");
    }
    for (const char* cls : {"velmark.data.DataConfiguration", "velmark.data.FunctionConfiguration"}) {
        SCOPED_TRACE(cls);
        // This configuration is made in the model but not placed in a template, and it still
        // answers the same section. The answer does not depend on where the element sits.
        const zy::ArrayPtr made = env.construct(cls, {model.get()});
        EXPECT_EQ(zy::readUtf8(*call("getSection", {made.get()})), "Coder_Data.SoftwareComponentTemplates");
        const zy::ArrayPtr none = hand_classes_test::emptyOf(cls);
        expectClass([&] { env.call("getSection", {none.get()}); }, "InvalidHandle");
        // An empty second operand is refused in the same way as an empty self, not answered with
        // false.
        expectClass([&] { env.call("isEqual", {made.get(), none.get()}); }, "InvalidHandle");
    }
}

TEST_F(ConfigurationTest, RecomputingAnEmptyConfigurationIsRefusedAndChangesNothing) {
    const zy::ArrayPtr none = hand_classes_test::emptyOf("velmark.data.DataConfiguration");
    // Both arrays are made before the check starts. It counts the bindings on entry, so an object
    // first bound inside an action and kept would look like something left behind.
    const zy::ArrayPtr conf = env.get(*tmpl, "Inports");
    expectRefusalsChangeNothing({
        {"no configuration",
         [&] {
             // The category is a good one, so the missing configuration alone causes the refusal.
             // The second case turns this round, with a real configuration and a number as the
             // category.
             env.call("updateCalculatedStorageClasses", {none.get(), zy::utf8("Inports").get()}, 0);
         },
         "Quillon:class", "InvalidHandle"},
        {"a category that is no text",
         [&] {
             env.call("updateCalculatedStorageClasses", {conf.get(), zy::number(1).get()}, 0);
         },
         "qe0:messages", "InvalidValue"},
    });
}

}  // namespace
}  // namespace binding_test
