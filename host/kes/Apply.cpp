// Moving a model to one side of a change set.
//
// The steps, in this order:
//  1. elements that exist on the target side but not now are created, bare
//     and uncontained, so that every later step can name them;
//  2. elements that do not exist on the target side ("doomed") give up the
//     children that survive, so destroying them cannot take those along;
//  3. keyed collections that will be rebuilt are emptied, so that restoring
//     keys never meets a key that is about to leave;
//  4. attributes, then single references through their setters (settled in
//     rounds, since one setter may reach the opposite end of another), then
//     collections, replaced exactly without opposite upkeep;
//  5. references that still name a dead predecessor of a re-created element
//     are pointed at the new object;
//  6. containment links are made to agree with the restored containment
//     properties: links no property keeps are cleared first, then set;
//  7. the doomed elements are destroyed, outermost first.

#include <set>
#include <unordered_set>
#include <utility>

#include <boost/functional/hash.hpp>

#include "Capture.hpp"
#include "kes/ChangeSet.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"

namespace kes {

namespace {

using detail::ClassLayout;
using detail::PropertyKind;
using detail::RecordedProperty;
using qe::zero::ModelElement;
using qe::zero::Value;
namespace meta = qe::zero::meta;
using UuidSet = std::unordered_set<boost::uuids::uuid, boost::hash<boost::uuids::uuid>>;

// The history and the model disagree: refuse rather than guess.
[[noreturn]] void outOfStep() { qe::zero::reportException<::qe0::messages::InvalidValue>(); }

constexpr int kSettleRounds = 4;

class Applier {
public:
    Applier(const qe::zero::Model& model, const ChangeSet& changes, Side side, const ReferrerLookup& referrers)
        : m_model(model), m_changes(changes), m_side(side), m_referrers(referrers) {}

    void run() {
        classify();
        createMissing();
        collectSlots();
        releaseSurvivors();
        clearKeyedCollections();
        restoreAttributes();
        restoreSingleElements();
        restoreCollections();
        repointReferrers();
        restoreLinks();
        destroyDoomed();
    }

private:
    struct Target {
        const ElementChange* change;
        const ElementState* state;
        ModelElement element;
    };
    struct Slot {
        ModelElement owner;
        const RecordedProperty* property;
        const PropertyValue* value;
        // A collection's entries before anything changed: the kept front and
        // back of a recorded part come from here.
        std::vector<ModelElement> presentElements;
        std::vector<Value> presentValues;
        int containment = -1;  // position in m_containments
    };
    // A containment property being restored, and the children it held and
    // holds in the part that changes (the kept ends keep their links).
    struct Containment {
        ModelElement owner;
        const RecordedProperty* property;
        std::vector<ModelElement> before;
        std::vector<ModelElement> after;
    };
    struct Loose {
        ModelElement element;
        ModelElement formerOwner;
        std::uint32_t index;
    };

    void classify() {
        for (const ElementChange& c : m_changes.elements) {
            const std::optional<ElementState>& state = m_side == Side::Before ? c.before : c.after;
            ModelElement now = m_model->findElement(c.uuid);
            if (state) {
                if (!now.isNull() && now->getMetaClass() != c.metaClass) outOfStep();
                m_targets.push_back(Target{&c, &*state, now});
            } else if (!now.isNull()) {
                m_doomed.push_back(now);
                m_doomedIds.insert(c.uuid);
            }
        }
    }

    void createMissing() {
        for (Target& t : m_targets) {
            if (!t.element.isNull()) continue;
            t.element = qe::zero::createReflective(t.change->metaClass, m_model, t.change->uuid);
            m_recreated.push_back(t.change->uuid);
        }
    }

