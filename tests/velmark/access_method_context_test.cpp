// An access-method context: the rule on its naming rule, which runs in every
// state, its comparison and its copy.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;
using Latching = vd::LatchingModeEnum;

// Exercises an access-method context through its setter, reflection, isEqual and clone. The
// fixture gives each test its own dictionary and a context in its default state, while built()
// makes contexts whose rule skipped the setter, which is how a test obtains a rule that the setter
// would refuse. refusalOf() turns a refused call into a value that is compared with data(...), and
// std::nullopt stands for a call that went through. Commit counters show whether a call changed
// the model.
class ContextRules : public ::testing::Test {
protected:
    Dictionary dictionary;
    // Members are initialised in the order of their declaration, so this one has to stay below the
    // dictionary whose model it uses.
    vd::AccessMethodContext context = vd::AccessMethodContext::create(dictionary.model);

    // A context whose rule came from a builder, past every check.
    vd::AccessMethodContext built(const std::u16string& rule, Latching latching = Latching::None) {
        vd::AccessMethodContext::Builder builder(dictionary.model);
        builder.doSetNamingRule(rule);
        builder.doSetLatchingMode(latching);
        return qe::zero::handle_cast<vd::AccessMethodContext>(builder.create());
    }
};

struct RuleCase {
    std::u16string rule;
    // Empty when the rule is taken, otherwise the message key with its arguments in order.
    std::optional<Refusal> refusal;
};

// The empty rule also lacks $N, yet it is refused for being empty, so that check comes first. A
// refusal over a token or decorator names just that piece, as "[xx]" for "$N[xx]", while
// ValueInvalidCustomStr quotes the whole rule, as "1$N".
const std::vector<RuleCase> kRuleCases = {
    {u"get_$N$M", std::nullopt},
    {u"set_$N$M", std::nullopt},
    {u"$R_$N", std::nullopt},
    {u"$N$U", std::nullopt},
    {u"$N[uc]_x", std::nullopt},
    // A leading underscore reads as a letter for the identifier check.
    {u"_$N", std::nullopt},
    {u"", data("PropValueCannotBeEmpty")},
    {u"$R$M", data("ValueMissingRequiredToken", {u"$N"})},
    {u"get_$M", data("ValueMissingRequiredToken", {u"$N"})},
    // "$G" is a token of other rules, not of a function name.
    {u"$N$G", data("InvalidToken", {u"$G", u""})},
    {u"$N$I", data("InvalidToken", {u"$I", u""})},
    {u"$N$Q", data("InvalidToken", {u"$Q", u""})},
    {u"$N[xx]", data("InvalidDecorator", {u"[xx]"})},
    {u"$N_$N", data("ValueRepeatedToken", {u"$N"})},
    {u"1$N", data("ValueInvalidCustomStr", {u"1$N"})},
    {u"get $N", data("ValueInvalidCustomStr", {u"get $N"})},
};

TEST_F(ContextRules, naming_rule_needs_n_and_only_function_tokens) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(narrow(c.rule));
        // A new target for each row starts from the default "$N$M", so a refused row can be seen
        // to leave exactly that text and no row depends on the one before.
        const auto target = vd::AccessMethodContext::create(dictionary.model);
        // Creating a context commits too, so the counter has to be attached after the target
        // exists.
        const auto commits = countCommits(dictionary.model);
        EXPECT_EQ(refusalOf([&] { target->setNamingRule(c.rule); }), c.refusal);
        EXPECT_EQ(target->getNamingRule(), c.refusal ? u"$N$M" : c.rule);
        EXPECT_EQ(commits->commits, c.refusal ? 0 : 1);
    }
}

TEST_F(ContextRules, naming_rule_is_checked_while_loading_and_while_rules_are_ignored) {
    // The model counts as loading until the matching decrement. refusalOf() absorbs the exception,
    // so the decrement is reached and later steps run in the normal state.
    dictionary.model->incrementLoadCounter();
    EXPECT_EQ(refusalOf([&] { context->setNamingRule(u"$R$M"); }), data("ValueMissingRequiredToken", {u"$N"}));
    dictionary.model->decrementLoadCounter();

    const impls_test::RegisteredDictionary registered(u"/context_rules.krdd");
    const auto inRegistered = vd::AccessMethodContext::create(registered.model);
    registered.ignoreRules(true);
    EXPECT_EQ(refusalOf([&] { inRegistered->setNamingRule(u""); }), data("PropValueCannotBeEmpty"));
    EXPECT_EQ(inRegistered->getNamingRule(), u"$N$M");
}

