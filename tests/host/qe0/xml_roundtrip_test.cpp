// Writing a model as XML and reading it back gives the same model.

#include <gtest/gtest.h>

#include <algorithm>

#include "core_fixture.hpp"
#include "fl/i18n.hpp"
#include "fl/utf16.hpp"
#include "xml_fixture.hpp"
#include "xmltest/library/Label.hpp"

namespace xmltest {
namespace {

// Widens char by char, one UTF-16 unit for each byte, so it is right only for ASCII such as the
// keys used below. UTF-8 sequences would not be decoded.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(XmlRoundTrip, every_class_and_property_reads_back_equal_in_utf8_and_utf16) {
    struct Case {
        const char* name;
        bool utf16;
        bool unqualified;
        bool otherPrefix;
    };
    const Case cases[] = {
        {"utf8, unqualified, prefixed", false, true, true},
        {"utf16, unqualified, prefixed", true, true, true},
        {"utf8, qualified names", false, false, false},
        {"utf16, qualified names", true, false, false},
        {"utf8, unqualified, other package qualified", false, true, false},
    };
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    // The expected description is taken once and used for every case, so encoding and naming style
    // may change the text but never the model read from it.
    const std::vector<std::string> expected = describe(lib);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const io::XmlSerializer s = serializer(c.unqualified, c.otherPrefix);
        const Doc back = c.utf16 ? read(write16(lib, s)) : read(write8(lib, s));
        EXPECT_EQ(describe(back), expected);
        // Rules out that the reader hands back the source model, in which case the comparison
        // above would hold trivially.
        EXPECT_FALSE(back.model == model);
    }
}

// Many elements whose enumeration attributes take their values in an
// irregular order, and a many-valued one: each value is written as its own
// literal wherever it stands.
TEST(XmlRoundTrip, enumeration_values_in_any_order_read_back_as_written) {
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    const Node lib = make(model, S().library);
    std::vector<Value> shades;
    for (int i = 0; i < 200; ++i) {
        const Node store = make(model, S().store);
        // Gives values from 0 to 2 without a short cycle: stores 0, 1 and 2 get 0, 1 and 1, and
        // store 7 gets (49 + 1) % 3 = 2. A writer that reused the literal of a neighbouring store
        // would be caught.
        store.set(u"Access", Value::createEnumValue(S().color, (i * i + i / 7) % 3));
        // Alternates irregularly between 1 and 2: stores 0 to 3 get 1, 2, 1 and 1. This
        // enumeration is used from 1 upward, so a literal looked up by position instead of by
        // value would show.
        store.set(u"Scope", Value::createEnumValue(S().rule, 1 + (i / 3 + i) % 2));
        add(lib, u"Stores", store);
        // Starts as 0, 2, 1 and repeats, until i / 11 shifts the pattern: at 11 the value is (55 +
        // 1) % 3 = 2 instead of 1.
        shades.push_back(Value::createEnumValue(S().color, (i * 5 + i / 11) % 3));
    }
    lib.set(u"Shades", Value::createSequenceValue(shades, S().color));
    t.commit();
    const std::vector<std::string> expected = describe(lib);
    EXPECT_EQ(describe(read(write8(lib))), expected);
    EXPECT_EQ(describe(read(write16(lib))), expected);
}

TEST(XmlRoundTrip, document_names_the_schema_namespace_with_its_version) {
    Model model = Model::create();
    const std::string xml = write8(fullLibrary(model));
    EXPECT_NE(xml.find("xmlns=\"http://xmltest.invalid/qe0/library/V2\""), std::string::npos);
    const std::u16string xml16 = write16(fullLibrary(Model::create()));
    EXPECT_NE(xml16.find(u"xmlns=\"http://xmltest.invalid/qe0/library/V2\""), std::u16string::npos);
}

TEST(XmlRoundTrip, utf16_output_is_the_utf8_document_in_utf16) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    std::string xml = write8(lib);
    const std::string decl8 = "encoding=\"UTF-8\"";
    // The name in the declaration is the one difference allowed between the two outputs, so it is
    // evened out before the texts are compared.
    xml.replace(xml.find(decl8), decl8.size(), "encoding=\"UTF-16\"");
    EXPECT_TRUE(fl::i18n::to_ustring(xml) == write16(lib));
}

TEST(XmlRoundTrip, writing_is_deterministic_and_rewriting_what_was_read_gives_the_same_text) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    const std::string first = write8(lib);
    // Writing the same model twice must give the same bytes, which also makes the text comparison
    // after a read meaningful.
    EXPECT_EQ(write8(lib), first);
    EXPECT_EQ(write8(read(first)), first);
}

