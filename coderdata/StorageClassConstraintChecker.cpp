#include "velmark/data/StorageClassConstraintChecker.hpp"

#include "velmark/data/FeatureFlags.hpp"

// Every property is read as text and compared exactly; a property the entry
// lacks reads empty, failing every equality and passing every inequality.
// The level is passed on where one decision builds on another and is
// otherwise not used.

namespace velmark::data {

namespace {

// Read at each check: the host may switch it at any time.
bool accessMethodsForDataStores() { return KRFEAT_EnableAccessMethodsForDataStores->getValue() > 0; }

bool isInSelfOrParent(const std::string& placement) { return placement == "InSelf" || placement == "InParent"; }

}  // namespace

StorageClassConstraintChecker::~StorageClassConstraintChecker() = default;

bool StorageClassConstraintChecker::checkInports(CoderDataReference& entry, CoderKinds::MappingLevel level) const {
    // Both are read whatever decides the answer.
    const bool notStatic = getProperty(entry, "DataInit") != "Static";
    const bool notConst = getProperty(entry, "Const") == "false";
    // An access function with an interface serves ports by its root access,
    // even for static or const data.
    if (getProperty(entry, "DataAccess") == "Function" && getProperty(entry, "AccessMethod.AccessInterface") != "None")
        return getProperty(entry, "AccessMethod.AccessibleByRootInports") == "true";
    return notStatic && notConst;
}

bool StorageClassConstraintChecker::checkOutports(CoderDataReference& entry, CoderKinds::MappingLevel level) const {
    if (getProperty(entry, "DataAccess") == "Function" && getProperty(entry, "AccessMethod.AccessInterface") != "None")
        return getProperty(entry, "AccessMethod.AccessibleByRootOutports") == "true";
    return checkInports(entry, level);
}

bool StorageClassConstraintChecker::checkInternal(CoderDataReference& entry, CoderKinds::MappingLevel level) const {
    if (!checkInports(entry, level)) return false;
    const std::string access = getProperty(entry, "DataAccess");
    if (accessMethodsForDataStores() && access == "Function") return true;
    return access == "Direct" || access == "Pointer";
}

bool StorageClassConstraintChecker::checkDataTransfers(CoderDataReference& entry,
                                                       CoderKinds::MappingLevel level) const {
    return checkInports(entry, level);
}

bool StorageClassConstraintChecker::checkParameters(CoderDataReference& entry, CoderKinds::MappingLevel level) const {
    return getProperty(entry, "DataInit") != "Dynamic";
}

bool StorageClassConstraintChecker::checkInstanceSpecialParameters(CoderDataReference& entry,
                                                                   CoderKinds::MappingLevel level) const {
    if (!checkParameters(entry, level)) return false;
    if (getProperty(entry, "PreserveDimensions") != "false") return false;
    if (getProperty(entry, "DataAccess") != "Direct") return false;
    const std::string storage = getProperty(entry, "StorageType");
    return storage == "Mixed" || storage == "Structured";
}

bool StorageClassConstraintChecker::checkModelData(CoderDataReference& entry, CoderKinds::MappingLevel level) const {
    return getProperty(entry, "DataAccess") == "Direct";
}

bool StorageClassConstraintChecker::checkSharedLocalDataStores(CoderDataReference& entry,
                                                               CoderKinds::MappingLevel level) const {
    if (getProperty(entry, "DataInit") == "Static") return false;
    // Shared data must not live inside a component's own structure.
    const std::string storage = getProperty(entry, "StorageType");
    bool placed = false;
    if (storage == "Unstructured") placed = true;
    else if (storage == "Structured") placed = !isInSelfOrParent(getProperty(entry, "Placement"));
    else if (storage == "Mixed") placed = !isInSelfOrParent(getProperty(entry, "ComponentSingleInstance.Placement"));
    if (!placed) return false;
    if (accessMethodsForDataStores()) return true;
    const std::string access = getProperty(entry, "DataAccess");
    return access != "Function" && access != "Macro";
}

bool StorageClassConstraintChecker::checkGlobalParameters(CoderDataReference&, CoderKinds::MappingLevel) const {
    return false;
}

bool StorageClassConstraintChecker::checkGlobalDataStores(CoderDataReference&, CoderKinds::MappingLevel) const {
    return false;
}

bool StorageClassConstraintChecker::checkConstants(CoderDataReference&, CoderKinds::MappingLevel) const {
    return false;
}

}  // namespace velmark::data
