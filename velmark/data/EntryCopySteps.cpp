/*
 * Finishes a copied entry once it sits in its target definitions: the built-in mark is cleared
 * outside a dictionary's set-up, and a changed name becomes a warning.
 */
#include "velmark/data/EntryCopySteps.hpp"

#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/except.hpp"
#include "krsv/warnings.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data::copy_steps {

// Null definitions are not asked for their owner; like an owner that is missing, they lead to the
// mark being cleared.
void clearBuiltinUnlessInitializing(CoderDataNamedEntry::Impl& copy, const C_Definitions& definitions) {
    const Container container = definitions.isNull() ? Container() : definitions->getOwner();
    if (!container.isNull() && container->getStatus() == StatusEnum::Initializing) return;
    copy.setIsBuiltin(false);
}

void reportRenaming(const std::u16string& oldName, const std::u16string& newName) {
    // The message is wrapped as an exception only to fit into the diagnostics; nothing is thrown
    // here.
    krdiag::util::diagnostics diagnostics = krdiag::util::diagnostics::getEmptyInstance();
    diagnostics.add(
        krdiag::except::ExceptionWithCauses(CorvennaCoderApp::data::DuplicateNameRenaming(oldName, newName)));
    krsvReportAsWarning(diagnostics);
}

void reportRenamingFromElsewhere(const C_Definitions& sourceOwner, const C_Definitions& dest,
                                 const std::u16string& oldName, const std::u16string& newName) {
    if (!sourceOwner.isNull() && isSameDefinitions(sourceOwner, dest)) return;
    reportRenaming(oldName, newName);
}

}  // namespace velmark::data::copy_steps
