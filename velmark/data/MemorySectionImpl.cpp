#include "velmark/data/MemorySection.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of MemorySection: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void MemorySection::Impl::aboutToSetComment(const std::u16string& value) const {}

void MemorySection::Impl::aboutToSetPreStatement(const std::u16string& value) const {}

void MemorySection::Impl::aboutToSetPostStatement(const std::u16string& value) const {}

void MemorySection::Impl::aboutToSetStatementsSurround(::velmark::data::StatementsSurroundEnum value) const {}

void MemorySection::Impl::aboutToSetAlignment(std::uint32_t value) const {}

std::u16string MemorySection::Impl::getDisplayName() const {
    return getName();
}

void MemorySection::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

bool MemorySection::Impl::isEqual(const ::velmark::data::AbstractMemorySection& other) const {
    notAvailableYet("MemorySection::Impl::isEqual");
}

::velmark::data::MemorySection MemorySection::Impl::clone() const {
    notAvailableYet("MemorySection::Impl::clone");
}

::velmark::data::MemorySection MemorySection::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("MemorySection::Impl::copyTo");
}

}  // namespace velmark::data
