#include "velmark/data/AccessMethodContext.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of AccessMethodContext: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void AccessMethodContext::Impl::aboutToSetNamingRule(const std::u16string& value) const {}

std::string AccessMethodContext::Impl::getSection() const { return "Coder_Data.AccessMethods"; }

::velmark::data::AccessMethodContext AccessMethodContext::Impl::clone() const {
    notAvailableYet("AccessMethodContext::Impl::clone");
}

bool AccessMethodContext::Impl::isEqual(const ::velmark::data::AccessMethodContext& other) const {
    notAvailableYet("AccessMethodContext::Impl::isEqual");
}

}  // namespace velmark::data
