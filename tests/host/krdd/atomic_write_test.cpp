// A write that fails at any step leaves the old file exactly as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "krdd/AtomicFile.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/PackageReferences.hpp"
#include "krdd_test_support.hpp"

using krdd::AtomicWriteStep;
using krdd::KrDDPackager;
using namespace krdd_test;

namespace {

// A type of its own lets EXPECT_THROW tell this failure from one that the library raises itself.
// It also shows that the writer passes the hook's exception on unchanged.
struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected") {}
};

// The order is part of the test: runs_every_step_in_order compares the steps of a successful write
// with this list as a whole.
const std::vector<AtomicWriteStep> kSteps = {AtomicWriteStep::CreateTemporary, AtomicWriteStep::WriteContent,
                                             AtomicWriteStep::SyncContent,     AtomicWriteStep::SetTimeStamp,
                                             AtomicWriteStep::CloseTemporary,  AtomicWriteStep::ReplaceTarget};

// Makes the write fail when it reaches `at`, and records the steps it saw.
struct FailAt {
    AtomicWriteStep at;
    // A pointer, because the hook is handed a FailAt by value: each copy still fills the caller's
    // list. It must outlive the hook.
    std::vector<AtomicWriteStep>* seen;
    void operator()(AtomicWriteStep step) const {
        // The step is recorded before the throw, so the failing step is the last one in the list.
        seen->push_back(step);
        if (step == at) throw InjectedFailure();
    }
};

