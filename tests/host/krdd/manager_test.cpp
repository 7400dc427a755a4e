// The data-dictionary manager: connections, custom parts, dirty flags,
// saving, closing, references and the events it sends.

#include <gtest/gtest.h>

#include <stdexcept>

#include "fl/messages.hpp"
#include "krdd/AtomicFile.hpp"
#include "krdd/KrDDCustomPart.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PackageReferences.hpp"
#include "krdd_test_support.hpp"

using krdd::DDConnection;
using krdd::KrDDPackager;
using krdiag::util::diagnostics;
using namespace krdd_test;

namespace {

// Records every event as one line, and can be told to throw from one slot.
class RecordingHandler : public krdd::DDMgrEventHandler {
public:
    // The log is borrowed and must outlive the handler. Several handlers may share one vector, and
    // the tag then tells their lines apart: with tag "1:" an opening of h1.krdd is noted as
    // "1:open h1.krdd".
    explicit RecordingHandler(std::vector<std::string>* log, std::string tag = "")
        : m_log(log), m_tag(std::move(tag)) {}
    // Matched against the bare event word, without the tag, for example "check" or "preSave". Left
    // empty it matches no event, since every slot passes a non-empty word.
    std::string throwOn;

    void notifyDictionaryPreClose(const std::u16string& s) override { note("preClose", s); }
    void notifyDictionaryPreSave(const std::u16string& s) override { note("preSave", s); }
    void notifyDictionaryPostSave(const std::u16string& s) override { note("postSave", s); }
    void notifyDictionaryReferenceAdded(const std::u16string& a, const std::u16string& b) override {
        note("added", a, b);
    }
    void notifyDictionaryReferenceRemoved(const std::u16string& a, const std::u16string& b) override {
        note("removed", a, b);
    }
    void notifyDictionaryPostClose(const std::u16string& s) override { note("postClose", s); }
    void notifyDictionaryOpen(const std::u16string& s) override { note("open", s); }
    void checkOneDictionaryPerClosure(const std::u16string& a, const std::u16string& b) override {
        note("check", a, b);
    }
    void loadDictionaryOfFile(const std::u16string& a, const std::u16string& b) override { note("load", a, b); }
    // The flag becomes one of two words, so a test can see, or throw on, the change to dirty apart
    // from the change to clean.
    void notifyDictionaryDirtyStateChanged(const std::u16string& s, bool dirty) override {
        note(dirty ? "dirty" : "clean", s);
    }

private:
    // Keeps only the file names, so the expected lines do not depend on the temporary folder. The
    // line is pushed before the throw, so an event that a handler refuses still shows up in the
    // log.
    void note(const std::string& what, const std::u16string& a, const std::u16string& b = u"") {
        std::string line = m_tag + what + " " + fs::path(fl::i18n::to_string(a)).filename().string();
        if (!b.empty()) line += " " + fs::path(fl::i18n::to_string(b)).filename().string();
        m_log->push_back(line);
        // The same message is thrown whichever event was chosen. Tests recognise it by its own key
        // and so can tell a handler's refusal from the manager's own reports.
        if (what == throwOn)
            foundation::core::except::throwMessage(CorvennaCoderApp::data::OneDictionaryPerClosure(a, b));
    }
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// Ties the registration to a scope. Declare it after the handler, so that it is destroyed first
// and the manager lets go of the handler while that still exists. As locals end before TearDown,
// the closing of packages there is not recorded.
struct AddedHandler {
    explicit AddedHandler(krdd::DDMgrEventHandler* h) : handler(h) { krdd::theKRDDMgr()->addEventHandler(h); }
    ~AddedHandler() { krdd::theKRDDMgr()->removeEventHandler(handler); }
    krdd::DDMgrEventHandler* handler;
};

// A custom part that keeps one text and its own dirty flag, and logs its calls.
class TextPart : public krdd::KrDDCustomPart {
public:
    TextPart(std::u16string spec, std::u16string name, std::vector<std::string>* log)
        : KrDDCustomPart(std::move(spec)), m_name(std::move(name)), m_log(log) {}
    std::u16string text = u"<text/>";
    // Separate from the marks kept on the connection: setPartDirty on a connection does not touch
    // this by itself. A save has to take a part when either of the two says dirty.
    bool ownDirty = false;
    bool failSave = false;
    bool failClose = false;

