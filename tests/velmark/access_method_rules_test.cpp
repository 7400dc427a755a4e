// An access method: AllowedAccess and the two function switches follow its
// contexts, AccessMode ties them together, and the function names keep a get
// and a set function apart. Refusals leave contexts and names as they were.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/uuid/random_generator.hpp>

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
using Allowed = vd::AllowedAccessEnum;
using Mode = vd::AccessModeEnum;

// Drives an access method through its setters, reflection and isEqual, then looks at the pair of
// function rules that is left. withFunctions() sets up a starting state past the rules; a test
// then makes its calls and compares functionsOf(), the refusal and, where steps matter, commit or
// element counts. The presence of the get and set contexts decides the allowed access and the two
// switches, while AccessMode limits what may be done to them. S() supplies the schema handles for
// reflective writes.
const auto& S() { return vd::MetaPackageVelmark_data::getInstance(); }

class AccessMethodRules : public ::testing::Test {
protected:
    Dictionary dictionary;

    // An access method holding contexts with these rules ("" for none), made
    // by a builder so that no rule runs.
    vd::AccessMethod withFunctions(const Functions& f, Mode mode = Mode::Value, bool macro = false) {
        // The mode goes in through the builder before the contexts are attached. This allows
        // states that setAccessMode would complete, such as a read-only access method in Pointer
        // mode.
        vd::AccessMethod::Builder builder(dictionary.model);
        builder.doSetAccessMode(mode);
        builder.doSetIsMacro(macro);
        const auto am = qe::zero::handle_cast<vd::AccessMethod>(builder.create());
        // An empty text leaves the context out altogether, so {"g_$N", ""} is an access method
        // with a get function and no set function.
        if (!f.get.empty()) am->setGet(context(f.get));
        if (!f.set.empty()) am->setSet(context(f.set));
        return am;
    }
    // The latching mode is left at its default, so two contexts made here differ by their rule
    // alone.
    vd::AccessMethodContext context(const std::u16string& rule) {
        vd::AccessMethodContext::Builder builder(dictionary.model);
        builder.doSetNamingRule(rule);
        return qe::zero::handle_cast<vd::AccessMethodContext>(builder.create());
    }
};

// ---- derived answers ----

TEST_F(AccessMethodRules, allowed_access_and_function_answers_follow_the_contexts) {
    struct Case {
        Functions functions;
        Allowed allowed;
    };
    // Having no context at all also reads as ReadWrite. That answer is therefore no proof that a
    // function exists; the two switches are what tells the empty state from the full one.
    const std::vector<Case> cases = {
        {{u"", u""}, Allowed::ReadWrite},
        {{u"g_$N", u"s_$N"}, Allowed::ReadWrite},
        {{u"g_$N", u""}, Allowed::ReadOnly},
        {{u"", u"s_$N"}, Allowed::WriteOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.functions));
        const auto am = withFunctions(c.functions);
        EXPECT_EQ(am->getAllowedAccess(), c.allowed);
        EXPECT_EQ(am->getHasGetFunction(), !c.functions.get.empty());
        EXPECT_EQ(am->getHasSetFunction(), !c.functions.set.empty());
        // A missing function answers with an empty name instead of failing, so the expected text
        // can be taken straight from the case.
        EXPECT_EQ(am->getGetFunctionName(), c.functions.get);
        EXPECT_EQ(am->getSetFunctionName(), c.functions.set);
    }
}

TEST_F(AccessMethodRules, access_method_without_contexts_stays_without_them) {
    const auto am = withFunctions({u"", u""});
    const auto commits = countCommits(dictionary.model);
    // Without contexts the allowed access already reads as ReadWrite, so the value is unchanged
    // and the call neither creates a context nor commits.
    am->setAllowedAccess(Allowed::ReadWrite);
    EXPECT_EQ(commits->commits, 0);
    // A pointer mode completes a pair of which one half is missing, but it creates nothing where
    // both are missing.
    am->setAccessMode(Mode::Pointer);
    EXPECT_EQ(am->getAccessMode(), Mode::Pointer);
    EXPECT_EQ(functionsOf(am), (Functions{u"", u""}));
    EXPECT_EQ(am->getSection(), "Coder_Data.AccessMethods");
}

// ---- setAllowedAccess ----

