#include "xml_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <boost/uuid/uuid_io.hpp>

namespace xmltest {

namespace msg = ::qe0::messages;

namespace {

// ---- datatype serializer of Size ----

class SizeSerializer : public meta::DatatypeSerializer {
public:
    Value getPropertyValue(const Value& value, const meta::Property& p) const override {
        const SizeInfo& s = value.getDatatype<SizeInfo>();
        if (p == S().sizeUnit) return Value::createPrimitiveValue(s.unit);
        if (p == S().sizeWidth) return Value::createPrimitiveValue(s.width);
        reportException<msg::NoSuchProperty>(p ? p->getName() : std::u16string(), std::string("lib.Size"));
    }
    Value setPropertyValue(const Value& value, const meta::Property& p, const Value& v) const override {
        SizeInfo s = value.getDatatype<SizeInfo>();
        if (p == S().sizeUnit) {
            v.checkCompatible(p->getType());
            s.unit = v.getValue<std::u16string>();
        } else if (p == S().sizeWidth) {
            v.checkCompatible(p->getType());
            s.width = v.getValue<std::int32_t>();
        } else {
            reportException<msg::NoSuchProperty>(p ? p->getName() : std::u16string(), std::string("lib.Size"));
        }
        return Value::createDatatypeValue(S().size, s);
    }
    Value createEmptyOptionalValue() const override { return Value(); }
    Value createDefaultValue() const override { return Value::createDatatypeValue(S().size, SizeInfo{}); }
    Value combineAsUnmanagedSequenceValue(const meta::Type& type, const std::vector<Value>& values) const override {
        return Value::createSequenceValue(values, type);
    }
    Value combineAsUnmanagedSetValue(const meta::Type& type, const std::vector<Value>& values) const override {
        std::vector<Value> unique;
        for (const Value& v : values) {
            bool seen = false;
            for (const Value& u : unique) seen = seen || u == v;
            if (!seen) unique.push_back(v);
        }
        return Value::createSetValue(unique, type);
    }
};

// ---- class table ----

enum ClassId { kLibrary, kShelf, kBook, kLabel, kStore, kPart, kTag, kOldLibrary, kClassCount };
ClassInfo g_infos[kClassCount];

template <int N>
ModelElement::Impl* construct(const Model& model, const boost::uuids::uuid& uuid) {
    return new Node::Impl(model, uuid, g_infos[N]);
}
template <int N>
std::unique_ptr<ModelElement::Builder> makeBuilder(const Model& model) {
    return std::make_unique<Node::Builder>(g_infos[N], model);
}
constexpr ElementFactory kFactories[] = {&construct<0>, &construct<1>, &construct<2>, &construct<3>,
                                         &construct<4>, &construct<5>, &construct<6>, &construct<7>};
constexpr BuilderFactory kBuilders[] = {&makeBuilder<0>, &makeBuilder<1>, &makeBuilder<2>, &makeBuilder<3>,
                                        &makeBuilder<4>, &makeBuilder<5>, &makeBuilder<6>, &makeBuilder<7>};

struct Builder {
    meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
    meta::AbstractMetaPackage mp{reg};
    Schema s;

    meta::Type type(const char* primitive) { return reg.getType(primitive); }

    meta::Package package(meta::Package& root, const char16_t* uri, const char16_t* name) {
        root = meta::Package::create(reg.getModel(), {});
        root->setName(u"");
        root->setUri(uri);
        meta::Package p = mp.createPackage(name, std::u16string(uri) + u"/" + name);
        p->setParentPackage(root);
        return p;
    }

    meta::Class cls(const meta::Package& pkg, const char16_t* name, const std::string& qname, bool isAbstract,
                    const meta::Class& super, int id, bool withBuilder = true) {
        meta::Class c = mp.createClass(name, qname, isAbstract, "");
        c->setOwningPackage(pkg);
        c->setSuperclass(super ? super : reg.getModelElementClass());
        if (id >= 0) {
            c->setElementFactory(kFactories[id]);
            reg.registerType(c, nullptr, withBuilder ? kBuilders[id] : nullptr);
        }
        return c;
    }

    meta::Property property(const meta::StructuredType& owner, const char16_t* name, std::uint32_t kind,
                            bool containment, std::uint32_t index, const meta::Type& t) {
        meta::Property p = mp.createProperty(name, kind, containment, "");
        p->setOwningType(owner);
        if (index) p->setPropertyIndex(index);
        p->setType(t);
        if (kind != VALUE_SINGLE) p->setIsOrdered(true);
        return p;
    }

    meta::Enum enumeration(const char16_t* name, std::initializer_list<std::pair<const char16_t*, int>> literals) {
        meta::Enum e = mp.createEnum(name, "");
        e->setOwningPackage(s.lib);
        e->setUnderlyingType(type("Integer"));
        for (const auto& [n, v] : literals) mp.createEnumLiteral(n, v, "")->setParentEnum(e);
        return e;
    }

    void opposite(const meta::Property& a, const meta::Property& b) {
        a->setOpposite(b);
        b->setOpposite(a);
    }

