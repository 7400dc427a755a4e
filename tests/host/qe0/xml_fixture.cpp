/*
 * Supplies what XML tests need to compare models: a cached set of metamodel handles, name-based
 * property access on elements, a filled sample model, and a text dump of an element tree.
 * fullLibrary builds the sample through make, add and Node::set, write8 or write16 turns it into
 * XML, and describe reduces a model to lines that can be compared after a round trip. Mistakes in
 * fixture code, such as a misspelt property name, abort the process. parseGrowing covers the
 * concurrent path, where one thread appends text while a parser on the calling thread reads it.
 */
#include "xml_fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <sstream>

#include <boost/uuid/uuid_io.hpp>

#include "xmltest/library/MetaPackageLib.hpp"
#include "xmltest/library_v1/MetaPackageLib.hpp"
#include "xmltest/other/MetaPackageOther.hpp"

namespace xmltest {

namespace {

// Both versions of the library register their classes under the same
// qualified names ("lib.Library"); V1 is built first, so that V2's names hide
// V1's as in a process that reads old files into the current version.
Schema collect() {
    const library_v1::MetaPackageLib& v1 = library_v1::MetaPackageLib::getInstance();
    const library::MetaPackageLib& v2 = library::MetaPackageLib::getInstance();
    const other::MetaPackageOther& o = other::MetaPackageOther::getInstance();
    Schema s;
    s.root = v2.pkg_root;
    s.lib = v2.pkg_lib;
    s.otherRoot = o.pkg_root;
    s.other = o.pkg_other;
    // The old handles come straight from v1, since a lookup by qualified name would find V2's
    // classes.
    s.oldRoot = v1.pkg_root;
    s.oldLib = v1.pkg_lib;
    s.color = v2.enum_Color;
    s.rule = v2.enum_Rule;
    s.size = v2.dt_Size;
    s.sizeUnit = v2.prop_Size_Unit;
    s.sizeWidth = v2.prop_Size_Width;
    s.entry = v2.cls_Entry;
    s.library = v2.cls_Library;
    s.shelf = v2.cls_Shelf;
    s.book = v2.cls_Book;
    s.label = v2.cls_Label;
    s.store = v2.cls_Store;
    s.part = v2.cls_Part;
    s.tag = o.cls_Tag;
    s.oldLibrary = v1.cls_Library;
    return s;
}

}  // namespace

// collect runs on the first call alone; C++ makes concurrent first callers wait until the static
// is built.
const Schema& Schema::get() {
    static const Schema schema = collect();
    return schema;
}

// Looks the name up on the element's own class, so the same name may lead to different properties
// on different classes. A missing property ends the run here, so callers never need to test the
// result.
meta::Property prop(const meta::Class& cls, const char16_t* name) {
    meta::Property p = cls->getProperty(name);
    if (!p) {
        // Each char16_t is narrowed to a char for the message, which keeps ASCII names readable.
        std::fprintf(stderr, "xml fixture: no property %s\n",
                     std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        std::abort();
    }
    return p;
}

// ---- Node ----

Value Node::get(const char16_t* name) const {
    return (*this)->getPropertyValue(prop((*this)->getMetaClass(), name), ModelElement::Impl::PUBLIC_ACCESS);
}

void Node::set(const char16_t* name, const Value& v) const {
    (*this)->setPropertyValue(prop((*this)->getMetaClass(), name), v, ModelElement::Impl::PUBLIC_ACCESS);
}

// The reference outlives the local Value it was read from, so it relies on the element owning the
// collection. A property that holds no collection aborts.
AbstractOwnedCollection& Node::collection(const char16_t* name) const {
    const Value v =
        (*this)->getPropertyValue(prop((*this)->getMetaClass(), name), ModelElement::Impl::NO_PROXY_RESOLVE);
    AbstractOwnedCollection* c = v.getCollection();
    if (!c) std::abort();
    return *c;
}

// ---- helpers ----

Node make(const Model& model, const meta::Class& cls, const boost::uuids::uuid& uuid) {
    // A null builder means the class offers none, and the element is then created reflectively.
    // Either way it carries the caller's uuid, which keeps dumps repeatable.
    if (std::unique_ptr<ModelElement::Builder> b = cls->instantiateBuilder(model)) return Node(b->create(uuid));
    return Node(createReflective(cls, model, uuid));
}

// Works for collections of elements; collections of plain values, such as Tags, are filled with
// addValue instead. It opens its own transaction, also when fullLibrary already has one open on
// the same model.
void add(const Node& owner, const char16_t* name, const ModelElement& child) {
    AbstractOwnedCollection& c = owner.collection(name);
    if (auto* ec = dynamic_cast<AbstractElementCollection*>(&c)) {
        Transaction t = owner->getModel()->beginTransaction(false);
        ec->add(child);
        t.commit();
    } else {
        std::abort();
    }
}

namespace {

std::string uuidText(const boost::uuids::uuid& u) { return boost::uuids::to_string(u); }

// The prefix encodes the kind, so equal numbers of different types stay apart: 7 prints as i7 for
// Int32, u7 for UInt32 and s7 for UInt16. Data types and collections recurse into this function
// for their parts.
std::string valueText(const Value& v) {
    std::ostringstream out;
    switch (v.kind()) {
        case ValueKind::Empty: out << "<none>"; break;
        case ValueKind::String16:
            out << "u\"";
            for (char16_t c : v.getValue<std::u16string>()) {
                if (c >= 0x20 && c < 0x7F && c != '\\') out << static_cast<char>(c);
                else out << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec << ';';
            }
            out << '"';
            break;
        case ValueKind::String8:
            out << '"';
            // Reading as unsigned char keeps bytes from 0x80 up positive; a signed char holding
            // 0xE9 would widen to ffffffe9 instead of e9.
            for (unsigned char c : v.getValue<std::string>()) {
                if (c >= 0x20 && c < 0x7F && c != '\\') out << static_cast<char>(c);
                else out << "\\x" << std::hex << static_cast<unsigned>(c) << std::dec << ';';
            }
            out << '"';
            break;
        case ValueKind::Boolean: out << (v.getValue<bool>() ? "true" : "false"); break;
        case ValueKind::Int32: out << "i" << v.getValue<std::int32_t>(); break;
        case ValueKind::UInt32: out << "u" << v.getValue<std::uint32_t>(); break;
        case ValueKind::UInt16: out << "s" << v.getValue<std::uint16_t>(); break;
        case ValueKind::UInt64: out << "l" << v.getValue<std::uint64_t>(); break;
        case ValueKind::Uuid: out << "uuid " << uuidText(v.getValue<boost::uuids::uuid>()); break;
        case ValueKind::Enum: out << "enum " << v.getEnumValue(); break;
        case ValueKind::DataType: {
            const SizeInfo& s = v.getDatatype<SizeInfo>();
            out << "Size{" << valueText(Value::createPrimitiveValue(s.unit)) << ", " << s.width << '}';
            break;
        }
        // An element prints as its uuid alone and is not entered, so references that form a ring
        // still end.
        case ValueKind::Element: {
            const ModelElement e = v.getElement();
            if (e.isNull()) out << "-";
            else out << (e->isProxy() ? "proxy " : "element ") << uuidText(e->identifier());
            break;
        }
        case ValueKind::Collection: {
            out << '[';
            AbstractOwnedCollection* c = v.getCollection();
            if (auto* ec = dynamic_cast<AbstractElementCollection*>(c)) {
                // Items go through the Element case above, so a proxy in the collection shows as
                // one.
                for (std::size_t i = 0; i < ec->size(); ++i)
                    out << valueText(Value::createElementValue(ec->rawAt(i))) << "; ";
            } else {
                for (const Value& item : c->getValues()) out << valueText(item) << "; ";
            }
            out << ']';
            break;
        }
        default: out << "?"; break;
    }
    return out.str();
}

// Walks depth first: a contained child's lines follow directly after the line of the property that
// holds it, before the parent's remaining properties. Starting each line with the uuid keeps such
// interleaved lines attributable.
void describeInto(const ModelElement& e, std::vector<std::string>& lines) {
    const std::string id = uuidText(e->identifier());
    const meta::Class cls = e->getMetaClass();
    lines.push_back(id + " is " + cls->getQualifiedName() + (e->isProxy() ? " (proxy)" : ""));
    // For a proxy the header line is all that is written; its properties are not read.
    if (e->isProxy()) return;
    for (const meta::Property& p : cls->getAllProperties()) {
        if (p->isDerived() || p->isTransient() || p->getIndex() == 0) continue;
        const meta::Property& o = p->getOpposite();
        // Skips the child's link back to its container. The nesting already shows it, and a
        // subtree's dump stays the same wherever the subtree hangs.
        if (o && o->isContainment() && !p->isContainment()) continue;
        const Value v = e->getPropertyValue(p, ModelElement::Impl::IN_MEMORY_ONLY);
        lines.push_back(id + " " + cls->getName8() + "." + p->getName8() + " = " + valueText(v));
        // Recursion follows containment alone, so plain references such as Sequel appear as a uuid
        // and can't cause endless descent.
        if (!p->isContainment()) continue;
        // A null collection pointer makes the cast null as well, which sends a single contained
        // element to the branch below.
        if (auto* ec = dynamic_cast<AbstractElementCollection*>(v.getCollection())) {
            for (std::size_t i = 0; i < ec->size(); ++i) describeInto(ec->rawAt(i), lines);
        } else if (v.kind() == ValueKind::Element && !v.getElement().isNull()) {
            describeInto(v.getElement(), lines);
        }
    }
}

}  // namespace

// A null root gives an empty list. Lines include uuids and follow property and collection order,
// so two models match only if identities and order were both kept.
std::vector<std::string> describe(const ModelElement& root) {
    std::vector<std::string> lines;
    if (!root.isNull()) describeInto(root, lines);
    return lines;
}

// The library package is registered in each case; the flags decide the rest. The serializer is
// returned by value, so a test can adjust its copy further.
io::XmlSerializer serializer(bool unqualified, bool otherPrefix, bool associations) {
    io::XmlSerializer s;
    s.getCustomizer().registerPackage(S().lib, u"");
    if (unqualified) s.getCustomizer().setUnqualifiedPackage("lib");
    if (otherPrefix) s.getCustomizer().registerPackage(S().other, u"o");
    s.setShouldSerializeAssociations(associations);
    return s;
}

// The output writes into text, which therefore has to stay alive until serialize returns.
std::string write8(const ModelElement& root, const io::XmlSerializer& s) {
    std::string text;
    s.serialize(root, io::SerializationOutput::forUTF8String(text));
    return text;
}

std::u16string write16(const ModelElement& root, const io::XmlSerializer& s) {
    std::u16string text;
    s.serialize(root, io::SerializationOutput::forUTF16String(text));
    return text;
}

namespace {
// Gives the same uuid for the same number: id(10) is 5a000000-0000-4000-8000-00000000000a, and 999
// (0x3e7) ends in 03e7. Just the low 16 bits count, so numbers must stay below 65536 to remain
// distinct.
boost::uuids::uuid id(unsigned n) {
    boost::uuids::uuid u{};
    u.data[0] = 0x5a;
    u.data[6] = 0x40;
    u.data[8] = 0x80;
    u.data[14] = static_cast<std::uint8_t>(n >> 8);
    u.data[15] = static_cast<std::uint8_t>(n);
    return u;
}
Value text(const char16_t* s) { return Value::createPrimitiveValue(std::u16string(s)); }
Value bytes(const char* s) { return Value::createPrimitiveValue(std::string(s)); }
Value color(Color c) { return Value::createEnumValue(S().color, static_cast<std::int32_t>(c)); }
Value rule(Rule r) { return Value::createEnumValue(S().rule, static_cast<std::int32_t>(r)); }
Value size(const char16_t* unit, std::int32_t width) {
    return Value::createDatatypeValue(S().size, SizeInfo{unit, width});
}
// Name is a UTF-16 string and Note an 8-bit one, so each element filled here carries both string
// kinds.
void entry(const Node& n, const char16_t* name, const char* note) {
    n.set(u"Name", text(name));
    n.set(u"Note", bytes(note));
}
}  // namespace

// Parses doc twice: first with a local parser while the text is still growing, then with the
// caller's parser over the finished text, handing it the same check-ahead state. The result tells
// whether that state held a model after the first pass. maxStep must not be zero, as it is used as
// a divisor.
bool parseGrowing(io::XmlParser& parser, const std::string& doc, unsigned seed, std::size_t maxStep,
                  std::size_t moveAt) {
    std::string text;
    // A moveAt below the document size makes the string outgrow its buffer on the way, so the
    // reader meets a reallocation. At or above that size the whole document fits and the text
    // never moves.
    text.reserve(std::min(doc.size(), moveAt));
    io::TextCheckAhead checked;
    std::thread grower([&] {
        // A fixed seed repeats the same chunk sizes, though the timing between the two threads
        // still varies.
        std::mt19937 random(seed);
        for (std::size_t at = 0; at < doc.size();) {
            // Steps run from 1 to maxStep, cut to what is left: with 10 bytes in all and 8
            // written, a draw of 5 appends 2.
            const std::size_t n = std::min<std::size_t>(1 + random() % maxStep, doc.size() - at);
            // An append past the capacity reallocates and invalidates the bytes the reader may be
            // using, so it must be announced before the append. Filling the buffer exactly doesn't
            // move it.
            if (text.size() + n > text.capacity()) checked.moving();
            text.append(doc, at, n);
            at += n;
            checked.grown(text);
        }
        // Stands outside the loop so that an empty document is also reported as ended.
        checked.ended(text);
    });
    io::XmlParser along;
    // This setting is the one thing copied; other customizations of the caller's parser don't
    // reach the local one.
    along.getCustomizer().setEvolveIfNeeded(parser.getCustomizer().getEvolveIfNeeded());
    along.readWhileGrowing(checked, doc.size());
    // The thread uses text and checked by reference, so it has to finish before the in-place parse
    // touches them. Destroying a thread that was not joined would also terminate the process.
    grower.join();
    // Asked before checked is passed on, so the answer describes the state the first pass left.
    const bool readAlong = checked.holdsModelReadAlong();
    parser.parseStringInPlace(text, checked);
    return readAlong;
}

// Builds the sample inside one transaction. Element numbers must be unique: 1 and 60 are
// libraries, 2 and 3 shelves, 10 to 13 books, 20 and 21 labels, 30 and 31 tags, 40 the draft, and
// 50 to 55 stores with their parts.
Node fullLibrary(const Model& model) {
    Transaction t = model->beginTransaction(true);
    Node lib = make(model, S().library, id(1));
    entry(lib, u"City library", "main");
    lib.set(u"Active", Value::createPrimitiveValue(true));
    lib.set(u"Count", Value::createPrimitiveValue(std::int32_t{-42}));
    // This and the next two unsigned values are the largest of their types, so a signed or
    // narrower conversion on the way would change them.
    lib.set(u"Capacity", Value::createPrimitiveValue(std::uint32_t{4294967295u}));
    lib.set(u"Small", Value::createPrimitiveValue(std::uint16_t{65535}));
    lib.set(u"Big", Value::createPrimitiveValue(std::uint64_t{18446744073709551615ull}));
    lib.set(u"Ident", Value::createPrimitiveValue(id(999)));
    lib.set(u"Shade", color(Color::Blue));
    lib.set(u"Mode", rule(Rule::Explicit));
    lib.set(u"Extent", size(u"cm", 20));
    // The repeated value shows whether duplicates and their positions survive; Shades does the
    // same for enums.
    for (const char16_t* tag : {u"first", u"second", u"first"}) lib.collection(u"Tags").addValue(text(tag));
    for (Color c : {Color::Red, Color::Blue, Color::Red}) lib.collection(u"Shades").addValue(color(c));
    lib.collection(u"Sizes").addValue(size(u"in", 2));
    lib.collection(u"Sizes").addValue(size(u"cm", 5));
    lib.set(u"Scratch", text(u"scratch-value"));

    Node shelf1 = make(model, S().shelf, id(2));
    Node shelf2 = make(model, S().shelf, id(3));
    add(lib, u"Shelves", shelf1);
    add(lib, u"Shelves", shelf2);
    entry(shelf1, u"Shelf one", "s1");
    entry(shelf2, u"Shelf two", "s2");
    shelf1.set(u"Width", Value::createPrimitiveValue(std::int32_t{7}));
    shelf2.set(u"Width", Value::createPrimitiveValue(std::int32_t{8}));

    auto book = [&](unsigned n, const char16_t* name, Color c) {
        Node b = make(model, S().book, id(n));
        entry(b, name, "book");
        b.set(u"Pages", Value::createPrimitiveValue(std::uint32_t{100 + n}));
        b.set(u"Color", color(c));
        b.collection(u"Rules").addValue(rule(Rule::Explicit));
        b.collection(u"Rules").addValue(rule(Rule::Implicit));
        return b;
    };
    Node b1 = book(10, u"Alpha", Color::Red);
    Node b2 = book(11, u"Beta", Color::Blue);
    Node b3 = book(12, u"Gamma", Color::Green);
    Node b4 = book(13, u"Delta", Color::Blue);
    add(shelf1, u"Books", b1);
    add(shelf1, u"Books", b2);
    add(shelf2, u"Books", b3);
    // b4 is put on neither shelf; the library reaches it through Main.
    lib.set(u"Main", Value::createElementValue(b4));
    // The sequels form a ring, b1 to b2 to b4 to b3 and back to b1. Within it are links to a later
    // book on the same shelf and to one on an earlier shelf.
    b1.set(u"Sequel", Value::createElementValue(b2));
    b2.set(u"Sequel", Value::createElementValue(b4));
    b3.set(u"Sequel", Value::createElementValue(b1));
    b4.set(u"Sequel", Value::createElementValue(b3));
    lib.set(u"Favorite", Value::createElementValue(b3));
    // Featured lists b2 before b1, the reverse of their shelf order, so the two orders can't be
    // confused.
    add(lib, u"Featured", b2);
    add(lib, u"Featured", b1);

    for (unsigned n : {20u, 21u}) {
        Node label = make(model, S().label, id(n));
        // The labels are added in the opposite of key order, so a dump reveals which of the two
        // orders the collection keeps.
        label.set(u"Key", bytes(n == 20 ? "zeta" : "alpha"));
        label.set(u"Text", text(n == 20 ? u"last by key" : u"first by key"));
        add(lib, u"Labels", label);
    }
    for (unsigned n : {30u, 31u}) {
        // Tags belong to the other package, so the model spans two packages and the serializer's
        // otherPrefix option has something to act on.
        Node tag = make(model, S().tag, id(n));
        tag.set(u"Word", text(n == 30 ? u"red" : u"green"));
        add(lib, u"Extras", tag);
    }
    // No property is set on the draft, which covers an element with nothing but its defaults.
    Node draft = make(model, S().book, id(40));
    add(lib, u"Drafts", draft);

    Node previous, firstStore;
    // The step of three leaves room for two parts per store: store 50 gets parts 51 and 52, store
    // 53 gets 54 and 55.
    for (unsigned n : {50u, 53u}) {
        Node store = make(model, S().store, id(n));
        add(lib, u"Stores", store);
        entry(store, n == 50 ? u"Global" : u"Local", "store");
        store.set(u"Description", text(u"a store"));
        store.set(u"HeaderFile", text(u"$N.h"));
        store.set(u"Definition", text(u"$N.c"));
        store.set(u"Access", color(Color::Blue));
        store.set(u"Scope", rule(Rule::Explicit));
        store.set(u"Active", Value::createPrimitiveValue(true));
        store.set(u"Exported", Value::createPrimitiveValue(true));
        store.set(u"Alignment", Value::createPrimitiveValue(std::int32_t{8}));
        store.set(u"Width", Value::createPrimitiveValue(std::uint32_t{32}));
        store.set(u"Key", Value::createPrimitiveValue(id(n + 100)));
        for (const char16_t* which : {u"First", u"Second"}) {
            Node part = make(model, S().part, id(n + (which[0] == u'F' ? 1 : 2)));
            store.set(which, Value::createElementValue(part));
            entry(part, which, "part");
            part.set(u"Header", text(u"part.h"));
            part.set(u"Count", Value::createPrimitiveValue(std::int32_t{3}));
        }
        // The first store has no predecessor yet, so the loop links 53 to 50 only. The statement
        // after the loop adds 50 to 53, giving one reference in each direction.
        if (previous) store.set(u"Peer", Value::createElementValue(previous));
        if (!firstStore) firstStore = store;
        previous = store;
    }
    firstStore.set(u"Peer", Value::createElementValue(previous));
    // b3 names the branch before the library in featuredIn, against document order.
    Node branch = make(model, S().library, id(60));
    add(lib, u"Branches", branch);
    entry(branch, u"Branch", "branch");
    add(branch, u"Featured", b3);
    add(branch, u"Featured", b4);
    // Has to stay after the branch's own additions; moved up to the other Featured calls, it would
    // put the library first for b3.
    add(lib, u"Featured", b3);
    t.commit();
    return lib;
}

}  // namespace xmltest
