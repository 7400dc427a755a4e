// Costs of the framework's XML form: writing and reading models of 1k, 10k
// and 100k storage-class-like elements (a dozen attributes, two contained
// parts, a reference), against the XML library's own parse of the same bytes
// into a DOM and its own save of an equivalent DOM, all in one run. After the
// run a table gives the ratios, the growth from 10k to 100k and the speeds.
//
// The element classes are written as generated element classes are: plain
// fields, a builder with fields, an undo record with fields. Schema "bench"
// (root URI kBenchUri, package "bench"):
//   Dict   1 Name String   2 Stores Store* (containment, opposite Store.owner)
//   Store  1 Name 2 Note(StdString) 3 Description 4 HeaderFile 5 Definition (String)
//          6 Access (enum Access)  7 Scope (enum Scope)  8 Active 9 Exported (Boolean)
//          10 Alignment (Integer)  11 Width (UnlimitedNatural)  12 Key (UUID)
//          13 First 14 Second (Part, containments)  15 Peer (Store, reference)  16 owner
//   Part   1 Name 2 Header (String)  3 Count (Integer)

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <pugixml.hpp>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0/meta/Serializers.hpp"

namespace benchxml {

using namespace qe::zero;

inline constexpr const char16_t* kBenchUri = u"http://bench.invalid/qe0/bench/B1";

struct Schema {
    meta::Package root, package;
    meta::Enum access, scope;
    meta::Class dict, store, part;
    std::array<meta::Property, 3> dictProps;    // [1..2]
    std::array<meta::Property, 17> storeProps;  // [1..16]
    std::array<meta::Property, 4> partProps;    // [1..3]
    static const Schema& get();
};

namespace {

namespace msg = ::qe0::messages;
using Tag = ModelElement::Impl::ReflectionPrivateTag;
const Schema& S() { return Schema::get(); }

enum class Access : std::int32_t { Direct, Pointer, Function };
enum class Scope : std::int32_t { Imported, Exported };

// ---- Part ----

class Part : public ModelElement {
public:
    class Impl;
    Part() noexcept = default;
    explicit Part(Impl* impl) noexcept;
    static meta::Class metaClass() { return S().part; }
};

struct PartFields {
    std::u16string name, header;
    std::int32_t count = 0;
};

class Part::Impl : public ModelElement::Impl, public PartFields {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid) : ModelElement::Impl(model, uuid) {}
    Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }
    meta::Class getMetaClass() const override { return S().part; }

    template <class T>
    void set(std::uint32_t index, T& field, const T& v) {
        if (isProxy()) reportException<msg::CannotModifyProxy>();
        if (field == v) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(index);
        field = v;
        t.commit();
    }
    bool hasPropertyValue(const meta::Property& p, Tag tag) const override {
        if (p == S().partProps[1] || p == S().partProps[2] || p == S().partProps[3]) return true;
        return ModelElement::Impl::hasPropertyValue(p, tag);
    }
    Value getPropertyValue(const meta::Property& p, Tag tag) const override {
        if (p == S().partProps[1]) return Value::createPrimitiveValue(name);
        if (p == S().partProps[2]) return Value::createPrimitiveValue(header);
        if (p == S().partProps[3]) return Value::createPrimitiveValue(count);
        return ModelElement::Impl::getPropertyValue(p, tag);
    }
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag) override {
        if (p == S().partProps[1] || p == S().partProps[2]) {
            v.checkCompatible(p->getType());
            set(p->getIndex(), p == S().partProps[1] ? name : header, v.getValue<std::u16string>());
        } else if (p == S().partProps[3]) {
            v.checkCompatible(p->getType());
            set(3, count, v.getValue<std::int32_t>());
        } else {
            ModelElement::Impl::setPropertyValue(p, v, tag);
        }
    }
    struct Storage : ModelElement::Impl::Storage, PartFields {
        using ModelElement::Impl::Storage::Storage;
    };
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 4);
    }
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override {
        auto& st = static_cast<Storage&>(s);
        if (index == 1) st.name = name;
        if (index == 2) st.header = header;
        if (index == 3) st.count = count;
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override {
        const auto& st = static_cast<const Storage&>(s);
        if (st.hasMark(1)) name = st.name;
        if (st.hasMark(2)) header = st.header;
        if (st.hasMark(3)) count = st.count;
    }
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 3);
    }
    meta::Property getPropertyByIndex(std::uint32_t i) const override {
        return i >= 1 && i <= 3 ? S().partProps[i] : ModelElement::Impl::getPropertyByIndex(i);
    }
};

