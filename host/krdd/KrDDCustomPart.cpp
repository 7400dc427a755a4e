/*
 * Base behaviour of a custom part of a data dictionary. The dirty flag is not held here: each
 * query or change connects to the dictionary of fileSpec() and uses the flag of that connection.
 */
#include "krdd/KrDDCustomPart.hpp"

#include "krdd/KrDataDictionaryMgr.hpp"

namespace krdd {

KrDDCustomPart::KrDDCustomPart(std::u16string fileSpec) : m_fileSpec(std::move(fileSpec)) {}

KrDDCustomPart::~KrDDCustomPart() = default;

// The flag is cleared after the load, so a load that throws leaves it as it was.
void KrDDCustomPart::doRevertToSaved() {
    doLoad();
    setDirty(false);
}

std::u16string KrDDCustomPart::fileSpec() const { return m_fileSpec; }

void KrDDCustomPart::setDirty(bool dirty) {
    krdiag::util::diagnostics connecting = krdiag::util::diagnostics::getEmptyInstance();
    const DDConnection connection = theKRDDMgr()->connectToDD(fileSpec(), 0, connecting);
    // Without a connection the change is dropped silently, and isDirty answers false; errors of
    // the flag call itself are thrown.
    if (connecting.hasAny()) return;
    krdiag::util::diagnostics flagging = krdiag::util::diagnostics::getEmptyInstance();
    connection.setHasDirtyCustomParts(dirty, flagging);
    krdiag::util::throwDiagnosticsAsMException(flagging);
}

std::u16string KrDDCustomPart::partClass() const { return {}; }

bool KrDDCustomPart::isDirty() const {
    krdiag::util::diagnostics connecting = krdiag::util::diagnostics::getEmptyInstance();
    const DDConnection connection = theKRDDMgr()->connectToDD(fileSpec(), 0, connecting);
    if (connecting.hasAny()) return false;
    krdiag::util::diagnostics asking = krdiag::util::diagnostics::getEmptyInstance();
    const bool dirty = connection.getHasDirtyCustomParts(asking);
    krdiag::util::throwDiagnosticsAsMException(asking);
    return dirty;
}

void KrDDCustomPart::doClose(bool) {}

}  // namespace krdd
