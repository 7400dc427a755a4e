#pragma once
// Object identity. A native value (an element, by its implementation) has at
// most one live object: while any holder keeps the object, announcing the
// identity again gives that same object; when the last holder lets go, the
// binding ends and the native value the object held is released. Lookups
// go by identity alone, with no scan. The registry may be used from several
// threads.

#include <any>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ozal/Names.hpp"
#include "ozal/Object.hpp"

namespace ozal {

namespace detail {
struct BindingTable {
    struct Entry {
        const Object* object;  // compared on release, so a successor's entry survives
        std::weak_ptr<const Object> live;
    };
    std::mutex mutex;
    std::unordered_map<const void*, Entry> entries;
};
}  // namespace detail

class BindingRegistry {
public:
    // The process-wide registry.
    static BindingRegistry& getInstance();

    BindingRegistry();
    BindingRegistry(const BindingRegistry&) = delete;
    BindingRegistry& operator=(const BindingRegistry&) = delete;

    // The live object of `identity`. Without one, a new object of `className`
    // holding `native` is bound and `isNew` is set (the caller then counts
    // the binding's hold on the native); `native` is unused otherwise, and
    // an existing object keeps its class. An empty class name or a null
    // identity throws std::invalid_argument.
    ObjectRef announce(const void* identity, ClassName className, std::any native, bool& isNew);
    // Binds `native` to the object the environment made for a constructor.
    // Throws std::invalid_argument when the object is not of `className` (or
    // a subclass) and std::logic_error when the identity is bound already.
    void announceForConstructor(const void* identity, ClassName className, const ObjectRef& object, std::any native);
    // A value object holding `native`, bound to nothing.
    ObjectRef announceWithoutStoring(ClassName className, std::any native);
    // Binds `native` to `instance`, which then stands for `identity`; an
    // object bound to it before loses the binding.
    void hijack(const void* identity, ClassName className, const ObjectRef& instance, std::any native);
    // Forgets the identity's binding; true when there was one. The object,
    // if still held, lives on unbound.
    bool remove(const void* identity);
    // The same, for a native that is going away.
    void retract(const void* identity) noexcept;
    // The live object of `identity`; null when none.
    ObjectRef find(const void* identity) const;
    // The number of live bindings.
    std::size_t size() const;

    // The forms the data model calls. getBoundObject is announce, with
    // `created` optional; findBoundObject answers only when the live object
    // is of `className` or a subclass.
    ObjectRef getBoundObject(const void* identity, ClassName className, std::any native, bool* created = nullptr);
    ObjectRef findBoundObject(const void* identity, ClassName className) const;

private:
    // Binds `instance`; an identity bound already is taken over or refused.
    void bindInstance(const void* identity, ClassName className, const ObjectRef& instance, std::any native,
                      bool takeOver, const char* caller);

    // Bound objects share the table, so it outlives the registry while they live.
    std::shared_ptr<detail::BindingTable> m_table;
};

namespace factory::basic {
using ozal::BindingRegistry;
}  // namespace factory::basic

namespace factory::full {
// A native that knows its class-system class and is bound by its own
// address (as a Wrappable): its end retracts it from the process-wide registry.
class Wrappable {
public:
    Wrappable() = default;
    Wrappable(const Wrappable&) = default;
    Wrappable& operator=(const Wrappable&) = default;
    virtual ~Wrappable() { BindingRegistry::getInstance().retract(static_cast<const Wrappable*>(this)); }
    virtual std::string getFullyQualifiedOzalTypeName() const = 0;
};
}  // namespace factory::full

}  // namespace ozal