Part::Part(Impl* impl) noexcept : ModelElement(impl) {}

class PartBuilder : public ModelElement::Builder, public PartFields {
public:
    explicit PartBuilder(const Model& model) : ModelElement::Builder(model, 4) {}
    meta::Class getMetaClass() const override { return S().part; }
    using ModelElement::Builder::setOrAdd;
    int setOrAdd(const meta::Property& p, const Value& v) override {
        if (p == S().partProps[1] || p == S().partProps[2]) {
            v.checkCompatible(p->getType());
            (p == S().partProps[1] ? name : header) = v.getValue<std::u16string>();
        } else if (p == S().partProps[3]) {
            v.checkCompatible(p->getType());
            count = v.getValue<std::int32_t>();
        } else {
            return ModelElement::Builder::setOrAdd(p, v);
        }
        getMask().set(p->getIndex());
        return static_cast<int>(p->getIndex());
    }

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override {
        return createFromBuilder<Part::Impl>(flag, uuid, [](Part::Impl&) {});
    }
};

Part::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid), PartFields(static_cast<const PartBuilder&>(builder)) {}

// ---- Store ----

class Store : public ModelElement {
public:
    class Impl;
    Store() noexcept = default;
    explicit Store(Impl* impl) noexcept;
    static meta::Class metaClass() { return S().store; }
};

struct StoreFields {
    std::array<std::u16string, 5> texts;  // 1 Name, 3 Description, 4 HeaderFile, 5 Definition (slot 1 unused)
    std::string note;
    std::int32_t access = 0, scope = 0;
    bool active = false, exported = false;
    std::int32_t alignment = 0;
    std::uint32_t width = 0;
    boost::uuids::uuid key{};
};

// The slot of a text property in StoreFields::texts, or -1.
int textSlot(std::uint32_t index) {
    switch (index) {
        case 1: return 0;
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        default: return -1;
    }
}