TEST(XmlRoundTrip, transient_properties_and_their_subtrees_are_not_written) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    const std::string xml = write8(lib);
    // Searches for the value as well as the names, so a transient value written under some other
    // name would be found too.
    EXPECT_EQ(xml.find("scratch-value"), std::string::npos);
    EXPECT_EQ(xml.find("Scratch"), std::string::npos);
    EXPECT_EQ(xml.find("<Drafts"), std::string::npos);
    EXPECT_EQ(xml.find("Summary"), std::string::npos);
    const Doc back = read(xml);
    // A property missing from the text reads as its default, here the empty string, and does not
    // fail the parse.
    EXPECT_EQ(back.get(u"Scratch").getValue<std::u16string>(), u"");
    EXPECT_TRUE(back.collection(u"Drafts").empty());
}

TEST(XmlRoundTrip, references_are_written_only_when_associations_are_on) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    // The last argument switches associations off; the first two keep the usual naming style.
    const std::string xml = write8(lib, serializer(true, true, false));
    EXPECT_EQ(xml.find("qe:ref"), std::string::npos);
    const Doc back = read(xml);
    EXPECT_TRUE(back.get(u"Favorite").getElement().isNull());
    EXPECT_TRUE(back.collection(u"Featured").empty());
    // Containment is not affected by the switch: the shelves are still written, since they are
    // part of the tree and not references.
    EXPECT_EQ(back.collection(u"Shelves").size(), 2u);
}

TEST(XmlRoundTrip, collection_order_is_kept_on_both_ends_of_an_opposite) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    const Doc back = read(write8(lib));
    // The two libraries live in different models, so their entries are compared by UUID and not by
    // handle. Raw access takes each entry as it stands in the collection.
    auto ids = [](const AbstractElementCollection& c) {
        std::vector<boost::uuids::uuid> out;
        for (std::size_t i = 0; i < c.size(); ++i) out.push_back(c.rawAt(i)->identifier());
        return out;
    };
    EXPECT_EQ(ids(back.elements(u"Featured")), ids(lib.elements(u"Featured")));
    const Node b3 = Node(lib.elements(u"Featured").rawAt(2));
    // The book must be featured in two places, or the order on its opposite end could not be
    // tested.
    ASSERT_EQ(b3.elements(u"featuredIn").size(), 2u);
    // The branch featured b3 before the library did, though the library comes first in the text.
    const Node b3back = Node(back->getModelImpl()->findElement(b3->identifier()));
    EXPECT_EQ(ids(b3back.elements(u"featuredIn")), ids(b3.elements(u"featuredIn")));
    // The branch has to come first on the opposite end. A reader that filled this end in the order
    // it meets the references in the text would put the library first.
    EXPECT_EQ(b3back.elements(u"featuredIn").rawAt(0)->identifier(), lib.elements(u"Branches").rawAt(0)->identifier());
}

TEST(XmlRoundTrip, keyed_map_keeps_its_collection_order_and_its_keys) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    const Doc back = read(write8(lib));
    // The cast to a reference throws std::bad_cast if the collection is not the keyed map of this
    // type, so a wrong kind of collection fails here and not in the lookups.
    auto& labels = dynamic_cast<ElementMap<std::string, library::Label>&>(back.collection(u"Labels"));
    // The keys are listed alphabetically, while the raw position checked next follows the
    // collection order of the source. The two orders are kept apart and both must survive.
    EXPECT_EQ(labels.keys(), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(labels.rawAt(0)->identifier(), lib.elements(u"Labels").rawAt(0)->identifier());
    ASSERT_TRUE(labels.lookup("alpha"));
    EXPECT_EQ(Node(labels.lookup("alpha")).get(u"Text").getValue<std::u16string>(), u"first by key");
}

