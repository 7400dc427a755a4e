#include "velmark/data/StorageClass.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "fl/i18n.hpp"
#include "krdiag/diagnostics.hpp"
#include "krsv/feval.hpp"
#include "ozal/Binding.hpp"
#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/CoderDataFactory.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/EntryEquality.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/QueryAccess.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of StorageClass: its rules, derived properties and model operations.
// Most properties are not stored: they are read from, and written into, the
// four group implementations, the access method and the stored flags on every
// call. An operation that changes more than one element runs in one
// transaction of its own, so a refusal leaves the storage class as it was.

namespace velmark::data {

namespace {

// The categories whose allowability the AccessibleBy getters read. They differ
// from the lists the setters write: "ModelData" serves both kinds of data and
// so tells neither.
const std::vector<std::string> kParameterReadCategories{"LocalParameters", "GlobalParameters", "ParameterArguments"};
const std::vector<std::string> kSignalReadCategories{
    "Inports", "Outports", "Constants", "InternalData", "SharedLocalDataStores", "GlobalDataStores", "DataTransfers"};

// "InvalidStorageClassConfiguration" with the storage class's name and the property text.
[[noreturn]] void reportInvalid(const StorageClass::Impl& storageClass, const std::string& property) {
    qe::zero::reportException<CorvennaCoderApp::data::InvalidStorageClassConfiguration>(storageClass.getName(),
                                                                                        property);
}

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
        if (!implementation) reportInvalid(storageClass, property);
    return all;
}

// The value the four implementations agree on; "InvalidStorageClassConfiguration"
// (name, property) when they differ or one of them is missing.
template <class Getter>
auto agreedValue(const StorageClass::Impl& storageClass, Getter get, const char* property) {
    const std::array<GroupImplementation, 4> all = presentImplementations(storageClass, property);
    const auto first = ((*all[0].impl()).*get)();
    for (std::size_t i = 1; i < all.size(); ++i)
        if (!(((*all[i].impl()).*get)() == first)) reportInvalid(storageClass, property);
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
    if (!accessMethod) reportInvalid(storageClass, property);
    return accessMethod;
}

// ---- packaging ----

constexpr char16_t kUnstructured[] = u"Unstructured";
constexpr char16_t kStructured[] = u"Structured";
constexpr char16_t kMixed[] = u"Mixed";

StructuredImplementation structured(const GroupImplementation& implementation) {
    return qe::zero::handle_cast<StructuredImplementation>(implementation);
}
bool isStructured(const GroupImplementation& implementation) { return static_cast<bool>(structured(implementation)); }
bool same(const GroupImplementation& a, const GroupImplementation& b) { return a->isEqual(b); }

// The storage type the four implementations make; none when they fit no
// storage type.
std::optional<std::u16string> storageTypeOf(const StorageClass::Impl& storageClass) {
    const auto [csi, ssi, cmi, smi] = presentImplementations(storageClass, "StorageType");
    if (storageClass.getIsPolymorphic()) {
        if (isStructured(cmi) && isStructured(smi) && same(csi, ssi) && same(cmi, smi)) return kMixed;
        return std::nullopt;
    }
    if (!isStructured(csi)) {
        if (!isStructured(ssi) && !isStructured(cmi) && !isStructured(smi) && same(csi, ssi) && same(csi, cmi) &&
            same(csi, smi))
            return kUnstructured;
        return std::nullopt;
    }
    if (!isStructured(ssi) || !isStructured(cmi) || !isStructured(smi) || !same(csi, ssi) || !same(cmi, smi))
        return std::nullopt;
    const StructuredImplementation single = structured(csi);
    const StructuredImplementation multi = structured(cmi);
    if (multi->getPlacement() == PlacementEnum::InParent && single->getPlacement() == PlacementEnum::Standalone &&
        haveSameImplementationProperties(*single.impl(), cmi, false))
        return kStructured;
    return kMixed;
}

// The packaging of the single-instance pair; none when the two differ in kind.
std::optional<std::u16string> singleInstanceStorageTypeOf(const StorageClass::Impl& storageClass) {
    const auto all = presentImplementations(storageClass, "SingleInstance.Packaging");
    const bool csi = isStructured(all[0]);
    if (csi != isStructured(all[1])) return std::nullopt;
    return csi ? kStructured : kUnstructured;
}

// One implementation slot, as the packaging changes replace them.
struct SlotAccess {
    GroupImplementation (StorageClass::Impl::*get)() const;
    void (StorageClass::Impl::*set)(const GroupImplementation&);
};
constexpr SlotAccess kComponentSingle{&StorageClass::Impl::getComponentSingleInstance,
                                      &StorageClass::Impl::setComponentSingleInstance};
constexpr SlotAccess kComponentMulti{&StorageClass::Impl::getComponentMultiInstance,
                                     &StorageClass::Impl::setComponentMultiInstance};
constexpr SlotAccess kSubcomponentSingle{&StorageClass::Impl::getSubcomponentSingleInstance,
                                         &StorageClass::Impl::setSubcomponentSingleInstance};
constexpr SlotAccess kSubcomponentMulti{&StorageClass::Impl::getSubcomponentMultiInstance,
                                        &StorageClass::Impl::setSubcomponentMultiInstance};

// Puts a new implementation of the kind into the slot, carrying the eight
// group properties of the old one, which is destroyed. Placement and naming
// rules start again from their defaults, also when the kind stays.
void replaceImplementation(StorageClass::Impl& storageClass, const SlotAccess& slot, bool asStructured) {
    const GroupImplementation old = (storageClass.*slot.get)();
    const GroupImplementation fresh = asStructured ? GroupImplementation(cloneStructuredImplementation(*old.impl()))
                                                   : GroupImplementation(cloneUnstructuredImplementation(*old.impl()));
    (storageClass.*slot.set)(fresh);
    old->destroy();
}

// The caller's transaction holds the change.
void replaceSingleInstance(StorageClass::Impl& storageClass, bool asStructured) {
    presentImplementations(storageClass, "SingleInstance.Packaging");
    replaceImplementation(storageClass, kComponentSingle, asStructured);
    replaceImplementation(storageClass, kSubcomponentSingle, asStructured);
}

// All four slots get copies of the kind; structured multi-instance data lies
// in its parent, and with standaloneSingle the single-instance placements are
// set too. The caller's transaction holds the change.
void repackage(StorageClass::Impl& storageClass, bool asStructured, bool standaloneSingle) {
    presentImplementations(storageClass, "StorageType");
    for (const SlotAccess* slot : {&kComponentSingle, &kComponentMulti, &kSubcomponentSingle, &kSubcomponentMulti})
        replaceImplementation(storageClass, *slot, asStructured);
    if (!asStructured) return;
    if (standaloneSingle) {
        structured(storageClass.getComponentSingleInstance())->setPlacement(PlacementEnum::Standalone);
        structured(storageClass.getSubcomponentSingleInstance())->setPlacement(PlacementEnum::Standalone);
    }
    structured(storageClass.getComponentMultiInstance())->setPlacement(PlacementEnum::InParent);
    structured(storageClass.getSubcomponentMultiInstance())->setPlacement(PlacementEnum::InParent);
}

// Replaces the implementations for the storage type, whatever the current
// one; a text other than the three is refused ("InvalidStorageClassPkgConfiguration").
void applyStorageType(StorageClass::Impl& storageClass, const std::u16string& text) {
    qe::zero::Transaction transaction = storageClass.getModel()->beginTransaction(true);
    if (text == kUnstructured) {
        storageClass.setIsPolymorphic(false);
        repackage(storageClass, false, false);
    } else if (text == kStructured) {
        storageClass.setIsPolymorphic(false);
        repackage(storageClass, true, true);
    } else if (text == kMixed) {
        storageClass.setIsPolymorphic(true);
        repackage(storageClass, true, false);
        storageClass.setDataInstantiation(DataInstantiationEnum::PerInstance);
    } else {
        qe::zero::reportException<CorvennaCoderApp::data::InvalidStorageClassPkgConfiguration>(text,
                                                                                               storageClass.getName());
    }
    transaction.commit();
}

// A property of structured implementations: the first one's value when the
// others agree with it, else "InvalidStorageClassConfiguration" (name, property).
template <std::size_t N, class Getter>
auto agreedStructured(const StorageClass::Impl& storageClass, const std::array<GroupImplementation, N>& group,
                      Getter get, const char* property) {
    const auto first = ((*structured(group[0]).impl()).*get)();
    for (std::size_t i = 1; i < N; ++i)
        if (!(((*structured(group[i]).impl()).*get)() == first)) reportInvalid(storageClass, property);
    return first;
}

// The 8-bit form of a naming rule that the storage class hands to its
// implementations; "CannotSetValueForProperty" (property) for a text that no
// rule can hold, before any implementation is asked.
std::string ruleText(const std::u16string& value, const char* property) {
    PropertyValidator().checkRuleText(value, fl::i18n::to_ustring(property));
    return fl::i18n::to_string(value);
}

// Writes a naming rule into the four implementations of a structured storage
// class in one transaction; "InvalidPropertyName" (property) for any other
// storage type.
void setStructureRule(const StorageClass::Impl& storageClass,
                      void (StructuredImplementation::Impl::*set)(const std::u16string&), const std::u16string& value,
                      const char* property) {
    ruleText(value, property);
    qe::zero::Transaction transaction = storageClass.getModel()->beginTransaction(true);
    if (storageClass.getStorageType() != kStructured)
        qe::zero::reportException<CorvennaCoderApp::data::InvalidPropertyName>(std::string(property));
    for (const GroupImplementation& implementation : implementations(storageClass))
        ((*structured(implementation).impl()).*set)(value);
    transaction.commit();
}

bool multiInstanceStructured(const StorageClass::Impl& storageClass) {
    const auto all = presentImplementations(storageClass, "MultiInstance.Packaging");
    return isStructured(all[2]) && isStructured(all[3]);
}

// Whether the storage class is allowable in one of the categories of its
// definitions' default template; with no template yet the answer is true. A
// storage class that no definitions own is allowable nowhere. Reading changes
// nothing, so it also works on a frozen dictionary.
bool accessibleIn(const StorageClass::Impl& storageClass, const std::vector<std::string>& categories) {
    const C_Definitions owner = storageClass.getOwner();
    if (!owner) return false;
    if (!owner->hasSoftwareComponentTemplates()) return true;
    const SoftwareComponentTemplate tmpl = owner->getSoftwareComponentTemplates().front();
    // The categories' configurations found once, not again for each one listing the storage class.
    std::vector<DataConfiguration> candidates;
    candidates.reserve(categories.size());
    for (const std::string& category : categories)
        if (DataConfiguration candidate = getCategoryConfiguration(tmpl, category); !candidate.isNull())
            candidates.push_back(std::move(candidate));
    for (const DataConfiguration& configuration : storageClass.getConfiguration())
        if (std::find(candidates.begin(), candidates.end(), configuration) != candidates.end()) return true;
    return false;
}

// What the accessibility setters start from: with no template yet, the empty
// lists of the "VELMARK" template that they make.
bool listedIn(const StorageClass::Impl& storageClass, const std::vector<std::string>& categories) {
    const C_Definitions owner = storageClass.getOwner();
    if (owner && !owner->hasSoftwareComponentTemplates()) return false;
    return accessibleIn(storageClass, categories);
}

void makeTemplateIfMissing(const StorageClass::Impl& storageClass) {
    const C_Definitions owner = storageClass.getOwner();
    if (owner && !owner->hasSoftwareComponentTemplates()) owner->create(u"SoftwareComponentTemplate", u"VELMARK");
}

// Adds the storage class to, or takes it out of, the categories. The storage
// class itself is edited, not an entry found under its name: a referenced
// dictionary may hold one of the same name, and a new entry has no name yet
// when the factory makes it allowable.
void editCategories(const StorageClass::Impl& storageClass, bool on, const std::vector<std::string>& categories) {
    const StorageClass self = storageClass.This();
    for (const std::string& category : categories) {
        if (on) addToAllowableStorageClasses(self, category);
        else removeFromAllowableStorageClasses(self, category);
    }
}

// ---- copies and comparison ----

constexpr char kAttributesSchemaFunction[] = "coder.internal.CoderDataStaticAPI.constructCSCAttributesSchema";

// The four implementations in the order in which copies and comparisons take them.
std::array<GroupImplementation, 4> implementationsForCopy(const StorageClass::Impl& storageClass) {
    return {storageClass.getComponentSingleInstance(), storageClass.getComponentMultiInstance(),
            storageClass.getSubcomponentSingleInstance(), storageClass.getSubcomponentMultiInstance()};
}

// Copies need a target: an empty one is refused before anything is made.
void refuseEmpty(const C_Definitions& target) {
    if (!target) foundation::core::except::throwMessage(qe0::messages::InvalidValue());
}

// The steps every copy shares once it sits in its target's list: settings,
// implementations and name, the categories of the target's default template,
// and the built-in flag, which only a dictionary being set up keeps.
void fillCopy(const StorageClass::Impl& source, const StorageClass& copy) {
    copyStorageClassSettings(source, copy);
    copyCategoryAllowability(source, copy);
    copy_steps::clearBuiltinUnlessInitializing(*copy.impl(), copy->getOwner());
}

}  // namespace

