/*
 * Turns the change reports of a dictionary's model into two reactions. While a commit runs,
 * ChangeListener notes the changes and, if the report asks for it, has the calculated data
 * recomputed. Once the commit is done, DirtyListenerKRDD may mark the dictionary part dirty, and
 * ChangeListener tells its keeper of the calculated data that the commit went through. Each
 * reaction has its own test of the report, but both tests share one list of excluded properties.
 */
#include "lifecycle/RegistryListeners.hpp"

#include <algorithm>

#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/data/DataConfiguration.hpp"

namespace velmark::data {

namespace {

bool isExcluded(const std::u16string& property) {
    // Built on the first call and kept, since the lookup runs for each changed property that is
    // examined.
    static const std::vector<std::u16string> excluded = dirtyExcludedProperties();
    return std::find(excluded.begin(), excluded.end(), property) != excluded.end();
}

// True when any listed property counts; an element listed without
// properties counts as nothing.
bool anyCounted(const std::vector<std::u16string>& properties) {
    return std::any_of(properties.begin(), properties.end(), [](const std::u16string& p) { return !isExcluded(p); });
}

bool isElement(const qe::zero::ModelElement& element) {
    return qe::zero::elementConformsTo(element, qe::zero::ModelElement::metaClass());
}

}  // namespace

// Both tests of a report use these names. A commit that only changes DisplayNameCache on the
// container leaves the dictionary clean and asks for no recomputation; one that changes a further,
// unlisted property of the container does both.
std::vector<std::u16string> dirtyExcludedProperties() {
    return {u"DisplayNameCache", u"useDisplayNameCacheDuringCodegen"};
}

bool makesDictionaryDirty(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    // The first element that counts decides: a commit of many changes is not walked to its end.
    for (const qe::zero::ModelElement& e : report.getCreatedElements())
        if (isElement(e)) return true;
    for (const qe::zero::ModelElement& e : report.getDestroyedElements())
        if (isElement(e)) return true;
    // Modified elements come last because creation and destruction count whatever the properties
    // are; the changed properties are fetched only when neither was found.
    for (const qe::zero::ModelElement& e : report.getModifiedElements()) {
        if (!isElement(e)) continue;
        if (anyCounted(report.getChangedProperties(e))) return true;
    }
    return false;
}

DirtyListenerKRDD::DirtyListenerKRDD(qe::zero::Model model, std::u16string fileSpec)
    : m_model(std::move(model)), m_fileSpec(std::move(fileSpec)) {}

DirtyListenerKRDD::~DirtyListenerKRDD() = default;

void DirtyListenerKRDD::listenerRemoved() { m_model.reset(); }

void DirtyListenerKRDD::transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    try {
        if (!makesDictionaryDirty(report)) return;
        krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
        // The connection is made anew for each commit that counts and is not kept in the listener.
        // Anything reported in diag, or an empty connection, ends the work without a mark.
        const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(m_fileSpec, 0, diag);
        if (diag.hasAny() || !connection) return;
        krdiag::util::diagnostics markDiag = krdiag::util::diagnostics::getEmptyInstance();
        connection.setPartDirty(lifecycle::kDictionaryPartName, markDiag);
    } catch (...) {
        // The commit is final already; a lost dirty mark must not fail it.
    }
}

// Members are initialised in the order the class declares them, so container may be moved only
// into m_calculated, the last one; the two before it still read it. A null container gives an
// empty model handle.
ChangeListener::ChangeListener(Container container)
    : m_model(container ? container->getModel() : qe::zero::Model()),
      m_container(container),
      m_calculated(std::make_unique<CalculatedStorageClasses>(std::move(container))) {}

ChangeListener::~ChangeListener() = default;

// Gives up the model handle only; m_container and m_calculated stay until the listener is
// destroyed.
void ChangeListener::listenerRemoved() { m_model.reset(); }

namespace {

// Whether any entry of the report asks for the calculated data to be brought
// in line; the first one that does decides. Elements that are no entries are
// passed over.
bool asksForRecomputation(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    const auto isEntry = [](const qe::zero::ModelElement& e) {
        return !qe::zero::handle_cast<CoderDataEntry>(e).isNull();
    };
    const auto isConfiguration = [](const qe::zero::ModelElement& e) {
        return !qe::zero::handle_cast<DataConfiguration>(e).isNull();
    };
    // A configuration that is created or destroyed does not ask by itself; any other entry does.
    for (const qe::zero::ModelElement& entry : report.getDestroyedElements())
        if (isEntry(entry) && !isConfiguration(entry)) return true;
    for (const qe::zero::ModelElement& entry : report.getCreatedElements())
        if (isEntry(entry) && !isConfiguration(entry)) return true;
    for (const qe::zero::ModelElement& entry : report.getModifiedElements()) {
        if (!isEntry(entry)) continue;
        // What counts as a change depends on the kind of entry: a configuration asks only through
        // AllowableStorageClasses, a container through any property outside the excluded list, and
        // any other entry by being modified at all, without a look at its properties.
        if (isConfiguration(entry)) {
            const std::vector<std::u16string> changed = report.getChangedProperties(entry);
            if (std::find(changed.begin(), changed.end(), u"AllowableStorageClasses") != changed.end()) return true;
        } else if (!qe::zero::handle_cast<Container>(entry).isNull()) {
            if (anyCounted(report.getChangedProperties(entry))) return true;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

void ChangeListener::modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    // Must come before the recomputation, which is handed the container and m_calculated but not
    // the report: this is how the changes reach it. It also runs for commits that ask for nothing.
    m_calculated->note(report);
    if (asksForRecomputation(report))
        lifecycle::registryCollaborators().updateCalculatedCoderData(m_container, *m_calculated);
}

// The report is not needed here, because modifyOnCommit has already passed the changes on through
// note().
void ChangeListener::transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
    m_calculated->committed();
}

}  // namespace velmark::data
