#include "velmark/data/LegacyMemorySection.hpp"

#include <vector>

#include "krdiag/diagnostics.hpp"
#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryIndex.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/LegacyEntries.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of LegacyMemorySection: its rules, derived properties and model operations.

namespace velmark::data {

namespace {

// Settings, legacy records, name, allowability and built-in flag of a copy
// that already sits in its definitions; refused values are not reported.
void finishLegacyMemorySectionCopy(const LegacyMemorySection::Impl& source, const LegacyMemorySection& copy) {
    krdiag::util::diagnostics refused = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source.This(), copy, refused);
    // The records of the source itself, in ascending name order.
    source.getLegacyProps().forEach([&](const std::string& name, const LegacyProperty& record) {
        const LegacyProperty fresh = LegacyProperty::create(copy->getModel(), boost::uuids::uuid{});
        fresh->setName(name);
        fresh->setValue(record->getValue());
        copy->getLegacyPropsMutable().insert(fresh);
    });
    const C_Definitions target = copy->getOwner();
    copy->setName(getUniqueCopyName(target, u"LegacyMemorySection", source.getName()));
    copyCategoryAllowability(source, copy);
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), target);
}

}  // namespace

std::u16string LegacyMemorySection::Impl::getDisplayName() const {
    return detail::legacyDisplayName(*this, u"LegacyMemorySection");
}

void LegacyMemorySection::Impl::setDisplayName(const std::u16string& value) {
    // A legacy entry takes its display name from its package; every write is refused.
    qe::zero::reportException<CorvennaCoderApp::data::CannotSetValueForProperty>(std::u16string(u"DisplayName"));
}

bool LegacyMemorySection::Impl::isLegacy() const { return true; }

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

::velmark::data::LegacyMemorySection LegacyMemorySection::Impl::copyTo(
    const ::velmark::data::C_Definitions& dest) const {
    // An uncommitted transaction rolls back when an exception leaves.
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const CoderDataEntry existing = dest->findEntry(u"LegacyMemorySection", getName());
    // A legacy section of that name equal to this one serves as the copy; a
    // plain memory section of the name cannot stand for a legacy one.
    const LegacyMemorySection reusable = qe::zero::handle_cast<LegacyMemorySection>(existing);
    if (!reusable.isNull() && haveSameChecksum(reusable, This())) {
        transaction.commit();
        return reusable;
    }
    const LegacyMemorySection copy = LegacyMemorySection::create(dest->getModel(), boost::uuids::uuid{});
    dest->getMemorySectionsMutable().add(copy);
    finishLegacyMemorySectionCopy(*this, copy);
    if (!existing.isNull()) copy_steps::reportRenaming(getName(), copy->getName());
    transaction.commit();
    return copy;
}

void LegacyMemorySection::Impl::didSetPackage(const std::u16string&) { detail::noteEntryKeys(*this); }
void LegacyMemorySection::Impl::didSetClassName(const std::u16string&) { detail::noteEntryKeys(*this); }

}  // namespace velmark::data
