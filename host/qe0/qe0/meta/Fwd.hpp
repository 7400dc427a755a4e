#pragma once
// Counted handles on meta-objects. Each meta-object (package, type, property,
// operation, argument, enumeration literal) is an element of the meta
// registry's model; a handle holds one reference on its implementation.
// Handles are cheap and safe when empty: an empty handle, or one whose
// meta-object was destroyed, tests false; comparing handles compares identity.
// The implementations (X::Impl) are defined in "qe0/meta/Meta.hpp".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include <boost/uuid/uuid.hpp>

namespace qe::zero {
class ModelElement;
class Model;
}  // namespace qe::zero

namespace qe::zero::meta {

class Object {
public:
    class Impl;
    Object() noexcept = default;
    explicit Object(Impl* impl) noexcept;  // takes a reference; null gives an empty handle
    // Copies, moves and destruction are inline, so that an empty handle
    // (most that values carry, and any moved from) costs no call.
    Object(const Object& other) noexcept : m_impl(other.m_impl) {
        if (m_impl) addRef();
    }
    Object(Object&& other) noexcept : m_impl(other.m_impl) { other.m_impl = nullptr; }
    Object& operator=(const Object& other) noexcept;
    Object& operator=(Object&& other) noexcept;
    ~Object() {
        if (m_impl) reset();
    }

    // True when the handle holds a meta-object that has not been destroyed.
    explicit operator bool() const noexcept;
    // The implementation, or null for an empty handle.
    Impl* impl() const noexcept { return m_impl; }
    Impl* operator->() const noexcept { return m_impl; }
    // The meta-object as a framework element (empty for an empty handle).
    ModelElement toElement() const;
    void reset() noexcept;

    friend bool operator==(const Object& a, const Object& b) noexcept { return a.m_impl == b.m_impl; }

protected:
    Impl* m_impl = nullptr;

private:
    void addRef() const noexcept;  // of the held meta-object
};

class Class;

// Each handle kind narrows impl() to its own implementation class. cast()
// gives an empty handle when the meta-object is of another kind; fromElement
// does the same for a framework element. metaClass() is the framework's
// meta-class of that kind of meta-object ("qe.zero.meta.Class", ...).
#define QE0_META_DECLARE_HANDLE(Name, Base, ...)                          \
    class Name : public Base {                                            \
    public:                                                               \
        class Impl;                                                       \
        __VA_ARGS__                                                       \
        Name() noexcept = default;                                        \
        explicit Name(Impl* impl) noexcept;                               \
        Impl* impl() const noexcept;                                      \
        Impl* operator->() const noexcept { return impl(); }              \
        static Name cast(const Object& object) noexcept;                  \
        static Name fromElement(const ::qe::zero::ModelElement& element); \
        static Class metaClass();                                         \
    };

// Package::create makes a package element in `model` (the nil UUID gives a
// fresh identity), inside the model's open transaction.
QE0_META_DECLARE_HANDLE(Package, Object,
                        static Package create(const ::qe::zero::Model& model, const boost::uuids::uuid& uuid);)
QE0_META_DECLARE_HANDLE(Type, Object)
QE0_META_DECLARE_HANDLE(PrimitiveType, Type)
QE0_META_DECLARE_HANDLE(Enum, Type)
// A type that declares properties: a class or a datatype.
QE0_META_DECLARE_HANDLE(StructuredType, Type)
QE0_META_DECLARE_HANDLE(Class, StructuredType)
QE0_META_DECLARE_HANDLE(DataType, StructuredType)
QE0_META_DECLARE_HANDLE(EnumLiteral, Object)
// An element with a type and bounds: a property, an operation (its result) or an argument.
QE0_META_DECLARE_HANDLE(TypedElement, Object)
QE0_META_DECLARE_HANDLE(Property, TypedElement)
QE0_META_DECLARE_HANDLE(Operation, TypedElement)
QE0_META_DECLARE_HANDLE(Argument, TypedElement)

#undef QE0_META_DECLARE_HANDLE

// The upper bound of an unbounded collection.
inline constexpr std::uint32_t kUnlimited = 4294967295u;

enum class TypeKind { Class, DataType, Enumeration, Primitive };

}  // namespace qe::zero::meta

template <class T>
requires std::is_base_of_v<qe::zero::meta::Object, T>
struct std::hash<T> {
    std::size_t operator()(const T& o) const noexcept { return std::hash<const void*>()(o.impl()); }
};
