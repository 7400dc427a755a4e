#include "velmark/data/CategoryAllowability.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "velmark/data/ElementSupport.hpp"

namespace velmark::data {

namespace {

using ConfigurationGetter = DataConfiguration (SoftwareComponentTemplate::Impl::*)() const;

struct CategorySlot {
    const char* name;
    ConfigurationGetter get;
};

// The template's eleven data configurations in the schema's property order;
// a copy's categories are recognised in this order.
constexpr std::array<CategorySlot, 11> kCategorySlots{{
    {"Inports", &SoftwareComponentTemplate::Impl::getInports},
    {"Outports", &SoftwareComponentTemplate::Impl::getOutports},
    {"Constants", &SoftwareComponentTemplate::Impl::getConstants},
    {"InternalData", &SoftwareComponentTemplate::Impl::getInternalData},
    {"DataTransfers", &SoftwareComponentTemplate::Impl::getDataTransfers},
    {"LocalParameters", &SoftwareComponentTemplate::Impl::getLocalParameters},
    {"ParameterArguments", &SoftwareComponentTemplate::Impl::getParameterArguments},
    {"ModelData", &SoftwareComponentTemplate::Impl::getModelData},
    {"SharedLocalDataStores", &SoftwareComponentTemplate::Impl::getSharedLocalDataStores},
    {"GlobalParameters", &SoftwareComponentTemplate::Impl::getGlobalParameters},
    {"GlobalDataStores", &SoftwareComponentTemplate::Impl::getGlobalDataStores},
}};

SoftwareComponentTemplate firstTemplate(const C_Definitions& definitions) {
    if (!definitions || !definitions->hasSoftwareComponentTemplates()) return {};
    return definitions->getSoftwareComponentTemplates().front();
}

// The first template of the definitions; "VELMARK" is made through create()
// when they hold none. Empty for an empty definitions handle.
SoftwareComponentTemplate defaultTemplate(const C_Definitions& definitions) {
    if (!definitions) return {};
    if (!definitions->hasSoftwareComponentTemplates()) definitions->create(u"SoftwareComponentTemplate", u"VELMARK");
    return firstTemplate(definitions);
}

// The category's configuration of the storage class's default template.
DataConfiguration defaultConfiguration(const AbstractStorageClass& storageClass, const std::string& category) {
    if (!storageClass) return {};
    const SoftwareComponentTemplate tmpl = defaultTemplate(storageClass->getOwner());
    if (!tmpl) return {};
    return getCategoryConfiguration(tmpl, category);
}

// The list of a configuration that admits entries of kind E.
template <class E>
auto& allowableList(const DataConfiguration& configuration) {
    if constexpr (std::is_base_of_v<AbstractStorageClass, E>) {
        return configuration->getAllowableStorageClassesMutable();
    } else {
        return configuration->getAllowableMemorySectionsMutable();
    }
}

template <class Source, class E>
void copyAllowability(const Source& source, const E& copy) {
    if (!copy) return;
    const SoftwareComponentTemplate sourceTemplate = firstTemplate(source.getOwner());
    // The target template is made even when the source has none to match.
    const SoftwareComponentTemplate targetTemplate = defaultTemplate(copy->getOwner());
    if (!sourceTemplate || !targetTemplate) return;
    for (const DataConfiguration& configuration : source.getConfiguration()) {
        for (const CategorySlot& slot : kCategorySlots) {
            const DataConfiguration candidate = ((*sourceTemplate.impl()).*slot.get)();
            if (candidate.isNull() || !(candidate == configuration)) continue;
            if (const DataConfiguration target = ((*targetTemplate.impl()).*slot.get)()) {
                auto& list = allowableList<E>(target);
                if (!list.contains(copy)) list.add(copy);
            }
            break;
        }
    }
}

}  // namespace

const std::vector<std::string>& getSignalCategoryNames() {
    static const std::vector<std::string> names{
        "Inports",          "Outports",      "InternalData", "SharedLocalDataStores",
        "GlobalDataStores", "DataTransfers", "Constants",    "ModelData"};
    return names;
}

const std::vector<std::string>& getParameterCategoryNames() {
    static const std::vector<std::string> names{"LocalParameters", "GlobalParameters", "ParameterArguments",
                                                "ModelData"};
    return names;
}

const std::vector<std::string>& getTemplateCategoryNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const CategorySlot& slot : kCategorySlots) all.emplace_back(slot.name);
        return all;
    }();
    return names;
}

const std::vector<std::string>& getAllCategoryNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = getSignalCategoryNames();
        for (const std::string& name : getParameterCategoryNames())
            if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
        return all;
    }();
    return names;
}

DataConfiguration getCategoryConfiguration(const SoftwareComponentTemplate& tmpl, const std::string& category) {
    if (!tmpl) return {};
    for (const CategorySlot& slot : kCategorySlots)
        if (category == slot.name) return ((*tmpl.impl()).*slot.get)();
    return {};
}

void addToAllowableStorageClasses(const AbstractStorageClass& storageClass, const std::string& category) {
    const DataConfiguration configuration = defaultConfiguration(storageClass, category);
    if (!configuration) return;
    auto& list = configuration->getAllowableStorageClassesMutable();
    if (!list.contains(storageClass)) list.add(storageClass);
}

void removeFromAllowableStorageClasses(const AbstractStorageClass& storageClass, const std::string& category) {
    const DataConfiguration configuration = defaultConfiguration(storageClass, category);
    if (!configuration) return;
    auto& list = configuration->getAllowableStorageClassesMutable();
    if (!list.contains(storageClass)) return;
    list.remove(storageClass);
    if (configuration->getInitialStorageClass() != storageClass) return;
    // An initial choice that the category no longer offers goes, and with it
    // the memory section and attribute schema chosen for it.
    const MetaPackageVelmark_data& s = detail::schema();
    configuration->setPropertyValue(s.prop_DataConfiguration_InitialStorageClass,
                                    qe::zero::Value::createEmptyElementValue(AbstractStorageClass::metaClass()));
    if (configuration->hasInitialMemorySection())
        configuration->setPropertyValue(s.prop_DataConfiguration_InitialMemorySection,
                                        qe::zero::Value::createEmptyElementValue(AbstractMemorySection::metaClass()));
    configuration->setInitialCSCAttributesSchema(u"");
}

void copyCategoryAllowability(const StorageClass::Impl& source, const StorageClass& copy) {
    copyAllowability(source, copy);
}

void copyCategoryAllowability(const LegacyStorageClass::Impl& source, const LegacyStorageClass& copy) {
    copyAllowability(source, copy);
}

void copyCategoryAllowability(const MemorySection::Impl& source, const MemorySection& copy) {
    copyAllowability(source, copy);
}

void copyCategoryAllowability(const LegacyMemorySection::Impl& source, const LegacyMemorySection& copy) {
    copyAllowability(source, copy);
}

}  // namespace velmark::data
