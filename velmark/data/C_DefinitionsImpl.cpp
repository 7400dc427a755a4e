#include "velmark/data/C_Definitions.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CoderDataFactory.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryEquality.hpp"
#include "velmark/data/EntryIndex.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/SequenceEdits.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/TimerService.hpp"

// The hand-written half of C_Definitions: creating, finding and removing
// entries by class name and entry name, the closure lists over the referenced
// dictionaries, and the operations on the definitions as a whole.

namespace velmark::data {

namespace {

constexpr std::u16string_view kBuiltinPackage = u"CorvennaBuiltin";

// The entry groups a class name selects. Each operation has its own table of
// accepted names; a group name does not restrict the kind of entry found.
enum class Group { None, StorageClasses, MemorySections, FunctionClasses, Templates, Runtime, Timers };

// The names that findEntry and remove share; findEntriesByClassNameOrName
// knows the first kCollectedNames of them. The runtime environment answers to
// one more name of each operation's own (singular for find, plural for remove).
constexpr std::pair<std::u16string_view, Group> kEntryNames[] = {
    {u"StorageClass", Group::StorageClasses},
    {u"AbstractStorageClass", Group::StorageClasses},
    {u"LegacyStorageClass", Group::StorageClasses},
    {u"MemorySection", Group::MemorySections},
    {u"AbstractMemorySection", Group::MemorySections},
    {u"LegacyMemorySection", Group::MemorySections},
    {u"FunctionClass", Group::FunctionClasses},
    {u"FunctionCustomizationTemplate", Group::FunctionClasses},
    {u"SoftwareComponentTemplate", Group::Templates},
    {u"RuntimeEnvironment", Group::Runtime},
    {u"Timer", Group::Timers},
    {u"Timers", Group::Timers},
    {u"TimerService", Group::Timers},
    {u"TimerServices", Group::Timers},
};
constexpr std::size_t kCollectedNames = 6;
constexpr std::u16string_view kFindRuntimeName = u"RTEDefinition";
constexpr std::u16string_view kRemoveRuntimeName = u"RTEDefinitions";

Group groupOf(const std::u16string& className, std::u16string_view runtimeName,
              std::size_t known = std::size(kEntryNames)) {
    for (std::size_t i = 0; i < known; ++i)
        if (className == kEntryNames[i].first) return kEntryNames[i].second;
    if (!runtimeName.empty() && className == runtimeName) return Group::Runtime;
    return Group::None;
}

using detail::destroyAll;
using detail::EntryKey;
using detail::findByName;
using detail::members;
using detail::removeByName;

// The dictionary a record names. The name is read from a file: a shipping
// dictionary of the installation's table is loaded on first use, any other
// name finds only what is registered (nothing is created for it), and the
// clipboard's private record is never reached.
Container referencedDictionary(const std::u16string& name) { return dictionaryAccess().findReferencedContainer(name); }

// The definitions of the referenced dictionaries, one level deep and in the
// order of the records, then the definitions themselves.
std::vector<C_Definitions> closureOf(const C_Definitions::Impl& self) {
    std::vector<C_Definitions> out;
    if (const Container owner = self.getOwner()) {
        for (const ReferenceContainerInfo& record : owner->getReferencedContainers()) {
            if (record.isNull()) continue;
            const Container referenced = referencedDictionary(record->getName());
            if (!referenced) continue;
            if (const C_Definitions definitions = referenced->getCDefinitions()) out.push_back(definitions);
        }
    }
    out.push_back(self.This());
    return out;
}

// The storage classes or memory sections over the closure.
template <class T>
std::vector<T> withClosure(const C_Definitions::Impl& self,
                           const qe::zero::ElementSequence<T>& (C_Definitions::Impl::*of)() const) {
    std::vector<T> out;
    for (const C_Definitions& definitions : closureOf(self))
        for (T member : (definitions.impl()->*of)()) out.push_back(member);
    return out;
}

// The first entry of the key over the closure.
template <class T>
T firstInClosure(const C_Definitions::Impl& self, detail::EntryKey key, const std::u16string& name) {
    for (const C_Definitions& definitions : closureOf(self))
        if (const qe::zero::ModelElement found = detail::firstIndexedEntry(definitions, key, name); !found.isNull())
            return qe::zero::handle_cast<T>(found);
    return T();
}

// Takes the members out, then destroys them in the order given.
template <class T>
void removeMembers(qe::zero::ElementSequence<T>& sequence, const std::vector<qe::zero::ModelElement>& found) {
    for (const qe::zero::ModelElement& member : found) sequence.remove(member);
    for (const qe::zero::ModelElement& member : found) member->destroy();
}

// The definitions' own entry of a group that findEntry also seeks in the
// referenced dictionaries; empty for the other groups.
CoderDataEntry ownEntryNamed(const C_Definitions::Impl& self, const std::u16string& className,
                             const std::u16string& name) {
    switch (groupOf(className, kFindRuntimeName)) {
        case Group::StorageClasses:
            return qe::zero::handle_cast<AbstractStorageClass>(
                detail::firstIndexedEntry(self.This(), EntryKey::StorageClassName, name));
        case Group::MemorySections:
            return qe::zero::handle_cast<AbstractMemorySection>(
                detail::firstIndexedEntry(self.This(), EntryKey::MemorySectionName, name));
        default: return CoderDataEntry();
    }
}

std::vector<ReferenceContainerInfo> recordsOf(const C_Definitions::Impl& definitions) {
    const Container owner = definitions.getOwner();
    if (!owner) return {};
    return members<ReferenceContainerInfo>(owner->getReferencedContainers());
}

template <class T>
bool is(const qe::zero::ModelElement& element) {
    return qe::zero::elementConformsTo(element, T::metaClass());
}

}  // namespace

std::string C_Definitions::Impl::getSection() const { return "Coder_Data"; }

void C_Definitions::Impl::init() {
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 3> kBuiltinLegacy{{
        {u"CorvennaBuiltin_BuiltinExportedGlobal", u"BuiltinExportedGlobal"},
        {u"CorvennaBuiltin_BuiltinImportedExtern", u"BuiltinImportedExtern"},
        {u"CorvennaBuiltin_BuiltinImportedExternPointer", u"BuiltinImportedExternPointer"},
    }};
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    removeAll();
    const auto componentTemplate =
        qe::zero::handle_cast<SoftwareComponentTemplate>(create(u"SoftwareComponentTemplate", u"VELMARK"));
    for (const auto& [name, className] : kBuiltinLegacy) {
        const auto legacy =
            qe::zero::handle_cast<LegacyStorageClass>(create(u"LegacyStorageClass", std::u16string(name)));
        legacy->setClassName(std::u16string(className));
        legacy->setPackage(std::u16string(kBuiltinPackage));
        makeAllowableInDefaultCategories(componentTemplate, legacy);
    }
    transaction.commit();
}

::velmark::data::CoderDataEntry C_Definitions::Impl::create(const std::u16string& CoderDataType,
                                                            const std::u16string& CoderDataName) {
    const CoderDataEntry found = findEntry(CoderDataType, CoderDataName);
    if (!found.isNull() && found->getModel() != getModel()) {
        // Only an own entry is handed back: edits of a referenced dictionary's
        // entry would land in that dictionary. Its name is taken there.
        const CoderDataEntry own = ownEntryNamed(*this, CoderDataType, CoderDataName);
        if (own.isNull()) foundation::core::except::throwMessage(CorvennaCoderApp::data::DuplicateName(CoderDataName));
        return own;
    }
    if (!found.isNull()) return found;
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    CoderDataFactory factory(*this);
    const CoderDataEntry made = factory(CoderDataType, CoderDataName);
    transaction.commit();
    return made;
}

void C_Definitions::Impl::remove(const std::u16string& CoderDataType, const std::u16string& CoderDataName) {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    const Container owner = getOwner();
    switch (groupOf(CoderDataType, kRemoveRuntimeName)) {
        case Group::StorageClasses:
            removeMembers(getStorageClassesMutable(),
                          detail::indexedEntries(This(), EntryKey::StorageClassName, CoderDataName));
            break;
        case Group::MemorySections:
            removeMembers(getMemorySectionsMutable(),
                          detail::indexedEntries(This(), EntryKey::MemorySectionName, CoderDataName));
            break;
        case Group::FunctionClasses:
            removeMembers(getFunctionClassesMutable(),
                          detail::indexedEntries(This(), EntryKey::FunctionClassName, CoderDataName));
            break;
        case Group::Templates:
            removeMembers(getSoftwareComponentTemplatesMutable(),
                          detail::indexedEntries(This(), EntryKey::TemplateName, CoderDataName));
            break;
        case Group::Runtime:
            // Like every other entry, the runtime environment goes only under its own name.
            if (owner && owner->hasRTEDefinition() && owner->getRTEDefinition()->getName() == CoderDataName)
                owner->getRTEDefinition()->destroy();
            break;
        case Group::Timers:
            if (owner && owner->hasRTEDefinition())
                removeByName(owner->getRTEDefinition()->getTimerServicesMutable(), CoderDataName);
            break;
        case Group::None: break;
    }
    transaction.commit();
}

void C_Definitions::Impl::removeAll() {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    destroyAll(getStorageClassesMutable());
    destroyAll(getMemorySectionsMutable());
    destroyAll(getFunctionClassesMutable());
    destroyAll(getSoftwareComponentTemplatesMutable());
    if (const Container owner = getOwner()) {
        destroyAll(owner->getReferencedContainersMutable());
        owner->getDisplayNameCacheMutable().clear();
    }
    transaction.commit();
}

::velmark::data::CoderDataEntry C_Definitions::Impl::findEntry(const std::u16string& CoderDataType,
                                                               const std::u16string& CoderDataName) const {
    switch (groupOf(CoderDataType, kFindRuntimeName)) {
        case Group::StorageClasses:
            return firstInClosure<AbstractStorageClass>(*this, EntryKey::StorageClassName, CoderDataName);
        case Group::MemorySections:
            return firstInClosure<AbstractMemorySection>(*this, EntryKey::MemorySectionName, CoderDataName);
        case Group::FunctionClasses:
            return qe::zero::handle_cast<FunctionClass>(
                detail::firstIndexedEntry(This(), EntryKey::FunctionClassName, CoderDataName));
        case Group::Templates:
            return qe::zero::handle_cast<SoftwareComponentTemplate>(
                detail::firstIndexedEntry(This(), EntryKey::TemplateName, CoderDataName));
        case Group::Runtime: {
            const Container owner = getOwner();
            if (!owner) return CoderDataEntry();
            const RuntimeEnvironment runtime = owner->getRTEDefinition();
            if (runtime && runtime->getName() == CoderDataName) return runtime;
            return CoderDataEntry();
        }
        case Group::Timers: {
            const Container owner = getOwner();
            if (!owner) return CoderDataEntry();
            const RuntimeEnvironment runtime = owner->getRTEDefinition();
            if (!runtime) return CoderDataEntry();
            return findByName<TimerService>(runtime->getTimerServices(), CoderDataName);
        }
        case Group::None: break;
    }
    return CoderDataEntry();
}

std::vector<::velmark::data::CoderDataEntry> C_Definitions::Impl::findEntriesByClassNameOrName(
    const std::u16string& CoderDataType, const std::u16string& CoderDataName) const {
    // Legacy entries answer to their ClassName, every other one to its Name;
    // over the closure, each dictionary's in the order of its collection.
    const auto collect = [&](EntryKey byName, EntryKey byClassName, const qe::zero::meta::Class& (*legacyClass)()) {
        std::vector<CoderDataEntry> out;
        for (const C_Definitions& definitions : closureOf(*this)) {
            std::vector<qe::zero::ModelElement> found = detail::indexedEntries(definitions, byName, CoderDataName);
            std::erase_if(
                found, [&](const qe::zero::ModelElement& e) { return qe::zero::elementConformsTo(e, legacyClass()); });
            const std::vector<qe::zero::ModelElement> legacy =
                detail::indexedEntries(definitions, byClassName, CoderDataName);
            found.insert(found.end(), legacy.begin(), legacy.end());
            if (!legacy.empty() && found.size() > 1) {
                const auto& collection =
                    byName == EntryKey::StorageClassName
                        ? static_cast<const qe::zero::AbstractElementCollection&>(definitions->getStorageClasses())
                        : definitions->getMemorySections();
                std::sort(found.begin(), found.end(),
                          [&](const qe::zero::ModelElement& a, const qe::zero::ModelElement& b) {
                              return collection.find(a) < collection.find(b);
                          });
            }
            for (const qe::zero::ModelElement& e : found) out.push_back(qe::zero::handle_cast<CoderDataEntry>(e));
        }
        return out;
    };
    switch (groupOf(CoderDataType, {}, kCollectedNames)) {
        case Group::StorageClasses:
            return collect(EntryKey::StorageClassName, EntryKey::StorageClassClassName, &LegacyStorageClass::metaClass);
        case Group::MemorySections:
            return collect(EntryKey::MemorySectionName, EntryKey::MemorySectionClassName,
                           &LegacyMemorySection::metaClass);
        default: return {};
    }
}

bool C_Definitions::Impl::isEqual(const ::velmark::data::AbstractDefinitions& other) const {
    const auto that = qe::zero::handle_cast<C_Definitions>(other);
    if (that.isNull()) return false;
    const C_Definitions::Impl& b = *that.impl();
    return holdSameMembers(members<SoftwareComponentTemplate>(getSoftwareComponentTemplates()),
                           members<SoftwareComponentTemplate>(b.getSoftwareComponentTemplates())) &&
           holdSameMembers(members<AbstractMemorySection>(getMemorySections()),
                           members<AbstractMemorySection>(b.getMemorySections())) &&
           holdSameMembers(members<AbstractStorageClass>(getStorageClasses()),
                           members<AbstractStorageClass>(b.getStorageClasses())) &&
           holdSameMembers(members<FunctionClass>(getFunctionClasses()),
                           members<FunctionClass>(b.getFunctionClasses())) &&
           holdSameMembers(recordsOf(*this), recordsOf(b));
}

bool C_Definitions::Impl::isEmpty() const {
    for (const C_Definitions& definitions : closureOf(*this))
        if (!definitions->getStorageClasses().empty()) return false;
    return getMemorySections().empty() && getFunctionClasses().empty() && getSoftwareComponentTemplates().empty() &&
           recordsOf(*this).empty();
}

std::u16string C_Definitions::Impl::getUUID() const {
    const std::string text = qe::zero::uuidToString(identifier());
    return std::u16string(text.begin(), text.end());
}

bool C_Definitions::Impl::isDefault() const {
    static constexpr std::array<std::u16string_view, 2> kDefaultPackages{u"Corvenna", kBuiltinPackage};
    const std::vector<std::u16string> packages = getLegacyPackageNames();
    if (packages.size() > kDefaultPackages.size()) return false;
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (packages[i] != kDefaultPackages[i]) return false;
    // Stops at the first user storage class, without listing the closure's.
    for (const C_Definitions& definitions : closureOf(*this))
        for (const AbstractStorageClass storageClass : definitions->getStorageClasses())
            if (is<StorageClass>(storageClass) && !storageClass->getIsBuiltin()) return false;
    for (const AbstractMemorySection& memorySection : getMemorySections())
        if (is<MemorySection>(memorySection)) return false;
    if (!getFunctionClasses().empty()) return false;
    const std::vector<ReferenceContainerInfo> records = recordsOf(*this);
    if (records.size() != 2) return false;
    for (const ReferenceContainerInfo& record : records) {
        const std::u16string name = record->getName();
        if (name != kDefaultPackages[0] && name != kDefaultPackages[1]) return false;
    }
    return true;
}

std::vector<std::u16string> C_Definitions::Impl::getLegacyPackageNames() const {
    const std::vector<std::u16string> packages = detail::indexedLegacyPackages(This());
    std::set<std::u16string> names(packages.begin(), packages.end());
    for (const ReferenceContainerInfo& record : recordsOf(*this)) names.insert(record->getName());
    return {names.begin(), names.end()};
}

std::vector<std::u16string> C_Definitions::Impl::getNonBuiltinLegacyPackageNames() const {
    std::vector<std::u16string> names = getLegacyPackageNames();
    std::erase(names, kBuiltinPackage);
    return names;
}

void C_Definitions::Impl::addLegacyPackageChecksum(const std::string& packageName, const std::string& checksum) {
    auto& checksums = getPackageChecksumsMutable();
    if (const PackageChecksum record = checksums.lookup(packageName)) {
        record->setChecksum(checksum);
        return;
    }
    const PackageChecksum record = PackageChecksum::create(getModel());
    record->setPackageName(packageName);
    record->setChecksum(checksum);
    checksums.insert(record);
}

namespace {

std::array<GroupImplementation, 4> implementationsOf(const StorageClass& storageClass) {
    return {storageClass->getComponentSingleInstance(), storageClass->getComponentMultiInstance(),
            storageClass->getSubcomponentSingleInstance(), storageClass->getSubcomponentMultiInstance()};
}

// Whether one of the storage class's implementations holds constant data.
bool holdsConstData(const StorageClass& storageClass) {
    for (const GroupImplementation& implementation : implementationsOf(storageClass))
        if (implementation && implementation->getIsConst()) return true;
    return false;
}

// The data initialisation is kept in the four implementations; a storage
// class made without them (the element constructor makes none) has none to
// convert.
bool hasEveryImplementation(const StorageClass& storageClass) {
    const std::array<GroupImplementation, 4> all = implementationsOf(storageClass);
    return std::all_of(all.begin(), all.end(), [](const GroupImplementation& i) { return static_cast<bool>(i); });
}

}  // namespace

void C_Definitions::Impl::convertDataInitFromAutoToDynamic() {
    for (const AbstractStorageClass& entry : members<AbstractStorageClass>(getStorageClasses())) {
        const auto storageClass = qe::zero::handle_cast<StorageClass>(entry);
        if (!storageClass || !hasEveryImplementation(storageClass) || storageClass->getDataInit() != DataInitEnum::Auto)
            continue;
        // Constant data cannot be initialised dynamically; it keeps its const
        // qualifier and is initialised statically, as Auto does for it.
        storageClass->setDataInit(holdsConstData(storageClass) ? DataInitEnum::Static : DataInitEnum::Dynamic);
    }
}

void C_Definitions::Impl::convertDataAccessFromPointerToDirect() {
    for (const AbstractStorageClass& entry : members<AbstractStorageClass>(getStorageClasses())) {
        const auto storageClass = qe::zero::handle_cast<StorageClass>(entry);
        if (storageClass && storageClass->getDataAccess() == DataAccessEnum::Pointer)
            storageClass->setDataAccess(DataAccessEnum::Direct);
    }
}

std::vector<::velmark::data::AbstractStorageClass> C_Definitions::Impl::getStorageClassesWithClosure() const {
    return withClosure(*this, &C_Definitions::Impl::getStorageClasses);
}

std::vector<::velmark::data::AbstractMemorySection> C_Definitions::Impl::getMemorySectionsWithClosure() const {
    return withClosure(*this, &C_Definitions::Impl::getMemorySections);
}

}  // namespace velmark::data
