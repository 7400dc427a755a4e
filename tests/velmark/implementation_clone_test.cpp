// Cloning group implementations: every value of the source, copied with the
// dictionary's business rules off (which spares only the header-file rule),
// into a new implementation of the same class in the same model; and the
// comparison of structured implementations by all seventeen values.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;
using impls_test::RegisteredDictionary;

// Values no rule would let through one by one: "$R.h", imported with its own
// definition file.
template <class B>
void fillUnusual(B& builder) {
    // The common values go in first and the header file is overwritten afterwards; in the reverse
    // order the shared helper could replace "$R.h" again.
    impls_test::fillGroupValues(builder);
    builder.doSetHeaderFile(u"$R.h");
}

// The handles are of the base class, so one helper serves both kinds of implementation. It covers
// the eight values they share; placement and the naming rules have to be checked separately.
void expectSameGroupValues(const vd::GroupImplementation& copy, const vd::GroupImplementation& source) {
    EXPECT_EQ(copy->getHeaderFile(), source->getHeaderFile());
    EXPECT_EQ(copy->getDefinitionFile(), source->getDefinitionFile());
    EXPECT_EQ(copy->getIsConst(), source->getIsConst());
    EXPECT_EQ(copy->getIsVolatile(), source->getIsVolatile());
    EXPECT_EQ(copy->getQualifier(), source->getQualifier());
    EXPECT_EQ(copy->getScope(), source->getScope());
    EXPECT_EQ(copy->getDataInit(), source->getDataInit());
    EXPECT_EQ(copy->getDataInstantiation(), source->getDataInstantiation());
}

// The members are public because the case tables hold functions that call the builders through a
// reference to this class. From a test class derived from it, protected members could not be
// reached that way. Each test gets a new fixture object and with it a fresh dictionary.
class ImplementationClone : public ::testing::Test {
public:
    RegisteredDictionary dictionary{u"/implementation_clone.krdd"};

    vd::UnstructuredImplementation unstructured(
        const std::function<void(vd::UnstructuredImplementation::Builder&)>& change = {}) {
        vd::UnstructuredImplementation::Builder builder(dictionary.model);
        fillUnusual(builder);
        // The change runs after the standard values and before the element is created, so it can
        // replace any of them. The check is needed because calling an empty std::function throws.
        if (change) change(builder);
        return qe::zero::handle_cast<vd::UnstructuredImplementation>(builder.create());
    }
    // Placement and eight naming rules come on top of the eight shared values, which makes
    // seventeen. The rules have distinct texts, such as "i_$N$I" and "si_$N", so a clone that
    // mixed up two of them would be caught.
    vd::StructuredImplementation structured(
        const std::function<void(vd::StructuredImplementation::Builder&)>& change = {}) {
        vd::StructuredImplementation::Builder builder(dictionary.model);
        fillUnusual(builder);
        builder.doSetPlacement(vd::PlacementEnum::InSelf);
        builder.doSetTypeNamingRule(u"T_$R$N");
        builder.doSetInstanceNamingRule(u"i_$N$I");
        builder.doSetReferenceNamingRule(u"r_$N");
        builder.doSetArgumentNamingRule(u"a_$N$I");
        builder.doSetSelfReferenceNamingRule(u"sr_$N");
        builder.doSetSelfInstanceNamingRule(u"si_$N");
        builder.doSetSelfArgumentNamingRule(u"sa_$I");
        builder.doSetSelfTypeNamingRule(u"ST_$R");
        if (change) change(builder);
        return qe::zero::handle_cast<vd::StructuredImplementation>(builder.create());
    }
};

