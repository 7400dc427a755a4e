// Several threads at once, each opening, editing, saving, closing and opening
// again its own dictionary, while the process-wide tables (registries,
// catalogs, feature map, element memory) serve them all.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "fl/except.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "ozal/Binding.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"
#include "velmark/data/feature.hpp"

namespace {

namespace vd = velmark::data;
using lifecycle_test::storageClassNames;
using lifecycle_test::TempFolder;

// The start gate in onThreads waits for exactly this many arrivals, so the number of threads
// started and the number awaited must stay the same constant.
constexpr int kThreads = 4;

// Runs body(t) on kThreads threads at once (they start together) and returns
// what each reported ("" for none).
template <class Body>
std::vector<std::string> onThreads(Body body) {
    // One slot per thread, made before the first thread starts: each thread writes its own
    // element, so no lock is needed and the vector never reallocates under a writer.
    std::vector<std::string> faults(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the thread runs. The other locals are
        // captured by reference, which holds because the joins below come before they go out of
        // scope.
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            // An exception that leaves a thread's function ends the whole process through
            // std::terminate, so a failure is turned into text here and reported like a returned
            // fault.
            try {
                faults[static_cast<std::size_t>(t)] = body(t);
            } catch (const foundation::core::except::IMsgIDException& e) {
                // Reports the message key, which names the refusal more exactly than the general
                // handler's what() text.
                faults[static_cast<std::size_t>(t)] = "message " + e.getMessageId().key;
            } catch (const std::exception& e) {
                faults[static_cast<std::size_t>(t)] = e.what();
            }
        });
    }
    // Joining also orders the threads' writes to faults before the caller's reads.
    for (std::thread& th : threads) th.join();
    return faults;
}

// Widens char by char, which is right for ASCII only. The names built in these tests are ASCII;
// UTF-8 text would come out as one wrong unit per byte.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Turns a reported diagnostic into an exception, so that a failed close on a thread reaches
// onThreads and becomes that thread's fault.
void close(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
    if (diag.hasAny()) throw std::runtime_error("closing reported a failure");
}

// The fixture's folder is shared by the threads of a test, so each file name must carry the thread
// number to keep the dictionaries apart.
class ConcurrentDictionaries : public ::testing::Test {
protected:
    // The shipping dictionaries load at the first registry use, on this thread.
    ConcurrentDictionaries() { static_cast<void>(vd::Container::metaClass()), vd::ModelRegistry::getInstance(); }
    TempFolder folder;
};

