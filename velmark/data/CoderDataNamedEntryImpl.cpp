#include "velmark/data/CoderDataNamedEntry.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of CoderDataNamedEntry: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void CoderDataNamedEntry::Impl::aboutToSetName(const std::u16string& value) const {}

bool CoderDataNamedEntry::Impl::getIsFromShippingContainer() const {
    notAvailableYet("CoderDataNamedEntry::Impl::getIsFromShippingContainer");
}

bool CoderDataNamedEntry::Impl::isLegacy() const {
    return false;
}

}  // namespace velmark::data
