// The runtime environment and its services through the class system: the
// timer list and its first timer, services replaced by createInto, init,
// copies into another container, moving a timer, call modes, and refusals
// that leave nothing behind.

#include <string>
#include <vector>

#include "binding_fixture.hpp"
#include "hand_classes_fixture.hpp"
#include "velmark/data/DataTransferService.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/RootIOService.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"

namespace binding_test {
namespace {

// This one name serves both ways: literals to write are built from it, and modeOf compares the
// class of a value read back against it.
constexpr const char* kMode = "velmark.data.RTEWhenToCallRule";

// The test framework builds a new fixture object for each test, so rte is created again every time
// and no services carry over from one test to the next. The base class is constructed first, which
// is why the initializer can already use container.
class RuntimeEnvironmentTest : public BindingTest {
protected:
    // The dictionary's environment, without services.
    zy::ArrayPtr rte = call("createIntoRTEDefinition", {container.get()});

    // Fetched from the container on each call instead of kept in a member, so a test compares what
    // it did through the class system with what the data model holds at that moment.
    vd::RuntimeEnvironment runtime() const { return dict.container->getRTEDefinition(); }
    // The handles are copied into a vector in list order. A list taken before a write therefore
    // stays as it was and can be compared, position by position, with one taken afterwards.
    std::vector<vd::TimerService> timers(const vd::RuntimeEnvironment& e) const {
        std::vector<vd::TimerService> out;
        for (const vd::TimerService& t : e->getTimerServices()) out.push_back(t);
        return out;
    }
    // The property gives an enumeration object, and its getValue gives the number. A result that
    // is no int32 scalar becomes -1, which matches neither of the modes expected here, 1 and 2, so
    // the caller's comparison fails instead of reading an absent value.
    std::int32_t modeOf(const zy::ArrayPtr& object, const char* property) {
        const zy::ArrayPtr value = env.get(*object, property);
        EXPECT_EQ(zy::className(*value), kMode);
        return zy::scalarInt32(*call("getValue", {value.get()})).value_or(-1);
    }
};

TEST_F(RuntimeEnvironmentTest, TheFirstTimerIsTheFirstOfTheListInCreationOrder) {
    ASSERT_EQ(qe::zero::ji::extract<vd::RuntimeEnvironment>(*rte), runtime());
    // With no timer the property still answers a value: an empty array that carries the timer's
    // class, not an error.
    const zy::ArrayPtr none = env.get(*rte, "timerService");
    EXPECT_TRUE(zyIsEmpty(none.get()));
    EXPECT_EQ(zy::className(*none), "velmark.data.TimerService");
    EXPECT_TRUE(runtime()->getTimerServices().empty());

    const zy::ArrayPtr t1 = call("createIntoTimerServices", {rte.get()});
    const zy::ArrayPtr t2 = call("createIntoTimerServices", {rte.get()});
    EXPECT_EQ(zy::className(*t1), "velmark.data.TimerService");
    const std::vector<vd::TimerService> list = timers(runtime());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], qe::zero::ji::extract<vd::TimerService>(*t1));
    EXPECT_EQ(list[1], qe::zero::ji::extract<vd::TimerService>(*t2));
    // The property is a view of the list's head. With the list at t1, t2 it has to give the very
    // object t1, so the objects are compared and not the arrays that wrap them.
    EXPECT_EQ(zy::objectAt(*env.get(*rte, "timerService"), 0), zy::objectAt(*t1, 0));
}

