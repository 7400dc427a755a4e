/*
 * Replaces a file's content in one step: the bytes go to a temporary file in the target's folder,
 * are synced to the disk, and a rename then puts that file in the target's place. Until the rename
 * the old file is untouched, and a failure before it throws PackageWriteFailed while the Temporary
 * object closes and deletes what was begun. After it come the folder sync and the removal of files
 * that killed writers left, both without error reports. ReplaceLock is separate:
 * writeFileAtomically does not take it, so a caller that wants writers to take turns holds one
 * around its work. The hook and the lock wait are process-wide state, changed for a scope by the
 * two Scoped classes.
 */
#include "krdd/AtomicFile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "fl/messages.hpp"
#include "krdiag/text.hpp"

namespace krdd {
namespace {

namespace ex = foundation::core::except;

// Never destroyed: static objects may write packages at exit.
std::mutex& hookMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}

// Read or changed with hookMutex held, by runHook and by both ends of ScopedAtomicWriteHook.
AtomicWriteHook& installedHook() {
    static auto* const hook = new AtomicWriteHook;
    return *hook;
}

// Copies the hook under the mutex and calls it after the release, so a hook may itself open a
// ScopedAtomicWriteHook without a deadlock. What the hook throws leaves writeFileAtomically like
// any other failure of that step.
void runHook(AtomicWriteStep step) {
    AtomicWriteHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = installedHook();
    }
    if (hook) hook(step);
}

// An err of 0 means there is no system reason to add; otherwise the text of the errno value
// follows in brackets.
[[noreturn]] void failWith(const std::u16string& fileSpec, const std::string& what, int err) {
    std::string reason = what;
    if (err != 0) reason += " (" + std::string(std::strerror(err)) + ")";
    ex::throwMessage(messages::PackageWriteFailed(fileSpec, krdiag::util::readableUString(reason)));
}

// Shared by randomSuffix and writerOf: a name with a suffix of another length is not recognised as
// a leftover.
constexpr std::size_t kSuffixLength = 10;

// Only makes a clash unlikely; O_EXCL in writeFileAtomically is what rules it out. The counter
// separates calls that read the same clock value. Digits come lowest first: a value of 37 would
// give "1100000000".
std::string randomSuffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long value = (static_cast<unsigned long long>(device()) << 20) ^ now ^
                                     (counter++ * 2654435761ULL) ^ static_cast<unsigned long long>(::getpid());
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    unsigned long long v = value;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        s += kDigits[v % 36];
        v /= 36;
    }
    return s;
}

// Nanoseconds below a full microsecond are cut off: 1 s and 500000999 ns give 1500000.
long long microseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_nsec / 1000;
}

// Owns the temporary file until the rename: closes and removes it on any early exit.
class Temporary {
public:
    Temporary(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    // A descriptor already closed is -1 and a renamed path is empty, so neither is released a
    // second time.
    ~Temporary() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    // Closes the descriptor; returns errno of a failed close, 0 on success.
    int close() {
        const int rc = ::close(m_fd);
        // Forgotten even when the close failed: the number may already belong to another file of
        // the process, which a second close would hit.
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }
    void renamed() { m_path.clear(); }

private:
    int m_fd;
    std::string m_path;
};

// The temporary files of target: ".<name>.tmp-<writer's process id>-<suffix>".
std::string temporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

// The writer's process id of a temporary file name of ours after its prefix, or 0
// for any other name.
pid_t writerOf(std::string_view rest) {
    // For "4711-0a1b2c3d4e" the dash is at 4, the id is 4711 and the suffix has its ten
    // characters. At most nine digits are taken, so the id stays within a 32-bit pid_t.
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    const std::string_view suffix = rest.substr(dash + 1);
    if (suffix.size() != kSuffixLength) return 0;
    for (char c : suffix) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return 0;
    }
    return pid;
}

// Signal 0 only asks whether the process exists. Any error but ESRCH, such as EPERM for another
// user's process, counts as alive, so in doubt the file stays.
bool isAlive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the temporary files of target that writes killed before their rename
// left behind: files of our name pattern whose writer process is gone and that
// no one holds locked (a writer on another host). Anything else stays.
void removeLeftovers(const std::filesystem::path& folder, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const pid_t writer = writerOf(std::string_view(name).substr(prefix.size()));
        // An id of 0 must not reach kill, where it would mean the caller's own process group.
        if (writer <= 0 || isAlive(writer)) continue;
        const std::string path = it->path().string();
        // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a named pipe from blocking the
        // open; fstat then lets only regular files through.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
}

// The rename is an entry in the folder, so it takes a sync of the folder to last through a crash.
// Errors are ignored because the target is already replaced.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::atomic<long long> g_lockWaitMs{30000};

}  // namespace

// Takes an exclusive advisory lock on the target, or on its folder while the target does not
// exist. Only a wait that runs out throws; if nothing can be opened or locked, m_fd is -1 and the
// caller goes on without a lock.
ReplaceLock::ReplaceLock(const std::filesystem::path& target, const std::u16string& fileSpec) {
    m_fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (m_fd < 0) return;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds bound(g_lockWaitMs.load());
    auto pause = std::chrono::microseconds(200);
    // Polls rather than blocks, so that the wait can end at the bound. The pauses double from 200
    // microseconds: 400, 800 and so on to 12800, then stay at 20 milliseconds.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() - start >= bound) {
            // Saved first, as close may overwrite errno. The descriptor is closed here because the
            // destructor does not run for a constructor that throws.
            const int err = errno;
            ::close(m_fd);
            m_fd = -1;
            if (err == EWOULDBLOCK) ex::throwMessage(messages::PackageLocked(fileSpec));
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
    }
}

