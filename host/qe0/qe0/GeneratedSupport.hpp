#pragma once
// What element classes written from a schema table share, so that each
// generated source holds only its class's own dispatch: transactions, proxy and
// read-only refusals, typed reflection values, proxy resolution of single
// fields, the comparisons of undo records, children of builders and the type
// factories. A table's own support header brings these into its namespace.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <boost/uuid/uuid.hpp>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::generated {

// "CannotModifyProxy" when the element stands for an unresolved reference.
inline void refuseProxy(const qe::zero::ModelElement::Impl& element) {
    if (element.isProxy()) qe::zero::reportException<qe0::messages::CannotModifyProxy>();
}

// "InvalidValue" for an enumeration value that no literal of `type` carries:
// such a value could be neither written to a file nor shown by name.
template <class E>
void refuseNonLiteral(E value, const qe::zero::meta::Enum& type) {
    if (!type->hasLiteralValue(static_cast<std::int32_t>(value)))
        qe::zero::reportException<qe0::messages::InvalidValue>();
}

// "ValueTooLarge" (the element's entry, the property's qualified name, the
// limit) for a text longer than a saved value can hold: what a setter took
// no save could write. The entry is the nearest named element from the
// element up through its containers (its UUID when none is named).
[[noreturn]] void refuseTooLarge(const qe::zero::ModelElement::Impl& element, const qe::zero::meta::Property& property);
// The same for a builder's value, naming the class the builder makes.
[[noreturn]] void refuseTooLarge(const qe::zero::meta::Class& type, const qe::zero::meta::Property& property);
template <class Owner, class S>
void refuseOversizedText(const Owner& owner, const S& value, const qe::zero::meta::Property& property) {
    if (!qe::zero::io::fitsInValue(value)) refuseTooLarge(owner, property);
}

// "CannotSetReadOnlyProperty" with the property's qualified name.
[[noreturn]] void refuseReadOnly(const qe::zero::meta::Property& property);

// A transaction (generated flag false) on the element's model; "ModelDestroyed"
// once the model is gone.
qe::zero::Transaction beginTransaction(const qe::zero::ModelElement::Impl& element);

// While a reader fills the model, keyed element maps leave their proxies alone.
bool isLoading(const qe::zero::ModelElement::Impl& element);

// Reflection tags under which single fields and collections are read raw.
inline bool isRawTag(qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) {
    return tag == qe::zero::ModelElement::Impl::NO_PROXY_RESOLVE || tag == qe::zero::ModelElement::Impl::IN_MEMORY_ONLY;
}

// Whether T is the value type of a datatype (no primitive, enumeration or element handle).
template <class T>
constexpr bool isDatatype() {
    return qe::zero::detail::primitiveKindOf<T>() == qe::zero::ValueKind::Empty && !std::is_enum_v<T> &&
           !std::is_base_of_v<qe::zero::ModelElement, T>;
}

// A reflection value after the type test for the property's type; a value
// without payload reads as false, 0, empty text or the empty handle. Texts
// are read in place (the caller copies what it keeps). T is the property's
// own type: a value of the primitive kind T is kept as is of that type, and
// an element is tested against T's class as it is read, so only values of
// other kinds need the type looked up and tested (this runs for every
// attribute and contained element a document sets). A literal value of the
// property's own enumeration passes that test too.
template <class T>
decltype(auto) readValue(const qe::zero::Value& value, const qe::zero::meta::Property& property) {
    constexpr bool typedElement =
        std::is_base_of_v<qe::zero::ModelElement, T> && !std::is_same_v<T, qe::zero::ModelElement>;
    constexpr qe::zero::ValueKind kind = typedElement        ? qe::zero::ValueKind::Element
                                         : std::is_enum_v<T> ? qe::zero::ValueKind::Enum
                                                             : qe::zero::detail::primitiveKindOf<T>();
    const bool ownKind = kind != qe::zero::ValueKind::Empty && value.kind() == kind;
    if (!ownKind || (kind == qe::zero::ValueKind::Enum && value.getStoredType() != property->getType()))
        value.checkCompatible(property->getType());
    if constexpr (std::is_same_v<T, std::u16string>) return value.getText16();
    else if constexpr (std::is_same_v<T, std::string>) return value.getText8();
    else if constexpr (isDatatype<T>()) return value.hasPayload() ? T(value.template getDatatype<T>()) : T();
    else return value.template getValue<T>();
}

