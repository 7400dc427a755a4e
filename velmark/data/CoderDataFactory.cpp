#include "velmark/data/CoderDataFactory.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"

namespace velmark::data {

namespace {

using TemplateImpl = SoftwareComponentTemplate::Impl;

// The order in which a new template gets its data configurations.
struct CategorySlot {
    std::u16string_view category;
    void (TemplateImpl::*set)(const DataConfiguration&);
};
constexpr std::array<CategorySlot, 11> kCreationOrder{{
    {u"Inports", &TemplateImpl::setInports},
    {u"Outports", &TemplateImpl::setOutports},
    {u"Constants", &TemplateImpl::setConstants},
    {u"InternalData", &TemplateImpl::setInternalData},
    {u"DataTransfers", &TemplateImpl::setDataTransfers},
    {u"LocalParameters", &TemplateImpl::setLocalParameters},
    {u"ParameterArguments", &TemplateImpl::setParameterArguments},
    {u"GlobalParameters", &TemplateImpl::setGlobalParameters},
    {u"ModelData", &TemplateImpl::setModelData},
    {u"SharedLocalDataStores", &TemplateImpl::setSharedLocalDataStores},
    {u"GlobalDataStores", &TemplateImpl::setGlobalDataStores},
}};

// The order in which new entries become allowable in a template.
constexpr std::array<DataConfiguration (TemplateImpl::*)() const, 11> kAllowabilityOrder{{
    &TemplateImpl::getInports,
    &TemplateImpl::getOutports,
    &TemplateImpl::getConstants,
    &TemplateImpl::getInternalData,
    &TemplateImpl::getDataTransfers,
    &TemplateImpl::getParameterArguments,
    &TemplateImpl::getLocalParameters,
    &TemplateImpl::getGlobalParameters,
    &TemplateImpl::getModelData,
    &TemplateImpl::getSharedLocalDataStores,
    &TemplateImpl::getGlobalDataStores,
}};

// Appends `entry` to one list of each of the template's data configurations.
template <class Entry, class List>
void appendInAllowabilityOrder(const SoftwareComponentTemplate& componentTemplate, const Entry& entry, List list) {
    for (auto get : kAllowabilityOrder) {
        const DataConfiguration configuration = (componentTemplate.impl()->*get)();
        if (configuration) (configuration.impl()->*list)().add(entry);
    }
}

template <class T>
T created(const C_Definitions::Impl& definitions) {
    return T::create(definitions.getModel());
}

SoftwareComponentTemplate createSoftwareComponentTemplate(C_Definitions::Impl& definitions,
                                                          const std::u16string& name) {
    const SoftwareComponentTemplate componentTemplate = created<SoftwareComponentTemplate>(definitions);
    for (const CategorySlot& slot : kCreationOrder) {
        const DataConfiguration configuration = created<DataConfiguration>(definitions);
        configuration->setCategory(std::u16string(slot.category));
        (componentTemplate.impl()->*slot.set)(configuration);
    }
    componentTemplate->setInitializeTerminate(created<FunctionConfiguration>(definitions));
    componentTemplate->setExecution(created<FunctionConfiguration>(definitions));
    componentTemplate->setSharedUtility(created<FunctionConfiguration>(definitions));
    definitions.getSoftwareComponentTemplatesMutable().add(componentTemplate);
    componentTemplate->setName(name);
    return componentTemplate;
}

// The first template, or a new "VELMARK" when the definitions hold none.
SoftwareComponentTemplate defaultTemplate(C_Definitions::Impl& definitions) {
    const auto& templates = definitions.getSoftwareComponentTemplates();
    if (!templates.empty()) return templates.front();
    return createSoftwareComponentTemplate(definitions, u"VELMARK");
}

StorageClass createStorageClass(C_Definitions::Impl& definitions, const std::u16string& name) {
    const StorageClass storageClass = created<StorageClass>(definitions);
    storageClass->setComponentSingleInstance(created<UnstructuredImplementation>(definitions));
    storageClass->setComponentMultiInstance(created<UnstructuredImplementation>(definitions));
    storageClass->setSubcomponentSingleInstance(created<UnstructuredImplementation>(definitions));
    storageClass->setSubcomponentMultiInstance(created<UnstructuredImplementation>(definitions));
    definitions.getStorageClassesMutable().add(storageClass);
    // Held until the end: the accessibility setters reach the first template.
    const SoftwareComponentTemplate componentTemplate = defaultTemplate(definitions);
    switch (storageClass->getDataInit()) {
        case DataInitEnum::Dynamic: storageClass->setAccessibleBySignals(true); break;
        case DataInitEnum::Static: storageClass->setAccessibleByParameters(true); break;
        default:
            storageClass->setAccessibleBySignals(true);
            storageClass->setAccessibleByParameters(true);
            break;
    }
    storageClass->setName(name);
    return storageClass;
}

MemorySection createMemorySection(C_Definitions::Impl& definitions, const std::u16string& name) {
    const MemorySection memorySection = created<MemorySection>(definitions);
    definitions.getMemorySectionsMutable().add(memorySection);
    appendInAllowabilityOrder(defaultTemplate(definitions), memorySection,
                              &DataConfiguration::Impl::getAllowableMemorySectionsMutable);
    memorySection->setName(name);
    return memorySection;
}

// An entry that only needs its place in one sequence of the definitions.
template <class T, class Sequence>
T createInto(C_Definitions::Impl& definitions, Sequence& sequence, const std::u16string& name) {
    const T entry = created<T>(definitions);
    sequence.add(entry);
    entry->setName(name);
    return entry;
}

// Replaces the container's runtime environment; the one it held is left
// uncontained, as the container's setter leaves it.
RuntimeEnvironment createRuntimeEnvironment(C_Definitions::Impl& definitions, const Container& container,
                                            const std::u16string& name) {
    const RuntimeEnvironment runtime = created<RuntimeEnvironment>(definitions);
    runtime->init();
    container->setRTEDefinition(runtime);
    runtime->setName(name);
    return runtime;
}

TimerService createTimerService(C_Definitions::Impl& definitions, const Container& container,
                                const std::u16string& name) {
    const TimerService timer = created<TimerService>(definitions);
    timer->init();
    RuntimeEnvironment runtime = container->getRTEDefinition();
    if (!runtime) runtime = createRuntimeEnvironment(definitions, container, u"DefaultRTE");
    runtime->getTimerServicesMutable().add(timer);
    timer->setName(name);
    return timer;
}

enum class Kind {
    StorageClass,
    MemorySection,
    LegacyStorageClass,
    LegacyMemorySection,
    FunctionClass,
    SoftwareComponentTemplate,
    RuntimeEnvironment,
    TimerService,
};

// The factory's own class names, in the order they are compared.
constexpr std::array<std::pair<std::u16string_view, Kind>, 11> kClassNames{{
    {u"StorageClass", Kind::StorageClass},
    {u"MemorySection", Kind::MemorySection},
    {u"LegacyStorageClass", Kind::LegacyStorageClass},
    {u"LegacyMemorySection", Kind::LegacyMemorySection},
    {u"FunctionClass", Kind::FunctionClass},
    {u"SoftwareComponentTemplate", Kind::SoftwareComponentTemplate},
    {u"RuntimeEnvironment", Kind::RuntimeEnvironment},
    {u"RTEDefinitions", Kind::RuntimeEnvironment},
    {u"Timer", Kind::TimerService},
    {u"Timers", Kind::TimerService},
    {u"TimerService", Kind::TimerService},
}};

}  // namespace

CoderDataFactory::~CoderDataFactory() = default;

CoderDataEntry CoderDataFactory::operator()(const std::u16string& className, const std::u16string& name) {
    for (const auto& [text, kind] : kClassNames) {
        if (className != text) continue;
        // Checked before anything is made: the name setter passes over a name
        // equal to the new entry's empty default without asking the name rule.
        PropertyValidator().checkEmpty(name, u"Name");
        switch (kind) {
            case Kind::StorageClass: return createStorageClass(m_definitions, name);
            case Kind::MemorySection: return createMemorySection(m_definitions, name);
            case Kind::LegacyStorageClass:
                return createInto<LegacyStorageClass>(m_definitions, m_definitions.getStorageClassesMutable(), name);
            case Kind::LegacyMemorySection:
                return createInto<LegacyMemorySection>(m_definitions, m_definitions.getMemorySectionsMutable(), name);
            case Kind::FunctionClass:
                return createInto<FunctionClass>(m_definitions, m_definitions.getFunctionClassesMutable(), name);
            case Kind::SoftwareComponentTemplate: return createSoftwareComponentTemplate(m_definitions, name);
            case Kind::RuntimeEnvironment:
            case Kind::TimerService: {
                const Container container = m_definitions.getOwner();
                if (!container) return CoderDataEntry();
                if (kind == Kind::RuntimeEnvironment) return createRuntimeEnvironment(m_definitions, container, name);
                return createTimerService(m_definitions, container, name);
            }
        }
    }
    return CoderDataEntry();
}

AccessMethod createDefaultAccessMethod(const StorageClass& storageClass) {
    const qe::zero::Model model = storageClass->getModel();
    const AccessMethod accessMethod = AccessMethod::create(model);
    const AccessMethodContext get = AccessMethodContext::create(model);
    get->setNamingRule(u"get_$N$M");
    accessMethod->setGet(get);
    const AccessMethodContext set = AccessMethodContext::create(model);
    set->setNamingRule(u"set_$N$M");
    accessMethod->setSet(set);
    storageClass->setAccessMethod(accessMethod);
    return accessMethod;
}

void makeAllowableInDefaultCategories(const SoftwareComponentTemplate& componentTemplate,
                                      const AbstractStorageClass& storageClass) {
    appendInAllowabilityOrder(componentTemplate, storageClass,
                              &DataConfiguration::Impl::getAllowableStorageClassesMutable);
}

}  // namespace velmark::data
