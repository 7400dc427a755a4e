#pragma once
// A small meta-model and hand-written element classes that follow the
// pattern generated element classes follow:
//
//   Root   1 Name (String)   2 Count (Integer)   3 Child (single containment
//          of Item, no opposite)   4 Items (ordered containment of Item,
//          opposite Item.owner)   5 Records (map of Record keyed by Key,
//          containment, opposite Record.owner)   6 Favorites (unique
//          references to Item, opposite Item.fans)   7 Notes (sequence of
//          String values)   8 Labels (String values keyed by their first
//          letter); derived read-only Summary.
//   Item   1 Label (String)   2 owner (container: Root.Items)   3 fans
//          (references to Root, opposite Root.Favorites)   4 Buddy (single
//          reference to Item, no opposite).
//   Record 1 Key (StdString)   2 Text (String)   3 owner (container: Root.Records).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe0test {

using namespace qe::zero;
using Tag = ModelElement::Impl::ReflectionPrivateTag;

// Failure injection: when armed with n, the n-th step that reaches a fail
// point (recording a property, an opposite call-back, constructing from a
// builder) throws.
struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected failure") {}
};
inline int& failCountdown() {
    static int n = 0;
    return n;
}
inline void failPoint() {
    int& n = failCountdown();
    if (n > 0 && --n == 0) throw InjectedFailure();
}

// Counts the test elements alive, to prove that nothing is kept past its end
// (atomic: elements are made on several threads too).
inline std::atomic<int>& liveElements() {
    static std::atomic<int> n{0};
    return n;
}
struct LiveCount {
    LiveCount() { ++liveElements(); }
    LiveCount(const LiveCount&) = delete;
    ~LiveCount() { --liveElements(); }
};

struct Schema {
    meta::Package package;
    meta::Class root, item, record;
    meta::Enum color;
    meta::EnumLiteral red, green;
    meta::DataType info;
    meta::Property rName, rCount, rChild, rItems, rRecords, rFavorites, rNotes, rLabels, rSummary;
    meta::Property iLabel, iOwner, iFans, iBuddy;
    meta::Property cKey, cText, cOwner;
    static const Schema& get();
};
inline const Schema& S() { return Schema::get(); }

class Root;
class Item;
class Record;

#define QE0TEST_HANDLE(X)                                                         \
    class X : public ModelElement {                                               \
    public:                                                                       \
        class Impl;                                                               \
        class Builder;                                                            \
        X() noexcept = default;                                                   \
        explicit X(Impl* impl) noexcept;                                          \
        Impl* impl() const noexcept;                                              \
        Impl* operator->() const noexcept { return impl(); }                      \
        static meta::Class metaClass();                                           \
        static X create(const Model& model, const boost::uuids::uuid& uuid = {}); \
    };

QE0TEST_HANDLE(Root)
QE0TEST_HANDLE(Item)
QE0TEST_HANDLE(Record)
#undef QE0TEST_HANDLE

// ---------------------------------------------------------------- Item

