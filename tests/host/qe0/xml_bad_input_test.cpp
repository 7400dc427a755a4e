// Text the XML form does not allow: each gives its own message, and the
// parse leaves no model behind.

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "xml_fixture.hpp"

namespace xmltest {
namespace {

const std::string kBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<Library xmlns="http://xmltest.invalid/qe0/library/V2" xmlns:qe="http://qe0.invalid/xml/1" xmlns:o="http://xmltest.invalid/qe0/other/O1/other" qe:package="lib" qe:id="00000000-0000-4000-8000-000000000001" Name="City" Count="3" Shade="Blue" Active="true">
  <Extent Unit="cm" Width="20"/>
  <Tags>first</Tags>
  <Shades>Red</Shades>
  <Shelves qe:class="Shelf" qe:id="00000000-0000-4000-8000-000000000002" Name="One">
    <Books qe:class="Book" qe:id="00000000-0000-4000-8000-000000000003" Name="Alpha" Pages="10"/>
  </Shelves>
  <Labels qe:class="Label" qe:id="00000000-0000-4000-8000-000000000004" Key="a" Text="A"/>
  <Labels qe:class="Label" qe:id="00000000-0000-4000-8000-000000000005" Key="b" Text="B"/>
  <Favorite qe:ref="00000000-0000-4000-8000-000000000003"/>
  <Extras qe:class="o:Tag" qe:id="00000000-0000-4000-8000-000000000006" Word="w"/>
</Library>
)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // A fragment that no longer occurs fails the test and is named in the message. Without this
    // the unchanged, valid text would be parsed and the cause would be hard to see.
    if (at == std::string::npos) ADD_FAILURE() << "not in the document: " << from;
    else text.replace(at, from.size(), to);
    return text;
}

// Elements constructed while a test runs, and their models, held as an
// element class or a listener of the model might hold them.
struct Capture {
    // Kept as handles past the parse, so that expectNothingLeft can ask each one whether its
    // object still lives.
    std::vector<ModelElement> built;
    std::vector<Model> models;
    Capture() {
        // The hook refers to this very object. It has to be cleared before the two vectors go,
        // which the destructor body does, as members are destroyed after it. A second Capture
        // alive at the same time would take the hook over.
        hooks().onConstructed = [this](ModelElement::Impl& e) {
            built.emplace_back(&e);
            models.push_back(e.getModel());
        };
    }
    ~Capture() { hooks().clear(); }
    // Nothing that the parse built is left in a live model.
    void expectNothingLeft() const {
        // A proxy may remain valid; an element that is no proxy must be gone. The handle is tested
        // first because an empty one cannot be asked isProxy().
        for (const ModelElement& e : built) EXPECT_FALSE(e && !e->isProxy()) << "a built element is still valid";
        for (const Model& m : models) EXPECT_FALSE(m) << "the parse left a live model";
    }
};

struct Outcome {
    // Stays empty when the text was accepted.
    std::string key;
    std::u16string text;
    bool modelLeft = false;
};

template <class Read>
Outcome outcomeOf(Read&& read) {
    S();  // the schemas are registered
    // A new parser for each reading, so no earlier result can be taken for this one's.
    io::XmlParser parser;
    Outcome out;
    try {
        read(parser);
    } catch (const foundation::core::except::IMsgIDException& e) {
        out.key = e.getMessageId().key;
        out.text = e.getMessageText();
    }
    // Asked after the catch, so it also tells of a model that a refused parse kept in the parser.
    out.modelLeft = static_cast<bool>(parser.getResultingModel());
    return out;
}

template <class Text>
Outcome parse(const Text& text) {
    return outcomeOf([&](io::XmlParser& parser) { parser.parseString(text); });
}

// The parser's own buffer, parsed where it lies: the same outcome.
Outcome parseInPlace(std::string text) {
    // text is taken by value because the parse works in the buffer itself; the caller's string has
    // to stay intact for the other readings.
    return outcomeOf([&](io::XmlParser& parser) { parser.parseStringInPlace(text); });
}

// Read along while it grows on another thread, then parsed in place: the same outcome.
Outcome parseGrown(const std::string& text, unsigned seed) {
    // The last argument follows from the seed: 14, 27 and 118 for the seeds 1, 2 and 9, so the
    // runs differ in it as well.
    return outcomeOf([&](io::XmlParser& parser) { parseGrowing(parser, text, seed, 1 + seed * 13); });
}

