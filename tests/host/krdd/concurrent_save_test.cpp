// Writers of one package in several processes at once: of two that read the
// same file, exactly one replaces it; a writer that never lets go (killed, or
// slow) leaves no lock behind and holds the others off only for a bounded time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "krdd/AtomicFile.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using namespace krdd_test;

namespace {

void write(const std::u16string& spec, const std::u16string& text) {
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, text);
}

std::u16string read(const std::u16string& spec) {
    std::u16string text;
    KrDDPackager::readString(spec, kPart, kRelType, kContentType, text);
    return text;
}

void open(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->connectToDD(spec, diag);
    ASSERT_FALSE(diag.hasAny());
}

void close(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
}

// How a writer process ended: its exit code, or 100 + the signal that ended it.
int endOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// What a writer process tells by its exit code.
enum Outcome { Wrote = 0, ChangedSinceRead = 3, Other = 4 };

}  // namespace

TEST(ConcurrentSave, of_two_writers_released_at_once_exactly_one_replaces_the_file_and_the_other_is_refused) {
    TempFolder folder;
    const std::u16string spec = folder.spec("shared.krdd");
    write(spec, u"<base/>");
    // A few seconds at most, also under a sanitizer; enough rounds to show a lost write.
    constexpr int kRounds = 40;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int rounds = 0;
    for (; rounds < kRounds && (rounds < 10 || std::chrono::steady_clock::now() < deadline); ++rounds) {
        // Both writers read the package as this process has it open, then wait
        // for the pipe to close, which releases them at the same instant.
        open(spec);
        read(spec);
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t writers[2];
        const std::u16string round = fl::i18n::to_ustring(std::to_string(rounds));
        const std::u16string texts[2] = {u"<first round=\"" + round + u"\"/>", u"<second round=\"" + round + u"\"/>"};
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                ::close(ready[0]);
                ::close(go[1]);
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 0) ::_exit(Other);
                const std::string refusal = thrownKey([&] { write(spec, texts[w]); });
                ::_exit(refusal.empty() ? Wrote : refusal == key("PackageChangedSinceRead") ? ChangedSinceRead : Other);
            }
        }
        ::close(ready[1]);
        ::close(go[0]);
        for (int readyCount = 0; readyCount < 2;) {
            char c[2];
            const ssize_t n = ::read(ready[0], c, sizeof c - static_cast<std::size_t>(readyCount));
            ASSERT_GT(n, 0);
            readyCount += static_cast<int>(n);
        }
        ::close(go[1]);
        ::close(ready[0]);
        const int ends[2] = {endOf(writers[0]), endOf(writers[1])};
        close(spec);
        ASSERT_TRUE((ends[0] == Wrote && ends[1] == ChangedSinceRead) ||
                    (ends[0] == ChangedSinceRead && ends[1] == Wrote))
            << "round " << rounds << ": the writers ended with " << ends[0] << " and " << ends[1];
        EXPECT_EQ(read(spec), texts[ends[0] == Wrote ? 0 : 1]) << "round " << rounds;
    }
    EXPECT_GE(rounds, 10);
}

TEST(ConcurrentSave, a_writer_killed_while_it_replaces_the_file_leaves_no_lock_behind) {
    TempFolder folder;
    const std::u16string spec = folder.spec("killed.krdd");
    write(spec, u"<old/>");
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Stopped with its new file written, before the rename: the lock is held.
        krdd::ScopedAtomicWriteHook hook([&](krdd::AtomicWriteStep step) {
            if (step != krdd::AtomicWriteStep::ReplaceTarget) return;
            const char c = 'h';
            if (::write(held[1], &c, 1) == 1) ::pause();
        });
        write(spec, u"<killed/>");
        ::_exit(0);
    }
    ::close(held[1]);
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ::close(held[0]);
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    EXPECT_EQ(endOf(writer), 100 + SIGKILL);

    const int fd = ::open(folder.file("killed.krdd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the killed writer's lock is gone";
    ::close(fd);
    EXPECT_EQ(read(spec), u"<old/>");
    const krdd::ScopedReplaceLockWait briefly(std::chrono::milliseconds(200));
    EXPECT_EQ(thrownKey([&] { write(spec, u"<next/>"); }), "");
    EXPECT_EQ(read(spec), u"<next/>");
    EXPECT_EQ(folder.othersThan({"killed.krdd"}), std::vector<std::string>{}) << "nothing is left beside the file";
}

struct HeldLockCase {
    const char* name;
    bool fileExists;  // else the lock of its folder is held
};

class WriterHoldingTheLock : public ::testing::TestWithParam<HeldLockCase> {};

TEST_P(WriterHoldingTheLock, keeps_another_writer_off_for_a_bounded_time_only) {
    TempFolder folder;
    const std::u16string spec = folder.spec("busy.krdd");
    if (GetParam().fileExists) write(spec, u"<old/>");
    const std::string before = GetParam().fileExists ? readBytes(folder.file("busy.krdd")) : "";
    // As another writer holds it between its check and its rename.
    const fs::path locked = GetParam().fileExists ? folder.file("busy.krdd") : folder.path();
    const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    {
        const krdd::ScopedReplaceLockWait briefly(std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        const std::string refusal = thrownMessage([&] { write(spec, u"<ours/>"); });
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_EQ(refusal.rfind(key("PackageLocked"), 0), 0u) << refusal;
        EXPECT_NE(refusal.find(fl::i18n::to_string(spec)), std::string::npos) << "names the file: " << refusal;
    }
    if (GetParam().fileExists) {
        EXPECT_EQ(readBytes(folder.file("busy.krdd")), before);
        EXPECT_EQ(folder.othersThan({"busy.krdd"}), std::vector<std::string>{});
    } else {
        EXPECT_EQ(folder.othersThan({}), std::vector<std::string>{});
    }
    ::close(fd);
    write(spec, u"<ours/>");
    EXPECT_EQ(read(spec), u"<ours/>");
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterHoldingTheLock,
                         ::testing::Values(HeldLockCase{"of_the_file", true},
                                           HeldLockCase{"of_a_new_files_folder", false}),
                         [](const auto& p) { return std::string(p.param.name); });
