// A save never replaces what it has not read: another process's save of the
// same package, a read-only file, a part the package holds without relating
// it; and a save killed at any moment leaves the old or the new dictionary.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd_test_support.hpp"
#include "krsv/warnings.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"

namespace {

namespace vd = velmark::data;
namespace lc = velmark::data::lifecycle;
using lifecycle_test::expectMessage;
using lifecycle_test::storageClassNames;
using lifecycle_test::TempFolder;

// Adds the classes in the given order within one transaction; the tests compare the names as
// ordered lists and rely on that. The change is made in memory only and reaches the file with a
// later save. An empty list commits a transaction without changes.
void addClasses(const vd::Container& c, const std::vector<std::u16string>& names) {
    qe::zero::Transaction t = c->getModel()->beginTransaction(true);
    for (const auto& name : names) {
        const vd::StorageClass sc = vd::StorageClass::create(c->getModel());
        c->getCDefinitions()->getStorageClassesMutable().add(sc);
        sc->setName(name);
    }
    t.commit();
}

krdd::DDConnection connectionTo(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    // Problems are checked with EXPECT rather than ASSERT, since an ASSERT returns without a value
    // and so cannot be used in a function that returns one.
    krdd::DDConnection c = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    EXPECT_FALSE(diag.hasAny());
    return c;
}

// The checks after a save call this first, so that the next getDictionary() has to go back to the
// file instead of handing out the dictionary still in memory. The diagnostics are not looked at.
void closePackage(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
}

std::string fileBytes(const std::u16string& spec) { return krdd_test::readBytes(fl::i18n::to_string(spec)); }

// Runs fn in a child process (a copy of this one) and expects it to end well.
void inAnotherProcess(const std::function<void()>& fn) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = 0;
        // Nothing may leave the child's branch except through _exit(). An exception that escaped
        // would unwind into the copied test runner, which would then go on with the remaining
        // tests in a second process. _exit() also skips exit handlers and the flushing of copied
        // output buffers.
        try {
            fn();
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only an exception, a signal or another exit code counts as a failure here. An EXPECT that
    // fails inside fn is recorded in the child's copy of the results and does not reach the
    // parent, so work done in fn has to throw to be noticed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";
}

// The registry is one object for the whole process, so it is emptied before and after each test.
// The destructor's body runs before the members are destroyed, which means that the records are
// gone by the time the temporary folder is removed.
class SaveGuard : public ::testing::Test {
protected:
    SaveGuard() : registry(*vd::ModelRegistry::getInstance()) { registry.removeAllInstances(); }
    ~SaveGuard() override { registry.removeAllInstances(); }

    // A package whose part holds a dictionary of these classes; closed again.
    std::u16string savedPackage(const std::string& name, const std::vector<std::u16string>& classes) {
        // Goes through the usual open, edit, save and close, so the part is written by the code
        // under test and not by hand. An empty list of classes gives the package without the part
        // that one of the cases below starts from.
        const std::u16string spec = folder.package(name).filespec();
        addClasses(vd::api::getDictionary(spec), classes);
        vd::api::saveDictionaryToDisk(spec);
        closePackage(spec);
        return spec;
    }

    vd::ModelRegistry& registry;
    TempFolder folder;
};

struct OtherWriterCase {
    const char* name;
    std::vector<std::u16string> stored;  // the classes at our open; none: a package without the part
    // What happens to the file between our open and our save.
    std::function<void(const std::u16string& spec)> meanwhile;
    // A message ID from "krdd:messages". The same ID is expected both in the diagnostics of
    // connection.save() and in the exception from saveDictionaryToDisk().
    const char* refusal;  // "" when our save goes through
};

class SaveAfterOtherWriter : public SaveGuard, public ::testing::WithParamInterface<OtherWriterCase> {};

TEST_P(SaveAfterOtherWriter, a_save_never_overwrites_what_it_did_not_read) {
    const std::vector<std::u16string> stored = GetParam().stored;
    // The stored classes plus "Mine" are the expected result in both outcomes: on disk after a
    // save that goes through, in memory after one that is refused.
    std::vector<std::u16string> edited = stored;
    edited.push_back(u"Mine");
    const std::u16string spec = savedPackage("shared.krdd", stored);
    // This is the reading that later saves are measured against. It must come before the other
    // writer's step, and the edit after it, so that the dictionary in memory rests on the older
    // content.
    const vd::Container ours = vd::api::getDictionary(spec);
    GetParam().meanwhile(spec);
    // Taken after the other writer and before our save, so equal bytes later mean that the refused
    // save wrote nothing, not even a rearranged package.
    const std::string between = fileBytes(spec);

    addClasses(ours, {u"Mine"});
    const krdd::DDConnection connection = connectionTo(spec);
    krdiag::util::diagnostics diag;
    connection.save(diag);
    const std::string refusal = GetParam().refusal;
    if (refusal.empty()) {
        EXPECT_FALSE(diag.hasAny());
        EXPECT_FALSE(connection.getHasDirtyCustomParts(diag));
        // Closed so that the names below come from the file and not from the dictionary still in
        // memory.
        closePackage(spec);
        EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)), edited);
        return;
    }
    EXPECT_EQ(krdd_test::reportedKeys(diag), std::vector<std::string>{"krdd:messages:" + refusal});
    // A second attempt by the other route is refused too: the first refusal did not quietly take
    // the current file as read. This route throws, while connection.save() above fills the
    // diagnostics.
    expectMessage([&] { vd::api::saveDictionaryToDisk(spec); }, "krdd:messages", refusal, {spec});
    EXPECT_EQ(fileBytes(spec), between) << "the file is untouched";
    EXPECT_TRUE(connection.getHasDirtyCustomParts(diag)) << "the dictionary is still dirty";
    EXPECT_EQ(storageClassNames(ours), edited);
}