    std::u16string partName() const override { return m_name; }
    std::u16string relationshipType() const override { return u"urn:krdd-test:text"; }
    std::u16string contentType() const override { return u"application/xml"; }
    // Logs before it may fail, so an attempted save is visible even when it throws.
    void doSave() override {
        log("save");
        // A plain exception without a message key; the manager is expected to report it as
        // CustomPartFailed instead of letting it out of save.
        if (failSave) throw std::runtime_error("disk full of opinions");
        KrDDPackager::writeString(fileSpec(), partName(), relationshipType(), contentType(), text);
    }
    void doLoad() override {
        log("load");
        KrDDPackager::readString(fileSpec(), partName(), relationshipType(), contentType(), text);
    }
    void doExport(const std::u16string& target, const std::u16string&) override {
        KrDDPackager::writeString(target, partName(), relationshipType(), contentType(), text);
    }
    // Replaces the base's handling, which keeps the state on the connection, so that the log shows
    // when the manager marks a part clean.
    void setDirty(bool dirty) override {
        log(dirty ? "setDirty(true)" : "setDirty(false)");
        ownDirty = dirty;
    }
    bool isDirty() const override { return ownDirty; }
    // The argument tells why the part is let go: true when its whole package closes, false when
    // another part takes its name while the package stays open.
    void doClose(bool packageCloses) override {
        log(packageCloses ? "close(true)" : "close(false)");
        if (failClose) throw std::runtime_error("refuses to close");
    }

private:
    void log(const std::string& what) const { m_log->push_back(fl::i18n::to_string(m_name) + " " + what); }
    std::u16string m_name;
    std::vector<std::string>* m_log;
};

// A custom part that keeps the base's dirty handling.
class BasePart : public krdd::KrDDCustomPart {
public:
    using KrDDCustomPart::KrDDCustomPart;
    // One entry per load, holding the dirty state at that moment. It shows whether a revert loads
    // before or after it clears the flag.
    std::vector<bool> dirtyWhenLoaded;
    std::u16string partName() const override { return u"/base.xml"; }
    std::u16string relationshipType() const override { return u"urn:krdd-test:base"; }
    std::u16string contentType() const override { return u"application/xml"; }
    void doSave() override {}
    void doLoad() override { dirtyWhenLoaded.push_back(isDirty()); }
    void doExport(const std::u16string&, const std::u16string&) override {}
};

// Each test gets a new fixture, but the manager is one object for the whole process. Packages left
// open would therefore carry over into the next test, so open() notes every spec for TearDown to
// close.
class Manager : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so parts closed here can still write to log and the
    // folder still exists. Closing a package that a test has already closed, or opened twice, does
    // nothing the second time.
    void TearDown() override {
        diagnostics ignored;
        for (const auto& spec : m_opened) krdd::theKRDDMgr()->closeDD(spec, ignored);
    }
    // A package file made on disk and connected to.
    DDConnection open(const std::string& name) {
        const std::u16string spec = folder.spec(name);
        // Creates the package only when the file is absent, so opening the same name again in a
        // test keeps what was saved there.
        if (!fs::exists(folder.file(name))) KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"");
        diagnostics diag;
        DDConnection c = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
        EXPECT_FALSE(diag.hasAny()) << name;
        m_opened.push_back(spec);
        return c;
    }
    // Registers a part whose calls go to the fixture's log. The part takes its spec from the
    // connection, so its saves go to the package it is registered with. The caller shares
    // ownership; a test that wants to see the manager let go must keep only a weak pointer.
    std::shared_ptr<TextPart> part(const DDConnection& c, const std::u16string& name) {
        auto p = std::make_shared<TextPart>(c.filespec(), name, &log);
        diagnostics diag;
        c.registerCustomPart(p, diag);
        EXPECT_FALSE(diag.hasAny());
        return p;
    }
    // Reads a TextPart's text back through the packager, not from the part object, so it shows
    // what was stored. The relationship and content types must match those of TextPart. The result
    // is empty when the package holds no such part.
    std::u16string partText(const std::string& file, const std::u16string& name) {
        std::u16string out;
        KrDDPackager::readString(folder.spec(file), name, u"urn:krdd-test:text", u"application/xml", out);
        return out;
    }

