// Unstructured implementations compare by seven of their eight values (the
// qualifier is left out) and never equal a structured one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "entries_fixture.hpp"
#include "implementation_fixture.hpp"

namespace {

using namespace entries_test;

// Builds both kinds of implementation from the same group values, so that two objects differ only
// where a test asks for it.
class UnstructuredEquality : public ::testing::Test {
protected:
    Dictionary dictionary;

    vd::UnstructuredImplementation unstructured(
        const std::function<void(vd::UnstructuredImplementation::Builder&)>& change = {}) {
        vd::UnstructuredImplementation::Builder builder(dictionary.model);
        impls_test::fillGroupValues(builder);
        // Runs after the common values are filled in, so that a test's change overrides them. The
        // default argument is an empty function, which must not be called.
        if (change) change(builder);
        return qe::zero::handle_cast<vd::UnstructuredImplementation>(builder.create());
    }
    // Has the same eight values as unstructured(), leaving the kind of implementation as the only
    // difference.
    vd::StructuredImplementation structured() {
        vd::StructuredImplementation::Builder builder(dictionary.model);
        impls_test::fillGroupValues(builder);
        return qe::zero::handle_cast<vd::StructuredImplementation>(builder.create());
    }
};

TEST_F(UnstructuredEquality, same_values_are_equal_and_the_qualifier_does_not_count) {
    const auto reference = unstructured();
    // The argument is a separately built object, so equality here rests on values and not on
    // identity.
    EXPECT_TRUE(reference->isEqual(unstructured()));
    EXPECT_TRUE(reference->isEqual(reference));
    // The qualifier is "near" here and "far" in the reference; the comparison must ignore it in
    // both directions.
    const auto otherQualifier = unstructured([](auto& b) { b.doSetQualifier(u"near"); });
    EXPECT_TRUE(reference->isEqual(otherQualifier));
    EXPECT_TRUE(otherQualifier->isEqual(reference));
}

TEST_F(UnstructuredEquality, any_other_difference_makes_them_unequal) {
    using Builder = vd::UnstructuredImplementation::Builder;
    struct Case {
        const char* what;
        std::function<void(Builder&)> change;
    };
    // Each row changes one value of the reference. The header differs only in the case of one
    // letter, "Data_$N.h" against "data_$N.h", so the comparison must be case-sensitive. The last
    // five rows put a value back to its default, which shows that a default is compared like any
    // other value.
    const std::vector<Case> cases = {
        {"header case", [](Builder& b) { b.doSetHeaderFile(u"Data_$N.h"); }},
        {"definition file", [](Builder& b) { b.doSetDefinitionFile(u"data_$N.c"); }},
        {"const", [](Builder& b) { b.doSetIsConst(false); }},
        {"volatile", [](Builder& b) { b.doSetIsVolatile(false); }},
        {"scope", [](Builder& b) { b.doSetScope(vd::ScopeEnum::Exported); }},
        {"initialisation", [](Builder& b) { b.doSetDataInit(vd::DataInitEnum::Auto); }},
        {"instantiation", [](Builder& b) { b.doSetDataInstantiation(vd::DataInstantiationEnum::PerInstance); }},
    };
    const auto reference = unstructured();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto other = unstructured(c.change);
        EXPECT_FALSE(reference->isEqual(other));
        // Asked from the other side as well, because isEqual must be symmetric.
        EXPECT_FALSE(other->isEqual(reference));
    }
}

TEST_F(UnstructuredEquality, structured_implementation_with_the_same_values_is_not_equal) {
    EXPECT_FALSE(unstructured()->isEqual(structured()));
    // A default-constructed handle, to which no implementation was assigned, must compare as
    // unequal.
    EXPECT_FALSE(unstructured()->isEqual(vd::GroupImplementation()));
}

}  // namespace
