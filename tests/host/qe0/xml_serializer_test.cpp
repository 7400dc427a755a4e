// What the writer refuses, and how its customizer shapes class references.

#include <gtest/gtest.h>

#include <algorithm>

#include "fl/i18n.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "xml_fixture.hpp"

namespace xmltest {
namespace {

// The key of the writer's refusal; the output text must stay as it was.
std::string refusal(const ModelElement& root, const io::XmlSerializer& s = serializer()) {
    // One write per output form: UTF-8 string, UTF-16 string and UTF-16 pieces. All three must
    // give the same key, and an empty key means the document was written, so callers also use this
    // helper to check that a write succeeds.
    std::string text = "untouched";
    std::u16string wide = u"untouched";
    const std::string key = keyOf([&] { s.serialize(root, io::SerializationOutput::forUTF8String(text)); });
    EXPECT_EQ(keyOf([&] { s.serialize(root, io::SerializationOutput::forUTF16String(wide)); }), key);
    // The sink drops what it gets. For this form only the key is compared, not whether pieces were
    // handed over before the refusal.
    const io::SerializationOutput::UTF16Sink sink = [](std::u16string_view) {};
    EXPECT_EQ(keyOf([&] { s.serialize(root, io::SerializationOutput::forUTF16Pieces(sink)); }), key);
    // After a successful write both strings hold the document, so the check for the old content
    // applies only to a refusal.
    if (!key.empty()) {
        EXPECT_TRUE(text == "untouched");
        EXPECT_TRUE(wide == u"untouched");
    }
    return key;
}

// Commits its own transaction, so callers get a stored library and open a new transaction for
// further changes.
Node library(const Model& model) {
    Transaction t = model->beginTransaction(true);
    Node lib = make(model, S().library);
    t.commit();
    return lib;
}

TEST(XmlSerializer, output_holds_the_document_and_nothing_else) {
    Model model = Model::create();
    const Node lib = library(model);
    std::string text = "previous content";
    serializer().serialize(lib, io::SerializationOutput::forUTF8String(text));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that also rules out anything kept in front of the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Library ", 0), 0u) << text;
    EXPECT_EQ(text.find("previous content"), std::string::npos);
    std::u16string wide = u"previous content";
    serializer().serialize(lib, io::SerializationOutput::forUTF16String(wide));
    EXPECT_EQ(wide.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Library ", 0), 0u);
}

TEST(XmlSerializer, a_document_handed_over_in_pieces_is_the_text_a_string_holds) {
    Model model = Model::create();
    const Node lib = fullLibrary(model);
    // Taken before the shelves are added, as the measure for how far the document has grown.
    const std::u16string small = write16(lib);
    Transaction t = model->beginTransaction(true);
    for (unsigned n = 0; n < 4000; ++n) {
        Node shelf = make(model, S().shelf);
        add(lib, u"Shelves", shelf);
        // Each name holds a two-byte character and one that needs a surrogate pair in UTF-16, so
        // the joined pieces must also keep such text intact.
        shelf.set(u"Name",
                  Value::createPrimitiveValue(u"Shelf \u00e9\U0001F600 " + fl::i18n::to_ustring(std::to_string(n))));
        shelf.set(u"Width", Value::createPrimitiveValue(static_cast<std::int32_t>(n)));
    }
    t.commit();
    const std::u16string large = write16(lib);
    // Stops here if the shelves did not enlarge the document, since the limits on piece count and
    // size below mean something only for a long text.
    ASSERT_GT(large.size(), 4 * small.size());

    std::u16string joined;
    std::vector<std::size_t> pieces;
    // A piece is only a view, so its units are appended to the joined text during the call.
    const io::SerializationOutput::UTF16Sink sink = [&](std::u16string_view piece) {
        pieces.push_back(piece.size());
        joined += piece;
    };
    serializer().serialize(lib, io::SerializationOutput::forUTF16Pieces(sink));
    EXPECT_TRUE(joined == large);
    // Handed over while it is written, not held whole: several pieces, none empty.
    EXPECT_GT(pieces.size(), 2u);
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), 0u), 0);
    // A writer that gathered most of the text and handed it over at the end would pass the count
    // above but fail here.
    EXPECT_LT(*std::max_element(pieces.begin(), pieces.end()), large.size() / 2);
}

