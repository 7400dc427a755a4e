// The clipboard: copy and cut into the clipboard dictionary, clear, and paste
// through the numeric environment's merge function, with rollback on failure.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard_fixture.hpp"
#include "krsv/feval.hpp"
#include "ozal/Binding.hpp"
#include "velmark/data/Clipboard.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"

namespace {

using namespace entries_test;
using namespace clipboard_test;
namespace ex = foundation::core::except;

// Has to be the id under which the registry keeps the clipboard, or the deletions below would miss
// it and content would leak from one test into the next.
constexpr const char16_t* kClipboardId = u"!%clipboard";

// Each test starts and ends with no clipboard: the registry makes a new,
// empty one on first use.
class ClipboardTest : public ::testing::Test {
protected:
    // Deleting at both ends guards this test against leftovers of others, and others against
    // leftovers of this one.
    void SetUp() override { vd::ModelRegistry::getInstance()->deleteModelInstance(kClipboardId); }
    void TearDown() override { vd::ModelRegistry::getInstance()->deleteModelInstance(kClipboardId); }

    // Asks the registry on each call instead of keeping a handle, so no test can hold on to the
    // clipboard of an earlier one.
    static vd::Container clipboard() { return vd::ModelRegistry::getInstance()->getClipboard(); }
    static vd::C_Definitions clipboardDefs() { return clipboard()->getCDefinitions(); }
    // A function class placed straight into the clipboard, as an earlier copy would.
    static vd::FunctionClass putInClipboard(const std::u16string& name) {
        // The entry is built in the clipboard's own model before it joins the definitions, so no
        // copy is involved and the returned handle is the held entry itself.
        const vd::FunctionClass entry = namedIn<vd::FunctionClass>(clipboard()->getModel(), name);
        clipboardDefs()->getFunctionClassesMutable().add(entry);
        return entry;
    }
    static vd::RuntimeEnvironment putRuntimeInClipboard() {
        const vd::RuntimeEnvironment runtime = namedIn<vd::RuntimeEnvironment>(clipboard()->getModel(), u"RTE");
        clipboard()->setRTEDefinition(runtime);
        return runtime;
    }
};

// A paste function that records its calls and runs `edit` on the target.
struct PasteRecorder {
    int calls = 0;
    std::vector<std::string> inputKinds;
    // Stays without a value unless a call arrives with exactly three inputs, so a wrong input
    // count also shows up as a missing mode.
    std::optional<std::u16string> mode;
    vd::Container seenClipboard;
    vd::Container seenTarget;
    // Starts at -1 so that a call asking for 0 outputs can be told from no call.
    int nargout = -1;
    // Optional: when unset, the function records the call and leaves the target alone.
    std::function<void(const vd::Container& target)> edit;

    // The installed function keeps a pointer to this recorder, so the recorder must outlive the
    // returned scope and must not be moved. Tests declare the recorder first, which makes the
    // scope go first. Since members are read at call time, edit may be set before or after
    // installing.
    krsv::ScopedFunction install() {
        return krsv::ScopedFunction(
            vd::Clipboard::kPasteFunction, [this](const std::vector<krsv::Value>& in, int nOut) {
                ++calls;
                nargout = nOut;
                for (const krsv::Value& v : in)
                    inputKinds.push_back(v.isObject() ? "object" : v.isText() ? "text" : "other");
                // Guards the three index accesses below; with another count, the seen handles keep
                // their former values.
                if (in.size() == 3) {
                    seenClipboard = containerOf(in[0]);
                    seenTarget = containerOf(in[1]);
                    mode = in[2].text();
                }
                // Runs after the recording, so an edit that throws still leaves the call count and
                // the inputs on record.
                if (edit) edit(seenTarget);
                return std::vector<krsv::Value>{};
            });
    }
    // Unwraps a script value step by step: object reference, then native model element, then
    // container. A value that is no such object, a null reference or an object without a native
    // element gives the empty handle, so a wrong input fails the comparison in the test instead of
    // crashing.
    static vd::Container containerOf(const krsv::Value& v) {
        const ozal::ObjectRef* object = v.objectAs<ozal::ObjectRef>();
        if (object == nullptr || !*object) return {};
        const auto* native = (*object)->nativeAs<qe::zero::ModelElement>();
        return native == nullptr ? vd::Container() : qe::zero::handle_cast<vd::Container>(*native);
    }
};

TEST_F(ClipboardTest, copy_of_an_empty_list_keeps_the_content_and_commits_nothing) {
    const vd::FunctionClass held = putInClipboard(u"Held");
    // Counting starts after the clipboard was filled, so the setup does not add to the number.
    const auto commits = countCommits(clipboard()->getModel());
    vd::Clipboard::copy({});
    EXPECT_EQ(commits->commits, 0);
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().contains(held));
}

