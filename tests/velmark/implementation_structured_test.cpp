// Structured implementations: the eight naming rules, each with the tokens
// its names may take; placement without a rule. Refused rules leave the
// implementation as it was.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;

// Short access to the meta package, whose property handles let the tests reach the naming rules by
// reflection.
const auto& S() { return vd::MetaPackageVelmark_data::getInstance(); }

// One naming rule as data, so that a single loop can test all eight through the generic property
// calls.
struct RuleProperty {
    // Also the property name expected as an argument in refusals, so it must match the real name
    // letter for letter.
    std::u16string name;
    qe::zero::meta::Property property;
    std::u16string defaultRule;
    // The tokens the rule accepts; a token outside the set must be refused with InvalidToken.
    std::set<std::u16string> allowed;
};

std::vector<RuleProperty> ruleProperties() {
    const auto& s = S();
    return {
        {u"TypeNamingRule",
         s.prop_StructuredImplementation_TypeNamingRule,
         u"$R$N$G$M",
         {u"$R", u"$N", u"$G", u"$U", u"$M"}},
        {u"InstanceNamingRule",
         s.prop_StructuredImplementation_InstanceNamingRule,
         u"$G$N$M",
         {u"$R", u"$N", u"$G", u"$U", u"$I", u"$M"}},
        {u"ReferenceNamingRule",
         s.prop_StructuredImplementation_ReferenceNamingRule,
         u"$N$G",
         {u"$R", u"$N", u"$G", u"$U", u"$M"}},
        {u"ArgumentNamingRule",
         s.prop_StructuredImplementation_ArgumentNamingRule,
         u"$N$G",
         {u"$R", u"$N", u"$G", u"$U", u"$I", u"$M"}},
        {u"SelfReferenceNamingRule",
         s.prop_StructuredImplementation_SelfReferenceNamingRule,
         u"$N_ref$M",
         {u"$R", u"$N", u"$G", u"$U", u"$M"}},
        {u"SelfInstanceNamingRule",
         s.prop_StructuredImplementation_SelfInstanceNamingRule,
         u"$N$M",
         {u"$R", u"$N", u"$G", u"$U", u"$M"}},
        {u"SelfArgumentNamingRule",
         s.prop_StructuredImplementation_SelfArgumentNamingRule,
         u"self$M",
         {u"$R", u"$I", u"$G", u"$U", u"$M"}},
        {u"SelfTypeNamingRule",
         s.prop_StructuredImplementation_SelfTypeNamingRule,
         u"$R_IMPL$M",
         {u"$R", u"$G", u"$U", u"$M"}},
    };
}

class StructuredRules : public ::testing::Test {
protected:
    Dictionary dictionary;

    // Reads by property handle, so the helper works for whichever rule the loop has reached.
    static std::u16string ruleOf(const vd::StructuredImplementation& impl, const RuleProperty& rule) {
        return impl->getPropertyValue(rule.property).getValue<std::u16string>();
    }
    // This path runs the naming checks like the typed setters do, which is what lets attempt()
    // collect refusals from it.
    static void write(const vd::StructuredImplementation& impl, const RuleProperty& rule, const std::u16string& value) {
        impl->setPropertyValue(rule.property, qe::zero::Value::createPrimitiveValue(value));
    }
    // What setting the rule refused with, checking that a refusal changed nothing.
    std::optional<Refusal> attempt(const RuleProperty& rule, const std::u16string& value) {
        // A new implementation per attempt starts from the default rule, so the value after a
        // refusal can be compared with defaultRule. Callers pass values other than the default,
        // which makes an accepted write a change with one commit.
        const auto impl = vd::StructuredImplementation::create(dictionary.model);
        const auto commits = countCommits(dictionary.model);
        const std::optional<Refusal> refusal = refusalOf([&] { write(impl, rule, value); });
        // These checks sit in the helper, so each caller needs to compare only the returned
        // refusal. They are non-fatal, and the refusal is returned even if one fails.
        EXPECT_EQ(ruleOf(impl, rule), refusal ? rule.defaultRule : value);
        EXPECT_EQ(commits->commits, refusal ? 0 : 1);
        return refusal;
    }
};