void otherProcessSavesTheDictionary(const std::u16string& spec) {
    // The child starts as a copy of this process and so holds the same reading of the package. Its
    // save matches the file and goes through; only the parent is left with a reading that the file
    // no longer matches.
    inAnotherProcess([&] {
        addClasses(vd::api::getDictionary(spec), {u"Theirs"});
        vd::api::saveDictionaryToDisk(spec);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAfterOtherWriter,
                         ::testing::Values(OtherWriterCase{"other_process_saved_the_dictionary",
                                                           {u"First"},
                                                           otherProcessSavesTheDictionary,
                                                           "PackageChangedSinceRead"},
                                           // A read of the part by other code is not what the dictionary holds.
                                           OtherWriterCase{"other_process_saved_and_this_process_read_the_part",
                                                           {u"First"},
                                                           [](const std::u16string& spec) {
                                                               otherProcessSavesTheDictionary(spec);
                                                               // Brings the other process's part into this process
                                                               // by another route. A guard that compared the file
                                                               // with the latest read, rather than with the read
                                                               // the dictionary was built from, would now let our
                                                               // save through and lose "Theirs".
                                                               lifecycle_test::readPart(spec);
                                                           },
                                                           "PackageChangedSinceRead"},
                                           OtherWriterCase{
                                               "other_process_saved_where_ours_is_new_and_this_process_read_it",
                                               {},
                                               [](const std::u16string& spec) {
                                                   otherProcessSavesTheDictionary(spec);
                                                   // Here our dictionary was opened when the package
                                                   // had no part at all. The guard has to remember that
                                                   // absence as well: a part that has appeared since
                                                   // counts as a change, even after this process has
                                                   // read it.
                                                   lifecycle_test::readPart(spec);
                                               },
                                               "PackageChangedSinceRead"},
                                           OtherWriterCase{"other_process_wrote_another_part",
                                                           {u"First"},
                                                           [](const std::u16string& spec) {
                                                               // The file changes but the dictionary's part does
                                                               // not, so our save is expected to go through. A
                                                               // check on the file as a whole, such as its time or
                                                               // size, would refuse it wrongly.
                                                               inAnotherProcess([&] {
                                                                   krdd::KrDDPackager::writeString(
                                                                       spec, u"/notes/theirs.txt", u"urn:test:notes",
                                                                       u"text/plain", u"kept");
                                                               });
                                                           },
                                                           ""},
                                           OtherWriterCase{"file_made_read_only",
                                                           {u"First"},
                                                           [](const std::u16string& spec) {
                                                               ::chmod(fl::i18n::to_string(spec).c_str(), 0444);
                                                           },
                                                           "PackageReadOnly"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SaveGuard, the_other_processs_dictionary_and_parts_survive_a_refused_save) {
    const std::u16string spec = savedPackage("kept.krdd", {u"First"});
    addClasses(vd::api::getDictionary(spec), {u"Mine"});
    inAnotherProcess([&] {
        // Loads from disk instead of calling getDictionary(), because the child's copied memory
        // already holds the unsaved "Mine". The file thus gets "First" and "Theirs" only, as the
        // check after the refusal expects.
        const vd::Container theirs = vd::api::loadDictionaryFromDisk(spec);
        addClasses(theirs, {u"Theirs"});
        vd::api::saveDictionaryToDisk(spec);
        krdd::KrDDPackager::writeString(spec, u"/notes/theirs.txt", u"urn:test:notes", u"text/plain", u"notes");
    });
    EXPECT_THROW(vd::api::saveDictionaryToDisk(spec), foundation::core::except::IMsgIDException);
    // Closing discards our refused edit together with the dictionary in memory. The next open
    // reads the other process's content, and a save based on that reading is accepted.
    closePackage(spec);
    EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)), (std::vector<std::u16string>{u"First", u"Theirs"}));
    std::u16string notes;
    krdd::KrDDPackager::readString(spec, u"/notes/theirs.txt", u"urn:test:notes", u"text/plain", notes);
    EXPECT_EQ(notes, u"notes");
    // Opened again, it is ours to save.
    addClasses(vd::api::getDictionary(spec), {u"Mine"});
    vd::api::saveDictionaryToDisk(spec);
    closePackage(spec);
    EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)),
              (std::vector<std::u16string>{u"First", u"Theirs", u"Mine"}));
}

