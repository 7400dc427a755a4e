/*
 * Keeps one shared record per open package, found by its normalised file spec, and tells the
 * registered handlers about opening, closing, saving, references and dirty state. A connection
 * holds a shared pointer to its record, so it may outlive the close and then reports that the
 * package is not open. One mutex guards the records and the handler list. Handlers and parts are
 * called with it released, since they may call back into the manager or a connection. What they
 * throw is caught and added to the caller's diagnostics.
 */
#include "krdd/KrDataDictionaryMgr.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "PackagerChecks.hpp"
#include "PartsAsRead.hpp"
#include "fl/messages.hpp"
#include "krdd/FileSpec.hpp"
#include "krdd/KrDDCustomPart.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PackageReferences.hpp"
#include "krdd/PackageWriteBatch.hpp"
#include "krdiag/text.hpp"

namespace krdd {

namespace ex = foundation::core::except;
namespace msg = krdd::messages;
using krdiag::util::diagnostics;

namespace detail {

// The state of one open package; guarded by the manager's lock.
struct OpenPackage {
    explicit OpenPackage(std::u16string fileSpec) : spec(std::move(fileSpec)) {}
    const std::u16string spec;
    // Goes to false once, in closeDD, and never back: opening the file again makes a new record,
    // so connections to the old one stay closed.
    bool open = true;
    // Set by the first closeDD under the lock, so that a second close, from another thread or from
    // a handler during the close, returns at once.
    bool closing = false;
    // In order of first registration, which save and close follow. Names are unique because
    // registerCustomPart replaces the part of the same name.
    std::vector<std::pair<std::u16string, std::shared_ptr<KrDDCustomPart>>> parts;  // name, part
    // Marked by name alone; a name here need not belong to a registered part.
    std::set<std::u16string> dirtyParts;
    // Marks the package as a whole: while it is set, isPartDirty is true for every name and save
    // writes every registered part.
    bool dirtyFlag = false;
    bool dirty() const { return dirtyFlag || !dirtyParts.empty(); }
};

}  // namespace detail

namespace {

// The mutex is not recursive, so nothing that locks it may be called while it is held.
struct ManagerState {
    std::mutex mutex;
    std::map<std::u16string, std::shared_ptr<detail::OpenPackage>> open;
    // Plain pointers: the destructor of DDMgrEventHandler takes the handler off this list, so a
    // destroyed one is not left behind.
    std::vector<DDMgrEventHandler*> handlers;
};

// Never destroyed: see KrDataDictionaryMgr.hpp.
ManagerState& state() {
    // Made on first use, which the language keeps to one thread. As it is never deleted, a handler
    // destroyed during program exit can still lock the mutex.
    static ManagerState* const s = new ManagerState;
    return *s;
}

// Reports the exception being handled into diag; what is no host exception is
// described by makeMessage(what).
template <class MakeMessage>
void reportCurrent(diagnostics& diag, MakeMessage makeMessage) {
    try {
        // Rethrows the exception being handled, so this may run only inside a catch block; with
        // none in flight the program would terminate.
        throw;
    } catch (const ex::IException& e) {
        diag.add(e);
    } catch (const std::bad_alloc&) {
        // Must stay ahead of std::exception, its base class, which would otherwise take it and
        // describe it by its text.
        diag.add(ex::bad_alloc());
    } catch (const std::exception& e) {
        // The decltype takes the message type from what the callable returns, so each caller
        // chooses it with its lambda alone.
        diag.add(ex::Exception<decltype(makeMessage(std::u16string()))>(
            makeMessage(krdiag::util::readableUString(e.what()))));
    } catch (...) {
        diag.add(ex::Exception<decltype(makeMessage(std::u16string()))>(makeMessage(u"an exception of unknown type")));
    }
}

void reportHandlerFailure(diagnostics& diag, const std::u16string& spec) {
    reportCurrent(diag, [&](const std::u16string& what) { return msg::EventHandlerFailed(spec, what); });
}

void reportPartFailure(diagnostics& diag, const std::u16string& spec, const std::u16string& part) {
    reportCurrent(diag, [&](const std::u16string& what) { return msg::CustomPartFailed(spec, part, what); });
}

// The caller must hold the lock; taking it here would deadlock in fire and addEventHandler.
bool isAdded(DDMgrEventHandler* handler) {
    const auto& handlers = state().handlers;
    return std::find(handlers.begin(), handlers.end(), handler) != handlers.end();
}

// Calls every handler, in the order added, skipping one removed by an earlier
// call; false (after reporting) when one throws.
template <class Call>
bool fire(diagnostics& diag, const std::u16string& spec, Call call) {
    std::vector<DDMgrEventHandler*> handlers;
    {
        std::lock_guard lock(state().mutex);
        // A copy, so that a handler may add or remove handlers during its call without upsetting
        // the loop. One added meanwhile first hears the next event.
        handlers = state().handlers;
    }
    for (DDMgrEventHandler* handler : handlers) {
        {
            std::lock_guard lock(state().mutex);
            // Asked again before each call because removal may have deleted the handler. With A, B
            // and C listed, if A's call removes B, B is skipped and C still called.
            if (!isAdded(handler)) continue;
        }
        try {
            call(*handler);
        } catch (...) {
            reportHandlerFailure(diag, spec);
            // The first failure ends the round, so later handlers miss this event. Callers use the
            // result to stop, or ignore it where the work is done already.
            return false;
        }
    }
    return true;
}

void fireDirtyChange(diagnostics& diag, const std::u16string& spec, bool was, bool now) {
    // Marking a second part of a package that is already dirty gives true and true, so no event is
    // sent.
    if (was == now) return;
    fire(diag, spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryDirtyStateChanged(spec, now); });
}

// The normalised spec, or nullopt after reporting why there is none.
std::optional<std::u16string> normalizedOrReport(const std::u16string& fileSpec, diagnostics& diag) {
    try {
        return normalizeFileSpec(fileSpec);
    } catch (const ex::IException& e) {
        diag.add(e);
        return std::nullopt;
    }
}

// Whether the file exists and reads as a package with a readable list of references.
bool checkReadablePackage(const std::u16string& spec, diagnostics& diag) {
    try {
        const OpcPackage package = OpcPackage::readFile(spec);
        // A missing file does not throw: readFile returns a fresh package whose exists() is false,
        // and so it gets a message of its own.
        if (!package.exists()) {
            diag.add(ex::Exception<msg::PackageNotFound>(msg::PackageNotFound(spec)));
            return false;
        }
        // The list is dropped; the call is made only to find out whether reading it throws.
        readPackageReferences(spec);
        return true;
    } catch (...) {
        reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageReadFailed(spec, what); });
        return false;
    }
}

}  // namespace