TEST(XmlSerializer, elements_without_content_are_refused) {
    Model model = Model::create();
    const Node lib = library(model);
    Transaction t = model->beginTransaction(true);
    Node gone = make(model, S().book);
    t.commit();
    gone->destroy();
    // Three kinds of element without content: an empty handle, an element destroyed after its
    // commit, and a proxy that has just a class and an identifier.
    EXPECT_EQ(refusal(ModelElement()), "XmlWriteEmptyElement");
    EXPECT_EQ(refusal(gone), "XmlWriteEmptyElement");
    EXPECT_EQ(refusal(model->createProxy(S().book, lib->identifier())), "XmlWriteEmptyElement");
}

TEST(XmlSerializer, a_class_outside_any_schema_namespace_is_refused) {
    // The framework's own meta-objects are elements whose schema has no URI.
    EXPECT_EQ(refusal(S().library.toElement()), "XmlWriteNoNamespace");
}

TEST(XmlSerializer, an_enumeration_value_that_no_literal_names_is_refused) {
    Model model = Model::create();
    const Node lib = library(model);
    Transaction t = model->beginTransaction(true);
    // A single enumeration's setter refuses such a value; a many-valued one holds it.
    EXPECT_EQ(keyOf([&] { lib.set(u"Mode", Value::createEnumValue(S().rule, 0)); }), "InvalidValue");
    // The value 7 is stored and committed here, so the refusal below comes from the writer and not
    // from the model.
    lib.collection(u"Shades").addValue(Value::createEnumValue(S().color, 7));
    t.commit();
    EXPECT_EQ(refusal(lib), "XmlWriteNoLiteral");
}

// A single text over the limit never reaches the writer: its setter refuses
// it. A value of a many-valued text attribute over it is refused by the writer.
TEST(XmlSerializer, values_over_the_limit_are_refused_and_values_at_it_written) {
    struct Case {
        std::u16string text;
        bool fits;
    };
    // The limit counts UTF-8 bytes, not characters, and the euro sign takes three. With a limit of
    // 10, three euro signs make 9 bytes and fit, while four make 12 and do not.
    const Case cases[] = {
        {std::u16string(io::kMaxValueBytes, u'x'), true},
        {std::u16string(io::kMaxValueBytes + 1, u'x'), false},
        {std::u16string(io::kMaxValueBytes / 3, u'\u20AC'), true},
        {std::u16string(io::kMaxValueBytes / 3 + 1, u'\u20AC'), false},
    };
    Model model = Model::create();
    const Node lib = library(model);
    for (const Case& c : cases) {
        const Value value = Value::createPrimitiveValue(c.text);
        {
            Transaction t = model->beginTransaction(true);
            // A short name first, so that a refused set leaves "City" in place and the write below
            // succeeds in every case.
            lib.set(u"Name", Value::createPrimitiveValue(std::u16string(u"City")));
            EXPECT_EQ(keyOf([&] { lib.set(u"Name", value); }), c.fits ? "" : "ValueTooLarge");
            t.commit();
        }
        EXPECT_EQ(refusal(lib), "");
        {
            Transaction t = model->beginTransaction(true);
            // With the name short again, a refusal below can come only from the value in Tags.
            lib.set(u"Name", Value::createPrimitiveValue(std::u16string(u"City")));
            lib.collection(u"Tags").clear();
            lib.collection(u"Tags").addValue(value);
            t.commit();
        }
        EXPECT_EQ(refusal(lib), c.fits ? "" : "XmlWriteValueTooLarge");
        // The library is shared by all cases. An oversized tag left behind would make the next
        // case's first write fail.
        Transaction t = model->beginTransaction(true);
        lib.collection(u"Tags").clear();
        t.commit();
    }
}

TEST(XmlSerializer, nesting_over_the_limit_is_refused) {
    Model model = Model::create();
    const Node lib = library(model);
    // The loop adds two fewer branches than the limit. For a limit of 5 it adds three, which makes
    // four nested libraries, and the Extent of the innermost lies on level 5, the last one
    // allowed.
    Node deepest = lib;
    Transaction t = model->beginTransaction(true);
    // Each library holds its Extent one level further down.
    for (std::size_t depth = 1; depth < io::kMaxDepth - 1; ++depth) {
        Node branch = make(model, S().library);
        add(deepest, u"Branches", branch);
        deepest = branch;
    }
    t.commit();
    EXPECT_EQ(refusal(lib), "");
    // One more library moves the innermost Extent a single level past the limit, so the two writes
    // test both sides of the boundary.
    Transaction more = model->beginTransaction(true);
    add(deepest, u"Branches", make(model, S().library));
    more.commit();
    EXPECT_EQ(refusal(lib), "XmlWriteTooDeep");
}