class Store::Impl : public ModelElement::Impl, public StoreFields {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid) : ModelElement::Impl(model, uuid) {}
    Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }
    meta::Class getMetaClass() const override { return S().store; }

    template <class T>
    void set(std::uint32_t index, T& field, const T& v) {
        if (isProxy()) reportException<msg::CannotModifyProxy>();
        if (field == v) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(index);
        field = v;
        t.commit();
    }
    void setPart(std::uint32_t index, Part& field, const Part& v) {
        if (isProxy()) reportException<msg::CannotModifyProxy>();
        if (field == v) return;
        checkCompatibleModel(v, S().storeProps[index]);
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(index);
        if (!field.isNull()) _basicSetUncontained(field);
        field = v;
        if (!v.isNull()) _setContainedByThis(v, S().storeProps[index]);
        t.commit();
    }
    Store::Impl* owner() const;

    bool hasPropertyValue(const meta::Property& p, Tag tag) const override {
        const std::uint32_t i = p ? p->getIndex() : 0;
        if (i >= 1 && i <= 16 && p == S().storeProps[i]) {
            if (i == 13) return static_cast<bool>(first);
            if (i == 14) return static_cast<bool>(second);
            if (i == 15) return static_cast<bool>(peer);
            if (i == 16) return !isTopLevel();
            return true;
        }
        return ModelElement::Impl::hasPropertyValue(p, tag);
    }
    Value getPropertyValue(const meta::Property& p, Tag tag) const override {
        const std::uint32_t i = p ? p->getIndex() : 0;
        if (!(i >= 1 && i <= 16 && p == S().storeProps[i])) return ModelElement::Impl::getPropertyValue(p, tag);
        if (textSlot(i) >= 0) return Value::createPrimitiveValue(texts[textSlot(i)]);
        switch (i) {
            case 2: return Value::createPrimitiveValue(note);
            case 6: return Value::createEnumValue(S().access, access);
            case 7: return Value::createEnumValue(S().scope, scope);
            case 8: return Value::createPrimitiveValue(active);
            case 9: return Value::createPrimitiveValue(exported);
            case 10: return Value::createPrimitiveValue(alignment);
            case 11: return Value::createPrimitiveValue(width);
            case 12: return Value::createPrimitiveValue(key);
            case 13: return Value::createElementValue(first, S().part);
            case 14: return Value::createElementValue(second, S().part);
            case 15: return Value::createElementValue(peer, S().store);
            default: return Value::createElementValue(isTopLevel() ? ModelElement() : container(), S().dict);
        }
    }
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag) override {
        const std::uint32_t i = p ? p->getIndex() : 0;
        if (!(i >= 1 && i <= 15 && p == S().storeProps[i])) return ModelElement::Impl::setPropertyValue(p, v, tag);
        v.checkCompatible(p->getType());
        if (textSlot(i) >= 0) return set(i, texts[textSlot(i)], v.getValue<std::u16string>());
        switch (i) {
            case 2: return set(i, note, v.getValue<std::string>());
            case 6: return set(i, access, v.getEnumValue());
            case 7: return set(i, scope, v.getEnumValue());
            case 8: return set(i, active, v.getValue<bool>());
            case 9: return set(i, exported, v.getValue<bool>());
            case 10: return set(i, alignment, v.getValue<std::int32_t>());
            case 11: return set(i, width, v.getValue<std::uint32_t>());
            case 12: return set(i, key, v.getValue<boost::uuids::uuid>());
            case 13: return setPart(i, first, v.getValue<Part>());
            case 14: return setPart(i, second, v.getValue<Part>());
            default: {
                const Store next = v.getValue<Store>();
                if (peer == next) return;
                checkCompatibleModel(next, p);
                Transaction t = getModel()->beginTransaction(false);
                notifyModifying(15);
                peer = next;
                t.commit();
            }
        }
    }
    void inverseAdd(const ModelElement& other, const meta::Property& p) override {
        if (p != S().storeProps[16]) return ModelElement::Impl::inverseAdd(other, p);
        notifyModifying(16);
        if (!isTopLevel()) makeUncontained();
        basicSetContainer(other, S().dictProps[2]);
    }
    void inverseRemove(const ModelElement& other, const meta::Property& p) override {
        if (p == S().storeProps[13] || p == S().storeProps[14]) {
            notifyModifying(p->getIndex());
            (p == S().storeProps[13] ? first : second) = Part();
        } else if (p == S().storeProps[16]) {
            notifyModifying(16);
            basicSetContainer(ModelElement(), meta::Property());
        } else {
            ModelElement::Impl::inverseRemove(other, p);
        }
    }
    void doDestroy(bool a, bool b) override {
        for (Part* part : {&first, &second}) {
            if (!part->isNull()) {
                notifyModifying(part == &first ? 13 : 14);
                destroyRecursively(*part, a, false, b);
                *part = Part();
            }
        }
        ModelElement::Impl::doDestroy(a, b);
    }
    void basicDisassociateAll() override {
        first = Part();
        second = Part();
        peer = Store();
        if (!isTopLevel() && containmentFeature() == S().dictProps[2])
            basicSetContainer(ModelElement(), meta::Property());
        ModelElement::Impl::basicDisassociateAll();
    }
    struct Storage : ModelElement::Impl::Storage, StoreFields {
        using ModelElement::Impl::Storage::Storage;
        Part first, second;
        Store peer;
    };
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 17);
    }
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t i) const override {
        auto& st = static_cast<Storage&>(s);
        if (textSlot(i) >= 0) st.texts[textSlot(i)] = texts[textSlot(i)];
        switch (i) {
            case 2: st.note = note; break;
            case 6: st.access = access; break;
            case 7: st.scope = scope; break;
            case 8: st.active = active; break;
            case 9: st.exported = exported; break;
            case 10: st.alignment = alignment; break;
            case 11: st.width = width; break;
            case 12: st.key = key; break;
            case 13: st.first = first; break;
            case 14: st.second = second; break;
            case 15: st.peer = peer; break;
            case 16: st.setOldContainer(container(), containmentFeature()); break;
            default: break;
        }
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override {
        const auto& st = static_cast<const Storage&>(s);
        for (std::uint32_t i = 1; i <= 15; ++i) {
            if (!st.hasMark(i)) continue;
            if (textSlot(i) >= 0) texts[textSlot(i)] = st.texts[textSlot(i)];
            switch (i) {
                case 2: note = st.note; break;
                case 6: access = st.access; break;
                case 7: scope = st.scope; break;
                case 8: active = st.active; break;
                case 9: exported = st.exported; break;
                case 10: alignment = st.alignment; break;
                case 11: width = st.width; break;
                case 12: key = st.key; break;
                case 13: first = st.first; break;
                case 14: second = st.second; break;
                case 15: peer = st.peer; break;
                default: break;
            }
        }
    }
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 16);
    }
    meta::Property getPropertyByIndex(std::uint32_t i) const override {
        return i >= 1 && i <= 16 ? S().storeProps[i] : ModelElement::Impl::getPropertyByIndex(i);
    }

    Part first, second;
    Store peer;
};

