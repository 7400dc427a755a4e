#pragma once
// A checker that offers every entry for every category at every level.

#include "velmark/data/ConstraintCheckerInterface.hpp"

namespace velmark::data {

// Reads nothing, so it answers true also for a reference without an entry.
class VELMARK_API MemorySectionConstraintChecker : public ConstraintCheckerInterface {
public:
    MemorySectionConstraintChecker() = default;
    ~MemorySectionConstraintChecker() override;

    VELMARK_CONSTRAINT_CHECKS(, override)
};

}  // namespace velmark::data
