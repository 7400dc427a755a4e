// Reading recorded properties through reflection.

#include "Capture.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "qe0/Collections.hpp"
#include "qe0/Value.hpp"

namespace kes {

// The binary search relies on `properties` being in ascending index order. With indices 2, 5 and
// 9, asking for 5 hits its entry, asking for 6 lands on 9 and fails the equality test, and asking
// for 10 reaches the end; both misses give null. The result points into the vector, so it lasts
// only while the vector is left unchanged.
const PropertyValue* ElementState::find(std::uint32_t index) const noexcept {
    auto it = std::lower_bound(properties.begin(), properties.end(), index,
                               [](const PropertyState& p, std::uint32_t i) { return p.index < i; });
    return it != properties.end() && it->index == index ? &it->value : nullptr;
}

const ElementChange* ChangeSet::find(const boost::uuids::uuid& uuid) const noexcept {
    for (const ElementChange& c : elements)
        if (c.uuid == uuid) return &c;
    return nullptr;
}

}  // namespace kes

namespace kes::detail {

using qe::zero::ModelElement;
using qe::zero::Value;
namespace meta = qe::zero::meta;

// `readProperty` picks an alternative by kind, so the enum and the variant must keep one order.
// Inserting or moving an alternative stops the build here instead of mixing up kinds at run time.
static_assert(std::is_same_v<std::variant_alternative_t<0, PropertyValue>, AttributeValue> &&
              std::is_same_v<std::variant_alternative_t<1, PropertyValue>, ElementValue> &&
              std::is_same_v<std::variant_alternative_t<2, PropertyValue>, ElementList> &&
              std::is_same_v<std::variant_alternative_t<3, PropertyValue>, ValueList> &&
              static_cast<int>(PropertyKind::ValueCollection) == 3);

namespace {

// Cuts both lists down to the part where they differ. [A,B,C,D] against [A,X,C,D] gives front 1
// and back 2, leaving [B] and [X].
template <class List, class T>
void trimLists(List& before, List& after, std::vector<T> List::*items) {
    std::vector<T>& a = before.*items;
    std::vector<T>& b = after.*items;
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t front = 0;
    while (front < shorter && a[front] == b[front]) ++front;
    // The back count may use only what the front count left of the shorter list, so no entry is
    // counted twice. For [A,A] against [A,A,A] the front takes 2 and the back 0, leaving [] and
    // [A].
    std::size_t back = 0;
    while (back < shorter - front && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
    // The tail goes first; both counts were taken on the whole lists, and erasing at the end does
    // not move the front entries.
    a.erase(a.end() - static_cast<std::ptrdiff_t>(back), a.end());
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(front));
    b.erase(b.end() - static_cast<std::ptrdiff_t>(back), b.end());
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(front));
    before.keepFront = after.keepFront = static_cast<std::uint32_t>(front);
    before.keepBack = after.keepBack = static_cast<std::uint32_t>(back);
}

// The child's end of a containment: the container records the same link.
bool isContainerEnd(const meta::Property& p) {
    const meta::Property& opposite = p->getOpposite();
    return !p->isMany() && opposite && opposite->isContainment();
}

std::unique_ptr<ClassLayout> buildLayout(const ModelElement::Impl& element, const meta::Class& metaClass) {
    auto layout = std::make_unique<ClassLayout>();
    layout->metaClass = metaClass;
    const std::uint32_t highest = metaClass ? metaClass->getHighestStoredIndex() : 0;
    // One slot for each index up to and including the highest, so an index addresses its slot
    // directly. Slot 0 is never filled, since the loop starts at 1.
    layout->positionByIndex.assign(highest + 1, -1);
    for (std::uint32_t i = 1; i <= highest; ++i) {
        meta::Property p = element.getPropertyByIndex(i);
        // A skipped property keeps -1 in its slot, which is how `absorb` later knows to ignore a
        // change to it.
        if (!p || p->isDerived() || isContainerEnd(p)) continue;
        const meta::Type& type = p->getType();
        const bool elements = type && type->isClass();
        RecordedProperty rp;
        rp.index = i;
        rp.property = p;
        rp.kind = p->isMany() ? (elements ? PropertyKind::ElementCollection : PropertyKind::ValueCollection)
                              : (elements ? PropertyKind::Element : PropertyKind::Attribute);
        rp.containment = p->isContainment();
        rp.keyed = p->isKeyed();
        // The position is the size before the push. If the highest index is 3 and index 2 is
        // skipped, the slots read -1, 0, -1, 1.
        layout->positionByIndex[i] = static_cast<int>(layout->properties.size());
        layout->properties.push_back(std::move(rp));
    }
    return layout;
}

}  // namespace

