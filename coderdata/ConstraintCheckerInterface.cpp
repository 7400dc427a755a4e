/*
 * Picks the constraint check for a category name and reads the settings such a check decides on.
 * The check method looks the category up in a fixed table of member function pointers and calls
 * the match on this object, so a derived checker such as LegacyStorageClassConstraintChecker
 * supplies the decision. That decision in turn calls back into getProperty, which reads through
 * the client fetched in the constructor.
 */
#include "velmark/data/ConstraintCheckerInterface.hpp"

#include <iostream>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/text.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"

namespace velmark::data {

namespace {

using Check = bool (ConstraintCheckerInterface::*)(CoderDataReference&, CoderKinds::MappingLevel) const;

// A pointer to a virtual member function still dispatches on the object, so this one table of base
// class members serves the derived checkers too.
struct CategoryCheck {
    const char* category;
    Check check;
};

// Compared in this order; the names of three operations differ from their category's.
constexpr CategoryCheck kDispatch[] = {
    {"Inports", &ConstraintCheckerInterface::checkInports},
    {"Outports", &ConstraintCheckerInterface::checkOutports},
    {"InternalData", &ConstraintCheckerInterface::checkInternal},
    {"DataTransfers", &ConstraintCheckerInterface::checkDataTransfers},
    {"LocalParameters", &ConstraintCheckerInterface::checkParameters},
    {"ParameterArguments", &ConstraintCheckerInterface::checkInstanceSpecialParameters},
    {"ModelData", &ConstraintCheckerInterface::checkModelData},
    {"SharedLocalDataStores", &ConstraintCheckerInterface::checkSharedLocalDataStores},
    {"GlobalParameters", &ConstraintCheckerInterface::checkGlobalParameters},
    {"GlobalDataStores", &ConstraintCheckerInterface::checkGlobalDataStores},
    {"Constants", &ConstraintCheckerInterface::checkConstants},
};

}  // namespace

ConstraintCheckerInterface::ConstraintCheckerInterface() : m_client(CoderDataClient::getInstance()) {}

ConstraintCheckerInterface::~ConstraintCheckerInterface() = default;

bool ConstraintCheckerInterface::check(const std::string& category, CoderDataReference& entry,
                                       CoderKinds::MappingLevel level) const {
    // The match is exact and case-sensitive: "Inports" finds the first row, "inports" finds none.
    for (const CategoryCheck& row : kDispatch)
        if (category == row.category) return (this->*row.check)(entry, level);
    // No return follows, so throwMessage must not come back. An unknown category is thus an error,
    // distinct from the false of a check that refuses the entry.
    foundation::core::except::throwMessage(CorvennaCoderApp::data::InvalidConstraintCategory(category));
}

std::string ConstraintCheckerInterface::getProperty(CoderDataReference& entry, std::string name) const {
    krdiag::util::diagnostics diagnostics = krdiag::util::diagnostics::getEmptyInstance();
    std::string text = m_client->getStringProperty(entry, name, diagnostics);
    // A read problem is shown, not raised: the check goes on with the text it
    // got. The readable conversion cannot fail, so neither can the line.
    if (diagnostics.hasAny()) {
        // Only the newest item is shown: with three items the index is 2. The hasAny test keeps
        // count() - 1 from being computed on an empty list.
        const std::u16string message =
            krdiag::util::getMessageFromDiagnosticItem(diagnostics.item(diagnostics.count() - 1));
        std::cout << "Constraints getProperty has error. " << krdiag::util::readableString(message) << std::endl;
    }
    return text;
}

}  // namespace velmark::data