void StorageClass::Impl::aboutToSetPreserveDimensions(bool value) const {
    if (value && getDataAccess() != DataAccessEnum::Direct)
        qe::zero::reportException<CorvennaCoderApp::data::PreserveDimensionsRequiresDirectAccess>();
}

std::u16string StorageClass::Impl::getStorageType() const {
    const std::optional<std::u16string> type = storageTypeOf(*this);
    if (!type) reportInvalid(*this, "StorageType");
    return *type;
}

void StorageClass::Impl::setStorageType(const std::u16string& value) {
    // A storage class whose implementations fit no storage type is repaired by
    // any valid one instead of refusing on the read of the current one.
    if (storageTypeOf(*this) == value) return;
    applyStorageType(*this, value);
}

std::u16string StorageClass::Impl::getHeaderFile() const {
    return agreedValue(*this, &GroupImplementation::Impl::getHeaderFile, "HeaderFile");
}

void StorageClass::Impl::setHeaderFile(const std::u16string& value) {
    setOnAll(*this, &GroupImplementation::Impl::setHeaderFile, value, "HeaderFile");
}

std::u16string StorageClass::Impl::getDefinitionFile() const {
    const std::u16string definitionFile =
        agreedValue(*this, &GroupImplementation::Impl::getDefinitionFile, "DefinitionFile");
    // Imported data is defined elsewhere, whatever the implementations still hold.
    return getDataScope() == ScopeEnum::Imported ? std::u16string() : definitionFile;
}

