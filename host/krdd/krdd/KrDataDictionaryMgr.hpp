#pragma once
// The process-wide data-dictionary manager: it opens package files, hands out
// connections to them (DDConnection) and tells event handlers about them
// (DDMgrEventHandler). It lives until the process ends and is never
// destroyed, so connections and handlers held by other static objects may be
// released at exit in any order. Its tables are guarded by a lock, which is
// never held while a handler or a custom part is called.

#include <string>

#include "krdd/DDConnection.hpp"
#include "krdd/DDMgrEventHandler.hpp"
#include "krdiag/diagnostics.hpp"

namespace krdd {

class KrDataDictionaryMgr {
public:
    // The one manager, from static initialisation on.
    static KrDataDictionaryMgr* const m_KRDDMgrSingleton;

    // A connection to the package file. When the package is not open, the file must
    // exist and read as a package (directory, content types, relationships,
    // references); it is then opened and notifyDictionaryOpen is sent. Failures are
    // reported into diag ("InvalidFileSpec", "PackageNotFound", the reading failures
    // of KrDDPackager) and give an empty connection. errorAction is the host's
    // argument; every value reports failures the same way.
    DDConnection connectToDD(const std::u16string& fileSpec, int errorAction, krdiag::util::diagnostics& diag);
    DDConnection connectToDD(const std::u16string& fileSpec, krdiag::util::diagnostics& diag) {
        return connectToDD(fileSpec, 0, diag);
    }

    // Closes an open package: notifyDictionaryPreClose; doClose(true) of each custom
    // part, in registration order; the parts are let go, unsaved changes are dropped
    // and its handles report "PackageNotOpen"; notifyDictionaryPostClose. A package
    // that is not open is left alone. What the parts or handlers throw is reported
    // into diag, and the package closes all the same.
    void closeDD(const std::u16string& fileSpec, krdiag::util::diagnostics& diag);
    bool isOpen(const std::u16string& fileSpec) const;

    // Adds a handler (once: adding it again changes nothing). The caller keeps it
    // unless its ownByEventMgr() is true.
    void addEventHandler(DDMgrEventHandler* handler);
    // Removes a handler added before (nothing otherwise) and deletes it when its
    // ownByEventMgr() is true.
    void removeEventHandler(DDMgrEventHandler* handler);

private:
    friend class DDConnection;
    friend class DDMgrEventHandler;
    constexpr KrDataDictionaryMgr() = default;
    static KrDataDictionaryMgr s_instance;
};

// The one manager.
KrDataDictionaryMgr* theKRDDMgr();

}  // namespace krdd
