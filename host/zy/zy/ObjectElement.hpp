#pragma once
// Object arrays as the arrays know them: each element is an object of the
// class system, seen here only as an ObjectElement with a class name. The
// class system derives its objects from ObjectElement and builds and reads
// object arrays through the functions below; the arrays know nothing more
// of classes.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "zy/Array.hpp"

namespace zy {

class ObjectElement {
public:
    ObjectElement() = default;
    ObjectElement(const ObjectElement&) = delete;
    ObjectElement& operator=(const ObjectElement&) = delete;
    virtual ~ObjectElement() = default;

    // The qualified class name, as interned by the class system (the text
    // lives as long as the process).
    virtual const std::string& className() const noexcept = 0;
    // What a duplicate of the array holds in this element's place: a value
    // element gives a copy of its own, so that the duplicate is independent;
    // null (the default, a handle element) shares this element.
    virtual std::shared_ptr<const ObjectElement> duplicateValue() const { return nullptr; }
};

using ObjectElementRef = std::shared_ptr<const ObjectElement>;

struct ObjectPayload {
    // The array's class, which zyIsClass and zy::className report.
    std::string className;
    // One slot per element in column order; a null slot is an empty entry.
    std::vector<ObjectElementRef> elements;
    // The numeric array a builtin-based array (an enumeration's values) is
    // made from; it then may have no element objects.
    ArrayPtr underlying;
    // A heterogeneous array whose common class is not yet settled.
    bool heterogeneousUnsettled = false;
    // The class system's own record of className, set together with it (or
    // null); the arrays only keep it and copy it with the array.
    const void* classTag = nullptr;
};

// An object array of `dims` (at least two; trailing 1s beyond the second are
// dropped). Throws std::invalid_argument unless the payload gives every
// element: one slot each, or an underlying array of as many elements.
ArrayPtr makeObjectArray(std::vector<std::size_t> dims, ObjectPayload payload);
// The payload of an object array; null for any other array.
ObjectPayload* objectPayload(zyArray_tag* array) noexcept;
const ObjectPayload* objectPayload(const zyArray_tag* array) noexcept;

}  // namespace zy