void StorageClass::Impl::setDefinitionFile(const std::u16string& value) {
    setOnAll(*this, &GroupImplementation::Impl::setDefinitionFile, value, "DefinitionFile");
}

bool StorageClass::Impl::getConst() const {
    return agreedValue(*this, &GroupImplementation::Impl::getIsConst, "IsConst");
}

void StorageClass::Impl::setConst(bool value) {
    setOnAll(*this, &GroupImplementation::Impl::setIsConst, value, "IsConst");
}

bool StorageClass::Impl::getVolatile() const {
    return agreedValue(*this, &GroupImplementation::Impl::getIsVolatile, "IsVolatile");
}

void StorageClass::Impl::setVolatile(bool value) {
    setOnAll(*this, &GroupImplementation::Impl::setIsVolatile, value, "IsVolatile");
}

std::u16string StorageClass::Impl::getOtherQualifier() const {
    return agreedValue(*this, &GroupImplementation::Impl::getQualifier, "Qualifier");
}

void StorageClass::Impl::setOtherQualifier(const std::u16string& value) {
    setOnAll(*this, &GroupImplementation::Impl::setQualifier, value, "Qualifier");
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
        if (access == DataAccessEnum::Macro) qe::zero::reportException<CorvennaCoderApp::data::MacroRequiresImported>();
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
        if (const AccessMethod accessMethod = getAccessMethod())
            accessMethod->setAllowedAccess(AllowedAccessEnum::ReadWrite);
    }
    transaction.commit();
}

