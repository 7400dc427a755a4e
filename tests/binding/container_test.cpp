// The container through the class system: createInto into its single and
// many-valued slots, its queries, and writes that change nothing.

#include <string>
#include <vector>

#include "binding_fixture.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"

namespace binding_test {
namespace {

using ContainerTest = BindingTest;

// The slot holds one element, so a second creation has to put its own element there. The result is
// checked both by its class-system object and by the element behind the C++ handle.
TEST_F(ContainerTest, CreateIntoASingleSlotReplacesItsElement) {
    const zy::ArrayPtr first = call("createIntoRTEDefinition", {container.get()});
    const zy::ArrayPtr second = call("createIntoRTEDefinition", {container.get()});
    EXPECT_EQ(zy::className(*second), "velmark.data.RuntimeEnvironment");
    EXPECT_NE(zy::objectAt(*second, 0), zy::objectAt(*first, 0));
    EXPECT_EQ(zy::objectAt(*env.get(*container, "RTEDefinition"), 0), zy::objectAt(*second, 0));
    EXPECT_EQ(dict.container->getRTEDefinition().impl(), qe::zero::ji::extract<vd::RuntimeEnvironment>(*second).impl());
}

TEST_F(ContainerTest, CreateIntoAnAbstractSlotNeedsAStructureThatNamesAClass) {
    // Counting elements catches one that was created and then left outside the slot, which the
    // checks of the two lists at the end would miss.
    const std::size_t before = elements();
    for (const char* method : {"createIntoSoftwarePlatforms", "createIntoDefinitions"}) {
        SCOPED_TRACE(method);
        // Without a structure there is no class to create, because the declared class of these
        // slots is abstract. The RTEDefinition slot needs no structure for the same call.
        expectKey([&] { env.call(method, {container.get()}); }, "qe0:messages", "InvalidValue");
        EXPECT_EQ(elements(), before);
    }
    EXPECT_TRUE(dict.container->getSoftwarePlatforms().empty());
    EXPECT_TRUE(dict.container->getDefinitions().empty());
}

TEST_F(ContainerTest, QueriesOfTheContainer) {
    EXPECT_EQ(zy::readUtf8(*call("getSection", {container.get()})), "Coder_Data");
    // A separate dictionary is initialised here so that the fixture's own stays as it was.
    // Initialising alone must leave the container empty in the sense of isEmpty.
    Dictionary fresh;
    const zy::ArrayPtr other = objectOf(fresh.container);
    env.call("init", {other.get()}, 0);
    EXPECT_EQ(zy::scalarBool(*call("isEmpty", {other.get()})), true);

    const struct {
        const char* context;
        bool shipping;
    } cases[] = {{"shipping_dictionary", true}, {"model", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        // The answer has to follow the context in both directions: the second row sets it back to
        // a value that is not a shipping dictionary.
        env.set(*container, "context", *zy::utf8(c.context));
        EXPECT_EQ(zy::readUtf8(*env.get(*container, "context")), c.context);
        EXPECT_EQ(zy::scalarBool(*call("isShippingDictionary", {container.get()})), c.shipping);
    }
    EXPECT_EQ(zy::className(*env.get(*container, "ReferencedContainers")), "qe.zero.Sequence");
}

TEST_F(ContainerTest, WritesThatChangeNothingOpenNoTransaction) {
    // The first call really adds R, and the assertion below confirms it. Otherwise the repeated
    // call would not be a duplicate.
    env.call("addReferencedContainer", {container.get(), zy::text(u"R").get()}, 0);
    ASSERT_EQ(dict.container->getReferencedContainers().size(), 1u);
    const auto commits = countCommits();
    const std::size_t before = elements();
    env.call("addReferencedContainer", {container.get(), zy::text(u"R").get()}, 0);
    EXPECT_EQ(dict.container->getReferencedContainers().size(), 1u);
    EXPECT_EQ(elements(), before);

    // Taken again just before the write, so the comparison covers the Status assignment alone.
    const int commitsBefore = commits->commits;
    env.set(*container, "Status", *env.get(*container, "Status"));
    EXPECT_EQ(commits->commits, commitsBefore) << "the current value: no transaction";
    EXPECT_EQ(zy::scalarBool(*call("hasReferencedContainer", {container.get(), zy::text(u"R").get()})), true);
}

TEST_F(ContainerTest, AContainerArgumentMustBeALiveContainer) {
    const zy::ArrayPtr rte = call("createIntoRTEDefinition", {container.get()});
    Dictionary other;
    // The object is made while the container still exists and is destroyed underneath it
    // afterwards, which leaves a handle whose element is gone.
    const zy::ArrayPtr gone = objectOf(other.container);
    other.container->destroy();
    const std::size_t before = elements();
    // One target is a container that no longer lives, the other a live object of another class.
    // Both get the same refusal, and the unchanged count shows that no partial copy was made.
    for (const zyArray_tag* target : {gone.get(), defs.get()}) {
        expectClass([&] { env.call("copyTo", {rte.get(), target}); }, "InvalidHandle");
        EXPECT_EQ(elements(), before);
    }
}

}  // namespace
}  // namespace binding_test
