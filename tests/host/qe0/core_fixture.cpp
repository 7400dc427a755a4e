#include "core_fixture.hpp"

#include <sstream>

#include <boost/uuid/uuid_io.hpp>

#include "fl/i18n.hpp"

namespace qe0test {

namespace {

template <class ImplT>
ModelElement::Impl* construct(const Model& model, const boost::uuids::uuid& uuid) {
    return new ImplT(model, uuid);
}

template <class BuilderT>
std::unique_ptr<ModelElement::Builder> makeBuilder(const Model& model) {
    return std::make_unique<BuilderT>(model);
}

Schema build() {
    Schema s;
    meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
    std::lock_guard lock(reg.getMutex());
    Model::Thawer thawer = reg.getFreezer().thaw();
    Transaction t = reg.getModel()->beginTransaction(true);
    meta::AbstractMetaPackage mp(reg);
    s.package = mp.createPackage(u"qe0test", u"http://qe0test/1");
    auto makeClass = [&](const char16_t* name, const char* qname, ElementFactory factory) {
        meta::Class c = mp.createClass(name, qname, false, "");
        c->setOwningPackage(s.package);
        c->setSuperclass(reg.getModelElementClass());
        c->setElementFactory(factory);
        return c;
    };
    s.root = makeClass(u"Root", "qe0test.Root", &construct<Root::Impl>);
    s.item = makeClass(u"Item", "qe0test.Item", &construct<Item::Impl>);
    s.record = makeClass(u"Record", "qe0test.Record", &construct<Record::Impl>);
    reg.registerType(s.root, nullptr, &makeBuilder<Root::Builder>);
    reg.registerType(s.item, nullptr, &makeBuilder<Item::Builder>);

    auto prop = [&](const meta::Class& owner, const char16_t* name, std::uint32_t kind, bool containment,
                    std::uint32_t index, const meta::Type& type) {
        meta::Property p = mp.createProperty(name, kind, containment, "");
        p->setOwningType(owner);
        p->setPropertyIndex(index);
        p->setType(type);
        return p;
    };
    const meta::Type str = reg.getType("String");
    const meta::Type str8 = reg.getType("StdString");
    const meta::Type integer = reg.getType("Integer");
    s.rName = prop(s.root, u"Name", VALUE_SINGLE, false, 1, str);
    s.rCount = prop(s.root, u"Count", VALUE_SINGLE, false, 2, integer);
    s.rChild = prop(s.root, u"Child", VALUE_SINGLE, true, 3, s.item);
    s.rItems = prop(s.root, u"Items", VALUE_MANY, true, 4, s.item);
    s.rRecords = prop(s.root, u"Records", VALUE_KEYED, true, 5, s.record);
    s.rFavorites = prop(s.root, u"Favorites", VALUE_MANY, false, 6, s.item);
    s.rNotes = prop(s.root, u"Notes", VALUE_MANY, false, 7, str);
    s.rLabels = prop(s.root, u"Labels", VALUE_KEYED, false, 8, str);
    s.rSummary = prop(s.root, u"Summary", VALUE_SINGLE, false, 0, str);
    s.rSummary->setIsDerived(true);
    s.rSummary->setIsReadOnly(true);
    s.iLabel = prop(s.item, u"Label", VALUE_SINGLE, false, 1, str);
    s.iOwner = prop(s.item, u"owner", VALUE_SINGLE, false, 2, s.root);
    s.iFans = prop(s.item, u"fans", VALUE_MANY, false, 3, s.root);
    s.iBuddy = prop(s.item, u"Buddy", VALUE_SINGLE, false, 4, s.item);
    s.cKey = prop(s.record, u"Key", VALUE_SINGLE, false, 1, str8);
    s.cText = prop(s.record, u"Text", VALUE_SINGLE, false, 2, str);
    s.cOwner = prop(s.record, u"owner", VALUE_SINGLE, false, 3, s.root);
    s.color = mp.createEnum(u"Color", "");
    s.color->setOwningPackage(s.package);
    s.color->setUnderlyingType(integer);
    s.red = mp.createEnumLiteral(u"Red", 0, "");
    s.red->setParentEnum(s.color);
    s.green = mp.createEnumLiteral(u"Green", 1, "");
    s.green->setParentEnum(s.color);
    s.info = mp.createDataType(u"Info", "qe0test.Info", "");
    s.info->setOwningPackage(s.package);
    for (meta::Property p : {s.rItems, s.rFavorites, s.iFans}) {
        p->setIsOrdered(true);
        p->setIsUnique(true);
    }
    s.rNotes->setIsOrdered(true);
    s.rItems->setOpposite(s.iOwner);
    s.iOwner->setOpposite(s.rItems);
    s.rRecords->setOpposite(s.cOwner);
    s.cOwner->setOpposite(s.rRecords);
    s.rFavorites->setOpposite(s.iFans);
    s.iFans->setOpposite(s.rFavorites);
    t.commit();
    reg.registerRootPackage(s.package);
    return s;
}

}  // namespace

const Schema& Schema::get() {
    static const Schema schema = build();
    return schema;
}

// ---- handles ----

Root::Root(Impl* impl) noexcept : ModelElement(impl) {}
Root::Impl* Root::impl() const noexcept { return static_cast<Impl*>(m_impl); }
meta::Class Root::metaClass() { return S().root; }
Item::Item(Impl* impl) noexcept : ModelElement(impl) {}
Item::Impl* Item::impl() const noexcept { return static_cast<Impl*>(m_impl); }
meta::Class Item::metaClass() { return S().item; }
Record::Record(Impl* impl) noexcept : ModelElement(impl) {}
Record::Impl* Record::impl() const noexcept { return static_cast<Impl*>(m_impl); }
meta::Class Record::metaClass() { return S().record; }

// ---- Item ----

Root Item::Impl::getOwner() const {
    return containmentFeature() == S().rItems ? handle_cast<Root>(container()) : Root();
}

void Item::Impl::basicSetOwner(const Root& c) { basicSetContainer(c, S().rItems); }

void Item::Impl::setOwner(const Root& c) {
    if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
    if (getOwner() == c) return;
    checkCircularContainment(c);
    Transaction t = getModel()->beginTransaction(false);
    notifyModifying(2);
    if (!isTopLevel()) makeUncontained();
    basicSetOwner(c);
    _inverseAddThis(c, S().rItems, true);
    t.commit();
}

bool Item::Impl::hasPropertyValue(const meta::Property& p, Tag tag) const {
    if (p == S().iLabel) return true;
    if (p == S().iOwner) return hasOwner();
    if (p == S().iFans) return !m_fans.empty();
    if (p == S().iBuddy) return static_cast<bool>(m_buddy);
    return ModelElement::Impl::hasPropertyValue(p, tag);
}

Value Item::Impl::getPropertyValue(const meta::Property& p, Tag tag) const {
    const bool raw = tag == ModelElement::Impl::IN_MEMORY_ONLY || tag == ModelElement::Impl::NO_PROXY_RESOLVE;
    if (p == S().iLabel) return Value::createPrimitiveValue(m_label);
    if (p == S().iOwner) return Value::createElementValue(getOwner(), S().root);
    if (p == S().iFans) {
        if (!raw) const_cast<ElementSequence<Root>&>(m_fans).resolveProxies();
        return Value::createCollectionValue(const_cast<ElementSequence<Root>&>(m_fans));
    }
    if (p == S().iBuddy) return Value::createElementValue(raw ? m_buddy : getBuddy(), S().item);
    return ModelElement::Impl::getPropertyValue(p, tag);
}

void Item::Impl::setPropertyValue(const meta::Property& p, const Value& v, Tag tag) {
    if (p == S().iLabel) {
        v.checkCompatible(p->getType());
        setLabel(v.getValue<std::u16string>());
    } else if (p == S().iBuddy) {
        v.checkCompatible(p->getType());
        Item next = v.getValue<Item>();
        if (tag != ModelElement::Impl::PUBLIC_ACCESS && next && !next->isProxy() && !m_buddy.isNull() &&
            m_buddy->isProxy())
            m_buddy = Item();
        setBuddy(next);
    } else if (p == S().iOwner) {
        v.checkCompatible(p->getType());
        setOwner(v.getValue<Root>());
    } else {
        ModelElement::Impl::setPropertyValue(p, v, tag);
    }
}

void Item::Impl::inverseAdd(const ModelElement& other, const meta::Property& p) {
    failPoint();
    if (p == S().iFans) {
        notifyModifying(3);
        _basicAdd(m_fans, other);
    } else if (p == S().iOwner) {
        notifyModifying(2);
        if (!isTopLevel()) makeUncontained();
        basicSetOwner(handle_cast<Root>(other));
    } else {
        ModelElement::Impl::inverseAdd(other, p);
    }
}

void Item::Impl::inverseRemove(const ModelElement& other, const meta::Property& p) {
    failPoint();
    if (p == S().iFans) {
        _basicRemove(m_fans, other);
    } else if (p == S().iOwner) {
        notifyModifying(2);
        basicSetOwner(Root());
    } else {
        ModelElement::Impl::inverseRemove(other, p);
    }
}

bool Item::Impl::inverseContainsProxyTo(const ModelElement& other, const meta::Property& p) {
    if (p == S().iFans) return _basicContainsProxyTo(m_fans, other);
    return ModelElement::Impl::inverseContainsProxyTo(other, p);
}

std::unique_ptr<ModelElement::Impl::Storage> Item::Impl::createStorage() const {
    return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 5);
}