    TempFolder folder;
    std::vector<std::string> log;
    std::vector<std::u16string> m_opened;
};

}  // namespace

TEST_F(Manager, connecting_to_a_missing_or_unusable_file_reports_it_and_gives_an_empty_connection) {
    struct Case {
        std::u16string spec;
        const char* key;
    };
    writeBytes(folder.file("junk.krdd"), "definitely not a package file, just a line of text");
    // Four ways to fail: no file, a file that is no ZIP archive, an empty spec, and a lone high
    // surrogate. The last is not valid UTF-16, so it names no file.
    const std::vector<Case> cases = {{folder.spec("missing.krdd"), "PackageNotFound"},
                                     {folder.spec("junk.krdd"), "PackageNotZip"},
                                     {u"", "InvalidFileSpec"},
                                     {std::u16string(1, u'\xD800'), "InvalidFileSpec"}};
    for (const Case& c : cases) {
        diagnostics diag;
        const DDConnection connection = krdd::theKRDDMgr()->connectToDD(c.spec, 0, diag);
        EXPECT_FALSE(connection);
        EXPECT_EQ(connection.filespec(), u"");
        // Exactly one report per failure, and the failed attempt must not leave the spec counted
        // as open.
        EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{key(c.key)});
        EXPECT_FALSE(krdd::theKRDDMgr()->isOpen(c.spec));
    }
}

TEST_F(Manager, connections_to_one_file_share_one_open_package_under_its_normal_spec) {
    // The folder has to exist for "sub/../one.krdd" to resolve on disk, as each step of a path is
    // looked up.
    fs::create_directories(folder.file("sub"));
    const DDConnection first = open("one.krdd");
    diagnostics diag;
    const DDConnection second = krdd::theKRDDMgr()->connectToDD(folder.spec("sub/../one.krdd"), diag);
    EXPECT_TRUE(first);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(second.filespec(), folder.spec("one.krdd"));
    const auto p = part(first, u"/shared.xml");
    // Registered through one connection and found through the other, which shows that they share
    // one package and not just an equal spec.
    EXPECT_EQ(second.getCustomPart(u"/shared.xml", diag), p);
    EXPECT_FALSE(diag.hasAny());
}

TEST_F(Manager, a_package_stays_open_when_every_connection_to_it_is_dropped) {
    // A weak pointer, so that the test does not keep the part alive itself. Once the connection is
    // gone, only the manager's open package can.
    std::weak_ptr<TextPart> kept;
    {
        const DDConnection c = open("kept.krdd");
        kept = part(c, u"/kept.xml");
    }
    EXPECT_TRUE(krdd::theKRDDMgr()->isOpen(folder.spec("kept.krdd")));
    diagnostics diag;
    const DDConnection again = krdd::theKRDDMgr()->connectToDD(folder.spec("kept.krdd"), diag);
    EXPECT_EQ(again.getCustomPart(u"/kept.xml", diag), kept.lock());
    // Needed beside the comparison above, which two null pointers would also pass.
    EXPECT_FALSE(kept.expired());
}