// Initialised at compile time, so it can be used from the constructors of other static objects,
// whatever order they run in.
constinit KrDataDictionaryMgr KrDataDictionaryMgr::s_instance;
KrDataDictionaryMgr* const KrDataDictionaryMgr::m_KRDDMgrSingleton = &KrDataDictionaryMgr::s_instance;

KrDataDictionaryMgr* theKRDDMgr() { return KrDataDictionaryMgr::m_KRDDMgrSingleton; }

// ---- manager ----------------------------------------------------------------

DDConnection KrDataDictionaryMgr::connectToDD(const std::u16string& fileSpec, int, diagnostics& diag) {
    {
        // A spec in the form the packages are kept under (normal already, as
        // listeners hold it) is found without normalising it on every call.
        std::lock_guard lock(state().mutex);
        if (const auto found = state().open.find(fileSpec); found != state().open.end())
            return DDConnection(found->second);
    }
    const std::optional<std::u16string> spec = normalizedOrReport(fileSpec, diag);
    if (!spec) return {};
    {
        std::lock_guard lock(state().mutex);
        // Another spelling of the same path misses the first lookup and is found here under its
        // normalised form.
        if (const auto found = state().open.find(*spec); found != state().open.end()) {
            return DDConnection(found->second);
        }
    }
    // Reads the file without the lock, so that other packages stay usable meanwhile. Two threads
    // may therefore both get as far as the emplace below.
    if (!checkReadablePackage(*spec, diag)) return {};
    auto package = std::make_shared<detail::OpenPackage>(*spec);
    bool opened = false;
    {
        std::lock_guard lock(state().mutex);
        // emplace leaves an existing entry alone, so the thread that comes second takes the first
        // one's record and both connections share it.
        const auto [at, inserted] = state().open.emplace(*spec, package);
        if (!inserted) package = at->second;  // opened meanwhile by another thread
        opened = inserted;
    }
    // Only the thread that inserted the record announces it. A handler's failure is reported, but
    // the package stays open and the connection is returned.
    if (opened) fire(diag, *spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryOpen(*spec); });
    return DDConnection(package);
}