class Item::Impl : public ModelElement::Impl {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid)
        : ModelElement::Impl(model, uuid), m_fans(this, S().iFans, true, S().rFavorites) {}
    explicit Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }

    Item This() const { return Item(const_cast<Impl*>(this)); }

    const std::u16string& getLabel() const { return m_label; }
    void setLabel(const std::u16string& v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (v == m_label) return;
        if (aboutToSetLabel) aboutToSetLabel(v);
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(1);
        std::u16string old = m_label;
        m_label = v;
        if (didSetLabel) didSetLabel(old);
        t.commit();
    }
    Root getOwner() const;
    bool hasOwner() const { return !getOwner().isNull(); }
    void setOwner(const Root& container);
    void basicSetOwner(const Root& container);
    Item getBuddy() const {
        if (m_buddy.isNull()) return {};
        if (!m_buddy) {
            if (m_buddy->getModelImpl() == getModelImpl()) return m_buddy;
            m_buddy = Item();
            return {};
        }
        if (m_buddy->isProxy()) {
            ModelElement r = getModelImpl()->resolveProxy(This(), m_buddy);
            if (r && !r->isProxy()) m_buddy = Item(static_cast<Impl*>(r.impl()));
        }
        return m_buddy;
    }
    void setBuddy(const Item& v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (getBuddy() == v) return;
        checkCompatibleModel(v, S().iBuddy);
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(4);
        m_buddy = v;
        t.commit();
    }
    void basicSetBuddy(const Item& v) { m_buddy = v; }
    ElementSequence<Root>& getFansMutable() {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        return m_fans;
    }
    const ElementSequence<Root>& getFans() const {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        return m_fans;
    }

    // Test hooks: the hand-written half of a class would declare these.
    std::function<void(const std::u16string&)> aboutToSetLabel;
    std::function<void(const std::u16string&)> didSetLabel;

    // ---- framework slots ----
    meta::Class getMetaClass() const override { return S().item; }
    bool hasPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override;
    Value getPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override;
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag = PUBLIC_ACCESS) override;
    void inverseAdd(const ModelElement& other, const meta::Property& p) override;
    void inverseRemove(const ModelElement& other, const meta::Property& p) override;
    bool inverseContainsProxyTo(const ModelElement& other, const meta::Property& p) override;
    void disassociateIncoming() override {
        for (const ModelElement& e : m_fans.snapshot()) _inverseRemoveThis(e, S().rFavorites);
        _basicClear(m_fans);
        ModelElement::Impl::disassociateIncoming();
    }
    // Elements of other models that name this one in their Favorites get a proxy instead.
    void convertReferencesToProxies(bool convert, std::optional<PersistentProxyId>& id) override {
        for (const ModelElement& e : m_fans.snapshot()) {
            if (convert && e && !e->isProxy() && e->getModelImpl() != getModelImpl()) {
                if (!id) id = _getPersistentProxyId();
                _convertToProxy(e, S().rFavorites, *id);
            }
        }
        _basicClear(m_fans);
        ModelElement::Impl::convertReferencesToProxies(convert, id);
    }
    void basicDisassociateAll() override {
        m_buddy = Item();
        _basicClear(m_fans);
        if (!isTopLevel() && containmentFeature() == S().rItems) basicSetOwner(Root());
        ModelElement::Impl::basicDisassociateAll();
    }
    void invalidate() override {
        if (m_callback) m_callback(*this, m_fans);
        ModelElement::Impl::invalidate();
    }
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 4);
    }
    class Storage;
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override;
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override;
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override;
    meta::Property getPropertyByIndex(std::uint32_t index) const override {
        switch (index) {
            case 1: return S().iLabel;
            case 2: return S().iOwner;
            case 3: return S().iFans;
            case 4: return S().iBuddy;
            default: return ModelElement::Impl::getPropertyByIndex(index);
        }
    }

private:
    friend class Item;
    friend class Item::Builder;
    LiveCount m_live;
    std::u16string m_label;
    mutable Item m_buddy;
    ElementSequence<Root> m_fans;
};

class Item::Impl::Storage : public ModelElement::Impl::Storage {
public:
    using ModelElement::Impl::Storage::Storage;
    std::u16string label;
    Item buddy;
    std::unique_ptr<AbstractElementCollection> fans;
    void revertUnchanged(const ModelElement::Impl& element) override {
        const auto& e = static_cast<const Item::Impl&>(element);
        if (hasMark(1) && label == e.m_label) clearMark(1);
        if (hasMark(2)) {
            const bool same = getOldContainer().impl() == e.container().impl() &&
                              getOldContainmentProperty() == e.containmentFeature();
            if (same) clearMark(2);
        }
        if (hasMark(3) && sameOne(fans.get(), e.m_fans)) clearMark(3);
        if (hasMark(4) && buddy == e.m_buddy) clearMark(4);
        ModelElement::Impl::Storage::revertUnchanged(element);
    }
    Value getOldValue(const meta::Property& p, Tag tag) const override {
        if (p == S().iLabel && hasMark(1)) return Value::createPrimitiveValue(label);
        if (p == S().iBuddy && hasMark(4)) return Value::createElementValue(buddy, S().item);
        return ModelElement::Impl::Storage::getOldValue(p, tag);
    }
    static bool sameOne(const AbstractElementCollection* saved, const AbstractElementCollection& now) {
        if (!saved) return now.empty();
        if (saved->recordedSize() != 1 || now.size() != 1) return false;
        saved->settle();
        return saved->rawAt(0) == now.rawAt(0);
    }

private:
    friend class Item::Impl;
};

// ---------------------------------------------------------------- Record