TEST_F(Manager, an_empty_or_closed_connection_reports_every_operation) {
    const DDConnection closed = open("closed.krdd");
    diagnostics closing;
    closed.close(closing);
    EXPECT_FALSE(closing.hasAny());
    EXPECT_FALSE(closed.isOpen());
    // A closed connection still knows its file, unlike an empty one, whose spec is empty.
    EXPECT_EQ(closed.filespec(), folder.spec("closed.krdd"));

    // Each operation runs once on an empty and once on a closed connection, and has to add exactly
    // one report each time: ConnectionIsEmpty or PackageNotOpen. A new operation of DDConnection
    // belongs in this list.
    const std::vector<std::function<void(const DDConnection&, diagnostics&)>> operations = {
        [](const DDConnection& c, diagnostics& d) { c.dependencyClosure(d); },
        [](const DDConnection& c, diagnostics& d) { c.dependencyClosureInfo(d); },
        [&](const DDConnection& c, diagnostics& d) { c.addReference(folder.spec("closed.krdd"), d); },
        [&](const DDConnection& c, diagnostics& d) { c.removeReference(folder.spec("closed.krdd"), d); },
        [](const DDConnection& c, diagnostics& d) { c.references(d); },
        [](const DDConnection& c, diagnostics& d) { c.setPartDirty(u"/a.xml", d); },
        [](const DDConnection& c, diagnostics& d) { c.isPartDirty(u"/a.xml", d); },
        [](const DDConnection& c, diagnostics& d) { c.setHasDirtyCustomParts(true, d); },
        [](const DDConnection& c, diagnostics& d) { c.getHasDirtyCustomParts(d); },
        [&](const DDConnection& c, diagnostics& d) {
            // The part's own spec does not matter here, as the registration is refused because of
            // the connection.
            c.registerCustomPart(std::make_shared<TextPart>(u"x", u"/a.xml", &log), d);
        },
        [](const DDConnection& c, diagnostics& d) { c.getCustomPart(u"/a.xml", d); },
        [](const DDConnection& c, diagnostics& d) { c.save(d); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        diagnostics onEmpty, onClosed;
        operations[i](DDConnection(), onEmpty);
        operations[i](closed, onClosed);
        EXPECT_EQ(reportedKeys(onEmpty), std::vector<std::string>{key("ConnectionIsEmpty")}) << "operation " << i;
        EXPECT_EQ(reportedKeys(onClosed), std::vector<std::string>{key("PackageNotOpen")}) << "operation " << i;
    }
    diagnostics diag;
    DDConnection().close(diag);
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{key("ConnectionIsEmpty")});
    EXPECT_TRUE(DDConnection() == DDConnection());
    EXPECT_FALSE(DDConnection());

    const DDConnection reopened = open("closed.krdd");
    EXPECT_TRUE(reopened.isOpen());
    // Opening the file again makes a new package. The old connection does not come back to life
    // with it, and no custom parts are carried over.
    EXPECT_FALSE(reopened == closed);
    EXPECT_EQ(reopened.getCustomPart(u"/a.xml", diag), nullptr);
}

TEST_F(Manager, custom_parts_are_found_by_name_and_a_new_one_replaces_the_old) {
    const DDConnection c = open("parts.krdd");
    diagnostics diag;
    c.registerCustomPart(nullptr, diag);
    EXPECT_EQ(c.getCustomPart(u"/none.xml", diag), nullptr);
    EXPECT_EQ(reportedKeys(diag), (std::vector<std::string>{key("CustomPartIsNull"), key("CustomPartNotFound")}));

    const auto first = part(c, u"/p.xml");
    const auto other = part(c, u"/q.xml");
    c.registerCustomPart(first, diag);  // the same object again: kept, not closed
    const auto second = part(c, u"/p.xml");
    // A fresh collection, because diag already holds the two reports expected above.
    diagnostics ok;
    EXPECT_EQ(c.getCustomPart(u"/p.xml", ok), second);
    EXPECT_EQ(c.getCustomPart(u"/q.xml", ok), other);
    EXPECT_FALSE(ok.hasAny());
    // Only the replaced part is closed, and with false, since its package stays open. Registering
    // the same object twice must not add a line here.
    EXPECT_EQ(log, std::vector<std::string>{"/p.xml close(false)"});
}

