#include "velmark/data/DataConfiguration.hpp"

#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krsv/messages.hpp"
#include "krsv/warnings.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/QueryAccess.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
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

}  // namespace

// Per record in order: the category's allowable storage classes of each
// referenced dictionary's default template, and that dictionary's memory
// sections. A referenced dictionary without definitions or template, or
// without a configuration of that category, contributes no storage classes.
ReferencedCandidates gatherReferencedCandidates(const DataConfiguration::Impl& configuration,
                                                const std::string& category, bool withMemorySections) {
    ReferencedCandidates candidates;
    const Container dictionary = dictionaryOf(configuration);
    if (!dictionary) return candidates;
    for (const ReferenceContainerInfo record : dictionary->getReferencedContainers()) {
        if (!record || record->isProxy()) continue;
        // An unknown name contributes nothing and registers nothing.
        const Container referenced = dictionaryAccess().findReferencedContainer(record->getName());
        const C_Definitions definitions = referenced ? referenced->getCDefinitions() : C_Definitions();
        if (!definitions) continue;
        const auto& templates = definitions->getSoftwareComponentTemplates();
        if (!templates.empty()) {
            if (const DataConfiguration theirs = getCategoryConfiguration(templates.front(), category))
                for (const AbstractStorageClass storageClass : theirs->getAllowableStorageClasses())
                    candidates.storageClasses.push_back(storageClass);
        }
        if (withMemorySections)
            for (const AbstractMemorySection section : definitions->getMemorySections())
                candidates.memorySections.push_back(section);
    }
    return candidates;
}

CandidateVerdict judgeCandidate(const std::string& category, const AbstractStorageClass& candidate) {
    return queryAccess().judgeCandidate(category, candidate);
}

namespace {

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

// Steps after the lists: proxies re-bound, an initial storage class that is no
// longer offered dropped with what was chosen for it.
void settleInitialChoice(DataConfiguration::Impl& configuration,
                         const std::function<bool(const AbstractStorageClass&)>& offered,
                         const std::function<std::vector<AbstractMemorySection>()>& sections) {
    if (const AbstractStorageClass initial = configuration.getInitialStorageClass(); initial && initial->isProxy()) {
        const auto& modelLevel = configuration.getCalculatedAllowableStorageClassesForModelLevel();
        const qe::zero::ModelElement match = matchingProxy(initial, modelLevel.snapshot());
        if (const auto storageClass = qe::zero::handle_cast<AbstractStorageClass>(match))
            configuration.setInitialStorageClass(storageClass);
    }
    if (const AbstractStorageClass initial = configuration.getInitialStorageClass();
        initial && (initial->isProxy() || !offered(initial))) {
        // The identity of an entry of another dictionary that is not found there.
        const std::string unresolved =
            initial->isProxy() ? initial->_getPersistentProxyId().getElementIdentifierText() : std::string();
        clearReference(configuration, u"InitialStorageClass", initial);
        if (const AbstractMemorySection section = configuration.getInitialMemorySection())
            clearReference(configuration, u"InitialMemorySection", section);
        configuration.setInitialCSCAttributesSchema(u"");
        if (!unresolved.empty()) {
            const auto tmpl = qe::zero::handle_cast<SoftwareComponentTemplate>(configuration.container());
            const CorvennaCoderApp::data::UnresolvedReferenceCleared message(
                tmpl ? tmpl->getName() : std::u16string(), configuration.getCategory(), u"InitialStorageClass",
                fl::i18n::to_ustring(unresolved));
            krsvReportAsWarning(krsvCreateDiagnostic(message.id(), message.arguments()));
        }
    }
    if (const AbstractMemorySection section = configuration.getInitialMemorySection(); section && section->isProxy()) {
        if (const AbstractMemorySection match = matchingProxy(section, sections()))
            configuration.setInitialMemorySection(match);
    }
}

// Rebuilds both calculated lists from scratch, then brings the initial choice
// in line with the model-level list. Gathering happens before the transaction;
// a failure after it opens leaves the lists, the category and the initial
// choices as they were.
void DataConfiguration::Impl::updateCalculatedStorageClasses(const std::u16string& category) {
    const std::string category8 = fl::i18n::to_string(category);
    ReferencedCandidates candidates = gatherReferencedCandidates(*this, category8, true);
    for (const AbstractStorageClass storageClass : getAllowableStorageClasses())
        candidates.storageClasses.push_back(storageClass);

    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    auto& modelLevel = getCalculatedAllowableStorageClassesForModelLevelMutable();
    auto& individualLevel = getCalculatedAllowableStorageClassesForIndividualLevelMutable();
    modelLevel.clear();
    individualLevel.clear();
    for (const AbstractStorageClass& candidate : candidates.storageClasses) {
        if (getCategory().empty()) setCategory(category);
        const CandidateVerdict verdict = judgeCandidate(fl::i18n::to_string(getCategory()), candidate);
        if (verdict.model) modelLevel.add(candidate);
        if (verdict.individual) individualLevel.add(candidate);
    }
    settleInitialChoice(
        *this, [&](const AbstractStorageClass& initial) { return modelLevel.contains(initial); },
        [&] { return candidates.memorySections; });
    transaction.commit();
}

}  // namespace velmark::data