void KrDataDictionaryMgr::closeDD(const std::u16string& fileSpec, diagnostics& diag) {
    const std::optional<std::u16string> spec = normalizedOrReport(fileSpec, diag);
    if (!spec) return;
    std::shared_ptr<detail::OpenPackage> package;
    {
        std::lock_guard lock(state().mutex);
        const auto found = state().open.find(*spec);
        // Closing a package that is not open, or is being closed already, does nothing and reports
        // nothing.
        if (found == state().open.end() || found->second->closing) return;
        package = found->second;
        package->closing = true;
    }
    // Sent while the package still counts as open, so handlers can use its parts and connections.
    // The result is ignored: a handler cannot prevent the close.
    fire(diag, *spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryPreClose(*spec); });
    decltype(package->parts) parts;
    {
        std::lock_guard lock(state().mutex);
        // The copied pointers keep the parts alive during doClose, and a part may change the
        // registered list without disturbing this loop.
        parts = package->parts;
    }
    for (const auto& [name, part] : parts) {
        try {
            part->doClose(true);
        } catch (...) {
            // Reported, and the loop goes on, so one failing part does not keep the others from
            // being closed.
            reportPartFailure(diag, *spec, name);
        }
    }
    decltype(package->parts) released;  // destroyed below, outside the lock
    {
        std::lock_guard lock(state().mutex);
        package->open = false;
        // Only swaps the lists. Dropping the parts here could run a destructor under the lock,
        // which would deadlock if it called the manager.
        released.swap(package->parts);
        package->dirtyParts.clear();
        package->dirtyFlag = false;
        const auto found = state().open.find(*spec);
        if (found != state().open.end() && found->second == package) {
            // Done before the lock is released, so no new record for this spec can be inserted
            // first. The function must not take this mutex itself.
            detail::forgetPartsAsRead(*spec);
            state().open.erase(found);
        }
    }
    // Both lists hold references, so both are emptied before the last event. A part that someone
    // obtained through getCustomPart lives on with its holder.
    parts.clear();
    released.clear();
    fire(diag, *spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryPostClose(*spec); });
}

bool KrDataDictionaryMgr::isOpen(const std::u16string& fileSpec) const {
    std::u16string spec;
    try {
        spec = normalizeFileSpec(fileSpec);
    } catch (const ex::IException&) {
        // A spec that cannot be normalised counts as not open, and nobody is told why.
        return false;
    }
    std::lock_guard lock(state().mutex);
    return state().open.count(spec) != 0;
}

void KrDataDictionaryMgr::addEventHandler(DDMgrEventHandler* handler) {
    if (handler == nullptr) return;
    std::lock_guard lock(state().mutex);
    // Adding a handler twice has no effect, so it is called once per event.
    if (!isAdded(handler)) state().handlers.push_back(handler);
}

void KrDataDictionaryMgr::removeEventHandler(DDMgrEventHandler* handler) {
    bool removed = false;
    {
        std::lock_guard lock(state().mutex);
        auto& handlers = state().handlers;
        const auto at = std::find(handlers.begin(), handlers.end(), handler);
        if (at != handlers.end()) {
            handlers.erase(at);
            removed = true;
        }
    }
    // Only a pointer that was on the list is touched, so one already gone does no harm. The delete
    // waits until the lock is released because the handler's destructor takes it.
    if (removed && handler->ownByEventMgr()) delete handler;
}

