// The rules of a group implementation: header file and definition file by
// scope, the scope change, and the pair IsConst / DataInit. Each refusal
// leaves the implementation as it was and commits nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;
using Scope = vd::ScopeEnum;
using Init = vd::DataInitEnum;

// An implementation of a dictionary (its container is the model's root).
class ImplementationRules : public ::testing::Test {
protected:
    // Declared before impl because members are initialised in declaration order, and impl is
    // created in dictionary.model.
    Dictionary dictionary;
    vd::UnstructuredImplementation impl = vd::UnstructuredImplementation::create(dictionary.model);

    // An implementation with the given scope and header, set through the
    // setters in the order the rules allow.
    vd::UnstructuredImplementation fresh(Scope scope, const std::u16string& header = u"$N.h") {
        const auto made = vd::UnstructuredImplementation::create(dictionary.model);
        // The scope goes first: an exported implementation refuses a header such as "plain.h" with
        // MissingRequiredToken, while an imported one takes it. The change to Imported itself is
        // accepted with the default "$N.h" still in place.
        if (scope == Scope::Imported) made->setScope(Scope::Imported);
        // With the default argument nothing is written, so an imported implementation can keep
        // "$N.h", a value its setter refuses in that scope.
        if (header != made->getHeaderFile()) made->setHeaderFile(header);
        return made;
    }
};

TEST_F(ImplementationRules, new_implementation_has_the_schema_defaults) {
    // Both concrete kinds are read through the base handle, so one loop holds them to the same
    // defaults.
    for (const vd::GroupImplementation& made :
         {vd::GroupImplementation(vd::UnstructuredImplementation::create(dictionary.model)),
          vd::GroupImplementation(vd::StructuredImplementation::create(dictionary.model))}) {
        EXPECT_EQ(made->getHeaderFile(), u"$N.h");
        EXPECT_EQ(made->getDefinitionFile(), u"$N.c");
        EXPECT_EQ(made->getScope(), Scope::Exported);
        EXPECT_EQ(made->getDataInit(), Init::Auto);
        EXPECT_EQ(made->getDataInstantiation(), vd::DataInstantiationEnum::PerInstance);
        EXPECT_FALSE(made->getIsConst());
        EXPECT_FALSE(made->getIsVolatile());
        EXPECT_EQ(made->getQualifier(), u"");
        EXPECT_EQ(made->getSection(), "Coder_Data.StorageClasses");
    }
}

// ---- HeaderFile ----

struct HeaderCase {
    // Scope the target is given by fresh() before the value is written.
    Scope scope;
    std::u16string value;
    // nullopt means the write must succeed; otherwise the refusal must match in both its name and
    // its arguments.
    std::optional<Refusal> refusal;
};

// "$R.h" is refused as a whole name although it holds the required $R, while "$R_data.h" passes.
// "plain.h" lacks $N and $R, which is refused when exported and accepted when imported. "$M.c"
// breaks two rules, with a foreign token and a source extension; the expected refusal names the
// extension, which pins the order of the checks.
const std::vector<HeaderCase> kHeaderCases = {
    {Scope::Exported, u"$R.h", data("InvalidHeaderFileNameRdotH", {u"$R.h"})},
    {Scope::Exported, u"plain.h", data("MissingRequiredToken", {u"$N, $R", u"HeaderFile"})},
    {Scope::Exported, u"x_$N.h", std::nullopt},
    {Scope::Exported, u"$R_data.h", std::nullopt},
    {Scope::Exported, u"$R$N$G$U.h", std::nullopt},
    {Scope::Exported, u"pre_$G_$N_post.h", std::nullopt},
    {Scope::Exported, u"$N_$N.h", data("RepeatedToken", {u"$N", u"HeaderFile"})},
    {Scope::Exported, u"$N$M.h", data("InvalidToken", {u"$M", u"HeaderFile"})},
    {Scope::Exported, u"$I_$N.h", data("InvalidToken", {u"$I", u"HeaderFile"})},
    // The file check comes before any token check.
    {Scope::Exported, u"$M.c", data("InvalidHeaderExtension", {u"c"})},
    {Scope::Exported, u"$N.hpp", data("InvalidHeaderExtension", {u"hpp"})},
    {Scope::Exported, u"", data("InvalidHeaderFileName", {u""})},
    {Scope::Imported, u"plain.h", std::nullopt},
    {Scope::Imported, u"$R.h", data("InvalidHeaderFileNameRdotH", {u"$R.h"})},
    {Scope::Imported, u"$M.h", data("InvalidToken", {u"$M", u"HeaderFile"})},
};

