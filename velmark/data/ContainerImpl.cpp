#include "velmark/data/Container.hpp"

#include <algorithm>

#include "velmark/data/AbstractDefinitions.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SequenceEdits.hpp"

// The hand-written half of Container: what kind of dictionary it is, whether
// it holds anything, its reset, its definition sets by class name, and the
// records of the dictionaries it references.

namespace velmark::data {

using detail::members;

std::string Container::Impl::getSection() const { return "Coder_Data"; }

bool Container::Impl::isShippingDictionary() const { return m_context == "shipping_dictionary"; }

void Container::Impl::init() {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    if (const C_Definitions old = getCDefinitions()) {
        old->removeAll();
        old->destroy();
    }
    setCDefinitions(C_Definitions::create(getModel()));
    detail::destroyAll(getReferencedContainersMutable());
    if (const RuntimeEnvironment runtime = getRTEDefinition()) runtime->destroy();
    transaction.commit();
}

bool Container::Impl::isEmpty() const {
    const C_Definitions definitions = getCDefinitions();
    return (!definitions || definitions->isEmpty()) && !hasRTEDefinition();
}

namespace {

// Whether a configuration's initial entry stands for `source`: the entry
// itself, or a proxy of it that could not be resolved.
bool standsFor(const qe::zero::ModelElement& held, const qe::zero::ModelElement& source) {
    if (held.isNull()) return false;
    if (held == source) return true;
    return held->isProxy() &&
           held->_getPersistentProxyId().getElementIdentifierText() == qe::zero::uuidToString(source->identifier());
}

// Copies every entry of a referenced dictionary's list into `target` and
// points the default template's configurations that named the original at
// the copy.
template <class Entry, class Copy, class Get, class Set>
void copyAndRepoint(const std::vector<Entry>& entries, const C_Definitions& target, const Copy& copyOf,
                    const Get& initialOf, const Set& setInitial) {
    for (const Entry& entry : entries) {
        if (entry.isNull()) continue;
        const Entry copy = copyOf(entry, target);
        const std::vector<SoftwareComponentTemplate> templates =
            members<SoftwareComponentTemplate>(target->getSoftwareComponentTemplates());
        if (templates.empty() || templates.front().isNull()) continue;
        for (const std::string& category : getAllCategoryNames()) {
            const DataConfiguration configuration = getCategoryConfiguration(templates.front(), category);
            if (configuration.isNull()) continue;
            if (standsFor(initialOf(configuration), entry)) setInitial(configuration, copy);
        }
    }
}

}  // namespace

void Container::Impl::replaceReferencedContainers() {
    std::vector<std::u16string> names;
    for (const ReferenceContainerInfo& record : members<ReferenceContainerInfo>(getReferencedContainers()))
        if (!record.isNull()) names.push_back(record->getName());
    // The records go before the package names are read: that list also names
    // the records, and only the dictionary's own packages must count.
    getReferencedContainersMutable().clear();
    const C_Definitions definitions = getCDefinitions();
    if (definitions.isNull()) return;
    const std::vector<std::u16string> packages = definitions->getLegacyPackageNames();

    for (const std::u16string& name : names) {
        if (std::find(packages.begin(), packages.end(), name) != packages.end()) continue;
        const Container referenced = dictionaryAccess().findNamedContainer(name);
        if (referenced.isNull() || referenced->getCDefinitions().isNull()) continue;
        const C_Definitions source = referenced->getCDefinitions();

        copyAndRepoint(
            members<AbstractStorageClass>(source->getStorageClasses()), definitions,
            [](const AbstractStorageClass& e, const C_Definitions& to) -> AbstractStorageClass {
                if (const auto s = qe::zero::handle_cast<StorageClass>(e)) return s->copyTo(to);
                if (const auto l = qe::zero::handle_cast<LegacyStorageClass>(e)) return l->copyTo(to);
                return AbstractStorageClass();
            },
            [](const DataConfiguration& c) -> qe::zero::ModelElement { return c->getInitialStorageClass(); },
            [](const DataConfiguration& c, const AbstractStorageClass& copy) { c->setInitialStorageClass(copy); });
        copyAndRepoint(
            members<AbstractMemorySection>(source->getMemorySections()), definitions,
            [](const AbstractMemorySection& e, const C_Definitions& to) -> AbstractMemorySection {
                if (const auto m = qe::zero::handle_cast<MemorySection>(e)) return m->copyTo(to);
                if (const auto l = qe::zero::handle_cast<LegacyMemorySection>(e)) return l->copyTo(to);
                return AbstractMemorySection();
            },
            [](const DataConfiguration& c) -> qe::zero::ModelElement { return c->getInitialMemorySection(); },
            [](const DataConfiguration& c, const AbstractMemorySection& copy) { c->setInitialMemorySection(copy); });
    }
}

::velmark::data::AbstractDefinitions Container::Impl::getDefinitionByType(const std::string& typeName) const {
    if (typeName == "C_Definitions") return getCDefinitions();
    for (const AbstractDefinitions definitions : getDefinitions())
        if (!definitions.isNull() && definitions->getMetaClass()->getName8() == typeName) return definitions;
    foundation::core::except::throwMessage(CorvennaCoderApp::data::InvalidDefinitionType(typeName));
}

bool Container::Impl::hasReferencedContainer(const std::u16string& containerName) const {
    return !detail::findByName<ReferenceContainerInfo>(getReferencedContainers(), containerName).isNull();
}

void Container::Impl::addReferencedContainer(const std::u16string& containerName) {
    if (hasReferencedContainer(containerName)) return;
    const ReferenceContainerInfo record = ReferenceContainerInfo::create(getModel());
    record->setName(containerName);
    getReferencedContainersMutable().add(record);
}

void Container::Impl::removeReferencedContainer(const std::u16string& containerName) {
    detail::removeByName(getReferencedContainersMutable(), containerName);
}

}  // namespace velmark::data
