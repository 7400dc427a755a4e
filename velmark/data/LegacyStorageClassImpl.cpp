#include "velmark/data/LegacyStorageClass.hpp"

#include <vector>

#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryIndex.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/LegacyEntries.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of LegacyStorageClass: a storage class taken over
// from a class-based package answers its display name and its accessibility
// from its package, its class name and its legacy property records.

namespace velmark::data {

namespace {

// The record that says which data may use the storage class.
const std::string kDataUsageKey = "DataUsage";

std::u16string dataUsageOf(const LegacyStorageClass::Impl& self) {
    const LegacyProperty record = self.getLegacyProps().lookup(kDataUsageKey);
    // Without the record nothing may use it.
    return record.isNull() ? std::u16string() : record->getValue();
}

// The accessibility follows the legacy properties: a write of the value it
// reads changes nothing, any other is refused.
void refuseOtherAccessibility(bool value, bool current, const char16_t* property) {
    if (value != current)
        qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(property));
}

// Values, records and a free name, then the allowability of the source's
// dictionary; a copy stays built-in only while its dictionary is set up.
void finishLegacyStorageClassCopy(const LegacyStorageClass::Impl& source, const LegacyStorageClass& copy) {
    copyLegacyProperties(source, copy);
    copyCategoryAllowability(source, copy);
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), copy->getOwner());
}

}  // namespace

std::u16string LegacyStorageClass::Impl::getDisplayName() const {
    return detail::legacyDisplayName(*this, u"LegacyStorageClass");
}

void LegacyStorageClass::Impl::setDisplayName(const std::u16string& value) {
    // A legacy entry takes its display name from its package; every write is refused.
    qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(u"DisplayName"));
}

bool LegacyStorageClass::Impl::getAccessibleByParameters() const {
    const std::u16string usage = dataUsageOf(*this);
    return usage == u"Parameter" || usage == u"SignalOrParameter";
}

void LegacyStorageClass::Impl::setAccessibleByParameters(bool value) {
    refuseOtherAccessibility(value, getAccessibleByParameters(), u"AccessibleByParameters");
}

bool LegacyStorageClass::Impl::getAccessibleBySignals() const {
    const std::u16string usage = dataUsageOf(*this);
    return usage == u"Signal" || usage == u"SignalOrParameter";
}

void LegacyStorageClass::Impl::setAccessibleBySignals(bool value) {
    refuseOtherAccessibility(value, getAccessibleBySignals(), u"AccessibleBySignals");
}

bool LegacyStorageClass::Impl::isLegacy() const { return true; }

// The same class of the same package under the same name and attribute
// schema; records and description are not compared.
bool LegacyStorageClass::Impl::isEqual(const ::velmark::data::AbstractStorageClass& other) const {
    const LegacyStorageClass legacy = qe::zero::handle_cast<LegacyStorageClass>(other);
    if (legacy.isNull()) return false;
    return getClassName() == legacy->getClassName() && getPackage() == legacy->getPackage() &&
           getName() == legacy->getName() && getCSCAttributesSchema() == legacy->getCSCAttributesSchema();
}

// No transaction of its own: each step commits in its own, nested in the caller's.
void LegacyStorageClass::Impl::addNonInstanceSpecificProp(const std::string& name, const std::u16string& value) {
    const LegacyProperty held = getLegacyProps().lookup(name);
    if (!held.isNull()) {
        held->setValue(value);
        return;
    }
    const LegacyProperty record = LegacyProperty::create(getModel());
    record->setName(name);
    record->setValue(value);
    getLegacyPropsMutable().insert(record);
}

// The entry of `dest` that stands for this one: an equal legacy storage class
// of the name, else a new copy (renamed and reported when the name is taken).
// One transaction: a failure leaves `dest` as it was.
::velmark::data::LegacyStorageClass LegacyStorageClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    if (!dest) qe::zero::reportException<qe0::messages::InvalidValue>();
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const CoderDataEntry existing = dest->findEntry(u"LegacyStorageClass", getName());
    if (!existing.isNull()) {
        // Equal to this element itself, not to what its name resolves to elsewhere.
        const LegacyStorageClass reusable = qe::zero::handle_cast<LegacyStorageClass>(existing);
        if (reusable && haveSameChecksum(This(), reusable)) {
            transaction.commit();
            return reusable;
        }
    }
    const LegacyStorageClass copy = LegacyStorageClass::create(dest->getModel());
    dest->getStorageClassesMutable().add(copy);
    finishLegacyStorageClassCopy(*this, copy);
    if (!existing.isNull()) copy_steps::reportRenaming(getName(), copy->getName());
    transaction.commit();
    return copy;
}

void LegacyStorageClass::Impl::didSetPackage(const std::u16string&) { detail::noteEntryKeys(*this); }
void LegacyStorageClass::Impl::didSetClassName(const std::u16string&) { detail::noteEntryKeys(*this); }

}  // namespace velmark::data
