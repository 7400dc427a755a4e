#include "velmark/data/ReferenceContainerInfo.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of ReferenceContainerInfo: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

bool ReferenceContainerInfo::Impl::isEqual(const ::velmark::data::ReferenceContainerInfo& other) const {
    // Only the names count, exactly, so records of two dictionaries naming one dictionary are equal.
    return !other.isNull() && m_Name == other->getName();
}

}  // namespace velmark::data
