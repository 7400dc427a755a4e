#pragma once
// The schemas of the framework's XML tests and what the tests build and read
// with them. The element classes are generated from the tables in
// tests/host/qe0_model/xml/ (their hand-written halves and the hooks the tests
// observe are in its halves/); tests reach them by reflection, by name.
//
// Schema "library", version V2 (root URI kLibraryV2, package "lib"):
//   Entry (abstract)  1 Name String   2 Note StdString
//   Library : Entry   3 Active Boolean  4 Count Integer  5 Capacity UnlimitedNatural
//                     6 Small UInteger16  7 Big UInteger64  8 Ident UUID
//                     9 Shade Color ("Green")  10 Mode Rule ("Implicit")  11 Extent Size
//                     12 Tags String*  13 Shades Color*  14 Sizes Size keyed by Unit
//                     15 Scratch String, transient
//                     16 Shelves Shelf* containment, opposite Shelf.owner
//                     17 Main Book, containment without opposite
//                     18 Labels Label keyed by Key, containment, opposite Label.owner
//                     19 Favorite Book, reference   20 Featured Book*, opposite Book.featuredIn
//                     21 Extras other.Tag* containment   22 Drafts Book* containment, transient
//                     23 Stores Store* containment   24 Branches Library* containment
//                     Summary String, derived read-only
//   Shelf : Entry     3 owner   4 Books Book* containment (not unique)   5 Width Integer
//   Book : Entry      3 Pages UnlimitedNatural  4 Color Color  5 featuredIn Library*
//                     6 Sequel Book, reference   7 Rules Rule*
//   Label             1 Key StdString  2 Text String  3 owner   (no builder factory)
//   Store : Entry     3 Description 4 HeaderFile 5 Definition String  6 Access Color
//                     7 Scope Rule  8 Active 9 Exported Boolean  10 Alignment Integer
//                     11 Width UnlimitedNatural  12 Key UUID  13 First Part  14 Second Part
//                     (containments)  15 Peer Store, reference
//   Part : Entry      3 Header String  4 Count Integer
//   enum Color: Red 0, Green 1, Blue 2;  enum Rule: Implicit 1, Explicit 2
//   datatype Size: Unit String, Width Integer
// Schema "other" (kOther, package "other"): Tag  1 Word String.
// Schema "library", version V1 (kLibraryV1, package "lib"): Library  1 Name String  2 Count Integer.

#include <cstdint>
#include <string>
#include <vector>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "xml_hooks.hpp"
#include "xmltest/library/Enumerations.hpp"
#include "xmltest/library/Size.hpp"

namespace xmltest {

using namespace qe::zero;
using Tag = ModelElement::Impl::ReflectionPrivateTag;

inline constexpr const char16_t* kLibraryV2 = u"http://xmltest.invalid/qe0/library/V2";
inline constexpr const char16_t* kLibraryV1 = u"http://xmltest.invalid/qe0/library/V1";
inline constexpr const char16_t* kLibraryFamily = u"http://xmltest.invalid/qe0/library";
inline constexpr const char16_t* kOther = u"http://xmltest.invalid/qe0/other/O1";

using Color = library::Color;
using Rule = library::Rule;
// Content of the datatype Size.
using SizeInfo = library::Size;

// The meta-objects of the three schemas, which are registered by the first call.
struct Schema {
    meta::Package root, lib, otherRoot, other, oldRoot, oldLib;
    meta::Enum color, rule;
    meta::DataType size;
    meta::Property sizeUnit, sizeWidth;
    meta::Class entry, library, shelf, book, label, store, part, tag, oldLibrary;
    static const Schema& get();
};
inline const Schema& S() { return Schema::get(); }

// The property of the class (or a superclass) with that name; fails the
// program when absent, as a misspelt name in a test would.
meta::Property prop(const meta::Class& cls, const char16_t* name);

// An element of any class of the schemas, its properties reached by name.
class Node : public ModelElement {
public:
    Node() noexcept = default;
    explicit Node(const ModelElement& element) noexcept : ModelElement(element) {}
    // Public reflection by property name.
    Value get(const char16_t* name) const;
    void set(const char16_t* name, const Value& v) const;
    // The collection of a many-valued or keyed property, read without resolving proxies.
    AbstractOwnedCollection& collection(const char16_t* name) const;
    AbstractElementCollection& elements(const char16_t* name) const {
        return dynamic_cast<AbstractElementCollection&>(collection(name));
    }
};

// ---- building models in tests ----

// A new element of the class in `model` (through its builder factory when it has one).
Node make(const Model& model, const meta::Class& cls, const boost::uuids::uuid& uuid = {});
// Appends `child` to a many-valued containment or reference of `owner`.
void add(const Node& owner, const char16_t* name, const ModelElement& child);

// Every stored property of every element under `root` (through written
// containments), one line per property: "<uuid> <Class>.<Property> = <value>",
// texts by their code units, elements by UUID and whether they are proxies.
std::vector<std::string> describe(const ModelElement& root);

}  // namespace xmltest

// ---- reading and writing in tests ----

#include "qe0/io/XmlParser.hpp"
#include "qe0/io/XmlSerializer.hpp"

namespace xmltest {

// The library schema's serializer: "lib" unqualified, "other" under the
// prefix "o" (each optional), references on.
io::XmlSerializer serializer(bool unqualified = true, bool otherPrefix = true, bool associations = true);
std::string write8(const ModelElement& root, const io::XmlSerializer& s = serializer());
std::u16string write16(const ModelElement& root, const io::XmlSerializer& s = serializer());
// A read model and its first top-level element.
struct Doc {
    Model model;
    Node root;
    ModelElement::Impl* operator->() const noexcept { return root.impl(); }
    operator const Node&() const noexcept { return root; }
    Value get(const char16_t* name) const { return root.get(name); }
    void set(const char16_t* name, const Value& v) const { root.set(name, v); }
    AbstractOwnedCollection& collection(const char16_t* name) const { return root.collection(name); }
    AbstractElementCollection& elements(const char16_t* name) const { return root.elements(name); }
};
template <class Text>
Doc read(const Text& text, bool evolve = false) {
    S();  // the schemas are registered
    io::XmlParser parser;
    parser.getCustomizer().setEvolveIfNeeded(evolve);
    parser.parseString(text);
    Doc doc{parser.getResultingModel(), Node()};
    std::vector<ModelElement> top = doc.model->getTopLevelElements();
    if (!top.empty()) doc.root = Node(top.front());
    return doc;
}

// The key of the message `f` throws; "" when it throws none.
template <class F>
std::string keyOf(F&& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

// Parses `doc` as a package's part is parsed when read on a thread of its
// own: the text grows there a few bytes at a time (steps drawn from `seed`,
// at most `maxStep`), read into a model along as it grows, then parsed in
// place with what was read. Past `moveAt` bytes its buffer moves. Whether a
// model read along waited for the parse.
bool parseGrowing(io::XmlParser& parser, const std::string& doc, unsigned seed, std::size_t maxStep,
                  std::size_t moveAt = std::string::npos);

// A library with every stored property of every class of the schema set to
// a value other than its default.
Node fullLibrary(const Model& model);

}  // namespace xmltest
