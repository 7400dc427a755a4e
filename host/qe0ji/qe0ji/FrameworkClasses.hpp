#pragma once
// The framework's own classes as the class system sees them, in the
// package "qe.zero": the root of every element class, the model, the
// meta-class and the collection classes. Their objects hold:
//   "qe.zero.ModelElement" and its subclasses: a ModelElement handle (the
//     element's one reference from the class system), bound by the element's
//     implementation;
//   "qe.zero.meta.Class": the meta-class as a ModelElement handle too (a
//     meta-class is an element of the meta registry's model);
//   "qe.zero.Model": a Model handle, bound by the model's implementation;
//   the collection classes: a CollectionHandle, bound by the collection.

#include "ozal/Names.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"
#include "zy/Array.hpp"

namespace qe::zero {
class AbstractOwnedCollection;
}

namespace qe::zero::ji {

inline constexpr const char* kModelElementClass = "qe.zero.ModelElement";
inline constexpr const char* kModelClass = "qe.zero.Model";
inline constexpr const char* kMetaClassClass = "qe.zero.meta.Class";
inline constexpr const char* kSetClass = "qe.zero.Set";
inline constexpr const char* kSequenceClass = "qe.zero.Sequence";
inline constexpr const char* kMapClass = "qe.zero.Map";
inline constexpr const char* kMultimapClass = "qe.zero.Multimap";
inline constexpr const char* kPrimitiveSetClass = "qe.zero.PrimitiveSet";
inline constexpr const char* kPrimitiveSequenceClass = "qe.zero.PrimitiveSequence";
inline constexpr const char* kPrimitiveAssociativeClass = "qe.zero.PrimitiveAssociativeCollection";

// Registers the package "qe.zero" and its classes; once per process, later
// calls do nothing.
void registerFrameworkClasses();

// The native of a collection object: the collection and a reference on its
// owner, which keeps the collection alive.
struct CollectionHandle {
    ModelElement owner;
    const AbstractOwnedCollection* collection = nullptr;
};

// The class-system name of a meta-class: its qualified name, interned.
ozal::ClassName classNameOf(const meta::Class& metaClass);

// The 1x1 "qe.zero.Model" object of the model (an empty model gives an
// empty "qe.zero.Model" array).
zy::ArrayPtr toArray(const Model& model);
// The model of element 0 when it is a "qe.zero.Model" object; an empty
// handle for any other value.
Model extractModel(const zyArray_tag& array);

// The 1x1 "qe.zero.meta.Class" object of the meta-class (empty array for an
// empty handle), and back (an empty handle for any other value).
zy::ArrayPtr toArray(const meta::Class& metaClass);
meta::Class extractMetaClass(const zyArray_tag& array);

// The 1x1 object of the collection, under its kind's class: element
// collections "qe.zero.Sequence", "qe.zero.Map", "qe.zero.Multimap" or
// "qe.zero.Set"; value collections "qe.zero.PrimitiveSequence",
// "qe.zero.PrimitiveAssociativeCollection" or "qe.zero.PrimitiveSet".
zy::ArrayPtr toArray(const AbstractOwnedCollection& collection);
// The class name toArray gives the collection.
const char* collectionClassOf(const AbstractOwnedCollection& collection) noexcept;
// The collection of element 0 when it is a collection object; null otherwise.
const AbstractOwnedCollection* extractCollection(const zyArray_tag& array);

}  // namespace qe::zero::ji
