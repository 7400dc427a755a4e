#include "velmark/data/FunctionConfiguration.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of FunctionConfiguration: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string FunctionConfiguration::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

bool FunctionConfiguration::Impl::isEqual(const ::velmark::data::FunctionConfiguration& other) const {
    notAvailableYet("FunctionConfiguration::Impl::isEqual");
}

}  // namespace velmark::data