TEST_F(RuntimeEnvironmentTest, WritingTheFirstTimerReplacesOnlyTheFirstOfTheList) {
    const zy::ArrayPtr noTimer = hand_classes_test::emptyOf("velmark.data.TimerService");
    const zy::ArrayPtr loose = env.construct("velmark.data.TimerService", {model.get()});
    // An empty value is accepted here because there is no first timer to take away. The same write
    // is refused further down, once the list holds timers.
    env.set(*rte, "timerService", *noTimer);
    EXPECT_TRUE(runtime()->getTimerServices().empty()) << "an empty value on an empty list changes nothing";
    // With nothing to replace, the write adds the timer, and the list goes from no entries to one.
    env.set(*rte, "timerService", *loose);
    EXPECT_EQ(timers(runtime()), std::vector<vd::TimerService>{qe::zero::ji::extract<vd::TimerService>(*loose)});

    call("createIntoTimerServices", {rte.get()});
    const zy::ArrayPtr t3 = call("createIntoTimerServices", {rte.get()});
    // The list is now loose, an unnamed second timer, t3. The second and third entries are the
    // ones that must survive the replacement below.
    const std::vector<vd::TimerService> list = timers(runtime());
    {
        // The counter lives in its own block, so the later write that does replace a timer falls
        // outside it.
        const auto commits = countCommits();
        env.set(*rte, "timerService", *loose);
        EXPECT_EQ(commits->commits, 0) << "the first timer written again";
    }
    const zy::ArrayPtr other = env.construct("velmark.data.TimerService", {model.get()});
    env.set(*rte, "timerService", *other);
    const std::vector<vd::TimerService> replaced = timers(runtime());
    // The size is asserted before the indexing below: a shorter list would make replaced[2] read
    // past its end.
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(replaced[0], qe::zero::ji::extract<vd::TimerService>(*other));
    // Only position 0 changes, from loose to other; the two behind it keep both their identity and
    // their place.
    EXPECT_EQ(replaced[1], list[1]);
    EXPECT_EQ(replaced[2], list[2]);
    // The test still holds a handle to the old timer. A null container shows that it left the
    // environment, while the call itself shows that the object can still be reached.
    EXPECT_TRUE(qe::zero::ji::extract<vd::TimerService>(*loose)->container().isNull()) << "replaced, not destroyed";

    const std::u16string before = dump();
    // With three timers in the list, an empty value does not mean "remove the first": the write is
    // refused.
    expectKey([&] { env.set(*rte, "timerService", *noTimer); }, "qe0:messages", "CannotAddNonExistentObject");
    // t3 already stands at position 2, so making it the first as well would list one timer twice.
    expectKey([&] { env.set(*rte, "timerService", *t3); }, "qe0:messages", "CannotAddSecondObject");
    EXPECT_EQ(dump(), before);
    // The text comparison covers the dictionary's contents; this one adds that the same objects
    // stand in the same order.
    EXPECT_EQ(timers(runtime()), replaced);
}

TEST_F(RuntimeEnvironmentTest, DisplayNameIsTheNameOfTheEnvironmentAndOfATimer) {
    const zy::ArrayPtr timer = call("createIntoTimerServices", {rte.get()});
    for (const zyArray_tag* object : {rte.get(), timer.get()}) {
        SCOPED_TRACE(zy::className(*object));
        // The write goes through DisplayName and is read through both names, which shows that they
        // share one value on either class.
        env.set(*object, "DisplayName", *zy::text(u"Shown"));
        EXPECT_EQ(zy::readUtf16(*env.get(*object, "Name")), u"Shown");
        EXPECT_EQ(zy::readUtf16(*env.get(*object, "DisplayName")), u"Shown");
    }
}

TEST_F(RuntimeEnvironmentTest, TheDataTransferServiceKeepsItsNamingRulesAndModesHidden) {
    const zy::ArrayPtr transfer = call("createIntoDataTransferService", {rte.get()});
    const ozal::ClassView view = env.describe("velmark.data.DataTransferService");
    const std::vector<std::string> names = {"DataImplicitReadFunctionName", "DataImplicitWriteFunctionName",
                                            "DataExplicitReadFunctionName", "DataExplicitWriteFunctionName"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The text contains the property's own name, for example DataImplicitReadFunctionName_$N,
        // so a read that answered with the rule written in the previous round would not match.
        env.set(*transfer, name, *zy::utf8(name + "_$N"));
        EXPECT_EQ(zy::readUtf8(*env.get(*transfer, name)), name + "_$N");
    }
    env.set(*transfer, "WriteMode", *env.literal(kMode, "Explicit"));
    // Read through the data model's getter, so a property that merely echoed what was written
    // would not pass.
    EXPECT_EQ(qe::zero::ji::extract<vd::DataTransferService>(*transfer)->getWriteMode(),
              vd::RTEWhenToCallRule::Explicit);
    // Collected in the order the class description lists its properties. The comparison below is
    // therefore sensitive to order: the four naming rules first, then ReadMode and WriteMode.
    std::vector<std::string> hidden;
    for (const ozal::ClassView::Property& p : view.properties)
        if (p.attributes == 2048) hidden.push_back(p.name);
    std::vector<std::string> expected = names;
    expected.insert(expected.end(), {"ReadMode", "WriteMode"});
    EXPECT_EQ(hidden, expected);
}