    void build() {
        const meta::Type str = type("String"), str8 = type("StdString"), boolean = type("Boolean"),
                         integer = type("Integer"), natural = type("UnlimitedNatural"), u16 = type("UInteger16"),
                         u64 = type("UInteger64"), uuid = type("UUID");
        s.lib = package(s.root, kLibraryV2, u"lib");
        s.other = package(s.otherRoot, kOther, u"other");
        s.oldLib = package(s.oldRoot, kLibraryV1, u"lib");

        s.color = enumeration(u"Color", {{u"Red", 0}, {u"Green", 1}, {u"Blue", 2}});
        s.rule = enumeration(u"Rule", {{u"Implicit", 1}, {u"Explicit", 2}});
        s.size = mp.createDataType(u"Size", "lib.Size", "");
        s.size->setOwningPackage(s.lib);
        s.sizeUnit = property(s.size, u"Unit", VALUE_SINGLE, false, 0, str);
        s.sizeWidth = property(s.size, u"Width", VALUE_SINGLE, false, 0, integer);

        s.entry = cls(s.lib, u"Entry", "lib.Entry", true, {}, -1);
        s.library = cls(s.lib, u"Library", "lib.Library", false, s.entry, kLibrary);
        s.shelf = cls(s.lib, u"Shelf", "lib.Shelf", false, s.entry, kShelf);
        s.book = cls(s.lib, u"Book", "lib.Book", false, s.entry, kBook);
        s.label = cls(s.lib, u"Label", "lib.Label", false, {}, kLabel, false);
        s.store = cls(s.lib, u"Store", "lib.Store", false, s.entry, kStore);
        s.part = cls(s.lib, u"Part", "lib.Part", false, s.entry, kPart);
        s.tag = cls(s.other, u"Tag", "other.Tag", false, {}, kTag);
        s.oldLibrary = cls(s.oldLib, u"Library", "lib.Library", false, {}, kOldLibrary);

        const auto one = VALUE_SINGLE, many = VALUE_MANY, keyed = VALUE_KEYED;
        property(s.entry, u"Name", one, false, 1, str)->setDefaultValue(u"");
        property(s.entry, u"Note", one, false, 2, str8);

        const meta::Class& L = s.library;
        property(L, u"Active", one, false, 3, boolean);
        property(L, u"Count", one, false, 4, integer);
        property(L, u"Capacity", one, false, 5, natural);
        property(L, u"Small", one, false, 6, u16);
        property(L, u"Big", one, false, 7, u64);
        property(L, u"Ident", one, false, 8, uuid);
        property(L, u"Shade", one, false, 9, s.color)->setDefaultValue(u"Green");
        property(L, u"Mode", one, false, 10, s.rule)->setDefaultValue(u"Implicit");
        property(L, u"Extent", one, false, 11, s.size);
        property(L, u"Tags", many, false, 12, str);
        property(L, u"Shades", many, false, 13, s.color);
        meta::Property sizes = property(L, u"Sizes", keyed, false, 14, s.size);
        sizes->setQualifiedBy(s.sizeUnit);
        property(L, u"Scratch", one, false, 15, str)->setIsTransient(true);
        meta::Property shelves = property(L, u"Shelves", many, true, 16, s.shelf);
        shelves->setIsUnique(true);
        property(L, u"Main", one, true, 17, s.book);
        meta::Property labels = property(L, u"Labels", keyed, true, 18, s.label);
        property(L, u"Favorite", one, false, 19, s.book);
        meta::Property featured = property(L, u"Featured", many, false, 20, s.book);
        featured->setIsUnique(true);
        property(L, u"Extras", many, true, 21, s.tag);
        property(L, u"Drafts", many, true, 22, s.book)->setIsTransient(true);
        property(L, u"Stores", many, true, 23, s.store)->setIsUnique(true);
        property(L, u"Branches", many, true, 24, L);
        meta::Property summary = property(L, u"Summary", one, false, 0, str);
        summary->setIsDerived(true);
        summary->setIsReadOnly(true);

        opposite(shelves, property(s.shelf, u"owner", one, false, 3, L));
        property(s.shelf, u"Books", many, true, 4, s.book);
        property(s.shelf, u"Width", one, false, 5, integer);

        property(s.book, u"Pages", one, false, 3, natural);
        property(s.book, u"Color", one, false, 4, s.color);
        meta::Property featuredIn = property(s.book, u"featuredIn", many, false, 5, L);
        featuredIn->setIsUnique(true);
        opposite(featured, featuredIn);
        property(s.book, u"Sequel", one, false, 6, s.book);
        property(s.book, u"Rules", many, false, 7, s.rule);

        meta::Property key = property(s.label, u"Key", one, false, 1, str8);
        property(s.label, u"Text", one, false, 2, str);
        opposite(labels, property(s.label, u"owner", one, false, 3, L));
        labels->setQualifiedBy(key);
        labels->setIsQualificationUnique(true);

        const meta::Class& St = s.store;
        property(St, u"Description", one, false, 3, str);
        property(St, u"HeaderFile", one, false, 4, str);
        property(St, u"Definition", one, false, 5, str);
        property(St, u"Access", one, false, 6, s.color);
        property(St, u"Scope", one, false, 7, s.rule)->setDefaultValue(u"Implicit");
        property(St, u"Active", one, false, 8, boolean);
        property(St, u"Exported", one, false, 9, boolean);
        property(St, u"Alignment", one, false, 10, integer);
        property(St, u"Width", one, false, 11, natural);
        property(St, u"Key", one, false, 12, uuid);
        property(St, u"First", one, true, 13, s.part);
        property(St, u"Second", one, true, 14, s.part);
        property(St, u"Peer", one, false, 15, St);
        property(s.part, u"Header", one, false, 3, str);
        property(s.part, u"Count", one, false, 4, integer);

        property(s.tag, u"Word", one, false, 1, str);
        property(s.oldLibrary, u"Name", one, false, 1, str);
        property(s.oldLibrary, u"Count", one, false, 2, integer);
    }

