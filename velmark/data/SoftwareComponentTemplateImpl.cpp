#include "velmark/data/SoftwareComponentTemplate.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of SoftwareComponentTemplate: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string SoftwareComponentTemplate::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

bool SoftwareComponentTemplate::Impl::isEqual(const ::velmark::data::SoftwareComponentTemplate& other) const {
    notAvailableYet("SoftwareComponentTemplate::Impl::isEqual");
}

void SoftwareComponentTemplate::Impl::updateCalculatedCoderData() {
    notAvailableYet("SoftwareComponentTemplate::Impl::updateCalculatedCoderData");
}

}  // namespace velmark::data