TEST_F(AccessMethodRules, allowed_access_keeps_staying_contexts_and_names_new_ones_by_default) {
    struct Case {
        Functions from;
        Allowed to;
        Functions expected;
    };
    // From {"g_$N", ""} to WriteOnly both halves change: the get context goes and a set context
    // arrives as "set_$N$M". From {"g_$N", "s_$N"} to ReadOnly the get context stays with its own
    // rule. Each row asks for a value other than the current one, which is why each can be
    // expected to commit.
    const std::vector<Case> cases = {
        {{u"", u""}, Allowed::ReadOnly, {u"get_$N$M", u""}},
        {{u"", u""}, Allowed::WriteOnly, {u"", u"set_$N$M"}},
        {{u"g_$N", u"s_$N"}, Allowed::ReadOnly, {u"g_$N", u""}},
        {{u"g_$N", u"s_$N"}, Allowed::WriteOnly, {u"", u"s_$N"}},
        {{u"g_$N", u""}, Allowed::ReadWrite, {u"g_$N", u"set_$N$M"}},
        {{u"g_$N", u""}, Allowed::WriteOnly, {u"", u"set_$N$M"}},
        {{u"", u"s_$N"}, Allowed::ReadWrite, {u"get_$N$M", u"s_$N"}},
        {{u"", u"s_$N"}, Allowed::ReadOnly, {u"get_$N$M", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " to " + std::to_string(static_cast<int>(c.to)));
        const auto am = withFunctions(c.from);
        const auto commits = countCommits(dictionary.model);
        am->setAllowedAccess(c.to);
        EXPECT_EQ(am->getAllowedAccess(), c.to);
        EXPECT_EQ(functionsOf(am), c.expected);
        // One step, whatever number of contexts it creates and destroys.
        EXPECT_EQ(commits->commits, 1);
    }
}

TEST_F(AccessMethodRules, pointer_access_refuses_anything_but_read_write) {
    for (const Allowed value : {Allowed::ReadOnly, Allowed::WriteOnly}) {
        // Both functions are present, so the current value is ReadWrite and each value in the loop
        // is a real change that reaches the pointer check.
        const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::Pointer);
        const auto commits = countCommits(dictionary.model);
        EXPECT_EQ(refusalOf([&] { am->setAllowedAccess(value); }), data("PointerMustAllowReadWrite"));
        EXPECT_EQ(functionsOf(am), (Functions{u"g_$N", u"s_$N"}));
        EXPECT_EQ(commits->commits, 0);
    }
}

TEST_F(AccessMethodRules, pointer_pass_access_allows_one_function) {
    for (const Allowed value : {Allowed::ReadOnly, Allowed::WriteOnly}) {
        const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::PointerPass);
        // Entering PointerPass restores a missing function, but once in that mode one of the two
        // may be dropped, unlike in Pointer mode.
        am->setAllowedAccess(value);
        EXPECT_EQ(am->getAllowedAccess(), value);
    }
}

TEST_F(AccessMethodRules, current_allowed_access_is_set_again_without_a_check) {
    // The function switches carry no check: a pointer access method can end up read-only.
    const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::Pointer);
    am->setHasSetFunction(false);
    EXPECT_EQ(am->getAllowedAccess(), Allowed::ReadOnly);
    // ReadOnly is what the access method already reports, so the call ends before the pointer
    // rule. WriteOnly is a change and meets that rule.
    EXPECT_EQ(refusalOf([&] { am->setAllowedAccess(Allowed::ReadOnly); }), std::nullopt);
    EXPECT_EQ(refusalOf([&] { am->setAllowedAccess(Allowed::WriteOnly); }), data("PointerMustAllowReadWrite"));
    EXPECT_EQ(functionsOf(am), (Functions{u"g_$N", u""}));
}

TEST_F(AccessMethodRules, access_method_without_owner_has_no_scope_to_keep_read_write) {
    const auto am = withFunctions({u"g_$N", u"s_$N"});
    // The scope rule needs an owner to ask. An Exported storage class would refuse this same call.
    am->setAllowedAccess(Allowed::ReadOnly);
    EXPECT_EQ(am->getAllowedAccess(), Allowed::ReadOnly);
}

TEST_F(AccessMethodRules, rolled_back_allowed_access_restores_the_destroyed_context) {
    const auto am = withFunctions({u"g_$N", u"s_$N"});
    // Held across the roll-back, so that the last expectation can tell the restored element from a
    // new one with an equal rule.
    const auto setContext = am->getSet();
    {
        // Nothing commits this transaction, so leaving the block undoes the change. The check
        // inside shows that the context really was gone in between.
        qe::zero::Transaction transaction = dictionary.model->beginTransaction(true);
        am->setAllowedAccess(Allowed::ReadOnly);
        EXPECT_FALSE(am->getSet());
    }
    EXPECT_EQ(functionsOf(am), (Functions{u"g_$N", u"s_$N"}));
    EXPECT_EQ(am->getSet(), setContext);
}