TEST_F(StructuredRules, new_structured_implementation_is_standalone_with_the_default_rules) {
    const auto impl = vd::StructuredImplementation::create(dictionary.model);
    EXPECT_EQ(impl->getPlacement(), vd::PlacementEnum::Standalone);
    for (const RuleProperty& rule : ruleProperties()) {
        SCOPED_TRACE(narrow(rule.name));
        EXPECT_EQ(ruleOf(impl, rule), rule.defaultRule);
    }
    // Two rules are read again through their typed getters, with the text spelled out, to tie the
    // reflective reads and the table to the public methods.
    EXPECT_EQ(impl->getTypeNamingRule(), u"$R$N$G$M");
    EXPECT_EQ(impl->getSelfTypeNamingRule(), u"$R_IMPL$M");
}

TEST_F(StructuredRules, every_default_rule_passes_its_own_check) {
    for (const RuleProperty& rule : ruleProperties()) {
        SCOPED_TRACE(narrow(rule.name));
        const auto impl = vd::StructuredImplementation::create(dictionary.model);
        // The default has to be replaced first, because writing a value that is already held runs
        // no check and would prove nothing. "x" is a plain identifier without tokens, which each
        // rule accepts.
        write(impl, rule, u"x");
        EXPECT_EQ(refusalOf([&] { write(impl, rule, rule.defaultRule); }), std::nullopt);
        EXPECT_EQ(ruleOf(impl, rule), rule.defaultRule);
    }
}

TEST_F(StructuredRules, each_rule_takes_only_its_own_tokens) {
    for (const RuleProperty& rule : ruleProperties()) {
        // $C is in none of the sets, so all eight rules must refuse it.
        for (const std::u16string token : {u"$R", u"$N", u"$G", u"$U", u"$M", u"$I", u"$C"}) {
            SCOPED_TRACE(narrow(rule.name) + " " + narrow(token));
            const std::optional<Refusal> expected =
                rule.allowed.count(token) ? std::nullopt : std::optional(data("InvalidToken", {token, rule.name}));
            EXPECT_EQ(attempt(rule, u"x" + token), expected);
        }
    }
}

TEST_F(StructuredRules, every_rule_is_non_empty_parsable_once_per_token_and_an_identifier) {
    for (const RuleProperty& rule : ruleProperties()) {
        SCOPED_TRACE(narrow(rule.name));
        EXPECT_EQ(attempt(rule, u""), data("PropCannotBeEmpty", {rule.name}));
        // $R serves in these cases because all eight rules allow it; with $N, the self-type rule
        // would have a foreign token as a second reason to refuse.
        EXPECT_EQ(attempt(rule, u"$R_$R"), data("RepeatedToken", {u"$R", rule.name}));
        // This refusal carries the decorator alone, without the rule's name, unlike the others
        // here.
        EXPECT_EQ(attempt(rule, u"$R[up]"), data("InvalidDecorator", {u"[up]"}));
        // A leading digit and a blank both break the identifier form. The refusal quotes the whole
        // rule text, tokens included, and not just the offending character.
        EXPECT_EQ(attempt(rule, u"1$R"), data("InvalidCustomStr", {u"1$R", rule.name}));
        EXPECT_EQ(attempt(rule, u"a b$R"), data("InvalidCustomStr", {u"a b$R", rule.name}));
        // No token is required.
        EXPECT_EQ(attempt(rule, u"plain"), std::nullopt);
        EXPECT_EQ(attempt(rule, u"$R[uc]_x"), std::nullopt);
    }
}