struct UnrelatedPartCase {
    const char* name;
    std::string relationships;  // the package's _rels/.rels
};

class UnrelatedPart : public SaveGuard, public ::testing::WithParamInterface<UnrelatedPartCase> {};

TEST_P(UnrelatedPart, is_refused_at_open_as_damage_and_never_replaced) {
    const std::u16string source = savedPackage("source.krdd", {u"Stored"});
    // The part's content is real, taken from a package saved in the usual way. Only the
    // relationships of the hand-made package differ, so a refusal cannot come from unreadable XML
    // in the part.
    const std::string part = krdd::OpcPackage::readFile(source).readPart("/coderData/velmark.xml");
    const std::u16string spec = folder.spec("damaged.krdd");
    krdd_test::writeBytes(fl::i18n::to_string(spec),
                          krdd_test::makeZip({{"[Content_Types].xml", krdd_test::kContentTypesXml},
                                              {"_rels/.rels", GetParam().relationships},
                                              {"coderData/velmark.xml", part}}));
    const std::string before = fileBytes(spec);
    const std::vector<std::u16string> reported{spec, lifecycle_test::kPart, vd::kDictionaryPartRelationshipType};
    // The unary plus turns each lambda into a plain function pointer, which gives the braced list
    // one element type. hasDictionary() is among the three because it has to report the damage as
    // well; answering "no" would invite a caller to write a new part over the old one.
    for (const auto& attempt : {+[](const std::u16string& s) { vd::api::getDictionary(s); },
                                +[](const std::u16string& s) { vd::api::hasDictionary(s); },
                                +[](const std::u16string& s) { vd::api::loadDictionaryFromDisk(s); }}) {
        expectMessage([&] { attempt(spec); }, "krdd:messages", "PartNotRelated", reported);
        EXPECT_TRUE(registry.isEmpty()) << "nothing registered";
    }
    // A dictionary put in its place by hand is not saved over the unread part either.
    lifecycle_test::Dictionary d;
    EXPECT_ANY_THROW(registry.setContainer(connectionTo(spec), d.model, d.container));
    EXPECT_ANY_THROW(vd::api::saveDictionaryToDisk(spec));
    // The last route is the connection's own save. Its diagnostics are not checked here; what
    // counts is that the bytes compared below are unchanged.
    krdiag::util::diagnostics diag;
    connectionTo(spec).save(diag);
    EXPECT_EQ(fileBytes(spec), before) << "the part is byte for byte as it was";
}

// In the second case a relationship does point at the part but has another type, so a matching
// target alone is not enough for the part to count as related.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnrelatedPart,
    ::testing::Values(
        UnrelatedPartCase{"without_any_relationship",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"},
        UnrelatedPartCase{"related_by_another_type",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"R1\" Type=\"urn:test:another\" Target=\"/coderData/velmark.xml\"/>"
                          "</Relationships>"}),
    [](const auto& p) { return std::string(p.param.name); });

struct DamagedEntryCase {
    const char* name;
    // The field of the entry's local and central headers that is damaged, and how.
    std::size_t localAt, centralAt;
    // Gets the field's stored value and returns the damaged one. It is a plain function pointer,
    // so the cases can pass lambdas without captures.
    std::uint32_t (*change)(std::uint32_t);
};

class DamagedOtherEntry : public SaveGuard, public ::testing::WithParamInterface<DamagedEntryCase> {};