// Every round opens what the round before saved, so the names add up: a thread expects none in
// round 0, 40 in round 1, 80 in round 2 and 120 at the final reopening.
TEST_F(ConcurrentDictionaries, threads_open_edit_save_close_and_reopen_their_own_dictionaries) {
    constexpr int kRounds = 3, kClasses = 40;
    std::vector<std::u16string> specs;
    for (int t = 0; t < kThreads; ++t) {
        specs.push_back(folder.spec("thread" + std::to_string(t) + ".krdd"));
        // A package without parts, to open as a new dictionary.
        krdd::KrDDPackager::writeString(specs.back(), lifecycle_test::kPart, lifecycle_test::kTestRelType,
                                        lifecycle_test::kContentType, u"");
    }
    const auto faults = onThreads([&](int t) -> std::string {
        const std::u16string& spec = specs[static_cast<std::size_t>(t)];
        // Lives across the rounds, in the order of the additions. The comparisons are of whole
        // vectors, so a changed order fails as well as a lost or foreign name.
        std::vector<std::u16string> expected;
        for (int round = 0; round < kRounds; ++round) {
            const vd::Container c = vd::api::getDictionary(spec);
            if (storageClassNames(c) != expected)
                return "round " + std::to_string(round) + " opened another dictionary";
            {
                // The block ends the transaction's scope before the dictionary is saved and
                // closed; the save must come after the commit to hold this round's classes.
                qe::zero::Transaction tx = c->getModel()->beginTransaction(true);
                for (int i = 0; i < kClasses; ++i) {
                    const vd::StorageClass sc = vd::StorageClass::create(c->getModel());
                    c->getCDefinitions()->getStorageClassesMutable().add(sc);
                    // Thread 2 in round 1 names its sixth class T2R1C5. No two threads or rounds
                    // share a name, so a class that landed in another thread's dictionary shows up
                    // as a mismatch.
                    const std::u16string name =
                        u16("T" + std::to_string(t) + "R" + std::to_string(round) + "C" + std::to_string(i));
                    sc->setName(name);
                    expected.push_back(name);
                }
                tx.commit();
            }
            // Reads the process-wide feature map while other threads open and save; a negative
            // value is taken to mean that the entry is gone.
            if (vd::feature::getFeature("BuiltinMultiInstance") < 0) return "feature map lost an entry";
            vd::api::saveDictionaryToDisk(spec);
            close(spec);
            // The handle c is still in scope here, so the registry entry has to go with the close
            // itself and not with the release of the last handle.
            if (vd::ModelRegistry::getInstance()->hasModelInstance(spec)) return "closed dictionary still registered";
        }
        const vd::Container reopened = vd::api::getDictionary(spec);
        const bool same = storageClassNames(reopened) == expected;
        close(spec);
        return same ? "" : "the saved dictionary differs from the edited one";
    });
    // The faults are checked after the joins, on the test's own thread, so a failure is reported
    // with the number of the thread it belongs to.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

// Parts of a few megabytes: each thread's open reads its text into the model
// while the text is unpacked and decoded on threads of their own.
TEST_F(ConcurrentDictionaries, large_dictionaries_open_on_several_threads_at_once_as_they_were_saved) {
    constexpr int kClasses = 2500;
    const auto faults = onThreads([&](int t) -> std::string {
        // Unlike in the test above, each thread also writes its own starting package, so the
        // packager is used by several threads at once too.
        const std::u16string spec = folder.spec("large" + std::to_string(t) + ".krdd");
        krdd::KrDDPackager::writeString(spec, lifecycle_test::kPart, lifecycle_test::kTestRelType,
                                        lifecycle_test::kContentType, u"");
        std::vector<std::u16string> expected;
        {
            const vd::Container c = vd::api::getDictionary(spec);
            qe::zero::Transaction tx = c->getModel()->beginTransaction(true);
            for (int i = 0; i < kClasses; ++i) {
                const vd::StorageClass sc = vd::StorageClass::create(c->getModel());
                c->getCDefinitions()->getStorageClassesMutable().add(sc);
                // The name is stored first and then set from expected.back(), so the list and the
                // model cannot drift apart.
                expected.push_back(u16("T" + std::to_string(t) + "C" + std::to_string(i)));
                sc->setName(expected.back());
                sc->setDescription(u"a storage class of thread " + u16(std::to_string(t)));
            }
            tx.commit();
            vd::api::saveDictionaryToDisk(spec);
            // Closing happens while the committed transaction and the handle are still in scope;
            // both are gone at the end of the block, before the dictionary is opened again.
            close(spec);
        }
        const vd::Container reopened = vd::api::getDictionary(spec);
        const bool same = storageClassNames(reopened) == expected;
        close(spec);
        return same ? "" : "the reopened dictionary differs from the saved one";
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

TEST_F(ConcurrentDictionaries, refusals_on_several_threads_each_carry_their_own_message) {
    // A missing file is refused on every thread with its own file named.
    const auto faults = onThreads([&](int t) -> std::string {
        const std::u16string spec = folder.spec("missing" + std::to_string(t) + ".krdd");
        // Repeating the refusal shows that a failed open leaves nothing behind that would let a
        // later one succeed, and gives the threads more chance to overlap: 80 refusals in all.
        for (int round = 0; round < 20; ++round) {
            try {
                vd::api::getDictionary(spec);
                return "a missing file was opened";
            } catch (const foundation::core::except::IMsgIDException& e) {
                // One matching argument is enough, as its position does not matter here. A message
                // mixed up between threads would carry another thread's number in the file name
                // and match none.
                bool named = false;
                for (const auto& a : e.getArguments()) named = named || velmark_test::argumentText(a) == spec;
                if (!named) return "the message names another file";
                if (e.getMessageText().empty()) return "the message has no text";
            }
        }
        return "";
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

TEST_F(ConcurrentDictionaries, feature_values_set_on_threads_are_read_whole) {
    // The feature map belongs to the process and outlives this test, so the value is kept and put
    // back after the threads have ended.
    const int before = vd::feature::getFeature("SDPUI");
    const auto faults = onThreads([&](int t) -> std::string {
        for (int i = 0; i < 200; ++i) {
            // Thread t writes t * 1000 to t * 1000 + 199. A read may rightly see another thread's
            // value, so only the pattern is checked: 2150 leaves 150 and passes, while 1700 leaves
            // 700, which no thread wrote.
            vd::feature::setFeature("SDPUI", t * 1000 + i);
            const int seen = vd::feature::getFeature("SDPUI");
            if (seen < 0 || seen % 1000 >= 200) return "a torn feature value";
        }
        return "";
    });
    vd::feature::setFeature("SDPUI", before);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

TEST_F(ConcurrentDictionaries, registries_serve_several_threads_at_once) {
    // Bindings, class names, meta-classes and the registry's own records, each
    // thread with its own objects.
    std::vector<std::vector<int>> natives(kThreads, std::vector<int>(100));
    // Taken before the threads start, as the reference that each of them compares its own view
    // with.
    const vd::Container shipping = vd::api::getCachedInstance(u"CorvennaBuiltin");
    ASSERT_TRUE(shipping) << "the shipping dictionaries are loaded";
    const std::vector<std::u16string> shipped = storageClassNames(shipping);
    // Without this, two empty lists would compare equal and the check on the threads would prove
    // nothing.
    ASSERT_FALSE(shipped.empty());
    const auto faults = onThreads([&](int t) -> std::string {
        // The shipping dictionaries are shared by every thread, read only.
        if (storageClassNames(vd::api::getCachedInstance(u"CorvennaBuiltin")) != shipped)
            return "a shipping dictionary changed";
        auto& bindings = ozal::BindingRegistry::getInstance();
        auto& records = *vd::ModelRegistry::getInstance();
        for (int i = 0; i < 100; ++i) {
            // Seven names for a hundred passes, the same on every thread, so the threads keep
            // interning names that others are interning too: pass 9 uses Class2.
            const ozal::ClassName name = ozal::ClassName::intern("concurrency.Class" + std::to_string(i % 7));
            // Only the address serves, as a key that no other thread or pass has; natives is never
            // resized, so the addresses stay valid and distinct.
            const void* identity = &natives[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            // The bound value tells its owner: thread 3 in pass 42 binds 3042. Passes stay below
            // 1000, so no two threads bind the same number.
            const ozal::ObjectRef bound = bindings.getBoundObject(identity, name, std::any(t * 1000 + i));
            if (*bound->nativeAs<int>() != t * 1000 + i) return "a binding holds another thread's object";
            if (bindings.findBoundObject(identity, name) != bound) return "a binding was lost";
            if (name.text() != "concurrency.Class" + std::to_string(i % 7)) return "a class name changed";
            if (vd::Container::metaClass()->getName().empty()) return "the container's meta-class lost its name";
            // The name is the same in every pass of a thread, so each pass caches a new dictionary
            // under the name that the pass before cleared.
            const std::u16string cached = u16("concurrency" + std::to_string(t));
            lifecycle_test::Dictionary d;
            vd::api::cacheInstance(cached, d.container);
            if (vd::api::getCachedInstance(cached) != d.container) return "a cached dictionary was lost";
            vd::api::clearPackageInCache(cached);
            // The cache calls take the bare name, whereas the registry is asked for it with a
            // leading '!'.
            if (records.hasModelInstance(u"!" + cached)) return "a cleared dictionary is still cached";
        }
        return "";
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[static_cast<std::size_t>(t)], "") << "thread " << t;
}

}  // namespace