TEST_F(StructuredRules, i_token_tells_instance_rules_from_type_rules) {
    const auto impl = vd::StructuredImplementation::create(dictionary.model);
    EXPECT_EQ(refusalOf([&] { impl->setTypeNamingRule(u"$R$N$G$M$I"); }),
              data("InvalidToken", {u"$I", u"TypeNamingRule"}));
    impl->setInstanceNamingRule(u"$R$N$G$M$I");
    EXPECT_EQ(impl->getInstanceNamingRule(), u"$R$N$G$M$I");
    EXPECT_EQ(refusalOf([&] { impl->setSelfTypeNamingRule(u"$N_IMPL"); }),
              data("InvalidToken", {u"$N", u"SelfTypeNamingRule"}));
    EXPECT_EQ(impl->getSelfTypeNamingRule(), u"$R_IMPL$M");
}

TEST_F(StructuredRules, naming_rules_are_checked_while_loading_and_while_rules_are_ignored) {
    const auto impl = vd::StructuredImplementation::create(dictionary.model);
    // Neither a raised load counter nor the ignore switch suspends the naming checks, whereas the
    // header file rule yields to both.
    dictionary.model->incrementLoadCounter();
    EXPECT_EQ(refusalOf([&] { impl->setReferenceNamingRule(u""); }),
              data("PropCannotBeEmpty", {u"ReferenceNamingRule"}));
    dictionary.model->decrementLoadCounter();

    // A second dictionary is needed because the switch works by registered ID. Its registration is
    // removed when this local goes out of scope.
    const impls_test::RegisteredDictionary registered(u"/structured_rules.krdd");
    const auto inRegistered = vd::StructuredImplementation::create(registered.model);
    registered.ignoreRules(true);
    EXPECT_EQ(refusalOf([&] { inRegistered->setArgumentNamingRule(u"$N$N"); }),
              data("RepeatedToken", {u"$N", u"ArgumentNamingRule"}));
    // The refused "$N$N" leaves the default, so the ignored business rules have not let the value
    // through.
    EXPECT_EQ(inRegistered->getArgumentNamingRule(), u"$N$G");
}

TEST_F(StructuredRules, rule_from_a_builder_is_set_again_without_a_check) {
    vd::StructuredImplementation::Builder builder(dictionary.model);
    // The builder stores "$N_IMPL" unchecked, although setSelfTypeNamingRule refuses that text on
    // an implementation holding the default, since $N is not among its tokens.
    builder.doSetSelfTypeNamingRule(u"$N_IMPL");
    const auto impl = qe::zero::handle_cast<vd::StructuredImplementation>(builder.create());
    EXPECT_EQ(impl->getSelfTypeNamingRule(), u"$N_IMPL");
    // The setter accepts the text here only because it equals the value already held, so no check
    // runs.
    EXPECT_EQ(refusalOf([&] { impl->setSelfTypeNamingRule(u"$N_IMPL"); }), std::nullopt);
}

TEST_F(StructuredRules, placement_takes_every_literal) {
    const auto impl = vd::StructuredImplementation::create(dictionary.model);
    // Standalone is the default and therefore comes last: in this order each of the three writes
    // changes the value.
    for (const vd::PlacementEnum placement :
         {vd::PlacementEnum::InParent, vd::PlacementEnum::InSelf, vd::PlacementEnum::Standalone}) {
        impl->setPlacement(placement);
        EXPECT_EQ(impl->getPlacement(), placement);
    }
}

TEST_F(StructuredRules, inherited_rules_apply_to_structured_implementations) {
    const auto impl = vd::StructuredImplementation::create(dictionary.model);
    EXPECT_EQ(refusalOf([&] { impl->setHeaderFile(u"$R.h"); }), data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
    // Dynamic must be in place before const is tried, since it is the pair that is refused and not
    // either value alone.
    impl->setDataInit(vd::DataInitEnum::Dynamic);
    EXPECT_EQ(refusalOf([&] { impl->setIsConst(true); }), data("CannotSetIsConst"));
}

}  // namespace
