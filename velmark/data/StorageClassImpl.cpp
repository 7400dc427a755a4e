#include "velmark/data/StorageClass.hpp"

#include <array>
#include <string>
#include <vector>

#include "velmark/coderdata/feature.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/CoderDataFactory.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

// The hand-written half of StorageClass: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

namespace {

// The categories whose allowability the AccessibleBy getters read. They differ
// from the lists the setters write: "ModelData" serves both kinds of data and
// so tells neither.
const std::vector<std::string> kParameterReadCategories{"LocalParameters", "GlobalParameters", "ParameterArguments"};
const std::vector<std::string> kSignalReadCategories{"Inports",          "Outports",         "Constants",
                                                     "InternalData",     "SharedLocalDataStores",
                                                     "GlobalDataStores", "DataTransfers"};

// The four implementations in the order in which their values are compared
// and written.
std::array<GroupImplementation, 4> implementations(const StorageClass::Impl& storageClass) {
    return {storageClass.getComponentSingleInstance(), storageClass.getSubcomponentSingleInstance(),
            storageClass.getComponentMultiInstance(), storageClass.getSubcomponentMultiInstance()};
}

// The four implementations; "InvalidStorageClassConfiguration" (name,
// property) when a slot is empty, so that no rule reads or writes through an
// empty handle.
std::array<GroupImplementation, 4> presentImplementations(const StorageClass::Impl& storageClass,
                                                          const char* property) {
    const std::array<GroupImplementation, 4> all = implementations(storageClass);
    for (const GroupImplementation& implementation : all)
        if (!implementation)
            qe::zero::reportException<CorvennaCoderApp::data::InvalidStorageClassConfiguration>(
                storageClass.getName(), std::string(property));
    return all;
}

// The value the four implementations agree on; "InvalidStorageClassConfiguration"
// (name, property) when they differ or one of them is missing.
template <class Getter>
auto agreedValue(const StorageClass::Impl& storageClass, Getter get, const char* property) {
    const std::array<GroupImplementation, 4> all = presentImplementations(storageClass, property);
    const auto first = ((*all[0].impl()).*get)();
    for (std::size_t i = 1; i < all.size(); ++i)
        if (!(((*all[i].impl()).*get)() == first))
            qe::zero::reportException<CorvennaCoderApp::data::InvalidStorageClassConfiguration>(
                storageClass.getName(), std::string(property));
    return first;
}

// Writes the value into the four implementations in one transaction: either
// all four take it or, when one of their rules refuses, none does.
template <class Setter, class V>
void setOnAll(const StorageClass::Impl& storageClass, Setter set, const V& value, const char* property) {
    const std::array<GroupImplementation, 4> all = presentImplementations(storageClass, property);
    qe::zero::Transaction transaction = storageClass.getModel()->beginTransaction(true);
    for (const GroupImplementation& implementation : all) ((*implementation.impl()).*set)(value);
    transaction.commit();
}

// Non-direct access may keep the Exported scope only while the host allows it.
bool exportedDataAccessSupported() { return KRFEAT_SupportExportedDataAccess->getValue() != 0; }

// The access method the access-method setters write through; "InvalidStorageClassConfiguration"
// (name, property) when the storage class has none.
AccessMethod requireAccessMethod(const StorageClass::Impl& storageClass, const char* property) {
    const AccessMethod accessMethod = storageClass.getAccessMethod();
    if (!accessMethod)
        qe::zero::reportException<CorvennaCoderApp::data::InvalidStorageClassConfiguration>(
            storageClass.getName(), std::string(property));
    return accessMethod;
}

// Whether the storage class is allowable in one of the categories of its
// definitions' default template; with no template yet, "VELMARK" is made and
// the answer is true. A storage class that no definitions own is allowable nowhere.
bool accessibleIn(const StorageClass::Impl& storageClass, const std::vector<std::string>& categories) {
    const C_Definitions owner = storageClass.getOwner();
    if (!owner) return false;
    if (!owner->hasSoftwareComponentTemplates()) {
        owner->create(u"SoftwareComponentTemplate", u"VELMARK");
        return true;
    }
    const SoftwareComponentTemplate tmpl = owner->getSoftwareComponentTemplates().front();
    for (const DataConfiguration& configuration : storageClass.getConfiguration())
        for (const std::string& category : categories) {
            const DataConfiguration candidate = getCategoryConfiguration(tmpl, category);
            if (!candidate.isNull() && candidate == configuration) return true;
        }
    return false;
}

// Adds the storage class to, or takes it out of, the categories. The storage
// class itself is edited, not an entry found under its name: a referenced
// dictionary may hold one of the same name, and a new entry has no name yet
// when the factory makes it allowable.
void editCategories(const StorageClass::Impl& storageClass, bool on, const std::vector<std::string>& categories) {
    const StorageClass self = storageClass.This();
    for (const std::string& category : categories) {
        if (on)
            addToAllowableStorageClasses(self, category);
        else
            removeFromAllowableStorageClasses(self, category);
    }
}

}  // namespace

