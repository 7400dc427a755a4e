// How the parser builds the model: the load counter, builders and
// reflection, the evolve switch and its hook, prefixes of the framework
// namespace.

#include <gtest/gtest.h>

#include <map>

#include "qe0/io/XmlParser.hpp"
#include "xml_fixture.hpp"

namespace xmltest {
namespace {

// A full library whose one book has a page count that is no number.
std::string libraryWithBadPages() {
    Model source = Model::create();
    std::string xml = write8(fullLibrary(source));
    // The searched text Pages="112" is 11 characters long, so the replacement swaps the whole
    // attribute and leaves the rest of the document intact. The search has to succeed: replacing
    // at npos would throw std::out_of_range here instead of producing the bad document.
    xml.replace(xml.find("Pages=\"112\""), 11, "Pages=\"x\"");
    return xml;
}

// The counter cannot be watched from outside while the parser runs, so the hooks sample it from
// within the read: once for each element constructed and once for each attribute set through a
// setter.
TEST(XmlParser, load_counter_is_raised_while_reading_and_lowered_after) {
    Model source = Model::create();
    const std::string xml = write8(fullLibrary(source));
    std::vector<int> seen;
    std::vector<Model> models;
    hooks().onConstructed = [&](ModelElement::Impl& e) {
        seen.push_back(e.getModelImpl()->getLoadCounter());
        // Keeps the model handle as seen during construction, so the end of the test can show that
        // elements are built directly in the model the parser later returns, not in a scratch
        // model.
        models.push_back(e.getModel());
    };
    hooks().onAttributeSet = [&](ModelElement::Impl& e, const meta::Property&) {
        seen.push_back(e.getModelImpl()->getLoadCounter());
    };
    const Doc back = read(xml);
    // The callbacks capture this test's locals by reference, so they are cleared before those go
    // out of scope and before another read could call them.
    hooks().clear();
    // Without this check the loop below would pass on an empty list, that is, if no hook had fired
    // at all.
    ASSERT_FALSE(seen.empty());
    for (int counter : seen) EXPECT_GE(counter, 1);
    EXPECT_EQ(back.model->getLoadCounter(), 0);
    ASSERT_FALSE(models.empty());
    EXPECT_TRUE(models.front() == back.model);
}

// The parser gives out no model after a failure, so the construction hook is the only way for this
// test to get hold of the one that was being filled.
TEST(XmlParser, load_counter_is_lowered_when_reading_fails) {
    const std::string xml = libraryWithBadPages();
    std::vector<Model> models;
    hooks().onConstructed = [&](ModelElement::Impl& e) { models.push_back(e.getModel()); };
    io::XmlParser parser;
    EXPECT_EQ(keyOf([&] { parser.parseString(xml); }), "XmlInvalidValue");
    hooks().clear();
    ASSERT_FALSE(models.empty());
    // The kept handle still reaches the model's implementation after the failure, which is why the
    // counter can be read although the handle itself tests false on the next line.
    EXPECT_EQ(models.front()->getLoadCounter(), 0);
    EXPECT_FALSE(models.front());
    EXPECT_FALSE(parser.getResultingModel());
}

TEST(XmlParser, a_nested_roll_back_during_the_read_still_gives_the_exact_document) {
    Model source = Model::create();
    const Node lib = fullLibrary(source);
    const std::string xml = write8(lib);
    int tampered = 0;
    bool inside = false;
    hooks().onConstructed = [&](ModelElement::Impl& e) {
        // Making a book further down fires this same hook again. The flag stops that inner call,
        // which would otherwise make another book and recurse without end.
        if (e.getMetaClass() != S().book || inside) return;
        Model m = e.getModel();
        for (const ModelElement& top : m->getTopLevelElements()) {
            const Node root(top);
            // The book under construction may itself be listed among the top-level elements, so
            // everything but the library root is passed over.
            if (root.isNull() || root->getMetaClass() != S().library) continue;
            // A change and an element undone inside the read: the read must keep neither.
            Transaction t = m->beginTransaction(false);
            root.set(u"Name", Value::createPrimitiveValue(std::u16string(u"tampered")));
            inside = true;
            add(root, u"Drafts", make(m, S().book));
            inside = false;
            // The roll back comes while the outer read is still under way. It must undo only the
            // tampered name and the extra draft, and leave what the parser has already built as
            // well as what it will still add.
            t.rollBack();
            ++tampered;
        }
    };
    const Doc back = read(xml);
    hooks().clear();
    // Proves that the hook really found a library to tamper with; otherwise the comparison below
    // would only repeat a plain round trip.
    EXPECT_GT(tampered, 0);
    EXPECT_EQ(describe(back.root), describe(lib));
    EXPECT_EQ(back.get(u"Name").getValue<std::u16string>(), u"City library");
}

TEST(XmlParser, elements_of_a_failed_read_are_invalid_and_hold_nothing) {
    const std::string xml = libraryWithBadPages();
    std::vector<ModelElement> made;
    // Collects a handle to each element as it is made, since the failed parse leaves no model
    // through which they could be found later.
    hooks().onConstructed = [&](ModelElement::Impl& e) { made.push_back(e.This()); };
    EXPECT_EQ(keyOf([&] { io::XmlParser().parseString(xml); }), "XmlInvalidValue");
    hooks().clear();
    // More than two elements must exist before the bad page count stops the read, so the loop
    // below covers contained elements and not just the root.
    ASSERT_GT(made.size(), 2u);
    // A handle to a destroyed element tests false but can still be dereferenced. That allows the
    // test to ask the element whether it has let go of its model and its container.
    for (const ModelElement& e : made) {
        EXPECT_FALSE(e);
        EXPECT_FALSE(e->isInModel());
        EXPECT_TRUE(e->container().isNull());
    }
}

TEST(XmlParser, read_model_is_committed_in_one_transaction_and_open_for_edits) {
    Model source = Model::create();
    const Doc back = read(write8(fullLibrary(source)));
    EXPECT_FALSE(back.model->isInTransaction());
    // Changing a value and rolling back has to return to the name from the text. If the read had
    // left its own transaction open, or its values uncommitted, this roll back could take them
    // away too.
    Transaction t = back.model->beginTransaction(false);
    back.set(u"Name", Value::createPrimitiveValue(std::u16string(u"renamed")));
    t.rollBack();
    EXPECT_EQ(back.get(u"Name").getValue<std::u16string>(), u"City library");
}

TEST(XmlParser, classes_with_builders_skip_attribute_setters_others_go_through_reflection) {
    Model source = Model::create();
    const std::string xml = write8(fullLibrary(source));
    std::map<std::string, int> setterCalls;
    hooks().onAttributeSet = [&](ModelElement::Impl& e, const meta::Property&) {
        // Indexing creates an entry on first use, so a class has a key in this map only if at
        // least one of its setters ran.
        ++setterCalls[e.getMetaClass()->getName8()];
    };
    const Doc back = read(xml);
    hooks().clear();
    // Label has no builder factory: its two labels set Key and Text through their setters.
    EXPECT_EQ(setterCalls["Label"], 4);
    // Uses count rather than indexing, so that the question itself adds no entry, and so that the
    // check means no setter call whatever for the class.
    EXPECT_EQ(setterCalls.count("Library"), 0u);
    EXPECT_EQ(setterCalls.count("Book"), 0u);
    EXPECT_EQ(back.elements(u"Labels").size(), 2u);
}

TEST(XmlParser, any_prefix_bound_to_the_framework_namespace_is_accepted) {
    Model source = Model::create();
    const Node lib = fullLibrary(source);
    std::string xml = write8(lib);
    // Both prefixes are three characters long with the colon, so the text keeps its length and the
    // search can go on behind each replacement. The declaration xmlns:qe= does not match this
    // pattern, because its qe is followed by an equals sign, and is renamed separately below.
    for (std::size_t at = 0; (at = xml.find("qe:", at)) != std::string::npos; at += 4) xml.replace(at, 3, "fw:");
    xml.replace(xml.find("xmlns:qe="), 9, "xmlns:fw=");
    EXPECT_EQ(describe(read(xml)), describe(lib));
}

TEST(XmlParser, a_new_parse_replaces_the_resulting_model) {
    Model source = Model::create();
    const std::string xml = write8(fullLibrary(source));
    io::XmlParser parser;
    parser.parseString(xml);
    const Model first = parser.getResultingModel();
    parser.parseString(xml);
    // The same text read twice by one parser gives two distinct models, so nothing of the first
    // read is reused.
    EXPECT_FALSE(parser.getResultingModel() == first);
    EXPECT_EQ(keyOf([&] { parser.parseString(std::string("<broken")); }), "XmlMalformed");
    // A failed parse also clears the result of the parse before it, so a caller cannot mistake the
    // older model for the outcome of the broken text.
    EXPECT_FALSE(parser.getResultingModel());
    // The parser dropping its result does not destroy a model the caller still holds.
    EXPECT_TRUE(first);
}

// ---- evolution ----

struct HookGuard {
    // Hooks are registered through static functions and so outlive a test. Doing this in a
    // destructor removes the hook even when a failed ASSERT returns early, so later tests that
    // turn evolve on do not meet it.
    ~HookGuard() { io::EvolutionHooks::unregisterHook(kLibraryFamily); }
};

// Builds the older-version input by writing a real model of the old class, so the text follows the
// serializer's own format. The count of 7 is what the tests look for after reading.
std::string oldDocument() {
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    Node old = make(model, S().oldLibrary);
    old.set(u"Name", Value::createPrimitiveValue(std::u16string(u"old name")));
    old.set(u"Count", Value::createPrimitiveValue(std::int32_t{7}));
    t.commit();
    io::XmlSerializer s;
    return write8(old, s);
}

// Makes a current library from an old one, as an evolution engine would.
Model evolve(const Model& parsed) {
    Model out = Model::create();
    Transaction t = out->beginTransaction(true);
    // Expects the parsed model to hold at least one top-level element; front on an empty list
    // would be undefined.
    const Node old(parsed->getTopLevelElements().front());
    // The new library takes over the old one's UUID, so the element keeps its identity across
    // versions although its class and its model change.
    Node lib = make(out, S().library, old->identifier());
    lib.set(u"Name", old.get(u"Name"));
    lib.set(u"Count", old.get(u"Count"));
    t.commit();
    return out;
}

TEST(XmlParser, text_of_an_older_version_is_read_in_its_own_version_when_evolve_is_off) {
    const std::string xml = oldDocument();
    // Makes sure the text really names V1; with a V2 text the hook would stay silent for another
    // reason and the test would prove nothing.
    EXPECT_NE(xml.find("xmlns=\"http://xmltest.invalid/qe0/library/V1\""), std::string::npos);
    HookGuard guard;
    bool called = false;
    // The hook is registered for a newer version than the text, so the evolve switch passed to
    // read is the only thing that keeps it from being called.
    io::EvolutionHooks::registerHook(kLibraryFamily, u"V2", [&](const Model& m, const io::EvolutionRequest&) {
        called = true;
        return m;
    });
    const Doc back = read(xml, false);
    EXPECT_FALSE(called);
    EXPECT_EQ(back->getMetaClass(), S().oldLibrary);
    EXPECT_EQ(back.get(u"Count").getValue<std::int32_t>(), 7);
}

TEST(XmlParser, evolve_hands_older_text_to_the_familys_hook) {
    HookGuard guard;
    std::vector<io::EvolutionRequest> requests;
    Model parsedSeen;
    io::EvolutionHooks::registerHook(kLibraryFamily, u"V2", [&](const Model& m, const io::EvolutionRequest& r) {
        requests.push_back(r);
        parsedSeen = m;
        // The hook runs only after reading has ended, so it gets a finished model whose load
        // counter is back at 0.
        EXPECT_EQ(m->getLoadCounter(), 0);
        return evolve(m);
    });
    const Doc back = read(oldDocument(), true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].family, kLibraryFamily);
    EXPECT_EQ(requests[0].fromVersion, u"V1");
    EXPECT_EQ(requests[0].toVersion, u"V2");
    EXPECT_EQ(back->getMetaClass(), S().library);
    EXPECT_EQ(back.get(u"Name").getValue<std::u16string>(), u"old name");
    // The caller receives the model the hook returned, not the one that was parsed.
    EXPECT_FALSE(back.model == parsedSeen);
}

TEST(XmlParser, evolve_leaves_text_of_the_hooks_version_alone) {
    HookGuard guard;
    bool called = false;
    io::EvolutionHooks::registerHook(kLibraryFamily, u"V2", [&](const Model& m, const io::EvolutionRequest&) {
        called = true;
        return m;
    });
    Model source = Model::create();
    // The text is already in V2, the version the hook was registered for, so there is nothing to
    // evolve even with the switch on.
    const Doc back = read(write8(fullLibrary(source)), true);
    EXPECT_FALSE(called);
    EXPECT_EQ(back->getMetaClass(), S().library);
}

// Relies on no hook being left over for the family, which the guards in the tests around it see
// to. The text then comes back in its old class without an error.
TEST(XmlParser, evolve_without_a_hook_reads_the_text_as_it_is) {
    const Doc back = read(oldDocument(), true);
    EXPECT_EQ(back->getMetaClass(), S().oldLibrary);
}

TEST(XmlParser, a_failing_hook_fails_the_parse_and_destroys_the_parsed_model) {
    struct Case {
        const char* what;
        io::EvolutionHook hook;
        const char* key;
    };
    Model parsedSeen;
    const Case cases[] = {
        {"no model",
         [&](const Model& m, const io::EvolutionRequest&) {
             parsedSeen = m;
             // An empty model from the hook counts as a failure of the evolution itself, so the
             // parser reports its own key.
             return Model();
         },
         "XmlEvolutionFailed"},
        {"a refusal",
         [&](const Model& m, const io::EvolutionRequest&) -> Model {
             parsedSeen = m;
             // An exception raised in the hook reaches the caller with its own key instead of
             // being wrapped. The lambda spells out its return type because it has no return
             // statement to deduce it from.
             reportException<::qe0::messages::InvalidValue>();
         },
         "InvalidValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so each case registers its hook on a registry the
        // previous case has left empty.
        HookGuard guard;
        io::EvolutionHooks::registerHook(kLibraryFamily, u"V2", c.hook);
        io::XmlParser parser;
        parser.getCustomizer().setEvolveIfNeeded(true);
        EXPECT_EQ(keyOf([&] { parser.parseString(oldDocument()); }), c.key);
        EXPECT_FALSE(parser.getResultingModel());
        // A handle with an implementation that still tests false belongs to a destroyed model.
        // This check rules out the other way to test false, a handle never filled because the hook
        // did not run.
        ASSERT_TRUE(parsedSeen.impl());
        EXPECT_FALSE(parsedSeen);
        // Cleared so that the next case cannot pass on the handle left by this one.
        parsedSeen.reset();
    }
}

}  // namespace
}  // namespace xmltest
