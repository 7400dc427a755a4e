#include "velmark/data/Clipboard.hpp"

#include <algorithm>
#include <array>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krsv/feval.hpp"
#include "ozal/Binding.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data {

namespace {

namespace except = foundation::core::except;

Container clipboardContainer() { return dictionaryAccess().clipboard(); }

// The class-system object bound to the container, under the interned name of
// its meta-class (of Container's for an empty handle); like every element's
// object it holds the container as a ModelElement handle, one more count of it.
ozal::ObjectRef classSystemObject(const Container& container) {
    const qe::zero::meta::Class metaClass = container.isNull() ? Container::metaClass() : container->getMetaClass();
    return ozal::BindingRegistry::getInstance().getBoundObject(
        container.impl(), ozal::ClassName::intern(metaClass->getQualifiedName()), qe::zero::ModelElement(container));
}

// Calls the paste function; its failure, or one while making the call, is
// thrown as the exception of its diagnostic.
void callPasteFunction(const ozal::ObjectRef& clipboard, const ozal::ObjectRef& target) {
    krdiag::util::diagnostics failure = krdiag::util::diagnostics::getEmptyInstance();
    int status = kKrsvFevalFailure;
    try {
        const std::array<krsv::Value, 3> inputs{krsv::Value::object(clipboard), krsv::Value::object(target),
                                                krsv::Value("paste")};
        status = krsvFEVAL_NoThrow(0, nullptr, static_cast<int>(inputs.size()), inputs.data(),
                                   Clipboard::kPasteFunction, &failure);
    } catch (const except::IException& e) {
        failure.add(e);
    }
    if (status == kKrsvFevalSuccess) return;
    // A failure must never read as success, also when nothing was reported.
    if (!failure.hasAny())
        failure.add(except::MsgIDException(
            Quillon::services::FunctionFailed(std::string(Clipboard::kPasteFunction), std::string())));
    krdiag::util::throwDiagnosticsAsMException(failure);
}

}  // namespace

void Clipboard::copy(const std::vector<CoderDataNamedEntry>& entries) {
    if (entries.empty()) return;
    const C_Definitions definitions = clipboardContainer()->getCDefinitions();
    definitions->removeAll();
    copyEntryInto(entries, definitions);
}

void Clipboard::cut(const std::vector<CoderDataNamedEntry>& entries) {
    if (entries.empty()) return;
    if (!entries.front()) except::throwMessage(qe0::messages::InvalidValue());
    // The first entry's model, then every further model the list reaches, and
    // the clipboard's: a refusal then leaves each of the entries' dictionaries
    // and the clipboard's earlier content as they were.
    std::vector<qe::zero::Model> models;
    std::vector<qe::zero::Transaction> transactions;
    for (const CoderDataNamedEntry& entry : entries) {
        if (!entry) continue;
        const qe::zero::Model model = entry->getModel();
        if (!model || std::find(models.begin(), models.end(), model) != models.end()) continue;
        models.push_back(model);
        transactions.push_back(model->beginTransaction(true));
    }
    const qe::zero::Model clipboardModel = clipboardContainer()->getModel();
    if (std::find(models.begin(), models.end(), clipboardModel) == models.end())
        transactions.push_back(clipboardModel->beginTransaction(true));
    copy(entries);
    removeCutEntries(entries);
    for (qe::zero::Transaction& transaction : transactions) transaction.commit();
}

void Clipboard::clearClipboard() {
    const Container clipboard = clipboardContainer();
    if (clipboard->isEmpty()) return;
    clipboard->getCDefinitions()->removeAll();
}

void Clipboard::paste(const Container& target) {
    const Container clipboard = clipboardContainer();
    if (clipboard->isEmpty()) return;
    if (!target) except::throwMessage(qe0::messages::InvalidValue());
    const ozal::ObjectRef clipboardObject = classSystemObject(clipboard);
    const ozal::ObjectRef targetObject = classSystemObject(target);
    qe::zero::Transaction transaction = target->getModel()->beginTransaction(true);
    callPasteFunction(clipboardObject, targetObject);
    transaction.commit();
}

}  // namespace velmark::data
