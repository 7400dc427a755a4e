// Access methods and their contexts through the class system: the get and set
// contexts made by createInto and by the function flags, the rules of the
// access mode and the allowed access, copies, comparisons and sections.

#include <boost/uuid/uuid_io.hpp>

#include <functional>
#include <string>

#include "storage_class_binding_fixture.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"

namespace binding_test {
namespace {

namespace sct = storage_class_test;

// The access method of a storage class with imported data and function access.
class AccessMethodBinding : public StorageClassBindingTest {
protected:
    // The initializer runs anew for each test, once the base fixture stands. functionAccess comes
    // first because the access method read next is the one that it sets up.
    zy::ArrayPtr am = [this] {
        functionAccess();
        return get("AccessMethod");
    }();

    // The data model's own handle is taken from the script object on each call, so checks look at
    // the model and not just at what the binding reports.
    vd::AccessMethod method() const { return qe::zero::ji::extract<vd::AccessMethod>(*am); }
    zy::ArrayPtr read(const char* property) { return env.get(*am, property); }
    void write(const char* property, const zy::ArrayPtr& value) { env.set(*am, property, *value); }
};

// Runs both slots through the same steps; the accessor in each case reads the context anew, so it
// can be asked before and after the call.
TEST_F(AccessMethodBinding, CreateIntoAContextReplacesTheOneTheSlotHeld) {
    const struct {
        const char* method;
        const char* slot;
        std::function<vd::AccessMethodContext(const vd::AccessMethod&)> of;
    } cases[] = {{"createIntoGet", "Get", [](const vd::AccessMethod& m) { return m->getGet(); }},
                 {"createIntoSet", "Set", [](const vd::AccessMethod& m) { return m->getSet(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The old handle is kept so that the last check can tell a new context from the old one
        // with a changed rule.
        const vd::AccessMethodContext old = c.of(method());
        ASSERT_TRUE(old);
        const zy::ArrayPtr fields = zy::structure({{"NamingRule", zy::text(u"fn_$N")}});
        const zy::ArrayPtr made = call(c.method, {am.get(), fields.get()});
        EXPECT_EQ(zy::className(*made), "velmark.data.AccessMethodContext");
        // The object returned and the object read from the slot must be the same context, not two
        // alike.
        EXPECT_TRUE(sameValue(read(c.slot), made));
        EXPECT_EQ(c.of(method())->getNamingRule(), u"fn_$N");
        EXPECT_NE(c.of(method()), old);
    }
}

TEST_F(AccessMethodBinding, ACreatedContextTakesAGivenUuidAndTheClassDefaults) {
    const std::string uuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    // A text in the second place is taken as the UUID, where the test above passes a structure of
    // property values.
    const zy::ArrayPtr made = call("createIntoSet", {am.get(), zy::utf8(uuid).get()});
    const vd::AccessMethodContext context = qe::zero::ji::extract<vd::AccessMethodContext>(*made);
    EXPECT_EQ(boost::uuids::to_string(context->identifier()), uuid);
    // No naming rule was given, so this is the class default; the context replaced is no source
    // for it.
    EXPECT_EQ(zy::readUtf16(*env.get(*made, "NamingRule")), u"$N$M");
    EXPECT_EQ(binding_test::literalOf(env.get(*made, "LatchingMode")), "None");
    EXPECT_EQ(method()->getSet(), context);
}

TEST_F(AccessMethodBinding, AnUnreadableCreateIntoInputCreatesNothing) {
    const std::u16string before = dump();
    const std::size_t count = elements();
    // The UUID beside the number is well formed, so the refusal can come from the number alone.
    // The second call has a text that is no UUID.
    const zy::ArrayPtr notStructure = zy::number(3), uuid = zy::utf8("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const zy::ArrayPtr notUuid = zy::utf8("not-a-uuid");
    for (const char* method : {"createIntoGet", "createIntoSet"}) {
        SCOPED_TRACE(method);
        expectKey([&] { call(method, {am.get(), notStructure.get(), uuid.get()}); }, "qe0:messages", "InvalidValue");
        expectKey([&] { call(method, {am.get(), notUuid.get()}); }, "qe0:messages", "InvalidValue");
        // The count would notice a context that was created and left unattached; the dump shows
        // whether the slot's content changed.
        EXPECT_EQ(elements(), count);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(AccessMethodBinding, TheFunctionFlagsMakeAndDestroyContexts) {
    // Setup leaves a get function in place, so clearing the flag has a context to destroy. Its
    // name then reads as an empty text, not as an error.
    write("HasGetFunction", zy::logical(false));
    EXPECT_FALSE(method()->getGet());
    EXPECT_EQ(zy::readUtf16(*read("GetFunctionName")), u"");

    // A name without a function is no function: nothing changes, nothing is raised.
    const std::u16string before = dump();
    const std::size_t count = elements();
    // The write is accepted and dropped, since the context that would hold the rule is gone.
    write("GetFunctionName", zy::text(u"read_$N"));
    EXPECT_FALSE(method()->getGet());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(elements(), count);

    // A text no rule can hold is refused all the same.
    velmark_test::expectMessage(
        [&] { write("GetFunctionName", zy::text(u"read_$N" + std::u16string(1, char16_t{0xD800}))); },
        "CorvennaCoderApp:data", "CannotSetValueForProperty", {u"GetFunctionName"});
    EXPECT_EQ(dump(), before);

    // Switching the flag on makes a new context with the default rule get_$N$M. The text read_$N
    // written in between was not remembered.
    write("HasGetFunction", zy::logical(true));
    ASSERT_TRUE(method()->getGet());
    EXPECT_EQ(method()->getGet()->getNamingRule(), u"get_$N$M");
    EXPECT_EQ(zy::scalarBool(*read("HasGetFunction")), true);
}

TEST_F(AccessMethodBinding, PointerAccessAddsASetContextThatAllowsReadAndWrite) {
    // The set context is taken away first, so the one found below must come from the change of
    // access mode.
    write("HasSetFunction", zy::logical(false));
    ASSERT_FALSE(method()->getSet());
    write("AccessMode", env.literal("velmark.data.AccessModeEnum", "Pointer"));
    EXPECT_TRUE(method()->getSet());
    // The allowed access was not written by the test; choosing Pointer raised it to ReadWrite.
    EXPECT_EQ(binding_test::literalOf(read("AllowedAccess")), "ReadWrite");
}

// Each refusal of the data model reaches the caller; the access method keeps
// its values and contexts.
TEST_F(AccessMethodBinding, RefusalsLeaveTheAccessMethodAsItWas) {
    // In each case the first function brings the access method into a valid state, and the
    // property and value after it form the write that must fail. For example, with the get name at
    // rw_$N, the set name may not become rw_$N too.
    const SetterRefusal cases[] = {
        {"PointerMustAllowReadWrite",
         [&] { write("AccessMode", env.literal("velmark.data.AccessModeEnum", "Pointer")); }, "AllowedAccess",
         [&] { return env.literal("velmark.data.AllowedAccessEnum", "ReadOnly"); }},
        {"MacroRequiresByValue", [&] { write("IsMacro", zy::logical(true)); }, "AccessMode",
         [&] { return env.literal("velmark.data.AccessModeEnum", "Pointer"); }},
        {"GetSetCannotBeSame", [&] { write("GetFunctionName", zy::text(u"rw_$N")); }, "SetFunctionName",
         [] { return zy::text(u"rw_$N"); }},
    };
    int n = 0;
    for (const SetterRefusal& c : cases) {
        // Each case gets a fresh storage class, so the state prepared for one does not reach the
        // next.
        makeFresh(u"A", n++);
        // The member must be fetched again for the new storage class. The functions in the table
        // use it when they run, so they see the new one although they were written earlier.
        am = [this] {
            functionAccess();
            return get("AccessMethod");
        }();
        // The target is given as a function, which reads the member at the time of the check.
        expectRefused(c, [&]() -> const zyArray_tag& { return *am; });
    }
}

TEST_F(AccessMethodBinding, CopiesComparisonsAndSections) {
    EXPECT_TRUE(sameValue(read("owner"), sc));
    // A method and its context report the same section.
    EXPECT_EQ(zy::readUtf8(*call("getSection", {am.get()})), "Coder_Data.AccessMethods");
    EXPECT_EQ(zy::readUtf8(*call("getSection", {read("Get").get()})), "Coder_Data.AccessMethods");

    const std::u16string before = dump();
    const zy::ArrayPtr clone = call("clone", {am.get()});
    EXPECT_EQ(zy::className(*clone), "velmark.data.AccessMethod");
    EXPECT_TRUE(zyIsEmpty(env.get(*clone, "owner").get())) << "no storage class owns a clone";
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {am.get(), clone.get()})), true);
    // The clone is changed, not the source, which the dump below confirms.
    env.set(*clone, "AccessMode", *env.literal("velmark.data.AccessModeEnum", "PointerPass"));
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {am.get(), clone.get()})), true) << "the access mode is not compared";
    EXPECT_EQ(dump(), before) << "the source unchanged";

    Dictionary other;
    // The target is the definitions of a second dictionary, so the copy must belong to that
    // dictionary's model.
    const zy::ArrayPtr copy = call("copyTo", {am.get(), objectOf(other.defs()).get()});
    EXPECT_EQ(zy::className(*copy), "velmark.data.AccessMethod");
    EXPECT_EQ(qe::zero::ji::extract<vd::AccessMethod>(*copy)->getModel(), other.model);

    // A context can be cloned on its own, without the method that holds it.
    const zy::ArrayPtr context = call("clone", {read("Get").get()});
    EXPECT_EQ(zy::className(*context), "velmark.data.AccessMethodContext");
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {read("Get").get(), context.get()})), true);
}

TEST_F(AccessMethodBinding, AnEmptyOrGoneSecondInputIsAnInvalidHandle) {
    // These empties carry the right class name, so they are refused for holding no element and not
    // for their type.
    const zy::ArrayPtr noMethod = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.AccessMethod")));
    const zy::ArrayPtr noDefs = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.C_Definitions")));
    const zy::ArrayPtr noContext =
        zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.AccessMethodContext")));
    const zy::ArrayPtr get = read("Get");
    const std::u16string before = dump();
    const std::size_t count = elements();
    expectClass([&] { call("isEqual", {am.get(), noMethod.get()}); }, "InvalidHandle");
    expectClass([&] { call("copyTo", {am.get(), noDefs.get()}); }, "InvalidHandle");
    expectClass([&] { call("isEqual", {get.get(), noContext.get()}); }, "InvalidHandle");
    // Here the empty array stands in the first place, as the method that would receive the
    // context.
    expectClass([&] { call("createIntoGet", {noMethod.get()}); }, "InvalidHandle");
    // Compared after all four calls, so a trace left by any one of them would show.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(elements(), count);
}

}  // namespace
}  // namespace binding_test