void Item::Impl::copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const {
    failPoint();
    auto& st = static_cast<Storage&>(s);
    switch (index) {
        case 1: st.label = m_label; break;
        case 2: st.setOldContainer(container(), containmentFeature()); break;
        case 3: st.fans = m_fans.recordContent(); break;
        case 4: st.buddy = m_buddy; break;
        default: ModelElement::Impl::copyValue(s, index);
    }
}

void Item::Impl::copyStateFromStorage(const ModelElement::Impl::Storage& s) {
    const auto& st = static_cast<const Storage&>(s);
    if (st.hasMark(1)) m_label = st.label;
    if (st.hasMark(4)) m_buddy = st.buddy;
    if (st.hasMark(3)) _basicCopyValues(m_fans, st.fans.get());
    ModelElement::Impl::copyStateFromStorage(s);
}

// ---- Record ----

Root Record::Impl::getOwner() const {
    return containmentFeature() == S().rRecords ? handle_cast<Root>(container()) : Root();
}

void Record::Impl::setKey(const std::string& v) {
    if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
    if (v == m_key) return;
    Root owner = getOwner();
    if (owner && owner->getRecordsMutable().containsKey(v)) reportException<::qe0::messages::UniquenessConstraint>();
    Transaction t = getModel()->beginTransaction(false);
    if (owner) _inverseRemoveThis(owner, S().rRecords);
    notifyModifying(1);
    m_key = v;
    if (owner) _inverseAddThis(owner, S().rRecords, true);
    t.commit();
}

