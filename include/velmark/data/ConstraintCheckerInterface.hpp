#pragma once
// Constraint checkers decide whether a dictionary entry may be offered for a
// data category at a mapping level. A checker holds only the process-wide
// query client, through which it reads the entry's properties as texts; it is
// cheap to make on the stack, every operation is const, and one checker may
// answer any number of questions in any order.

#include <string>

#include "velmark/export.hpp"
#include "velmark/data/CoderKinds.hpp"

namespace velmark {
class CoderDataClient;
class CoderDataReference;
}  // namespace velmark

namespace velmark::data {

// The eleven decisions, declared once for the interface (virtual, = 0) and
// once for each checker (, override), in their slot order.
#define VELMARK_CONSTRAINT_CHECKS(PREFIX, SUFFIX)                                                                   \
    PREFIX bool checkInports(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;               \
    PREFIX bool checkOutports(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;              \
    PREFIX bool checkInternal(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;              \
    PREFIX bool checkDataTransfers(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;         \
    PREFIX bool checkParameters(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;            \
    PREFIX bool checkInstanceSpecialParameters(CoderDataReference& entry, CoderKinds::MappingLevel level)           \
        const SUFFIX;                                                                                               \
    PREFIX bool checkModelData(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;             \
    PREFIX bool checkSharedLocalDataStores(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX; \
    PREFIX bool checkGlobalParameters(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;      \
    PREFIX bool checkGlobalDataStores(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;      \
    PREFIX bool checkConstants(CoderDataReference& entry, CoderKinds::MappingLevel level) const SUFFIX;

class VELMARK_API ConstraintCheckerInterface {
public:
    // Takes the client from CoderDataClient::getInstance(); does not own it.
    ConstraintCheckerInterface();
    virtual ~ConstraintCheckerInterface();

    // One decision per data category; true means the entry may be offered.
    // Exceptions of the reference and the client pass on unchanged.
    VELMARK_CONSTRAINT_CHECKS(virtual, = 0)

    // The decision of the category named exactly (case-sensitive, untrimmed):
    // "Inports", "Outports", "InternalData", "DataTransfers", "LocalParameters",
    // "ParameterArguments", "ModelData", "SharedLocalDataStores",
    // "GlobalParameters", "GlobalDataStores", "Constants". Any other text
    // throws "InvalidConstraintCategory" (text) without reading the entry.
    bool check(const std::string& category, CoderDataReference& entry, CoderKinds::MappingLevel level) const;

    // The property's text as the client reads it; empty for a property the
    // entry lacks. Problems the client records are printed to standard output
    // as one line (the last one only) and do not stop the check.
    std::string getProperty(CoderDataReference& entry, std::string name) const;

private:
    CoderDataClient* m_client;
};

}  // namespace velmark::data