    // The slot table of each concrete class, from its properties.
    void fill(ClassId id, const meta::Class& c) {
        ClassInfo& ci = g_infos[id];
        ci.cls = c;
        ci.props.assign(c->getHighestStoredIndex() + 1, PropInfo());
        for (const meta::Property& p : c->getAllProperties()) {
            if (p->isDerived()) {
                ci.summary = p;
                continue;
            }
            PropInfo& pi = ci.props[p->getIndex()];
            pi.property = p;
            const meta::Type t = p->getType();
            if (t->isClass()) {
                pi.elementType = meta::Class::cast(t);
                const meta::Property& o = p->getOpposite();
                if (o && o->isContainment() && !p->isContainment()) pi.slot = Slot::Owner;
                else if (p->isContainment())
                    pi.slot = p->isKeyed() ? Slot::ContainMap : p->isMany() ? Slot::ContainMany : Slot::ContainOne;
                else pi.slot = p->isMany() ? Slot::RefMany : Slot::RefOne;
                if (pi.slot == Slot::ContainMap) pi.keyIndex = p->getQualifiedBy()->getIndex();
                continue;
            }
            if (p->isKeyed()) {
                pi.slot = Slot::AttrMap;
            } else if (p->isMany()) {
                pi.slot = Slot::AttrMany;
            } else {
                pi.slot = Slot::Attr;
                pi.defaultValue = defaultOf(p);
            }
        }
    }