// Whole nanoseconds are needed because a rewrite within the same second would not show otherwise;
// 2 s and 5 ns give 2000000005. If stat fails, the zeroed struct makes the result 0.
long long mtimeNs(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

class AtomicWriteFailure : public ::testing::TestWithParam<AtomicWriteStep> {};

TEST_P(AtomicWriteFailure, old_package_stays_byte_for_byte_and_no_temporary_file_remains) {
    TempFolder folder;
    const std::u16string spec = folder.spec("dict.krdd");
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<old \u00e9/>");
    // With a second part in the package, the write under test has something to carry over, and the
    // byte comparison covers that part as well.
    KrDDPackager::writeString(spec, u"/other.txt", u"urn:krdd-test:o", u"text/plain", u"other");
    const std::string before = readBytes(folder.file("dict.krdd"));
    const long long beforeTime = mtimeNs(folder.file("dict.krdd"));

    std::vector<AtomicWriteStep> seen;
    {
        // The hook is confined to this block, so the checks and the read after it run without it.
        krdd::ScopedAtomicWriteHook hook(FailAt{GetParam(), &seen});
        EXPECT_THROW(KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<new/>"), InjectedFailure);
    }
    // No step was reported after the failing one, so the write did not go on past the failure.
    EXPECT_EQ(seen.back(), GetParam());
    EXPECT_EQ(readBytes(folder.file("dict.krdd")), before);
    // An unchanged time shows that the old file was not written anew with equal bytes.
    EXPECT_EQ(mtimeNs(folder.file("dict.krdd")), beforeTime);
    EXPECT_EQ(folder.othersThan({"dict.krdd"}), std::vector<std::string>{});
    std::u16string text;
    KrDDPackager::readString(spec, kPart, kRelType, kContentType, text);
    EXPECT_EQ(text, u"<old \u00e9/>");
}

TEST_P(AtomicWriteFailure, failed_first_write_creates_no_file) {
    TempFolder folder;
    std::vector<AtomicWriteStep> seen;
    // This also covers ReplaceTarget, where the temporary file is already complete: it must be
    // removed and must not turn up under the target's name.
    krdd::ScopedAtomicWriteHook hook(FailAt{GetParam(), &seen});
    EXPECT_THROW(KrDDPackager::writeString(folder.spec("fresh.krdd"), kPart, kRelType, kContentType, u"<a/>"),
                 InjectedFailure);
    EXPECT_EQ(folder.othersThan({}), std::vector<std::string>{});
}

TEST_P(AtomicWriteFailure, failed_reference_write_keeps_the_old_list) {
    TempFolder folder;
    const std::u16string a = folder.spec("a.krdd"), b = folder.spec("b.krdd"), c = folder.spec("c.krdd");
    // The reference list is stored through the same atomic write, so the hook fires for it too.
    // The first reference is added without a hook, to give the failed write an old list to keep.
    krdd::addPackageReference(a, b);
    const std::string before = readBytes(folder.file("a.krdd"));
    std::vector<AtomicWriteStep> seen;
    {
        krdd::ScopedAtomicWriteHook hook(FailAt{GetParam(), &seen});
        EXPECT_THROW(krdd::addPackageReference(a, c), InjectedFailure);
    }
    EXPECT_EQ(readBytes(folder.file("a.krdd")), before);
    EXPECT_EQ(krdd::readPackageReferences(a), std::vector<std::u16string>{b});
}

// The enum value is used as the index, so the enumerators must count from 0 in the order of these
// names. With a step that has no name here, at() throws instead of reading past the end.
std::string stepName(const ::testing::TestParamInfo<AtomicWriteStep>& p) {
    static const std::vector<std::string> names = {"CreateTemporary", "WriteContent",   "SyncContent",
                                                   "SetTimeStamp",    "CloseTemporary", "ReplaceTarget"};
    return names.at(static_cast<std::size_t>(p.param));
}

INSTANTIATE_TEST_SUITE_P(EachStep, AtomicWriteFailure, ::testing::ValuesIn(kSteps), stepName);

TEST(AtomicWrite, runs_every_step_in_order) {
    TempFolder folder;
    const fs::path target = folder.file("t.bin");
    writeBytes(target, "old");
    std::vector<AtomicWriteStep> seen;
    {
        krdd::ScopedAtomicWriteHook hook([&](AtomicWriteStep s) { seen.push_back(s); });
        krdd::writeFileAtomically(target, "new content", u"t.bin");
    }
    // Comparing the whole lists also catches a step that is skipped or reported twice.
    EXPECT_EQ(seen, kSteps);
    EXPECT_EQ(readBytes(target), "new content");
}

TEST(AtomicWrite, keeps_the_permission_bits_of_the_old_file) {
    TempFolder folder;
    const fs::path target = folder.file("mode.bin");
    writeBytes(target, "old");
    // These bits are 0640. A new file would commonly get 0644 under a umask of 022, so the result
    // shows that the mode was taken over from the old file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    krdd::writeFileAtomically(target, "new", u"mode.bin");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicWrite, every_write_gets_a_later_time_stamp_than_the_one_before) {
    TempFolder folder;
    const std::u16string spec = folder.spec("stamp.krdd");
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<v0/>");
    // A file stamped in the future: a coarse or lagging clock must not give the next write an older stamp.
    const fs::path file = folder.file("stamp.krdd");
    // The stamp lies an hour ahead of the clock, so a write that simply used the current time
    // would fail the first comparison below.
    const auto future = fs::last_write_time(file) + std::chrono::hours(1);
    fs::last_write_time(file, future);
    auto previous = krdd::lastWriteTime(spec);
    for (int i = 1; i <= 3; ++i) {
        // The loop index becomes a single digit, giving v1 to v3; this holds up to 9.
        KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<v" + std::u16string(1, u'0' + i) + u"/>");
        const auto now = krdd::lastWriteTime(spec);
        // The comparison is strict: even writes within one tick of the clock must get different
        // stamps.
        EXPECT_GT(now, previous) << "write " << i;
        previous = now;
    }
}

TEST(AtomicWrite, a_symbolic_link_is_followed_and_stays_a_link) {
    TempFolder folder;
    const fs::path real = folder.file("real.krdd");
    KrDDPackager::writeString(folder.spec("real.krdd"), kPart, kRelType, kContentType, u"<one/>");
    // Renaming a temporary file onto the link's own path would turn the link into a plain file and
    // leave real.krdd with its first text. The write must find the link's target and replace that.
    fs::create_symlink(real, folder.file("link.krdd"));
    KrDDPackager::writeString(folder.spec("link.krdd"), kPart, kRelType, kContentType, u"<two/>");
    EXPECT_TRUE(fs::is_symlink(folder.file("link.krdd")));
    std::u16string text;
    KrDDPackager::readString(folder.spec("real.krdd"), kPart, kRelType, kContentType, text);
    EXPECT_EQ(text, u"<two/>");
}

TEST(AtomicWrite, os_failures_are_message_exceptions_and_leave_the_target_alone) {
    TempFolder folder;
    // A folder in the way of the target.
    fs::create_directories(folder.file("busy.krdd"));
    // A plain file cannot be renamed over a folder, and the failure must arrive as a message key
    // and not as a bare system error.
    EXPECT_EQ(thrownKey([&] { krdd::writeFileAtomically(folder.file("busy.krdd"), "x", u"busy.krdd"); }),
              key("PackageWriteFailed"));
    EXPECT_TRUE(fs::is_directory(folder.file("busy.krdd")));
    // A folder that does not exist.
    EXPECT_EQ(thrownKey([&] { krdd::writeFileAtomically(folder.file("no/such/x.krdd"), "x", u"x.krdd"); }),
              key("PackageWriteFailed"));
}

namespace {

// A child process that writes the package and is killed just before the rename,
// as a save killed by the user or the system would be; returns its process id,
// which is gone when this returns.
pid_t killedWriter(const std::u16string& spec) {
    // The child is a copy of the test process with a hook of its own, so nothing it sets reaches
    // the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        krdd::ScopedAtomicWriteHook hook([](AtomicWriteStep step) {
            // SIGKILL cannot be caught, so no destructor runs in the child and its temporary file
            // stays behind.
            if (step == AtomicWriteStep::ReplaceTarget) ::kill(::getpid(), SIGKILL);
        });
        KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<killed/>");
        ::_exit(0);
    }
    // Waiting also reaps the child. Until then its id would still belong to a zombie and the
    // writer would not count as gone. If the kill did not happen, the child leaves through
    // _exit(0) and the check below fails.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return child;
}