Store::Store(Impl* impl) noexcept : ModelElement(impl) {}

class StoreBuilder : public ModelElement::Builder, public StoreFields {
public:
    explicit StoreBuilder(const Model& model) : ModelElement::Builder(model, 17) {}
    meta::Class getMetaClass() const override { return S().store; }
    using ModelElement::Builder::setOrAdd;
    int setOrAdd(const meta::Property& p, const Value& v) override {
        const std::uint32_t i = p ? p->getIndex() : 0;
        if (!(i >= 1 && i <= 12 && p == S().storeProps[i])) return ModelElement::Builder::setOrAdd(p, v);
        v.checkCompatible(p->getType());
        if (textSlot(i) >= 0) texts[textSlot(i)] = v.getValue<std::u16string>();
        switch (i) {
            case 2: note = v.getValue<std::string>(); break;
            case 6: access = v.getEnumValue(); break;
            case 7: scope = v.getEnumValue(); break;
            case 8: active = v.getValue<bool>(); break;
            case 9: exported = v.getValue<bool>(); break;
            case 10: alignment = v.getValue<std::int32_t>(); break;
            case 11: width = v.getValue<std::uint32_t>(); break;
            case 12: key = v.getValue<boost::uuids::uuid>(); break;
            default: break;
        }
        getMask().set(i);
        return static_cast<int>(i);
    }

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override {
        return createFromBuilder<Store::Impl>(flag, uuid, [](Store::Impl&) {});
    }
};

Store::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid), StoreFields(static_cast<const StoreBuilder&>(builder)) {}

// ---- Dict ----

class Dict : public ModelElement {
public:
    class Impl;
    Dict() noexcept = default;
    explicit Dict(Impl* impl) noexcept;
    static meta::Class metaClass() { return S().dict; }
};