TEST_F(Manager, closing_tells_each_part_in_order_then_lets_it_go_and_reports_failures) {
    std::vector<std::string> events;
    RecordingHandler handler(&events);
    AddedHandler added(&handler);
    const DDConnection c = open("close.krdd");
    // The temporary shared pointer ends with this statement, which leaves the manager as the only
    // owner. The expired() checks below depend on that.
    std::weak_ptr<TextPart> a = part(c, u"/a.xml");
    std::weak_ptr<TextPart> b = part(c, u"/b.xml");
    // The first part to be closed is the one that fails, so the test shows that the second is
    // still closed, and both released, after a failure.
    a.lock()->failClose = true;
    diagnostics diag;
    c.setPartDirty(u"/a.xml", diag);
    c.close(diag);
    EXPECT_EQ(log, (std::vector<std::string>{"/a.xml close(true)", "/b.xml close(true)"}));
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{key("CustomPartFailed")});
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
    EXPECT_FALSE(krdd::theKRDDMgr()->isOpen(folder.spec("close.krdd")));
    // Closing a dirty package does not save it: there is no preSave or clean line between dirty
    // and preClose, and unsaved changes are dropped.
    EXPECT_EQ(events, (std::vector<std::string>{"open close.krdd", "dirty close.krdd", "preClose close.krdd",
                                                "postClose close.krdd"}));
    diagnostics again;
    krdd::theKRDDMgr()->closeDD(folder.spec("close.krdd"), again);  // not open: nothing
    EXPECT_FALSE(again.hasAny());
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(Manager, dirty_flags_mark_single_parts_or_the_whole_package) {
    const DDConnection c = open("dirty.krdd");
    diagnostics diag;
    EXPECT_FALSE(c.getHasDirtyCustomParts(diag));
    c.setPartDirty(u"/a.xml", diag);
    EXPECT_TRUE(c.getHasDirtyCustomParts(diag));
    EXPECT_TRUE(c.isPartDirty(u"/a.xml", diag));
    EXPECT_FALSE(c.isPartDirty(u"/b.xml", diag));
    c.setHasDirtyCustomParts(true, diag);
    // With the whole package marked, even a part that was never marked or registered counts as
    // dirty.
    EXPECT_TRUE(c.isPartDirty(u"/b.xml", diag));
    // Clearing the package flag also clears the single marks, so /a.xml, marked earlier by name,
    // is clean again.
    c.setHasDirtyCustomParts(false, diag);
    EXPECT_FALSE(c.getHasDirtyCustomParts(diag));
    EXPECT_FALSE(c.isPartDirty(u"/a.xml", diag));
    EXPECT_FALSE(diag.hasAny());
    // Names are checked even though nothing is written: one lacks its leading slash, the other
    // belongs to the package format itself. A refused name must not make the package dirty.
    c.setPartDirty(u"no/leading/slash", diag);
    c.setPartDirty(u"/_rels/.rels", diag);
    EXPECT_EQ(reportedKeys(diag), (std::vector<std::string>{key("InvalidPartName"), key("ReservedPartName")}));
    EXPECT_FALSE(c.getHasDirtyCustomParts(diag));
}

TEST_F(Manager, save_asks_only_dirty_parts_and_writes_the_file_once) {
    const DDConnection c = open("save.krdd");
    // The three parts cover the choice made by save: one marked on the connection, one dirty by
    // its own account, and one that is neither.
    const auto marked = part(c, u"/marked.xml");
    const auto selfDirty = part(c, u"/self.xml");
    const auto clean = part(c, u"/clean.xml");
    marked->text = u"<marked \u00e9/>";
    selfDirty->text = u"<self/>";
    selfDirty->ownDirty = true;
    clean->text = u"<clean/>";
    diagnostics diag;
    c.setPartDirty(u"/marked.xml", diag);
    log.clear();
    int replaced = 0;
    {
        // The comparison adds 1 for each replacement of the file and 0 for other steps. Two parts
        // are saved but the count must be 1, so their writes are gathered and reach the disk
        // together.
        krdd::ScopedAtomicWriteHook hook(
            [&](krdd::AtomicWriteStep s) { replaced += s == krdd::AtomicWriteStep::ReplaceTarget; });
        c.save(diag);
    }
    EXPECT_FALSE(diag.hasAny());
    EXPECT_EQ(replaced, 1);
    // Both saves come before the first setDirty(false). Marking a part clean right after its own
    // save would lose its changes if a later part failed.
    EXPECT_EQ(log, (std::vector<std::string>{"/marked.xml save", "/self.xml save", "/marked.xml setDirty(false)",
                                             "/self.xml setDirty(false)"}));
    EXPECT_EQ(partText("save.krdd", u"/marked.xml"), u"<marked \u00e9/>");
    EXPECT_EQ(partText("save.krdd", u"/self.xml"), u"<self/>");
    EXPECT_EQ(partText("save.krdd", u"/clean.xml"), u"");
    EXPECT_FALSE(c.getHasDirtyCustomParts(diag));
}

