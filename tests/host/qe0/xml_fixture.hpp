#pragma once
// A schema with every kind of property the XML form knows, and one generic
// element class that serves all its classes the way generated element
// classes do: typed reflection, builders, undo records, opposite upkeep.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0/meta/Serializers.hpp"

namespace xmltest {

using namespace qe::zero;
using Tag = ModelElement::Impl::ReflectionPrivateTag;

inline constexpr const char16_t* kLibraryV2 = u"http://xmltest.invalid/qe0/library/V2";
inline constexpr const char16_t* kLibraryV1 = u"http://xmltest.invalid/qe0/library/V1";
inline constexpr const char16_t* kLibraryFamily = u"http://xmltest.invalid/qe0/library";
inline constexpr const char16_t* kOther = u"http://xmltest.invalid/qe0/other/O1";

enum class Color : std::int32_t { Red = 0, Green = 1, Blue = 2 };
enum class Rule : std::int32_t { Implicit = 1, Explicit = 2 };

// Content of the datatype Size.
struct SizeInfo {
    std::u16string unit;
    std::int32_t width = 0;
    bool operator==(const SizeInfo&) const = default;
};

enum class Slot { Attr, AttrMany, AttrMap, ContainOne, ContainMany, ContainMap, RefOne, RefMany, Owner };

struct PropInfo {
    meta::Property property;
    Slot slot = Slot::Attr;
    Value defaultValue;          // Attr
    std::uint32_t keyIndex = 0;  // ContainMap: stored index of the key in the child class
    meta::Class elementType;     // element-valued slots
};

struct ClassInfo {
    meta::Class cls;
    std::vector<PropInfo> props;  // by stored index; [0] unused
    meta::Property summary;       // derived, may be empty
    std::uint32_t count() const { return static_cast<std::uint32_t>(props.size() - 1); }
    const PropInfo* find(const meta::Property& p) const {
        if (!p) return nullptr;
        const std::uint32_t i = p->getIndex();
        return i > 0 && i < props.size() && props[i].property == p ? &props[i] : nullptr;
    }
};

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
const ClassInfo& infoOf(const meta::Class& cls);

class Node : public ModelElement {
public:
    class Impl;
    class Builder;
    Node() noexcept = default;
    explicit Node(Impl* impl) noexcept;
    Impl* impl() const noexcept;
    Impl* operator->() const noexcept { return impl(); }
    static meta::Class metaClass();
};

// Observers for tests, process-wide; empty unless a test sets them.
struct Hooks {
    std::function<void(ModelElement::Impl&)> onConstructed;
    std::function<void(ModelElement::Impl&, const meta::Property&)> onAttributeSet;
    void clear() { *this = Hooks(); }
};
Hooks& hooks();

// Values of a many-valued attribute of any type (enumerations and datatypes included).
class ValueList : public AbstractPrimitiveCollection {
public:
    using AbstractPrimitiveCollection::AbstractPrimitiveCollection;
    bool isSequenceInterface() const noexcept override { return true; }
    bool isMapInterface() const noexcept override { return false; }
    std::size_t size() const noexcept override { return m_values.size(); }
    std::vector<Value> getValues() const override { return m_values; }
    void clear() override;
    void addValue(const Value& value) override;
    std::unique_ptr<AbstractPrimitiveCollection> createDetachedCopy() const override;
    void copyValuesFrom(const AbstractPrimitiveCollection* source) override;

private:
    std::vector<Value> m_values;
};

class Node::Impl : public ModelElement::Impl {
public:
    struct Cell {
        Value value;
        ModelElement element;
        std::unique_ptr<AbstractOwnedCollection> collection;
    };

    Impl(const Model& model, const boost::uuids::uuid& uuid, const ClassInfo& info);
    Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }

    const ClassInfo& info() const noexcept { return *m_info; }
    // Public reflection by property name.
    Value get(const char16_t* name) const { return getPropertyValue(prop(m_info->cls, name), PUBLIC_ACCESS); }
    void set(const char16_t* name, const Value& v) { setPropertyValue(prop(m_info->cls, name), v, PUBLIC_ACCESS); }
    AbstractOwnedCollection& collection(const char16_t* name) const;
    AbstractElementCollection& elements(const char16_t* name) const {
        return dynamic_cast<AbstractElementCollection&>(collection(name));
    }

    meta::Class getMetaClass() const override { return m_info->cls; }
    bool hasPropertyValue(const meta::Property& p, Tag tag) const override;
    Value getPropertyValue(const meta::Property& p, Tag tag) const override;
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag) override;
    void inverseAdd(const ModelElement& other, const meta::Property& p) override;
    void inverseRemove(const ModelElement& other, const meta::Property& p) override;
    bool inverseContainsProxyTo(const ModelElement& other, const meta::Property& p) override;
    void doDestroy(bool a, bool b) override;
    void disassociateIncoming() override;
    void basicDisassociateAll() override;
    void invalidate() override;
    std::unique_ptr<Changes> createChanges() const override;
    class Storage;
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override;
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override;
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override;
    meta::Property getPropertyByIndex(std::uint32_t index) const override;

private:
    void initCells(const Node::Builder* builder);
    ModelElement resolvedRef(std::uint32_t index) const;
    void setAttribute(const PropInfo& pi, const Value& v);
    const ClassInfo* m_info;
    mutable std::vector<Cell> m_cells;
};

class Node::Impl::Storage : public ModelElement::Impl::Storage {
public:
    using ModelElement::Impl::Storage::Storage;
    // The recorded properties only, by stored index.
    boost::container::small_vector<std::pair<std::uint32_t, Cell>, 2> saved;
    Cell& slot(std::uint32_t index);
    const Cell* find(std::uint32_t index) const;
    void revertUnchanged(const ModelElement::Impl& element) override;
    Value getOldValue(const meta::Property& p, Tag tag) const override;
};

class Node::Builder : public ModelElement::Builder {
public:
    Builder(const ClassInfo& info, const Model& model);
    meta::Class getMetaClass() const override { return m_info->cls; }
    int setOrAdd(const meta::Property& p, const Value& v) override;
    int setOrAdd(const meta::Property& p, std::unique_ptr<ModelElement::Builder>& child) override;
    const ClassInfo& info() const noexcept { return *m_info; }

    // By stored index: an attribute's value, the values of a many-valued
    // attribute, the builders of a containment's children.
    struct Given {
        Value value;
        std::vector<Value> list;
        std::vector<std::unique_ptr<ModelElement::Builder>> children;
    };
    std::vector<Given> slots;

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;

private:
    const ClassInfo* m_info;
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
    Node::Impl* operator->() const noexcept { return root.impl(); }
    operator const Node&() const noexcept { return root; }
};
template <class Text>
Doc read(const Text& text, bool evolve = false) {
    S();  // the schemas are registered
    io::XmlParser parser;
    parser.getCustomizer().setEvolveIfNeeded(evolve);
    parser.parseString(text);
    Doc doc{parser.getResultingModel(), Node()};
    std::vector<ModelElement> top = doc.model->getTopLevelElements();
    if (!top.empty()) doc.root = Node(static_cast<Node::Impl*>(top.front().impl()));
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

// A library with every stored property of every class of the schema set to
// a value other than its default.
Node fullLibrary(const Model& model);

}  // namespace xmltest
