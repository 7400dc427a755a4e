// Component templates through the class system: createInto replacing the
// configuration of a slot, a template made by the constructor, comparison,
// a write of the held value, and refusals that leave nothing behind.

#include <boost/uuid/uuid_io.hpp>

#include <string>
#include <vector>

#include "binding_fixture.hpp"
#include "hand_classes_fixture.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

namespace binding_test {
namespace {

// The name serves twice: it is read as a property of the template, and appended to "createInto" it
// gives the method that fills that slot. An entry whose name does not fit both fails in the tests
// below.
struct Slot {
    const char* name;
    const char* cls;
};
// The fourteen configuration slots of a template, with the class they hold.
const Slot kSlots[] = {
    {"Inports", "velmark.data.DataConfiguration"},
    {"Outports", "velmark.data.DataConfiguration"},
    {"Constants", "velmark.data.DataConfiguration"},
    {"InternalData", "velmark.data.DataConfiguration"},
    {"DataTransfers", "velmark.data.DataConfiguration"},
    {"LocalParameters", "velmark.data.DataConfiguration"},
    {"ParameterArguments", "velmark.data.DataConfiguration"},
    {"ModelData", "velmark.data.DataConfiguration"},
    {"SharedLocalDataStores", "velmark.data.DataConfiguration"},
    {"GlobalParameters", "velmark.data.DataConfiguration"},
    {"GlobalDataStores", "velmark.data.DataConfiguration"},
    {"InitializeTerminate", "velmark.data.FunctionConfiguration"},
    {"Execution", "velmark.data.FunctionConfiguration"},
    {"SharedUtility", "velmark.data.FunctionConfiguration"},
};

// Extracts to the general element type, so that one helper serves templates and both kinds of
// configuration. The pointer is dereferenced at once and must not be null.
qe::zero::ModelElement elementOf(const zy::ArrayPtr& object) {
    return qe::zero::ji::extract<qe::zero::ModelElement>(*object);
}

class TemplateTest : public BindingTest {
protected:
    // This initializer runs once the base fixture is constructed but before SetUp, so defs and
    // call have to be usable from the base constructor on. GoogleTest builds a new fixture for
    // each test, so a slot replaced in one test is not seen by the next.
    zy::ArrayPtr tmpl = call("create", {defs.get(), zy::utf8("SoftwareComponentTemplate").get(), zy::utf8("T").get()});
};

TEST_F(TemplateTest, CreateIntoReplacesTheSlotsConfigurationByAFreshOne) {
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        const zy::ArrayPtr a = env.get(*tmpl, slot.name);
        // The slot has to be filled beforehand, or there would be no old configuration to compare
        // with. A failed ASSERT leaves the whole test, not just this slot.
        ASSERT_FALSE(zyIsEmpty(a.get()));
        // This handle is kept across the replacement, so that the old element can still be asked
        // about its identifier and container afterwards.
        const qe::zero::ModelElement old = elementOf(a);
        // For the slot "Inports" this calls "createIntoInports". The joined string is a temporary
        // that lives until the end of the full expression, so c_str() stays valid for the call.
        const zy::ArrayPtr b = call((std::string("createInto") + slot.name).c_str(), {tmpl.get()});
        EXPECT_EQ(zy::className(*b), slot.cls);
        const qe::zero::ModelElement fresh = elementOf(b);
        ASSERT_TRUE(fresh);
        EXPECT_FALSE(fresh->identifier().is_nil());
        // A differing identifier shows that a new element was made, not the old one reset in
        // place.
        EXPECT_NE(fresh->identifier(), old->identifier());
        // What the call returns and what the slot then holds must be one object, so a caller who
        // edits the result edits the template's configuration.
        EXPECT_EQ(zy::objectAt(*env.get(*tmpl, slot.name), 0), zy::objectAt(*b, 0));
        EXPECT_EQ(fresh->container(), elementOf(tmpl));
        EXPECT_TRUE(old) << "released, not destroyed";
        EXPECT_TRUE(old->container().isNull()) << "no longer contained by the template";
    }
}

TEST_F(TemplateTest, CreateIntoTakesInitialValuesAndAUuid) {
    // The structure gives initial values by property name. No UUID is passed, so the new
    // configuration must come with one of its own.
    const zy::ArrayPtr g =
        call("createIntoGlobalDataStores", {tmpl.get(), zy::structure({{"category", zy::text(u"G")}}).get()});
    EXPECT_EQ(zy::className(*g), "velmark.data.DataConfiguration");
    EXPECT_EQ(zy::readUtf16(*env.get(*g, "category")), u"G");
    // Copied by value, so the comparison below does not depend on the element that the second call
    // replaces.
    const boost::uuids::uuid first = elementOf(g)->identifier();
    EXPECT_FALSE(first.is_nil());
    const zy::ArrayPtr again =
        call("createIntoGlobalDataStores", {tmpl.get(), zy::structure({{"category", zy::text(u"G")}}).get()});
    EXPECT_NE(elementOf(again)->identifier(), first) << "a fresh UUID each time";

    const std::string uuid = "2f1e4c7a-3b5d-4e6f-8a9b-0c1d2e3f4a5b";
    // Here a text stands where the structure stood above, and it is taken as the identifier.
    // to_string writes lower-case hex digits, so the literal has to be in lower case for the
    // comparison to hold.
    const zy::ArrayPtr e = call("createIntoExecution", {tmpl.get(), zy::utf8(uuid).get()});
    EXPECT_EQ(zy::className(*e), "velmark.data.FunctionConfiguration");
    EXPECT_EQ(boost::uuids::to_string(elementOf(e)->identifier()), uuid);
}

TEST_F(TemplateTest, AConstructedTemplateHoldsNoConfigurationAndHasNoOwner) {
    // Made from the model alone, whereas tmpl was created through defs. That is why this one has
    // neither an owner nor filled slots.
    const zy::ArrayPtr made = env.construct("velmark.data.SoftwareComponentTemplate", {model.get()});
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        const zy::ArrayPtr value = env.get(*made, slot.name);
        EXPECT_TRUE(zyIsEmpty(value.get()));
        // An empty value still carries its class, so a caller can tell which kind of configuration
        // is absent.
        EXPECT_EQ(zy::className(*value), slot.cls);
    }
    const zy::ArrayPtr owner = env.get(*made, "owner");
    EXPECT_TRUE(zyIsEmpty(owner.get()));
    EXPECT_EQ(zy::className(*owner), "velmark.data.C_Definitions");
    // The counterpart: a template created through the definitions names them as its owner.
    EXPECT_EQ(zy::objectAt(*env.get(*tmpl, "owner"), 0), zy::objectAt(*defs, 0));