TEST(XmlBadInput, the_base_document_is_valid) {
    // Guards the rest of the suite: if kBase were itself refused, the edited texts would fail for
    // the wrong reason.
    const Doc doc = read(kBase);
    EXPECT_EQ(doc.get(u"Name").getValue<std::u16string>(), u"City");
    const Node shelf(doc.elements(u"Shelves").rawAt(0));
    // The reference resolves to the very Book contained in the shelf, not to a copy with the same
    // identifier.
    EXPECT_TRUE(doc.get(u"Favorite").getElement() == shelf.elements(u"Books").rawAt(0));
    EXPECT_EQ(doc.elements(u"Labels").size(), 2u);
}

TEST(XmlBadInput, each_fault_gives_its_message_and_leaves_no_model) {
    struct Case {
        const char* what;
        std::string text;
        const char* key;
    };
    // Where one edit would raise an earlier fault, the row makes two: renaming the root changes
    // start and end tag, or the mismatch would be reported as XmlMalformed. 2147483648 is one
    // above the largest signed 32-bit value and 65536 one above the largest 16-bit one. The bytes
    // C0 AE spell a full stop in two bytes, which UTF-8 forbids. An escape has to suit its text:
    // the byte form is refused in UTF-16 text, the unit form in 8-bit text. The misplaced dash
    // keeps the length of 36, so length alone cannot settle it.
    const Case cases[] = {
        // Not well-formed XML.
        {"truncated", kBase.substr(0, kBase.size() / 2), "XmlMalformed"},
        {"mismatched end tag", replaced(kBase, "</Shelves>", "</Shelf>"), "XmlMalformed"},
        {"unclosed attribute", replaced(kBase, "Name=\"City\"", "Name=\"City"), "XmlMalformed"},
        {"empty text", "", "XmlMalformed"},
        {"second root element", kBase + "<Library/>", "XmlMalformed"},
        {"document type declaration", replaced(kBase, "<Library ", "<!DOCTYPE Library>\n<Library "), "XmlMalformed"},
        {"undefined entity", replaced(kBase, "Name=\"City\"", "Name=\"City&nbsp;\""), "XmlMalformed"},
        {"reference to NUL", replaced(kBase, "Name=\"City\"", "Name=\"Ci&#0;ty\""), "XmlMalformed"},
        {"reference to a surrogate", replaced(kBase, "Name=\"City\"", "Name=\"Ci&#xD800;ty\""), "XmlMalformed"},
        {"reference out of range", replaced(kBase, "Name=\"City\"", "Name=\"&#x110000;\""), "XmlMalformed"},
        {"raw control character", replaced(kBase, "Name=\"City\"", "Name=\"Ci\x01ty\""), "XmlMalformed"},
        {"raw NUL", replaced(kBase, "Name=\"City\"", std::string("Name=\"Ci\0ty\"", 11)), "XmlMalformed"},
        {"malformed UTF-8", replaced(kBase, "Name=\"City\"", "Name=\"Ci\xC3ty\""), "XmlMalformed"},
        {"overlong UTF-8", replaced(kBase, "Name=\"City\"", "Name=\"\xC0\xAE\""), "XmlMalformed"},
        // In a value, '<' starts no comment, CDATA section or instruction that would hide what follows.
        {"reference out of range after '<![CDATA[' in a value",
         replaced(kBase, "Name=\"City\"", "Name=\"<![CDATA[&#xA1dddddd;\""), "XmlMalformed"},
        {"reference to NUL after '<!--' in a value", replaced(kBase, "Name=\"City\"", "Name=\"<!--&#0;-->\""),
         "XmlMalformed"},
        {"undefined entity after '<?' in a value", replaced(kBase, "Name=\"City\"", "Name=\"<?x &nbsp;?>\""),
         "XmlMalformed"},
        {"reference to a surrogate in text after '<![CDATA[' in a value",
         replaced(replaced(kBase, "Name=\"City\"", "Name=\"<![CDATA[\""), "<Tags>first", "<Tags>&#xD800;"),
         "XmlMalformed"},
        // Document and classes.
        {"wrong root element", replaced(replaced(kBase, "<Library ", "<Librar "), "</Library>", "</Librar>"),
         "XmlWrongRootElement"},
        {"root in the framework namespace",
         replaced(replaced(kBase, "<Library ", "<qe:Library "), "</Library>", "</qe:Library>"), "XmlWrongRootElement"},
        {"unknown namespace", replaced(kBase, "library/V2\"", "library/V9\""), "XmlUnknownNamespace"},
        {"no namespace", replaced(kBase, "xmlns=\"http://xmltest.invalid/qe0/library/V2\" ", ""),
         "XmlUnknownNamespace"},
        {"unknown package", replaced(kBase, "qe:package=\"lib\"", "qe:package=\"lob\""), "XmlUnknownPackage"},
        {"unknown class", replaced(kBase, "qe:class=\"Shelf\"", "qe:class=\"Shelving\""), "XmlUnknownClass"},
        {"undeclared prefix", replaced(kBase, "qe:class=\"o:Tag\"", "qe:class=\"p:Tag\""), "XmlUnknownClass"},
        {"unknown qualified class", replaced(kBase, "qe:class=\"o:Tag\"", "qe:class=\"other.Label\""),
         "XmlUnknownClass"},
        {"missing class", replaced(kBase, " qe:class=\"Shelf\"", ""), "XmlMissingClass"},
        {"abstract class",
         "<Entry xmlns=\"http://xmltest.invalid/qe0/library/V2\" xmlns:qe=\"http://qe0.invalid/xml/1\" "
         "qe:package=\"lib\" qe:id=\"00000000-0000-4000-8000-000000000001\"/>",
         "XmlAbstractClass"},
        {"containment of the wrong class", replaced(kBase, "<Shelves qe:class=\"Shelf\"", "<Shelves qe:class=\"Book\""),
         "XmlWrongClass"},
        {"class of another package in a containment", replaced(kBase, "qe:class=\"o:Tag\"", "qe:class=\"Label\""),
         "XmlWrongClass"},
        // Properties.
        {"unknown attribute", replaced(kBase, "Name=\"City\"", "Name=\"City\" Bogus=\"1\""), "XmlUnknownProperty"},
        {"unknown element", replaced(kBase, "<Tags>", "<Bogus/><Tags>"), "XmlUnknownProperty"},
        {"prefixed element", replaced(kBase, "<Tags>first</Tags>", "<o:Tags>first</o:Tags>"), "XmlUnknownProperty"},
        {"unknown framework attribute", replaced(kBase, "Name=\"City\"", "Name=\"City\" qe:bogus=\"1\""),
         "XmlUnknownProperty"},
        {"transient property", replaced(kBase, "Name=\"City\"", "Name=\"City\" Scratch=\"x\""), "XmlUnknownProperty"},
        {"derived property", replaced(kBase, "Name=\"City\"", "Name=\"City\" Summary=\"x\""), "XmlUnknownProperty"},
        {"container side of a containment",
         replaced(kBase, "Name=\"One\">", "Name=\"One\">\n<owner qe:ref=\"00000000-0000-4000-8000-000000000001\"/>"),
         "XmlUnknownProperty"},
        {"containment as attribute", replaced(kBase, "Name=\"City\"", "Name=\"City\" Shelves=\"x\""),
         "XmlMisplacedProperty"},
        {"datatype property as attribute", replaced(kBase, "Name=\"City\"", "Name=\"City\" Extent=\"x\""),
         "XmlMisplacedProperty"},
        {"attribute given twice", replaced(kBase, "Name=\"City\"", "Name=\"City\" Name=\"Town\""), "XmlDuplicateValue"},
        {"attribute also as value element", replaced(kBase, "<Tags>", "<Name>Town</Name><Tags>"), "XmlDuplicateValue"},
        {"datatype given twice", replaced(kBase, "<Tags>", "<Extent Unit=\"in\"/><Tags>"), "XmlDuplicateValue"},
        {"single reference given twice",
         replaced(kBase, "<Extras", "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"/><Extras"),
         "XmlDuplicateValue"},
        // Values.
        {"bad literal", replaced(kBase, "Shade=\"Blue\"", "Shade=\"Purple\""), "XmlInvalidLiteral"},
        {"literal in the wrong case", replaced(kBase, "Shade=\"Blue\"", "Shade=\"blue\""), "XmlInvalidLiteral"},
        {"empty literal", replaced(kBase, "Shade=\"Blue\"", "Shade=\"\""), "XmlInvalidLiteral"},
        {"literal of another enumeration", replaced(kBase, "Shade=\"Blue\"", "Shade=\"Explicit\""),
         "XmlInvalidLiteral"},
        {"bad literal in a value element", replaced(kBase, "<Shades>Red</Shades>", "<Shades>Redd</Shades>"),
         "XmlInvalidLiteral"},
        {"text for an integer", replaced(kBase, "Count=\"3\"", "Count=\"three\""), "XmlInvalidValue"},
        {"integer overflow", replaced(kBase, "Count=\"3\"", "Count=\"2147483648\""), "XmlInvalidValue"},
        {"integer with a plus sign", replaced(kBase, "Count=\"3\"", "Count=\"+3\""), "XmlInvalidValue"},
        {"integer with blanks", replaced(kBase, "Count=\"3\"", "Count=\" 3\""), "XmlInvalidValue"},
        {"empty integer", replaced(kBase, "Count=\"3\"", "Count=\"\""), "XmlInvalidValue"},
        {"boolean as yes", replaced(kBase, "Active=\"true\"", "Active=\"yes\""), "XmlInvalidValue"},
        {"boolean as 1", replaced(kBase, "Active=\"true\"", "Active=\"1\""), "XmlInvalidValue"},
        {"negative natural", replaced(kBase, "Pages=\"10\"", "Pages=\"-1\""), "XmlInvalidValue"},
        {"16-bit overflow", replaced(kBase, "Count=\"3\"", "Count=\"3\" Small=\"65536\""), "XmlInvalidValue"},
        {"64-bit as exponent", replaced(kBase, "Count=\"3\"", "Count=\"3\" Big=\"1e3\""), "XmlInvalidValue"},
        {"malformed UUID value", replaced(kBase, "Count=\"3\"", "Count=\"3\" Ident=\"not-a-uuid\""), "XmlInvalidValue"},
        {"bad datatype field", replaced(kBase, "Width=\"20\"", "Width=\"wide\""), "XmlInvalidValue"},
        {"unknown escape", replaced(kBase, "<Tags>first</Tags>", "<Tags qe:escaped=\"true\">\\q</Tags>"),
         "XmlInvalidValue"},
        {"truncated escape", replaced(kBase, "<Tags>first</Tags>", "<Tags qe:escaped=\"true\">\\u12</Tags>"),
         "XmlInvalidValue"},
        {"byte escape in a UTF-16 text",
         replaced(kBase, "<Tags>first</Tags>", "<Tags qe:escaped=\"true\">\\x41</Tags>"), "XmlInvalidValue"},
        {"unit escape in an 8-bit text",
         replaced(kBase, "Key=\"a\" Text=\"A\"/>", "Text=\"A\"><Key qe:escaped=\"true\">\\u0041</Key></Labels>"),
         "XmlInvalidValue"},
        // Element structure.
        {"text inside an element node", replaced(kBase, "<Tags>", "stray text<Tags>"), "XmlUnexpectedContent"},
        {"text after the last element inside an element node", replaced(kBase, "</Library>", "stray</Library>"),
         "XmlUnexpectedContent"},
        {"value element after the nested ones", replaced(kBase, "</Library>", "<Tags>late</Tags><Bogus/></Library>"),
         "XmlUnknownProperty"},
        {"namespace declaration below the root",
         replaced(kBase, "<Shelves qe:class", "<Shelves xmlns:x=\"urn:x\" qe:class"), "XmlUnexpectedContent"},
        {"element inside a value element", replaced(kBase, "<Tags>first</Tags>", "<Tags><b/></Tags>"),
         "XmlUnexpectedContent"},
        {"attribute on a value element", replaced(kBase, "<Tags>first</Tags>", "<Tags x=\"1\">first</Tags>"),
         "XmlUnexpectedContent"},
        {"escaped flag neither true nor false",
         replaced(kBase, "<Tags>first</Tags>", "<Tags qe:escaped=\"yes\">first</Tags>"), "XmlUnexpectedContent"},
        {"reference with ref and proxy",
         replaced(kBase, "<Favorite qe:ref=", "<Favorite qe:proxy=\"00000000-0000-4000-8000-000000000003\" qe:ref="),
         "XmlUnexpectedContent"},
        {"reference with class", replaced(kBase, "<Favorite qe:ref=", "<Favorite qe:class=\"Book\" qe:ref="),
         "XmlUnexpectedContent"},
        {"reference with content",
         replaced(kBase, "000000000003\"/>\n  <Extras", "000000000003\">x</Favorite>\n  <Extras"),
         "XmlUnexpectedContent"},
        // Identities and references.
        {"missing identifier", replaced(kBase, " qe:id=\"00000000-0000-4000-8000-000000000002\"", ""),
         "XmlMissingIdentifier"},
        {"short identifier", replaced(kBase, "000000000002\"", "00000000002\""), "XmlInvalidIdentifier"},
        {"identifier with a bad digit", replaced(kBase, "000000000002\"", "00000000000g\""), "XmlInvalidIdentifier"},
        {"identifier with a bad first digit",
         replaced(kBase, "00000000-0000-4000-8000-000000000002", "x0000000-0000-4000-8000-000000000002"),
         "XmlInvalidIdentifier"},
        {"identifier with a dash out of place",
         replaced(kBase, "00000000-0000-4000-8000-000000000002", "00000000-00004-000-8000-000000000002"),
         "XmlInvalidIdentifier"},
        {"nil identifier",
         replaced(kBase, "00000000-0000-4000-8000-000000000002", "00000000-0000-0000-0000-000000000000"),
         "XmlInvalidIdentifier"},
        {"duplicate identifier", replaced(kBase, "000000000005\"", "000000000004\""), "XmlDuplicateIdentifier"},
        {"identifier of the root again", replaced(kBase, "000000000006\"", "000000000001\""), "XmlDuplicateIdentifier"},
        {"dangling reference",
         replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000099\""),
         "XmlDanglingReference"},
        {"reference to an element of the wrong class",
         replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000002\""),
         "XmlWrongClass"},
        {"proxy of the wrong class",
         replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:proxy=\"00000000-0000-4000-8000-000000000099\" qe:class=\"Shelf\""),
         "XmlWrongClass"},
        {"proxy without class", replaced(kBase, "<Favorite qe:ref=", "<Favorite qe:proxy="), "XmlMissingClass"},
        {"proxy of an unknown class",
         replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:proxy=\"00000000-0000-4000-8000-000000000099\" qe:class=\"Novel\""),
         "XmlUnknownClass"},
        {"reference with a malformed identifier",
         replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"", "<Favorite qe:ref=\"3\""),
         "XmlInvalidIdentifier"},
        {"two records under one key", replaced(kBase, "Key=\"b\"", "Key=\"a\""), "UniquenessConstraint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        const Outcome inPlace = parseInPlace(c.text);
        for (const Outcome& out : {parse(c.text), inPlace}) {
            EXPECT_EQ(out.key, c.key);
            EXPECT_FALSE(out.modelLeft);
        }
        for (const unsigned seed : {1u, 2u, 9u}) {
            const Outcome grown = parseGrown(c.text, seed);
            EXPECT_EQ(grown.key, c.key) << seed;
            // The full message has to agree, line number included, although the text was still
            // growing while it was read.
            EXPECT_TRUE(grown.text == inPlace.text) << seed << ": " << fl::i18n::to_string(grown.text);
            EXPECT_FALSE(grown.modelLeft);
        }
        capture.expectNothingLeft();
    }
}

