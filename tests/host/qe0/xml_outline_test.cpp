// The reader's outline of a document against the XML library the reader was
// built on: the same documents accepted, the same elements at the same
// offsets, the same attribute values and child nodes under the options the
// reader used (references, line ends, white space in attributes, white space
// kept only as an element's whole content), for crafted documents and for
// every prefix of them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/XmlOutline.hpp"
#include "io/XmlText.hpp"
#include "xml_outline_views.hpp"

namespace {

using qe::zero::io::text::Attributes;
using qe::zero::io::text::checkDocument;
using qe::zero::io::text::Outline;
using xmloutline::libraryView;
using xmloutline::outlineView;

const char* const kDocuments[] = {
    // Attributes: both quotes, space around '=', references, raw white space and line ends, markup characters.
    "<a x='1' y = \"2\"\tz\n=\r\n'3'/>",
    "<a v=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;&#10;&#9;&#13;\"/>",
    "<a v=\"one\ttwo\nthree\r\nfour\rfive\"/>",
    "<a v=\"a > b &gt; c\" w='say \"hi\"' u=\"it's\"/>",
    "<a v=\"1&amp;\" w='raw' u=\"&lt;2\ttab\" t='3'/>",
    "<a v=\"x<y\"/>",
    "<a v=\"<!-- &amp; -->\" w='<![CDATA[&#65;' u=\"<?p &lt;?>\" t=\"<!x>\"/><!-- &x; -->",
    "<a v=\"\" w=''/>",
    // Character data: references, line ends, split by comments and instructions, CDATA.
    "<a>one &amp; two &#x20AC; &#8364;</a>",
    "<a>l1\r\nl2\rl3\n</a>",
    "<a>x<!-- note -->y<?pi data?>z</a>",
    "<a><![CDATA[raw <b> &amp; \r\n end]]></a>",
    "<a>before<![CDATA[]]>after</a>",
    "<a> <![CDATA[x]]> </a>",
    // White space: kept only as the whole content before the end tag.
    "<a> </a>",
    "<a>\r\n\t </a>",
    "<a>\n  <b/>\n  <c> </c>\n</a>",
    "<a> <!-- c --></a>",
    "<a><!-- c --> </a>",
    "<a><?p?> </a>",
    "<a>  x  <b/>  </a>",
    "<a></a>",
    "<a/>",
    "<a />",
    "<a></a >",
    // Names.
    "<ns:a xmlns:ns=\"urn:x\" ns:b=\"1\"><ns:c.d-e_f9/></ns:a>",
    "<\xC3\xA9l\xC3\xA8ve \xC3\xA2ge=\"9\">\xE2\x82\xAC</\xC3\xA9l\xC3\xA8ve>",
    "<_a _b='1'/>",
    // The document around the root.
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- head -->\n<?pi x?>\n<root/>\n<!-- tail -->\n",
    "stray text <r>in</r> more text",
    "<r/><s/>",
    "\n\n<r>\n<a\nb='1'\n/>\n</r>",
    // Deep and wide.
    "<a><b><c><d><e><f><g><h>deep</h></g></f></e></d></c></b></a>",
    "<a><b/><b/><b>x</b><b/><b><c/></b>tail</a>",
    // Not documents.
    "",
    "just text",
    "<!-- only a comment -->",
    "<a>",
    "<a></b>",
    "<a></ab>",
    "<ab></a>",
    "</a>",
    "<a/></a>",
    "<a b></a>",
    "<a b=1/>",
    "<a b=\"1/>",
    "<a b='1\"/>",
    "<a b=\"1\"c=\"2\"/>",
    "<a b c=\"1\"/>",
    "<a/ >",
    "<a / >",
    "< a/>",
    "<1a/>",
    "<a><!-- open</a>",
    "<a><![CDATA[open</a>",
    "<a><? x?></a>",
    "<a><?x</a>",
    "<a>text</a",
    "<a>text</a x>",
    "<a\"/>",
    "<a b=\"1\"",
    "<a b",
    "<",
    "<a><",
};

TEST(XmlOutline, agrees_with_the_xml_library_on_crafted_documents) {
    for (const char* text : kDocuments) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(checkDocument(text)) << "the case should pass the character check";
        EXPECT_EQ(outlineView(text), libraryView(text));
    }
}

TEST(XmlOutline, agrees_with_the_xml_library_on_every_prefix) {
    for (const char* whole : kDocuments) {
        const std::string text = whole;
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            const std::string prefix = text.substr(0, cut);
            if (checkDocument(prefix)) continue;  // refused before the outline is built
            SCOPED_TRACE(prefix);
            EXPECT_EQ(outlineView(prefix), libraryView(prefix));
        }
    }
}

