#include "velmark/data/StorageClass.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of StorageClass: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

void StorageClass::Impl::aboutToSetPreserveDimensions(bool value) const {}

std::u16string StorageClass::Impl::getStorageType() const {
    notAvailableYet("StorageClass::Impl::getStorageType");
}

void StorageClass::Impl::setStorageType(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setStorageType");
}

std::u16string StorageClass::Impl::getHeaderFile() const {
    notAvailableYet("StorageClass::Impl::getHeaderFile");
}

void StorageClass::Impl::setHeaderFile(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setHeaderFile");
}

std::u16string StorageClass::Impl::getDefinitionFile() const {
    notAvailableYet("StorageClass::Impl::getDefinitionFile");
}

void StorageClass::Impl::setDefinitionFile(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setDefinitionFile");
}

bool StorageClass::Impl::getConst() const {
    notAvailableYet("StorageClass::Impl::getConst");
}

void StorageClass::Impl::setConst(bool value) {
    notAvailableYet("StorageClass::Impl::setConst");
}

bool StorageClass::Impl::getVolatile() const {
    notAvailableYet("StorageClass::Impl::getVolatile");
}

void StorageClass::Impl::setVolatile(bool value) {
    notAvailableYet("StorageClass::Impl::setVolatile");
}

std::u16string StorageClass::Impl::getOtherQualifier() const {
    notAvailableYet("StorageClass::Impl::getOtherQualifier");
}

void StorageClass::Impl::setOtherQualifier(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setOtherQualifier");
}

::velmark::data::ScopeEnum StorageClass::Impl::getDataScope() const {
    notAvailableYet("StorageClass::Impl::getDataScope");
}

void StorageClass::Impl::setDataScope(::velmark::data::ScopeEnum value) {
    notAvailableYet("StorageClass::Impl::setDataScope");
}

::velmark::data::DataInitEnum StorageClass::Impl::getDataInit() const {
    notAvailableYet("StorageClass::Impl::getDataInit");
}

void StorageClass::Impl::setDataInit(::velmark::data::DataInitEnum value) {
    notAvailableYet("StorageClass::Impl::setDataInit");
}

bool StorageClass::Impl::getAccessibleByParameters() const {
    notAvailableYet("StorageClass::Impl::getAccessibleByParameters");
}

void StorageClass::Impl::setAccessibleByParameters(bool value) {
    notAvailableYet("StorageClass::Impl::setAccessibleByParameters");
}

bool StorageClass::Impl::getAccessibleBySignals() const {
    notAvailableYet("StorageClass::Impl::getAccessibleBySignals");
}

void StorageClass::Impl::setAccessibleBySignals(bool value) {
    notAvailableYet("StorageClass::Impl::setAccessibleBySignals");
}

::velmark::data::DataAccessEnum StorageClass::Impl::getDataAccess() const {
    notAvailableYet("StorageClass::Impl::getDataAccess");
}

void StorageClass::Impl::setDataAccess(::velmark::data::DataAccessEnum value) {
    notAvailableYet("StorageClass::Impl::setDataAccess");
}

std::u16string StorageClass::Impl::getStructureTypeName() const {
    notAvailableYet("StorageClass::Impl::getStructureTypeName");
}

void StorageClass::Impl::setStructureTypeName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setStructureTypeName");
}

std::u16string StorageClass::Impl::getStructureInstanceName() const {
    notAvailableYet("StorageClass::Impl::getStructureInstanceName");
}

void StorageClass::Impl::setStructureInstanceName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setStructureInstanceName");
}

bool StorageClass::Impl::getDifferentInstanceDataSettings() const {
    notAvailableYet("StorageClass::Impl::getDifferentInstanceDataSettings");
}

void StorageClass::Impl::setDifferentInstanceDataSettings(bool value) {
    notAvailableYet("StorageClass::Impl::setDifferentInstanceDataSettings");
}

std::u16string StorageClass::Impl::getSingleInstanceStorageType() const {
    notAvailableYet("StorageClass::Impl::getSingleInstanceStorageType");
}

void StorageClass::Impl::setSingleInstanceStorageType(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setSingleInstanceStorageType");
}

std::u16string StorageClass::Impl::getSingleInstanceStructureTypeName() const {
    notAvailableYet("StorageClass::Impl::getSingleInstanceStructureTypeName");
}

void StorageClass::Impl::setSingleInstanceStructureTypeName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setSingleInstanceStructureTypeName");
}

std::u16string StorageClass::Impl::getSingleInstanceStructureInstanceName() const {
    notAvailableYet("StorageClass::Impl::getSingleInstanceStructureInstanceName");
}

void StorageClass::Impl::setSingleInstanceStructureInstanceName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setSingleInstanceStructureInstanceName");
}

std::u16string StorageClass::Impl::getMultiInstanceStorageType() const {
    notAvailableYet("StorageClass::Impl::getMultiInstanceStorageType");
}