TEST_F(ImplementationRules, header_file_is_checked_by_file_name_tokens_and_scope) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(narrow(c.value) + (c.scope == Scope::Imported ? " imported" : " exported"));
        // The starting header differs from the value of each row in the same scope, so an accepted
        // row is a real change and can be expected to commit once. A new row should keep to this.
        // A new target per row also stops an accepted value from reaching the next one.
        const auto target = fresh(c.scope, c.scope == Scope::Imported ? u"other_$N.h" : u"$N.h");
        const std::u16string before = target->getHeaderFile();
        // Counting starts after fresh(), whose own setScope and setHeaderFile writes must not be
        // part of the total.
        const auto commits = countCommits(dictionary.model);
        EXPECT_EQ(refusalOf([&] { target->setHeaderFile(c.value); }), c.refusal);
        // For "$N_$N.h" the header must still be "$N.h" with 0 commits; for "x_$N.h" it must be
        // the new name with 1 commit.
        EXPECT_EQ(target->getHeaderFile(), c.refusal ? before : c.value);
        EXPECT_EQ(commits->commits, c.refusal ? 0 : 1);
    }
}

TEST_F(ImplementationRules, imported_implementation_refuses_exactly_the_default_header) {
    // Starting from "plain.h" makes the write of "$N.h" a change of value. The later "my_$N.h"
    // shows that the refusal is for the exact default name, not for the $N token in it.
    const auto target = fresh(Scope::Imported, u"plain.h");
    EXPECT_EQ(refusalOf([&] { target->setHeaderFile(u"$N.h"); }), data("InvalidHeaderFileNameWhenImported", {u"$N.h"}));
    EXPECT_EQ(target->getHeaderFile(), u"plain.h");
    target->setHeaderFile(u"my_$N.h");
    EXPECT_EQ(target->getHeaderFile(), u"my_$N.h");
}

