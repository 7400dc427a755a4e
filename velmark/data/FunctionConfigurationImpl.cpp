#include "velmark/data/FunctionConfiguration.hpp"

#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryEquality.hpp"

// The hand-written half of FunctionConfiguration: its rules, derived properties and model operations.

namespace velmark::data {

std::string FunctionConfiguration::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

// Only the initial memory sections count, by their settings: configurations of
// two dictionaries can be equal, whatever function classes they name. An empty
// handle equals no configuration.
bool FunctionConfiguration::Impl::isEqual(const ::velmark::data::FunctionConfiguration& other) const {
    if (!other) return false;
    // The other's section is read before this one's; each read may resolve a proxy.
    const AbstractMemorySection theirs = other->getInitialMemorySection();
    return isEqualOrBothMissing(getInitialMemorySection(), theirs);
}

}  // namespace velmark::data
