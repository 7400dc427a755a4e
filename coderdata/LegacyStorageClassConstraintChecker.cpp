#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"

#include "velmark/data/FeatureFlags.hpp"

// The four legacy settings are read as texts and compared exactly, so "True"
// is not reusable and "file" is not file scope. Each test reads its setting
// when the decision reaches it.

namespace velmark::data {

namespace {

// Read at each check: the host may switch it at any time.
bool reusableInMappings() { return KRFEAT_EnableReusableSCInMappings->getValue() > 0; }

// Every level other than IndividualLevel gets the stricter model-level answer.
bool isIndividual(CoderKinds::MappingLevel level) { return static_cast<int>(level) == 0; }

struct Legacy {
    const ConstraintCheckerInterface& checker;
    CoderDataReference& entry;
    bool notFileScope() const { return checker.getProperty(entry, "Scope") != "File"; }
    bool notReusable() const { return checker.getProperty(entry, "IsReusable") != "true"; }
    bool notGrouped() const { return checker.getProperty(entry, "IsGrouped") != "true"; }
    bool notDynamic() const { return checker.getProperty(entry, "DataInit") != "Dynamic"; }

    // Ports, internal data and data transfers: a reusable class only at the
    // individual level and while the flag is on.
    bool signalAllowed(CoderKinds::MappingLevel level) const {
        if (isIndividual(level)) return notReusable() || reusableInMappings();
        return notReusable() && notGrouped();
    }
    // Parameters and data stores: never reusable, never dynamic.
    bool storeAllowed(CoderKinds::MappingLevel level) const {
        if (!notDynamic() || !notReusable()) return false;
        return isIndividual(level) || notGrouped();
    }
};

}  // namespace

LegacyStorageClassConstraintChecker::~LegacyStorageClassConstraintChecker() = default;

bool LegacyStorageClassConstraintChecker::checkInports(CoderDataReference& entry,
                                                       CoderKinds::MappingLevel level) const {
    const Legacy legacy{*this, entry};
    return legacy.notFileScope() && legacy.signalAllowed(level);
}

bool LegacyStorageClassConstraintChecker::checkOutports(CoderDataReference& entry,
                                                        CoderKinds::MappingLevel level) const {
    return checkInports(entry, level);
}

bool LegacyStorageClassConstraintChecker::checkInternal(CoderDataReference& entry,
                                                        CoderKinds::MappingLevel level) const {
    return Legacy{*this, entry}.signalAllowed(level);
}

bool LegacyStorageClassConstraintChecker::checkDataTransfers(CoderDataReference& entry,
                                                             CoderKinds::MappingLevel level) const {
    return checkInternal(entry, level);
}

bool LegacyStorageClassConstraintChecker::checkParameters(CoderDataReference& entry,
                                                          CoderKinds::MappingLevel level) const {
    return Legacy{*this, entry}.storeAllowed(level);
}

bool LegacyStorageClassConstraintChecker::checkInstanceSpecialParameters(CoderDataReference&,
                                                                         CoderKinds::MappingLevel) const {
    return false;
}

bool LegacyStorageClassConstraintChecker::checkModelData(CoderDataReference&, CoderKinds::MappingLevel) const {
    return false;
}

bool LegacyStorageClassConstraintChecker::checkSharedLocalDataStores(CoderDataReference& entry,
                                                                     CoderKinds::MappingLevel level) const {
    return Legacy{*this, entry}.storeAllowed(level);
}

bool LegacyStorageClassConstraintChecker::checkGlobalParameters(CoderDataReference& entry,
                                                                CoderKinds::MappingLevel level) const {
    const Legacy legacy{*this, entry};
    return legacy.notFileScope() && legacy.storeAllowed(level);
}

bool LegacyStorageClassConstraintChecker::checkGlobalDataStores(CoderDataReference& entry,
                                                                CoderKinds::MappingLevel level) const {
    return checkGlobalParameters(entry, level);
}

bool LegacyStorageClassConstraintChecker::checkConstants(CoderDataReference&, CoderKinds::MappingLevel) const {
    return false;
}

}  // namespace velmark::data
