// The dictionary part of a package file: load into the registry, save back,
// close, refusals that leave the registry as it was, and the closure rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/testing/LifecycleTesting.hpp"

namespace {

using lifecycle_test::readPart;
using lifecycle_test::writePart;
using lifecycle_test::xmlOf;

namespace vd = velmark::data;
namespace lc = velmark::data::lifecycle;
using lifecycle_test::Dictionary;
using lifecycle_test::TempFolder;

// A dictionary that is not empty: one storage class.
struct FilledDictionary : Dictionary {
    // The storage class below is created by its member initialiser, after the base has made the
    // model but before this body runs. The transaction therefore only adds and names an object
    // that already exists.
    explicit FilledDictionary(const std::u16string& id) {
        qe::zero::Transaction t = model->beginTransaction(true);
        container->setID(id);
        definitions->getStorageClassesMutable().add(storageClass);
        storageClass->setName(u"SavedClass");
        t.commit();
    }
    vd::StorageClass storageClass = vd::StorageClass::create(model);
};

// The real part access, with the api steps that the registry runs stubbed out.
class PartHandlerTest : public ::testing::Test {
protected:
    // Copies the collaborators before replacing two of them; the package access stays the real
    // one. The registry is a single instance shared by the whole process, so it is emptied to keep
    // dictionaries of other tests out.
    PartHandlerTest() : m_saved(lc::registryCollaborators()), registry(*vd::ModelRegistry::getInstance()) {
        lc::registryCollaborators().initializeTransients = [](const vd::Container&) {};
        lc::registryCollaborators().updateCalculatedCoderData = [](const vd::Container&,
                                                                   vd::CalculatedStorageClasses&) {};
        registry.removeAllInstances();
    }
    ~PartHandlerTest() override {
        // The dictionaries are removed while the stubs are still in place, and only then are the
        // saved collaborators put back. The temporary folder is a member and is destroyed after
        // this body, so the package files still exist at this point.
        registry.removeAllInstances();
        lc::registryCollaborators() = m_saved;
    }

    // A package file holding the dictionary's part, connected to.
    krdd::DDConnection packageWith(const std::string& name, const vd::Container& c) {
        const krdd::DDConnection connection = folder.package(name);
        writePart(connection.filespec(), xmlOf(c));
        return connection;
    }