TEST_F(ImplementationClone, unstructured_clone_takes_every_value_even_those_rules_refuse) {
    const auto source = unstructured();
    const vd::GroupImplementation copy = source->clone();
    // The test stops here on a null copy, since the checks that follow access its members.
    ASSERT_TRUE(copy);
    // clone() returns a handle of the base class, so the concrete class has to be checked on the
    // element itself.
    EXPECT_TRUE(qe::zero::elementConformsTo(copy, vd::UnstructuredImplementation::metaClass()));
    EXPECT_NE(copy.impl(), source.impl());
    expectSameGroupValues(copy, source);
    EXPECT_EQ(copy->getModel(), dictionary.model);
    // The clone lives in the source's model but is placed in no container; attaching it is left to
    // the caller.
    EXPECT_TRUE(copy->container().isNull());
    EXPECT_TRUE(source->isEqual(copy));
    // Rules are switched off on the dictionary during the clone, so they must be back on
    // afterwards, or later edits would go unchecked.
    EXPECT_FALSE(dictionary.rulesIgnored());
}

TEST_F(ImplementationClone, structured_clone_carries_placement_and_all_naming_rules) {
    const auto source = structured();
    // The cast gives an empty handle if the clone is of another class, which the assertion below
    // turns into a failure.
    const auto copy = qe::zero::handle_cast<vd::StructuredImplementation>(source->clone());
    ASSERT_TRUE(copy);
    expectSameGroupValues(copy, source);
    EXPECT_EQ(copy->getPlacement(), vd::PlacementEnum::InSelf);
    EXPECT_EQ(copy->getTypeNamingRule(), u"T_$R$N");
    EXPECT_EQ(copy->getInstanceNamingRule(), u"i_$N$I");
    EXPECT_EQ(copy->getReferenceNamingRule(), u"r_$N");
    EXPECT_EQ(copy->getArgumentNamingRule(), u"a_$N$I");
    EXPECT_EQ(copy->getSelfReferenceNamingRule(), u"sr_$N");
    EXPECT_EQ(copy->getSelfInstanceNamingRule(), u"si_$N");
    EXPECT_EQ(copy->getSelfArgumentNamingRule(), u"sa_$I");
    EXPECT_EQ(copy->getSelfTypeNamingRule(), u"ST_$R");
    EXPECT_TRUE(copy->container().isNull());
    EXPECT_TRUE(source->isEqual(copy));
    EXPECT_TRUE(copy->isEqual(source));
    EXPECT_FALSE(dictionary.rulesIgnored());
}

TEST_F(ImplementationClone, clone_is_one_step) {
    const auto source = structured();
    // The counter is attached after the source is built. Seventeen values are copied, yet a single
    // commit is expected, so they belong to one transaction.
    const auto commits = countCommits(dictionary.model);
    source->clone();
    EXPECT_EQ(commits->commits, 1);
}

