#include "velmark/data/StructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of StructuredImplementation: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void StructuredImplementation::Impl::aboutToSetTypeNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetInstanceNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetReferenceNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetArgumentNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetSelfReferenceNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetSelfInstanceNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetSelfArgumentNamingRule(const std::u16string& value) const {}

void StructuredImplementation::Impl::aboutToSetSelfTypeNamingRule(const std::u16string& value) const {}

::velmark::data::GroupImplementation StructuredImplementation::Impl::clone() const {
    notAvailableYet("StructuredImplementation::Impl::clone");
}

bool StructuredImplementation::Impl::isEqual(const ::velmark::data::GroupImplementation& impl) const {
    notAvailableYet("StructuredImplementation::Impl::isEqual");
}

}  // namespace velmark::data