    lc::RegistryCollaborators m_saved;
    vd::ModelRegistry& registry;
    TempFolder folder;
    std::vector<std::u16string> log;
};

TEST_F(PartHandlerTest, load_registers_the_parsed_dictionary_with_its_uuids) {
    FilledDictionary d(u"saved-dictionary");
    const krdd::DDConnection c = packageWith("a.krdd", d.container);
    // Created before the load so that it records the opening events compared at the end.
    lifecycle_test::AddedEventLog events(&log);
    velmark::testing::loadDictionaryPart(c);
    ASSERT_TRUE(registry.hasModelInstance(c.filespec()));
    const vd::Container loaded = registry.getContainer(c.filespec());
    EXPECT_EQ(loaded->identifier(), d.container->identifier());
    // ASSERT, because front() on the next line needs an element.
    ASSERT_EQ(loaded->getCDefinitions()->getStorageClasses().size(), 1u);
    EXPECT_EQ(loaded->getCDefinitions()->getStorageClasses().front()->identifier(), d.storageClass->identifier());
    // The text was saved with the ID "saved-dictionary"; loading replaces it with the file the
    // dictionary was opened from, while the identifiers are kept.
    EXPECT_EQ(loaded->getID(), c.filespec());
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen " + c.filespec(), u"postOpen " + c.filespec()}));
}

TEST_F(PartHandlerTest, load_of_an_empty_part_closes_the_registered_dictionary) {
    const krdd::DDConnection c = folder.package("empty.krdd");
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    lifecycle_test::AddedEventLog events(&log);
    handler->doLoad();
    EXPECT_TRUE(log.empty()) << "nothing registered: nothing happens";
    // Asking for a container opens and registers a dictionary when the file has none yet. That
    // raises opening events of its own, hence the clear before the second load.
    registry.getContainer(c.filespec());
    log.clear();
    handler->doLoad();
    EXPECT_FALSE(registry.hasModelInstance(c.filespec()));
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preClose " + c.filespec(), u"postClose " + c.filespec()}));
}

TEST_F(PartHandlerTest, refused_parts_leave_the_registry_as_it_was) {
    const krdd::DDConnection c = folder.package("bad.krdd");
    // Registers a dictionary first, so that each refused load has something it could wrongly
    // replace or close.
    const vd::Container before = registry.getContainer(c.filespec());
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    struct Case {
        std::u16string text;
        // Message key the refusal must carry. Empty means that any message will do, and only its
        // type is checked.
        std::string key;
    };
    const std::u16string prefix = vd::XMLSerializationHelper::getSchemaNamespacePrefix();
    const std::vector<Case> cases = {
        {u"<Container xmlns=\"" + prefix + u"R2099a\"/>", "DictionaryCreatedInANewerRelease"},
        {u"<Container xmlns=\"" + prefix + u"R2021b\"", ""},
        {u"<?xml version=\"1.0\"?><Container/>", ""},
    };
    // Starts after the dictionary was opened, so the log stays empty only if no refused load
    // closed or opened anything.
    lifecycle_test::AddedEventLog events(&log);
    for (const Case& k : cases) {
        writePart(c.filespec(), k.text);
        if (k.key.empty()) {
            EXPECT_THROW(handler->doLoad(), foundation::core::except::IMsgIDException) << fl::i18n::to_string(k.text);
        } else {
            lifecycle_test::expectMessage([&] { handler->doLoad(); }, "CorvennaCoderApp:data", k.key, {c.filespec()});
        }
        // Compares with the container held from before the loads: the same dictionary must still
        // be registered, not a new one in its place.
        EXPECT_EQ(registry.getContainer(c.filespec()), before);
    }
    EXPECT_TRUE(log.empty());
}

// A part the framework cannot read is refused with the framework's own
// message, which the package file and the part are added to.
TEST_F(PartHandlerTest, a_part_of_no_dictionary_text_is_refused_naming_the_package_and_the_part) {
    const krdd::DDConnection c = folder.package("foreign.krdd");
    const vd::Container before = registry.getContainer(c.filespec());
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    struct Case {
        std::u16string text;
        std::string key;
        // Left empty where the arguments are not compared, as for the malformed text.
        std::vector<std::u16string> arguments;
    };
    const std::vector<Case> cases = {
        {u"<Container xmlns=\"urn:other\">\n<a></b>\n</Container>", "XmlMalformed", {}},
        {u"<Container xmlns=\"urn:other\"/>", "XmlUnknownNamespace", {u"urn:other", u"1"}},
        {u"<x:Container xmlns:x=\"urn:other\"/>", "XmlUnknownNamespace", {u"urn:other", u"1"}},
        {u"<Container/>", "XmlUnknownNamespace", {u"", u"1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(fl::i18n::to_string(k.text));
        writePart(c.filespec(), k.text);
        try {
            handler->doLoad();
            // Reached only if the load did not throw. It records a failure without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageId().toString(), "qe0:messages:" + k.key);
            // The arguments are turned into text first, so that the list can be compared with the
            // plain strings of the case.
            std::vector<std::u16string> arguments;
            for (const auto& a : e.getArguments()) arguments.push_back(velmark_test::argumentText(a));
            if (!k.arguments.empty()) {
                EXPECT_EQ(arguments, k.arguments);
            }
            // The full text has to hold both the framework's message and the added sentence with
            // part and file. The key and arguments checked above stay the framework's own, so a
            // caller can still tell the faults apart.
            const std::string text = e.what();
            EXPECT_NE(text.find(fl::i18n::to_string(e.getMessageText())), std::string::npos) << text;
            EXPECT_NE(text.find("The part '/coderData/velmark.xml' of the package file '" +
                                fl::i18n::to_string(c.filespec()) + "' cannot be read as a dictionary."),
                      std::string::npos)
                << text;
        }
        EXPECT_EQ(registry.getContainer(c.filespec()), before);
    }
}

TEST_F(PartHandlerTest, part_whose_root_is_no_container_is_refused) {
    FilledDictionary d(u"root-not-container");
    std::u16string text;
    qe::zero::io::XmlSerializer serializer;
    // The serializer is set up for the container but then given the storage class as root. The
    // result is a dictionary text that can be read, with the wrong kind of object at the top, so
    // the refusal comes from the check of the root and not from the parser.
    vd::XMLSerializationHelper::getSerializer(d.container, serializer);
    serializer.serialize(d.storageClass, qe::zero::io::SerializationOutput::forUTF16String(text));
    const krdd::DDConnection c = folder.package("sc.krdd");
    writePart(c.filespec(), text);
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    lifecycle_test::expectMessage([&] { handler->doLoad(); }, "CorvennaCoderApp:data", "DictionaryPartHoldsNoContainer",
                                  {c.filespec()});
    EXPECT_FALSE(registry.hasModelInstance(c.filespec()));
}

// A dictionary of many storage classes, each with a reference in its text.
struct LargeDictionary : Dictionary {
    // The default description serves the tests that cut the text: its ampersand is written as the
    // reference &amp;amp; and its last character takes two UTF-16 units, a surrogate pair.
    explicit LargeDictionary(int count, const std::u16string& description = u"signals & parameters \u00e9\U0001F600") {
        qe::zero::Transaction t = model->beginTransaction(true);
        auto& classes = definitions->getStorageClassesMutable();
        for (int i = 0; i < count; ++i) {
            vd::StorageClass sc = vd::StorageClass::create(model);
            sc->setName(fl::i18n::to_ustring("Class_" + std::to_string(i)));
            sc->setDescription(description);
            classes.add(sc);
        }
        t.commit();
    }
};

std::size_t lineAt(const std::u16string& text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), u'\n'));
}