::velmark::data::DataInitEnum StorageClass::Impl::getDataInit() const {
    return agreedValue(*this, &GroupImplementation::Impl::getDataInit, "DataInit");
}

void StorageClass::Impl::setDataInit(::velmark::data::DataInitEnum value) {
    setOnAll(*this, &GroupImplementation::Impl::setDataInit, value, "DataInit");
    // A second transaction: a failure among the categories keeps the new DataInit.
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    switch (value) {
        case DataInitEnum::Static:
            setAccessibleByParameters(true);
            setAccessibleBySignals(false);
            break;
        case DataInitEnum::Dynamic:
            setAccessibleByParameters(false);
            setAccessibleBySignals(true);
            break;
        case DataInitEnum::Auto:
            setAccessibleByParameters(true);
            setAccessibleBySignals(true);
            break;
        default: break;
    }
    transaction.commit();
}

bool StorageClass::Impl::getAccessibleByParameters() const { return accessibleIn(*this, kParameterReadCategories); }

void StorageClass::Impl::setAccessibleByParameters(bool value) {
    const bool unchanged = value == listedIn(*this, kParameterReadCategories);
    if (!unchanged && value && getDataInit() == DataInitEnum::Dynamic)
        qe::zero::reportException<CorvennaCoderApp::data::ParameterConstraintCannotHaveDynamicInit>();
    makeTemplateIfMissing(*this);
    if (unchanged) return;
    editCategories(*this, value, getParameterCategoryNames());
    // A category shared with signals ("ModelData") keeps the storage class
    // while it stays accessible by signals.
    if (getAccessibleBySignals()) editCategories(*this, true, getSignalCategoryNames());
}