void StorageClass::Impl::aboutToSetPreserveDimensions(bool value) const {
    if (value && getDataAccess() != DataAccessEnum::Direct)
        qe::zero::reportException<CorvennaCoderApp::data::PreserveDimensionsRequiresDirectAccess>();
}

std::u16string StorageClass::Impl::getStorageType() const {
    notAvailableYet("StorageClass::Impl::getStorageType");
}

void StorageClass::Impl::setStorageType(const std::u16string& value) {
    notAvailableYet("StorageClass::Impl::setStorageType");
}

std::u16string StorageClass::Impl::getHeaderFile() const {
    return agreedValue(*this, &GroupImplementation::Impl::getHeaderFile, "HeaderFile");
}

void StorageClass::Impl::setHeaderFile(const std::u16string& value) {
    setOnAll(*this, &GroupImplementation::Impl::setHeaderFile, value, "HeaderFile");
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
    return agreedValue(*this, &GroupImplementation::Impl::getScope, "DataScope");
}

void StorageClass::Impl::setDataScope(::velmark::data::ScopeEnum value) {
    if (value == getDataScope()) return;
    if (value != ScopeEnum::Exported && value != ScopeEnum::Imported)
        foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (value == ScopeEnum::Exported) {
        const DataAccessEnum access = getDataAccess();
        if (access == DataAccessEnum::Macro)
            qe::zero::reportException<CorvennaCoderApp::data::MacroRequiresImported>();
        if (access != DataAccessEnum::Direct && !exportedDataAccessSupported())
            qe::zero::reportException<CorvennaCoderApp::data::NondirectAccessRequiresImported>();
    }
    const std::array<GroupImplementation, 4> all = presentImplementations(*this, "DataScope");
    // An implementation becomes exported only while its header file holds "$R"
    // or "$N"; "$N$G.h" satisfies both scopes, so a refusal of the first
    // implementation is answered by passing through it. A refusal that has
    // another cause comes back from the loop below.
    bool adjusted = false;
    try {
        all[0]->setScope(value);
    } catch (...) {
        setHeaderFile(u"$N$G.h");
        adjusted = true;
    }
    for (const GroupImplementation& implementation : all) implementation->setScope(value);
    if (value == ScopeEnum::Imported) {
        // "$N.h" names the generated header, which imported data has not.
        if (adjusted || getHeaderFile() == u"$N.h") setHeaderFile(u"$G.h");
    } else {
        if (adjusted) setHeaderFile(u"$N.h");
        if (const AccessMethod accessMethod = getAccessMethod()) accessMethod->setAllowedAccess(AllowedAccessEnum::ReadWrite);
    }
    transaction.commit();
}

::velmark::data::DataInitEnum StorageClass::Impl::getDataInit() const {
    return agreedValue(*this, &GroupImplementation::Impl::getDataInit, "DataInit");
}

void StorageClass::Impl::setDataInit(::velmark::data::DataInitEnum value) {
    notAvailableYet("StorageClass::Impl::setDataInit");
}

bool StorageClass::Impl::getAccessibleByParameters() const {
    return accessibleIn(*this, kParameterReadCategories);
}

void StorageClass::Impl::setAccessibleByParameters(bool value) {
    if (value == getAccessibleByParameters()) return;
    if (value && getDataInit() == DataInitEnum::Dynamic)
        qe::zero::reportException<CorvennaCoderApp::data::ParameterConstraintCannotHaveDynamicInit>();
    editCategories(*this, value, getParameterCategoryNames());
    // A category shared with signals ("ModelData") keeps the storage class
    // while it stays accessible by signals.
    if (getAccessibleBySignals()) editCategories(*this, true, getSignalCategoryNames());
}

bool StorageClass::Impl::getAccessibleBySignals() const {
    return accessibleIn(*this, kSignalReadCategories);
}

void StorageClass::Impl::setAccessibleBySignals(bool value) {
    if (value == getAccessibleBySignals()) return;
    if (value && getDataInit() == DataInitEnum::Static)
        qe::zero::reportException<CorvennaCoderApp::data::SignalConstraintCannotHaveStaticInit>();
    editCategories(*this, value, getSignalCategoryNames());
    if (getAccessibleByParameters()) editCategories(*this, true, getParameterCategoryNames());
}

