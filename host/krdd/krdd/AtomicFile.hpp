#pragma once
// Replacing a file so that it is never seen half written: the new bytes go to
// a temporary file in the same folder, are synced to the disk, and the
// temporary file is then renamed over the target in one step. A failure or an
// interruption at any step before the rename leaves the old file byte for
// byte as it was (an interrupted process may leave a temporary file named
// ".<name>.tmp-<process id>-<random>" behind, never a damaged target; the next
// write of that target removes those whose process is gone).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace krdd {

// The steps of writeFileAtomically, in the order they run.
enum class AtomicWriteStep {
    CreateTemporary,  // create the temporary file beside the target, with the target's mode
    WriteContent,     // write every byte
    SyncContent,      // fsync the temporary file
    SetTimeStamp,     // make its last-write time later than the old file's
    CloseTemporary,   // close it, reporting a late write error
    ReplaceTarget,    // rename it over the target
};

// Writes bytes as the new content of target (created when missing; a symbolic
// link is followed and the file it names is replaced). The new file keeps the
// old one's permission bits, and its last-write time is strictly later than
// the old one's (to the microsecond) even on a coarse clock, so that a time
// stamp always tells two writes apart. Failures throw the message exception
// krdd::messages::PackageWriteFailed naming fileSpec; the temporary file is
// removed and the target is untouched. The folder is synced after the rename
// on a best-effort basis (the new content is in place either way).
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, const std::u16string& fileSpec);

// An exclusive advisory lock (flock) on the file at target, or on its folder
// while no file is there, held while the object lives: a writer that checks a
// file before replacing it holds one from the check until after the rename,
// so that of two writers that read the same file only one replaces it and the
// other's check finds the new file. The lock is on the file itself, so nothing
// is left beside it, and the system lets go of it when its holder ends, even
// when killed. It waits at most the bound in force (ScopedReplaceLockWait) and
// then throws krdd::messages::PackageLocked naming fileSpec. A file that cannot
// be opened for reading, or a file system without such locks, gives no lock:
// the check and the write then go as they would without it.
class ReplaceLock {
public:
    ReplaceLock(const std::filesystem::path& target, const std::u16string& fileSpec);
    ~ReplaceLock();
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;

private:
    int m_fd = -1;
};

// The longest a ReplaceLock waits: 30 seconds, or another bound for its
// lifetime (for tests of a writer that never lets go).
class ScopedReplaceLockWait {
public:
    explicit ScopedReplaceLockWait(std::chrono::milliseconds wait);
    ~ScopedReplaceLockWait();
    ScopedReplaceLockWait(const ScopedReplaceLockWait&) = delete;
    ScopedReplaceLockWait& operator=(const ScopedReplaceLockWait&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

// A hook called before each step of every atomic write on any thread; what it
// throws aborts the write at that step (after the clean-up) and passes to the
// caller unchanged. For tests that prove that a failed write changes nothing.
using AtomicWriteHook = std::function<void(AtomicWriteStep)>;

// Installs a hook for its lifetime, then the previous one (or none) again.
class ScopedAtomicWriteHook {
public:
    explicit ScopedAtomicWriteHook(AtomicWriteHook hook);
    ~ScopedAtomicWriteHook();
    ScopedAtomicWriteHook(const ScopedAtomicWriteHook&) = delete;
    ScopedAtomicWriteHook& operator=(const ScopedAtomicWriteHook&) = delete;

private:
    AtomicWriteHook m_previous;
};

}  // namespace krdd
