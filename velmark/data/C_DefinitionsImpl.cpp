#include "velmark/data/C_Definitions.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of C_Definitions: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string C_Definitions::Impl::getSection() const { return "Coder_Data"; }

void C_Definitions::Impl::init() {
    notAvailableYet("C_Definitions::Impl::init");
}

::velmark::data::CoderDataEntry C_Definitions::Impl::create(const std::u16string& CoderDataType, const std::u16string& CoderDataName) {
    notAvailableYet("C_Definitions::Impl::create");
}

void C_Definitions::Impl::remove(const std::u16string& CoderDataType, const std::u16string& CoderDataName) {
    notAvailableYet("C_Definitions::Impl::remove");
}

void C_Definitions::Impl::removeAll() {
    notAvailableYet("C_Definitions::Impl::removeAll");
}

::velmark::data::CoderDataEntry C_Definitions::Impl::findEntry(const std::u16string& CoderDataType, const std::u16string& CoderDataName) const {
    notAvailableYet("C_Definitions::Impl::findEntry");
}

std::vector<::velmark::data::CoderDataEntry> C_Definitions::Impl::findEntriesByClassNameOrName(const std::u16string& CoderDataType, const std::u16string& CoderDataName) const {
    notAvailableYet("C_Definitions::Impl::findEntriesByClassNameOrName");
}

bool C_Definitions::Impl::isEqual(const ::velmark::data::AbstractDefinitions& other) const {
    notAvailableYet("C_Definitions::Impl::isEqual");
}

bool C_Definitions::Impl::isEmpty() const {
    notAvailableYet("C_Definitions::Impl::isEmpty");
}

std::u16string C_Definitions::Impl::getUUID() const {
    notAvailableYet("C_Definitions::Impl::getUUID");
}

bool C_Definitions::Impl::isDefault() const {
    notAvailableYet("C_Definitions::Impl::isDefault");
}

std::vector<std::u16string> C_Definitions::Impl::getLegacyPackageNames() const {
    notAvailableYet("C_Definitions::Impl::getLegacyPackageNames");
}

std::vector<std::u16string> C_Definitions::Impl::getNonBuiltinLegacyPackageNames() const {
    notAvailableYet("C_Definitions::Impl::getNonBuiltinLegacyPackageNames");
}

void C_Definitions::Impl::addLegacyPackageChecksum(const std::string& packageName, const std::string& checksum) {
    notAvailableYet("C_Definitions::Impl::addLegacyPackageChecksum");
}

void C_Definitions::Impl::convertDataInitFromAutoToDynamic() {
    notAvailableYet("C_Definitions::Impl::convertDataInitFromAutoToDynamic");
}

void C_Definitions::Impl::convertDataAccessFromPointerToDirect() {
    notAvailableYet("C_Definitions::Impl::convertDataAccessFromPointerToDirect");
}

std::vector<::velmark::data::AbstractStorageClass> C_Definitions::Impl::getStorageClassesWithClosure() const {
    notAvailableYet("C_Definitions::Impl::getStorageClassesWithClosure");
}

std::vector<::velmark::data::AbstractMemorySection> C_Definitions::Impl::getMemorySectionsWithClosure() const {
    notAvailableYet("C_Definitions::Impl::getMemorySectionsWithClosure");
}

}  // namespace velmark::data
