// Group implementations through the class system: the properties of both
// kinds and their rules, clones, comparisons and sections.

#include <functional>
#include <string>

#include "storage_class_binding_fixture.hpp"

namespace binding_test {
namespace {

namespace sct = storage_class_test;

// The two concrete kinds. Tests that loop over both check behaviour they share; naming rules and
// placement belong to the structured kind alone.
constexpr const char* kStructured = "velmark.data.StructuredImplementation";
constexpr const char* kUnstructured = "velmark.data.UnstructuredImplementation";

// Implementations are constructed directly in the model, without a storage class around them, so
// the property rules are tested on the element alone.
class ImplementationBinding : public BindingTest {
protected:
    zy::ArrayPtr make(const char* cls) { return env.construct(cls, {model.get()}); }
    // Extracts by the abstract type, so it serves both kinds and reaches the properties they
    // share. It is static, as is the next one, so that the lambdas in the tables can call it
    // without capturing the test.
    static vd::GroupImplementation implementationOf(const zy::ArrayPtr& object) {
        return qe::zero::ji::extract<vd::GroupImplementation>(*object);
    }
    // Only for objects made as kStructured; it reaches the placement and the naming rules, which
    // the abstract type does not offer.
    static vd::StructuredImplementation structuredOf(const zy::ArrayPtr& object) {
        return qe::zero::ji::extract<vd::StructuredImplementation>(*object);
    }
};

// Each property, declared by the abstract class or by the structured one: a
// write reads back and reaches the element's own value.
TEST_F(ImplementationBinding, AWriteReadsBackAndReachesTheElement) {
    const struct {
        const char* property;
        zy::ArrayPtr value;
        std::function<bool(const zy::ArrayPtr&)> reached;
    } cases[] = {
        {"HeaderFile", zy::text(u"$N_impl.h"),
         [](auto& o) { return implementationOf(o)->getHeaderFile() == u"$N_impl.h"; }},
        {"DefinitionFile", zy::text(u"$N_impl.c"),
         [](auto& o) { return implementationOf(o)->getDefinitionFile() == u"$N_impl.c"; }},
        {"IsConst", zy::logical(true), [](auto& o) { return implementationOf(o)->getIsConst(); }},
        {"IsVolatile", zy::logical(true), [](auto& o) { return implementationOf(o)->getIsVolatile(); }},
        {"Qualifier", zy::text(u"near"), [](auto& o) { return implementationOf(o)->getQualifier() == u"near"; }},
        {"Scope", env.literal("velmark.data.ScopeEnum", "Imported"),
         [](auto& o) { return implementationOf(o)->getScope() == vd::ScopeEnum::Imported; }},
        {"DataInit", env.literal("velmark.data.DataInitEnum", "Static"),
         [](auto& o) { return implementationOf(o)->getDataInit() == vd::DataInitEnum::Static; }},
        {"DataInstantiation", env.literal("velmark.data.DataInstantiationEnum", "Shared"),
         [](auto& o) { return implementationOf(o)->getDataInstantiation() == vd::DataInstantiationEnum::Shared; }},
        {"Placement", env.literal("velmark.data.PlacementEnum", "InSelf"),
         [](auto& o) { return structuredOf(o)->getPlacement() == vd::PlacementEnum::InSelf; }},
        {"TypeNamingRule", zy::text(u"$N_t"), [](auto& o) { return structuredOf(o)->getTypeNamingRule() == u"$N_t"; }},
        {"InstanceNamingRule", zy::text(u"$N_i"),
         [](auto& o) { return structuredOf(o)->getInstanceNamingRule() == u"$N_i"; }},
        {"ReferenceNamingRule", zy::text(u"$N_r"),
         [](auto& o) { return structuredOf(o)->getReferenceNamingRule() == u"$N_r"; }},
        {"ArgumentNamingRule", zy::text(u"$N_a"),
         [](auto& o) { return structuredOf(o)->getArgumentNamingRule() == u"$N_a"; }},
        {"SelfReferenceNamingRule", zy::text(u"$N_sr"),
         [](auto& o) { return structuredOf(o)->getSelfReferenceNamingRule() == u"$N_sr"; }},
        {"SelfInstanceNamingRule", zy::text(u"$N_si"),
         [](auto& o) { return structuredOf(o)->getSelfInstanceNamingRule() == u"$N_si"; }},
        {"SelfArgumentNamingRule", zy::text(u"$I_sa"),
         [](auto& o) { return structuredOf(o)->getSelfArgumentNamingRule() == u"$I_sa"; }},
        {"SelfTypeNamingRule", zy::text(u"$M_st"),
         [](auto& o) { return structuredOf(o)->getSelfTypeNamingRule() == u"$M_st"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // A new object for each row, so that no value written earlier can affect a later one. This
        // matters for IsConst and DataInit, which restrict one another.
        const zy::ArrayPtr implementation = make(kStructured);
        env.set(*implementation, c.property, *c.value);
        // Two separate checks: the environment gives back what was written, and the model element
        // holds it. A value kept only on the environment's side would pass the first and fail the
        // second.
        EXPECT_TRUE(sameValue(env.get(*implementation, c.property), c.value));
        EXPECT_TRUE(c.reached(implementation));
    }
    // An unstructured implementation has the group's properties only.
    const zy::ArrayPtr unstructured = make(kUnstructured);
    // A shared property works on the unstructured kind, which shows that the failure of the next
    // read comes from the property and not from the object.
    env.set(*unstructured, "Qualifier", *zy::text(u"far"));
    EXPECT_EQ(implementationOf(unstructured)->getQualifier(), u"far");
    // Even reading is refused, with the property and the concrete class named in the message; the
    // property is undefined for this class rather than empty.
    expectClass([&] { env.get(*unstructured, "TypeNamingRule"); }, "UndefinedProperty",
                {u"TypeNamingRule", u"velmark.data.UnstructuredImplementation"});
}

// A naming rule refuses a token its kind of name cannot hold; the rule stays.
TEST_F(ImplementationBinding, ANamingRuleRefusesAForeignToken) {
    const zy::ArrayPtr implementation = make(kStructured);
    for (const char* property : {"SelfArgumentNamingRule", "SelfTypeNamingRule"}) {
        SCOPED_TRACE(property);
        // The value read before the write is whatever the new object starts with, so the test does
        // not depend on what that default is.
        const zy::ArrayPtr was = env.get(*implementation, property);
        // $N is accepted by other naming rules of the same class, such as TypeNamingRule with
        // "$N_t", so the refusal depends on the property. The message names both the token and the
        // property.
        velmark_test::expectMessage([&] { env.set(*implementation, property, *zy::text(u"$N_x")); }, sct::kData,
                                    "InvalidToken", {u"$N", u16(property)});
        EXPECT_TRUE(sameValue(env.get(*implementation, property), was));
    }
}

// Constness and dynamic initialisation exclude each other, from either side.
TEST_F(ImplementationBinding, ConstAndDynamicInitialisationRefuseEachOther) {
    // Each row makes a legal first write and then the second one that conflicts with it. In the
    // first row DataInit becomes Dynamic and setting IsConst to true fails with CannotSetIsConst;
    // the second row swaps the order and fails with CannotSetDataInit. The key names the property
    // being written, not the one already set.
    const struct {
        const char* key;
        const char* first;
        // The values are made by functions, so each use gets a new array when the loop asks for
        // it.
        std::function<zy::ArrayPtr()> firstValue;
        const char* second;
        std::function<zy::ArrayPtr()> secondValue;
    } cases[] = {
        {"CannotSetIsConst", "DataInit", [&] { return env.literal("velmark.data.DataInitEnum", "Dynamic"); }, "IsConst",
         [] { return zy::logical(true); }},
        {"CannotSetDataInit", "IsConst", [] { return zy::logical(true); }, "DataInit",
         [&] { return env.literal("velmark.data.DataInitEnum", "Dynamic"); }},
    };
    // The restriction holds for both kinds, so the two rows run on each, four combinations in all.
    for (const char* cls : {kStructured, kUnstructured})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(cls) + " " + c.key);
            const zy::ArrayPtr implementation = make(cls);
            env.set(*implementation, c.first, *c.firstValue());
            // Taken after the first write, so the state that must survive includes it. A refusal
            // that undid the first value as well would be caught here.
            const sct::ImplementationState before = sct::stateOf(implementationOf(implementation));
            // Read through the environment too, so that the refused property is compared both in
            // the element and as a caller sees it.
            const zy::ArrayPtr was = env.get(*implementation, c.second);
            expectKey([&] { env.set(*implementation, c.second, *c.secondValue()); }, sct::kData, c.key);
            EXPECT_TRUE(sct::stateOf(implementationOf(implementation)) == before);
            EXPECT_TRUE(sameValue(env.get(*implementation, c.second), was));
        }
}

TEST_F(ImplementationBinding, ClonesComparisonsAndSections) {
    for (const char* cls : {kStructured, kUnstructured}) {
        SCOPED_TRACE(cls);
        const zy::ArrayPtr source = make(cls);
        // A value set on purpose, so that finding it in the clone shows that properties are
        // carried over and that the clone is not just a new object with defaults.
        env.set(*source, "Qualifier", *zy::text(u"near"));
        const sct::ImplementationState before = sct::stateOf(implementationOf(source));
        const zy::ArrayPtr clone = call("clone", {source.get()});
        // The clone has the concrete class of its source, not the abstract one.
        EXPECT_EQ(zy::className(*clone), cls);
        // Different objects behind the two arrays; without this check, returning the source itself
        // would satisfy the equality checks below.
        EXPECT_NE(zy::objectAt(*clone, 0), zy::objectAt(*source, 0));
        EXPECT_EQ(implementationOf(clone)->getQualifier(), u"near");
        EXPECT_TRUE(sct::stateOf(implementationOf(source)) == before) << "the source unchanged";
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {source.get(), source.get()})), true);
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {source.get(), clone.get()})), true);
        // Changing only the clone makes the two unequal. This shows that the two do not share
        // their state and that IsVolatile takes part in the comparison.
        env.set(*clone, "IsVolatile", *zy::logical(true));
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {source.get(), clone.get()})), false);
        // The section is that of the storage classes, which own implementations, and it is the
        // same for both kinds.
        EXPECT_EQ(zy::readUtf8(*call("getSection", {source.get()})), "Coder_Data.StorageClasses");
    }
    // Both are new and untouched, so the class is what separates them. The comparison runs in both
    // orders because the method is chosen by the first argument and each kind must refuse the
    // other.
    const zy::ArrayPtr structured = make(kStructured), unstructured = make(kUnstructured);
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {structured.get(), unstructured.get()})), false) << "another class";
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {unstructured.get(), structured.get()})), false) << "another class";
}

TEST_F(ImplementationBinding, AnEmptySelfOrComparandIsAnInvalidHandle) {
    const zy::ArrayPtr structured = make(kStructured);
    // Counted after the valid object is made, so that a call which fails may not add an element,
    // for instance a half-made clone.
    const std::size_t count = elements();
    // The abstract class is included: an empty array of it can exist although it holds no object,
    // so its methods can be called with nothing behind them.
    for (const char* cls : {"velmark.data.GroupImplementation", kStructured, kUnstructured}) {
        SCOPED_TRACE(cls);
        const zy::ArrayPtr none = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(cls)));
        expectClass([&] { call("clone", {none.get()}); }, "InvalidHandle");
        expectClass([&] { call("getSection", {none.get()}); }, "InvalidHandle");
        // The empty array stands first as self and then as the comparand; a check of self alone
        // would let the second call through.
        expectClass([&] { call("isEqual", {none.get(), structured.get()}); }, "InvalidHandle");
        expectClass([&] { call("isEqual", {structured.get(), none.get()}); }, "InvalidHandle");
        EXPECT_EQ(elements(), count);
    }
}

}  // namespace
}  // namespace binding_test
