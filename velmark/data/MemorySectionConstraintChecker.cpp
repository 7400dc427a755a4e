#include "velmark/data/MemorySectionConstraintChecker.hpp"

namespace velmark::data {

MemorySectionConstraintChecker::~MemorySectionConstraintChecker() = default;

bool MemorySectionConstraintChecker::checkInports(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkOutports(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkInternal(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkDataTransfers(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkParameters(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkInstanceSpecialParameters(CoderDataReference&,
                                                                    CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkModelData(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkSharedLocalDataStores(CoderDataReference&,
                                                                CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkGlobalParameters(CoderDataReference&,
                                                           CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkGlobalDataStores(CoderDataReference&,
                                                           CodeSpecifications::MappingLevel) const {
    return true;
}
bool MemorySectionConstraintChecker::checkConstants(CoderDataReference&, CodeSpecifications::MappingLevel) const {
    return true;
}

}  // namespace velmark::data
