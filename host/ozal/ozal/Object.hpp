#pragma once
// An object of the class system: an element of an object array that stands
// for one native value under a class. A bound object also carries the
// identity of its native (the element's implementation); the binding ends
// when the object does.

#include <any>
#include <memory>
#include <string>

#include "ozal/Names.hpp"
#include "zy/ObjectElement.hpp"

namespace ozal {

class COSClassInfo;
namespace detail {
struct BindingTable;
}

class Object final : public zy::ObjectElement {
public:
    // An unbound object; its class's descriptor, when the class is known,
    // gets the object's release.
    Object(ClassName className, std::any native);
    Object(ClassName className, std::any native, const COSClassInfo* descriptor);
    ~Object() override;

    const std::string& className() const noexcept override { return m_className.text(); }
    // An unbound object of a value class gives a copy holding a copy of its
    // native value; any other object is shared by a duplicate.
    zy::ObjectElementRef duplicateValue() const override;
    ClassName getClassName() const noexcept { return m_className; }
    const std::any& getNative() const noexcept { return m_native; }
    // The native value when it is a T; null otherwise.
    template <class T>
    const T* nativeAs() const noexcept {
        return std::any_cast<T>(&m_native);
    }
    // The native value when the object's class is `cls` or has it among its
    // superclasses; null otherwise. A class without a record matches only
    // its own name.
    const std::any* nativeFor(ClassName cls) const;
    template <class T>
    const T* nativeAs(ClassName cls) const {
        const std::any* native = nativeFor(cls);
        return native == nullptr ? nullptr : std::any_cast<T>(native);
    }

    // The identity the object was bound under; null for a value object.
    const void* identity() const noexcept { return m_identity; }
    // Whether a registry still gives this object for its identity.
    bool isBound() const;
    // Ends the binding when it is still this object's; nothing otherwise.
    void unbind() const noexcept;

private:
    friend class BindingRegistry;

    ClassName m_className;
    // Set once, while the object is not yet shared: at binding time, or on
    // the object under construction.
    mutable std::any m_native;
    mutable const void* m_identity = nullptr;
    mutable std::shared_ptr<detail::BindingTable> m_table;
    const COSClassInfo* m_descriptor;
};

using ObjectRef = std::shared_ptr<const Object>;
// The object as the class system's callers name it.
using COSInterface = Object;

}  // namespace ozal
