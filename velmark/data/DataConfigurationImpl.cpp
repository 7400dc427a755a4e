#include "velmark/data/DataConfiguration.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of DataConfiguration: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string DataConfiguration::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

bool DataConfiguration::Impl::isEqual(const ::velmark::data::DataConfiguration& other) const {
    notAvailableYet("DataConfiguration::Impl::isEqual");
}

void DataConfiguration::Impl::updateCalculatedStorageClasses(const std::u16string& category) {
    notAvailableYet("DataConfiguration::Impl::updateCalculatedStorageClasses");
}

}  // namespace velmark::data
