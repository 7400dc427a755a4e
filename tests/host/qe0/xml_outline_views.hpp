#pragma once
// The reader's outline and the XML library the reader was built on, each
// describing a document as text under the options the reader used
// (references, line ends, white space in attributes, white space kept only
// as an element's whole content): element names with their offsets,
// attributes and child nodes, one per line, or "refused".

#include <string>

#include <pugixml.hpp>

#include "io/XmlOutline.hpp"

namespace xmloutline {

using qe::zero::io::text::Attributes;
using qe::zero::io::text::Outline;

inline constexpr unsigned kOptions = pugi::parse_escapes | pugi::parse_cdata | pugi::parse_eol |
                                     pugi::parse_wconv_attribute | pugi::parse_ws_pcdata_single;

// A tree as text: element names with their offsets, attributes and child
// nodes, one per line, so a difference shows where it is.
inline std::string describe(const pugi::xml_node& node, std::size_t depth, std::string& out) {
    const std::string indent(depth * 2, ' ');
    out += indent + "<" + node.name() + "@" + std::to_string(node.offset_debug());
    for (pugi::xml_attribute a : node.attributes()) out += " " + std::string(a.name()) + "=[" + a.value() + "]";
    out += "\n";
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_element) describe(c, depth + 1, out);
        else if (c.type() == pugi::node_pcdata) out += indent + "  text[" + c.value() + "]\n";
        else if (c.type() == pugi::node_cdata) out += indent + "  cdata[" + c.value() + "]\n";
    }
    return out;
}

inline std::string libraryView(const std::string& text) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
    if (!parsed || !doc.document_element()) return "refused";
    std::string out;
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_element) describe(n, 0, out);
    return out;
}

inline void describe(const Outline& outline, std::size_t node, std::size_t depth, std::string& out) {
    const std::string indent(depth * 2, ' ');
    out += indent + "<" + std::string(outline.name(node)) + "@" + std::to_string(outline.offset(node));
    Attributes attributes;
    outline.attributes(node, attributes);
    for (const auto& a : attributes) out += " " + std::string(a.name) + "=[" + std::string(a.value) + "]";
    out += "\n";
    outline.children(node, [&](Outline::Kind kind, std::size_t child, std::string_view value) {
        if (kind == Outline::Kind::Element) describe(outline, child, depth + 1, out);
        else out += indent + (kind == Outline::Kind::Text ? "  text[" : "  cdata[") + std::string(value) + "]\n";
    });
}

inline std::string outlineView(const std::string& text) {
    Outline outline;
    if (outline.build(text)) return "refused";
    std::string out;
    for (std::size_t n = outline.firstTop(); n != Outline::npos; n = outline.nextTop(n)) describe(outline, n, 0, out);
    return out;
}

}  // namespace xmloutline