TEST(XmlBadInput, messages_name_the_line_of_the_fault_in_both_encodings_and_in_place) {
    // Line feeds written as references come back as characters: they start no line.
    const std::string feeds = replaced(kBase, "Name=\"City\"", "Name=\"C&#10;i&#10;t&#13;&#10;y\"");
    ASSERT_EQ(parse(fl::i18n::to_ustring(feeds)).key, "");
    struct Case {
        std::string text;
        const char16_t* line;
    };
    const Case cases[] = {
        {replaced(feeds, "Pages=\"10\"", "Pages=\"ten\""), u"(line 7)"},
        {replaced(feeds, "<Shades>Red</Shades>", "<Shades>Redd</Shades>"), u"(line 5)"},
        {replaced(feeds, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000099\""),
         u"(line 11)"},
        {replaced(kBase, "<Shades>Red</Shades>", "<Shades>Redd</Shades>"), u"(line 5)"},
        {replaced(kBase, "Pages=\"10\"", "Pages=\"ten\""), u"(line 7)"},
        {replaced(kBase, "</Shelves>", "</Shelf>"), u"(line 8)"},
        {replaced(kBase, "Name=\"City\"", "Name=\"Ci\x01ty\""), u"(line 2)"},
        {replaced(kBase, "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000003\"",
                  "<Favorite qe:ref=\"00000000-0000-4000-8000-000000000099\""),
         u"(line 11)"},
    };
    for (const Case& c : cases) {
        // The same line is expected from 8-bit text, from its UTF-16 form and from the parse in
        // place, so line counting must not depend on the width of a unit.
        for (const Outcome& out : {parse(c.text), parse(fl::i18n::to_ustring(c.text)), parseInPlace(c.text)})
            EXPECT_NE(out.text.find(c.line), std::u16string::npos) << fl::i18n::to_string(out.text);
    }
}

