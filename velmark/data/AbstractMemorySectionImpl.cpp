#include "velmark/data/AbstractMemorySection.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of AbstractMemorySection: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::u16string AbstractMemorySection::Impl::getDataSource() const {
    notAvailableYet("AbstractMemorySection::Impl::getDataSource");
}

std::string AbstractMemorySection::Impl::getSection() const { return "Coder_Data.MemorySections"; }

}  // namespace velmark::data
