/*
 * Reads and changes packages either straight on the file or, while a PackageWriteBatch lives on
 * the thread, on copies in memory that commit() writes out. Both ways take the file's identity
 * before reading it and pass it to writePackageFile, which refuses to replace a file whose
 * identity has changed since. The batch state hangs on a thread-local pointer, so a batch has to
 * be built, committed and destroyed on one thread. Without commit() the copies are dropped and
 * their files stay as they are.
 */
#include "krdd/PackageWriteBatch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "PackageStore.hpp"
#include "PackagerChecks.hpp"
#include "fl/messages.hpp"
#include "krdd/AtomicFile.hpp"
#include "krdd/FileSpec.hpp"

namespace krdd {
namespace {

namespace ex = foundation::core::except;

// Read-only by its mode (no write bit for anyone), whoever the process is; else by
// the system's own check for this process.
bool isReadOnly(const std::filesystem::path& path, const struct stat& st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // AT_EACCESS asks with the effective ids, those a write would use. Errors other than a
    // refusal, such as a file gone meanwhile, do not count as read-only and are left for the write
    // to meet.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EROFS;
}

// Writes the package over the file that was in place (asRead) when it was read.
void writePackageFile(const std::u16string& spec, const OpcPackage& package, const detail::FileIdentity& asRead) {
    // Built before the lock is taken, so that other writers do not wait for it.
    const std::string bytes = package.toBytes();
    const std::filesystem::path path = toFileSystemPath(spec);
    const auto refuseChanged = [&] {
        if (!(detail::identityOf(spec) == asRead)) ex::throwMessage(messages::PackageChangedSinceRead(spec));
    };
    // Spares a wait for the lock when the file has already changed. A file missing at both times
    // passes, since two default identities are equal; one created in between does not.
    refuseChanged();
    // Checked again under the lock, which is held until the file is replaced:
    // of two writers that read the same file, the later one finds the other's.
    const ReplaceLock lock(path, spec);
    refuseChanged();
    struct stat st {};
    if (asRead.exists && ::stat(path.c_str(), &st) == 0 && isReadOnly(path, st)) {
        ex::throwMessage(messages::PackageReadOnly(spec));
    }
    writeFileAtomically(path, bytes, spec);
}

struct StagedPackage {
    std::u16string spec;
    detail::FileIdentity asRead;
    OpcPackage package;
    std::vector<std::string> parts;  // changed in the copy
    std::vector<std::function<void()>> onWritten;
};

struct BatchState {
    std::vector<StagedPackage> staged;
};

thread_local BatchState* t_batch = nullptr;

StagedPackage* stagedEntry(const std::u16string& spec) {
    if (t_batch == nullptr) return nullptr;
    for (StagedPackage& entry : t_batch->staged) {
        if (entry.spec == spec) return &entry;
    }
    return nullptr;
}

OpcPackage* stagedPackage(const std::u16string& spec) {
    StagedPackage* entry = stagedEntry(spec);
    return entry == nullptr ? nullptr : &entry->package;
}

}  // namespace

// An inner batch on the same thread owns nothing: its commit() and destructor do nothing, and its
// changes go into the outermost batch's copies.
PackageWriteBatch::PackageWriteBatch() : m_outermost(t_batch == nullptr) {
    if (m_outermost) t_batch = new BatchState;
}

PackageWriteBatch::~PackageWriteBatch() {
    if (m_outermost && !m_done) {
        delete t_batch;
        t_batch = nullptr;
    }
}

void PackageWriteBatch::commit() {
    if (!m_outermost || m_done) return;
    m_done = true;
    BatchState* state = t_batch;
    // Detached before writing, so that a modifyPackage called by an onWritten callback goes to the
    // file and not into the state being walked.
    t_batch = nullptr;
    struct Release {
        BatchState* state;
        ~Release() { delete state; }
    } release{state};
    // Files are replaced one by one in the order they were first staged. When one write throws,
    // those before it stay replaced, the rest are not written, and release still frees the state.
    for (StagedPackage& entry : state->staged) {
        writePackageFile(entry.spec, entry.package, entry.asRead);
        for (const auto& written : entry.onWritten) written();
    }
}

namespace detail {

FileIdentity identityOf(const std::u16string& spec) {
    struct stat st {};
    FileIdentity id;
    if (::stat(toFileSystemPath(spec).c_str(), &st) != 0) return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

bool isStaged(const std::u16string& spec) { return stagedPackage(spec) != nullptr; }

bool isPartStaged(const std::u16string& spec, const std::string& partName) {
    const StagedPackage* entry = stagedEntry(spec);
    if (entry == nullptr) return false;
    for (const std::string& part : entry->parts) {
        if (equalsIgnoringAsciiCase(part, partName)) return true;
    }
    return false;
}

void noteStagedPart(const std::u16string& spec, const std::string& partName) {
    StagedPackage* entry = stagedEntry(spec);
    if (entry != nullptr && !isPartStaged(spec, partName)) entry->parts.push_back(partName);
}

void inspectPackage(const std::u16string& spec, const std::function<void(const OpcPackage&)>& fn) {
    if (const OpcPackage* staged = stagedPackage(spec)) {
        fn(*staged);
        return;
    }
    const OpcPackage package = OpcPackage::readFile(spec);
    fn(package);
}

void modifyPackage(const std::u16string& spec, const std::function<void(OpcPackage&)>& fn,
                   std::function<void()> onWritten) {
    if (t_batch != nullptr) {
        StagedPackage* staged = stagedEntry(spec);
        if (staged == nullptr) {
            // The stamp first: a change after it shows at the commit.
            const FileIdentity asRead = identityOf(spec);
            t_batch->staged.push_back(StagedPackage{spec, asRead, OpcPackage::readFile(spec), {}, {}});
            staged = &t_batch->staged.back();
        }
        // Later calls for the same package work on this one copy and keep the identity from its
        // first read, which the commit compares with.
        fn(staged->package);
        if (onWritten) staged->onWritten.push_back(std::move(onWritten));
        return;
    }
    const FileIdentity asRead = identityOf(spec);
    OpcPackage package = OpcPackage::readFile(spec);
    fn(package);
    writePackageFile(spec, package, asRead);
    if (onWritten) onWritten();
}

}  // namespace detail
}  // namespace krdd