    Value defaultOf(const meta::Property& p) {
        const meta::Type t = p->getType();
        if (meta::Enum e = meta::Enum::cast(t)) {
            const auto& text = p->getDefaultValue();
            meta::EnumLiteral literal = text ? e->getLiteral(*text) : meta::EnumLiteral();
            return literal ? Value::createEnumValue(literal) : Value::createEnumValue(e, 0);
        }
        if (t == s.size) return Value::createDatatypeValue(s.size, SizeInfo{});
        switch (meta::PrimitiveType::cast(t)->getValueKind()) {
            case ValueKind::String16: return Value::createPrimitiveValue(std::u16string());
            case ValueKind::String8: return Value::createPrimitiveValue(std::string());
            case ValueKind::Boolean: return Value::createPrimitiveValue(false);
            case ValueKind::Int32: return Value::createPrimitiveValue(std::int32_t{0});
            case ValueKind::UInt32: return Value::createPrimitiveValue(std::uint32_t{0});
            case ValueKind::UInt16: return Value::createPrimitiveValue(std::uint16_t{0});
            case ValueKind::UInt64: return Value::createPrimitiveValue(std::uint64_t{0});
            case ValueKind::Uuid: return Value::createPrimitiveValue(boost::uuids::uuid{});
            default: return Value();
        }
    }
};

Schema buildSchema() {
    meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
    Builder b;
    {
        std::lock_guard lock(reg.getMutex());
        Model::Thawer thawer = reg.getFreezer().thaw();
        Transaction t = reg.getModel()->beginTransaction(true);
        b.build();
        t.commit();
    }
    reg.registerRootPackage(b.s.root);
    reg.registerRootPackage(b.s.otherRoot);
    reg.registerRootPackage(b.s.oldRoot);
    meta::PropertySerializerRegistry& ser = meta::PropertySerializerRegistry::getInstance();
    ser.registerDatatypeSerializer(b.s.size, std::make_unique<SizeSerializer>());
    ser.registerPropertySerializer(b.s.color, std::make_unique<meta::EnumPropertySerializerAsName<Color>>(b.s.color),
                                   "");
    ser.registerPropertySerializer(b.s.color, std::make_unique<meta::EnumPropertySerializerAsValue<Color>>(b.s.color),
                                   "ID");
    ser.registerPropertySerializer(b.s.rule, std::make_unique<meta::EnumPropertySerializerAsValue<Rule>>(b.s.rule),
                                   "ID");
    ser.registerPropertySerializer(b.s.rule, std::make_unique<meta::EnumPropertySerializerAsName<Rule>>(b.s.rule), "");
    b.fill(kLibrary, b.s.library);
    b.fill(kShelf, b.s.shelf);
    b.fill(kBook, b.s.book);
    b.fill(kLabel, b.s.label);
    b.fill(kStore, b.s.store);
    b.fill(kPart, b.s.part);
    b.fill(kTag, b.s.tag);
    b.fill(kOldLibrary, b.s.oldLibrary);
    return b.s;
}

}  // namespace

const Schema& Schema::get() {
    static const Schema schema = buildSchema();
    return schema;
}

meta::Property prop(const meta::Class& cls, const char16_t* name) {
    meta::Property p = cls->getProperty(name);
    if (!p) {
        std::fprintf(stderr, "xml fixture: no property %s\n",
                     std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        std::abort();
    }
    return p;
}

const ClassInfo& infoOf(const meta::Class& cls) {
    for (const ClassInfo& ci : g_infos)
        if (ci.cls == cls) return ci;
    std::abort();
}

Hooks& hooks() {
    static Hooks h;
    return h;
}

// ---- ValueList ----

void ValueList::clear() {
    if (m_values.empty()) return;
    modifying();
    m_values.clear();
}

void ValueList::addValue(const Value& value) {
    value.checkCompatible(m_property->getType());
    modifying();
    m_values.push_back(value);
}

std::unique_ptr<AbstractPrimitiveCollection> ValueList::createDetachedCopy() const {
    auto copy = std::make_unique<ValueList>(nullptr, m_property);
    copy->m_values = m_values;
    return copy;
}

void ValueList::copyValuesFrom(const AbstractPrimitiveCollection* source) {
    const auto* src = dynamic_cast<const ValueList*>(source);
    if (src ? src->m_values == m_values : m_values.empty()) return;
    modifying();
    if (src) m_values = src->m_values;
    else m_values.clear();
}

// ---- Node ----

Node::Node(Impl* impl) noexcept : ModelElement(impl) {}
Node::Impl* Node::impl() const noexcept { return static_cast<Impl*>(m_impl); }
meta::Class Node::metaClass() { return ModelElement::metaClass(); }

Node::Impl::Impl(const Model& model, const boost::uuids::uuid& uuid, const ClassInfo& info)
    : ModelElement::Impl(model, uuid), m_info(&info) {
    initCells(nullptr);
    if (hooks().onConstructed) hooks().onConstructed(*this);
}

Node::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid), m_info(&static_cast<const Node::Builder&>(builder).info()) {
    initCells(&static_cast<const Node::Builder&>(builder));
    if (hooks().onConstructed) hooks().onConstructed(*this);
}

// Attributes at the builder's values or their defaults, collections empty
// (then filled with the builder's values).
void Node::Impl::initCells(const Node::Builder* builder) {
    m_cells.resize(m_info->props.size());
    for (std::uint32_t i = 1; i <= m_info->count(); ++i) {
        const PropInfo& pi = m_info->props[i];
        Cell& c = m_cells[i];
        const meta::Property& opposite = pi.property->getOpposite();
        const bool given = builder && builder->getMask().test(i);
        switch (pi.slot) {
            case Slot::Attr: c.value = given ? builder->slots[i].value : pi.defaultValue; break;
            case Slot::AttrMany:
                if (pi.property->getType() == meta::MetaRegistry::getInstance().getType("String"))
                    c.collection = std::make_unique<PrimitiveSequence<std::u16string>>(this, pi.property);
                else c.collection = std::make_unique<ValueList>(this, pi.property);
                break;
            case Slot::AttrMap:
                c.collection = std::make_unique<PrimitiveMap<std::u16string, SizeInfo>>(
                    this, pi.property, [](const SizeInfo& s) { return s.unit; });
                break;
            case Slot::ContainMany:
            case Slot::RefMany:
                c.collection =
                    std::make_unique<ElementSequence<Node>>(this, pi.property, pi.property->isUnique(), opposite);
                break;
            case Slot::ContainMap: {
                const std::uint32_t key = pi.keyIndex;
                c.collection = std::make_unique<ElementMap<std::string, Node>>(
                    this, pi.property,
                    [key](const Node::Impl& n) { return n.m_cells[key].value.getValue<std::string>(); }, opposite);
                break;
            }
            default: break;
        }
        if (given)
            for (const Value& v : builder->slots[i].list) c.collection->addValue(v);
    }
}

AbstractOwnedCollection& Node::Impl::collection(const char16_t* name) const {
    const PropInfo* pi = m_info->find(prop(m_info->cls, name));
    return *m_cells[pi->property->getIndex()].collection;
}

ModelElement Node::Impl::resolvedRef(std::uint32_t index) const {
    ModelElement& slot = m_cells[index].element;
    if (!slot.isNull() && slot->isProxy()) {
        ModelElement r = getModelImpl()->resolveProxy(This(), slot);
        if (r && !r->isProxy()) slot = r;
    }
    return slot;
}

bool Node::Impl::hasPropertyValue(const meta::Property& p, Tag tag) const {
    const PropInfo* pi = m_info->find(p);
    if (!pi) {
        if (p == m_info->summary) return true;
        return ModelElement::Impl::hasPropertyValue(p, tag);
    }
    const Cell& c = m_cells[p->getIndex()];
    switch (pi->slot) {
        case Slot::Attr: return true;
        case Slot::ContainOne:
        case Slot::RefOne: return static_cast<bool>(c.element);
        case Slot::Owner: return !isTopLevel() && containmentFeature() == p->getOpposite();
        default: return !c.collection->empty();
    }
}

Value Node::Impl::getPropertyValue(const meta::Property& p, Tag tag) const {
    const PropInfo* pi = m_info->find(p);
    if (!pi) {
        if (p == m_info->summary) {
            std::u16string summary = m_cells[1].value.getValue<std::u16string>() + u"#";
            if (const PropInfo* shelves = m_info->find(m_info->cls->getProperty(u"Shelves")))
                summary += std::u16string(m_cells[shelves->property->getIndex()].collection->size(), u's');
            return Value::createPrimitiveValue(summary);
        }
        return ModelElement::Impl::getPropertyValue(p, tag);
    }
    const bool raw = tag != PUBLIC_ACCESS;
    const std::uint32_t i = p->getIndex();
    Cell& c = m_cells[i];
    const meta::Class& type = pi->elementType;
    switch (pi->slot) {
        case Slot::Attr: return c.value;
        case Slot::ContainOne: return Value::createElementValue(c.element, type);
        case Slot::RefOne: return Value::createElementValue(raw ? c.element : resolvedRef(i), type);
        case Slot::Owner:
            return Value::createElementValue(containmentFeature() == p->getOpposite() ? container() : ModelElement(),
                                             type);
        case Slot::ContainMany:
        case Slot::ContainMap:
        case Slot::RefMany:
            if (!raw) static_cast<AbstractElementCollection&>(*c.collection).resolveProxies();
            return Value::createCollectionValue(*c.collection);
        default: return Value::createCollectionValue(*c.collection);
    }
}

void Node::Impl::setAttribute(const PropInfo& pi, const Value& v) {
    const std::uint32_t i = pi.property->getIndex();
    Cell& c = m_cells[i];
    const Value next = v.hasPayload() ? v : pi.defaultValue;
    if (next == c.value) return;
    if (hooks().onAttributeSet) hooks().onAttributeSet(*this, pi.property);
    // A key of the owner's keyed map: the element leaves the map and comes back.
    ModelElement owner = container();
    const meta::Property in = containmentFeature();
    const auto* ownerNode = owner.isNull() ? nullptr : dynamic_cast<const Node::Impl*>(owner.impl());
    const PropInfo* map = ownerNode ? ownerNode->m_info->find(in) : nullptr;
    const bool rekey = map && map->slot == Slot::ContainMap && map->keyIndex == i;
    if (rekey) {
        auto& m = static_cast<ElementMap<std::string, Node>&>(*ownerNode->m_cells[in->getIndex()].collection);
        if (m.containsKey(next.getValue<std::string>())) reportException<msg::UniquenessConstraint>();
    }
    Transaction t = getModel()->beginTransaction(false);
    if (rekey) owner->inverseRemove(This(), in);
    notifyModifying(i);
    c.value = next;
    if (rekey) owner->inverseAdd(This(), in);
    t.commit();
}

void Node::Impl::setPropertyValue(const meta::Property& p, const Value& v, Tag tag) {
    const PropInfo* pi = m_info->find(p);
    if (!pi) {
        if (p == m_info->summary) reportException<msg::CannotSetReadOnlyProperty>(p->getQualifiedName16());
        ModelElement::Impl::setPropertyValue(p, v, tag);
        return;
    }
    if (isProxy()) reportException<msg::CannotModifyProxy>();
    const std::uint32_t i = p->getIndex();
    Cell& c = m_cells[i];
    const meta::Property& opposite = p->getOpposite();
    switch (pi->slot) {
        case Slot::Attr:
            v.checkCompatible(p->getType());
            setAttribute(*pi, v);
            return;
        case Slot::ContainOne: {
            v.checkCompatible(p->getType());
            const ModelElement child = v.getElement();
            if (child == c.element) return;
            checkCompatibleModel(child, p);
            if (!child.isNull() && !child->isProxy()) child->checkCircularContainment(This());
            Transaction t = getModel()->beginTransaction(false);
            notifyModifying(i);
            if (!c.element.isNull()) _basicSetUncontained(c.element);
            c.element = child;
            if (!child.isNull() && !child->isProxy()) _setContainedByThis(child, p);
            t.commit();
            return;
        }
        case Slot::RefOne: {
            v.checkCompatible(p->getType());
            const ModelElement target = v.getElement();
            if (target == (tag == PUBLIC_ACCESS ? resolvedRef(i) : c.element)) return;
            checkCompatibleModel(target, p);
            Transaction t = getModel()->beginTransaction(false);
            notifyModifying(i);
            const ModelElement old = c.element;
            c.element = target;
            if (opposite && !old.isNull() && old && !old->isProxy()) _inverseRemoveThis(old, opposite);
            if (opposite && !target.isNull() && !target->isProxy()) _inverseAddThis(target, opposite);
            t.commit();
            return;
        }
        case Slot::Owner: {
            v.checkCompatible(p->getType());
            const ModelElement holder = v.getElement();
            if (holder == (containmentFeature() == opposite ? container() : ModelElement())) return;
            if (!holder.isNull()) checkCircularContainment(holder);
            Transaction t = getModel()->beginTransaction(false);
            notifyModifying(i);
            if (!isTopLevel()) makeUncontained();
            if (!holder.isNull()) {
                basicSetContainer(holder, opposite);
                _inverseAddThis(holder, opposite);
            }
            t.commit();
            return;
        }
        default: ModelElement::Impl::setPropertyValue(p, v, tag);
    }
}

void Node::Impl::inverseAdd(const ModelElement& other, const meta::Property& p) {
    const PropInfo* pi = m_info->find(p);
    if (!pi) return ModelElement::Impl::inverseAdd(other, p);
    const std::uint32_t i = p->getIndex();
    switch (pi->slot) {
        case Slot::ContainMany:
        case Slot::ContainMap:
        case Slot::RefMany:
            notifyModifying(i);
            _basicAdd(static_cast<AbstractElementCollection&>(*m_cells[i].collection), other);
            return;
        case Slot::Owner:
            notifyModifying(i);
            if (!isTopLevel()) makeUncontained();
            basicSetContainer(other, p->getOpposite());
            return;
        case Slot::ContainOne:
        case Slot::RefOne:
            notifyModifying(i);
            m_cells[i].element = other;
            return;
        default: ModelElement::Impl::inverseAdd(other, p);
    }
}

void Node::Impl::inverseRemove(const ModelElement& other, const meta::Property& p) {
    const PropInfo* pi = m_info->find(p);
    if (!pi) return ModelElement::Impl::inverseRemove(other, p);
    const std::uint32_t i = p->getIndex();
    switch (pi->slot) {
        case Slot::ContainMany:
        case Slot::ContainMap:
        case Slot::RefMany:
            _basicRemove(static_cast<AbstractElementCollection&>(*m_cells[i].collection), other);
            return;
        case Slot::Owner:
            notifyModifying(i);
            basicSetContainer(ModelElement(), meta::Property());
            return;
        case Slot::ContainOne:
        case Slot::RefOne:
            if (m_cells[i].element == other) {
                notifyModifying(i);
                m_cells[i].element = ModelElement();
            }
            return;
        default: ModelElement::Impl::inverseRemove(other, p);
    }
}

bool Node::Impl::inverseContainsProxyTo(const ModelElement& other, const meta::Property& p) {
    const PropInfo* pi = m_info->find(p);
    if (!pi) return ModelElement::Impl::inverseContainsProxyTo(other, p);
    Cell& c = m_cells[p->getIndex()];
    if (pi->slot == Slot::RefMany || pi->slot == Slot::ContainMany || pi->slot == Slot::ContainMap)
        return _basicContainsProxyTo(static_cast<AbstractElementCollection&>(*c.collection), other);
    return c.element == other;
}

void Node::Impl::doDestroy(bool a, bool b) {
    for (std::uint32_t i = 1; i <= m_info->count(); ++i) {
        const Slot slot = m_info->props[i].slot;
        Cell& c = m_cells[i];
        if (slot == Slot::ContainMany || slot == Slot::ContainMap) {
            auto& ec = static_cast<AbstractElementCollection&>(*c.collection);
            for (const ModelElement& e : ec.snapshot())
                if (!e->isProxy()) destroyRecursively(e, a, false, b);
            _basicClear(ec);
        } else if (slot == Slot::ContainOne && c.element) {
            notifyModifying(i);
            if (!c.element->isProxy()) destroyRecursively(c.element, a, false, b);
            c.element = ModelElement();
        }
    }
    ModelElement::Impl::doDestroy(a, b);
}

void Node::Impl::disassociateIncoming() {
    for (std::uint32_t i = 1; i <= m_info->count(); ++i) {
        const PropInfo& pi = m_info->props[i];
        const meta::Property& opposite = pi.property->getOpposite();
        if (!opposite) continue;
        Cell& c = m_cells[i];
        if (pi.slot == Slot::RefMany) {
            auto& ec = static_cast<AbstractElementCollection&>(*c.collection);
            for (const ModelElement& e : ec.snapshot())
                if (e && !e->isProxy()) _inverseRemoveThis(e, opposite);
            _basicClear(ec);
        } else if (pi.slot == Slot::RefOne && c.element && !c.element->isProxy()) {
            _inverseRemoveThis(c.element, opposite);
        }
    }
    ModelElement::Impl::disassociateIncoming();
}

void Node::Impl::basicDisassociateAll() {
    for (std::uint32_t i = 1; i <= m_info->count(); ++i) {
        const PropInfo& pi = m_info->props[i];
        Cell& c = m_cells[i];
        switch (pi.slot) {
            case Slot::ContainOne:
            case Slot::RefOne: c.element = ModelElement(); break;
            case Slot::ContainMany:
            case Slot::ContainMap:
            case Slot::RefMany: _basicClear(static_cast<AbstractElementCollection&>(*c.collection)); break;
            case Slot::Owner:
                if (!isTopLevel() && containmentFeature() == pi.property->getOpposite())
                    basicSetContainer(ModelElement(), meta::Property());
                break;
            default: break;
        }
    }
    ModelElement::Impl::basicDisassociateAll();
}

void Node::Impl::invalidate() {
    if (m_callback) {
        for (Cell& c : m_cells)
            if (c.collection) m_callback(*this, *c.collection);
    }
    ModelElement::Impl::invalidate();
}

std::unique_ptr<ModelElement::Impl::Changes> Node::Impl::createChanges() const {
    return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), m_info->count());
}

