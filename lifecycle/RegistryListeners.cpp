#include "lifecycle/RegistryListeners.hpp"

#include <algorithm>
#include <array>

#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/meta/Meta.hpp"

namespace velmark::data {

namespace {

constexpr std::array<std::u16string_view, 2> kExcludedProperties = {u"DisplayNameCache",
                                                                    u"useDisplayNameCacheDuringCodegen"};

bool isExcluded(const std::u16string& property) {
    return std::find(kExcludedProperties.begin(), kExcludedProperties.end(), property) != kExcludedProperties.end();
}

// True when any listed property counts; an element listed without
// properties counts as nothing.
bool anyCounted(const std::vector<std::u16string>& properties) {
    return std::any_of(properties.begin(), properties.end(), [](const std::u16string& p) { return !isExcluded(p); });
}

std::string className(const qe::zero::ModelElement& element) { return element->getMetaClass()->getName8(); }

}  // namespace

bool changesStoredDictionary(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    if (!report.getCreatedElements().empty() || !report.getDestroyedElements().empty()) return true;
    for (const qe::zero::ModelElement& element : report.getModifiedElements()) {
        if (anyCounted(report.getChangedProperties(element))) return true;
    }
    return false;
}

DirtyListenerKRDD::DirtyListenerKRDD(qe::zero::Model model, std::u16string fileSpec)
    : m_model(std::move(model)), m_fileSpec(std::move(fileSpec)) {}

DirtyListenerKRDD::~DirtyListenerKRDD() = default;

void DirtyListenerKRDD::listenerRemoved() { m_model.reset(); }

void DirtyListenerKRDD::transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    try {
        if (!changesStoredDictionary(report)) return;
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
    : m_model(container ? container->getModel() : qe::zero::Model()), m_container(std::move(container)) {}

ChangeListener::~ChangeListener() = default;

void ChangeListener::listenerRemoved() { m_model.reset(); }

void ChangeListener::modifyOnCommit(const qe::zero::DeepChangeReport<CoderDataEntry>& report) {
    const auto recompute = [this] { lifecycle::registryCollaborators().updateCalculatedCoderData(m_container); };
    for (const CoderDataEntry& entry : report.getDestroyedElements()) {
        if (className(entry) != "DataConfiguration") recompute();
    }
    for (const CoderDataEntry& entry : report.getCreatedElements()) {
        if (className(entry) != "DataConfiguration") recompute();
    }
    for (const CoderDataEntry& entry : report.getModifiedElements()) {
        const std::string name = className(entry);
        const std::vector<std::u16string> changed = report.getChangedProperties(entry);
        if (name == "DataConfiguration") {
            for (const std::u16string& property : changed) {
                if (property == u"AllowableStorageClasses") recompute();
            }
        } else if (name == "Container") {
            if (anyCounted(changed)) recompute();
        } else {
            recompute();
        }
    }
}

}  // namespace velmark::data