std::u16string StorageClass::Impl::getMultiInstanceStructureTypeName() const {
    notAvailableYet("StorageClass::Impl::getMultiInstanceStructureTypeName");
}

void StorageClass::Impl::setMultiInstanceStructureTypeName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setMultiInstanceStructureTypeName");
}

std::u16string StorageClass::Impl::getMultiInstanceStructureInstanceName() const {
    notAvailableYet("StorageClass::Impl::getMultiInstanceStructureInstanceName");
}

void StorageClass::Impl::setMultiInstanceStructureInstanceName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setMultiInstanceStructureInstanceName");
}

std::u16string StorageClass::Impl::getMultiInstanceStructureGrouping() const {
    notAvailableYet("StorageClass::Impl::getMultiInstanceStructureGrouping");
}

void StorageClass::Impl::setMultiInstanceStructureGrouping(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setMultiInstanceStructureGrouping");
}

bool StorageClass::Impl::getDirectlyAccessExternalData() const {
    notAvailableYet("StorageClass::Impl::getDirectlyAccessExternalData");
}

void StorageClass::Impl::setDirectlyAccessExternalData(bool value) {
    notAvailableYet("StorageClass::Impl::setDirectlyAccessExternalData");
}

::velmark::data::AccessFunctionSignaturesEnum StorageClass::Impl::getAccessFunctionSignatures() const {
    notAvailableYet("StorageClass::Impl::getAccessFunctionSignatures");
}

void StorageClass::Impl::setAccessFunctionSignatures(::velmark::data::AccessFunctionSignaturesEnum value) {
    notAvailableYet("StorageClass::Impl::setAccessFunctionSignatures");
}

::velmark::data::AccessModeEnum StorageClass::Impl::getAccessMode() const {
    notAvailableYet("StorageClass::Impl::getAccessMode");
}

void StorageClass::Impl::setAccessMode(::velmark::data::AccessModeEnum value) {
    notAvailableYet("StorageClass::Impl::setAccessMode");
}

::velmark::data::AllowedAccessEnum StorageClass::Impl::getAllowedAccess() const {
    notAvailableYet("StorageClass::Impl::getAllowedAccess");
}

void StorageClass::Impl::setAllowedAccess(::velmark::data::AllowedAccessEnum value) {
    notAvailableYet("StorageClass::Impl::setAllowedAccess");
}

std::u16string StorageClass::Impl::getGetFunctionName() const {
    notAvailableYet("StorageClass::Impl::getGetFunctionName");
}

void StorageClass::Impl::setGetFunctionName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setGetFunctionName");
}

std::u16string StorageClass::Impl::getSetFunctionName() const {
    notAvailableYet("StorageClass::Impl::getSetFunctionName");
}

void StorageClass::Impl::setSetFunctionName(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setSetFunctionName");
}

::velmark::data::ScopeEnum StorageClass::Impl::getScope() const {
    return getDataScope();
}

void StorageClass::Impl::setScope(::velmark::data::ScopeEnum value) {
    setDataScope(value);
}

std::u16string StorageClass::Impl::getCSCAttributesSchema() const {
    notAvailableYet("StorageClass::Impl::getCSCAttributesSchema");
}

std::u16string StorageClass::Impl::getDisplayName() const {
    return getName();
}

void StorageClass::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

::velmark::data::DataInstantiationEnum StorageClass::Impl::getDataInstantiation() const {
    notAvailableYet("StorageClass::Impl::getDataInstantiation");
}

void StorageClass::Impl::setDataInstantiation(::velmark::data::DataInstantiationEnum value) {
    notAvailableYet("StorageClass::Impl::setDataInstantiation");
}

bool StorageClass::Impl::isEqual(const ::velmark::data::AbstractStorageClass& other) const {
    notAvailableYet("StorageClass::Impl::isEqual");
}

::velmark::data::StorageClass StorageClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("StorageClass::Impl::copyTo");
}

::velmark::data::StorageClass StorageClass::Impl::clone() const {
    notAvailableYet("StorageClass::Impl::clone");
}

::velmark::data::StorageClass StorageClass::Impl::cloneTo(const ::velmark::data::C_Definitions& dest) const {
    notAvailableYet("StorageClass::Impl::cloneTo");
}

void StorageClass::Impl::setPropertyInstanceSpecificity(const std::string& propertyName, bool val) {
    notAvailableYet("StorageClass::Impl::setPropertyInstanceSpecificity");
}

bool StorageClass::Impl::getPropertyInstanceSpecificity(const std::string& propertyName) const {
    notAvailableYet("StorageClass::Impl::getPropertyInstanceSpecificity");
}

void StorageClass::Impl::setComponentInstanceProperty(const std::string& type, const std::string& propertyName, const std::string& propertyValue) {
    notAvailableYet("StorageClass::Impl::setComponentInstanceProperty");
}

}  // namespace velmark::data