class Dict::Impl : public ModelElement::Impl {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid)
        : ModelElement::Impl(model, uuid), stores(this, S().dictProps[2], true, S().storeProps[16]) {}
    Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }
    meta::Class getMetaClass() const override { return S().dict; }

    bool hasPropertyValue(const meta::Property& p, Tag tag) const override {
        if (p == S().dictProps[1]) return true;
        if (p == S().dictProps[2]) return !stores.empty();
        return ModelElement::Impl::hasPropertyValue(p, tag);
    }
    Value getPropertyValue(const meta::Property& p, Tag tag) const override {
        if (p == S().dictProps[1]) return Value::createPrimitiveValue(name);
        if (p == S().dictProps[2]) return Value::createCollectionValue(const_cast<ElementSequence<Store>&>(stores));
        return ModelElement::Impl::getPropertyValue(p, tag);
    }
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag) override {
        if (p != S().dictProps[1]) return ModelElement::Impl::setPropertyValue(p, v, tag);
        v.checkCompatible(p->getType());
        const std::u16string next = v.getValue<std::u16string>();
        if (next == name) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(1);
        name = next;
        t.commit();
    }
    void inverseAdd(const ModelElement& other, const meta::Property& p) override {
        if (p != S().dictProps[2]) return ModelElement::Impl::inverseAdd(other, p);
        notifyModifying(2);
        _basicAdd(stores, other);
    }
    void inverseRemove(const ModelElement& other, const meta::Property& p) override {
        if (p != S().dictProps[2]) return ModelElement::Impl::inverseRemove(other, p);
        _basicRemove(stores, other);
    }
    void doDestroy(bool a, bool b) override {
        for (const ModelElement& e : stores.snapshot()) destroyRecursively(e, a, false, b);
        _basicClear(stores);
        ModelElement::Impl::doDestroy(a, b);
    }
    void basicDisassociateAll() override {
        _basicClear(stores);
        ModelElement::Impl::basicDisassociateAll();
    }
    struct Storage : ModelElement::Impl::Storage {
        using ModelElement::Impl::Storage::Storage;
        std::u16string name;
        std::unique_ptr<AbstractElementCollection> stores;
    };
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 3);
    }
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t i) const override {
        auto& st = static_cast<Storage&>(s);
        if (i == 1) st.name = name;
        if (i == 2 && !stores.empty()) {
            st.stores = stores.createDetached();
            _basicCopyValues(*st.stores, &stores);
        }
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override {
        const auto& st = static_cast<const Storage&>(s);
        if (st.hasMark(1)) name = st.name;
        if (st.hasMark(2)) _basicCopyValues(stores, st.stores.get());
    }
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 2);
    }
    meta::Property getPropertyByIndex(std::uint32_t i) const override {
        return i >= 1 && i <= 2 ? S().dictProps[i] : ModelElement::Impl::getPropertyByIndex(i);
    }

    std::u16string name;
    ElementSequence<Store> stores;
};

Dict::Dict(Impl* impl) noexcept : ModelElement(impl) {}

class DictBuilder : public ModelElement::Builder {
public:
    explicit DictBuilder(const Model& model) : ModelElement::Builder(model, 3) {}
    meta::Class getMetaClass() const override { return S().dict; }
    using ModelElement::Builder::setOrAdd;
    int setOrAdd(const meta::Property& p, const Value& v) override {
        if (p != S().dictProps[1]) return ModelElement::Builder::setOrAdd(p, v);
        v.checkCompatible(p->getType());
        name = v.getValue<std::u16string>();
        getMask().set(1);
        return 1;
    }
    std::u16string name;

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override {
        return createFromBuilder<Dict::Impl>(flag, uuid, [](Dict::Impl&) {});
    }
};

Dict::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid),
      name(static_cast<const DictBuilder&>(builder).name),
      stores(this, S().dictProps[2], true, S().storeProps[16]) {}

// ---- schema ----

template <class ImplT>
ModelElement::Impl* construct(const Model& model, const boost::uuids::uuid& uuid) {
    return new ImplT(model, uuid);
}
template <class B>
std::unique_ptr<ModelElement::Builder> makeBuilder(const Model& model) {
    return std::make_unique<B>(model);
}

