#pragma once
// Reading the recorded properties of elements: which stored properties a
// class has, of which kind, and their current values as recorded values.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kes/ChangeSet.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/meta/Meta.hpp"

namespace kes::detail {

// In the order of PropertyValue's alternatives.
enum class PropertyKind { Attribute, Element, ElementCollection, ValueCollection };

struct RecordedProperty {
    std::uint32_t index = 0;
    qe::zero::meta::Property property;
    PropertyKind kind = PropertyKind::Attribute;
    bool containment = false;
    // A keyed collection: its elements are filed under a key read from them.
    bool keyed = false;
};

// The recorded properties of one class, by ascending stored index.
struct ClassLayout {
    qe::zero::meta::Class metaClass;
    std::vector<RecordedProperty> properties;
    std::vector<int> positionByIndex;  // -1 for an index that is not recorded

    const RecordedProperty* find(std::uint32_t index) const noexcept {
        if (index >= positionByIndex.size() || positionByIndex[index] < 0) return nullptr;
        return &properties[static_cast<std::size_t>(positionByIndex[index])];
    }
    int positionOf(std::uint32_t index) const noexcept {
        return index < positionByIndex.size() ? positionByIndex[index] : -1;
    }
};

// Layouts built on first use per class; each keeps its class alive.
class Layouts {
public:
    const ClassLayout& of(const qe::zero::ModelElement::Impl& element);

private:
    std::unordered_map<const void*, std::unique_ptr<ClassLayout>> m_byClass;
};

Ref refOf(const qe::zero::ModelElement& element);
// The current value of one recorded property of `element`.
PropertyValue readProperty(const qe::zero::ModelElement::Impl& element, const RecordedProperty& property);
// Every recorded property of `element`, in layout order.
std::vector<PropertyValue> readAll(const qe::zero::ModelElement::Impl& element, const ClassLayout& layout);
// The same as a state.
ElementState toState(const ClassLayout& layout, const std::vector<PropertyValue>& values);
// Two sides of one collection property, whole, become the parts between
// what they share at the front and at the back. Other values stay as they are.
void trimShared(PropertyValue& before, PropertyValue& after);

}  // namespace kes::detail