// ---- event handler base -----------------------------------------------------

DDMgrEventHandler::DDMgrEventHandler() = default;

DDMgrEventHandler::~DDMgrEventHandler() {
    std::lock_guard lock(state().mutex);
    // Finds nothing when removeEventHandler has taken the handler off already.
    std::erase(state().handlers, this);
}

// The defaults do nothing, so a handler overrides just the events it needs.
void DDMgrEventHandler::notifyDictionaryPreClose(const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryPreSave(const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryPostSave(const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryReferenceAdded(const std::u16string&, const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryReferenceRemoved(const std::u16string&, const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryPostClose(const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryOpen(const std::u16string&) {}
// Called before a reference is written; an override refuses the reference by throwing.
void DDMgrEventHandler::checkOneDictionaryPerClosure(const std::u16string&, const std::u16string&) {}
void DDMgrEventHandler::loadDictionaryOfFile(const std::u16string&, const std::u16string&) {}
void DDMgrEventHandler::notifyDictionaryDirtyStateChanged(const std::u16string&, bool) {}
// False leaves the handler with whoever made it. An override that returns true has
// removeEventHandler delete it, so it must come from new.
bool DDMgrEventHandler::ownByEventMgr() const { return false; }

// ---- connection -------------------------------------------------------------

DDConnection::DDConnection() = default;

// Needs no lock, since the spec is const, and still answers after the close.
std::u16string DDConnection::filespec() const { return m_package ? m_package->spec : std::u16string(); }

bool DDConnection::isOpen() const {
    if (!m_package) return false;
    std::lock_guard lock(state().mutex);
    return m_package->open;
}

// The common entry check of the operations on an open package. The pointer stays valid while this
// connection holds the record, but another thread may close the package after the check.
detail::OpenPackage* DDConnection::usable(diagnostics& diag) const {
    if (!m_package) {
        diag.add(ex::Exception<msg::ConnectionIsEmpty>(msg::ConnectionIsEmpty()));
        return nullptr;
    }
    // isOpen takes the lock, so usable must be called without it.
    if (!isOpen()) {
        diag.add(ex::Exception<msg::PackageNotOpen>(msg::PackageNotOpen(m_package->spec)));
        return nullptr;
    }
    return m_package.get();
}

std::vector<std::pair<std::u16string, boost::posix_time::ptime>> DDConnection::dependencyClosureInfo(
    diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return {};
    try {
        std::vector<std::pair<std::u16string, boost::posix_time::ptime>> out;
        for (ClosureMember& member : dependencyClosureOf(package->spec)) {
            out.emplace_back(std::move(member.fileSpec), member.lastWrite);
        }
        return out;
    } catch (...) {
        reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageReadFailed(package->spec, what); });
        return {};
    }
}

std::vector<std::u16string> DDConnection::dependencyClosure(diagnostics& diag) const {
    std::vector<std::u16string> specs;
    for (auto& [spec, time] : dependencyClosureInfo(diag)) specs.push_back(std::move(spec));
    return specs;
}

std::vector<std::u16string> DDConnection::references(diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return {};
    try {
        // The open record keeps no list of references, so each call asks for it anew.
        return readPackageReferences(package->spec);
    } catch (...) {
        reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageReadFailed(package->spec, what); });
        return {};
    }
}

void DDConnection::addReference(const std::u16string& fileSpec, diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    const std::u16string& spec = package->spec;
    const std::optional<std::u16string> target = normalizedOrReport(fileSpec, diag);
    // Unlike in removeReference, the target must exist and read as a package before it may be
    // referenced.
    if (!target || !checkReadablePackage(*target, diag)) return;
    diagnostics reading;
    // An empty list means either no references or a failed read. Separate diagnostics tell the two
    // apart, and errors the caller had collected before do not count.
    const std::vector<std::u16string> held = references(reading);
    if (reading.hasAny()) {
        for (std::size_t i = 0; i < reading.count(); ++i) diag.add(reading.item(i));
        return;
    }
    // A reference already held is no error: nothing is written and no event is sent.
    if (std::find(held.begin(), held.end(), *target) != held.end()) return;
    // The handlers' chance to refuse, while nothing has been written yet.
    if (!fire(diag, spec, [&](DDMgrEventHandler& h) { h.checkOneDictionaryPerClosure(spec, *target); })) return;
    try {
        addPackageReference(spec, *target);
    } catch (...) {
        reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageWriteFailed(spec, what); });
        return;
    }
    // The reference is written by now and stays when a handler throws here; only the loading event
    // is skipped.
    if (!fire(diag, spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryReferenceAdded(spec, *target); })) return;
    fire(diag, spec, [&](DDMgrEventHandler& h) { h.loadDictionaryOfFile(spec, *target); });
}