TEST_F(ClipboardTest, copy_of_entries_without_copy_leaves_the_clipboard_definitions_empty) {
    putInClipboard(u"Held");
    Dictionary source;
    const vd::SoftwareComponentTemplate componentTemplate = source.add<vd::SoftwareComponentTemplate>(u"T");
    // The template has no copy, so nothing is added, but the list is not empty and the old content
    // still goes. Compare the empty list above, which keeps Held.
    vd::Clipboard::copy({componentTemplate});
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().empty());
    EXPECT_TRUE(clipboardDefs()->getSoftwareComponentTemplates().empty());
    EXPECT_TRUE(clipboard()->isEmpty());
    EXPECT_TRUE(source.defs()->getSoftwareComponentTemplates().contains(componentTemplate));
}

TEST_F(ClipboardTest, copy_keeps_the_clipboard_runtime_environment_when_the_list_brings_none) {
    // The runtime environment hangs on the container and not on the definitions, which is why
    // emptying the definitions leaves it in place.
    const vd::RuntimeEnvironment runtime = putRuntimeInClipboard();
    putInClipboard(u"Held");
    Dictionary source;
    vd::Clipboard::copy({source.add<vd::SoftwareComponentTemplate>(u"T")});
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().empty());
    EXPECT_EQ(clipboard()->getRTEDefinition(), runtime);
    // A runtime environment alone makes the clipboard count as non-empty, even with no entry in
    // its definitions.
    EXPECT_FALSE(clipboard()->isEmpty());
}

TEST_F(ClipboardTest, copy_puts_copies_of_the_entries_into_the_clipboard) {
    Dictionary source;
    const vd::StorageClass original = source.add<vd::StorageClass>(u"SC");
    vd::Clipboard::copy({original});
    const vd::CoderDataEntry copy = clipboardDefs()->findEntry(u"StorageClass", u"SC");
    ASSERT_TRUE(static_cast<bool>(copy));
    // The names are equal, so this shows that the clipboard got an element of its own and not the
    // source's entry.
    EXPECT_FALSE(copy == original);
    EXPECT_TRUE(source.defs()->getStorageClasses().contains(original));
}

TEST_F(ClipboardTest, second_copy_leaves_only_its_own_entries) {
    Dictionary source;
    const vd::StorageClass first = source.add<vd::StorageClass>(u"First");
    const vd::StorageClass second = source.add<vd::StorageClass>(u"Second");
    vd::Clipboard::copy({first});
    vd::Clipboard::copy({second});
    EXPECT_FALSE(static_cast<bool>(clipboardDefs()->findEntry(u"StorageClass", u"First")));
    EXPECT_TRUE(static_cast<bool>(clipboardDefs()->findEntry(u"StorageClass", u"Second")));
    // The size check catches leftovers under other names, which the two lookups above would miss.
    EXPECT_EQ(clipboardDefs()->getStorageClasses().size(), 1u);
}

TEST_F(ClipboardTest, copied_runtime_environment_replaces_the_clipboard_one_and_outlives_later_copies) {
    const vd::RuntimeEnvironment held = putRuntimeInClipboard();
    TimedDictionary source;
    vd::Clipboard::copy({source.runtime});
    const vd::RuntimeEnvironment copied = clipboard()->getRTEDefinition();
    ASSERT_TRUE(static_cast<bool>(copied));
    // The result must be neither the one held before nor the source's own, which leaves a fresh
    // copy.
    EXPECT_FALSE(copied == held);
    EXPECT_FALSE(copied == source.runtime);
    // This list brings a storage class and no runtime environment, so the definitions are replaced
    // while the copied runtime environment stays.
    vd::Clipboard::copy({source.add<vd::StorageClass>(u"SC")});
    EXPECT_EQ(clipboard()->getRTEDefinition(), copied);
}

