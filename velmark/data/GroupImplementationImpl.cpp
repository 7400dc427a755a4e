#include "velmark/data/GroupImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of GroupImplementation: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void GroupImplementation::Impl::aboutToSetHeaderFile(const std::u16string& value) const {}

void GroupImplementation::Impl::aboutToSetDefinitionFile(const std::u16string& value) const {}

void GroupImplementation::Impl::aboutToSetIsConst(bool value) const {}

void GroupImplementation::Impl::aboutToSetScope(::velmark::data::ScopeEnum value) const {}

void GroupImplementation::Impl::aboutToSetDataInit(::velmark::data::DataInitEnum value) const {}

std::string GroupImplementation::Impl::getSection() const { return "Coder_Data.StorageClasses"; }

}  // namespace velmark::data
