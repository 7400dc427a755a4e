#include "velmark/data/LegacyMemorySection.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of LegacyMemorySection: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::u16string LegacyMemorySection::Impl::getDisplayName() const {
    notAvailableYet("LegacyMemorySection::Impl::getDisplayName");
}

void LegacyMemorySection::Impl::setDisplayName(const std::u16string& value) {
    // A legacy entry takes its display name from its package; every write is refused.
    qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(u"DisplayName"));
}

bool LegacyMemorySection::Impl::isLegacy() const {
    return true;
}

bool LegacyMemorySection::Impl::isEqual(const ::velmark::data::AbstractMemorySection& other) const {
    notAvailableYet("LegacyMemorySection::Impl::isEqual");
}

void LegacyMemorySection::Impl::addNonInstanceSpecificProp(const std::string& name, const std::u16string& value) {
    notAvailableYet("LegacyMemorySection::Impl::addNonInstanceSpecificProp");
}

::velmark::data::LegacyMemorySection LegacyMemorySection::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("LegacyMemorySection::Impl::copyTo");
}

}  // namespace velmark::data