TEST_F(ClipboardTest, clear_of_an_empty_clipboard_commits_nothing) {
    // Asking for the clipboard here also creates it, so its creation comes before the counting.
    const auto commits = countCommits(clipboard()->getModel());
    vd::Clipboard::clearClipboard();
    EXPECT_EQ(commits->commits, 0);
    EXPECT_TRUE(clipboard()->isEmpty());
}

TEST_F(ClipboardTest, clear_empties_the_definitions_and_keeps_a_runtime_environment) {
    putInClipboard(u"A");
    const vd::RuntimeEnvironment runtime = putRuntimeInClipboard();
    vd::Clipboard::clearClipboard();
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().empty());
    EXPECT_EQ(clipboard()->getRTEDefinition(), runtime);
}

TEST_F(ClipboardTest, clear_runs_while_a_runtime_environment_keeps_the_clipboard_non_empty) {
    // The display-name cache does not count for emptiness; clearing the
    // definitions empties it, so it shows whether the clear ran.
    const auto cacheRecord = [] {
        vd::DisplayNameInfo record;
        record.setUUID("00000000-0000-0000-0000-000000000001");
        record.setDisplayName(u"Shown");
        clipboard()->getDisplayNameCacheMutable().insert(record);
    };
    cacheRecord();
    vd::Clipboard::clearClipboard();
    // With the cache as sole content the clipboard counts as empty, the clear is skipped and the
    // cache survives.
    EXPECT_TRUE(clipboard()->hasDisplayNameCache());
    // Now the clipboard is non-empty, so the same call goes through and the cache disappears. The
    // two results together show that the emptiness check decides.
    putRuntimeInClipboard();
    vd::Clipboard::clearClipboard();
    EXPECT_FALSE(clipboard()->hasDisplayNameCache());
}

TEST_F(ClipboardTest, cut_of_an_empty_list_changes_nothing) {
    const vd::FunctionClass held = putInClipboard(u"Held");
    const auto commits = countCommits(clipboard()->getModel());
    vd::Clipboard::cut({});
    EXPECT_EQ(commits->commits, 0);
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().contains(held));
}

TEST_F(ClipboardTest, cut_removes_the_entries_in_one_transaction_of_the_first_entry_model) {
    TimedDictionary d;
    const vd::SoftwareComponentTemplate componentTemplate = d.add<vd::SoftwareComponentTemplate>(u"Tpl");
    const auto commits = countCommits(d.model);
    // The timer is removed and the template, which a cut does not take out, stays without an
    // error. The whole list makes a single commit.
    vd::Clipboard::cut({d.timer, componentTemplate});
    EXPECT_FALSE(d.holdsTimer());
    EXPECT_TRUE(d.defs()->getSoftwareComponentTemplates().contains(componentTemplate));
    EXPECT_EQ(commits->commits, 1);
}