Schema build() {
    Schema s;
    meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
    {
        std::lock_guard lock(reg.getMutex());
        Model::Thawer thawer = reg.getFreezer().thaw();
        Transaction t = reg.getModel()->beginTransaction(true);
        meta::AbstractMetaPackage mp(reg);
        s.root = meta::Package::create(reg.getModel(), {});
        s.root->setName(u"");
        s.root->setUri(kBenchUri);
        s.package = mp.createPackage(u"bench", std::u16string(kBenchUri) + u"/bench");
        s.package->setParentPackage(s.root);
        auto enumeration = [&](const char16_t* name, std::initializer_list<const char16_t*> literals) {
            meta::Enum e = mp.createEnum(name, "");
            e->setOwningPackage(s.package);
            e->setUnderlyingType(reg.getType("Integer"));
            int v = 0;
            for (const char16_t* l : literals) mp.createEnumLiteral(l, v++, "")->setParentEnum(e);
            return e;
        };
        s.access = enumeration(u"Access", {u"Direct", u"Pointer", u"Function"});
        s.scope = enumeration(u"Scope", {u"Imported", u"Exported"});
        auto cls = [&](const char16_t* name, const char* qname, ElementFactory factory) {
            meta::Class c = mp.createClass(name, qname, false, "");
            c->setOwningPackage(s.package);
            c->setSuperclass(reg.getModelElementClass());
            c->setElementFactory(factory);
            return c;
        };
        s.dict = cls(u"Dict", "bench.Dict", &construct<Dict::Impl>);
        s.store = cls(u"Store", "bench.Store", &construct<Store::Impl>);
        s.part = cls(u"Part", "bench.Part", &construct<Part::Impl>);
        reg.registerType(s.dict, nullptr, &makeBuilder<DictBuilder>);
        reg.registerType(s.store, nullptr, &makeBuilder<StoreBuilder>);
        reg.registerType(s.part, nullptr, &makeBuilder<PartBuilder>);
        auto prop = [&](const meta::Class& owner, const char16_t* name, std::uint32_t kind, bool containment,
                        std::uint32_t index, const meta::Type& type) {
            meta::Property p = mp.createProperty(name, kind, containment, "");
            p->setOwningType(owner);
            p->setPropertyIndex(index);
            p->setType(type);
            return p;
        };
        const meta::Type str = reg.getType("String");
        s.dictProps[1] = prop(s.dict, u"Name", VALUE_SINGLE, false, 1, str);
        s.dictProps[2] = prop(s.dict, u"Stores", VALUE_MANY, true, 2, s.store);
        s.dictProps[2]->setIsOrdered(true);
        s.dictProps[2]->setIsUnique(true);
        const char16_t* storeNames[] = {u"Name",  u"Note",   u"Description", u"HeaderFile", u"Definition", u"Access",
                                        u"Scope", u"Active", u"Exported",    u"Alignment",  u"Width",      u"Key",
                                        u"First", u"Second", u"Peer",        u"owner"};
        const meta::Type storeTypes[] = {str,
                                         reg.getType("StdString"),
                                         str,
                                         str,
                                         str,
                                         s.access,
                                         s.scope,
                                         reg.getType("Boolean"),
                                         reg.getType("Boolean"),
                                         reg.getType("Integer"),
                                         reg.getType("UnlimitedNatural"),
                                         reg.getType("UUID"),
                                         s.part,
                                         s.part,
                                         s.store,
                                         s.dict};
        for (std::uint32_t i = 1; i <= 16; ++i)
            s.storeProps[i] = prop(s.store, storeNames[i - 1], VALUE_SINGLE, i == 13 || i == 14, i, storeTypes[i - 1]);
        s.storeProps[16]->setOpposite(s.dictProps[2]);
        s.dictProps[2]->setOpposite(s.storeProps[16]);
        s.partProps[1] = prop(s.part, u"Name", VALUE_SINGLE, false, 1, str);
        s.partProps[2] = prop(s.part, u"Header", VALUE_SINGLE, false, 2, str);
        s.partProps[3] = prop(s.part, u"Count", VALUE_SINGLE, false, 3, reg.getType("Integer"));
        t.commit();
    }
    reg.registerRootPackage(s.root);
    meta::PropertySerializerRegistry& ser = meta::PropertySerializerRegistry::getInstance();
    ser.registerPropertySerializer(s.access, std::make_unique<meta::EnumPropertySerializerAsName<Access>>(s.access),
                                   "");
    ser.registerPropertySerializer(s.scope, std::make_unique<meta::EnumPropertySerializerAsName<Scope>>(s.scope), "");
    return s;
}