void DDConnection::removeReference(const std::u16string& fileSpec, diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    const std::u16string& spec = package->spec;
    const std::optional<std::u16string> target = normalizedOrReport(fileSpec, diag);
    // The target is not read as a package, so a reference can be dropped when its file no longer
    // is one.
    if (!target) return;
    diagnostics reading;
    const std::vector<std::u16string> held = references(reading);
    if (reading.hasAny()) {
        for (std::size_t i = 0; i < reading.count(); ++i) diag.add(reading.item(i));
        return;
    }
    if (std::find(held.begin(), held.end(), *target) == held.end()) return;
    try {
        removePackageReference(spec, *target);
    } catch (...) {
        reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageWriteFailed(spec, what); });
        return;
    }
    fire(diag, spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryReferenceRemoved(spec, *target); });
}

void DDConnection::setPartDirty(const std::u16string& partName, diagnostics& diag) const {
    detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    {
        // Marked already (its name checked then): every commit marks the part again.
        std::lock_guard lock(state().mutex);
        if (package->dirtyParts.count(partName) != 0) return;
    }
    try {
        // Called only for what it throws on a bad name.
        detail::checkedPartName(partName);
    } catch (const ex::IException& e) {
        diag.add(e);
        return;
    }
    bool was = false, now = false;
    {
        std::lock_guard lock(state().mutex);
        // Read under the same lock as the insert, so no other change falls between. The first mark
        // on a clean package gives false, then true, and one event; a second name gives true twice
        // and none.
        was = package->dirty();
        package->dirtyParts.insert(partName);
        now = package->dirty();
    }
    fireDirtyChange(diag, package->spec, was, now);
}

bool DDConnection::isPartDirty(const std::u16string& partName, diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return false;
    std::lock_guard lock(state().mutex);
    // The package flag makes every name dirty, even one that was never marked or registered.
    return package->dirtyFlag || package->dirtyParts.count(partName) != 0;
}

void DDConnection::setHasDirtyCustomParts(bool dirty, diagnostics& diag) const {
    detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    bool was = false, now = false;
    {
        std::lock_guard lock(state().mutex);
        was = package->dirty();
        package->dirtyFlag = dirty;
        // Clearing drops the single marks too, or dirty() would stay true; setting the flag leaves
        // them as they are.
        if (!dirty) package->dirtyParts.clear();
        now = package->dirty();
    }
    fireDirtyChange(diag, package->spec, was, now);
}

bool DDConnection::getHasDirtyCustomParts(diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return false;
    std::lock_guard lock(state().mutex);
    // Looks at the marks and the flag only. A part whose own isDirty is true does not show here,
    // though save writes it.
    return package->dirty();
}