TEST(XmlBadInput, markup_faults_are_malformed_text_naming_their_line_in_both_encodings_and_in_place) {
    struct Case {
        const char* what;
        std::string text;
        const char16_t* line;
    };
    const Case cases[] = {
        {"unterminated comment", replaced(kBase, "<Shades>", "<!-- open <Shades>"), u"(line 5)"},
        {"unterminated CDATA section", replaced(kBase, "<Tags>first</Tags>", "<Tags><![CDATA[first</Tags>"),
         u"(line 4)"},
        {"processing instruction without target", replaced(kBase, "<Tags>", "<? x?><Tags>"), u"(line 4)"},
        {"attribute value without quotes", replaced(kBase, "Pages=\"10\"", "Pages=10"), u"(line 7)"},
        {"attribute without value", replaced(kBase, "Pages=\"10\"", "Pages"), u"(line 7)"},
        {"attributes without space between", replaced(kBase, "Name=\"One\">", "Name=\"One\"Width=\"1\">"), u"(line 6)"},
        {"'<' in character data", replaced(kBase, "<Tags>first</Tags>", "<Tags>fi < rst</Tags>"), u"(line 4)"},
        {"end tag with a longer name", replaced(kBase, "</Shelves>", "</Shelvess>"), u"(line 8)"},
        {"end tag without its start tag", kBase + "</Library>", u"(line 14)"},
        {"malformed empty-element tag", replaced(kBase, "Text=\"A\"/>", "Text=\"A\"/ >"), u"(line 9)"},
        {"no end tag", replaced(kBase, "</Library>\n", ""), u"(line 13)"},
        {"only a comment", "<!-- nothing -->\n\n", u"(line 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        for (const Outcome& out : {parse(c.text), parse(fl::i18n::to_ustring(c.text)), parseInPlace(c.text)}) {
            EXPECT_EQ(out.key, "XmlMalformed");
            EXPECT_NE(out.text.find(c.line), std::u16string::npos) << fl::i18n::to_string(out.text);
            EXPECT_FALSE(out.modelLeft);
        }
        capture.expectNothingLeft();
    }
}

