#pragma once
// A connection to an open package file: a cheap, copyable handle. Copies, and
// every connection made later to the same file, share one open package: its
// custom parts, its dirty flags. Dropping the last handle does not close the
// package; it stays open until KrDataDictionaryMgr::closeDD (or close()), as
// the host keeps a dictionary open while anything may still use it. A handle
// of a package that was closed stays usable as a value (filespec(), copies)
// but every operation on it reports "PackageNotOpen".
//
// A default-constructed connection is empty: it reads as false, its file spec
// is the empty text, and every operation reports "ConnectionIsEmpty". Failures
// are reported into the diagnostics given to each call, never thrown; a
// failed call changes nothing and returns an empty result.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "krdiag/diagnostics.hpp"

namespace krdd {

class KrDDCustomPart;
namespace detail {
struct OpenPackage;
}

class DDConnection {
public:
    DDConnection();

    explicit operator bool() const { return m_package != nullptr; }
    // The normalised file spec (FileSpec.hpp); the empty text for an empty connection.
    std::u16string filespec() const;
    // Whether the package is still open (false for an empty connection).
    bool isOpen() const;
    // True when both handles share one open package, or both are empty.
    bool operator==(const DDConnection& other) const { return m_package == other.m_package; }

    // The members of the dependency closure in closure order, the package first
    // (PackageReferences.hpp).
    std::vector<std::u16string> dependencyClosure(krdiag::util::diagnostics& diag) const;
    // The same members with the time of their last write.
    std::vector<std::pair<std::u16string, boost::posix_time::ptime>> dependencyClosureInfo(
        krdiag::util::diagnostics& diag) const;

    // References to other package files, written into the package file at once.
    // add: the referenced file must exist and be a readable package; a reference held
    // already changes nothing. The event handlers may refuse it (DDMgrEventHandler).
    void addReference(const std::u16string& fileSpec, krdiag::util::diagnostics& diag) const;
    void removeReference(const std::u16string& fileSpec, krdiag::util::diagnostics& diag) const;
    std::vector<std::u16string> references(krdiag::util::diagnostics& diag) const;

    // Marks a part dirty (the name must be a valid part name).
    void setPartDirty(const std::u16string& partName, krdiag::util::diagnostics& diag) const;
    bool isPartDirty(const std::u16string& partName, krdiag::util::diagnostics& diag) const;
    // true marks the package's custom parts dirty; false marks the package clean
    // (also the parts marked one by one).
    void setHasDirtyCustomParts(bool dirty, krdiag::util::diagnostics& diag) const;
    // Whether the package has anything unsaved: the flag, or any part marked dirty.
    bool getHasDirtyCustomParts(krdiag::util::diagnostics& diag) const;

    // Keeps the part under its partName(); one registered under that name before is
    // let go, after its doClose(false). A null part is refused.
    void registerCustomPart(std::shared_ptr<KrDDCustomPart> part, krdiag::util::diagnostics& diag) const;
    // The part registered under the name; null (and "CustomPartNotFound") when none is.
    std::shared_ptr<KrDDCustomPart> getCustomPart(const std::u16string& partName,
                                                  krdiag::util::diagnostics& diag) const;

    // Saves the package: every custom part that is dirty (its isDirty(), or its name
    // marked by setPartDirty) is asked to doSave, in registration order, inside one
    // PackageWriteBatch; then each file they wrote is written once, atomically, the
    // saved parts are told setDirty(false) and the package is marked clean. When a
    // doSave or a write fails, nothing more is written and the package stays dirty.
    void save(krdiag::util::diagnostics& diag) const;
    // Closes the package (KrDataDictionaryMgr::closeDD).
    void close(krdiag::util::diagnostics& diag) const;

private:
    friend class KrDataDictionaryMgr;
    explicit DDConnection(std::shared_ptr<detail::OpenPackage> package) : m_package(std::move(package)) {}
    // The open package, or null after reporting why there is none.
    detail::OpenPackage* usable(krdiag::util::diagnostics& diag) const;

    std::shared_ptr<detail::OpenPackage> m_package;
};

}  // namespace krdd