boost::uuids::uuid idOf(std::uint32_t n) {
    boost::uuids::uuid u{};
    u.data[0] = 0x7b;
    u.data[6] = 0x40;
    u.data[8] = 0x80;
    for (int k = 0; k < 4; ++k) u.data[12 + k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
    return u;
}

}  // namespace

const Schema& Schema::get() {
    static const Schema schema = build();
    return schema;
}

ModelElement makeDictionary(const Model& model, int count) {
    Transaction t = model->beginTransaction(true);
    Dict dict(static_cast<Dict::Impl*>(createReflective(S().dict, model, idOf(1)).impl()));
    dict->setPropertyValue(S().dictProps[1], Value::createPrimitiveValue(std::u16string(u"bench")), Tag::PUBLIC_ACCESS);
    Store previous;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint32_t>(10 + 3 * i);
        Store store(static_cast<Store::Impl*>(createReflective(S().store, model, idOf(n)).impl()));
        Store::Impl& s = *static_cast<Store::Impl*>(store.impl());
        std::u16string name = u"Store_";
        for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        auto set = [&](std::uint32_t index, const Value& v) {
            s.setPropertyValue(S().storeProps[index], v, Tag::PUBLIC_ACCESS);
        };
        set(1, Value::createPrimitiveValue(name));
        set(2, Value::createPrimitiveValue(std::string("note")));
        set(3, Value::createPrimitiveValue(std::u16string(u"A storage class for data & signals")));
        set(4, Value::createPrimitiveValue(std::u16string(u"$R_$N.h")));
        set(5, Value::createPrimitiveValue(std::u16string(u"$R_$N.c")));
        set(6, Value::createEnumValue(S().access, 2));
        set(7, Value::createEnumValue(S().scope, 1));
        set(8, Value::createPrimitiveValue(true));
        set(9, Value::createPrimitiveValue(i % 2 == 0));
        set(10, Value::createPrimitiveValue(std::int32_t{8}));
        set(11, Value::createPrimitiveValue(std::uint32_t(32 + i % 7)));
        set(12, Value::createPrimitiveValue(idOf(n + 1000000000u)));
        for (std::uint32_t which : {13u, 14u}) {
            ModelElement part = createReflective(S().part, model, idOf(n + which - 12));
            part->setPropertyValue(S().partProps[1],
                                   Value::createPrimitiveValue(std::u16string(which == 13 ? u"First" : u"Second")));
            part->setPropertyValue(S().partProps[2], Value::createPrimitiveValue(std::u16string(u"part.h")));
            part->setPropertyValue(S().partProps[3], Value::createPrimitiveValue(std::int32_t{3}));
            set(which, Value::createElementValue(part));
        }
        if (previous) set(15, Value::createElementValue(previous));
        static_cast<Dict::Impl*>(dict.impl())->stores.add(store);
        previous = store;
    }
    t.commit();
    return dict;
}

}  // namespace benchxml

namespace {

using namespace qe::zero;

constexpr int kSizes[] = {1000, 10000, 100000};

// A dictionary of `count` stores and its XML text.
struct Fixture {
    Model model = Model::create();
    ModelElement root;
    std::string utf8;
    std::u16string utf16;