class Record::Impl : public ModelElement::Impl {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid) : ModelElement::Impl(model, uuid) {}
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }
    Record This() const { return Record(const_cast<Impl*>(this)); }

    // Key function of Root.Records.
    static std::string getKey(const Record::Impl& r) { return r.m_key; }
    const std::string& key() const { return m_key; }
    // Re-keys the record in its owner's map.
    void setKey(const std::string& v);
    const std::u16string& getText() const { return m_text; }
    void setText(const std::u16string& v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (v == m_text) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(2);
        m_text = v;
        t.commit();
    }
    Root getOwner() const;

    meta::Class getMetaClass() const override { return S().record; }
    bool hasPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override {
        if (p == S().cKey || p == S().cText) return true;
        if (p == S().cOwner) return !getOwner().isNull();
        return ModelElement::Impl::hasPropertyValue(p, tag);
    }
    Value getPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override;
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag = PUBLIC_ACCESS) override {
        if (p == S().cKey) {
            v.checkCompatible(p->getType());
            setKey(v.getValue<std::string>());
        } else if (p == S().cText) {
            v.checkCompatible(p->getType());
            setText(v.getValue<std::u16string>());
        } else {
            ModelElement::Impl::setPropertyValue(p, v, tag);
        }
    }
    void inverseAdd(const ModelElement& other, const meta::Property& p) override;
    void inverseRemove(const ModelElement& other, const meta::Property& p) override;
    void basicDisassociateAll() override;
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 3);
    }
    struct Storage : ModelElement::Impl::Storage {
        using ModelElement::Impl::Storage::Storage;
        std::string key;
        std::u16string text;
        void revertUnchanged(const ModelElement::Impl& element) override {
            const auto& e = static_cast<const Record::Impl&>(element);
            if (hasMark(1) && key == e.m_key) clearMark(1);
            if (hasMark(2) && text == e.m_text) clearMark(2);
            if (hasMark(3) && getOldContainer().impl() == e.container().impl()) clearMark(3);
            ModelElement::Impl::Storage::revertUnchanged(element);
        }
    };
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 4);
    }
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override {
        failPoint();
        auto& st = static_cast<Storage&>(s);
        switch (index) {
            case 1: st.key = m_key; break;
            case 2: st.text = m_text; break;
            case 3: st.setOldContainer(container(), containmentFeature()); break;
            default: ModelElement::Impl::copyValue(s, index);
        }
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override {
        const auto& st = static_cast<const Storage&>(s);
        if (st.hasMark(1)) m_key = st.key;
        if (st.hasMark(2)) m_text = st.text;
        ModelElement::Impl::copyStateFromStorage(s);
    }
    meta::Property getPropertyByIndex(std::uint32_t index) const override {
        switch (index) {
            case 1: return S().cKey;
            case 2: return S().cText;
            case 3: return S().cOwner;
            default: return ModelElement::Impl::getPropertyByIndex(index);
        }
    }

private:
    friend class Record;
    LiveCount m_live;
    std::string m_key;
    std::u16string m_text;
};

// ---------------------------------------------------------------- Root