std::unique_ptr<ModelElement::Impl::Storage> Node::Impl::createStorage() const {
    return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), m_info->count() + 1);
}

void Node::Impl::copyValue(ModelElement::Impl::Storage& storage, std::uint32_t i) const {
    auto& st = static_cast<Storage&>(storage);
    if (i == 0 || i > m_info->count()) return ModelElement::Impl::copyValue(storage, i);
    const Cell& c = m_cells[i];
    Cell& saved = st.slot(i);
    switch (m_info->props[i].slot) {
        case Slot::Attr: saved.value = c.value; break;
        case Slot::ContainOne:
        case Slot::RefOne: saved.element = c.element; break;
        case Slot::Owner: st.setOldContainer(container(), containmentFeature()); break;
        case Slot::AttrMany:
        case Slot::AttrMap:
            if (!c.collection->empty())
                saved.collection = static_cast<const AbstractPrimitiveCollection&>(*c.collection).createDetachedCopy();
            break;
        default: {
            const auto& ec = static_cast<const AbstractElementCollection&>(*c.collection);
            if (!ec.empty()) {
                std::unique_ptr<AbstractElementCollection> copy = ec.createDetached();
                _basicCopyValues(*copy, &ec);
                saved.collection = std::move(copy);
            }
        }
    }
}

