// Copies of an access method: its contexts, mode, macro flag and the very
// memory section of the source, in one step, without owner; the transient
// interface settings start anew.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;
using impls_test::Functions;
using impls_test::functionsOf;
using impls_test::RegisteredDictionary;
using Mode = vd::AccessModeEnum;
using Latching = vd::LatchingModeEnum;

// Copies access methods with clone(), copyTo() and the schema's operations, and compares each
// result with its source. source() builds the original from a pair of rules and a mode, and
// functionsOf() reads such a pair back, so both functions can be compared in one expectation. A
// second registered dictionary serves as target where a copy has to change models. Commit counts,
// element counts and the rules-ignored flag show what copying does to the dictionaries around it.
class AccessMethodCopy : public ::testing::Test {
protected:
    // A registered dictionary, because the tests ask it whether its rules are ignored. The target
    // dictionaries further down use paths of their own.
    RegisteredDictionary dictionary{u"/access_method_copy.krdd"};

    // The builder accepts any rule text, which lets a test plant one that the setter would refuse,
    // such as "$R$G".
    vd::AccessMethodContext context(Dictionary& d, const std::u16string& rule, Latching latching = Latching::None) {
        vd::AccessMethodContext::Builder builder(d.model);
        builder.doSetNamingRule(rule);
        builder.doSetLatchingMode(latching);
        return qe::zero::handle_cast<vd::AccessMethodContext>(builder.create());
    }
    // Built past every rule, with the transient settings off their defaults.
    vd::AccessMethod source(const Functions& f, Mode mode = Mode::Value, bool macro = false) {
        vd::AccessMethod::Builder builder(dictionary.model);
        builder.doSetAccessMode(mode);
        builder.doSetIsMacro(macro);
        builder.doSetAccessInterface(vd::AccessInterfaceEnum::Explicit);
        builder.doSetAccessibleByRootInports(true);
        builder.doSetAccessibleByRootOutports(true);
        const auto am = qe::zero::handle_cast<vd::AccessMethod>(builder.create());
        // An empty rule means no context at all, not a context with an empty name. Get and set
        // receive different latching modes, so a copy that mixed the two up would be noticed.
        if (!f.get.empty()) am->setGet(context(dictionary, f.get, Latching::TaskEdge));
        if (!f.set.empty()) am->setSet(context(dictionary, f.set, Latching::Latched));
        return am;
    }
};

TEST_F(AccessMethodCopy, clone_holds_new_contexts_with_the_same_rules) {
    const auto original = source({u"read_$N", u"write_$N"}, Mode::PointerPass, true);
    const auto copy = original->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(functionsOf(copy), (Functions{u"read_$N", u"write_$N"}));
    // The copy must not share contexts with its source: each context sits in one access method,
    // and the container check below shows that the new one sits in the copy.
    EXPECT_NE(copy->getGet(), original->getGet());
    EXPECT_NE(copy->getSet(), original->getSet());
    EXPECT_EQ(copy->getGet()->container(), copy);
    EXPECT_EQ(copy->getGet()->getLatchingMode(), Latching::TaskEdge);
    EXPECT_EQ(copy->getSet()->getLatchingMode(), Latching::Latched);
    EXPECT_EQ(copy->getAccessMode(), Mode::PointerPass);
    EXPECT_TRUE(copy->getIsMacro());
    EXPECT_TRUE(copy->getOwner().isNull());
    EXPECT_EQ(copy->getModel(), dictionary.model);
    // isEqual looks at the contexts alone, which is why mode and macro flag have expectations of
    // their own above.
    EXPECT_TRUE(copy->isEqual(original));
    // Whatever the copying does on the way, the rules must be in force when clone() returns.
    EXPECT_FALSE(dictionary.rulesIgnored());
}

TEST_F(AccessMethodCopy, transient_interface_settings_keep_their_defaults) {
    // source() sets all three settings to something else, so the defaults found here cannot have
    // come from the original.
    const auto copy = source({u"read_$N", u""})->clone();
    EXPECT_EQ(copy->getAccessInterface(), vd::AccessInterfaceEnum::None);
    EXPECT_FALSE(copy->getAccessibleByRootInports());
    EXPECT_FALSE(copy->getAccessibleByRootOutports());
}