// A dictionary read from a file may hold two entries of one name: a cut takes
// out only the entry it was given.
TEST_F(ClipboardTest, cut_removes_the_given_entry_and_keeps_others_of_its_name) {
    TimedDictionary d;
    const vd::TimerService twin = namedIn<vd::TimerService>(d.model, u"Tick");
    d.runtime->getTimerServicesMutable().add(twin);
    const vd::StorageClass storage = d.add<vd::StorageClass>(u"S");
    const vd::StorageClass storageTwin = d.add<vd::StorageClass>(u"S");
    const vd::MemorySection section = d.add<vd::MemorySection>(u"M");
    const vd::MemorySection sectionTwin = d.add<vd::MemorySection>(u"M");
    const vd::FunctionClass function = d.add<vd::FunctionClass>(u"F");
    const vd::FunctionClass functionTwin = d.add<vd::FunctionClass>(u"F");
    // The picks alternate between the entry added first (timer, section) and the one added second
    // (storage class, function class). Removal by name that took the first or the last match would
    // therefore fail for some kind.
    vd::Clipboard::cut({d.timer, storageTwin, section, functionTwin});
    EXPECT_FALSE(d.holdsTimer());
    EXPECT_TRUE(d.runtime->getTimerServices().contains(twin));
    // Comparing the snapshot with a one-element list checks both that one entry is left and which
    // one it is.
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), (std::vector<qe::zero::ModelElement>{storage}));
    EXPECT_EQ(d.defs()->getMemorySections().snapshot(), (std::vector<qe::zero::ModelElement>{sectionTwin}));
    EXPECT_EQ(d.defs()->getFunctionClasses().snapshot(), (std::vector<qe::zero::ModelElement>{function}));
    EXPECT_EQ(d.container->getRTEDefinition(), d.runtime);
}