void Node::Impl::copyStateFromStorage(const ModelElement::Impl::Storage& storage) {
    const auto& st = static_cast<const Storage&>(storage);
    for (const auto& [i, saved] : st.saved) {
        if (!st.hasMark(i)) continue;
        Cell& c = m_cells[i];
        switch (m_info->props[i].slot) {
            case Slot::Attr: c.value = saved.value; break;
            case Slot::ContainOne:
            case Slot::RefOne: c.element = saved.element; break;
            case Slot::Owner: break;
            case Slot::AttrMany:
            case Slot::AttrMap:
                static_cast<AbstractPrimitiveCollection&>(*c.collection)
                    .copyValuesFrom(static_cast<const AbstractPrimitiveCollection*>(saved.collection.get()));
                break;
            default:
                _basicCopyValues(static_cast<AbstractElementCollection&>(*c.collection),
                                 static_cast<const AbstractElementCollection*>(saved.collection.get()));
        }
    }
    ModelElement::Impl::copyStateFromStorage(storage);
}

meta::Property Node::Impl::getPropertyByIndex(std::uint32_t index) const {
    if (index > 0 && index <= m_info->count()) return m_info->props[index].property;
    return ModelElement::Impl::getPropertyByIndex(index);
}

Node::Impl::Cell& Node::Impl::Storage::slot(std::uint32_t index) {
    for (auto& [i, cell] : saved)
        if (i == index) return cell;
    return saved.emplace_back(index, Cell()).second;
}

const Node::Impl::Cell* Node::Impl::Storage::find(std::uint32_t index) const {
    for (const auto& [i, cell] : saved)
        if (i == index) return &cell;
    return nullptr;
}