Value Record::Impl::getPropertyValue(const meta::Property& p, Tag tag) const {
    if (p == S().cKey) return Value::createPrimitiveValue(m_key);
    if (p == S().cText) return Value::createPrimitiveValue(m_text);
    if (p == S().cOwner) return Value::createElementValue(getOwner(), S().root);
    return ModelElement::Impl::getPropertyValue(p, tag);
}

void Record::Impl::inverseAdd(const ModelElement& other, const meta::Property& p) {
    failPoint();
    if (p == S().cOwner) {
        notifyModifying(3);
        if (!isTopLevel()) makeUncontained();
        basicSetContainer(other, S().rRecords);
    } else {
        ModelElement::Impl::inverseAdd(other, p);
    }
}

void Record::Impl::inverseRemove(const ModelElement& other, const meta::Property& p) {
    if (p == S().cOwner) {
        notifyModifying(3);
        basicSetContainer(ModelElement(), meta::Property());
    } else {
        ModelElement::Impl::inverseRemove(other, p);
    }
}

void Record::Impl::basicDisassociateAll() {
    if (!isTopLevel() && containmentFeature() == S().rRecords) basicSetContainer(ModelElement(), meta::Property());
    ModelElement::Impl::basicDisassociateAll();
}

// ---- Root ----

bool Root::Impl::hasPropertyValue(const meta::Property& p, Tag tag) const {
    if (p == S().rName || p == S().rCount || p == S().rSummary) return true;
    if (p == S().rChild) return static_cast<bool>(m_child);
    if (p == S().rItems) return !m_items.empty();
    if (p == S().rRecords) return !m_records.empty();
    if (p == S().rFavorites) return !m_favorites.empty();
    if (p == S().rNotes) return !m_notes.empty();
    if (p == S().rLabels) return !m_labels.empty();
    return ModelElement::Impl::hasPropertyValue(p, tag);
}

