#pragma once
// Initial values and identities from the class system's values: a builder
// filled from a structure's fields, and a UUID from its text.
//
// The reserved field "MetaClass" names the class to build (its short name,
// in the declared class's package, or its qualified name); it must conform
// to the declared class. Without it the declared class is built. Every
// other field names a property of that class and is converted by the
// property's type.

#include <cstddef>
#include <memory>
#include <optional>

#include <boost/uuid/uuid.hpp>

#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"
#include "zy/Array.hpp"

namespace qe::zero::ji::detail {

inline constexpr const char* kMetaClassField = "MetaClass";

// A builder of the structure's class in `model` holding element `index`'s
// field values; null when that class is abstract (no builder). The array
// must be a 1x1 structure.
// Raises "qe0:messages": "InvalidValue" for another value, a "MetaClass"
// that names no class conforming to `metaClass`; "NoSuchProperty" (field,
// class) for a field that names no settable property; "CannotCastIncompatibleTypes"
// (the property's type) for a field value of the wrong kind.
std::unique_ptr<ModelElement::Builder> createBuilderFromStruct(const zyArray_tag& structure, std::size_t index,
                                                               const Model& model, const meta::Class& metaClass);
// The same from element `index` of a structure array of any size.
std::unique_ptr<ModelElement::Builder> createBuilderFromStructFirst(const zyArray_tag& structure, std::size_t index,
                                                                    const Model& model, const meta::Class& metaClass);

// The UUID of a char row (or UTF-16 text) of the form 8-4-4-4-12 hex digits,
// upper or lower case; nullopt for any other value.
std::optional<boost::uuids::uuid> extractUuid(const zyArray_tag& value);

}  // namespace qe::zero::ji::detail