bool StorageClass::Impl::getAccessibleBySignals() const { return accessibleIn(*this, kSignalReadCategories); }

void StorageClass::Impl::setAccessibleBySignals(bool value) {
    const bool unchanged = value == listedIn(*this, kSignalReadCategories);
    if (!unchanged && value && getDataInit() == DataInitEnum::Static)
        qe::zero::reportException<CorvennaCoderApp::data::SignalConstraintCannotHaveStaticInit>();
    makeTemplateIfMissing(*this);
    if (unchanged) return;
    editCategories(*this, value, getSignalCategoryNames());
    if (getAccessibleByParameters()) editCategories(*this, true, getParameterCategoryNames());
}

::velmark::data::DataAccessEnum StorageClass::Impl::getDataAccess() const {
    if (const AccessMethod accessMethod = getAccessMethod())
        return accessMethod->getIsMacro() ? DataAccessEnum::Macro : DataAccessEnum::Function;
    return getDataAccessType() == DataAccessTypeEnum::Pointer ? DataAccessEnum::Pointer : DataAccessEnum::Direct;
}

void StorageClass::Impl::setDataAccess(::velmark::data::DataAccessEnum value) {
    detail::refuseNonLiteral(value, detail::schema().enum_DataAccessEnum);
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
        default: foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    }
    transaction.commit();
}

std::u16string StorageClass::Impl::getStructureTypeName() const {
    if (getStorageType() != kStructured) return {};
    return agreedStructured(*this, implementations(*this), &StructuredImplementation::Impl::getTypeNamingRule,
                            "TypeNamingRule");
}

void StorageClass::Impl::setStructureTypeName(const std::u16string& value) {
    setStructureRule(*this, &StructuredImplementation::Impl::setTypeNamingRule, value, "StructureTypeName");
}

std::u16string StorageClass::Impl::getStructureInstanceName() const {
    if (getStorageType() != kStructured) return {};
    return agreedStructured(*this, implementations(*this), &StructuredImplementation::Impl::getInstanceNamingRule,
                            "StructureInstanceName");
}

void StorageClass::Impl::setStructureInstanceName(const std::u16string& value) {
    setStructureRule(*this, &StructuredImplementation::Impl::setInstanceNamingRule, value, "StructureInstanceName");
}

bool StorageClass::Impl::getDifferentInstanceDataSettings() const { return getIsPolymorphic(); }