TEST_F(ImplementationRules, reflection_write_of_header_file_runs_the_rule) {
    const auto& s = vd::MetaPackageVelmark_data::getInstance();
    EXPECT_EQ(refusalOf([&] {
                  // The generic write by property handle must meet the same refusal as
                  // setHeaderFile, so code that sets values through reflection cannot get round
                  // the rule.
                  impl->setPropertyValue(s.prop_GroupImplementation_HeaderFile,
                                         qe::zero::Value::createPrimitiveValue(std::u16string(u"$R.h")));
              }),
              data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
    EXPECT_EQ(impl->getHeaderFile(), u"$N.h");
}

TEST_F(ImplementationRules, header_rule_is_suspended_while_the_model_loads) {
    // Raising the load counter puts the model in its loading state. It has to be lowered again
    // before the last check, which expects the rule to be back.
    dictionary.model->incrementLoadCounter();
    // Each value breaks a different check: the whole name "$R.h", the empty name, the missing
    // token and the wrong extension. All four must be stored unchanged.
    for (const std::u16string value : {u"$R.h", u"", u"plain.h", u"$N.c"}) {
        impl->setHeaderFile(value);
        EXPECT_EQ(impl->getHeaderFile(), value);
    }
    dictionary.model->decrementLoadCounter();
    // The header now holds "$N.c", so "$R.h" is a change again and is refused, although the same
    // name was accepted during loading.
    EXPECT_EQ(refusalOf([&] { impl->setHeaderFile(u"$R.h"); }), data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
}

// The switch is looked up by dictionary ID, so this needs a registered dictionary in place of the
// fixture's plain one.
TEST(ImplementationRulesRegistered, header_rule_is_suspended_while_business_rules_are_ignored) {
    const impls_test::RegisteredDictionary dictionary(u"/impl_rules.krdd");
    const auto impl = vd::UnstructuredImplementation::create(dictionary.model);
    dictionary.ignoreRules(true);
    impl->setHeaderFile(u"$R.h");
    EXPECT_EQ(impl->getHeaderFile(), u"$R.h");
    // Storing the empty name also prepares the last step: with "$R.h" no longer held, writing it
    // once the rules are back is a real change.
    impl->setHeaderFile(u"");
    EXPECT_EQ(impl->getHeaderFile(), u"");
    dictionary.ignoreRules(false);
    EXPECT_EQ(refusalOf([&] { impl->setHeaderFile(u"$R.h"); }), data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
    // Turning the rules back on does not repair what was stored meanwhile: the refused write
    // leaves the empty name in place.
    EXPECT_EQ(impl->getHeaderFile(), u"");
}

// Two dictionaries are registered side by side. The switch set under the ID of one must not reach
// an implementation that lives in the model of the other.
TEST(ImplementationRulesRegistered, switch_of_another_dictionary_leaves_the_header_rule_on) {
    const impls_test::RegisteredDictionary other(u"/impl_rules_other.krdd");
    const impls_test::RegisteredDictionary dictionary(u"/impl_rules_own.krdd");
    const auto impl = vd::UnstructuredImplementation::create(dictionary.model);
    other.ignoreRules(true);
    EXPECT_EQ(refusalOf([&] { impl->setHeaderFile(u"$R.h"); }), data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
}

TEST(ImplementationRulesWithoutDictionary, free_standing_implementation_keeps_the_header_rule) {
    // This model is created directly, with no dictionary set up in it and no ID registered. The
    // rule has to run all the same, and must accept a valid name as well as refuse a bad one.
    const qe::zero::Model model = qe::zero::Model::create();
    const auto impl = vd::StructuredImplementation::create(model);
    EXPECT_EQ(refusalOf([&] { impl->setHeaderFile(u"plain.h"); }),
              data("MissingRequiredToken", {u"$N, $R", u"HeaderFile"}));
    impl->setHeaderFile(u"$R_$N.h");
    EXPECT_EQ(impl->getHeaderFile(), u"$R_$N.h");
}

// ---- DefinitionFile ----

struct DefinitionCase {
    std::u16string value;
    std::optional<Refusal> refusal;
};

// Unlike an exported header, an exported definition file needs no token, so "plain.c" passes.
// Repeated and foreign tokens are still refused, with DefinitionFile as the property named in the
// refusal.
TEST_F(ImplementationRules, exported_definition_file_is_checked_as_a_source_with_tokens) {
    const std::vector<DefinitionCase> cases = {
        {u"$N.cpp", std::nullopt},
        {u"$R_$N$G$U.c", std::nullopt},
        {u"plain.c", std::nullopt},
        {u"$N.h", data("InvalidSourceExtension", {u"h"})},
        {u"$N_$N.c", data("RepeatedToken", {u"$N", u"DefinitionFile"})},
        {u"$M.c", data("InvalidToken", {u"$M", u"DefinitionFile"})},
        {u"", data("InvalidSourceFileName", {u""})},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(narrow(c.value));
        const auto target = fresh(Scope::Exported);
        EXPECT_EQ(refusalOf([&] { target->setDefinitionFile(c.value); }), c.refusal);
        // Each target is new, so a refused write must leave the default "$N.c".
        EXPECT_EQ(target->getDefinitionFile(), c.refusal ? u"$N.c" : c.value);
    }
}

TEST_F(ImplementationRules, imported_implementation_refuses_every_definition_file_change) {
    const auto target = fresh(Scope::Imported, u"plain.h");
    // "$N.cpp" would pass when exported and "$N.h" would fail on its extension, yet all three
    // values meet the same refusal: the scope is judged before the name.
    for (const std::u16string value : {u"$N.cpp", u"other.c", u"$N.h"}) {
        EXPECT_EQ(refusalOf([&] { target->setDefinitionFile(value); }), data("CannotSetDefinitionFileWhenImported"));
        EXPECT_EQ(target->getDefinitionFile(), u"$N.c");
    }
    // The value already held calls no rule.
    EXPECT_EQ(refusalOf([&] { target->setDefinitionFile(u"$N.c"); }), std::nullopt);
}

TEST_F(ImplementationRules, definition_rule_runs_while_the_model_loads) {
    // The counterpart of the header test: a raised load counter suspends the header rule but not
    // this one, so "$N.h" is still refused for its extension.
    dictionary.model->incrementLoadCounter();
    EXPECT_EQ(refusalOf([&] { impl->setDefinitionFile(u"$N.h"); }), data("InvalidSourceExtension", {u"h"}));
    dictionary.model->decrementLoadCounter();
}

// ---- Scope ----

TEST_F(ImplementationRules, implementation_becomes_exported_only_with_r_or_n_in_its_header) {
    // The header must be made fit before the scope can change. "plain.h" blocks the step to
    // Exported; after "$N_data.h" is stored, the same setScope call succeeds.
    const auto target = fresh(Scope::Imported, u"plain.h");
    EXPECT_EQ(refusalOf([&] { target->setScope(Scope::Exported); }),
              data("MissingRequiredToken", {u"$N, $R", u"HeaderFile"}));
    EXPECT_EQ(target->getScope(), Scope::Imported);
    // "$N.h" itself cannot come first while imported, a name holding "$N" can.
    EXPECT_TRUE(refusalOf([&] { target->setHeaderFile(u"$N.h"); }).has_value());
    target->setHeaderFile(u"$N_data.h");
    target->setScope(Scope::Exported);
    EXPECT_EQ(target->getScope(), Scope::Exported);
}

// Imported refuses "$N.h" only as a new header value. An implementation that already holds it may
// become imported, and the scope change does not rewrite the header.
TEST_F(ImplementationRules, becoming_imported_keeps_the_default_header) {
    impl->setScope(Scope::Imported);
    EXPECT_EQ(impl->getScope(), Scope::Imported);
    EXPECT_EQ(impl->getHeaderFile(), u"$N.h");
}

TEST_F(ImplementationRules, scope_rule_runs_while_the_model_loads) {
    const auto target = fresh(Scope::Imported, u"plain.h");
    // Loading does not relax the scope change either: with "plain.h" in place, Exported is refused
    // even while the counter is raised.
    dictionary.model->incrementLoadCounter();
    EXPECT_TRUE(refusalOf([&] { target->setScope(Scope::Exported); }).has_value());
    dictionary.model->decrementLoadCounter();
    EXPECT_EQ(target->getScope(), Scope::Imported);
}

// ---- IsConst and DataInit ----

struct ConstInitCase {
    // isConst and init are the state before the tested write.
    bool isConst;
    Init init;
    bool setConstSecond;  // else DataInit is set second
    // constValue is what setIsConst writes when setConstSecond is true, and initValue is what
    // setDataInit writes when it is false. The other of the two is not read in that row.
    bool constValue;
    Init initValue;
    std::optional<Refusal> refusal;
};

TEST_F(ImplementationRules, const_data_is_never_initialised_dynamically) {
    // The pair is tried from both sides. A non-const Dynamic implementation refuses const with
    // CannotSetIsConst, and a const one refuses Dynamic with CannotSetDataInit. Static, None and
    // Auto go together with const.
    const std::vector<ConstInitCase> cases = {
        {false, Init::Dynamic, true, true, Init::Dynamic, data("CannotSetIsConst")},
        {false, Init::Static, true, true, Init::Static, std::nullopt},
        {false, Init::None, true, true, Init::None, std::nullopt},
        {false, Init::Auto, true, true, Init::Auto, std::nullopt},
        {true, Init::Auto, false, true, Init::Dynamic, data("CannotSetDataInit")},
        {true, Init::Static, false, true, Init::Dynamic, data("CannotSetDataInit")},
        {false, Init::Auto, false, false, Init::Dynamic, std::nullopt},
        {true, Init::Auto, false, true, Init::Static, std::nullopt},
        // Leaving the combination is always allowed.
        {true, Init::Static, true, false, Init::Static, std::nullopt},
    };
    for (const ConstInitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "const " << c.isConst << " init " << static_cast<int>(c.init)
                                          << (c.setConstSecond ? " set const" : " set init"));
        const auto target = fresh(Scope::Exported);
        // No row starts as const with Dynamic, so these two preparing writes are accepted. A row
        // that did would be refused here, outside refusalOf.
        target->setDataInit(c.init);
        target->setIsConst(c.isConst);
        const auto commits = countCommits(dictionary.model);
        if (c.setConstSecond) {
            EXPECT_EQ(refusalOf([&] { target->setIsConst(c.constValue); }), c.refusal);
        } else {
            EXPECT_EQ(refusalOf([&] { target->setDataInit(c.initValue); }), c.refusal);
        }
        const bool changed = !c.refusal;
        // Only the property written second may differ from the start, and only if it was accepted.
        // In the first row the refused setIsConst(true) leaves false and Dynamic; in the second,
        // const becomes true and Static stays.
        EXPECT_EQ(target->getIsConst(), changed && c.setConstSecond ? c.constValue : c.isConst);
        EXPECT_EQ(target->getDataInit(), changed && !c.setConstSecond ? c.initValue : c.init);
        // The commit count is checked for refusals alone; an accepted write is judged by the
        // values read back.
        if (c.refusal) {
            EXPECT_EQ(commits->commits, 0);
        }
    }
}

}  // namespace