// The key and text of the message a load throws; empty when it throws none.
std::pair<std::string, std::u16string> loadFailure(const std::shared_ptr<krdd::KrDDCustomPart>& handler) {
    try {
        handler->doLoad();
    } catch (const foundation::core::except::IMsgIDException& e) {
        // Returns the bare key, such as XmlMalformed, without the "qe0:messages:" that toString
        // puts before it. Exceptions of other types pass through and fail the test.
        return {e.getMessageId().key, e.getMessageText()};
    }
    return {};
}

TEST_F(PartHandlerTest, a_large_part_cut_short_or_broken_late_is_refused_with_the_line_of_the_fault) {
    LargeDictionary d(3000);
    const std::u16string whole = xmlOf(d.container);
    const krdd::DDConnection c = folder.package("large.krdd");
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    const vd::Container before = registry.getContainer(c.filespec());
    // The trailing blank limits the match to a start tag with attributes, and rfind takes the last
    // one, so the offsets below lie close to the end of a text with 3000 classes.
    const std::size_t last = whole.rfind(u"<StorageClasses ");
    ASSERT_NE(last, std::u16string::npos);
    // Name=" has six characters, so adding 7 lands one character inside the attribute value.
    const std::size_t lastName = whole.find(u"Name=\"", last) + 7;
    // Points at the third character of the reference, so a cut here ends the text in the middle of
    // it, two characters in. Going 2 back gives its start and 3 forward the first character after
    // it, which the entity case uses to replace it whole.
    const std::size_t lastReference = whole.find(u"&amp;", last) + 2;
    // Index of the second half of the surrogate pair. The cut takes one unit more, so the pair
    // stays whole and the text ends right after it.
    const std::size_t lastPair = whole.find(u"\U0001F600", last) + 1;
    const std::size_t lastEnd = whole.rfind(u"</CDefinitions>");
    for (std::size_t at : {lastName, lastReference, lastPair, lastEnd}) ASSERT_LT(at, whole.size());
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t line;  // of the fault; 0: the last line
    };
    // The cuts leave the line at 0, as their fault lies where the text ends. The other three keep
    // the rest of the text and name the line themselves. The wrong end tag replaces all 15
    // characters of the right one, &nbsp; is not among the entities XML predefines, and the last
    // case puts two line feeds before a stray "<", which moves the fault two lines down.
    const Case cases[] = {
        {"cut inside an element name", whole.substr(0, last + 5), 0},
        {"cut inside an attribute value", whole.substr(0, lastName + 3), 0},
        {"cut inside a reference", whole.substr(0, lastReference), 0},
        {"cut right after a pair", whole.substr(0, lastPair + 1), 0},
        {"cut before the last end tag", whole.substr(0, lastEnd), 0},
        {"cut half way", whole.substr(0, whole.size() / 2), 0},
        {"end tag of another element late in the part",
         whole.substr(0, lastEnd) + u"</CDefinition>" + whole.substr(lastEnd + 15), lineAt(whole, lastEnd)},
        {"undefined entity late in the part",
         whole.substr(0, lastReference - 2) + u"&nbsp;" + whole.substr(lastReference + 3),
         lineAt(whole, lastReference)},
        {"line feed before a late fault", whole.substr(0, lastEnd) + u"\n\n<" + whole.substr(lastEnd),
         lineAt(whole, lastEnd) + 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        writePart(c.filespec(), k.text);
        const auto [key, message] = loadFailure(handler);
        EXPECT_EQ(key, "XmlMalformed");
        // Counted in the cut text, not in the whole one: its length is the offset of the fault.
        const std::size_t line = k.line != 0 ? k.line : lineAt(k.text, k.text.size());
        EXPECT_NE(message.find(u"(line " + fl::i18n::to_ustring(std::to_string(line)) + u")"), std::u16string::npos)
            << fl::i18n::to_string(message);
        EXPECT_EQ(registry.getContainer(c.filespec()), before);
    }
    // The handler that refused all the texts above now loads the whole one, so a failed load must
    // leave nothing in it that spoils the next. The last description shows that the reference and
    // the pair survive the round trip.
    writePart(c.filespec(), whole);
    handler->doLoad();
    const vd::Container loaded = registry.getContainer(c.filespec());
    ASSERT_EQ(loaded->getCDefinitions()->getStorageClasses().size(), 3000u);
    EXPECT_EQ(loaded->getCDefinitions()->getStorageClasses().back()->getDescription(),
              u"signals & parameters \u00e9\U0001F600");
}