TEST_F(AccessMethodCopy, copy_in_a_pointer_mode_regains_the_missing_function) {
    struct Case {
        Functions from;
        Mode mode;
        Functions expected;
    };
    // A read-only source in Pointer mode gives a copy with both functions, the added one under its
    // default name "set_$N$M". Value mode adds nothing, and neither does a pointer mode when the
    // source has no function at all. A copy can therefore hold more than its source and differ
    // from it under isEqual.
    const std::vector<Case> cases = {
        {{u"read_$N", u""}, Mode::Pointer, {u"read_$N", u"set_$N$M"}},
        {{u"", u"write_$N"}, Mode::PointerPass, {u"get_$N$M", u"write_$N"}},
        {{u"read_$N", u""}, Mode::Value, {u"read_$N", u""}},
        {{u"", u""}, Mode::Pointer, {u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        const auto copy = source(c.from, c.mode)->clone();
        EXPECT_EQ(functionsOf(copy), c.expected);
        EXPECT_EQ(copy->getAccessMode(), c.mode);
    }
}

TEST_F(AccessMethodCopy, copy_refers_to_the_memory_section_of_its_source) {
    const auto section = vd::MemorySection::create(dictionary.model);
    const auto original = source({u"read_$N", u"write_$N"});
    original->setMemorySection(section);
    // Both ways of copying pass on a reference. The section is not duplicated, so a later change
    // to it shows through the source and the copies alike.
    EXPECT_EQ(original->clone()->getMemorySection(), section);
    EXPECT_EQ(original->copyTo(dictionary.defs())->getMemorySection(), section);
}

TEST_F(AccessMethodCopy, clone_is_one_step) {
    const auto original = source({u"read_$N", u"write_$N"}, Mode::Pointer);
    const auto commits = countCommits(dictionary.model);
    original->clone();
    // Two contexts and a mode are copied, yet a listener is told of one commit and does not see a
    // half-filled copy committed.
    EXPECT_EQ(commits->commits, 1);
}

TEST_F(AccessMethodCopy, copy_to_other_definitions_lives_in_their_model_and_is_placed_nowhere) {
    RegisteredDictionary target(u"/access_method_copy_target.krdd");
    const auto original = source({u"read_$N", u"write_$N"}, Mode::PointerPass);
    // Read before the copy and compared afterwards, so the test does not depend on how many
    // storage classes the target starts with.
    const std::size_t storageClasses = target.defs()->getStorageClasses().size();
    const auto copy = original->copyTo(target.defs());
    EXPECT_EQ(copy->getModel(), target.model);
    EXPECT_EQ(copy->getGet()->getModel(), target.model);
    EXPECT_TRUE(copy->getOwner().isNull());
    // The definitions passed to copyTo() select the model, not a place in it. The copy has no
    // owner until the caller gives it one.
    EXPECT_TRUE(copy->isTopLevel());
    EXPECT_EQ(functionsOf(copy), (Functions{u"read_$N", u"write_$N"}));
    EXPECT_EQ(target.defs()->getStorageClasses().size(), storageClasses);
    EXPECT_FALSE(target.rulesIgnored());
}

TEST_F(AccessMethodCopy, copy_into_another_dictionary_refers_to_the_very_memory_section) {
    RegisteredDictionary target(u"/access_method_copy_section.krdd");
    const auto original = source({u"read_$N", u"write_$N"});
    // The section belongs to the source's model, so the copy ends up with a reference from its own
    // model into another one.
    const vd::MemorySection section = vd::MemorySection::create(dictionary.model);
    original->setMemorySection(section);
    const vd::AccessMethod copy = original->copyTo(target.defs());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getModel(), target.model);
    // Both handles are widened to ModelElement to compare the identity of the element.
    EXPECT_EQ(qe::zero::ModelElement(copy->getMemorySection()), qe::zero::ModelElement(section));
}

TEST_F(AccessMethodCopy, refused_clone_leaves_the_model_as_it_was) {
    // A context rule its check refuses (from a builder) fails the clone.
    const auto badRule = source({u"$R$G", u"write_$N"});
    // Counted once the source and its contexts exist. No transaction is opened here, so clone()
    // itself has to remove the elements it had made before the refusal.
    const std::size_t own = dictionary.model->elementCount();
    EXPECT_TRUE(refusalOf([&] { badRule->clone(); }).has_value());
    EXPECT_EQ(dictionary.model->elementCount(), own);
}

TEST_F(AccessMethodCopy, copy_to_no_definitions_is_refused) {
    // The empty handle is refused with a message of the framework's catalog, without arguments.
    EXPECT_EQ(refusalOf([&] {
                  source({u"read_$N", u""})->copyTo(vd::C_Definitions());
              }),
              (Refusal{"qe0:messages:InvalidValue", {}}));
}

TEST_F(AccessMethodCopy, schema_operations_reach_clone_copy_and_comparison) {
    const auto& schema = vd::MetaPackageVelmark_data::getInstance();
    const auto original = source({u"read_$N", u""}, Mode::Pointer);
    // invoke() returns a general Value, so the element has to be taken out and cast before it can
    // be used as an access method.
    const auto cloned =
        qe::zero::handle_cast<vd::AccessMethod>(original->invoke(schema.op_AccessMethod_clone, {}).getElement());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(functionsOf(cloned), (Functions{u"read_$N", u"set_$N$M"}));
    const auto copied = qe::zero::handle_cast<vd::AccessMethod>(
        original->invoke(schema.op_AccessMethod_copyTo, {qe::zero::Value::createElementValue(dictionary.defs())})
            .getElement());
    ASSERT_TRUE(copied);
    // In Pointer mode clone and copyTo both add the missing set function, so the two copies match
    // each other. The original still holds {"read_$N", ""} and therefore differs from them.
    EXPECT_TRUE(
        cloned->invoke(schema.op_AccessMethod_isEqual, {qe::zero::Value::createElementValue(copied)}).getValue<bool>());
    EXPECT_FALSE(original->invoke(schema.op_AccessMethod_isEqual, {qe::zero::Value::createElementValue(copied)})
                     .getValue<bool>());
}

}  // namespace
