/*
 * Accepts every entry: all eleven category checks return true without looking at the reference or
 * the level. A caller that goes through the checker interface therefore gets the same yes for each
 * category at both the individual and the model level, and a null or half-filled reference makes
 * no difference here.
 */
#include "velmark/data/MemorySectionConstraintChecker.hpp"

namespace velmark::data {

// Defaulted out of line, so the destructor's code is emitted in this source file and not wherever
// the header is included.
MemorySectionConstraintChecker::~MemorySectionConstraintChecker() = default;

bool MemorySectionConstraintChecker::checkInports(CoderDataReference&, CoderKinds::MappingLevel) const { return true; }
bool MemorySectionConstraintChecker::checkOutports(CoderDataReference&, CoderKinds::MappingLevel) const { return true; }
bool MemorySectionConstraintChecker::checkInternal(CoderDataReference&, CoderKinds::MappingLevel) const { return true; }
bool MemorySectionConstraintChecker::checkDataTransfers(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkParameters(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkInstanceSpecialParameters(CoderDataReference&,
                                                                    CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkModelData(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkSharedLocalDataStores(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
// StorageClassConstraintChecker answers false to this check and the two below.
bool MemorySectionConstraintChecker::checkGlobalParameters(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkGlobalDataStores(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkConstants(CoderDataReference&, CoderKinds::MappingLevel) const {
    return true;
}

}  // namespace velmark::data