TEST_F(RuntimeEnvironmentTest, CreateIntoAServiceReplacesTheOneHeld) {
    const struct {
        const char* slot;
        const char* cls;
        const char* method;
    } cases[] = {
        {"dataTransferService", "velmark.data.DataTransferService", "createIntoDataTransferService"},
        {"rootIOService", "velmark.data.RootIOService", "createIntoRootIOService"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // The slot starts empty, so this call fills it and the next one has something to replace.
        const zy::ArrayPtr old = call(c.method, {rte.get()});
        const zy::ArrayPtr fresh = call(c.method, {rte.get()});
        EXPECT_EQ(zy::className(*fresh), c.cls);
        EXPECT_EQ(zy::objectAt(*env.get(*rte, c.slot), 0), zy::objectAt(*fresh, 0));
        // Extracted as the general model element, because the loop handles two different service
        // classes and needs nothing but the container.
        const qe::zero::ModelElement released = qe::zero::ji::extract<qe::zero::ModelElement>(*old);
        EXPECT_TRUE(released->container().isNull()) << "exactly one: the old one is no longer the environment's";
    }
}

TEST_F(RuntimeEnvironmentTest, InitGivesOneTimerAndFreshServicesInImplicitMode) {
    // The two timers, both file names and the Explicit mode are set so that init has something
    // visible to undo: two timers become one, the names become empty and the mode goes back to 1.
    call("createIntoTimerServices", {rte.get()});
    call("createIntoTimerServices", {rte.get()});
    env.set(*rte, "HeaderFileName", *zy::utf8("rte.h"));
    env.set(*rte, "SourceFileName", *zy::utf8("rte.c"));
    const zy::ArrayPtr oldTransfer = call("createIntoDataTransferService", {rte.get()});
    env.set(*oldTransfer, "ReadMode", *env.literal(kMode, "Explicit"));

    EXPECT_TRUE(env.call("init", {rte.get()}, 0).empty()) << "no output";
    EXPECT_EQ(zy::readUtf8(*env.get(*rte, "HeaderFileName")), "");
    EXPECT_EQ(zy::readUtf8(*env.get(*rte, "SourceFileName")), "");
    const std::vector<vd::TimerService> list = timers(runtime());
    // The assertion stops the test here if the list has another size, so list[0] below is never
    // read from an empty list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getName(), u"TimerService1");
    const zy::ArrayPtr transfer = env.get(*rte, "dataTransferService");
    const zy::ArrayPtr rootIO = env.get(*rte, "rootIOService");
    ASSERT_FALSE(zyIsEmpty(transfer.get()));
    ASSERT_FALSE(zyIsEmpty(rootIO.get()));
    EXPECT_NE(zy::objectAt(*transfer, 0), zy::objectAt(*oldTransfer, 0)) << "a fresh service";
    // Each pair holds the address of an array, so none is copied. Naming std::pair lets the string
    // literals decay to plain pointers, which gives the four pairs the one type that the braced
    // list needs.
    for (const auto& [object, property] : {std::pair{&transfer, "ReadMode"}, std::pair{&transfer, "WriteMode"},
                                           std::pair{&rootIO, "InputMode"}, std::pair{&rootIO, "OutputMode"}}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(modeOf(*object, property), 1);
    }
}

TEST_F(RuntimeEnvironmentTest, InitOfEachService) {
    const zy::ArrayPtr timer = call("createIntoTimerServices", {rte.get()});
    // Set first, so that an init which reset the naming rule would show up as a difference in the
    // text.
    env.set(*timer, "TimeFunctionName", *zy::utf8("now_$N"));
    const std::u16string before = dump();
    EXPECT_TRUE(env.call("init", {timer.get()}, 0).empty());
    EXPECT_EQ(dump(), before) << "a timer's init changes nothing";

    const zy::ArrayPtr rootIO = call("createIntoRootIOService", {rte.get()});
    const zy::ArrayPtr transfer = call("createIntoDataTransferService", {rte.get()});
    const zy::ArrayPtr explicitMode = env.literal(kMode, "Explicit");
    const struct {
        // A reference to an array declared above, so the table owns nothing and has to stay within
        // the scope of those arrays.
        const zy::ArrayPtr& object;
        const char* first;
        const char* second;
        const char* name;
    } cases[] = {
        {rootIO, "InputMode", "OutputMode", "RootInputImplicitReadFunctionName"},
        {transfer, "ReadMode", "WriteMode", "DataImplicitReadFunctionName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        env.set(*c.object, c.first, *explicitMode);
        env.set(*c.object, c.second, *explicitMode);
        env.set(*c.object, c.name, *zy::utf8("read_$N"));
        // Explicit reads as 2. Checking it before init proves that the write arrived, so the 1
        // read afterwards is the work of init.
        EXPECT_EQ(modeOf(c.object, c.first), 2);
        EXPECT_TRUE(env.call("init", {c.object.get()}, 0).empty());
        EXPECT_EQ(modeOf(c.object, c.first), 1);
        EXPECT_EQ(modeOf(c.object, c.second), 1);
        EXPECT_EQ(zy::readUtf8(*env.get(*c.object, c.name)), "read_$N") << "the naming rules are kept";
    }
}

TEST_F(RuntimeEnvironmentTest, CopyToReplacesTheTargetsEnvironment) {
    // Gives the source a timer and services, without which the empty timer list of the copy would
    // prove nothing.
    env.call("init", {rte.get()}, 0);
    env.set(*rte, "DisplayName", *zy::text(u"Runtime"));
    env.set(*rte, "HeaderFileName", *zy::utf8("rte.h"));
    Dictionary other;
    const zy::ArrayPtr target = objectOf(other.container);
    const zy::ArrayPtr previous = call("createIntoRTEDefinition", {target.get()});
    // Counted before the copy, so an element left behind in the source dictionary would show.
    const std::size_t sourceElements = elements();
    const zy::ArrayPtr copy = call("copyTo", {rte.get(), target.get()});
    EXPECT_EQ(zy::className(*copy), "velmark.data.RuntimeEnvironment");
    EXPECT_EQ(other.container->getRTEDefinition(), qe::zero::ji::extract<vd::RuntimeEnvironment>(*copy));
    // The target gets a new object; the environment it held is not refilled in place.
    EXPECT_NE(zy::objectAt(*copy, 0), zy::objectAt(*previous, 0));
    EXPECT_TRUE(zyIsEmpty(env.get(*previous, "owner").get())) << "the previous one is detached";
    EXPECT_TRUE(timers(other.container->getRTEDefinition()).empty()) << "plain values only";
    // The name and the header file do match, but the source holds the timer made by init and the
    // copy holds none.
    EXPECT_EQ(hand_classes_test::logicalOf(call("isEqual", {copy.get(), rte.get()})), false);
    EXPECT_EQ(zy::readUtf16(*env.get(*copy, "Name")), u"Runtime");
    EXPECT_EQ(zy::readUtf8(*env.get(*copy, "HeaderFileName")), "rte.h");
    EXPECT_EQ(elements(), sourceElements) << "the source is unchanged";
}

TEST_F(RuntimeEnvironmentTest, EveryPartAnswersTheEnvironmentsSection) {
    env.call("init", {rte.get()}, 0);
    const zy::ArrayPtr services[] = {env.get(*rte, "timerService"), env.get(*rte, "rootIOService"),
                                     env.get(*rte, "dataTransferService")};
    for (const zyArray_tag* part : {rte.get(), services[0].get(), services[1].get(), services[2].get()}) {
        SCOPED_TRACE(zy::className(*part));
        // Stops before getSection is called on a part that init did not provide.
        ASSERT_FALSE(zyIsEmpty(part));
        EXPECT_EQ(zy::readUtf8(*call("getSection", {part})), "Coder_Data.RTEDefinitions");
    }
}

TEST_F(RuntimeEnvironmentTest, ATimerGivenAnotherOwnerMovesToItsList) {
    const zy::ArrayPtr t1 = call("createIntoTimerServices", {rte.get()});
    const zy::ArrayPtr t2 = call("createIntoTimerServices", {rte.get()});
    // Constructed in the model but not placed in the container, so runtime() still answers the
    // first environment.
    const zy::ArrayPtr second = env.construct("velmark.data.RuntimeEnvironment", {model.get()});
    const zy::ArrayPtr kept = call("createIntoTimerServices", {second.get()});
    // Writing the owner changes two lists at once: t1, t2 becomes t2, and kept becomes kept, t1.
    // The moved timer goes to the end of its new list.
    env.set(*t1, "owner", *second);
    EXPECT_EQ(timers(runtime()), std::vector<vd::TimerService>{qe::zero::ji::extract<vd::TimerService>(*t2)});
    EXPECT_EQ(timers(qe::zero::ji::extract<vd::RuntimeEnvironment>(*second)),
              (std::vector<vd::TimerService>{qe::zero::ji::extract<vd::TimerService>(*kept),
                                             qe::zero::ji::extract<vd::TimerService>(*t1)}));
    EXPECT_EQ(zy::objectAt(*env.get(*t1, "owner"), 0), zy::objectAt(*second, 0));
    // The first timer follows the list: with t1 gone, t2 takes its place.
    EXPECT_EQ(zy::objectAt(*env.get(*rte, "timerService"), 0), zy::objectAt(*t2, 0));
}

TEST_F(RuntimeEnvironmentTest, AModeWrittenAsAValueOfAnotherEnumerationIsRefused) {
    const zy::ArrayPtr transfer = call("createIntoDataTransferService", {rte.get()});
    const zy::ArrayPtr rootIO = call("createIntoRootIOService", {rte.get()});
    // Puts the modes at 1, a known value to compare with after each refusal.
    env.call("init", {transfer.get()}, 0);
    env.call("init", {rootIO.get()}, 0);
    const zy::ArrayPtr scope = env.literal("velmark.data.ScopeEnum", "Exported");
    const struct {
        const zy::ArrayPtr& object;
        const char* property;
    } cases[] = {{transfer, "ReadMode"}, {transfer, "WriteMode"}, {rootIO, "InputMode"}, {rootIO, "OutputMode"}};
    const std::u16string before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // The message names the class the property expects, not the class of the value it was
        // given.
        velmark_test::expectMessage([&] { env.set(*c.object, c.property, *scope); }, "qe0:messages",
                                    "CannotCastIncompatibleTypes", {u"velmark.data.RTEWhenToCallRule"});
        EXPECT_EQ(modeOf(c.object, c.property), 1);
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(RuntimeEnvironmentTest, RefusedCallsLeaveTheDictionaryAsItWas) {
    // Empty arrays that still carry the proper class, so what the calls lack is the object and not
    // the type.
    const zy::ArrayPtr none = hand_classes_test::emptyOf("velmark.data.RuntimeEnvironment");
    const zy::ArrayPtr noContainer = hand_classes_test::emptyOf("velmark.data.Container");
    const zy::ArrayPtr timer = call("createIntoTimerServices", {rte.get()});
    // A proxy made from the environment's class and identifier. It is an object and not an empty
    // value, so its refusals come with the data model's own key and not as an invalid handle.
    const zy::ArrayPtr proxy = objectOf(dict.model->createProxy(
        vd::MetaPackageVelmark_data::getInstance().cls_RuntimeEnvironment, runtime()->identifier()));
    // Each entry gives a label, the call, and the two parts of the expected message. A missing
    // object is reported under Quillon:class, a write on a proxy under qe0:messages.
    expectRefusalsChangeNothing({
        {"createInto on no environment", [&] { env.call("createIntoTimerServices", {none.get()}); }, "Quillon:class",
         "InvalidHandle"},
        {"copyTo into no container",
         [&] {
             env.call("copyTo", {rte.get(), noContainer.get()});
         },
         "Quillon:class", "InvalidHandle"},
        {"isEqual with no environment",
         [&] {
             env.call("isEqual", {rte.get(), none.get()});
         },
         "Quillon:class", "InvalidHandle"},
        {"a timer copied to no environment",
         [&] {
             env.call("copyTo", {timer.get(), none.get()});
         },
         "Quillon:class", "InvalidHandle"},
        {"a timer of a proxy", [&] { env.call("createIntoTimerServices", {proxy.get()}); }, "qe0:messages",
         "CannotModifyProxy"},
        {"a data-transfer service of a proxy", [&] { env.call("createIntoDataTransferService", {proxy.get()}); },
         "qe0:messages", "CannotModifyProxy"},
        {"a root-I/O service of a proxy", [&] { env.call("createIntoRootIOService", {proxy.get()}); }, "qe0:messages",
         "CannotModifyProxy"},
    });
}

}  // namespace
}  // namespace binding_test
