#pragma once
// The XML form of a model, shared by XmlSerializer (writer) and XmlParser
// (reader). The reader reads back exactly what the writer writes.
//
// A document holds one element and everything it contains:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Library xmlns="http://example.invalid/qe0/library/V2"
//            xmlns:qe="http://qe0.invalid/xml/1" xmlns:o="http://example.invalid/qe0/other/O1/other"
//            qe:package="lib" qe:id="5f0c2a4e-9b1d-4c3e-8a7f-0123456789ab" Name="City" Count="3">
//     <Extent Unit="cm" Width="20"/>
//     <Tags>first</Tags>
//     <Tags>second</Tags>
//     <Note qe:escaped="true">bell \u0007 here</Note>
//     <Shelves qe:class="Shelf" qe:id="...">
//       <Books qe:class="Book" qe:id="..." Pages="120"/>
//     </Shelves>
//     <Extras qe:class="o:Tag" qe:id="..."/>
//     <Favorite qe:ref="..."/>
//     <Featured qe:proxy="..." qe:class="Book"/>
//   </Library>
//
// Document
//   - The root element's tag is the class reference (below) of the written
//     element. Namespace declarations appear on the root element only:
//       xmlns      the schema namespace: the URI of the root package of the
//                  written element's class, which ends in the data-model
//                  version (its last path segment, as
//                  meta::MetaRegistry::parseUri splits it);
//       xmlns:qe   kNamespace, the framework's own attributes (qe:...);
//       xmlns:p    for each package registered with a non-empty prefix p,
//                  the package's own URI, in registration order.
//   - qe:package on the root names the unqualified package by its qualified
//     name; it is present only when the writer was given one that lies in
//     that schema.
//
// Class references ("qe:class" values and the root's tag)
//   - "Name"   a class of the unqualified package;
//   - "p:Name" a class of the package registered with the prefix p;
//   - "a.b.Name" (the class's qualified name) for any other class.
//
// Element nodes
//   - Every element node carries qe:id, its UUID as lower-case 8-4-4-4-12
//     text, kept by the reader; nested element nodes carry qe:class.
//   - Its stored properties follow in the class's property order (inherited
//     ones first, then its own in declaration order). Not written: transient
//     and derived properties, properties without a stored index, the
//     container side of a containment (implied by the nesting), and, unless
//     associations are switched on, references.
//   - Single-valued primitive and enumeration attributes are XML attributes
//     named after the property. Text forms: String and StdString the text;
//     Boolean "true" or "false"; integers in decimal; UUID 8-4-4-4-12;
//     enumerations the text of their property serializer under the format
//     key "" (the literal's name). A value without payload is not written and
//     the reader leaves the property at its default.
//   - Everything else is a child element named after the property, in
//     property order, values of one property in collection order:
//       a datatype value: one element with one XML attribute per property of
//         the datatype (read and written through its datatype serializer);
//       a many-valued attribute: one element per value, holding the value's
//         text (a primitive or enumeration) or its attributes (a datatype);
//       a containment: one element node per contained element, keyed maps
//         included (in their collection order);
//       a reference: qe:ref="<uuid>" when the target is written in the same
//         document; otherwise (a proxy, an element of another model, an
//         element outside the written tree) qe:proxy="<uuid>" with
//         qe:class="<class reference>", which the reader restores as a proxy
//         of that class standing for that UUID, resolved lazily through the
//         model's proxy resolver. A qe:ref naming no element of the document
//         is refused ("XmlDanglingReference"); only qe:proxy leaves the document.
//
// Escapes
//   - Tab, line feed and carriage return are written as character references
//     (&#9; &#10; &#13;), so attribute normalization keeps them; "&", "<",
//     ">" and '"' as &amp; &lt; &gt; &quot;.
//   - Characters that XML 1.0 cannot hold (C0 controls other than tab, line
//     feed and carriage return, U+FFFE, U+FFFF, an unpaired surrogate of
//     String text, a byte of StdString text that is not part of valid UTF-8)
//     are escaped: the value is written as a value element (a single-valued
//     attribute becomes a child element of the same name) marked
//     qe:escaped="true", whose text reads "\\" as one backslash, "\uXXXX"
//     (four hexadecimal digits) as one UTF-16 code unit of String text and
//     "\xHH" as one byte of StdString text; every other character stands for
//     itself. A value element may carry qe:escaped="true" even without escapes.
//
// Limits, refused by writer and reader alike
//   - element nodes and datatype values nested deeper than kMaxDepth levels
//     (the root is at level 1; value elements holding text do not count);
//   - a single value longer than kMaxValueBytes bytes of UTF-8.
//
// The reader refuses, each with its own "qe0:messages" message naming the
// line: text that is not well-formed XML (also a document type declaration,
// an undefined entity, a character reference to a character XML does not
// allow, a raw control character, malformed UTF-8 or UTF-16, more than one
// root element), namespace declarations below the root, an unknown
// namespace, class, package, property or framework attribute, an abstract
// class or one without factory, a bad enumeration literal, a value of the
// wrong type, a missing, malformed, nil or duplicate UUID, a dangling
// reference, an element of a class the property cannot hold, text inside an
// element node, and a single-valued property given twice.

#include <cstddef>
#include <string_view>

namespace qe::zero::io {

// The namespace of the framework's own attributes.
inline constexpr const char* kNamespace = "http://qe0.invalid/xml/1";
// The prefix the writer binds to kNamespace; the reader accepts any prefix bound to it.
inline constexpr const char* kPrefix = "qe";
// Deepest nesting of element nodes and datatype values (the root is at depth 1).
inline constexpr std::size_t kMaxDepth = 512;
// Longest single value, in bytes of UTF-8.
inline constexpr std::size_t kMaxValueBytes = std::size_t{16} * 1024 * 1024;

// Whether a text fits in one value: at most kMaxValueBytes bytes of UTF-8.
// The writer, and the setters of the generated classes, refuse what does not.
inline bool fitsInValue(std::string_view bytes) noexcept { return bytes.size() <= kMaxValueBytes; }
std::size_t utf8Size(std::u16string_view text) noexcept;
inline bool fitsInValue(std::u16string_view text) noexcept {
    // No unit takes more than three bytes, so short texts need no count.
    return text.size() <= kMaxValueBytes / 3 || utf8Size(text) <= kMaxValueBytes;
}

}  // namespace qe::zero::io
