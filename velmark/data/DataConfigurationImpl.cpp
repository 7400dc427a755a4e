#include "velmark/data/DataConfiguration.hpp"

#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krsv/messages.hpp"
#include "krsv/warnings.hpp"
#include "velmark/coderdata/CoderKinds.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"
#include "velmark/data/EntryEquality.hpp"

// The hand-written half of DataConfiguration: its rules, derived properties and model operations.

namespace velmark::data {

std::string DataConfiguration::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

namespace {

// The dictionary of a configuration: its template's definitions' container;
// empty when a link of that chain is missing.
Container dictionaryOf(const DataConfiguration::Impl& configuration) {
    const auto tmpl = qe::zero::handle_cast<SoftwareComponentTemplate>(configuration.container());
    if (!tmpl) return {};
    const C_Definitions definitions = tmpl->getOwner();
    if (!definitions) return {};
    return definitions->getOwner();
}

// Whether the checker offers the storage class at the level. One whose
// implementations fit no configuration cannot be judged and is offered
// nowhere: the edit that made it so stays the user's.
bool offered(const ConstraintCheckerInterface& checker, const std::string& category, CoderDataReference& reference,
             CoderKinds::MappingLevel level) {
    try {
        return checker.check(category, reference, level);
    } catch (const foundation::core::except::Exception<CorvennaCoderApp::data::InvalidStorageClassConfiguration>&) {
        return false;
    }
}

struct Candidates {
    std::vector<AbstractStorageClass> storageClasses;
    std::vector<AbstractMemorySection> memorySections;
};

// The category's allowable storage classes of each referenced dictionary's
// default template, in record order, then the configuration's own; and the
// memory sections of the referenced dictionaries. A referenced dictionary
// without definitions or template, or without a configuration of that
// category, contributes no storage classes.
Candidates gatherCandidates(const DataConfiguration::Impl& configuration, const std::string& category) {
    Candidates candidates;
    if (const Container dictionary = dictionaryOf(configuration)) {
        for (const ReferenceContainerInfo record : dictionary->getReferencedContainers()) {
            if (!record || record->isProxy()) continue;
            // An unknown name contributes nothing and registers nothing.
            const Container referenced = BuiltinMgr().findReferencedContainer(record->getName());
            const C_Definitions definitions = referenced ? referenced->getCDefinitions() : C_Definitions();
            if (!definitions) continue;
            const auto& templates = definitions->getSoftwareComponentTemplates();
            if (!templates.empty()) {
                if (const DataConfiguration theirs = getCategoryConfiguration(templates.front(), category))
                    for (const AbstractStorageClass storageClass : theirs->getAllowableStorageClasses())
                        candidates.storageClasses.push_back(storageClass);
            }
            for (const AbstractMemorySection section : definitions->getMemorySections())
                candidates.memorySections.push_back(section);
        }
    }
    for (const AbstractStorageClass storageClass : configuration.getAllowableStorageClasses())
        candidates.storageClasses.push_back(storageClass);
    return candidates;
}

// The first element whose UUID text is the proxy's identifier text, exactly.
template <class T>
T matchingProxy(const qe::zero::ModelElement& proxy, const std::vector<T>& elements) {
    const std::string text = proxy->_getPersistentProxyId().getElementIdentifierText();
    for (const T& element : elements)
        if (element && qe::zero::uuidToString(element->identifier()) == text) return element;
    return {};
}

// Empties a single reference through the generic setter, typed by its present element's class.
void clearReference(DataConfiguration::Impl& configuration, const char16_t* name,
                    const qe::zero::ModelElement& present) {
    const qe::zero::meta::Property property = configuration.getMetaClass()->getProperty(name);
    configuration.setPropertyValue(property, detail::elementValue(qe::zero::ModelElement(), present->getMetaClass()),
                                   qe::zero::ModelElement::Impl::PUBLIC_ACCESS);
}

}  // namespace

// Compares from this side: each allowable list needs a partner for each of its
// own members only. The category and the calculated lists do not count. An
// empty handle equals no configuration.
bool DataConfiguration::Impl::isEqual(const ::velmark::data::DataConfiguration& other) const {
    if (!other) return false;
    // All four element comparisons run, in this order, before the text is compared.
    const bool storageClasses = isEqualUnordered(getAllowableStorageClasses(), other->getAllowableStorageClasses());
    const bool memorySections = isEqualUnordered(getAllowableMemorySections(), other->getAllowableMemorySections());
    const bool initialStorageClass = isEqualOrBothMissing(getInitialStorageClass(), other->getInitialStorageClass());
    const bool initialMemorySection = isEqualOrBothMissing(getInitialMemorySection(), other->getInitialMemorySection());
    return storageClasses && memorySections && initialStorageClass && initialMemorySection &&
           getInitialCSCAttributesSchema() == other->getInitialCSCAttributesSchema();
}

// Rebuilds both calculated lists from scratch, then brings the initial choice
// in line with the model-level list. Gathering happens before the transaction;
// a failure after it opens leaves the lists, the category and the initial
// choices as they were.
void DataConfiguration::Impl::updateCalculatedStorageClasses(const std::u16string& category) {
    const Candidates candidates = gatherCandidates(*this, fl::i18n::to_string(category));

    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    auto& modelLevel = getCalculatedAllowableStorageClassesForModelLevelMutable();
    auto& individualLevel = getCalculatedAllowableStorageClassesForIndividualLevelMutable();
    modelLevel.clear();
    individualLevel.clear();
    for (const AbstractStorageClass& candidate : candidates.storageClasses) {
        const StorageClassConstraintChecker storageClassChecker;
        const LegacyStorageClassConstraintChecker legacyChecker;
        CoderDataReference reference(candidate);
        const std::string className = reference.getCoderDataReferenceClass();
        if (getCategory().empty()) setCategory(category);
        const std::string stored = fl::i18n::to_string(getCategory());
        const ConstraintCheckerInterface* checker = nullptr;
        if (className == "StorageClass") checker = &storageClassChecker;
        else if (className == "LegacyStorageClass") checker = &legacyChecker;
        if (!checker) {
            // Neither kind: offered at both levels without a check.
            modelLevel.add(candidate);
            individualLevel.add(candidate);
            continue;
        }
        if (offered(*checker, stored, reference, CoderKinds::IndividualLevel)) individualLevel.add(candidate);
        if (offered(*checker, stored, reference, CoderKinds::ModelLevel)) modelLevel.add(candidate);
    }

    if (const AbstractStorageClass initial = getInitialStorageClass(); initial && initial->isProxy()) {
        if (const auto match = qe::zero::handle_cast<AbstractStorageClass>(matchingProxy(initial, modelLevel.snapshot())))
            setInitialStorageClass(match);
    }
    // The identity of an entry of another dictionary that is not found there.
    std::string unresolved;
    if (const AbstractStorageClass initial = getInitialStorageClass();
        initial && (initial->isProxy() || !modelLevel.contains(initial))) {
        if (initial->isProxy()) unresolved = initial->_getPersistentProxyId().getElementIdentifierText();
        clearReference(*this, u"InitialStorageClass", initial);
        if (const AbstractMemorySection section = getInitialMemorySection())
            clearReference(*this, u"InitialMemorySection", section);
        setInitialCSCAttributesSchema(u"");
    }
    if (const AbstractMemorySection section = getInitialMemorySection(); section && section->isProxy()) {
        if (const AbstractMemorySection match = matchingProxy(section, candidates.memorySections))
            setInitialMemorySection(match);
    }
    transaction.commit();
    if (!unresolved.empty()) {
        const auto tmpl = qe::zero::handle_cast<SoftwareComponentTemplate>(container());
        const CorvennaCoderApp::data::UnresolvedReferenceCleared message(
            tmpl ? tmpl->getName() : std::u16string(), category, u"InitialStorageClass", fl::i18n::to_ustring(unresolved));
        krsvReportAsWarning(krsvCreateDiagnostic(message.id(), message.arguments()));
    }
}

}  // namespace velmark::data