TEST_F(Manager, a_failing_part_or_write_saves_nothing_and_keeps_the_package_dirty) {
    const DDConnection c = open("fail.krdd");
    const auto a = part(c, u"/a.xml");
    const auto b = part(c, u"/b.xml");
    diagnostics setup;
    // Neither part is dirty by itself, so the package flag is what makes save ask both.
    c.setHasDirtyCustomParts(true, setup);
    const std::string before = readBytes(folder.file("fail.krdd"));

    b->failSave = true;
    diagnostics failedPart;
    c.save(failedPart);
    EXPECT_EQ(reportedKeys(failedPart), std::vector<std::string>{key("CustomPartFailed")});
    // Part a can save without trouble, yet nothing of it may reach the file when b fails: the
    // bytes are compared, not just the parts.
    EXPECT_EQ(readBytes(folder.file("fail.krdd")), before);
    EXPECT_TRUE(c.getHasDirtyCustomParts(setup));

    b->failSave = false;
    diagnostics failedWrite;
    {
        // Fails at the last moment, when the new content is written but has not yet taken the
        // place of the old file. The old bytes must stay, and no temporary file may remain beside
        // them.
        krdd::ScopedAtomicWriteHook hook([](krdd::AtomicWriteStep s) {
            if (s == krdd::AtomicWriteStep::ReplaceTarget) throw std::runtime_error("power cut");
        });
        c.save(failedWrite);
    }
    EXPECT_EQ(reportedKeys(failedWrite), std::vector<std::string>{key("PackageWriteFailed")});
    EXPECT_EQ(readBytes(folder.file("fail.krdd")), before);
    EXPECT_TRUE(c.getHasDirtyCustomParts(setup));
    EXPECT_EQ(folder.othersThan({"fail.krdd"}), std::vector<std::string>{});
}

TEST_F(Manager, base_part_keeps_its_dirty_state_on_the_connection_of_its_file) {
    const DDConnection c = open("base.krdd");
    // Never registered with the connection: the base finds the open package by the file spec
    // alone, so the two see the same dirty state.
    BasePart p(folder.spec("base.krdd"));
    EXPECT_EQ(p.partClass(), u"");
    EXPECT_EQ(p.fileSpec(), folder.spec("base.krdd"));
    EXPECT_FALSE(p.isDirty());
    p.setDirty(true);
    diagnostics diag;
    EXPECT_TRUE(c.getHasDirtyCustomParts(diag));
    EXPECT_TRUE(p.isDirty());
    p.doRevertToSaved();
    EXPECT_EQ(p.dirtyWhenLoaded, std::vector<bool>{true});  // loaded first, then marked clean
    EXPECT_FALSE(c.getHasDirtyCustomParts(diag));
    // Closing a part does not close its package, even when told that the package closes.
    p.doClose(true);
    EXPECT_TRUE(c.isOpen());

    BasePart nowhere(folder.spec("no-such-file.krdd"));
    nowhere.setDirty(true);  // no connection: nothing, and no throw
    EXPECT_FALSE(nowhere.isDirty());
}

TEST_F(Manager, closure_of_a_connection_follows_references_and_reports_bad_lists) {
    const DDConnection a = open("a.krdd");
    open("b.krdd");
    krdd::addPackageReference(folder.spec("a.krdd"), folder.spec("b.krdd"));
    // The two packages refer to each other. The closure must still end and name each once,
    // starting with the package asked: a, then b.
    krdd::addPackageReference(folder.spec("b.krdd"), folder.spec("a.krdd"));
    diagnostics diag;
    EXPECT_EQ(a.dependencyClosure(diag), (std::vector<std::u16string>{folder.spec("a.krdd"), folder.spec("b.krdd")}));
    const auto info = a.dependencyClosureInfo(diag);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[1].second, krdd::lastWriteTime(folder.spec("b.krdd")));
    EXPECT_FALSE(diag.hasAny());

    // Another program damages the list of b (an open package refuses such a write from here).
    krdd::OpcPackage damaged = krdd::OpcPackage::readFile(folder.spec("b.krdd"));
    // Built and written as raw bytes, past the manager. The text is not well-formed XML, so
    // reading the reference list of b must fail.
    damaged.setPart(fl::i18n::to_string(krdd::kReferencesPartName),
                    fl::i18n::to_string(krdd::kReferencesRelationshipType),
                    fl::i18n::to_string(krdd::kReferencesContentType), "<broken");
    writeBytes(folder.file("b.krdd"), damaged.toBytes());
    // One bad list empties the whole result, though a itself is readable; callers get a report and
    // no partial closure.
    EXPECT_TRUE(a.dependencyClosure(diag).empty());
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{key("ReferencesMalformed")});
}

