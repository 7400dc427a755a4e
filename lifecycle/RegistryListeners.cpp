#include "lifecycle/RegistryListeners.hpp"

#include <algorithm>

#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"

namespace velmark::data {

namespace {

bool isExcluded(const std::u16string& property) {
    static const std::vector<std::u16string> excluded = velmark::CoderDataHelper::getExcludedPropertiesForListener();
    return std::find(excluded.begin(), excluded.end(), property) != excluded.end();
}

// True when any listed property counts; an element listed without
// properties counts as nothing.
bool anyCounted(const std::vector<std::u16string>& properties) {
    return std::any_of(properties.begin(), properties.end(), [](const std::u16string& p) { return !isExcluded(p); });
}

std::string className(const qe::zero::ModelElement& element) { return element->getMetaClass()->getName8(); }

}  // namespace

DirtyListenerKRDD::DirtyListenerKRDD(qe::zero::Model model, std::u16string fileSpec)
    : m_model(std::move(model)), m_fileSpec(std::move(fileSpec)) {}

DirtyListenerKRDD::~DirtyListenerKRDD() = default;

void DirtyListenerKRDD::listenerRemoved() { m_model.reset(); }

void DirtyListenerKRDD::transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    try {
        if (!velmark::CoderDataHelper::isFireDirtyEvent(report)) return;
        krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
        const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(m_fileSpec, 0, diag);
        if (diag.hasAny() || !connection) return;
        krdiag::util::diagnostics markDiag = krdiag::util::diagnostics::getEmptyInstance();
        connection.setPartDirty(lifecycle::kDictionaryPartName, markDiag);
    } catch (...) {
        // The commit is final already; a lost dirty mark must not fail it.
    }
}

ChangeListener::ChangeListener(Container container)
    : m_model(container ? container->getModel() : qe::zero::Model()),
      m_container(container),
      m_calculated(std::make_unique<CalculatedStorageClasses>(std::move(container))) {}

ChangeListener::~ChangeListener() = default;

void ChangeListener::listenerRemoved() { m_model.reset(); }

namespace {

// Whether any entry of the report asks for the calculated data to be brought in line.
bool asksForRecomputation(const qe::zero::DeepChangeReport<CoderDataEntry>& report) {
    for (const CoderDataEntry& entry : report.getDestroyedElements())
        if (className(entry) != "DataConfiguration") return true;
    for (const CoderDataEntry& entry : report.getCreatedElements())
        if (className(entry) != "DataConfiguration") return true;
    for (const CoderDataEntry& entry : report.getModifiedElements()) {
        const std::string name = className(entry);
        const std::vector<std::u16string> changed = report.getChangedProperties(entry);
        if (name == "DataConfiguration") {
            if (std::find(changed.begin(), changed.end(), u"AllowableStorageClasses") != changed.end()) return true;
        } else if (name != "Container" || anyCounted(changed)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ChangeListener::modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    m_calculated->note(report);
    if (asksForRecomputation(qe::zero::DeepChangeReport<CoderDataEntry>::filter(report)))
        lifecycle::registryCollaborators().updateCalculatedCoderData(m_container, *m_calculated);
}

void ChangeListener::transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
    m_calculated->committed();
}

}  // namespace velmark::data
