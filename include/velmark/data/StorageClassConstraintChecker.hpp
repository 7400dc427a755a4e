#pragma once
// Judges storage classes from their computed settings (data initialization,
// constness, data access, storage type, placement, dimension preservation and
// the access method's interface and root accessibility). The answer is the
// same at both mapping levels. With KRFEAT_EnableAccessMethodsForDataStores
// above 0 (read at each check), storage classes with access functions may
// also serve internal data and shared local data stores.

#include "velmark/data/ConstraintCheckerInterface.hpp"

namespace velmark::data {

class VELMARK_API StorageClassConstraintChecker : public ConstraintCheckerInterface {
public:
    StorageClassConstraintChecker() = default;
    ~StorageClassConstraintChecker() override;

    VELMARK_CONSTRAINT_CHECKS(, override)
};

}  // namespace velmark::data