TEST_F(Manager, adding_a_reference_is_checked_written_then_announced) {
    std::vector<std::string> events;
    const DDConnection a = open("a.krdd");
    open("b.krdd");
    // Made after both packages are open, so that no open lines appear among the events.
    RecordingHandler handler(&events);
    AddedHandler added(&handler);
    diagnostics diag;
    a.addReference(folder.spec("b.krdd"), diag);
    a.addReference(folder.spec("b.krdd"), diag);  // held already: nothing
    EXPECT_FALSE(diag.hasAny());
    EXPECT_EQ(a.references(diag), std::vector<std::u16string>{folder.spec("b.krdd")});
    a.removeReference(folder.spec("b.krdd"), diag);
    a.removeReference(folder.spec("b.krdd"), diag);  // gone already: nothing
    EXPECT_TRUE(a.references(diag).empty());
    // Four lines for four calls: the first add gives check, added and load, the first remove gives
    // removed, and the repeats give none. Check comes first because a handler may still refuse the
    // reference.
    EXPECT_EQ(events, (std::vector<std::string>{"check a.krdd b.krdd", "added a.krdd b.krdd", "load a.krdd b.krdd",
                                                "removed a.krdd b.krdd"}));

    const std::string before = readBytes(folder.file("a.krdd"));
    a.addReference(folder.spec("missing.krdd"), diag);
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{key("PackageNotFound")});
    EXPECT_EQ(readBytes(folder.file("a.krdd")), before);
    // Still four events: a target that does not exist is reported before any handler is asked.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(Manager, a_handler_that_refuses_a_reference_leaves_the_package_unchanged) {
    std::vector<std::string> events;
    const DDConnection a = open("a.krdd");
    open("b.krdd");
    RecordingHandler refusing(&events, "1:"), later(&events, "2:");
    refusing.throwOn = "check";
    AddedHandler first(&refusing), second(&later);
    const std::string before = readBytes(folder.file("a.krdd"));
    diagnostics diag;
    a.addReference(folder.spec("b.krdd"), diag);
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{"CorvennaCoderApp:data:OneDictionaryPerClosure"});
    EXPECT_EQ(readBytes(folder.file("a.krdd")), before);
    // The refusal stops the round at once, so the handler added second never hears of the check,
    // and neither gets an added or load event.
    EXPECT_EQ(events, std::vector<std::string>{"1:check a.krdd b.krdd"});
}

TEST_F(Manager, events_of_opening_dirt_and_saving_come_once_each_in_order) {
    std::vector<std::string> events;
    RecordingHandler handler(&events);
    AddedHandler added(&handler);
    const DDConnection c = open("ev.krdd");
    diagnostics diag;
    krdd::theKRDDMgr()->connectToDD(folder.spec("ev.krdd"), diag);  // open already: no event
    const auto p = part(c, u"/p.xml");
    c.setPartDirty(u"/p.xml", diag);
    // No part is registered under this name. Marking it is allowed, and the save that follows
    // passes over it without a report.
    c.setPartDirty(u"/q.xml", diag);  // dirty already: no event
    c.save(diag);
    c.save(diag);
    EXPECT_FALSE(diag.hasAny());
    // The first save gives preSave, clean and postSave. The second finds nothing dirty, so it
    // sends no clean, but the events before and after it still come.
    EXPECT_EQ(events, (std::vector<std::string>{"open ev.krdd", "dirty ev.krdd", "preSave ev.krdd", "clean ev.krdd",
                                                "postSave ev.krdd", "preSave ev.krdd", "postSave ev.krdd"}));
}