void DDConnection::registerCustomPart(std::shared_ptr<KrDDCustomPart> part, diagnostics& diag) const {
    detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    if (!part) {
        diag.add(ex::Exception<msg::CustomPartIsNull>(msg::CustomPartIsNull(package->spec)));
        return;
    }
    std::u16string name;
    try {
        // Calls the part's own code, so it runs before the lock is taken and its failure is
        // reported.
        name = part->partName();
    } catch (...) {
        reportPartFailure(diag, package->spec, u"");
        return;
    }
    // Remembered because part is moved from below.
    const KrDDCustomPart* const added = part.get();
    std::shared_ptr<KrDDCustomPart> replaced;
    {
        std::lock_guard lock(state().mutex);
        // The package may have been closed since usable looked. A part added to a closed record
        // would get no doClose from closeDD.
        if (!package->open) {
            diag.add(ex::Exception<msg::PackageNotOpen>(msg::PackageNotOpen(package->spec)));
            return;
        }
        auto& parts = package->parts;
        const auto at = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == name; });
        if (at == parts.end()) {
            parts.emplace_back(name, std::move(part));
        } else {
            // The new part takes over the old one's position, and the old one is carried out to be
            // closed without the lock.
            replaced = std::exchange(at->second, std::move(part));
        }
    }
    // Registering the same object again must not close it.
    if (replaced && replaced.get() != added) {
        try {
            replaced->doClose(false);
        } catch (...) {
            reportPartFailure(diag, package->spec, name);
        }
    }
}

std::shared_ptr<KrDDCustomPart> DDConnection::getCustomPart(const std::u16string& partName, diagnostics& diag) const {
    const detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return nullptr;
    {
        std::lock_guard lock(state().mutex);
        for (const auto& [name, part] : package->parts) {
            // Returns a shared pointer of its own, so the part outlives a later replacement or
            // close.
            if (name == partName) return part;
        }
    }
    diag.add(ex::Exception<msg::CustomPartNotFound>(msg::CustomPartNotFound(package->spec, partName)));
    return nullptr;
}

void DDConnection::save(diagnostics& diag) const {
    detail::OpenPackage* package = usable(diag);
    if (package == nullptr) return;
    const std::u16string& spec = package->spec;
    // A handler that throws stops the save before any part is written.
    if (!fire(diag, spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryPreSave(spec); })) return;
    decltype(package->parts) parts;
    std::set<std::u16string> marked;
    bool flagged = false;
    {
        std::lock_guard lock(state().mutex);
        // List, marks and flag are copied under one lock, so they describe the same moment.
        parts = package->parts;
        marked = package->dirtyParts;
        flagged = package->dirtyFlag;
    }
    decltype(package->parts) saved;
    {
        PackageWriteBatch batch;
        for (const auto& [name, part] : parts) {
            try {
                // Any of the three reasons is enough, and isDirty is asked only when the first two
                // fail. With the flag off and only 'a' marked, 'a' is saved and 'b' only if its
                // own isDirty says so.
                if (flagged || marked.count(name) != 0 || part->isDirty()) {
                    part->doSave();
                    saved.emplace_back(name, part);
                }
            } catch (...) {
                reportPartFailure(diag, spec, name);
                // Leaves the batch without a commit and keeps the dirty marks, so the next save
                // takes these parts again.
                return;
            }
        }
        try {
            // Reached only when every doSave has succeeded.
            batch.commit();
        } catch (...) {
            reportCurrent(diag, [&](const std::u16string& what) { return msg::PackageWriteFailed(spec, what); });
            return;
        }
    }
    for (const auto& [name, part] : saved) {
        try {
            // Waits for the commit, because a part set clean earlier could be passed over by the
            // next save if the commit failed. A failure here is reported without undoing the save.
            part->setDirty(false);
        } catch (...) {
            reportPartFailure(diag, spec, name);
        }
    }
    bool was = false;
    {
        std::lock_guard lock(state().mutex);
        was = package->dirty();
        package->dirtyFlag = false;
        package->dirtyParts.clear();
    }
    fireDirtyChange(diag, spec, was, false);
    // Sent last, when the package is clean and the dirty state event has gone out.
    fire(diag, spec, [&](DDMgrEventHandler& h) { h.notifyDictionaryPostSave(spec); });
}

void DDConnection::close(diagnostics& diag) const {
    // Checks only for an empty connection instead of calling usable, so closing twice is no error:
    // closeDD finds no record and returns. The close affects every connection that shares the
    // record.
    if (!m_package) {
        diag.add(ex::Exception<msg::ConnectionIsEmpty>(msg::ConnectionIsEmpty()));
        return;
    }
    theKRDDMgr()->closeDD(m_package->spec, diag);
}

}  // namespace krdd