::velmark::data::DataAccessEnum StorageClass::Impl::getDataAccess() const {
    if (const AccessMethod accessMethod = getAccessMethod())
        return accessMethod->getIsMacro() ? DataAccessEnum::Macro : DataAccessEnum::Function;
    return getDataAccessType() == DataAccessTypeEnum::Pointer ? DataAccessEnum::Pointer : DataAccessEnum::Direct;
}

void StorageClass::Impl::setDataAccess(::velmark::data::DataAccessEnum value) {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (value == getDataAccess()) {
        transaction.commit();
        return;
    }
    switch (value) {
    case DataAccessEnum::Function:
    case DataAccessEnum::Macro: {
        // The storage class itself, not an entry found under its name: a
        // referenced dictionary may hold a storage class of the same name.
        // A change between function and macro access starts again from the
        // default access method, so custom function names are dropped.
        const AccessMethod accessMethod = createDefaultAccessMethod(This());
        if (value == DataAccessEnum::Macro) {
            accessMethod->setIsMacro(true);
            accessMethod->setAccessMode(AccessModeEnum::Value);
            setDataScope(ScopeEnum::Imported);
        }
        if (!exportedDataAccessSupported()) setDataScope(ScopeEnum::Imported);
        setPreserveDimensions(false);
        break;
    }
    case DataAccessEnum::Pointer:
    case DataAccessEnum::Direct:
        if (const AccessMethod accessMethod = getAccessMethod()) accessMethod->destroy();
        if (value == DataAccessEnum::Pointer) {
            setDataAccessType(DataAccessTypeEnum::Pointer);
            setDataScope(ScopeEnum::Imported);
            setPreserveDimensions(false);
        } else {
            setDataAccessType(DataAccessTypeEnum::Direct);
        }
        break;
    default:
        foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    }
    transaction.commit();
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
    return getAccessMode() == AccessModeEnum::Pointer;
}

void StorageClass::Impl::setDirectlyAccessExternalData(bool value) {
    // Off keeps passing a pointer, only no longer to the external data itself.
    setAccessMode(value ? AccessModeEnum::Pointer : AccessModeEnum::PointerPass);
}

::velmark::data::AccessFunctionSignaturesEnum StorageClass::Impl::getAccessFunctionSignatures() const {
    const AccessModeEnum mode = getAccessMode();
    return mode == AccessModeEnum::Pointer || mode == AccessModeEnum::PointerPass ? AccessFunctionSignaturesEnum::Pointer
                                                                                  : AccessFunctionSignaturesEnum::Value;
}

void StorageClass::Impl::setAccessFunctionSignatures(::velmark::data::AccessFunctionSignaturesEnum value) {
    if (getDirectlyAccessExternalData()) {
        // Direct access to external data always passes a pointer.
        if (value == AccessFunctionSignaturesEnum::Pointer) return;
        qe::zero::reportException<CorvennaCoderApp::data::CannotSetAccessSignatures>();
    }
    setAccessMode(value == AccessFunctionSignaturesEnum::Pointer ? AccessModeEnum::PointerPass : AccessModeEnum::Value);
}

::velmark::data::AccessModeEnum StorageClass::Impl::getAccessMode() const {
    const AccessMethod accessMethod = getAccessMethod();
    return accessMethod ? accessMethod->getAccessMode() : AccessModeEnum::Value;
}

void StorageClass::Impl::setAccessMode(::velmark::data::AccessModeEnum value) {
    requireAccessMethod(*this, "AccessMode")->setAccessMode(value);
}

::velmark::data::AllowedAccessEnum StorageClass::Impl::getAllowedAccess() const {
    const AccessMethod accessMethod = getAccessMethod();
    return accessMethod ? accessMethod->getAllowedAccess() : AllowedAccessEnum::ReadWrite;
}

void StorageClass::Impl::setAllowedAccess(::velmark::data::AllowedAccessEnum value) {
    requireAccessMethod(*this, "AllowedAccess")->setAllowedAccess(value);
}

std::u16string StorageClass::Impl::getGetFunctionName() const {
    const AccessMethod accessMethod = getAccessMethod();
    return accessMethod && accessMethod->getHasGetFunction() ? accessMethod->getGetFunctionName() : std::u16string();
}

void StorageClass::Impl::setGetFunctionName(const std::u16string& value) {
    requireAccessMethod(*this, "GetFunctionName")->setGetFunctionName(value);
}

std::u16string StorageClass::Impl::getSetFunctionName() const {
    const AccessMethod accessMethod = getAccessMethod();
    return accessMethod && accessMethod->getHasSetFunction() ? accessMethod->getSetFunctionName() : std::u16string();
}

void StorageClass::Impl::setSetFunctionName(const std::u16string& value) {
    requireAccessMethod(*this, "SetFunctionName")->setSetFunctionName(value);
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