    explicit Fixture(int count) : root(benchxml::makeDictionary(model, count)) {
        const io::XmlSerializer s = Fixture::serializer();
        s.serialize(root, io::SerializationOutput::forUTF8String(utf8));
        s.serialize(root, io::SerializationOutput::forUTF16String(utf16));
        // What is measured must be a true round trip.
        io::XmlParser parser;
        parser.parseString(utf8);
        std::string again;
        s.serialize(parser.getResultingModel()->getTopLevelElements().front(),
                    io::SerializationOutput::forUTF8String(again));
        if (again != utf8) {
            std::fprintf(stderr, "the benchmark's document does not read back as it was written\n");
            std::abort();
        }
    }
    static io::XmlSerializer serializer() {
        io::XmlSerializer s;
        s.getCustomizer().registerPackage(benchxml::Schema::get().package, u"");
        s.getCustomizer().setUnqualifiedPackage("bench");
        s.setShouldSerializeAssociations(true);
        return s;
    }
};

Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[count];
    if (!f) f = std::make_unique<Fixture>(count);
    return *f;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

template <class Text, class Output>
void writeLoop(benchmark::State& state, Output (*output)(Text&)) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    const io::XmlSerializer s = Fixture::serializer();
    for (auto _ : state) {
        Text text;
        s.serialize(f.root, output(text));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

void BM_XmlWrite(benchmark::State& state) { writeLoop<std::string>(state, &io::SerializationOutput::forUTF8String); }

void BM_XmlWriteUtf16(benchmark::State& state) {
    writeLoop<std::u16string>(state, &io::SerializationOutput::forUTF16String);
}

void BM_PugiSave(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    pugi::xml_document dom;  // the same elements and attributes as the model's XML
    dom.load_buffer(f.utf8.data(), f.utf8.size());
    for (auto _ : state) {
        StringWriter w;
        w.out.reserve(4096);
        dom.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(w.out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

template <class Text>
void readLoop(benchmark::State& state, const Text& text, std::size_t bytes) {
    for (auto _ : state) {
        io::XmlParser parser;
        parser.parseString(text);
        state.PauseTiming();
        Model m = parser.getResultingModel();
        parser = io::XmlParser();
        m->destroy();
        m.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_XmlRead(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    readLoop(state, f.utf8, f.utf8.size());
}

void BM_XmlReadUtf16(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    readLoop(state, f.utf16, f.utf8.size());
}

void BM_PugiParse(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto dom = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(dom->load_buffer(f.utf8.data(), f.utf8.size()));
        state.PauseTiming();
        dom.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_XmlWrite)->Apply(sizes);
BENCHMARK(BM_XmlWriteUtf16)->Apply(sizes);
BENCHMARK(BM_PugiSave)->Apply(sizes);
BENCHMARK(BM_XmlRead)->Apply(sizes);
BENCHMARK(BM_XmlReadUtf16)->Apply(sizes);
BENCHMARK(BM_PugiParse)->Apply(sizes);

// Keeps each run's time per iteration for the closing table.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;  // unit: ms
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) bytesPerSecond[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void table(const Collector& c) {
    auto time = [&](const std::string& name, int n) {
        auto it = c.seconds.find(name + "/" + std::to_string(n) + "/real_time");
        return it == c.seconds.end() ? 0.0 : it->second;
    };
    auto speed = [&](const std::string& name, int n) {
        auto it = c.bytesPerSecond.find(name + "/" + std::to_string(n) + "/real_time");
        return it == c.bytesPerSecond.end() ? 0.0 : it->second / 1e6;
    };
    std::printf("\n%-8s %12s %12s %12s %12s %10s %10s %10s %10s\n", "elements", "read/parse", "read16/parse",
                "write/save", "write16/save", "read MB/s", "write MB/s", "parse MB/s", "save MB/s");
    for (int n : kSizes) {
        const double parse = time("BM_PugiParse", n), save = time("BM_PugiSave", n);
        if (parse <= 0 || save <= 0) continue;
        std::printf("%-8d %12.2f %12.2f %12.2f %12.2f %10.1f %10.1f %10.1f %10.1f\n", n, time("BM_XmlRead", n) / parse,
                    time("BM_XmlReadUtf16", n) / parse, time("BM_XmlWrite", n) / save,
                    time("BM_XmlWriteUtf16", n) / save, speed("BM_XmlRead", n), speed("BM_XmlWrite", n),
                    speed("BM_PugiParse", n), speed("BM_PugiSave", n));
    }
    for (const char* name : {"BM_XmlRead", "BM_XmlWrite", "BM_PugiParse", "BM_PugiSave"}) {
        const double small = time(name, 10000), large = time(name, 100000);
        if (small > 0 && large > 0) std::printf("growth 100k/10k %-14s %.2f\n", name, large / small);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    table(collector);
    benchmark::Shutdown();
    return 0;
}