Value Root::Impl::getPropertyValue(const meta::Property& p, Tag tag) const {
    const bool raw = tag == ModelElement::Impl::IN_MEMORY_ONLY || tag == ModelElement::Impl::NO_PROXY_RESOLVE;
    auto collection = [&](const AbstractElementCollection& c) {
        auto& m = const_cast<AbstractElementCollection&>(c);
        if (!raw) m.resolveProxies();
        return Value::createCollectionValue(m);
    };
    if (p == S().rName) return Value::createPrimitiveValue(m_name);
    if (p == S().rCount) return Value::createPrimitiveValue(m_count);
    if (p == S().rChild) return Value::createElementValue(m_child, S().item);
    if (p == S().rItems) return collection(m_items);
    if (p == S().rRecords) return collection(m_records);
    if (p == S().rFavorites) return collection(m_favorites);
    if (p == S().rNotes) return Value::createCollectionValue(const_cast<PrimitiveSequence<std::u16string>&>(m_notes));
    if (p == S().rLabels)
        return Value::createCollectionValue(const_cast<PrimitiveMap<std::string, std::u16string>&>(m_labels));
    if (p == S().rSummary) return Value::createPrimitiveValue(getSummary());
    return ModelElement::Impl::getPropertyValue(p, tag);
}

void Root::Impl::setPropertyValue(const meta::Property& p, const Value& v, Tag tag) {
    if (p == S().rName) {
        v.checkCompatible(p->getType());
        setName(v.getValue<std::u16string>());
    } else if (p == S().rCount) {
        v.checkCompatible(p->getType());
        setCount(v.getValue<std::int32_t>());
    } else if (p == S().rChild) {
        v.checkCompatible(p->getType());
        setChild(v.getValue<Item>());
    } else if (p == S().rSummary) {
        reportException<::qe0::messages::CannotSetReadOnlyProperty>(p->getQualifiedName16());
    } else {
        ModelElement::Impl::setPropertyValue(p, v, tag);
    }
}

void Root::Impl::inverseAdd(const ModelElement& other, const meta::Property& p) {
    failPoint();
    if (p == S().rItems) {
        notifyModifying(4);
        _basicAdd(m_items, other);
    } else if (p == S().rRecords) {
        notifyModifying(5);
        _basicAdd(m_records, other);
    } else if (p == S().rFavorites) {
        notifyModifying(6);
        _basicAdd(m_favorites, other);
    } else {
        ModelElement::Impl::inverseAdd(other, p);
    }
}

void Root::Impl::inverseRemove(const ModelElement& other, const meta::Property& p) {
    failPoint();
    if (p == S().rItems) {
        _basicRemove(m_items, other);
    } else if (p == S().rRecords) {
        _basicRemove(m_records, other);
    } else if (p == S().rFavorites) {
        _basicRemove(m_favorites, other);
    } else if (p == S().rChild) {
        notifyModifying(3);
        m_child = Item();
    } else {
        ModelElement::Impl::inverseRemove(other, p);
    }
}

std::unique_ptr<ModelElement::Impl::Storage> Root::Impl::createStorage() const {
    return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 9);
}

void Root::Impl::copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const {
    failPoint();
    auto& st = static_cast<Storage&>(s);
    auto record = [](std::unique_ptr<AbstractElementCollection>& into, const AbstractElementCollection& from) {
        into = from.recordContent();
    };
    switch (index) {
        case 1: st.name = m_name; break;
        case 2: st.count = m_count; break;
        case 3: st.child = m_child; break;
        case 4: record(st.items, m_items); break;
        case 5: record(st.records, m_records); break;
        case 6: record(st.favorites, m_favorites); break;
        case 7:
            if (!m_notes.empty()) st.notes = m_notes.createDetachedCopy();
            break;
        case 8:
            if (!m_labels.empty()) st.labels = m_labels.createDetachedCopy();
            break;
        default: ModelElement::Impl::copyValue(s, index);
    }
}