// Of a fault of the markup and one of the characters, the one that a reading
// of the text in order meets first is given, however the text is read.
TEST(XmlBadInput, of_two_faults_the_first_in_the_text_is_given_however_it_is_read) {
    const std::string late = replaced(kBase, "Key=\"b\"", "Key=\"\x01\"");  // line 10
    struct Case {
        const char* what;
        std::string text;
        // A piece of the message naming the fault, needed because both faults of a row give the
        // same key.
        const char16_t* fault;
        const char16_t* line;
    };
    const Case cases[] = {
        {"an end tag that does not match, then a control character", replaced(late, "</Shelves>", "</Shelf>"),
         u"an end tag that does not match its start tag", u"(line 8)"},
        {"a malformed attribute, then a control character", replaced(late, "Pages=\"10\"", "Pages=10"),
         u"a malformed attribute", u"(line 7)"},
        {"a control character, then an end tag that does not match",
         replaced(replaced(kBase, "Name=\"City\"", "Name=\"Ci\x01ty\""), "</Shelves>", "</Shelf>"),
         u"a control character", u"(line 2)"},
        // A comment never ended is known to be so only at the text's end.
        {"a comment never ended holding a control character", replaced(late, "<Shades>", "<!-- open <Shades>"),
         u"a control character", u"(line 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Outcome> outcomes = {parse(c.text), parse(fl::i18n::to_ustring(c.text)), parseInPlace(c.text)};
        for (const unsigned seed : {1u, 2u, 9u}) outcomes.push_back(parseGrown(c.text, seed));
        for (const Outcome& out : outcomes) {
            EXPECT_EQ(out.key, "XmlMalformed");
            EXPECT_NE(out.text.find(c.fault), std::u16string::npos) << fl::i18n::to_string(out.text);
            EXPECT_NE(out.text.find(c.line), std::u16string::npos) << fl::i18n::to_string(out.text);
            // Comparing with the first outcome makes the readings agree on the whole message and
            // not just on the two fragments sought above.
            EXPECT_TRUE(out.text == outcomes.front().text) << fl::i18n::to_string(out.text);
        }
    }
}

// A text refused whatever may follow it is told so while it grows, before
// its end, and the text grown so far is then refused as the whole text is;
// a text whose fault only its end shows, or that has none, is not.
TEST(XmlBadInput, a_text_refused_early_is_told_so_while_it_grows_and_refused_as_the_whole) {
    // Makes the text long compared with its head, where the faults lie: about 64 pieces of 4096
    // follow, which leaves room to notice a refusal well before the end.
    const std::string spaces(256 * 1024, ' ');
    // Blanks between elements are allowed, so the padding itself is no fault. The comment in the
    // next text serves the same end with markup that stays open while it grows.
    const std::string longTail = replaced(kBase, "</Library>", spaces + "</Library>");
    const std::string longComment = replaced(kBase, "</Library>", "<!--" + spaces + "--></Library>");
    struct Case {
        const char* what;
        std::string text;
        // True where the fault is certain before the text ends. The row with the unended comment
        // is false even though the comment holds a control character, so that fault is not told
        // early.
        bool early;
    };
    const Case cases[] = {
        {"an end tag that does not match", replaced(longTail, "</Shelves>", "</Shelf>"), true},
        {"a control character", replaced(longTail, "Key=\"b\"", "Key=\"\x01\""), true},
        {"an undefined entity before a long comment", replaced(longComment, "Name=\"City\"", "Name=\"&nbsp;\""), true},
        {"an end tag that does not match, then a control character",
         replaced(replaced(longTail, "</Shelves>", "</Shelf>"), "Key=\"b\"", "Key=\"\x01\""), true},
        {"an element never ended", replaced(longTail, "</Library>", ""), false},
        {"a comment never ended holding a control character",
         replaced(replaced(longTail, "<Shades>", "<!-- open <Shades>"), "Key=\"b\"", "Key=\"\x01\""), false},
        {"sound text", longTail, false},
        {"sound text with a long comment", longComment, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The yardstick: a text cut short after an early refusal has to give this same key and
        // message.
        const Outcome whole = parse(c.text);
        // The first round grows the text with no reader; in the second a parser reads it at the
        // same time. Both must give the same answers.
        for (const bool along : {false, true}) {
            SCOPED_TRACE(along ? "read along" : "checked ahead");
            Capture capture;
            std::string text;
            // The whole size is reserved first, so append does not reallocate. The text is looked
            // at by the checker and the reader while it grows, and a moved buffer would leave them
            // with dangling views.
            text.reserve(c.text.size());
            io::TextCheckAhead checked;
            std::thread grower([&] {
                // Stops as soon as a refusal is known, which leaves text shorter than c.text; the
                // size checks after the join measure just that.
                for (std::size_t at = 0; at < c.text.size() && !checked.refused();) {
                    const std::size_t n = std::min<std::size_t>(4096, c.text.size() - at);
                    text.append(c.text, at, n);
                    at += n;
                    // Called after the append, so the length announced covers just characters
                    // already written.
                    checked.grown(text);
                }
                // What the parse reading along outlined is outlined once more.
                const bool refused = checked.refused(true).has_value();
                // ended is called on both paths. After a refusal it gets an empty view, since the
                // text may have been cut off and is not offered as the whole.
                checked.ended(refused ? std::string_view() : std::string_view(text));
            });
            if (along) {
                io::XmlParser reader;
                reader.readWhileGrowing(checked, c.text.size());
            }
            // The grower writes to text until it ends, so nothing below may read it before the
            // join.
            grower.join();
            const std::optional<std::size_t> refusedAt = checked.refused();
            EXPECT_EQ(refusedAt.has_value(), c.early);
            if (c.early) {
                // Half of the text is a little over 128 KiB, so the refusal has to be known within
                // about 32 of the pieces.
                EXPECT_LT(text.size(), c.text.size() / 2) << "grown before the refusal was known";
                EXPECT_LT(*refusedAt, 1024u) << "the fault lies in the head";
            } else {
                EXPECT_EQ(text.size(), c.text.size());
            }
            // Parses what was grown together with the check already made. The text may lack its
            // tail, and the message must not differ because of that.
            const Outcome out = outcomeOf([&](io::XmlParser& parser) { parser.parseStringInPlace(text, checked); });
            EXPECT_EQ(out.key, whole.key);
            EXPECT_TRUE(out.text == whole.text) << fl::i18n::to_string(out.text);
            // Sound texts rightly build a model, so the leftover checks are for refused ones.
            if (!whole.key.empty()) {
                EXPECT_FALSE(out.modelLeft);
                capture.expectNothingLeft();
            }
        }
    }
}

TEST(XmlBadInput, utf16_text_with_an_unpaired_surrogate_is_malformed) {
    std::u16string text = fl::i18n::to_ustring(kBase);
    const std::size_t at = text.find(u"City");
    // D800 opens a pair but is followed by the letter i, and DFFF closes one that was not opened,
    // so both ends of the surrogate range are tried.
    for (char16_t unit : {u'\xD800', u'\xDFFF'}) {
        std::u16string bad = text;
        bad[at] = unit;
        const Outcome out = parse(bad);
        EXPECT_EQ(out.key, "XmlMalformed");
        EXPECT_FALSE(out.modelLeft);
    }
    EXPECT_EQ(parse(text).key, "");
}

TEST(XmlBadInput, byte_order_marks_are_accepted) {
    // The mark is three bytes in 8-bit text and one unit, FEFF, in UTF-16 text, and must not be
    // taken for content before the XML declaration.
    EXPECT_EQ(parse("\xEF\xBB\xBF" + kBase).key, "");
    EXPECT_EQ(parse(u"\xFEFF" + fl::i18n::to_ustring(kBase)).key, "");
}

TEST(XmlBadInput, nesting_deeper_than_the_limit_is_refused_before_the_stack_runs_out) {
    auto document = [](std::size_t depth) {
        // Takes the document up to the end of the root's start tag. The inner search skips the
        // closing bracket of the XML declaration, which comes earlier.
        std::string text = kBase.substr(0, kBase.find('>', kBase.find("<Library")) + 1);
        // The root is level 1, so depth - 1 Branches are opened: a depth of 3 gives the root and
        // two nested ones.
        for (std::size_t i = 1; i < depth; ++i) {
            char id[40];
            // Twelve hex digits of i + 100 make each identifier unique and keep it clear of the
            // root's: i = 1 gives an ending of 065. The result is 36 characters and a terminator,
            // which fits in 40.
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zx", i + 100);
            text += "<Branches qe:class=\"Library\" qe:id=\"" + std::string(id) + "\">";
        }
        for (std::size_t i = 1; i < depth; ++i) text += "</Branches>";
        return text + "</Library>";
    };
    EXPECT_EQ(parse(document(io::kMaxDepth)).key, "");
    Capture capture;
    EXPECT_EQ(parse(document(io::kMaxDepth + 1)).key, "XmlNestingTooDeep");
    capture.expectNothingLeft();
    // Far beyond the limit: the refusal has to come from counting levels, as nesting this deep
    // could exhaust the stack of a parser that recursed to the end first.
    EXPECT_EQ(parse(document(200000)).key, "XmlNestingTooDeep");
}

TEST(XmlBadInput, values_over_the_limit_are_refused) {
    // One byte over the limit; x is one byte in UTF-8, so length and size agree. The limit holds
    // for attributes and value elements alike, and an attribute value of exactly the limit passes.
    const std::string huge(io::kMaxValueBytes + 1, 'x');
    const std::string fits(io::kMaxValueBytes, 'x');
    EXPECT_EQ(parse(replaced(kBase, "Name=\"City\"", "Name=\"" + huge + "\"")).key, "XmlValueTooLarge");
    EXPECT_EQ(parse(replaced(kBase, "<Tags>first</Tags>", "<Tags>" + huge + "</Tags>")).key, "XmlValueTooLarge");
    EXPECT_EQ(parse(replaced(kBase, "Name=\"City\"", "Name=\"" + fits + "\"")).key, "");
}

}  // namespace
}  // namespace xmltest