    void collectSlots() {
        for (const Target& t : m_targets) {
            const ClassLayout& layout = m_layouts.of(*t.element.impl());
            const std::optional<ElementState>& other = m_side == Side::Before ? t.change->after : t.change->before;
            for (const PropertyState& ps : t.state->properties) {
                const RecordedProperty* rp = layout.find(ps.index);
                if (!rp || ps.value.index() != static_cast<std::size_t>(rp->kind)) outOfStep();
                Slot slot{t.element, rp, &ps.value, {}, {}, -1};
                if (rp->kind == PropertyKind::ElementCollection) {
                    const ElementList& list = std::get<ElementList>(ps.value);
                    slot.presentElements = elements(t.element, *rp).snapshot();
                    checkPresentSize(slot.presentElements.size(), other, ps.index);
                    checkKept(slot.presentElements.size(), list.keepFront, list.keepBack);
                    if (rp->containment) {
                        slot.containment = static_cast<int>(m_containments.size());
                        const auto first = slot.presentElements.begin() + list.keepFront;
                        const auto last = slot.presentElements.end() - list.keepBack;
                        m_containments.push_back(Containment{t.element, rp, {first, last}, {}});
                    }
                } else if (rp->kind == PropertyKind::ValueCollection) {
                    const ValueList& list = std::get<ValueList>(ps.value);
                    slot.presentValues = values(t.element, *rp).getValues();
                    checkPresentSize(slot.presentValues.size(), other, ps.index);
                    checkKept(slot.presentValues.size(), list.keepFront, list.keepBack);
                } else if (rp->kind == PropertyKind::Element && rp->containment) {
                    m_containments.push_back(Containment{t.element, rp, members(t.element, *rp), {}});
                }
                m_slots.push_back(std::move(slot));
                m_restored.emplace(t.element.impl(), rp->index);
            }
        }
    }

    // The present collection must be the recorded other side of the commit.
    static void checkPresentSize(std::size_t present, const std::optional<ElementState>& other, std::uint32_t index) {
        const PropertyValue* v = other ? other->find(index) : nullptr;
        if (!v) return;
        std::size_t recorded = 0;
        if (const auto* list = std::get_if<ElementList>(v))
            recorded = list->keepFront + list->refs.size() + list->keepBack;
        if (const auto* list = std::get_if<ValueList>(v))
            recorded = list->keepFront + list->values.size() + list->keepBack;
        if (recorded != present) outOfStep();
    }

    // The kept front and back must fit in the present collection.
    static void checkKept(std::size_t present, std::uint32_t keepFront, std::uint32_t keepBack) {
        if (std::size_t{keepFront} + keepBack > present) outOfStep();
    }

    void releaseSurvivors() {
        for (const ModelElement& doomed : m_doomed) {
            const ClassLayout& layout = m_layouts.of(*doomed.impl());
            for (const RecordedProperty& rp : layout.properties) {
                if (!rp.containment) continue;
                for (const ModelElement& child : members(doomed, rp)) {
                    if (child->isProxy() || m_doomedIds.count(child->identifier())) continue;
                    if (rp.kind == PropertyKind::Element)
                        doomed->setPropertyValue(rp.property, elementValue(ModelElement(), rp));
                    else elements(doomed, rp).basicRemove(child);
                    m_loose.push_back(Loose{child, doomed, rp.index});
                }
            }
        }
    }

    void clearKeyedCollections() {
        for (const Slot& s : m_slots)
            if (s.property->keyed && s.property->kind == PropertyKind::ElementCollection)
                elements(s.owner, *s.property).basicClear();
    }

    void restoreAttributes() {
        for (const Slot& s : m_slots) {
            if (s.property->kind != PropertyKind::Attribute) continue;
            const Value& want = std::get<AttributeValue>(*s.value).value;
            if (s.owner->getPropertyValue(s.property->property, ModelElement::Impl::IN_MEMORY_ONLY) == want) continue;
            s.owner->setPropertyValue(s.property->property, want);
        }
    }

    // Sets every single reference that differs; true when one was set.
    bool settleSingleElements(bool set) {
        bool changed = false;
        for (const Slot& s : m_slots) {
            if (s.property->kind != PropertyKind::Element) continue;
            ModelElement want = resolve(std::get<ElementValue>(*s.value).ref);
            Value now = s.owner->getPropertyValue(s.property->property, ModelElement::Impl::IN_MEMORY_ONLY);
            if (now.getElement() == want) continue;
            if (!set) outOfStep();
            s.owner->setPropertyValue(s.property->property, elementValue(want, *s.property));
            changed = true;
        }
        return changed;
    }

    void restoreSingleElements() {
        for (int round = 0; round < kSettleRounds; ++round)
            if (!settleSingleElements(true)) return;
        settleSingleElements(false);
    }