class Root::Impl : public ModelElement::Impl {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid)
        : ModelElement::Impl(model, uuid),
          m_notes(this, S().rNotes),
          m_labels(this, S().rLabels, &labelKey),
          m_items(this, S().rItems, true, S().iOwner),
          m_records(this, S().rRecords, &Record::Impl::getKey, S().cOwner),
          m_favorites(this, S().rFavorites, true, S().iFans) {}
    Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid);
    // Key function of Labels.
    static std::string labelKey(const std::u16string& v) {
        return v.empty() ? std::string() : std::string(1, static_cast<char>(v[0]));
    }
    ~Impl() override { m_refCount.store(REFCOUNT_DELETING); }
    Root This() const { return Root(const_cast<Impl*>(this)); }

    const std::u16string& getName() const { return m_name; }
    void setName(const std::u16string& v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (v == m_name) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(1);
        m_name = v;
        t.commit();
    }
    std::int32_t getCount() const { return m_count; }
    void setCount(std::int32_t v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (v == m_count) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(2);
        m_count = v;
        t.commit();
    }
    Item getChild() const { return m_child; }
    bool hasChild() const { return static_cast<bool>(m_child); }
    // Containment without opposite.
    void setChild(const Item& v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (getChild() == v) return;
        checkCompatibleModel(v, S().rChild);
        if (!v.isNull()) v->checkCircularContainment(This());
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(3);
        if (!m_child.isNull()) _basicSetUncontained(m_child);
        m_child = v;
        if (!v.isNull()) _setContainedByThis(v, S().rChild);
        t.commit();
    }
    void basicSetChild(const Item& v) { m_child = v; }
    Item createIntoChild(BuilderWrapper<Item> wrapper, const boost::uuids::uuid& uuid = {}) {
        wrapper.builder().setModel(getModel());
        Transaction t = getModel()->beginTransaction(false);
        Item child = wrapper.create(getModel(), uuid);
        setChild(child);
        t.commit();
        return child;
    }
    ElementSequence<Item>& getItemsMutable() {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        return m_items;
    }
    ElementMap<std::string, Record>& getRecordsMutable() {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        return m_records;
    }
    ElementSequence<Item>& getFavoritesMutable() {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        return m_favorites;
    }
    PrimitiveSequence<std::u16string>& getNotesMutable() { return m_notes; }
    PrimitiveMap<std::string, std::u16string>& getLabelsMutable() { return m_labels; }
    std::u16string getSummary() const { return m_name + u"#" + std::u16string(m_items.size(), u'i'); }

    meta::Class getMetaClass() const override { return S().root; }
    bool hasPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override;
    Value getPropertyValue(const meta::Property& p, Tag tag = PUBLIC_ACCESS) const override;
    void setPropertyValue(const meta::Property& p, const Value& v, Tag tag = PUBLIC_ACCESS) override;
    void doDestroy(bool a, bool b) override {
        for (const ModelElement& e : m_items.snapshot())
            if (!e->isProxy()) destroyRecursively(e, a, false, b);
        _basicClear(m_items);
        for (const ModelElement& e : m_records.snapshot())
            if (!e->isProxy()) destroyRecursively(e, a, false, b);
        _basicClear(m_records);
        if (m_child) {
            notifyModifying(3);
            destroyRecursively(m_child, a, false, b);
            m_child = Item();
        }
        ModelElement::Impl::doDestroy(a, b);
    }
    void inverseAdd(const ModelElement& other, const meta::Property& p) override;
    void inverseRemove(const ModelElement& other, const meta::Property& p) override;
    void disassociateIncoming() override {
        for (const ModelElement& e : m_favorites.snapshot()) _inverseRemoveThis(e, S().iFans);
        _basicClear(m_favorites);
        ModelElement::Impl::disassociateIncoming();
    }
    void basicDisassociateAll() override {
        m_child = Item();
        _basicClear(m_items);
        _basicClear(m_records);
        _basicClear(m_favorites);
        ModelElement::Impl::basicDisassociateAll();
    }
    void invalidate() override {
        if (m_callback) {
            m_callback(*this, m_items);
            m_callback(*this, m_favorites);
            m_callback(*this, m_records);
        }
        ModelElement::Impl::invalidate();
    }
    std::unique_ptr<Changes> createChanges() const override {
        return std::make_unique<Changes>(identifier(), getModel(), getMetaClass(), 8);
    }
    class Storage;
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override;
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override;
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override;
    meta::Property getPropertyByIndex(std::uint32_t index) const override {
        switch (index) {
            case 1: return S().rName;
            case 2: return S().rCount;
            case 3: return S().rChild;
            case 4: return S().rItems;
            case 5: return S().rRecords;
            case 6: return S().rFavorites;
            case 7: return S().rNotes;
            case 8: return S().rLabels;
            default: return ModelElement::Impl::getPropertyByIndex(index);
        }
    }

private:
    friend class Root;
    friend class Root::Builder;
    LiveCount m_live;
    std::u16string m_name;
    std::int32_t m_count = 0;
    PrimitiveSequence<std::u16string> m_notes;
    PrimitiveMap<std::string, std::u16string> m_labels;
    Item m_child;
    ElementSequence<Item> m_items;
    ElementMap<std::string, Record> m_records;
    ElementSequence<Item> m_favorites;
};