// A process that lives until the returned guard ends.
struct LiveProcess {
    // The fork happens in the member's initializer, so both processes go on into the constructor
    // body. The child sees 0 there and stays in it, while the parent gets the child's id and
    // returns.
    pid_t pid = ::fork();
    LiveProcess() {
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    // Killing and then waiting leaves neither a running process nor a zombie. The child itself
    // never gets here.
    ~LiveProcess() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

}  // namespace

TEST(AtomicWrite, the_next_write_removes_the_leftovers_of_killed_writes_of_that_file_and_nothing_else) {
    TempFolder folder;
    const std::u16string spec = folder.spec("dict.krdd");
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<old/>");
    const std::string before = readBytes(folder.file("dict.krdd"));

    const pid_t killed = killedWriter(spec);
    const std::vector<std::string> leftovers = folder.othersThan({"dict.krdd"});
    ASSERT_EQ(leftovers.size(), 1u);
    // rfind with position 0 tests for a prefix: a writer with id 4711 must leave a name that
    // starts with .dict.krdd.tmp-4711- followed by an ending that is not checked here.
    EXPECT_EQ(leftovers[0].rfind(".dict.krdd.tmp-" + std::to_string(killed) + "-", 0), 0u) << leftovers[0];
    EXPECT_EQ(readBytes(folder.file("dict.krdd")), before);

    // Files that are not leftovers of a killed write of dict.krdd.
    const LiveProcess live;
    const std::string dead = std::to_string(killed);
    // Each name misses being a leftover for one reason. The last has the right form and a dead
    // writer, so nothing but the lock taken below can spare it; it must stay last because that
    // lock is taken on foreign.back().
    const std::vector<std::string> foreign = {
        ".dict.krdd.tmp-" + std::to_string(live.pid) + "-0123456789",    // its writer still runs
        ".dict.krdd.tmp-" + std::to_string(::getpid()) + "-0123456789",  // maybe another thread's
        ".dict.krdd.tmp-0123456789",                                     // no writer named
        ".dict.krdd.tmp-" + dead + "-notes.txt",
        ".dict.krdd.tmp-" + dead + "-0123456789.bak",
        ".other.krdd.tmp-" + dead + "-0123456789",  // another package's
        "dict.krdd.tmp-" + dead + "-0123456789",
        ".dict.krdd.tmp-" + dead + "-locked0000",  // held by a writer elsewhere
    };
    for (const std::string& name : foreign) writeBytes(folder.file(name), "mine");
    // An flock lock belongs to the open file, not to the process. The write below runs in this
    // same process, yet a second open of the file meets this lock as it would another program's.
    const int held = ::open(folder.file(foreign.back()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A folder with the name of a leftover must stay as well, since a writer leaves just a file
    // behind.
    fs::create_directories(folder.file(".dict.krdd.tmp-" + dead + "-folder0000"));

    // This is the write that tidies up: the killed writer's file must go while the lock is still
    // held on the last name.
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<new/>");
    ::close(held);

    std::vector<std::string> expected = foreign;
    // The real leftover is deliberately not in the expected list, so the comparison fails both
    // when it survives and when one of the other names vanishes.
    expected.push_back(".dict.krdd.tmp-" + dead + "-folder0000");
    std::vector<std::string> found = folder.othersThan({"dict.krdd"});
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The contents are checked too, since a file could keep its name and still have been emptied
    // or rewritten.
    for (const std::string& name : foreign) EXPECT_EQ(readBytes(folder.file(name)), "mine") << name;
}
