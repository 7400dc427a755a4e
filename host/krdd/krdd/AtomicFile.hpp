#pragma once
// Replacing a file so that it is never seen half written: the new bytes go to
// a temporary file in the same folder, are synced to the disk, and the
// temporary file is then renamed over the target in one step. A failure or an
// interruption at any step before the rename leaves the old file byte for
// byte as it was (an interrupted process may leave a temporary file named
// ".<name>.tmp-<process id>-<random>" behind, never a damaged target; the next
// write of that target removes those whose process is gone).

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