// ---- the function switches ----

TEST_F(AccessMethodRules, switching_a_function_off_leaves_the_other_alone) {
    const auto readOnly = withFunctions({u"g_$N", u""});
    // Removing the last function leads back to the state without contexts, and with it to
    // ReadWrite, not to a value that means no access.
    readOnly->setHasGetFunction(false);
    EXPECT_EQ(functionsOf(readOnly), (Functions{u"", u""}));
    EXPECT_EQ(readOnly->getAllowedAccess(), Allowed::ReadWrite);

    const auto both = withFunctions({u"g_$N", u"s_$N"});
    // Taken before the switch, to show that the remaining context is the same element and not one
    // made anew from its rule.
    const auto getContext = both->getGet();
    both->setHasSetFunction(false);
    EXPECT_FALSE(getContext.impl() == nullptr);
    EXPECT_EQ(both->getGet(), getContext);
    EXPECT_EQ(functionsOf(both), (Functions{u"g_$N", u""}));
}

TEST_F(AccessMethodRules, switching_a_function_on_creates_its_context_in_place) {
    const auto am = withFunctions({u"", u""});
    // Each switch adds its own context under a default name, and the order of the two calls leaves
    // no trace in the result.
    am->setHasSetFunction(true);
    am->setHasGetFunction(true);
    EXPECT_EQ(functionsOf(am), (Functions{u"get_$N$M", u"set_$N$M"}));
    // The new context is placed in the access method at once, so no further call is needed to
    // attach it.
    EXPECT_EQ(am->getGet()->container(), am);
    EXPECT_EQ(am->getSet()->getModel(), dictionary.model);
    // Already on: nothing changes.
    const auto getContext = am->getGet();
    am->setHasGetFunction(true);
    EXPECT_EQ(am->getGet(), getContext);
}

TEST_F(AccessMethodRules, refused_function_switch_on_a_proxy_leaves_no_stray_context) {
    const auto proxy = qe::zero::handle_cast<vd::AccessMethod>(
        dictionary.model->createProxy(vd::AccessMethod::metaClass(), boost::uuids::random_generator()()));
    // Counted with the proxy already in the model. A context that had been created before the
    // write was refused, and then left behind, would raise the count.
    const std::size_t before = dictionary.model->elementCount();
    EXPECT_EQ(refusalOf([&] { proxy->setHasGetFunction(true); }), (Refusal{"qe0:messages:CannotModifyProxy", {}}));
    EXPECT_EQ(refusalOf([&] { proxy->setAllowedAccess(Allowed::WriteOnly); }),
              (Refusal{"qe0:messages:CannotModifyProxy", {}}));
    EXPECT_EQ(dictionary.model->elementCount(), before);
}

// ---- AccessMode ----

TEST_F(AccessMethodRules, macro_refuses_only_pointer_access_mode) {
    struct Case {
        Mode mode;
        std::optional<Refusal> refusal;
    };
    const std::vector<Case> cases = {
        {Mode::Pointer, data("MacroRequiresByValue")},
        {Mode::PointerPass, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::Value, true);
        EXPECT_EQ(refusalOf([&] { am->setAccessMode(c.mode); }), c.refusal);
        // A refused row must still show Value, the mode it started from.
        EXPECT_EQ(am->getAccessMode(), c.refusal ? Mode::Value : c.mode);
    }
    const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::PointerPass, true);
    // The macro flag does not stand in the way of leaving a pointer mode for Value.
    am->setAccessMode(Mode::Value);
    EXPECT_EQ(am->getAccessMode(), Mode::Value);
    // The rule reads the current IsMacro.
    const auto plain = withFunctions({u"g_$N", u"s_$N"});
    // IsMacro is false on this one, so the call that is refused in the first row goes through.
    plain->setAccessMode(Mode::Pointer);
    EXPECT_EQ(plain->getAccessMode(), Mode::Pointer);
}

