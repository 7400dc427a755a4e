#include "velmark/data/LegacyMemorySection.hpp"

#include <vector>

#include "velmark/coderdata/feature.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/LegacyProperty.hpp"

// The hand-written half of LegacyMemorySection: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet.

namespace velmark::data {

namespace {

// The package of the built-in legacy entries, whose names stand for themselves.
constexpr char16_t kBuiltinPackage[] = u"CorvennaBuiltin";

}  // namespace

std::u16string LegacyMemorySection::Impl::getDisplayName() const {
    if (getPackage() == kBuiltinPackage) return getName();
    // Read at each call: the host may switch it at any time.
    if (KRFEAT_SupportMultiplePackage->getValue() == 0) return getClassName();
    // The package tells apart sections that would otherwise show the same text;
    // this section is one of the matches.
    const std::vector<CoderDataEntry> sameText =
        getOwner()->findEntriesByClassNameOrName(u"LegacyMemorySection", getClassName());
    if (sameText.size() < 2) return getClassName();
    return getClassName() + u" (" + getPackage() + u")";
}

void LegacyMemorySection::Impl::setDisplayName(const std::u16string& value) {
    // A legacy entry takes its display name from its package; every write is refused.
    qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(u"DisplayName"));
}

bool LegacyMemorySection::Impl::isLegacy() const {
    return true;
}

bool LegacyMemorySection::Impl::isEqual(const ::velmark::data::AbstractMemorySection& other) const {
    // The same class of the same package; names and settings are not compared.
    const LegacyMemorySection section = qe::zero::handle_cast<LegacyMemorySection>(other);
    if (section.isNull()) return false;
    return getClassName() == section->getClassName() && getPackage() == section->getPackage();
}

void LegacyMemorySection::Impl::addNonInstanceSpecificProp(const std::string& name, const std::u16string& value) {
    // No transaction of its own: each step commits in its own, nested in the caller's.
    const LegacyProperty held = getLegacyPropsMutable().lookup(name);
    if (!held.isNull()) {
        held->setValue(value);
        return;
    }
    const LegacyProperty record = LegacyProperty::create(getModel(), boost::uuids::uuid{});
    record->setName(name);
    record->setValue(value);
    getLegacyPropsMutable().insert(record);
}

::velmark::data::LegacyMemorySection LegacyMemorySection::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("LegacyMemorySection::Impl::copyTo");
}

}  // namespace velmark::data