// Callers keep pointers to the layout, as the recorder's entries do. Each layout sits behind its
// own `unique_ptr`, so it stays put when the map rehashes.
const ClassLayout& Layouts::of(const ModelElement::Impl& element) {
    meta::Class metaClass = element.getMetaClass();
    auto it = m_byClass.find(metaClass.impl());
    if (it != m_byClass.end()) return *it->second;
    auto layout = buildLayout(element, metaClass);
    return *m_byClass.emplace(metaClass.impl(), std::move(layout)).first->second;
}

Ref refOf(const ModelElement& element) {
    if (element.isNull()) return {};
    Ref r;
    r.uuid = element->identifier();
    // A proxy keeps its UUID as well as its handle, so code that looks for model elements by UUID
    // has to test `proxy` too.
    if (element->isProxy()) r.proxy = element;
    return r;
}

PropertyValue readProperty(const ModelElement::Impl& element, const RecordedProperty& property) {
    Value v = element.getPropertyValue(property.property, ModelElement::Impl::IN_MEMORY_ONLY);
    switch (property.kind) {
        case PropertyKind::Attribute: return AttributeValue{std::move(v)};
        case PropertyKind::Element: return ElementValue{refOf(v.getElement())};
        case PropertyKind::ElementCollection: {
            ElementList out;
            // A null collection, or one that does not hold elements, fails the cast and reads as
            // an empty list.
            if (auto* c = dynamic_cast<const qe::zero::AbstractElementCollection*>(v.getCollection())) {
                out.refs.reserve(c->size());
                for (std::size_t i = 0; i < c->size(); ++i) out.refs.push_back(refOf(c->rawAt(i)));
            }
            return out;
        }
        case PropertyKind::ValueCollection: {
            ValueList out;
            if (const qe::zero::AbstractOwnedCollection* c = v.getCollection()) out.values = c->getValues();
            return out;
        }
    }
    return AttributeValue{};
}

// The result runs parallel to `layout.properties`: value i belongs to property i. `toState` and
// the recorder pair them by position alone.
std::vector<PropertyValue> readAll(const ModelElement::Impl& element, const ClassLayout& layout) {
    std::vector<PropertyValue> out;
    out.reserve(layout.properties.size());
    for (const RecordedProperty& p : layout.properties) out.push_back(readProperty(element, p));
    return out;
}

// Layout order is ascending by index, so the state built here meets the ordering that
// `ElementState::find` needs.
ElementState toState(const ClassLayout& layout, const std::vector<PropertyValue>& values) {
    ElementState state;
    state.properties.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        state.properties.push_back(PropertyState{layout.properties[i].index, values[i]});
    return state;
}

// Changes both arguments, so a caller that still needs a whole value must copy it first. Only two
// lists of the same kind are trimmed.
void trimShared(PropertyValue& before, PropertyValue& after) {
    if (auto* a = std::get_if<ElementList>(&before)) {
        if (auto* b = std::get_if<ElementList>(&after)) trimLists(*a, *b, &ElementList::refs);
    } else if (auto* c = std::get_if<ValueList>(&before)) {
        if (auto* d = std::get_if<ValueList>(&after)) trimLists(*c, *d, &ValueList::values);
    }
}

}  // namespace kes::detail