TEST_F(AccessMethodRules, pointer_modes_restore_both_functions) {
    struct Case {
        Functions from;
        Mode mode;
        Functions expected;
    };
    // Whichever half is missing comes back under its default name, and the half that exists keeps
    // its rule: {"", "s_$N"} becomes {"get_$N$M", "s_$N"}, not a pair of defaults.
    const std::vector<Case> cases = {
        {{u"g_$N", u""}, Mode::Pointer, {u"g_$N", u"set_$N$M"}},
        {{u"g_$N", u""}, Mode::PointerPass, {u"g_$N", u"set_$N$M"}},
        {{u"", u"s_$N"}, Mode::PointerPass, {u"get_$N$M", u"s_$N"}},
        {{u"", u"s_$N"}, Mode::Pointer, {u"get_$N$M", u"s_$N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        const auto am = withFunctions(c.from);
        const auto commits = countCommits(dictionary.model);
        am->setAccessMode(c.mode);
        EXPECT_EQ(functionsOf(am), c.expected);
        // The new mode and the new context form one step.
        EXPECT_EQ(commits->commits, 1);
    }
    // The builder allows this start, Pointer mode with one function. Going to Value must not add
    // the other, since the completion belongs to entering a pointer mode.
    const auto readOnly = withFunctions({u"g_$N", u""}, Mode::Pointer);
    readOnly->setAccessMode(Mode::Value);
    EXPECT_EQ(functionsOf(readOnly), (Functions{u"g_$N", u""}));
}

TEST_F(AccessMethodRules, reflection_writes_reach_the_rules) {
    const auto am = withFunctions({u"g_$N", u"s_$N"}, Mode::Value, true);
    EXPECT_EQ(refusalOf([&] {
                  // An enumeration value is passed by its number here, so the expectations of this
                  // test depend on the numbering in the schema as well as on the rules.
                  am->setPropertyValue(S().prop_AccessMethod_AccessMode,
                                       qe::zero::Value::createEnumValue(S().enum_AccessModeEnum, 1));
              }),
              data("MacroRequiresByValue"));
    am->setPropertyValue(S().prop_AccessMethod_AllowedAccess,
                         qe::zero::Value::createEnumValue(S().enum_AllowedAccessEnum, 2));
    EXPECT_EQ(functionsOf(am), (Functions{u"", u"s_$N"}));
    // The write before this one removed the get context. It has to exist again before the name is
    // written, because naming a function that does not exist has no effect.
    am->setPropertyValue(S().prop_AccessMethod_HasGetFunction, qe::zero::Value::createPrimitiveValue(true));
    am->setPropertyValue(S().prop_AccessMethod_GetFunctionName,
                         qe::zero::Value::createPrimitiveValue(std::u16string(u"read_$N")));
    EXPECT_EQ(functionsOf(am), (Functions{u"read_$N", u"s_$N"}));
    EXPECT_EQ(am->getPropertyValue(S().prop_AccessMethod_SetFunctionName).getValue<std::u16string>(), u"s_$N");
}

// ---- function names ----

struct NameCase {
    // Printed with a failure, to say which row it was.
    const char* what;
    Functions from;
    Mode mode;
    bool setGet;  // else the set function is named
    std::u16string name;
    // std::nullopt covers a name that was taken as well as one that was dropped without a message;
    // the expected pair tells the two apart.
    std::optional<Refusal> refusal;
    // The pair after the call. For a refused or dropped name it equals the starting pair.
    Functions expected;
};

TEST_F(AccessMethodRules, get_and_set_functions_of_one_name_need_the_m_token) {
    // The comparison is about the shared text: "acc_$N" on both sides is refused, while "acc_$N$M"
    // on both sides is taken. It needs both functions, and in Pointer mode a shared get name
    // passes. Also in Pointer mode a new set name is dropped, as is a name for a function that
    // does not exist.
    const std::vector<NameCase> cases = {
        {"get as set, no $M",
         {u"g_$N", u"acc_$N"},
         Mode::Value,
         true,
         u"acc_$N",
         data("GetSetCannotBeSame"),
         {u"g_$N", u"acc_$N"}},
        {"set as get, no $M",
         {u"acc_$N", u"s_$N"},
         Mode::Value,
         false,
         u"acc_$N",
         data("GetSetCannotBeSame"),
         {u"acc_$N", u"s_$N"}},
        {"get as set with $M",
         {u"g_$N", u"acc_$N$M"},
         Mode::Value,
         true,
         u"acc_$N$M",
         std::nullopt,
         {u"acc_$N$M", u"acc_$N$M"}},
        {"set as get with $M",
         {u"acc_$N$M", u"s_$N"},
         Mode::PointerPass,
         false,
         u"acc_$N$M",
         std::nullopt,
         {u"acc_$N$M", u"acc_$N$M"}},
        {"pointer: get name is not compared",
         {u"g_$N", u"acc_$N"},
         Mode::Pointer,
         true,
         u"acc_$N",
         std::nullopt,
         {u"acc_$N", u"acc_$N"}},
        {"pointer: set name is not written",
         {u"g_$N", u"s_$N"},
         Mode::Pointer,
         false,
         u"other_$N",
         std::nullopt,
         {u"g_$N", u"s_$N"}},
        {"write-only: no get function to name",
         {u"", u"s_$N"},
         Mode::Value,
         true,
         u"g2_$N",
         std::nullopt,
         {u"", u"s_$N"}},
        {"read-only: no set function to name",
         {u"g_$N", u""},
         Mode::Value,
         false,
         u"s2_$N",
         std::nullopt,
         {u"g_$N", u""}},
        {"read-only: get name is not compared",
         {u"g_$N", u""},
         Mode::Value,
         true,
         u"x_$N",
         std::nullopt,
         {u"x_$N", u""}},
        {"the context's rule still applies",
         {u"g_$N", u"s_$N"},
         Mode::Value,
         true,
         u"$R",
         data("ValueMissingRequiredToken", {u"$N"}),
         {u"g_$N", u"s_$N"}},
        {"different names", {u"g_$N", u"s_$N"}, Mode::Value, false, u"put_$N", std::nullopt, {u"g_$N", u"put_$N"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto am = withFunctions(c.from, c.mode);
        // An unchanged count shows that naming a missing function does not create a context for
        // it, and that a refusal leaves nothing behind.
        const std::size_t before = dictionary.model->elementCount();
        EXPECT_EQ(refusalOf([&] {
                      if (c.setGet) am->setGetFunctionName(c.name);
                      else am->setSetFunctionName(c.name);
                  }),
                  c.refusal);
        EXPECT_EQ(functionsOf(am), c.expected);
        EXPECT_EQ(dictionary.model->elementCount(), before);
    }
}

TEST_F(AccessMethodRules, equal_names_without_m_are_taken_while_loading) {
    const auto am = withFunctions({u"g_$N", u"acc_$N"});
    // Outside loading this same call on the same pair is refused with GetSetCannotBeSame. Just the
    // comparison of the two names gives way here; a context's own naming rule is checked in this
    // state too.
    dictionary.model->incrementLoadCounter();
    am->setGetFunctionName(u"acc_$N");
    dictionary.model->decrementLoadCounter();
    EXPECT_EQ(functionsOf(am), (Functions{u"acc_$N", u"acc_$N"}));
}

// ---- isEqual ----

TEST_F(AccessMethodRules, access_methods_compare_by_their_contexts_only) {
    const auto section = vd::MemorySection::create(dictionary.model);
    const auto reference = withFunctions({u"g_$N", u"s_$N"});
    // Mode, macro flag and memory section all differ from the reference, and the two still count
    // as equal. Code that needs those settings to match has to compare them itself.
    const auto differentSettings = withFunctions({u"g_$N", u"s_$N"}, Mode::PointerPass, true);
    differentSettings->setMemorySection(section);
    EXPECT_TRUE(reference->isEqual(differentSettings));
    EXPECT_TRUE(differentSettings->isEqual(reference));

    struct Case {
        Functions other;
        bool equal;
    };
    // A trailing blank or a capital letter is enough to make a rule differ, and a missing context
    // does not match one that is present.
    const std::vector<Case> cases = {
        {{u"g_$N", u"s_$N"}, true}, {{u"g_$N ", u"s_$N"}, false}, {{u"g_$N", u"S_$N"}, false},
        {{u"g_$N", u""}, false},    {{u"", u"s_$N"}, false},      {{u"", u""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.other));
        const auto other = withFunctions(c.other);
        EXPECT_EQ(reference->isEqual(other), c.equal);
        // Asked in both directions because one side may lack a context that the other has:
        // {"g_$N", ""} must differ from the full pair whichever of them is asked.
        EXPECT_EQ(other->isEqual(reference), c.equal);
    }
    // Two access methods without contexts are equal, as absence matches absence. An empty handle
    // is a different matter and gives false.
    EXPECT_TRUE(withFunctions({u"", u""})->isEqual(withFunctions({u"", u""})));
    EXPECT_FALSE(reference->isEqual(vd::AccessMethod()));
}

TEST_F(AccessMethodRules, latching_mode_of_a_context_makes_access_methods_differ) {
    const auto reference = withFunctions({u"g_$N", u"s_$N"});
    const auto other = withFunctions({u"g_$N", u"s_$N"});
    // The rules match on both sides, so the set context's latching mode alone makes the
    // difference: the comparison takes in more of a context than its function name.
    other->getSet()->setLatchingMode(vd::LatchingModeEnum::TaskEdge);
    EXPECT_FALSE(reference->isEqual(other));
}

}  // namespace
