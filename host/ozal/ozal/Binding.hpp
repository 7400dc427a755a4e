#pragma once
// The class system's bindings: the object of the numeric environment that
// stands for a native object under a class. While an object is alive (some
// holder keeps a shared copy), asking again for the same native object and
// class gives that same object; once the last copy is gone, the binding ends
// and the native value it held is released.

#include <any>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace ozal {

// A qualified class name interned by the class system: equal texts give equal
// handles, and handles compare by identity. The empty handle names no class.
class ClassName {
public:
    ClassName() noexcept = default;
    // The handle of `qualifiedName`; an empty text gives the empty handle.
    static ClassName intern(std::string_view qualifiedName);

    // The text; empty for the empty handle.
    const std::string& text() const noexcept;
    bool isEmpty() const noexcept { return m_text == nullptr; }

    friend bool operator==(ClassName a, ClassName b) noexcept { return a.m_text == b.m_text; }
    friend bool operator<(ClassName a, ClassName b) noexcept { return std::less<const std::string*>()(a.m_text, b.m_text); }

private:
    explicit ClassName(const std::string* text) noexcept : m_text(text) {}
    const std::string* m_text = nullptr;
};

// An object of the class system: its class and the native value it wraps.
class Object {
public:
    Object(ClassName className, std::any native) : m_className(className), m_native(std::move(native)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ClassName getClassName() const noexcept { return m_className; }
    const std::any& getNative() const noexcept { return m_native; }
    // The native value when it is a T; null otherwise.
    template <class T>
    const T* nativeAs() const noexcept {
        return std::any_cast<T>(&m_native);
    }

private:
    ClassName m_className;
    std::any m_native;
};

using ObjectRef = std::shared_ptr<const Object>;

class BindingRegistry {
public:
    // The process-wide registry.
    static BindingRegistry& getInstance();

    BindingRegistry() = default;
    BindingRegistry(const BindingRegistry&) = delete;
    BindingRegistry& operator=(const BindingRegistry&) = delete;

    // The live object bound to `identity` under `className`. Without one, a new
    // object holding `native` is bound (so whatever `native` counts is held
    // once more for the binding) and `created`, when given, is set to true;
    // `native` is ignored for an existing binding. An empty class name throws
    // std::invalid_argument.
    ObjectRef getBoundObject(const void* identity, ClassName className, std::any native, bool* created = nullptr);
    // The live object bound to `identity` under `className`; null when none.
    ObjectRef findBoundObject(const void* identity, ClassName className) const;
    // The number of live bindings.
    std::size_t size() const;

private:
    using Key = std::pair<const void*, ClassName>;
    // Drops the entries whose objects are gone.
    void prune() const;

    mutable std::mutex m_mutex;
    mutable std::map<Key, std::weak_ptr<const Object>> m_bindings;
};

}  // namespace ozal
