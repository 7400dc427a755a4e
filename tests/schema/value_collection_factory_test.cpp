// The value collections that the schema registers for enumerations and the datatype.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/Enumerations.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace qe::zero;
namespace vd = velmark::data;

// Checks which kind of collection the schema's value types hand out for properties with different
// flags. An enumeration and a datatype are asked directly, with a Container as owner, and
// dynamic_cast tells a PrimitiveSequence from a PrimitiveSet. The properties serve for their
// flags, so their own element type need not match the type that is asked.
const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

TEST(TypeFactories, value_collection_of_an_enumeration_is_a_sequence_only_for_duplicates) {
    Model model = Model::create();
    const vd::Container container = vd::Container::create(model);
    // Definitions is ordered and not unique; DisplayNameCache is neither ordered nor unique.
    const auto sequence = schema().enum_StatusEnum->createCollection(container, schema().prop_Container_Definitions);
    // dynamic_cast of a null pointer gives null, so this expectation also fails when the factory
    // returns nothing.
    EXPECT_NE(dynamic_cast<PrimitiveSequence<vd::StatusEnum>*>(sequence.get()), nullptr);
    const auto set = schema().enum_StatusEnum->createCollection(container, schema().prop_Container_DisplayNameCache);
    EXPECT_NE(dynamic_cast<PrimitiveSet<vd::StatusEnum>*>(set.get()), nullptr);
    // The property is the one used for the set above, so the value type changes while the kind of
    // collection stays.
    const auto records =
        schema().dt_DisplayNameInfo->createCollection(container, schema().prop_Container_DisplayNameCache);
    EXPECT_NE(dynamic_cast<PrimitiveSet<vd::DisplayNameInfo>*>(records.get()), nullptr);
}

}  // namespace