TEST(XmlOutline, deep_nesting_is_outlined_without_recursion) {
    const std::size_t depth = 100000;
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<d>";
    text += "x";
    for (std::size_t i = 0; i < depth; ++i) text += "</d>";
    Outline outline;
    ASSERT_FALSE(outline.build(text));
    std::size_t node = outline.firstTop(), levels = 1;
    for (bool more = true; more;) {
        more = false;
        outline.children(node, [&](Outline::Kind kind, std::size_t child, std::string_view value) {
            if (kind == Outline::Kind::Element) {
                node = child;
                more = true;
                ++levels;
            } else {
                EXPECT_EQ(value, "x");
            }
        });
    }
    EXPECT_EQ(levels, depth);
    EXPECT_TRUE(outline.build(text.substr(0, text.size() - 1)));
}

TEST(XmlOutline, attributes_are_read_once_per_element_into_the_same_list) {
    const std::string text = "<r><a k=\"&amp;1\" j='2'/><b k='3'/></r>";
    Outline outline;
    ASSERT_FALSE(outline.build(text));
    Attributes list;
    outline.attributes(1, list);
    const auto* k = list.find("k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->value, "&1");
    // Asked again for the same element, the list and its values stay where they are.
    outline.attributes(1, list);
    EXPECT_EQ(list.find("k"), k);
    EXPECT_EQ(list.find("j")->value, "2");
    outline.attributes(2, list);
    EXPECT_EQ(list.find("k")->value, "3");
    EXPECT_EQ(list.find("j"), nullptr);
}

// The outline as build() gives it, or its refusal with the offset and reason.
template <class Build>
std::string builtView(Build&& build) {
    Outline outline;
    if (auto problem = build(outline)) return "refused at " + std::to_string(problem->offset) + ": " + problem->what;
    std::string out;
    for (std::size_t n = outline.firstTop(); n != Outline::npos; n = outline.nextTop(n))
        xmloutline::describe(outline, n, 0, out);
    return out;
}

TEST(XmlOutline, made_ahead_as_the_text_grows_gives_what_the_whole_text_gives) {
    std::string pad;
    for (int i = 0; i < 20; ++i) pad += "<e v='x' w=\"&amp;\"/>\n";
    for (const char* crafted : kDocuments) {
        // Long enough around the case that constructs are read before the text is whole.
        for (const std::string& text :
             {std::string(crafted), pad + crafted, crafted + pad, "<r>" + pad + crafted + pad + "</r>"}) {
            const std::string whole = builtView([&](Outline& o) { return o.build(text); });
            for (const std::size_t step :
                 {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{17}, std::size_t{64}, std::size_t{100}}) {
                const std::string ahead = builtView([&](Outline& o) {
                    for (std::size_t size = 0; size < text.size(); size += step)
                        o.grown(std::string_view(text).substr(0, size));
                    return o.finish(text);
                });
                EXPECT_EQ(ahead, whole) << "step " << step << " of " << text;
            }
        }
    }
}

// A refusal found while the text grows is the one the whole text gives, and
// one decided well before the end of the text is found before it is whole.
TEST(XmlOutline, a_refusal_found_as_the_text_grows_is_the_one_the_whole_text_gives) {
    std::string pad;
    for (int i = 0; i < 20; ++i) pad += "<e v='x' w=\"&amp;\"/>\n";
    for (const char* crafted : kDocuments) {
        for (const std::string& text : {crafted + pad, "<r>" + pad + crafted + pad + "</r>"}) {
            Outline whole;
            const std::optional<qe::zero::io::text::Problem> expected = whole.build(text);
            for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
                Outline ahead;
                std::size_t size = 0;
                for (; size < text.size() && !ahead.refusal(); size += step)
                    ahead.grown(std::string_view(text).substr(0, size));
                if (const auto& found = ahead.refusal()) {
                    ASSERT_TRUE(expected) << text;
                    EXPECT_EQ(found->offset, expected->offset) << "step " << step << " of " << text;
                    EXPECT_STREQ(found->what, expected->what) << "step " << step << " of " << text;
                } else {
                    EXPECT_FALSE(expected && expected->foundAt() + 64 < text.size() / 2)
                        << "not found while growing: " << expected->what << " in " << text;
                }
            }
        }
    }
}

}  // namespace