// An element value typed by the element's own class, or an empty one typed by `type`.
qe::zero::Value elementValue(const qe::zero::ModelElement& element, const qe::zero::meta::Class& type);

// An attribute as a value of its type: enumerations as literal values of `type`.
template <class T>
qe::zero::Value attributeValue(const T& value, const qe::zero::meta::Enum& type = {}) {
    if constexpr (std::is_enum_v<T>) {
        return qe::zero::Value::createEnumValue(type, static_cast<std::int32_t>(value));
    } else {
        return qe::zero::Value::createPrimitiveValue(value);
    }
}

// The first steps of a single element getter: an empty field, or one whose
// element was invalidated in this model, is answered as it is; an invalidated
// element of another model is dropped. True when the field holds a valid proxy
// that the getter should try to resolve.
template <class H>
bool holdsProxy(const qe::zero::ModelElement::Impl& self, H& field) {
    if (field.isNull()) return false;
    const qe::zero::ModelElement::Impl& held = *field.impl();
    if (!held.isValid()) {
        if (held.getModelImpl() != self.getModelImpl()) field = H();
        return false;
    }
    return held.isProxy();
}

// A resolution answer that may replace a held proxy.
inline bool isResolved(const qe::zero::ModelElement& element) { return element && !element->isProxy(); }

// Whether `value` may replace the proxy held in `field` without notification
// (reflection writes under a raw tag, while a reader resolves references).
template <class H>
bool replacesProxy(const H& value, const H& field) {
    return isResolved(value) && !field.isNull() && field.impl()->isProxy();
}

// Undo records: a recorded collection still equals the current one when none
// was recorded and the current one is empty, or when both hold exactly the
// same one element. Larger collections always count as changed.
bool unchangedCollection(const qe::zero::AbstractElementCollection* recorded,
                         const qe::zero::AbstractElementCollection& current);
// The same for keyed maps, which also compare the key of the one element.
template <class K, class T>
bool unchangedMap(const qe::zero::AbstractElementCollection* recorded, const qe::zero::ElementMap<K, T>& current) {
    if (!unchangedCollection(recorded, current)) return false;
    if (!recorded || current.empty()) return true;
    return static_cast<const qe::zero::ElementMap<K, T>*>(recorded)->keys() == current.keys();
}
// A detached copy of an element collection for an undo record; none when it is empty.
template <class C>
std::unique_ptr<qe::zero::AbstractElementCollection> recordCollection(const C& current) {
    return current.recordContent();
}

// A child created from an owned nested builder within the enclosing builder's creation.
qe::zero::ModelElement createChild(qe::zero::ModelElement::Builder& enclosing, qe::zero::ModelElement::Builder& child);
// Whether a nested builder may serve the property: present, and of a class
// that conforms to the property's type.
bool acceptsChild(const std::unique_ptr<qe::zero::ModelElement::Builder>& child,
                  const qe::zero::meta::Property& property);

// ---- type factories: registered with the meta registry for each type ----

template <class T>
qe::zero::AbstractOwnedCollection* makeElementCollection(const qe::zero::ModelElement& owner,
                                                         const qe::zero::meta::Property& property) {
    if (property->isOrdered()) return new qe::zero::ElementSequence<T>(owner.impl(), property, property->isUnique());
    return new qe::zero::UnorderedElementSet<T>(owner.impl(), property);
}

// Values of a datatype or an enumeration: an ordered property that allows
// duplicates gets a sequence, any other one a set (which keeps its order).
template <class V>
qe::zero::AbstractOwnedCollection* makeValueCollection(const qe::zero::ModelElement& owner,
                                                       const qe::zero::meta::Property& property) {
    if (property->isOrdered() && !property->isUnique())
        return new qe::zero::PrimitiveSequence<V>(owner.impl(), property);
    return new qe::zero::PrimitiveSet<V>(owner.impl(), property);
}

template <class B>
std::unique_ptr<qe::zero::ModelElement::Builder> makeBuilder(const qe::zero::Model& model) {
    return std::make_unique<B>(model);
}

template <class T>
qe::zero::ModelElement::Impl* makeElement(const qe::zero::Model& model, const boost::uuids::uuid& uuid) {
    return new typename T::Impl(model, uuid);
}

}  // namespace qe::zero::generated
