#pragma once
// What one commit changed in a tracked model, and how to move the model to
// either side of it.
//
// Elements are named by UUID, never by handle: undoing a creation destroys
// the element and redoing it makes a new object under the same UUID, so a
// handle kept from earlier would name a dead object. Proxies are the one
// exception: a model does not index them by UUID, so a reference to a proxy
// keeps the proxy's handle.
//
// Only stored properties are recorded. The container-side end of a
// containment (a child's `owner`) is not: the container's containment
// property records the same link, and restoring it puts the child back.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Fwd.hpp"

namespace kes {

// One element as a property refers to it: none, an element of the tracked
// model (by UUID) or a proxy (by handle).
struct Ref {
    boost::uuids::uuid uuid{};     // nil: no element
    qe::zero::ModelElement proxy;  // set only when the element is a proxy

    bool empty() const noexcept { return uuid.is_nil() && proxy.isNull(); }
    bool operator==(const Ref& other) const noexcept { return uuid == other.uuid && proxy == other.proxy; }
};

// The recorded value of one stored property, by the property's kind.
struct AttributeValue {  // a single value that is not an element
    qe::zero::Value value;
    bool operator==(const AttributeValue&) const = default;
};
struct ElementValue {  // a single reference or containment
    Ref ref;
    bool operator==(const ElementValue&) const = default;
};
// Collections, in the collection's order. A modification records only the
// part between what its two sides share at the front and at the back: the
// collection is its present first `keepFront` entries, then the recorded
// ones, then its present last `keepBack` entries. A whole state keeps none.
struct ElementList {
    std::vector<Ref> refs;
    std::uint32_t keepFront = 0;
    std::uint32_t keepBack = 0;
    bool operator==(const ElementList&) const = default;
};
struct ValueList {
    std::vector<qe::zero::Value> values;
    std::uint32_t keepFront = 0;
    std::uint32_t keepBack = 0;
    bool operator==(const ValueList&) const = default;
};
using PropertyValue = std::variant<AttributeValue, ElementValue, ElementList, ValueList>;

struct PropertyState {
    std::uint32_t index = 0;  // the property's stored index in its class
    PropertyValue value;
};

// Recorded properties of one element on one side of a commit, by ascending index.
struct ElementState {
    std::vector<PropertyState> properties;
    // Null when the index is not recorded.
    const PropertyValue* find(std::uint32_t index) const noexcept;
};

// One element that a commit touched. A side without state means the element
// does not exist there: no `before` for a creation, no `after` for a destruction.
// A modification records on both sides only the properties whose value changed.
struct ElementChange {
    boost::uuids::uuid uuid{};
    qe::zero::meta::Class metaClass;
    std::optional<ElementState> before;
    std::optional<ElementState> after;
};

struct ChangeSet {
    std::vector<ElementChange> elements;
    // False when the commit cannot be undone: it gave an identity to an
    // element of another class, or it touched elements whose earlier state
    // the recorder never saw.
    bool reversible = true;

    bool empty() const noexcept { return elements.empty(); }
    // Null when the element is not part of the change set.
    const ElementChange* find(const boost::uuids::uuid& uuid) const noexcept;
};

enum class Side { Before, After };

// For elements about to be re-created, the elements that refer to them, each
// with the stored indices of the referring properties. A destruction leaves
// references without an opposite pointing at the dead object and records
// nothing for them; re-creation points them at the new object.
using ReferrerLookup = std::function<std::vector<std::pair<boost::uuids::uuid, std::vector<std::uint32_t>>>(
    const std::vector<boost::uuids::uuid>& recreated)>;

// Moves `model` to one side of `changes` in one transaction of the model:
// elements missing on that side are destroyed, elements missing now are
// created under their UUIDs (and `referrers`, when given, names who refers
// to them), and every recorded property takes its value.
// Properties are set through reflection (so the classes' setters run);
// collections are replaced exactly, order included, without opposite upkeep,
// since every end that the commit changed is itself recorded.
// Re-creation goes through the class's registered element factory
// ("NoSuchType" without one). On failure (a setter refuses, a referenced
// element is missing or of another class, which raises "qe0:messages"
// "InvalidValue") the transaction is rolled back and the model is as before;
// the exception passes on.
void applyChangeSet(const qe::zero::Model& model, const ChangeSet& changes, Side side,
                    const ReferrerLookup& referrers = {});

}  // namespace kes