void StorageClass::Impl::setDifferentInstanceDataSettings(bool value) {
    if (value == getIsPolymorphic()) return;
    if (!value) {
        setStorageType(getSingleInstanceStorageType());
        return;
    }
    const DataAccessEnum access = getDataAccess();
    if (access == DataAccessEnum::Macro || access == DataAccessEnum::Pointer)
        qe::zero::reportException<
            CorvennaCoderApp::data::DifferentInstanceDataSettingsRequiresDirectOrFunctionAccess>();
    // Also from a storage type that already reads "Mixed" without being
    // polymorphic: the flag must end up set.
    applyStorageType(*this, kMixed);
}

std::u16string StorageClass::Impl::getSingleInstanceStorageType() const {
    const std::optional<std::u16string> type = singleInstanceStorageTypeOf(*this);
    if (!type) reportInvalid(*this, "SingleInstance.Packaging");
    return *type;
}

void StorageClass::Impl::setSingleInstanceStorageType(const std::u16string& value) {
    if (singleInstanceStorageTypeOf(*this) == value) return;
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (value == kUnstructured) replaceSingleInstance(*this, false);
    else if (value == kStructured) replaceSingleInstance(*this, true);
    else reportInvalid(*this, "SingleInstance.Packaging");
    transaction.commit();
}

std::u16string StorageClass::Impl::getSingleInstanceStructureTypeName() const {
    if (getSingleInstanceStorageType() != kStructured) return {};
    const auto all = implementations(*this);
    return agreedStructured(*this, std::array<GroupImplementation, 2>{all[0], all[1]},
                            &StructuredImplementation::Impl::getTypeNamingRule, "SingleInstanceStructureTypeName");
}

void StorageClass::Impl::setSingleInstanceStructureTypeName(const std::u16string& value) {
    if (getSingleInstanceStorageType() != kStructured)
        qe::zero::reportException<CorvennaCoderApp::data::InvalidPropertyName>(
            std::string("SingleInstanceStructureTypeName"));
    setComponentInstanceProperty("SingleInstance", "TypeNamingRule",
                                 ruleText(value, "SingleInstanceStructureTypeName"));
}

std::u16string StorageClass::Impl::getSingleInstanceStructureInstanceName() const {
    if (getSingleInstanceStorageType() != kStructured) return {};
    const auto all = implementations(*this);
    return agreedStructured(*this, std::array<GroupImplementation, 2>{all[0], all[1]},
                            &StructuredImplementation::Impl::getInstanceNamingRule,
                            "SingleInstanceStructureInstanceName");
}

void StorageClass::Impl::setSingleInstanceStructureInstanceName(const std::u16string& value) {
    if (getSingleInstanceStorageType() != kStructured)
        qe::zero::reportException<CorvennaCoderApp::data::InvalidPropertyName>(
            std::string("SingleInstanceStructureInstanceName"));
    setComponentInstanceProperty("SingleInstance", "InstanceNamingRule",
                                 ruleText(value, "SingleInstanceStructureInstanceName"));
}

std::u16string StorageClass::Impl::getMultiInstanceStorageType() const {
    return getStorageType() == kUnstructured ? kUnstructured : kStructured;
}

std::u16string StorageClass::Impl::getMultiInstanceStructureTypeName() const {
    if (!multiInstanceStructured(*this)) return {};
    const auto all = implementations(*this);
    return agreedStructured(*this, std::array<GroupImplementation, 2>{all[2], all[3]},
                            &StructuredImplementation::Impl::getTypeNamingRule, "MultiInstanceStructureTypeName");
}

void StorageClass::Impl::setMultiInstanceStructureTypeName(const std::u16string& value) {
    setComponentInstanceProperty("MultiInstance", "TypeNamingRule", ruleText(value, "MultiInstanceStructureTypeName"));
}

std::u16string StorageClass::Impl::getMultiInstanceStructureInstanceName() const {
    if (!multiInstanceStructured(*this)) return {};
    const auto all = implementations(*this);
    return agreedStructured(*this, std::array<GroupImplementation, 2>{all[2], all[3]},
                            &StructuredImplementation::Impl::getInstanceNamingRule,
                            "MultiInstanceStructureInstanceName");
}

void StorageClass::Impl::setMultiInstanceStructureInstanceName(const std::u16string& value) {
    setComponentInstanceProperty("MultiInstance", "InstanceNamingRule",
                                 ruleText(value, "MultiInstanceStructureInstanceName"));
}