TEST_F(ClipboardTest, cut_failing_on_a_later_entry_rolls_back_the_earlier_removals) {
    TimedDictionary first;
    TimedDictionary frozen;
    // Changes to this model are refused as long as the freezer lives. It is declared after the
    // dictionary and so is released before it.
    const std::unique_ptr<qe::zero::Model::Freezer> freezer = frozen.model->freeze();
    const auto commits = countCommits(first.model);
    // The frozen timer comes second, so a removal of the first timer would already have happened
    // and must be undone. The test asks for some exception, not a given message.
    EXPECT_ANY_THROW(vd::Clipboard::cut({first.timer, frozen.timer}));
    EXPECT_TRUE(first.holdsTimer());
    EXPECT_TRUE(frozen.holdsTimer());
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(ClipboardTest, cut_refused_by_a_shipping_storage_class_keeps_the_earlier_entry_in_its_dictionary) {
    Dictionary plain;
    Dictionary shipping;
    // This context is what makes the dictionary refuse the removal; the plain dictionary has none
    // set here and would give up its entry.
    shipping.container->setContext("shipping_dictionary");
    const vd::StorageClass kept = plain.add<vd::StorageClass>(u"A");
    const vd::StorageClass guarded = shipping.add<vd::StorageClass>(u"B");
    const auto commits = countCommits(plain.model);
    EXPECT_EQ(refusalOf([&] { vd::Clipboard::cut({kept, guarded}); }), data("CannotDeleteLegacyCoderData"));
    EXPECT_EQ(plain.defs()->findEntry(u"StorageClass", u"A"), kept);
    EXPECT_EQ(shipping.defs()->findEntry(u"StorageClass", u"B"), guarded);
    // The counter is on the plain model, that of the first entry: the removal of A must not be
    // committed and then reversed, it must not be committed at all.
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(ClipboardTest, cut_refusal_keeps_the_earlier_clipboard_content) {
    const vd::FunctionClass held = putInClipboard(u"Held");
    Dictionary plain;
    const vd::StorageClass kept = plain.add<vd::StorageClass>(u"A");
    Dictionary shipping;
    shipping.container->setContext("shipping_dictionary");
    const vd::StorageClass guarded = shipping.add<vd::StorageClass>(u"B");
    TimedDictionary frozen;
    const std::unique_ptr<qe::zero::Model::Freezer> freezer = frozen.model->freeze();
    // Two ways to fail after a removable first entry: a refusal by the shipping dictionary and a
    // frozen model. Both lists start with the same entry, so the second round also relies on the
    // first having put it back.
    const std::vector<std::vector<vd::CoderDataNamedEntry>> refused{{kept, guarded}, {kept, frozen.timer}};
    for (const auto& entries : refused) {
        EXPECT_ANY_THROW(vd::Clipboard::cut(entries));
        // Held must be the same element as before, not an equal one rebuilt after the failure.
        EXPECT_EQ(clipboardDefs()->getFunctionClasses().snapshot(), (std::vector<qe::zero::ModelElement>{held}));
        // No copy of A may stay behind either, so the refused cut leaves neither half of its work
        // in the clipboard.
        EXPECT_TRUE(clipboardDefs()->getStorageClasses().empty());
        EXPECT_TRUE(clipboardDefs()->getSoftwareComponentTemplates().empty());
        EXPECT_TRUE(plain.defs()->getStorageClasses().contains(kept));
    }
}

TEST_F(ClipboardTest, cut_refusal_restores_the_entries_of_every_dictionary_of_the_list) {
    Dictionary first;
    Dictionary second;
    Dictionary shipping;
    shipping.container->setContext("shipping_dictionary");
    const vd::StorageClass a = first.add<vd::StorageClass>(u"A");
    const vd::StorageClass b = second.add<vd::StorageClass>(u"B");
    const vd::StorageClass c = second.add<vd::StorageClass>(u"C");
    const vd::StorageClass guarded = shipping.add<vd::StorageClass>(u"G");
    // The list spans three dictionaries, and B and C belong to neither the first entry's model nor
    // the refusing one. Rolling back just the model of the first entry would lose them, so their
    // dictionary has to be restored as well.
    EXPECT_EQ(refusalOf([&] { vd::Clipboard::cut({a, b, c, guarded}); }), data("CannotDeleteLegacyCoderData"));
    EXPECT_EQ(first.defs()->findEntry(u"StorageClass", u"A"), a);
    EXPECT_EQ(second.defs()->findEntry(u"StorageClass", u"B"), b);
    EXPECT_EQ(second.defs()->findEntry(u"StorageClass", u"C"), c);
    EXPECT_EQ(shipping.defs()->findEntry(u"StorageClass", u"G"), guarded);
}

TEST_F(ClipboardTest, cut_refuses_an_empty_first_entry_before_changing_anything) {
    const vd::FunctionClass held = putInClipboard(u"Held");
    TimedDictionary d;
    EXPECT_EQ(refusalOf([&] {
                  // The first entry supplies the model for the transaction, so an empty handle
                  // there leaves nothing to open it on. The valid timer behind it must not be cut.
                  vd::Clipboard::cut({vd::CoderDataNamedEntry(), d.timer});
              }),
              (Refusal{"qe0:messages:InvalidValue", {}}));
    EXPECT_TRUE(d.holdsTimer());
    EXPECT_TRUE(clipboardDefs()->getFunctionClasses().contains(held));
}

TEST_F(ClipboardTest, paste_of_an_empty_clipboard_calls_nothing_and_commits_nothing) {
    PasteRecorder recorder;
    const krsv::ScopedFunction scope = recorder.install();
    Dictionary target;
    const auto commits = countCommits(target.model);
    // Nothing was put into the clipboard after SetUp, so the paste returns before it calls the
    // function or opens a commit on the target.
    vd::Clipboard::paste(target.container);
    EXPECT_EQ(recorder.calls, 0);
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(ClipboardTest, paste_hands_clipboard_target_and_mode_to_the_merge_function_in_one_commit) {
    putInClipboard(u"Held");
    Dictionary target;
    PasteRecorder recorder;
    // The edit creates an entry in the target during the call, which gives the commit count below
    // something to measure.
    recorder.edit = [](const vd::Container& c) { c->getCDefinitions()->create(u"FunctionClass", u"Pasted"); };
    const krsv::ScopedFunction scope = recorder.install();
    const auto commits = countCommits(target.model);
    vd::Clipboard::paste(target.container);
    EXPECT_EQ(recorder.calls, 1);
    // The merge function works by changing the target, so the paste asks it for no output.
    EXPECT_EQ(recorder.nargout, 0);
    EXPECT_EQ(recorder.inputKinds, (std::vector<std::string>{"object", "object", "text"}));
    EXPECT_EQ(recorder.mode, std::u16string(u"paste"));
    EXPECT_EQ(recorder.seenClipboard, clipboard());
    EXPECT_EQ(recorder.seenTarget, target.container);
    EXPECT_TRUE(static_cast<bool>(target.defs()->findEntry(u"FunctionClass", u"Pasted")));
    // One commit in spite of the edit made inside the merge function: that change joins the
    // transaction of the paste and adds none of its own.
    EXPECT_EQ(commits->commits, 1);
}

TEST_F(ClipboardTest, paste_failure_rolls_the_target_back_and_throws_the_reported_message) {
    putInClipboard(u"Held");
    Dictionary target;
    PasteRecorder recorder;
    recorder.edit = [](const vd::Container& c) {
        // The entry is created before the throw, so the rollback has a real change to undo;
        // throwing first would prove nothing.
        c->getCDefinitions()->create(u"FunctionClass", u"Partial");
        ex::throwMessage(CorvennaCoderApp::data::DuplicateName(u"Partial"));
    };
    const krsv::ScopedFunction scope = recorder.install();
    const auto commits = countCommits(target.model);
    // The message must come through the function call with its id and its argument, Partial, and
    // not wrapped in a general error.
    EXPECT_EQ(refusalOf([&] { vd::Clipboard::paste(target.container); }), data("DuplicateName", {u"Partial"}));
    EXPECT_FALSE(static_cast<bool>(target.defs()->findEntry(u"FunctionClass", u"Partial")));
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(ClipboardTest, paste_without_merge_function_reports_it_undefined_and_changes_nothing) {
    // With a merge function present the paste would succeed and the expected error could not
    // occur, so the test is skipped.
    if (krsv::isFunctionInstalled(vd::Clipboard::kPasteFunction)) GTEST_SKIP() << "a merge function is installed";
    // The clipboard needs content, or the paste would return early and the missing function would
    // go unnoticed.
    putInClipboard(u"Held");
    Dictionary target;
    const auto commits = countCommits(target.model);
    EXPECT_EQ(
        refusalOf([&] { vd::Clipboard::paste(target.container); }),
        (Refusal{"Quillon:services:UndefinedFunction", {u"coder.internal.CoderDataStaticAPI.Utils.copyDictionary"}}));
    EXPECT_EQ(commits->commits, 0);
}

TEST_F(ClipboardTest, paste_bindings_hold_the_containers_only_for_the_call) {
    putInClipboard(u"Held");
    Dictionary target;
    const ozal::ClassName containerClass = ozal::ClassName::intern("velmark.data.Container");
    PasteRecorder recorder;
    bool boundDuringCall = false;
    recorder.edit = [&](const vd::Container& c) {
        // Looks up the binding from inside the merge function, the one moment when the target's
        // script object has to exist.
        boundDuringCall = ozal::BindingRegistry::getInstance().findBoundObject(c.impl(), containerClass) != nullptr;
    };
    const krsv::ScopedFunction scope = recorder.install();
    vd::Clipboard::paste(target.container);
    // Drops the recorder's own handles first, so that what they refer to has no part in the lookup
    // below.
    recorder.seenClipboard = vd::Container();
    recorder.seenTarget = vd::Container();
    EXPECT_TRUE(boundDuringCall);
    // The target itself is still alive here, so a null result means that the binding has ended and
    // not that the container is gone.
    EXPECT_EQ(ozal::BindingRegistry::getInstance().findBoundObject(target.container.impl(), containerClass), nullptr);
}

TEST_F(ClipboardTest, clipboard_holding_only_a_runtime_environment_is_pasted) {
    // No entry goes into the definitions: the runtime environment alone must be enough for the
    // paste to call the merge function.
    putRuntimeInClipboard();
    Dictionary target;
    PasteRecorder recorder;
    const krsv::ScopedFunction scope = recorder.install();
    vd::Clipboard::paste(target.container);
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(ClipboardTest, paste_into_an_empty_target_is_refused_without_a_call) {
    // Content is needed so that the empty target is what gets refused, and the case is not mixed
    // up with the quiet return for an empty clipboard.
    putInClipboard(u"Held");
    PasteRecorder recorder;
    const krsv::ScopedFunction scope = recorder.install();
    EXPECT_EQ(refusalOf([&] { vd::Clipboard::paste(vd::Container()); }), (Refusal{"qe0:messages:InvalidValue", {}}));
    // The refusal comes before the merge function is reached, so it is not handed an empty target.
    EXPECT_EQ(recorder.calls, 0);
}

}  // namespace