ReplaceLock::~ReplaceLock() {
    // Closing the descriptor also gives up the lock.
    if (m_fd >= 0) ::close(m_fd);
}

// Applies to locks of every thread, not just the caller's. Nested scopes must end in reverse
// order, or an older value is put back too late.
ScopedReplaceLockWait::ScopedReplaceLockWait(std::chrono::milliseconds wait)
    : m_previous(g_lockWaitMs.exchange(wait.count())) {}

ScopedReplaceLockWait::~ScopedReplaceLockWait() { g_lockWaitMs.store(m_previous.count()); }

ScopedAtomicWriteHook::ScopedAtomicWriteHook(AtomicWriteHook hook) {
    std::lock_guard lock(hookMutex());
    m_previous = std::move(installedHook());
    installedHook() = std::move(hook);
}

ScopedAtomicWriteHook::~ScopedAtomicWriteHook() {
    std::lock_guard lock(hookMutex());
    installedHook() = std::move(m_previous);
}

void writeFileAtomically(const std::filesystem::path& requested, std::string_view bytes,
                         const std::u16string& fileSpec) {
    std::filesystem::path target = requested;
    std::error_code ec;
    // A rename over a symbolic link would replace the link itself; with the path resolved, the
    // file it points to is replaced and the link stays.
    if (std::filesystem::is_symlink(target, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
        if (ec) failWith(fileSpec, "the symbolic link cannot be resolved", ec.value());
        target = resolved;
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    struct stat old {};
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (!hadOld && errno != ENOENT) failWith(fileSpec, "the file cannot be examined", errno);
    if (hadOld && !S_ISREG(old.st_mode)) failWith(fileSpec, "it is not a regular file", 0);

    runHook(AtomicWriteStep::CreateTemporary);
    int fd = -1;
    std::string tempPath;
    // O_EXCL makes open fail on a name in use, and only that failure is tried again with a new
    // suffix. The temporary lies in the target's folder because rename does not cross file
    // systems.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = (folder / (temporaryPrefix(target) + std::to_string(::getpid()) + "-" + randomSuffix())).string();
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) failWith(fileSpec, "no temporary file can be created beside it", errno);
    }
    if (fd < 0) failWith(fileSpec, "no unused temporary file name was found", 0);
    Temporary temp(fd, tempPath);
    // Held until the file is closed: tells a live writer elsewhere from a killed one.
    ::flock(temp.fd(), LOCK_EX | LOCK_NB);
    if (hadOld) {
        if (::fchmod(temp.fd(), old.st_mode & 07777) != 0) failWith(fileSpec, "the file mode cannot be kept", errno);
        // Only a privileged process can give the file back to another owner; others keep their own.
        if (::fchown(temp.fd(), old.st_uid, old.st_gid) != 0) { /* not the owner's to give */
        }
    }

    runHook(AtomicWriteStep::WriteContent);
    std::size_t written = 0;
    // write may take fewer bytes than offered: if 6 of 10 are taken, the next round offers the 4
    // from offset 6. Empty content skips the loop and gives an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith(fileSpec, "the content cannot be written", errno);
        }
        written += static_cast<std::size_t>(n);
    }

    runHook(AtomicWriteStep::SyncContent);
    // Must come before the rename, or a crash could leave the target's name on a file whose
    // content never reached the disk.
    if (::fsync(temp.fd()) != 0) failWith(fileSpec, "the content cannot be synced to the disk", errno);

    runHook(AtomicWriteStep::SetTimeStamp);
    if (hadOld) {
        struct stat now {};
        if (::fstat(temp.fd(), &now) != 0) failWith(fileSpec, "the new file cannot be examined", errno);
        // Keeps the new time stamp later than the old one by at least a microsecond, even if the
        // clock is coarse or went back. With an old stamp of 5.000007 s and a new one of 5.000003
        // s, later is 5000008, set as 5 s and 8000 ns. It follows the last write, which would set
        // the stamp anew.
        if (microseconds(now.st_mtim) <= microseconds(old.st_mtim)) {
            const long long later = microseconds(old.st_mtim) + 1;
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = static_cast<time_t>(later / 1000000LL);
            times[1].tv_nsec = static_cast<long>((later % 1000000LL) * 1000);
            if (::futimens(temp.fd(), times) != 0) failWith(fileSpec, "the time stamp cannot be set", errno);
        }
    }

    runHook(AtomicWriteStep::CloseTemporary);
    // Some file systems report a failed write only at close, so this is checked while the old file
    // is still in place.
    if (const int err = temp.close(); err != 0) failWith(fileSpec, "the content cannot be written", err);

    runHook(AtomicWriteStep::ReplaceTarget);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) failWith(fileSpec, "the file cannot be replaced", errno);
    // From here the temporary name is no longer ours to delete.
    temp.renamed();
    syncFolder(folder);
    removeLeftovers(folder, target);
}

}  // namespace krdd