TEST(XmlRoundTrip, elements_of_the_read_model_are_in_document_order_and_contained_as_written) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    const Doc back = read(write8(lib));
    const std::vector<ModelElement> top = back->getModelImpl()->getTopLevelElements();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_TRUE(top.front() == back.root);
    const ModelElement shelf = back.elements(u"Shelves").rawAt(0);
    EXPECT_TRUE(shelf->container() == back.root);
    EXPECT_EQ(shelf->containmentFeature(), prop(S().library, u"Shelves"));
    // The opposite end of the containment must be set as well, so the shelf names the library as
    // its owner although the nesting in the text alone says so.
    EXPECT_EQ(Node(shelf).get(u"owner").getElement(), back.root);
    const ModelElement tag = back.elements(u"Extras").rawAt(0);
    EXPECT_EQ(tag->getMetaClass(), S().tag);
    EXPECT_TRUE(tag->container() == back.root);
    // Creation order is document order: an element before its children.
    const std::vector<ModelElement> all = back->getModelImpl()->getAllElements();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.front() == back.root);
    for (const ModelElement& e : all) {
        // Top-level elements have no container and therefore no parent position to compare.
        if (e->container().isNull()) continue;
        const auto parentAt = std::find(all.begin(), all.end(), e->container());
        // If the container were missing from the list, its position would equal the list's size
        // and the check would fail, so this also proves that every container belongs to the
        // model's elements.
        EXPECT_LT(parentAt - all.begin(), std::find(all.begin(), all.end(), e) - all.begin());
    }
}

TEST(XmlRoundTrip, texts_with_any_character_read_back_unit_for_unit) {
    // Mixes text that XML changes or forbids: white space and line ends a parser would normalize,
    // markup characters, surrogates without a partner, and backslash sequences that look like the
    // writer's own escapes and must not be unescaped on reading.
    const std::u16string texts[] = {
        u"",
        u"plain",
        u" leading and trailing ",
        u" ",
        u"tab\tline\nfeed\rreturn\r\n",
        u"<&>\"' markup",
        u"non-BMP \U0001F600 and \U00010000",
        u"controls \u0001 \u001F \u0000 end",
        std::u16string(u"lone high \xD800 here"),
        std::u16string(u"lone low \xDC00"),
        std::u16string(u"\xDC00\xD800 reversed pair"),
        u"non-characters \uFFFE \uFFFF",
        u"back\\slash \\u0041 \\\\",
        u"\\",
        u"]]> and --> and ?>",
    };
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    const Node lib = make(model, S().library);
    // Puts all texts into one many-valued property too; the comparison after the loop checks them
    // there, next to one another.
    for (const std::u16string& s : texts) lib.collection(u"Tags").addValue(Value::createPrimitiveValue(s));
    t.commit();
    for (const std::u16string& s : texts) {
        // The loop variable refers into the array, so its address minus the array's start is the
        // index of the case. The index is traced instead of the text, which may not be printable.
        SCOPED_TRACE(fl::i18n::to_string(std::u16string(u"case ")) + std::to_string(&s - texts));
        Transaction edit = model->beginTransaction(true);
        lib.set(u"Name", Value::createPrimitiveValue(s));
        // The same text also goes into a field of a datatype value, which must keep it as exactly
        // as the plain property does.
        lib.set(u"Extent", Value::createDatatypeValue(S().size, SizeInfo{s, 1}));
        edit.commit();
        for (bool utf16 : {false, true}) {
            const Doc back = utf16 ? read(write16(lib)) : read(write8(lib));
            // Compares unit for unit, so a lone surrogate replaced by another character or a lost
            // carriage return counts as a failure.
            EXPECT_EQ(back.get(u"Name").getValue<std::u16string>(), s);
            EXPECT_EQ(back.get(u"Extent").getDatatype<SizeInfo>().unit, s);
        }
    }
    const Doc back = read(write8(lib));
    EXPECT_EQ(describe(back), describe(lib));
}

TEST(XmlRoundTrip, bytes_of_8_bit_texts_read_back_exactly) {
    // These are byte strings, not necessarily UTF-8. The text with the NUL needs its length of 12
    // spelled out, 4 bytes before the NUL and 7 after it, because construction from a bare literal
    // would stop at the NUL.
    const std::string texts[] = {
        "",
        "ascii",
        "\xC3\xA9t\xC3\xA9 (UTF-8)",
        std::string("nul \0 inside", 12),
        "\xFF\xFE not UTF-8",
        "\xC0\x80 overlong",
        "\xED\xA0\x80 encoded surrogate",
        "\xEF\xBF\xBE non-character",
        "\xE2\x82 truncated",
        "back\\slash \\x41",
        "\x01\x7F\x80",
    };
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    const Node lib = make(model, S().library);
    t.commit();
    for (const std::string& s : texts) {
        SCOPED_TRACE(std::to_string(&s - texts));
        Transaction edit = model->beginTransaction(true);
        lib.set(u"Note", Value::createPrimitiveValue(s));
        edit.commit();
        const std::string xml = write8(lib);
        // Bytes that encode a surrogate, such as ED A0 80, must not be copied into the document as
        // they are, since decoding the text could then yield half of a pair.
        EXPECT_TRUE(fl::utf16::findLoneSurrogate(fl::i18n::to_ustring(xml)) == std::u16string_view::npos);
        EXPECT_EQ(read(xml).get(u"Note").getValue<std::string>(), s);
        EXPECT_EQ(read(write16(lib)).get(u"Note").getValue<std::string>(), s);
    }
}