std::u16string StorageClass::Impl::getMultiInstanceStructureGrouping() const {
    if (!multiInstanceStructured(*this)) return {};
    const auto all = implementations(*this);
    const PlacementEnum placement =
        agreedStructured(*this, std::array<GroupImplementation, 2>{all[2], all[3]},
                         &StructuredImplementation::Impl::getPlacement, "MultiInstanceStructureGrouping");
    return multiInstanceGroupingToString(static_cast<int>(placement));
}

void StorageClass::Impl::setMultiInstanceStructureGrouping(const std::u16string& value) {
    // A text that names no grouping becomes the empty placement text, which
    // the implementations' reference refuses.
    setComponentInstanceProperty("MultiInstance", "Placement",
                                 fl::i18n::to_string(multiInstanceGroupingToPlacement(value)));
}

bool StorageClass::Impl::getDirectlyAccessExternalData() const { return getAccessMode() == AccessModeEnum::Pointer; }

void StorageClass::Impl::setDirectlyAccessExternalData(bool value) {
    // Off keeps passing a pointer, only no longer to the external data itself.
    setAccessMode(value ? AccessModeEnum::Pointer : AccessModeEnum::PointerPass);
}

::velmark::data::AccessFunctionSignaturesEnum StorageClass::Impl::getAccessFunctionSignatures() const {
    const AccessModeEnum mode = getAccessMode();
    return mode == AccessModeEnum::Pointer || mode == AccessModeEnum::PointerPass
               ? AccessFunctionSignaturesEnum::Pointer
               : AccessFunctionSignaturesEnum::Value;
}

