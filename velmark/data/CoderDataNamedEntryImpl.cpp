#include "velmark/data/CoderDataNamedEntry.hpp"

#include <string>
#include <vector>

#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryIndex.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/DictionaryAccess.hpp"

// The hand-written half of CoderDataNamedEntry: the entry-name rule, which
// validates every new name and keeps the names of storage classes, memory
// sections and function classes unique before the setter's transaction opens.

namespace velmark::data {

namespace {

// Read at each use: the host may switch it at any time.
bool multiplePackagesSupported() { return KRFEAT_SupportMultiplePackage->getValue() != 0; }

[[noreturn]] void refuseDuplicate(const std::u16string& name) {
    foundation::core::except::throwMessage(CorvennaCoderApp::data::DuplicateName(name));
}

// The part after the first "_"; the whole name without one.
std::u16string baseName(const std::u16string& name) {
    const std::size_t underscore = name.find(u'_');
    return underscore == std::u16string::npos ? name : name.substr(underscore + 1);
}

// A name already held in the dictionary or a referenced one refuses `n`,
// except a built-in non-legacy storage class. With one package per base name,
// the names P_n of the dictionary's legacy packages P refuse it too. The entry
// being named (`self`) is no duplicate of itself.
void checkPackages(const C_Definitions& owner, const qe::zero::ModelElement& self, const std::u16string& kind,
                   const std::u16string& n, const std::vector<std::u16string>& packages) {
    const auto found = qe::zero::handle_cast<CoderDataNamedEntry>(owner->findEntry(kind, n));
    if (!found.isNull() && qe::zero::ModelElement(found) != self) {
        if (kind != u"StorageClass" || found->isLegacy() || !found->getIsBuiltin()) refuseDuplicate(n);
    }
    if (multiplePackagesSupported()) return;
    for (const std::u16string& package : packages) {
        const qe::zero::ModelElement held = owner->findEntry(kind, package + u"_" + n);
        if (!held.isNull() && held != self) refuseDuplicate(n);
    }
}

template <class T>
bool is(const CoderDataNamedEntry::Impl& entry) {
    return qe::zero::elementConformsTo(entry.This(), T::metaClass());
}

}  // namespace

void CoderDataNamedEntry::Impl::aboutToSetName(const std::u16string& value) const {
    const PropertyValidator validator;
    validator.checkEmpty(value, u"Name");
    validator.checkName(value);
    const auto owner = qe::zero::handle_cast<C_Definitions>(container());
    if (owner.isNull()) return;
    const std::vector<std::u16string> packages = owner->getLegacyPackageNames();
    if (is<StorageClass>(*this)) {
        checkPackages(owner, This(), u"StorageClass", value, packages);
    } else if (is<LegacyStorageClass>(*this)) {
        if (!multiplePackagesSupported()) checkPackages(owner, This(), u"StorageClass", baseName(value), packages);
    } else if (is<MemorySection>(*this)) {
        checkPackages(owner, This(), u"MemorySection", value, packages);
    } else if (is<LegacyMemorySection>(*this)) {
        if (!multiplePackagesSupported()) checkPackages(owner, This(), u"MemorySection", baseName(value), packages);
    } else if (is<FunctionClass>(*this)) {
        if (!owner->findEntry(u"FunctionClass", value).isNull()) refuseDuplicate(value);
    }
}

bool CoderDataNamedEntry::Impl::getIsFromShippingContainer() const {
    qe::zero::Model model = getModel();
    const Container root = containerOfModel(model);
    return root && root->isShippingDictionary();
}

bool CoderDataNamedEntry::Impl::isLegacy() const { return false; }

void CoderDataNamedEntry::Impl::didSetName(const std::u16string&) { detail::noteEntryKeys(*this); }

}  // namespace velmark::data