TEST_F(ImplementationClone, refused_value_fails_the_clone_and_leaves_no_element) {
    struct Case {
        const char* what;
        // The source is built by a function that receives the fixture, so a case creates its
        // element when its turn comes and not while the table is being filled.
        std::function<vd::GroupImplementation(ImplementationClone&)> source;
        Refusal refusal;
    };
    const std::vector<Case> cases = {
        // Initialisation is copied before constness, so the second is refused.
        {"const and dynamic",
         [](ImplementationClone& f) {
             return f.unstructured([](auto& b) { b.doSetDataInit(vd::DataInitEnum::Dynamic); });
         },
         data("CannotSetIsConst")},
        {"a naming rule its check refuses",
         [](ImplementationClone& f) { return f.structured([](auto& b) { b.doSetSelfTypeNamingRule(u"$N"); }); },
         data("InvalidToken", {u"$N", u"SelfTypeNamingRule"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vd::GroupImplementation source = c.source(*this);
        // The count is taken with the source already in the model. An equal count after the
        // refusal shows that the half-filled clone was removed again.
        const std::size_t before = dictionary.model->elementCount();
        EXPECT_EQ(refusalOf([&] { source->clone(); }), c.refusal);
        EXPECT_EQ(dictionary.model->elementCount(), before);
        // The switch has to be restored on the failing path too, not just after a successful
        // clone.
        EXPECT_FALSE(dictionary.rulesIgnored());
    }
}

// ---- structured equality ----

TEST_F(ImplementationClone, structured_implementations_compare_by_all_seventeen_values) {
    using Builder = vd::StructuredImplementation::Builder;
    struct Case {
        const char* what;
        std::function<void(Builder&)> change;
    };
    // A row alters one value of the reference and leaves the other sixteen alone, so a value that
    // isEqual overlooked would make exactly its row fail. A value added to the class needs a row
    // of its own here, as nothing else would show that the comparison skips it.
    const std::vector<Case> cases = {
        {"qualifier", [](Builder& b) { b.doSetQualifier(u"near"); }},
        {"placement", [](Builder& b) { b.doSetPlacement(vd::PlacementEnum::InParent); }},
        {"header file", [](Builder& b) { b.doSetHeaderFile(u"$N.h"); }},
        {"definition file", [](Builder& b) { b.doSetDefinitionFile(u"Data_$N.cpp"); }},
        {"const", [](Builder& b) { b.doSetIsConst(false); }},
        {"volatile", [](Builder& b) { b.doSetIsVolatile(false); }},
        {"scope", [](Builder& b) { b.doSetScope(vd::ScopeEnum::Exported); }},
        {"initialisation", [](Builder& b) { b.doSetDataInit(vd::DataInitEnum::None); }},
        {"instantiation", [](Builder& b) { b.doSetDataInstantiation(vd::DataInstantiationEnum::PerInstance); }},
        {"type rule", [](Builder& b) { b.doSetTypeNamingRule(u"T_$N$R"); }},
        {"instance rule", [](Builder& b) { b.doSetInstanceNamingRule(u"i_$N"); }},
        {"reference rule", [](Builder& b) { b.doSetReferenceNamingRule(u"r_$R"); }},
        {"argument rule", [](Builder& b) { b.doSetArgumentNamingRule(u"a_$N"); }},
        {"self reference rule", [](Builder& b) { b.doSetSelfReferenceNamingRule(u"sr_$R"); }},
        {"self instance rule", [](Builder& b) { b.doSetSelfInstanceNamingRule(u"si_$R"); }},
        {"self argument rule", [](Builder& b) { b.doSetSelfArgumentNamingRule(u"sa_$R"); }},
        {"self type rule", [](Builder& b) { b.doSetSelfTypeNamingRule(u"ST_$R$M"); }},
    };
    const auto reference = structured();
    // Two separately built elements with the same values must be equal first; without this, the
    // unequal results below would prove nothing.
    EXPECT_TRUE(reference->isEqual(structured()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto other = structured(c.change);
        EXPECT_FALSE(reference->isEqual(other));
        EXPECT_FALSE(other->isEqual(reference));
    }
}

TEST_F(ImplementationClone, structured_and_unstructured_with_the_same_values_differ_both_ways) {
    const auto flat = unstructured();
    const auto packed = structured();
    EXPECT_FALSE(packed->isEqual(flat));
    EXPECT_FALSE(flat->isEqual(packed));
    // A null handle is a valid argument and compares as unequal; it does not raise a refusal.
    EXPECT_FALSE(packed->isEqual(vd::GroupImplementation()));
}

TEST_F(ImplementationClone, abstract_schema_operations_reach_the_concrete_class) {
    const auto& schema = vd::MetaPackageVelmark_data::getInstance();
    // Both handles are converted to the base class because the elements of a braced list must
    // share one type. The operations are also looked up on the base class, so the call itself must
    // find the concrete implementation.
    for (const vd::GroupImplementation& source :
         {vd::GroupImplementation(unstructured()), vd::GroupImplementation(structured())}) {
        const qe::zero::ModelElement copy = source->invoke(schema.op_GroupImplementation_clone, {}).getElement();
        ASSERT_TRUE(copy);
        // Equal meta classes show that the call ran the clone of the source's own class, for the
        // structured as well as the unstructured one.
        EXPECT_EQ(copy->getMetaClass(), source->getMetaClass());
        // Arguments and results travel as generic values: the copy is wrapped before the call and
        // the answer is unpacked as a bool.
        EXPECT_TRUE(source->invoke(schema.op_GroupImplementation_isEqual, {qe::zero::Value::createElementValue(copy)})
                        .getValue<bool>());
    }
}

}  // namespace