    void restoreCollections() {
        for (const Slot& s : m_slots) {
            if (s.property->kind == PropertyKind::ElementCollection) {
                const ElementList& list = std::get<ElementList>(*s.value);
                const std::vector<ModelElement>& present = s.presentElements;
                std::vector<ModelElement> middle;
                middle.reserve(list.refs.size());
                for (const Ref& r : list.refs) middle.push_back(resolve(r));
                qe::zero::AbstractElementCollection& live = elements(s.owner, *s.property);
                if (canSplice(live, *s.property, present, list)) {
                    // Only the middle changes: in a unique collection an
                    // element of either middle is in no kept part.
                    for (std::size_t i = list.keepFront; i < present.size() - list.keepBack; ++i)
                        live.basicRemove(present[i]);
                    for (std::size_t i = 0; i < middle.size(); ++i) live.basicInsert(list.keepFront + i, middle[i]);
                } else {
                    std::unique_ptr<qe::zero::AbstractElementCollection> wanted = live.createDetached();
                    for (std::size_t i = 0; i < list.keepFront; ++i) wanted->basicAdd(kept(present[i]));
                    for (const ModelElement& e : middle) wanted->basicAdd(e);
                    for (std::size_t i = present.size() - list.keepBack; i < present.size(); ++i)
                        wanted->basicAdd(kept(present[i]));
                    live.basicCopyValues(wanted.get());
                }
                if (s.containment >= 0)
                    m_containments[static_cast<std::size_t>(s.containment)].after = std::move(middle);
            } else if (s.property->kind == PropertyKind::ValueCollection) {
                const ValueList& list = std::get<ValueList>(*s.value);
                const std::vector<Value>& present = s.presentValues;
                qe::zero::AbstractPrimitiveCollection& live = values(s.owner, *s.property);
                std::unique_ptr<qe::zero::AbstractPrimitiveCollection> wanted = live.createDetachedCopy();
                wanted->clear();
                for (std::size_t i = 0; i < list.keepFront; ++i) wanted->addValue(present[i]);
                for (const Value& v : list.values) wanted->addValue(v);
                for (std::size_t i = present.size() - list.keepBack; i < present.size(); ++i)
                    wanted->addValue(present[i]);
                live.copyValuesFrom(wanted.get());
            }
        }
    }

    // Whether the collection can be edited in its middle alone: it is unique
    // (so an element is found by itself), not emptied beforehand (keyed), and
    // its kept ends hold no handle that must be re-pointed.
    bool canSplice(const qe::zero::AbstractElementCollection& live, const RecordedProperty& property,
                   const std::vector<ModelElement>& present, const ElementList& list) const {
        if (!live.isUnique() || property.keyed || live.size() != present.size()) return false;
        if (list.keepFront + list.keepBack == 0) return false;
        for (std::size_t i = 0; i < list.keepFront; ++i)
            if (!(kept(present[i]) == present[i])) return false;
        for (std::size_t i = present.size() - list.keepBack; i < present.size(); ++i)
            if (!(kept(present[i]) == present[i])) return false;
        return true;
    }

    // A kept entry; one that names a dead object whose UUID was just given to
    // a new one names the new one.
    ModelElement kept(const ModelElement& e) const {
        if (e.isNull() || e || e->isProxy()) return e;
        ModelElement now = m_model->findElement(e->identifier());
        return now.isNull() ? e : now;
    }

    // A handle that names a dead object whose UUID was just given to a new one.
    bool isStale(const ModelElement& e, const UuidSet& recreated) const {
        return !e.isNull() && !e && !e->isProxy() && recreated.count(e->identifier()) != 0;
    }

    void repointReferrers() {
        if (m_recreated.empty() || !m_referrers) return;
        const UuidSet recreated(m_recreated.begin(), m_recreated.end());
        for (const auto& [uuid, indices] : m_referrers(m_recreated)) {
            if (m_doomedIds.count(uuid)) continue;
            ModelElement owner = m_model->findElement(uuid);
            if (owner.isNull()) continue;
            const ClassLayout& layout = m_layouts.of(*owner.impl());
            for (std::uint32_t index : indices) {
                const RecordedProperty* rp = layout.find(index);
                if (!rp || rp->containment || m_restored.count({owner.impl(), index})) continue;
                if (rp->kind == PropertyKind::Element) {
                    ModelElement now =
                        owner->getPropertyValue(rp->property, ModelElement::Impl::IN_MEMORY_ONLY).getElement();
                    if (isStale(now, recreated))
                        owner->setPropertyValue(rp->property, elementValue(resolve(byUuid(now)), *rp));
                } else if (rp->kind == PropertyKind::ElementCollection) {
                    qe::zero::AbstractElementCollection& live = elements(owner, *rp);
                    std::unique_ptr<qe::zero::AbstractElementCollection> wanted = live.createDetached();
                    bool stale = false;
                    for (const ModelElement& e : live.snapshot()) {
                        const bool s = isStale(e, recreated);
                        stale = stale || s;
                        wanted->basicAdd(s ? resolve(byUuid(e)) : e);
                    }
                    if (stale) live.basicCopyValues(wanted.get());
                }
            }
        }
    }