    // Empty slots are compared and recomputed as missing configurations.
    EXPECT_EQ(hand_classes_test::logicalOf(call("isEqual", {made.get(), made.get()})), true);
    // Empty slots against filled ones must count as a difference. The comparison of the template
    // with itself would also pass if isEqual ignored the slots.
    EXPECT_EQ(hand_classes_test::logicalOf(call("isEqual", {made.get(), tmpl.get()})), false);
    EXPECT_TRUE(env.call("updateCalculatedCoderData", {made.get()}, 0).empty());
}

TEST_F(TemplateTest, QueriesOfATemplateWithAllConfigurations) {
    EXPECT_EQ(zy::readUtf8(*call("getSection", {tmpl.get()})), "Coder_Data.SoftwareComponentTemplates");
    EXPECT_EQ(hand_classes_test::logicalOf(call("isEqual", {tmpl.get(), tmpl.get()})), true);
    EXPECT_TRUE(env.call("updateCalculatedCoderData", {tmpl.get()}, 0).empty()) << "no output";
}

TEST_F(TemplateTest, WritingTheHeldConfigurationChangesNothing) {
    const zy::ArrayPtr held = env.get(*tmpl, "Execution");
    const std::u16string before = dump();
    // Counting starts after the reads above, so the only call that could raise the count before it
    // is checked is the write below.
    const auto commits = countCommits();
    env.set(*tmpl, "Execution", *held);
    EXPECT_EQ(commits->commits, 0) << "no transaction";
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(zy::objectAt(*env.get(*tmpl, "Execution"), 0), zy::objectAt(*held, 0));
}

TEST_F(TemplateTest, RefusedCallsLeaveTheDictionaryAsItWas) {
    const zy::ArrayPtr none = hand_classes_test::emptyOf("velmark.data.SoftwareComponentTemplate");
    const zy::ArrayPtr notUuid = zy::utf8("not-a-uuid");
    const zy::ArrayPtr uuid = zy::utf8("2f1e4c7a-3b5d-4e6f-8a9b-0c1d2e3f4a5b");
    const zy::ArrayPtr values = zy::structure({{"category", zy::text(u"C")}});
    const vd::SoftwareComponentTemplate t = qe::zero::ji::extract<vd::SoftwareComponentTemplate>(*tmpl);
    // The proxy is made from the class and identifier of the real template. It is created ahead of
    // the list, so that its creation is not part of what the refused calls are checked for.
    const zy::ArrayPtr proxy = objectOf(dict.model->createProxy(
        vd::MetaPackageVelmark_data::getInstance().cls_SoftwareComponentTemplate, t->identifier()));
    // Each entry holds a label, the call, and the two parts of the error expected from it. The
    // lambdas capture by reference, so the objects they use are locals declared above.
    expectRefusalsChangeNothing({
        {"createInto on no template", [&] { env.call("createIntoInports", {none.get()}); }, "Quillon:class",
         "InvalidHandle"},
        {"isEqual with no template",
         [&] {
             // The first template is valid, so the refusal comes from the second argument.
             env.call("isEqual", {tmpl.get(), none.get()});
         },
         "Quillon:class", "InvalidHandle"},
        {"updateCalculatedCoderData on no template", [&] { env.call("updateCalculatedCoderData", {none.get()}, 0); },
         "Quillon:class", "InvalidHandle"},
        {"a number, then a uuid",
         [&] {
             // The UUID in third place is well formed, which leaves the number in second place as
             // the reason for the refusal.
             env.call("createIntoConstants", {tmpl.get(), zy::number(1).get(), uuid.get()});
         },
         "qe0:messages", "InvalidValue"},
        {"no uuid in the text",
         [&] {
             env.call("createIntoConstants", {tmpl.get(), notUuid.get()});
         },
         "qe0:messages", "InvalidValue"},
        {"a data slot of a proxy",
         [&] {
             // This call passes initial values and the function slot below passes none; a proxy is
             // refused with the same error both ways.
             env.call("createIntoInports", {proxy.get(), values.get()});
         },
         "qe0:messages", "CannotModifyProxy"},
        {"a function slot of a proxy", [&] { env.call("createIntoExecution", {proxy.get()}); }, "qe0:messages",
         "CannotModifyProxy"},
    });
}

}  // namespace
}  // namespace binding_test
