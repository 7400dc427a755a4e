#pragma once
// Element handles through the class system. An element has at most one
// object: it is announced under the class-system name of its most-derived
// meta-class, and the object holds a ModelElement handle on it, the
// element's one reference from the class system. Reading an object back
// takes that handle under the class asked for (or a subclass) and narrows it
// with handle_cast.

#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include "ozal/Object.hpp"
#include "ozal/Property.hpp"
#include "qe0/Collections.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "zy/Array.hpp"

namespace qe::zero::ji {

// A generated element handle class: a ModelElement with its meta-class.
template <class C>
concept ElementHandle = std::derived_from<C, ModelElement> && requires {
    { C::metaClass() } -> std::convertible_to<meta::Class>;
};

// The class-system name of C's meta-class, computed once.
template <ElementHandle C>
ozal::ClassName classNameOf() {
    static const ozal::ClassName name = classNameOf(C::metaClass());
    return name;
}

// The element the object holds when it is of `cls` or a subclass; an empty
// handle when it holds none there, or when the element was destroyed.
ModelElement elementOf(const ozal::Object& object, ozal::ClassName cls);
// The same, as the object's own handle (it lives as long as the object); null
// where elementOf gives an empty handle.
const ModelElement* heldElement(const ozal::Object& object, ozal::ClassName cls);

// The element's one object; the element must not be empty.
ozal::ObjectRef announceElement(const ModelElement& element);

// Binds a new element to the object the environment made for its
// constructor (element 0 of `underConstruction`), in the same form as
// announceElement. The element must not be empty nor bound already.
void bindConstructed(const ModelElement& element, const zyArray_tag& underConstruction);

// The 1x1 array of the element's object, or an empty object array of
// `declared` for an empty handle.
zy::ArrayPtr elementToArray(const ModelElement& element, ozal::ClassName declared);
// An empty list gives an empty array of `declared`; otherwise a 1xN row of
// the elements' objects (an empty handle leaves its slot empty), of their
// nearest common class.
zy::ArrayPtr elementsToArray(const std::vector<ModelElement>& elements, ozal::ClassName declared);

// The element of element 0 of the array under `declared`: an empty array
// gives an empty handle; a destroyed element raises "Quillon:class"
// "InvalidHandle"; anything that is not an object of `declared` or a subclass
// raises "qe0:messages" "CannotCastIncompatibleTypes" (`declared`).
ModelElement elementFromArray(const zyArray_tag& array, ozal::ClassName declared);
// Every element of the array in column order, each read as above.
std::vector<ModelElement> elementsFromArray(const zyArray_tag& array, ozal::ClassName declared);

// The element the object holds under C (or a subclass), read in place: no
// handle counted. Raises "InvalidHandle" where SelfOf<C> gives an empty handle.
template <ElementHandle C>
const typename C::Impl& heldImpl(const ozal::Object& object) {
    const ModelElement* element = heldElement(object, classNameOf<C>());
    if (element == nullptr || !elementConformsTo(*element, C::metaClass())) ozal::factory::impl::raiseInvalidHandle();
    return *static_cast<const typename C::Impl*>(element->impl());
}

template <ElementHandle C>
C extract(const zyArray_tag& array) {
    return handle_cast<C>(elementFromArray(array, classNameOf<C>()));
}

// Enumeration types: the generated binding supplies, for each enumeration E,
//   static const char* className();    // "pkg.E", its class-system class
//   static meta::Enum metaEnum();      // the schema enumeration
template <class E>
struct EnumTraits;

template <class E>
concept BoundEnum = std::is_enum_v<E> && requires {
    { EnumTraits<E>::className() } -> std::convertible_to<const char*>;
    { EnumTraits<E>::metaEnum() } -> std::convertible_to<meta::Enum>;
};

// The 1x1 object of the enumeration class holding `value`.
zy::ArrayPtr enumToArray(ozal::ClassName cls, std::int32_t value);
// The number an enumeration input stands for: an empty array gives the
// enumeration's first literal; text goes through the class system's
// conversion from "any" to the class; an object of the class gives its
// number. Any other kind or class raises "CannotCastIncompatibleTypes"
// (the class name), a number that no literal carries "InvalidValue".
std::int32_t enumFromArray(const zyArray_tag& array, ozal::ClassName cls, const meta::Enum& type);
// The number of element 0 of an object of the class; nullopt for any other value.
std::optional<std::int32_t> enumNumberOf(const zyArray_tag& array, ozal::ClassName cls) noexcept;

}  // namespace qe::zero::ji