TEST(XmlRoundTrip, written_documents_hold_only_characters_xml_allows) {
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    const Node lib = make(model, S().library);
    // One control character and one lone surrogate: neither is allowed in XML, not even as a
    // character reference, so the writer needs an escape of its own.
    lib.set(u"Name", Value::createPrimitiveValue(std::u16string(u"a\u0001b\xD800")));
    lib.set(u"Note", Value::createPrimitiveValue(std::string("\x02\xFF")));
    t.commit();
    const std::string xml = write8(lib);
    // Read as unsigned, so that the bytes of multi-byte UTF-8 characters count as 128 and up; as
    // signed values they would be negative and fail the lower bound. Of the control characters
    // only the line feed is accepted.
    for (unsigned char c : xml) EXPECT_TRUE(c >= 0x20 || c == '\n') << static_cast<int>(c);
    // The XML text itself must decode as UTF-8.
    EXPECT_NO_THROW(fl::i18n::to_ustring(xml));
    // UTF-16 text is escaped by units with four hexadecimal digits, while the 8-bit text below is
    // escaped by bytes with two. The qe:escaped attribute marks the content as escaped, so plain
    // text with backslashes can be told from it.
    EXPECT_NE(xml.find("<Name qe:escaped=\"true\">a\\u0001b\\uD800</Name>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Note qe:escaped=\"true\">\\x02\\xFF</Note>"), std::string::npos) << xml;
}

// The hand-written element classes of the framework's own tests read back as well.
TEST(XmlRoundTrip, core_fixture_model_reads_back_equal) {
    using namespace qe0test;
    Model model = Model::create();
    Transaction t = model->beginTransaction(true);
    qe0test::Root root = qe0test::Root::create(model);
    root->setName(u"root");
    root->setCount(5);
    qe0test::Item child = qe0test::Item::create(model);
    child->setLabel(u"child");
    root->setChild(child);
    qe0test::Item a = qe0test::Item::create(model);
    qe0test::Item b = qe0test::Item::create(model);
    a->setLabel(u"a");
    b->setLabel(u"b");
    root->getItemsMutable().add(a);
    root->getItemsMutable().add(b);
    // The references form a chain, a to b and b to the child, so they cross from one containment
    // to another and b is both source and target.
    a->setBuddy(b);
    b->setBuddy(child);
    // Added as b and then a, the reverse of their order among the items, so the order of the
    // reference collection must be kept on its own.
    root->getFavoritesMutable().add(b);
    root->getFavoritesMutable().add(a);
    // The records are inserted with k2 before k1, so insertion order differs from key order.
    for (const char* k : {"k2", "k1"}) {
        qe0test::Record r = qe0test::Record::create(model);
        r->setKey(k);
        r->setText(u"text of " + widen(k));
        root->getRecordsMutable().insert(r);
    }
    root->getNotesMutable().add(u"n1");
    root->getNotesMutable().add(u"n2");
    t.commit();

    io::XmlSerializer s;
    s.getCustomizer().registerPackage(qe0test::S().package, u"");
    s.getCustomizer().setUnqualifiedPackage("qe0test");
    // Without associations the buddies and favorites would be left out of the text, and the
    // descriptions compared below would differ.
    s.setShouldSerializeAssociations(true);
    std::string xml;
    s.serialize(root, io::SerializationOutput::forUTF8String(xml));
    io::XmlParser parser;
    parser.parseString(xml);
    const std::vector<ModelElement> top = parser.getResultingModel()->getTopLevelElements();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(xmltest::describe(top.front()), xmltest::describe(root));
    // The typed handle shows that the reader made an element of the hand-written class, so its own
    // getters can be used and not just reflection.
    const auto back = handle_cast<qe0test::Root>(top.front());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), u"root");
    // Looking up by key proves that the map's index was rebuilt during the read; k1 went in
    // second, so finding its text does not depend on its position.
    EXPECT_EQ(back->getRecordsMutable().lookup("k1")->getText(), u"text of k1");
}

}  // namespace
}  // namespace xmltest