class Root::Impl::Storage : public ModelElement::Impl::Storage {
public:
    using ModelElement::Impl::Storage::Storage;
    std::u16string name;
    std::int32_t count = 0;
    std::unique_ptr<AbstractPrimitiveCollection> notes, labels;
    Item child;
    mutable std::unique_ptr<AbstractElementCollection> items, records, favorites;
    void revertUnchanged(const ModelElement::Impl& element) override {
        const auto& e = static_cast<const Root::Impl&>(element);
        if (hasMark(1) && name == e.m_name) clearMark(1);
        if (hasMark(2) && count == e.m_count) clearMark(2);
        if (hasMark(3) && child == e.m_child) clearMark(3);
        if (hasMark(4) && Item::Impl::Storage::sameOne(items.get(), e.m_items)) clearMark(4);
        if (hasMark(5) && Item::Impl::Storage::sameOne(records.get(), e.m_records)) clearMark(5);
        if (hasMark(6) && Item::Impl::Storage::sameOne(favorites.get(), e.m_favorites)) clearMark(6);
        if (hasMark(7) && !notes && e.m_notes.empty()) clearMark(7);
        if (hasMark(8) && !labels && e.m_labels.empty()) clearMark(8);
        ModelElement::Impl::Storage::revertUnchanged(element);
    }
    static Value oldValue(std::unique_ptr<AbstractElementCollection>& recorded, const meta::Property& p,
                          const meta::Property& opposite) {
        if (!recorded) recorded = std::make_unique<ElementSequence<Item>>(nullptr, p, true, opposite);
        recorded->settle();
        return Value::createCollectionValue(*recorded);
    }
    Value getOldValue(const meta::Property& p, Tag tag) const override {
        if (p == S().rName && hasMark(1)) return Value::createPrimitiveValue(name);
        if (p == S().rCount && hasMark(2)) return Value::createPrimitiveValue(count);
        if (p == S().rItems && hasMark(4)) return oldValue(items, p, S().iOwner);
        if (p == S().rFavorites && hasMark(6)) return oldValue(favorites, p, S().iFans);
        if (p == S().rRecords && hasMark(5) && records) {
            records->settle();
            return Value::createCollectionValue(*records);
        }
        return ModelElement::Impl::Storage::getOldValue(p, tag);
    }
};

// ---------------------------------------------------------------- builders

class Item::Builder : public ModelElement::Builder {
public:
    Builder() : ModelElement::Builder(5) {}
    explicit Builder(const Model& model) : ModelElement::Builder(model, 5) {}
    meta::Class getMetaClass() const override { return S().item; }
    int setOrAdd(const meta::Property& p, const Value& v) override {
        if (p == S().iLabel) {
            v.checkCompatible(p->getType());
            label = v.getValue<std::u16string>();
            getMask().set(1);
            return 1;
        }
        return ModelElement::Builder::setOrAdd(p, v);
    }
    int setOrAdd(const meta::Property& p, std::unique_ptr<ModelElement::Builder>& child) override {
        return ModelElement::Builder::setOrAdd(p, child);
    }
    std::u16string label;

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;
};

class Root::Builder : public ModelElement::Builder {
public:
    Builder() : ModelElement::Builder(9) {}
    explicit Builder(const Model& model) : ModelElement::Builder(model, 9) {}
    meta::Class getMetaClass() const override { return S().root; }
    int setOrAdd(const meta::Property& p, const Value& v) override {
        if (p == S().rName) {
            v.checkCompatible(p->getType());
            name = v.getValue<std::u16string>();
            getMask().set(1);
            return 1;
        }
        if (p == S().rCount) {
            v.checkCompatible(p->getType());
            count = v.getValue<std::int32_t>();
            getMask().set(2);
            return 2;
        }
        return ModelElement::Builder::setOrAdd(p, v);
    }
    int setOrAdd(const meta::Property& p, std::unique_ptr<ModelElement::Builder>& child) override {
        if (child && p == S().rChild && child->getMetaClass()->conformsTo(S().item)) {
            childBuilder = std::move(child);
            getMask().set(3);
            return 3;
        }
        if (child && p == S().rItems && child->getMetaClass()->conformsTo(S().item)) {
            itemBuilders.push_back(std::move(child));
            getMask().set(4);
            return 4;
        }
        return ModelElement::Builder::setOrAdd(p, child);
    }
    std::u16string name;
    std::int32_t count = 0;
    std::unique_ptr<ModelElement::Builder> childBuilder;
    std::vector<std::unique_ptr<ModelElement::Builder>> itemBuilders;
    // The element of the child builder (created on first request).
    Item getChild() {
        if (!childBuilder) return {};
        getOrchestrator()->addBuilder(*childBuilder);
        return handle_cast<Item>(childBuilder->create());
    }

protected:
    ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;
};

// ---------------------------------------------------------------- helpers

// The key of the message exception that f throws; empty when it throws none.
inline std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

// A full, deterministic text dump of a model: every element in walk order
// with its container and every stored property.
std::string dump(const Model& model);

}  // namespace qe0test