namespace ozal::factory {

// The accessors' self of an element class: the element, or an empty handle
// (refused by validateSelfPointer) when the object holds none or it was destroyed.
template <qe::zero::ji::ElementHandle C>
struct SelfOf<C> {
    static C get(const Object& object) {
        const qe::zero::ModelElement* element = qe::zero::ji::heldElement(object, qe::zero::ji::classNameOf<C>());
        return element == nullptr ? C() : qe::zero::handle_cast<C>(*element);
    }
};

template <qe::zero::ji::ElementHandle C>
struct Marshal<C> {
    static const std::string& typeWord() { return qe::zero::ji::classNameOf<C>().text(); }
    static zy::ArrayPtr toArray(const C& element) {
        return qe::zero::ji::elementToArray(element, qe::zero::ji::classNameOf<C>());
    }
    static C fromArray(const zyArray_tag& array) { return qe::zero::ji::extract<C>(array); }
};

template <qe::zero::ji::ElementHandle C>
struct Marshal<std::vector<C>> {
    static const std::string& typeWord() { return qe::zero::ji::classNameOf<C>().text(); }
    static zy::ArrayPtr toArray(const std::vector<C>& elements) {
        return qe::zero::ji::elementsToArray(std::vector<qe::zero::ModelElement>(elements.begin(), elements.end()),
                                             qe::zero::ji::classNameOf<C>());
    }
    static std::vector<C> fromArray(const zyArray_tag& array) {
        std::vector<C> result;
        for (const qe::zero::ModelElement& e : qe::zero::ji::elementsFromArray(array, qe::zero::ji::classNameOf<C>()))
            result.push_back(qe::zero::handle_cast<C>(e));
        return result;
    }
};

// A collection, as a getter gives it (by reference): its object, of its
// kind's class. The type word is the declared one: "qe.zero.Set" for element
// collections, "qe.zero.PrimitiveSet" for value collections.
template <class T>
requires std::is_reference_v<T> && std::derived_from<std::remove_cvref_t<T>, qe::zero::AbstractOwnedCollection>
struct Marshal<T> {
    static const char* typeWord() noexcept {
        return std::derived_from<std::remove_cvref_t<T>, qe::zero::AbstractElementCollection>
                   ? qe::zero::ji::kSetClass
                   : qe::zero::ji::kPrimitiveSetClass;
    }
    static zy::ArrayPtr toArray(const qe::zero::AbstractOwnedCollection& collection) {
        return qe::zero::ji::toArray(collection);
    }
};

template <qe::zero::ji::BoundEnum E>
struct Marshal<E> {
    static const char* typeWord() noexcept { return qe::zero::ji::EnumTraits<E>::className(); }
    static ozal::ClassName name() {
        static const ozal::ClassName n = ozal::ClassName::intern(qe::zero::ji::EnumTraits<E>::className());
        return n;
    }
    static zy::ArrayPtr toArray(E value) { return qe::zero::ji::enumToArray(name(), static_cast<std::int32_t>(value)); }
    static E fromArray(const zyArray_tag& array) {
        return static_cast<E>(qe::zero::ji::enumFromArray(array, name(), qe::zero::ji::EnumTraits<E>::metaEnum()));
    }
};

}  // namespace ozal::factory