void StorageClass::Impl::setAccessFunctionSignatures(::velmark::data::AccessFunctionSignaturesEnum value) {
    detail::refuseNonLiteral(value, detail::schema().enum_AccessFunctionSignaturesEnum);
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

::velmark::data::ScopeEnum StorageClass::Impl::getScope() const { return getDataScope(); }

void StorageClass::Impl::setScope(::velmark::data::ScopeEnum value) { setDataScope(value); }

std::u16string StorageClass::Impl::getCSCAttributesSchema() const {
    // An unresolved storage class has no records to give a schema for; a read never raises the write refusal.
    if (isProxy() || getPropInfo().empty()) return {};
    // The storage class itself, as the numeric environment sees it: its
    // object holds it as a ModelElement handle, like every element's object.
    const StorageClass self = This();
    const ozal::ObjectRef object = ozal::BindingRegistry::getInstance().getBoundObject(
        self.impl(), ozal::ClassName::intern(getMetaClass()->getQualifiedName()), qe::zero::ModelElement(self));
    const krsv::Value input = krsv::Value::object(object);
    krsv::Value output;
    krdiag::util::diagnostics failure = krdiag::util::diagnostics::getEmptyInstance();
    const int status = krsvFEVAL_NoThrow(1, &output, 1, &input, kAttributesSchemaFunction, &failure);
    // The schema is optional: whatever the environment cannot deliver reads as none.
    if (status != kKrsvFevalSuccess || failure.hasAny()) return {};
    return output.text().value_or(std::u16string());
}

std::u16string StorageClass::Impl::getDisplayName() const { return getName(); }

void StorageClass::Impl::setDisplayName(const std::u16string& value) {
    // Through the virtual setter, so the entry-name rule applies.
    setName(value);
}

::velmark::data::DataInstantiationEnum StorageClass::Impl::getDataInstantiation() const {
    return agreedValue(*this, &GroupImplementation::Impl::getDataInstantiation, "DataInstantiation");
}

void StorageClass::Impl::setDataInstantiation(::velmark::data::DataInstantiationEnum value) {
    setOnAll(*this, &GroupImplementation::Impl::setDataInstantiation, value, "DataInstantiation");
}

bool StorageClass::Impl::isEqual(const ::velmark::data::AbstractStorageClass& other) const {
    const StorageClass that = qe::zero::handle_cast<StorageClass>(other);
    if (!that) return false;
    const std::array<GroupImplementation, 4> mine = implementationsForCopy(*this);
    const std::array<GroupImplementation, 4> theirs = implementationsForCopy(*that.impl());
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (!isEqualOrBothMissing(mine[i], theirs[i])) return false;
    if (getDescription() != that->getDescription()) return false;
    // By content: two storage classes own two access methods, which are never the same element.
    return isEqualOrBothMissing(getAccessMethod(), that->getAccessMethod());
}

::velmark::data::StorageClass StorageClass::Impl::copyTo(const ::velmark::data::C_Definitions& dest) const {
    refuseEmpty(dest);
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const CoderDataEntry existing = dest->findEntry(u"StorageClass", getName());
    const CoderDataNamedEntry existingNamed = qe::zero::handle_cast<CoderDataNamedEntry>(existing);
    // A built-in storage class stands for the target's built-in legacy storage
    // class of its name; no storage class handle can name that entry, so the
    // answer is the empty handle and nothing is copied.
    if (existingNamed && getIsBuiltin() && existingNamed->getIsBuiltin() && existingNamed->isLegacy()) {
        transaction.commit();
        return StorageClass();
    }
    const StorageClass copy = StorageClass::create(dest->getModel(), boost::uuids::uuid{});
    dest->getStorageClassesMutable().add(copy);
    fillCopy(*this, copy);
    if (existingNamed) copy_steps::reportRenamingFromElsewhere(getOwner(), dest, getName(), copy->getName());
    transaction.commit();
    return copy;
}

::velmark::data::StorageClass StorageClass::Impl::clone() const { return cloneTo(getOwner()); }

::velmark::data::StorageClass StorageClass::Impl::cloneTo(const ::velmark::data::C_Definitions& dest) const {
    refuseEmpty(dest);
    qe::zero::Transaction transaction = dest->getModel()->beginTransaction(true);
    const StorageClass copy = StorageClass::create(dest->getModel(), boost::uuids::uuid{});
    auto& storageClasses = dest->getStorageClassesMutable();
    // Beside the original when it is there, else first.
    if (storageClasses.contains(This())) storageClasses.insertAfter(This(), copy);
    else storageClasses.insertFront(copy);
    fillCopy(*this, copy);
    transaction.commit();
    return copy;
}

void StorageClass::Impl::setPropertyInstanceSpecificity(const std::string& propertyName, bool val) {
    const MetaPropertyInfo found = getPropInfo().lookup(propertyName);
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (found) {
        found->setInstanceSpecific(val);
    } else {
        const MetaPropertyInfo record = MetaPropertyInfo::create(getModel(), boost::uuids::uuid{});
        record->setName(propertyName);
        record->setInstanceSpecific(val);
        getPropInfoMutable().insert(record);
    }
    transaction.commit();
}

bool StorageClass::Impl::getPropertyInstanceSpecificity(const std::string& propertyName) const {
    if (isProxy()) return false;  // no record, as for a storage class that has none
    const MetaPropertyInfo found = getPropInfo().lookup(propertyName);
    return found && found->getInstanceSpecific();
}

void StorageClass::Impl::setComponentInstanceProperty(const std::string& type, const std::string& propertyName,
                                                      const std::string& propertyValue) {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    krdiag::util::diagnostics diagnostics = krdiag::util::diagnostics::getEmptyInstance();
    const std::array<GroupImplementation, 4> all = implementations(*this);
    std::array<GroupImplementation, 2> group;
    if (type == "SingleInstance") group = {all[0], all[1]};
    else if (type == "MultiInstance") group = {all[2], all[3]};
    else reportInvalid(*this, propertyName);
    for (const GroupImplementation& implementation : group) {
        const std::unique_ptr<NamedProperties> reference = queryAccess().namedProperties(implementation);
        // A flag takes a boolean: the reference would pass over a text given
        // for one. Every other text the reference converts itself.
        const bool flag = propertyName == "Const" || propertyName == "Volatile" || reference->isBoolean(propertyName);
        reference->set(propertyName, flag ? boost::any(booleanOfText(propertyValue)) : boost::any(propertyValue),
                       diagnostics);
    }
    if (diagnostics.hasAny()) krdiag::util::throwDiagnosticsAsMException(diagnostics);
    transaction.commit();
}

}  // namespace velmark::data