void Node::Impl::Storage::revertUnchanged(const ModelElement::Impl& element) {
    const auto& e = static_cast<const Node::Impl&>(element);
    static const Cell kNothing;
    for (std::uint32_t i = 1; i <= e.m_info->count(); ++i) {
        if (!hasMark(i)) continue;
        const Cell& now = e.m_cells[i];
        const Cell* recorded = find(i);
        const Cell& was = recorded ? *recorded : kNothing;
        bool same = false;
        switch (e.m_info->props[i].slot) {
            case Slot::Attr: same = was.value == now.value; break;
            case Slot::ContainOne:
            case Slot::RefOne: same = was.element == now.element; break;
            case Slot::Owner:
                same = getOldContainer().impl() == e.container().impl() &&
                       getOldContainmentProperty() == e.containmentFeature();
                break;
            default: same = !was.collection && now.collection->empty(); break;
        }
        if (same) clearMark(i);
    }
    ModelElement::Impl::Storage::revertUnchanged(element);
}

Value Node::Impl::Storage::getOldValue(const meta::Property& p, Tag tag) const {
    const Cell* recorded = p && hasMark(p->getIndex()) ? find(p->getIndex()) : nullptr;
    if (recorded && recorded->value.kind() != ValueKind::Empty) return recorded->value;
    return ModelElement::Impl::Storage::getOldValue(p, tag);
}

// ---- Builder ----

Node::Builder::Builder(const ClassInfo& info, const Model& model)
    : ModelElement::Builder(model, info.props.size()), slots(info.props.size()), m_info(&info) {}

int Node::Builder::setOrAdd(const meta::Property& p, const Value& v) {
    const PropInfo* pi = m_info->find(p);
    if (!pi || (pi->slot != Slot::Attr && pi->slot != Slot::AttrMany && pi->slot != Slot::AttrMap))
        return ModelElement::Builder::setOrAdd(p, v);
    v.checkCompatible(p->getType());
    const auto i = static_cast<int>(p->getIndex());
    if (pi->slot == Slot::Attr) slots[i].value = v.hasPayload() ? v : pi->defaultValue;
    else slots[i].list.push_back(v);
    getMask().set(i);
    return i;
}

int Node::Builder::setOrAdd(const meta::Property& p, std::unique_ptr<ModelElement::Builder>& child) {
    const PropInfo* pi = m_info->find(p);
    if (child && pi && (pi->slot == Slot::ContainOne || pi->slot == Slot::ContainMany) &&
        child->getMetaClass()->conformsTo(p->getType())) {
        const auto i = static_cast<int>(p->getIndex());
        if (pi->slot == Slot::ContainOne) slots[i].children.clear();
        slots[i].children.push_back(std::move(child));
        getMask().set(i);
        return i;
    }
    return ModelElement::Builder::setOrAdd(p, child);
}

ModelElement Node::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {
    return createFromBuilder<Node::Impl>(flag, uuid, [this](Node::Impl& e) {
        for (std::uint32_t i = 1; i <= m_info->count(); ++i) {
            if (!getMask().test(i) || slots[i].children.empty()) continue;
            const meta::Property& p = m_info->props[i].property;
            for (auto& b : slots[i].children) {
                getOrchestrator()->addBuilder(*b);
                ModelElement child = b->create();
                if (m_info->props[i].slot == Slot::ContainOne)
                    e.setPropertyValue(p, Value::createElementValue(child), ModelElement::Impl::PUBLIC_ACCESS);
                else static_cast<AbstractElementCollection&>(e.collection(p->getName().c_str())).add(child);
            }
        }
    });
}

// ---- helpers ----

Node make(const Model& model, const meta::Class& cls, const boost::uuids::uuid& uuid) {
    if (std::unique_ptr<ModelElement::Builder> b = cls->instantiateBuilder(model))
        return Node(static_cast<Node::Impl*>(b->create(uuid).impl()));
    return Node(static_cast<Node::Impl*>(createReflective(cls, model, uuid).impl()));
}

void add(const Node& owner, const char16_t* name, const ModelElement& child) {
    AbstractOwnedCollection& c = owner->collection(name);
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

void describeInto(const ModelElement& e, std::vector<std::string>& lines) {
    const std::string id = uuidText(e->identifier());
    const meta::Class cls = e->getMetaClass();
    lines.push_back(id + " is " + cls->getQualifiedName() + (e->isProxy() ? " (proxy)" : ""));
    if (e->isProxy()) return;
    for (const meta::Property& p : cls->getAllProperties()) {
        if (p->isDerived() || p->isTransient() || p->getIndex() == 0) continue;
        const meta::Property& o = p->getOpposite();
        if (o && o->isContainment() && !p->isContainment()) continue;
        const Value v = e->getPropertyValue(p, ModelElement::Impl::IN_MEMORY_ONLY);
        lines.push_back(id + " " + cls->getName8() + "." + p->getName8() + " = " + valueText(v));
        if (!p->isContainment()) continue;
        if (auto* ec = dynamic_cast<AbstractElementCollection*>(v.getCollection())) {
            for (std::size_t i = 0; i < ec->size(); ++i) describeInto(ec->rawAt(i), lines);
        } else if (v.kind() == ValueKind::Element && !v.getElement().isNull()) {
            describeInto(v.getElement(), lines);
        }
    }
}

}  // namespace

std::vector<std::string> describe(const ModelElement& root) {
    std::vector<std::string> lines;
    if (!root.isNull()) describeInto(root, lines);
    return lines;
}

}  // namespace xmltest

namespace xmltest {

io::XmlSerializer serializer(bool unqualified, bool otherPrefix, bool associations) {
    io::XmlSerializer s;
    s.getCustomizer().registerPackage(S().lib, u"");
    if (unqualified) s.getCustomizer().setUnqualifiedPackage("lib");
    if (otherPrefix) s.getCustomizer().registerPackage(S().other, u"o");
    s.setShouldSerializeAssociations(associations);
    return s;
}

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
void entry(const Node& n, const char16_t* name, const char* note) {
    n->set(u"Name", text(name));
    n->set(u"Note", bytes(note));
}
}  // namespace