TEST_F(Manager, a_handler_failing_before_the_save_cancels_it) {
    std::vector<std::string> events;
    RecordingHandler handler(&events);
    handler.throwOn = "preSave";
    AddedHandler added(&handler);
    const DDConnection c = open("cancel.krdd");
    const auto p = part(c, u"/p.xml");
    diagnostics diag;
    c.setHasDirtyCustomParts(true, diag);
    const std::string before = readBytes(folder.file("cancel.krdd"));
    c.save(diag);
    // The handler's own message comes through with its key unchanged, not wrapped as a part or
    // write failure.
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{"CorvennaCoderApp:data:OneDictionaryPerClosure"});
    EXPECT_EQ(readBytes(folder.file("cancel.krdd")), before);
    EXPECT_TRUE(c.getHasDirtyCustomParts(diag));
    // The empty log shows that the save was stopped before any part was asked to store its text.
    EXPECT_EQ(log, std::vector<std::string>{});
}

TEST_F(Manager, handlers_are_called_in_the_order_added_once_each_until_removed) {
    std::vector<std::string> events;
    RecordingHandler one(&events, "1:"), two(&events, "2:");
    krdd::theKRDDMgr()->addEventHandler(&one);
    krdd::theKRDDMgr()->addEventHandler(&two);
    // Adding a handler again neither doubles its calls nor moves it behind the second one.
    krdd::theKRDDMgr()->addEventHandler(&one);
    open("h1.krdd");
    krdd::theKRDDMgr()->removeEventHandler(&one);
    krdd::theKRDDMgr()->removeEventHandler(&one);
    open("h2.krdd");
    krdd::theKRDDMgr()->removeEventHandler(&two);
    open("h3.krdd");
    // h1 reaches both handlers, h2 only the second, h3 none. The repeated removal in between has
    // no effect.
    EXPECT_EQ(events, (std::vector<std::string>{"1:open h1.krdd", "2:open h1.krdd", "2:open h2.krdd"}));
}

TEST_F(Manager, an_owned_handler_is_deleted_when_removed_and_a_destroyed_one_is_never_called) {
    struct Owned : krdd::DDMgrEventHandler {
        explicit Owned(bool* gone) : m_gone(gone) {}
        ~Owned() override { *m_gone = true; }
        bool ownByEventMgr() const override { return true; }
        bool* m_gone;
    };
    bool gone = false;
    auto* owned = new Owned(&gone);
    krdd::theKRDDMgr()->addEventHandler(owned);
    // The manager deletes the handler here because ownByEventMgr() returns true, so the pointer
    // must not be used afterwards. The flag lives outside the object and can still be read.
    krdd::theKRDDMgr()->removeEventHandler(owned);
    EXPECT_TRUE(gone);

    std::vector<std::string> events;
    {
        RecordingHandler shortLived(&events);
        // Left registered on purpose: its destruction at the end of the block has to take it off
        // the manager's list, or the next open would call a dead object.
        krdd::theKRDDMgr()->addEventHandler(&shortLived);
    }
    open("after.krdd");
    EXPECT_TRUE(events.empty());
    // Not owned is the default, which is what lets the other tests register handlers that live on
    // the stack.
    EXPECT_FALSE(krdd::DDMgrEventHandler().ownByEventMgr());
}

TEST_F(Manager, a_handler_removed_by_an_earlier_one_during_an_event_is_not_called) {
    std::vector<std::string> events;
    RecordingHandler victim(&events, "victim:");
    struct Remover : krdd::DDMgrEventHandler {
        krdd::DDMgrEventHandler* target = nullptr;
        void notifyDictionaryOpen(const std::u16string&) override { krdd::theKRDDMgr()->removeEventHandler(target); }
    } remover;
    remover.target = &victim;
    AddedHandler first(&remover);
    // Added after the remover, so it would be called second. The manager has to notice a removal
    // made while it is going through its handlers. No AddedHandler is needed, as the remover takes
    // it off.
    krdd::theKRDDMgr()->addEventHandler(&victim);
    open("r.krdd");
    EXPECT_TRUE(events.empty());
}

TEST(ManagerSingleton, is_one_object_from_the_start) {
    // Reads the pointer directly, before this test calls theKRDDMgr(), which must then return the
    // same object.
    EXPECT_NE(krdd::KrDataDictionaryMgr::m_KRDDMgrSingleton, nullptr);
    EXPECT_EQ(krdd::theKRDDMgr(), krdd::KrDataDictionaryMgr::m_KRDDMgrSingleton);
}