// A large part is read into the model as it is unpacked, where the machine
// has the cores; a text that outgrows the room made for mostly ASCII moves
// on the way and is read whole. Either way the dictionary is the one saved.
TEST_F(PartHandlerTest, a_large_part_loads_as_it_was_saved_however_its_text_grows) {
    std::u16string wide;
    // One round adds four UTF-16 units that take 3 + 3 + 2 + 1 = 9 bytes in UTF-8. Sixty rounds
    // make 240 units and 540 bytes for each description, against one byte per unit for the plain
    // text.
    for (int i = 0; i < 60; ++i) wide += u"\u4E2D\u6587\u00e9 ";
    for (const std::u16string& description : {std::u16string(u"plain text"), wide}) {
        LargeDictionary d(3000, description);
        const std::u16string whole = xmlOf(d.container);
        const krdd::DDConnection c = folder.package("large.krdd");
        writePart(c.filespec(), whole);
        velmark::testing::dictionaryPartHandler(c.filespec())->doLoad();
        const vd::Container loaded = registry.getContainer(c.filespec());
        ASSERT_FALSE(loaded.isNull());
        // EXPECT_TRUE on the comparison, so a failure prints the description and not two texts of
        // 3000 classes.
        EXPECT_TRUE(xmlOf(loaded) == whole) << fl::i18n::to_string(description);
        // Taken out so that the second description is also loaded with nothing registered for the
        // file.
        registry.deleteModelInstance(c.filespec());
    }
}

TEST_F(PartHandlerTest, save_writes_nothing_empty_or_the_dictionary) {
    const krdd::DDConnection c = folder.package("save.krdd");
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    // A marker text that shows whether a save wrote to the part. It must survive the first save,
    // as there is no dictionary to write.
    writePart(c.filespec(), u"<kept/>");
    handler->doSave();
    EXPECT_EQ(readPart(c.filespec()), u"<kept/>") << "nothing registered: part not written";

    FilledDictionary d(c.filespec());
    qe::zero::Model model = d.model;
    vd::Container container = d.container;
    registry.setContainer(c.filespec(), model, container);
    handler->doSave();
    EXPECT_EQ(readPart(c.filespec()), xmlOf(d.container));

    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // The container stays registered and still has its storage class. The mark alone makes the
        // next save write an empty part, so the text saved before does not remain in the package.
        d.container->setIsRemoved(true);
        t.commit();
    }
    handler->doSave();
    EXPECT_EQ(readPart(c.filespec()), u"") << "removed dictionary";

    Dictionary empty;
    registry.setContainer(c.filespec(), empty.model, empty.container);
    // The part is already empty from the step before, so without this text the last check would
    // hold even if the save wrote nothing.
    writePart(c.filespec(), u"<old/>");
    handler->doSave();
    EXPECT_EQ(readPart(c.filespec()), u"") << "empty dictionary";
}

TEST_F(PartHandlerTest, save_then_load_gives_the_saved_dictionary_back) {
    const krdd::DDConnection c = folder.package("again.krdd");
    FilledDictionary d(c.filespec());
    registry.setContainer(c.filespec(), d.model, d.container);
    lc::packageParts().registerPartHandler(c);
    velmark::testing::saveDictionaryPart(c);
    // Without this, the dictionary that was saved would still be registered, and the checks below
    // would not depend on what was read from the file.
    registry.deleteModelInstance(c.filespec());
    velmark::testing::loadDictionaryPart(c);
    const vd::Container back = registry.getContainer(c.filespec());
    // getContainer makes a new dictionary when none is registered, so getting one back proves
    // little. The equal identifier shows that it came from the saved part.
    EXPECT_EQ(back->identifier(), d.container->identifier());
    EXPECT_EQ(back->getCDefinitions()->getStorageClasses().front()->getName(), d.storageClass->getName());
}