TEST(XmlSerializer, prefixes_must_be_names_of_their_own) {
    struct Case {
        std::u16string prefix;
        const char* key;
    };
    // An empty key means the prefix is accepted. "XmL" shows that the reserved start is recognised
    // in any letter case, and "qe" is the prefix of the writer's own attributes, such as qe:class.
    const Case cases[] = {
        {u"o", ""},
        {u"other_2", ""},
        {u"qe", "XmlInvalidPrefix"},
        {u"xmlfoo", "XmlInvalidPrefix"},
        {u"XmL", "XmlInvalidPrefix"},
        {u"1st", "XmlInvalidPrefix"},
        {u"a:b", "XmlInvalidPrefix"},
        {u"a b", "XmlInvalidPrefix"},
        {u"lib", "XmlInvalidPrefix"},  // held by the package "lib"
    };
    for (const Case& c : cases) {
        // A new serializer for each case, so no prefix accepted earlier can clash. The package
        // holding "lib" is registered first because the last case needs that clash.
        io::XmlSerializer s;
        s.getCustomizer().registerPackage(S().lib, u"lib");
        EXPECT_EQ(keyOf([&] { s.getCustomizer().registerPackage(S().other, c.prefix); }), c.key)
            << fl::i18n::to_string(c.prefix);
    }
}

TEST(XmlSerializer, registering_a_package_again_changes_its_prefix) {
    io::XmlSerializer s;
    s.getCustomizer().registerPackage(S().other, u"o");
    s.getCustomizer().registerPackage(S().other, u"t");
    // Stops on a wrong count, as reading the front of an empty list would be undefined.
    ASSERT_EQ(s.getCustomizer().getRegisteredPackages().size(), 1u);
    EXPECT_EQ(s.getCustomizer().getRegisteredPackages().front().second, u"t");
}

TEST(XmlSerializer, class_references_follow_the_customizer) {
    Model model = Model::create();
    const Node lib = library(model);
    Transaction t = model->beginTransaction(true);
    // Shelf belongs to the library's own package and Tag to another, so one document shows both
    // kinds of class reference.
    add(lib, u"Shelves", make(model, S().shelf));
    add(lib, u"Extras", make(model, S().tag));
    t.commit();
    struct Case {
        bool unqualified, otherPrefix;
        std::vector<std::string> present, absent;
    };
    // The first flag drops the package from the library's own class names and states it once as
    // qe:package. The second shortens other.Tag to o:Tag, which requires the xmlns:o declaration.
    // With both off, each class name carries its package.
    const Case cases[] = {
        {true,
         true,
         {"<Library xmlns=", "qe:package=\"lib\"", "qe:class=\"Shelf\"", "qe:class=\"o:Tag\"",
          "xmlns:o=\"http://xmltest.invalid/qe0/other/O1/other\""},
         {}},
        {true, false, {"<Library ", "qe:class=\"Shelf\"", "qe:class=\"other.Tag\""}, {"xmlns:o="}},
        {false, false, {"<lib.Library ", "qe:class=\"lib.Shelf\"", "qe:class=\"other.Tag\""}, {"qe:package"}},
    };
    for (const Case& c : cases) {
        const std::string xml = write8(lib, serializer(c.unqualified, c.otherPrefix));
        for (const std::string& s : c.present) EXPECT_NE(xml.find(s), std::string::npos) << s << "\n" << xml;
        for (const std::string& s : c.absent) EXPECT_EQ(xml.find(s), std::string::npos) << s << "\n" << xml;
        // Neither flag affects the default namespace, which stays that of the library's package.
        EXPECT_NE(xml.find("xmlns=\"http://xmltest.invalid/qe0/library/V2\""), std::string::npos);
    }
}

}  // namespace
}  // namespace xmltest
