#include "velmark/data/LegacyStorageClass.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of LegacyStorageClass: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::u16string LegacyStorageClass::Impl::getDisplayName() const {
    notAvailableYet("LegacyStorageClass::Impl::getDisplayName");
}

void LegacyStorageClass::Impl::setDisplayName(const std::u16string& value) {
    // A legacy entry takes its display name from its package; every write is refused.
    qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(u"DisplayName"));
}

bool LegacyStorageClass::Impl::getAccessibleByParameters() const {
    notAvailableYet("LegacyStorageClass::Impl::getAccessibleByParameters");
}

void LegacyStorageClass::Impl::setAccessibleByParameters(bool value) {
    // Answered from the legacy properties; a write is accepted and changes nothing.
}

bool LegacyStorageClass::Impl::getAccessibleBySignals() const {
    notAvailableYet("LegacyStorageClass::Impl::getAccessibleBySignals");
}

void LegacyStorageClass::Impl::setAccessibleBySignals(bool value) {
    // Answered from the legacy properties; a write is accepted and changes nothing.
}

bool LegacyStorageClass::Impl::isLegacy() const {
    return true;
}

bool LegacyStorageClass::Impl::isEqual(const ::velmark::data::AbstractStorageClass& other) const {
    notAvailableYet("LegacyStorageClass::Impl::isEqual");
}

void LegacyStorageClass::Impl::addNonInstanceSpecificProp(const std::string& name, const std::u16string& value) {
    notAvailableYet("LegacyStorageClass::Impl::addNonInstanceSpecificProp");
}

::velmark::data::LegacyStorageClass LegacyStorageClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("LegacyStorageClass::Impl::copyTo");
}

}  // namespace velmark::data