Node fullLibrary(const Model& model) {
    Transaction t = model->beginTransaction(true);
    Node lib = make(model, S().library, id(1));
    entry(lib, u"City library", "main");
    lib->set(u"Active", Value::createPrimitiveValue(true));
    lib->set(u"Count", Value::createPrimitiveValue(std::int32_t{-42}));
    lib->set(u"Capacity", Value::createPrimitiveValue(std::uint32_t{4294967295u}));
    lib->set(u"Small", Value::createPrimitiveValue(std::uint16_t{65535}));
    lib->set(u"Big", Value::createPrimitiveValue(std::uint64_t{18446744073709551615ull}));
    lib->set(u"Ident", Value::createPrimitiveValue(id(999)));
    lib->set(u"Shade", color(Color::Blue));
    lib->set(u"Mode", rule(Rule::Explicit));
    lib->set(u"Extent", size(u"cm", 20));
    for (const char16_t* tag : {u"first", u"second", u"first"}) lib->collection(u"Tags").addValue(text(tag));
    for (Color c : {Color::Red, Color::Blue, Color::Red}) lib->collection(u"Shades").addValue(color(c));
    lib->collection(u"Sizes").addValue(size(u"in", 2));
    lib->collection(u"Sizes").addValue(size(u"cm", 5));
    lib->set(u"Scratch", text(u"scratch-value"));

    Node shelf1 = make(model, S().shelf, id(2));
    Node shelf2 = make(model, S().shelf, id(3));
    add(lib, u"Shelves", shelf1);
    add(lib, u"Shelves", shelf2);
    entry(shelf1, u"Shelf one", "s1");
    entry(shelf2, u"Shelf two", "s2");
    shelf1->set(u"Width", Value::createPrimitiveValue(std::int32_t{7}));
    shelf2->set(u"Width", Value::createPrimitiveValue(std::int32_t{8}));

    auto book = [&](unsigned n, const char16_t* name, Color c) {
        Node b = make(model, S().book, id(n));
        entry(b, name, "book");
        b->set(u"Pages", Value::createPrimitiveValue(std::uint32_t{100 + n}));
        b->set(u"Color", color(c));
        b->collection(u"Rules").addValue(rule(Rule::Explicit));
        b->collection(u"Rules").addValue(rule(Rule::Implicit));
        return b;
    };
    Node b1 = book(10, u"Alpha", Color::Red);
    Node b2 = book(11, u"Beta", Color::Blue);
    Node b3 = book(12, u"Gamma", Color::Green);
    Node b4 = book(13, u"Delta", Color::Blue);
    add(shelf1, u"Books", b1);
    add(shelf1, u"Books", b2);
    add(shelf2, u"Books", b3);
    lib->set(u"Main", Value::createElementValue(b4));
    b1->set(u"Sequel", Value::createElementValue(b2));
    b2->set(u"Sequel", Value::createElementValue(b4));
    b3->set(u"Sequel", Value::createElementValue(b1));
    b4->set(u"Sequel", Value::createElementValue(b3));
    lib->set(u"Favorite", Value::createElementValue(b3));
    add(lib, u"Featured", b2);
    add(lib, u"Featured", b1);

    for (unsigned n : {20u, 21u}) {
        Node label = make(model, S().label, id(n));
        label->set(u"Key", bytes(n == 20 ? "zeta" : "alpha"));
        label->set(u"Text", text(n == 20 ? u"last by key" : u"first by key"));
        add(lib, u"Labels", label);
    }
    for (unsigned n : {30u, 31u}) {
        Node tag = make(model, S().tag, id(n));
        tag->set(u"Word", text(n == 30 ? u"red" : u"green"));
        add(lib, u"Extras", tag);
    }
    Node draft = make(model, S().book, id(40));
    add(lib, u"Drafts", draft);

    Node previous, firstStore;
    for (unsigned n : {50u, 53u}) {
        Node store = make(model, S().store, id(n));
        add(lib, u"Stores", store);
        entry(store, n == 50 ? u"Global" : u"Local", "store");
        store->set(u"Description", text(u"a store"));
        store->set(u"HeaderFile", text(u"$N.h"));
        store->set(u"Definition", text(u"$N.c"));
        store->set(u"Access", color(Color::Blue));
        store->set(u"Scope", rule(Rule::Explicit));
        store->set(u"Active", Value::createPrimitiveValue(true));
        store->set(u"Exported", Value::createPrimitiveValue(true));
        store->set(u"Alignment", Value::createPrimitiveValue(std::int32_t{8}));
        store->set(u"Width", Value::createPrimitiveValue(std::uint32_t{32}));
        store->set(u"Key", Value::createPrimitiveValue(id(n + 100)));
        for (const char16_t* which : {u"First", u"Second"}) {
            Node part = make(model, S().part, id(n + (which[0] == u'F' ? 1 : 2)));
            store->set(which, Value::createElementValue(part));
            entry(part, which, "part");
            part->set(u"Header", text(u"part.h"));
            part->set(u"Count", Value::createPrimitiveValue(std::int32_t{3}));
        }
        if (previous) store->set(u"Peer", Value::createElementValue(previous));
        if (!firstStore) firstStore = store;
        previous = store;
    }
    firstStore->set(u"Peer", Value::createElementValue(previous));
    // b3 names the branch before the library in featuredIn, against document order.
    Node branch = make(model, S().library, id(60));
    add(lib, u"Branches", branch);
    entry(branch, u"Branch", "branch");
    add(branch, u"Featured", b3);
    add(branch, u"Featured", b4);
    add(lib, u"Featured", b3);
    t.commit();
    return lib;
}

}  // namespace xmltest