TEST_P(DamagedOtherEntry, is_warned_of_once_at_the_open_and_a_save_keeps_it_as_it_was) {
    const std::u16string source = savedPackage("source.krdd", {u"Stored"});
    const std::string part = krdd::OpcPackage::readFile(source).readPart("/coderData/velmark.xml");
    const std::u16string spec = folder.spec("damaged.krdd");
    const std::string entry = "notes/theirs.txt";
    std::string relationships = krdd_test::kRelsXml;
    const std::string hostType = fl::i18n::to_string(krdd_test::kRelType);
    // Swaps the relationship type so that the dictionary part itself is properly related and
    // opens; the damage is then confined to the other entry. If the type were not in the text,
    // replace() would throw std::out_of_range instead of building a wrong package.
    relationships.replace(relationships.find(hostType), hostType.size(),
                          fl::i18n::to_string(vd::kDictionaryPartRelationshipType));
    const std::string zip =
        krdd_test::withZipField(krdd_test::makeZip({{"[Content_Types].xml", krdd_test::kContentTypesXml},
                                                    {"_rels/.rels", relationships},
                                                    {"coderData/velmark.xml", part},
                                                    {entry, std::string(5000, 'n') + "end"}}),
                                entry, GetParam().localAt, GetParam().centralAt, GetParam().change);
    krdd_test::writeBytes(fl::i18n::to_string(spec), zip);

    // Created before the open, since the one warning expected is sent while the package is being
    // read.
    krsv::WarningRecorder recorder;
    const vd::Container ours = vd::api::getDictionary(spec);
    addClasses(ours, {u"Mine"});
    EXPECT_NO_THROW(vd::api::saveDictionaryToDisk(spec));
    // Edits and saves again without closing. This shows that our own first save counts as the
    // dictionary's new reading, so the second is not refused, and that the damaged entry is not
    // reported again.
    addClasses(vd::api::getDictionary(spec), {u"Later"});
    EXPECT_NO_THROW(vd::api::saveDictionaryToDisk(spec));
    ASSERT_EQ(recorder.warnings().size(), 1u) << "one warning for the open, none for the saves";
    const krsv::Warning& warning = recorder.warnings()[0];
    EXPECT_EQ(warning.id, (foundation::core::except::MessageId{"krdd:messages", "EntryDamagedKept"}));
    EXPECT_NE(warning.text.find(spec), std::u16string::npos) << "names the file";
    EXPECT_NE(warning.text.find(u"'notes/theirs.txt'"), std::u16string::npos) << "names the entry";

    // Compares the packed bytes, so the entry has to be carried over as stored. Unpacking and
    // packing it again would fail on the damage or hide it behind a fresh checksum.
    EXPECT_EQ(krdd_test::zipPackedBytesOf(fileBytes(spec), entry), krdd_test::zipPackedBytesOf(zip, entry));
    closePackage(spec);
    EXPECT_EQ(storageClassNames(vd::api::getDictionary(spec)),
              (std::vector<std::u16string>{u"Stored", u"Mine", u"Later"}));
}

// Both cases damage the same field in the local and the central header, so the two still agree
// with each other and only the content contradicts them. Flipping one bit gives a different
// checksum. The entry unpacks to 5003 bytes, so taking 10 off records 4993, and unpacking runs
// past that.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedOtherEntry,
                         ::testing::Values(DamagedEntryCase{"failing_its_checksum", 14, 16,
                                                            [](std::uint32_t crc) { return crc ^ 1u; }},
                                           DamagedEntryCase{"unpacking_past_its_recorded_size", 22, 24,
                                                            [](std::uint32_t size) { return size - 10; }}),
                         [](const auto& p) { return std::string(p.param.name); });

// The names of a generation of the crash test's dictionary.
std::vector<std::u16string> generation(char16_t prefix, int count) {
    // generation(u'O', 3) gives O0, O1 and O2. The digits are plain ASCII, so copying them one by
    // one into UTF-16 is exact. Different prefixes keep the two generations without a name in
    // common, so a mixture of them equals neither.
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        names.push_back(std::u16string(1, prefix) + std::u16string(n.begin(), n.end()));
    }
    return names;
}