TEST_F(ContextRules, reflection_write_runs_the_rule) {
    const auto& s = vd::MetaPackageVelmark_data::getInstance();
    const auto write = [&](const std::u16string& rule) {
        context->setPropertyValue(s.prop_AccessMethodContext_NamingRule, qe::zero::Value::createPrimitiveValue(rule));
    };
    // The message and arguments are those of the direct setter, so a write by property does not
    // bypass the check.
    EXPECT_EQ(refusalOf([&] { write(u"$N$G"); }), data("InvalidToken", {u"$G", u""}));
    write(u"read_$N");
    EXPECT_EQ(context->getNamingRule(), u"read_$N");
}

TEST_F(ContextRules, rule_already_held_is_set_again_without_a_check) {
    // This rule breaks the check twice, having no $N and holding $G. That it is accepted below
    // shows that an equal value returns before the check runs.
    const auto fromBuilder = built(u"$R$G");
    EXPECT_EQ(refusalOf([&] { fromBuilder->setNamingRule(u"$R$G"); }), std::nullopt);
    EXPECT_EQ(refusalOf([&] { fromBuilder->setNamingRule(u"$R$U"); }), data("ValueMissingRequiredToken", {u"$N"}));
    EXPECT_EQ(fromBuilder->getNamingRule(), u"$R$G");
}

TEST_F(ContextRules, new_context_names_its_function_after_the_data) {
    EXPECT_EQ(context->getNamingRule(), u"$N$M");
    EXPECT_EQ(context->getLatchingMode(), Latching::None);
    EXPECT_EQ(context->getSection(), "Coder_Data.AccessMethods");
}

// ---- isEqual ----

TEST_F(ContextRules, contexts_are_equal_by_rule_text_and_latching_mode) {
    struct Case {
        std::u16string rule;
        Latching latching;
        bool equal;
    };
    const auto reference = built(u"get_$N$M", Latching::TaskEdge);
    // Each unequal row differs from the reference in one respect: a trailing blank, a capital
    // letter or the latching mode. The text is therefore compared exactly, without trimming or
    // folding case.
    const std::vector<Case> cases = {
        {u"get_$N$M", Latching::TaskEdge, true},  {u"get_$N$M ", Latching::TaskEdge, false},
        {u"Get_$N$M", Latching::TaskEdge, false}, {u"get_$N$M", Latching::None, false},
        {u"get_$N$M", Latching::Latched, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.rule));
        const auto other = built(c.rule, c.latching);
        EXPECT_EQ(reference->isEqual(other), c.equal);
        EXPECT_EQ(other->isEqual(reference), c.equal);
    }
    // A default-constructed handle refers to no element, and the comparison answers false instead
    // of throwing.
    EXPECT_FALSE(reference->isEqual(vd::AccessMethodContext()));
}

// ---- clone ----

TEST_F(ContextRules, clone_copies_rule_and_transient_latching_mode) {
    const auto source = built(u"read_$N_$M", Latching::MinimalLatency);
    const auto copy = source->clone();
    ASSERT_TRUE(copy);
    // A different impl means a new element, so the isEqual at the end speaks of content and not of
    // identity.
    EXPECT_NE(copy.impl(), source.impl());
    EXPECT_EQ(copy->getNamingRule(), u"read_$N_$M");
    EXPECT_EQ(copy->getLatchingMode(), Latching::MinimalLatency);
    EXPECT_EQ(copy->getModel(), dictionary.model);
    // The copy shares the model of its source but has no container; placing it is left to the
    // caller.
    EXPECT_TRUE(copy->container().isNull());
    EXPECT_TRUE(copy->isEqual(source));
}

TEST_F(ContextRules, clone_of_the_default_rule_runs_no_check) {
    const auto source = built(u"$N$M", Latching::Latched);
    // Attached after the source is built, so that just the steps of clone() are counted.
    const auto commits = countCommits(dictionary.model);
    const auto copy = source->clone();
    EXPECT_EQ(copy->getNamingRule(), u"$N$M");
    EXPECT_EQ(copy->getLatchingMode(), Latching::Latched);
    // Creation and latching mode; the rule already matched the default.
    EXPECT_EQ(commits->commits, 2);
}

TEST_F(ContextRules, clone_of_a_rule_its_check_refuses_fails_with_that_message) {
    const auto source = built(u"$N$G");
    // clone() writes the rule through the check, so a rule that a builder let in stops the copy.
    EXPECT_EQ(refusalOf([&] { source->clone(); }), data("InvalidToken", {u"$G", u""}));
    // Inside a caller's transaction the half-made copy goes with the roll-back.
    const std::size_t before = dictionary.model->elementCount();
    {
        // No commit follows, so the transaction rolls back at the end of this block. The element
        // count has to be read after the closing brace, not inside.
        qe::zero::Transaction transaction = dictionary.model->beginTransaction(true);
        EXPECT_TRUE(refusalOf([&] { source->clone(); }).has_value());
    }
    EXPECT_EQ(dictionary.model->elementCount(), before);
}

}  // namespace