    static Ref byUuid(const ModelElement& e) { return Ref{e->identifier(), {}}; }

    void restoreLinks() {
        for (Containment& c : m_containments) {
            if (c.property->kind == PropertyKind::Element) c.after = members(c.owner, *c.property);
            std::unordered_set<const void*> held;
            for (const ModelElement& a : c.after) held.insert(a.impl());
            for (const ModelElement& m : c.before)
                if (!held.count(m.impl())) m_loose.push_back(Loose{m, c.owner, c.property->index});
        }
        for (const Loose& l : m_loose) {
            ModelElement::Impl* e = l.element.impl();
            if (!l.element || e->isProxy()) continue;
            if (e->container() == l.formerOwner && e->containmentIndex() == l.index)
                ModelElement::Impl::basicSetContainer(*e, nullptr, meta::Property(), 0);
        }
        for (const Containment& c : m_containments)
            for (const ModelElement& m : c.after)
                if (m && !m->isProxy())
                    ModelElement::Impl::basicSetContainer(*m.impl(), c.owner.impl(), c.property->property,
                                                          c.property->index);
    }

    void destroyDoomed() {
        for (const ModelElement& e : m_doomed)
            if (e && e->isTopLevel()) e->destroy();
        for (const ModelElement& e : m_doomed)
            if (e) e->destroy();
    }

    // ---- helpers ----

    ModelElement resolve(const Ref& ref) const {
        if (!ref.proxy.isNull()) return ref.proxy;
        if (ref.uuid.is_nil()) return {};
        ModelElement e = m_model->findElement(ref.uuid);
        if (e.isNull()) outOfStep();
        return e;
    }

    static Value elementValue(const ModelElement& element, const RecordedProperty& property) {
        return Value::createElementValue(element, meta::Class::cast(property.property->getType()));
    }

    static qe::zero::AbstractElementCollection& elements(const ModelElement& owner, const RecordedProperty& property) {
        Value v = owner->getPropertyValue(property.property, ModelElement::Impl::IN_MEMORY_ONLY);
        auto* c = dynamic_cast<qe::zero::AbstractElementCollection*>(v.getCollection());
        if (!c) outOfStep();
        return *c;
    }

    static qe::zero::AbstractPrimitiveCollection& values(const ModelElement& owner, const RecordedProperty& property) {
        Value v = owner->getPropertyValue(property.property, ModelElement::Impl::IN_MEMORY_ONLY);
        auto* c = dynamic_cast<qe::zero::AbstractPrimitiveCollection*>(v.getCollection());
        if (!c) outOfStep();
        return *c;
    }

    // The elements a containment property holds now.
    static std::vector<ModelElement> members(const ModelElement& owner, const RecordedProperty& property) {
        if (property.kind == PropertyKind::Element) {
            ModelElement child =
                owner->getPropertyValue(property.property, ModelElement::Impl::IN_MEMORY_ONLY).getElement();
            return child.isNull() ? std::vector<ModelElement>{} : std::vector<ModelElement>{child};
        }
        return elements(owner, property).snapshot();
    }

    qe::zero::Model m_model;
    const ChangeSet& m_changes;
    Side m_side;
    const ReferrerLookup& m_referrers;
    std::vector<boost::uuids::uuid> m_recreated;
    std::set<std::pair<const void*, std::uint32_t>> m_restored;
    detail::Layouts m_layouts;
    std::vector<Target> m_targets;
    std::vector<ModelElement> m_doomed;
    UuidSet m_doomedIds;
    std::vector<Slot> m_slots;
    std::vector<Containment> m_containments;
    std::vector<Loose> m_loose;
};

}  // namespace

void applyChangeSet(const qe::zero::Model& model, const ChangeSet& changes, Side side,
                    const ReferrerLookup& referrers) {
    if (!model) qe::zero::reportException<::qe0::messages::ModelDestroyed>();
    qe::zero::Transaction t = model->beginTransaction(true);
    Applier(model, changes, side, referrers).run();
    t.commit();
}

}  // namespace kes
