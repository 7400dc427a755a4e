#pragma once
// Judges legacy storage classes from their legacy settings "Scope",
// "IsReusable", "IsGrouped" and "DataInit" (texts compared exactly; a missing
// one reads empty). The model level is the stricter one: any level other than
// IndividualLevel gets its answers. A grouped or reusable class is never
// offered at the model level; with KRFEAT_EnableReusableSCInMappings above 0
// (read at each check) a reusable one is offered at the individual level for
// ports, internal data and data transfers.

#include "velmark/data/ConstraintCheckerInterface.hpp"

namespace velmark::data {

class VELMARK_API LegacyStorageClassConstraintChecker : public ConstraintCheckerInterface {
public:
    LegacyStorageClassConstraintChecker() = default;
    ~LegacyStorageClassConstraintChecker() override;

    VELMARK_CONSTRAINT_CHECKS(, override)
};

}  // namespace velmark::data