void Root::Impl::copyStateFromStorage(const ModelElement::Impl::Storage& s) {
    const auto& st = static_cast<const Storage&>(s);
    if (st.hasMark(1)) m_name = st.name;
    if (st.hasMark(2)) m_count = st.count;
    if (st.hasMark(7)) m_notes.copyValuesFrom(st.notes.get());
    if (st.hasMark(8)) m_labels.copyValuesFrom(st.labels.get());
    if (st.hasMark(3)) m_child = st.child;
    if (st.hasMark(4)) _basicCopyValues(m_items, st.items.get());
    if (st.hasMark(5)) _basicCopyValues(m_records, st.records.get());
    if (st.hasMark(6)) _basicCopyValues(m_favorites, st.favorites.get());
    ModelElement::Impl::copyStateFromStorage(s);
}

// ---- creation ----

Root Root::create(const Model& model, const boost::uuids::uuid& uuid) { return createElement<Root>(model, uuid); }
Item Item::create(const Model& model, const boost::uuids::uuid& uuid) { return createElement<Item>(model, uuid); }
Record Record::create(const Model& model, const boost::uuids::uuid& uuid) { return createElement<Record>(model, uuid); }

Item::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid), m_fans(this, S().iFans, true, S().rFavorites) {
    failPoint();
    const auto& b = static_cast<const Item::Builder&>(builder);
    if (b.getMask().test(1)) m_label = b.label;
}

Root::Impl::Impl(const ModelElement::Builder& builder, const boost::uuids::uuid& uuid)
    : ModelElement::Impl(builder, uuid),
      m_notes(this, S().rNotes),
      m_labels(this, S().rLabels, &labelKey),
      m_items(this, S().rItems, true, S().iOwner),
      m_records(this, S().rRecords, &Record::Impl::getKey, S().cOwner),
      m_favorites(this, S().rFavorites, true, S().iFans) {
    failPoint();
    const auto& b = static_cast<const Root::Builder&>(builder);
    if (b.getMask().test(1)) m_name = b.name;
    if (b.getMask().test(2)) m_count = b.count;
}

ModelElement Item::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {
    return createFromBuilder<Item::Impl>(flag, uuid, [](Item::Impl&) {});
}

ModelElement Root::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {
    return createFromBuilder<Root::Impl>(flag, uuid, [this](Root::Impl& e) {
        // cascadeCreation: single containments first, then many-valued ones.
        if (getMask().test(3)) e.setChild(getChild());
        if (getMask().test(4)) {
            e.getItemsMutable().reserve(itemBuilders.size());
            for (auto& b : itemBuilders) {
                getOrchestrator()->addBuilder(*b);
                e.getItemsMutable().add(b->create());
            }
        }
    });
}

// ---- dump ----

namespace {
std::string text(const boost::uuids::uuid& u) { return boost::uuids::to_string(u); }

std::string valueText(const Value& v) {
    std::ostringstream out;
    switch (v.kind()) {
        case ValueKind::String16: out << '"' << fl::i18n::to_string(v.getValue<std::u16string>()) << '"'; break;
        case ValueKind::String8: out << '\'' << v.getValue<std::string>() << '\''; break;
        case ValueKind::Int32: out << v.getValue<std::int32_t>(); break;
        case ValueKind::Boolean: out << v.getValue<bool>(); break;
        case ValueKind::Element: {
            ModelElement e = v.getElement();
            out << (e.isNull() ? std::string("-") : text(e->identifier()) + (e ? "" : "(dead)"));
            break;
        }
        case ValueKind::Collection: {
            out << '[';
            for (const Value& item : v.getCollection()->getValues()) out << valueText(item) << ' ';
            out << ']';
            break;
        }
        default: out << "?";
    }
    return out.str();
}
}  // namespace

std::string dump(const Model& model) {
    std::ostringstream out;
    for (const ModelElement& e : model->getAllElements()) {
        out << fl::i18n::to_string(e->getMetaClass()->getName()) << ' ' << text(e->identifier())
            << (e ? "" : " invalid") << " in "
            << (e->container().isNull() ? std::string("-") : text(e->container()->identifier())) << '/'
            << e->containmentIndex() << ':';
        const std::uint32_t n = e->createChanges()->propertyCount();
        for (std::uint32_t i = 1; i <= n; ++i) {
            meta::Property p = e->getPropertyByIndex(i);
            out << ' ' << fl::i18n::to_string(p->getName()) << '='
                << valueText(e->getPropertyValue(p, ModelElement::Impl::IN_MEMORY_ONLY));
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace qe0test