TEST_F(PartHandlerTest, close_acts_only_with_the_flag) {
    const krdd::DDConnection c = folder.package("close.krdd");
    registry.getContainer(c.filespec());
    const auto handler = velmark::testing::dictionaryPartHandler(c.filespec());
    // Without the flag the call must leave the dictionary registered; the same handler then closes
    // it when given the flag.
    handler->doClose(false);
    EXPECT_TRUE(registry.hasModelInstance(c.filespec()));
    handler->doClose(true);
    EXPECT_FALSE(registry.hasModelInstance(c.filespec()));
}

// a.krdd references b.krdd; parts are written after the reference, so the
// event handler has nothing to refuse when it is added.
class ClosureTest : public PartHandlerTest {
protected:
    // Runs after the base constructor, so the registry is already empty and the stubs are in place
    // when the reference is added.
    ClosureTest() {
        a = folder.package("a.krdd");
        b = folder.package("b.krdd");
        krdiag::util::diagnostics diag;
        a.addReference(b.filespec(), diag);
        EXPECT_FALSE(diag.hasAny());
    }
    krdd::DDConnection a, b;
};

TEST_F(ClosureTest, two_different_dictionaries_are_refused_first_holder_then_member) {
    FilledDictionary da(u"first-dictionary"), db(u"other-dictionary");
    writePart(a.filespec(), xmlOf(da.container));
    writePart(b.filespec(), xmlOf(db.container));
    // Asked for a, whose closure takes in b through the reference. With two different dictionaries
    // there is no single holder to return, so the call throws and names a first.
    lifecycle_test::expectMessage([&] { lc::packageParts().getPartHolderFileSpec(a); }, "CorvennaCoderApp:data",
                                  "OneDictionaryPerClosure", {a.filespec(), b.filespec()});
}

TEST_F(ClosureTest, removed_member_holds_no_part) {
    FilledDictionary da(u"first-dict"), db(u"second-dict");
    writePart(a.filespec(), xmlOf(da.container));
    writePart(b.filespec(), xmlOf(db.container));
    // The part of b stays in its file, but b now has a registered dictionary as well, and that one
    // is marked as removed below. The answers show that the registered state outweighs the file.
    registry.setContainer(b.filespec(), db.model, db.container);
    {
        qe::zero::Transaction t = db.model->beginTransaction(true);
        db.container->setIsRemoved(true);
        t.commit();
    }
    // Asked for the first time only after the removal, so no earlier answer can have been cached
    // for these files.
    EXPECT_TRUE(lc::packageParts().closureHasPart(a));
    // Returns instead of throwing OneDictionaryPerClosure as in the test before, because a is now
    // the only holder.
    EXPECT_EQ(lc::packageParts().getPartHolderFileSpec(a), a.filespec());
    EXPECT_TRUE(velmark::testing::furtherPartHolders(a).empty());
}

TEST_F(ClosureTest, further_holders_are_every_part_holder_but_the_first) {
    FilledDictionary da(u"first-dict"), db(u"second-dict");
    writePart(a.filespec(), xmlOf(da.container));
    writePart(b.filespec(), xmlOf(db.container));
    // Two different dictionaries are no error for this call: it lists the holders after the first,
    // here b, where getPartHolderFileSpec would refuse the closure.
    EXPECT_EQ(velmark::testing::furtherPartHolders(a), (std::vector<std::u16string>{b.filespec()}));
}

TEST_F(ClosureTest, unchanged_time_stamp_keeps_the_cached_answer) {
    const krdd::DDConnection lone = folder.package("lone.krdd");
    // This first question puts the answer "no part" in the cache, which the second one below must
    // still give.
    EXPECT_FALSE(lc::packageParts().closureHasPart(lone));
    // A dictionary registered in memory does not change the cached answer while the file's stamp stays.
    FilledDictionary d(lone.filespec());
    registry.setContainer(lone.filespec(), d.model, d.container);
    EXPECT_FALSE(lc::packageParts().closureHasPart(lone));
    // Writing the file gives a new stamp: the member is asked again.
    registry.deleteModelInstance(lone.filespec());
    // The registration was removed first, so a changed answer can only come from the file just
    // written.
    writePart(lone.filespec(), xmlOf(d.container));
    EXPECT_TRUE(lc::packageParts().closureHasPart(lone));
}

}  // namespace