TEST_F(SaveGuard, a_save_killed_at_any_moment_leaves_the_old_or_the_new_dictionary) {
    constexpr int kKills = 30;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kEntries = 500;  // a sanitizer build runs ten times slower; the bound stays well under a minute
#else
    constexpr int kEntries = 2000;
#endif
    const std::vector<std::u16string> olds = generation(u'O', kEntries), news = generation(u'N', kEntries);
    const std::u16string spec = savedPackage("crash.krdd", olds);
    // Both generations are made once, here; each child inherits them.
    lifecycle_test::Dictionary oldGeneration, newGeneration;
    addClasses(oldGeneration.container, olds);
    addClasses(newGeneration.container, news);

    // The child opens the package, puts the other generation in place of what it
    // read and saves; it tells the parent through the pipe when its save begins.
    bool holdsOld = true;
    // Returns the moment at which the save is about to begin and hands the child's pid back
    // through the reference. The child leaves through _exit() on every path, so it never returns
    // into the copied test.
    const auto spawn = [&](pid_t& pid) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            try {
                // The package has to be read before the record is replaced: the save is allowed
                // only for content that this process has seen.
                vd::api::getDictionary(spec);
                // Picks the generation that the file does not hold, so a save that completes
                // changes the content and check() can tell from the names whether it took effect.
                lifecycle_test::Dictionary& next = holdsOld ? newGeneration : oldGeneration;
                registry.setContainer(connectionTo(spec), next.model, next.container);
                const char go = 'g';
                if (::write(fds[1], &go, 1) != 1) ::_exit(2);
                vd::api::saveDictionaryToDisk(spec);
                ::_exit(0);
            } catch (...) {}
            ::_exit(1);
        }
        ::close(fds[1]);
        // Waits until the child is about to save. The parent has closed its own writing end, so if
        // the child dies before sending the byte, the read returns 0 and the check fails instead
        // of blocking for ever.
        char go = 0;
        EXPECT_EQ(::read(fds[0], &go, 1), 1);
        ::close(fds[0]);
        return std::chrono::steady_clock::now();
    };
    const auto check = [&](int round) {
        const std::vector<std::u16string> held = storageClassNames(vd::api::getDictionary(spec));
        // Closed so that the next round, whose child inherits this process's memory, reads the
        // package from disk again.
        closePackage(spec);
        EXPECT_TRUE(held == olds || held == news)
            << "after kill " << round << " the package holds " << held.size() << " entries of neither dictionary";
        // Keeps the flag in step with the file for the next spawn(): after a save that took effect
        // the other generation comes next, after one that did not the same one is tried again.
        holdsOld = held == olds;
    };

    // One save run to its end tells how long a save takes.
    pid_t pid = 0;
    const auto start = spawn(pid);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Measured from the child's signal until it has been reaped, so the time includes the end of
    // the process and is slightly longer than the save itself.
    const auto saveTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    check(-1);
    ASSERT_FALSE(holdsOld) << "the save run to its end wrote the new dictionary";

    // Kills go on until kKills of them have landed inside a save; a save that
    // ends first (a loaded machine runs it at another speed) makes the next
    // moment come earlier.
    std::mt19937 random(20240611u);
    // The range for a kill reaches a fifth beyond the measured time: a run of 100000 us gives
    // delays of up to 120000 us. The final steps of a save are thus covered even when it takes
    // somewhat longer than the measured one.
    long long latest = saveTime.count() + saveTime.count() / 5;
    int killedDuringSave = 0;
    // Bounded at 120 rounds, four for each kill wanted, so that a machine on which saves keep
    // ending first fails the count below instead of looping without end.
    for (int round = 0; killedDuringSave < kKills && round < 4 * kKills; ++round) {
        spawn(pid);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, latest)(random)));
        ::kill(pid, SIGKILL);
        // Until the child is reaped here its pid cannot be given to another process, so the kill
        // above cannot hit a stranger even when the child has already ended. Waiting also makes
        // sure that the child is gone before the file is checked.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The status names a signal only if the kill came before the child ended by itself.
        // Otherwise the round does not count and the range shrinks by a quarter, for example from
        // 120000 to 90000 us.
        if (WIFSIGNALED(status)) ++killedDuringSave;
        else latest = latest * 3 / 4;
        check(round);
    }
    EXPECT_EQ(killedDuringSave, kKills) << "kills landing inside a save of about " << saveTime.count() << " us";

    // The next save removes what the killed saves left beside the file.
    addClasses(vd::api::getDictionary(spec), {u"Later"});
    vd::api::saveDictionaryToDisk(spec);
    closePackage(spec);
    const std::filesystem::path file(fl::i18n::to_string(spec));
    // For this test the prefix is ".crash.krdd.tmp-".
    const std::string leftoverPrefix = "." + file.filename().string() + ".tmp-";
    // With position 0, rfind() looks for the prefix only at the very start of a name and returns 0
    // when it is there, so another result means that the entry is no leftover.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(leftoverPrefix, 0), 0u) << entry.path();
}

}  // namespace
