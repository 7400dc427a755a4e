#include "velmark/data/UnstructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of UnstructuredImplementation: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

::velmark::data::GroupImplementation UnstructuredImplementation::Impl::clone() const {
    notAvailableYet("UnstructuredImplementation::Impl::clone");
}

bool UnstructuredImplementation::Impl::isEqual(const ::velmark::data::GroupImplementation& impl) const {
    notAvailableYet("UnstructuredImplementation::Impl::isEqual");
}

}  // namespace velmark::data
