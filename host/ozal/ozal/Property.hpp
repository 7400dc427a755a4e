#pragma once
// Properties of the class system: a name, an attribute word, a getter and
// an optional setter. The adapters convert between arrays and native values
// through Marshal<T> and find the native self through SelfOf<C>; modules
// specialise both for their own types.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ozal/Method.hpp"
#include "ozal/Object.hpp"
#include "zy/Array.hpp"

namespace ozal::factory {

// Marshal<T>: typeWord(), toArray(const T&) -> zy::ArrayPtr,
// fromArray(const zyArray_tag&) -> T. The readers refuse a value of another
// kind, shape or range with "qe0:messages" "InvalidValue"; nothing is
// truncated.
template <class T>
struct Marshal;

template <>
struct Marshal<std::u16string> {
    static const char* typeWord() noexcept { return "OzalFactoryString scalar"; }
    static zy::ArrayPtr toArray(const std::u16string& value);
    static zy::ArrayPtr toArray(std::u16string&& value);
    static std::u16string fromArray(const zyArray_tag& array);
};
template <>
struct Marshal<std::string> {
    static const char* typeWord() noexcept { return "char"; }
    static zy::ArrayPtr toArray(const std::string& value);
    static std::string fromArray(const zyArray_tag& array);
};
template <>
struct Marshal<bool> {
    static const char* typeWord() noexcept { return "logical scalar"; }
    static zy::ArrayPtr toArray(bool value);
    static bool fromArray(const zyArray_tag& array);
};
template <>
struct Marshal<std::uint32_t> {
    static const char* typeWord() noexcept { return "uint32 scalar"; }
    static zy::ArrayPtr toArray(std::uint32_t value);
    static std::uint32_t fromArray(const zyArray_tag& array);
};
template <>
struct Marshal<std::int32_t> {
    static const char* typeWord() noexcept { return "int32 scalar"; }
    static zy::ArrayPtr toArray(std::int32_t value);
    static std::int32_t fromArray(const zyArray_tag& array);
};

// One class-system array handed to a native member as it is.
class zyArrayProxy {
public:
    explicit zyArrayProxy(const zyArray_tag& array) noexcept : m_array(&array) {}
    const zyArray_tag& get() const noexcept { return *m_array; }

private:
    const zyArray_tag* m_array;
};

// The UTF-16 text of a char array; anything else raises "InvalidValue".
std::u16string extractString(const zyArray_tag& array);

struct UnicodeStringPolicy {};
template <class Policy>
struct Marshaler;
template <>
struct Marshaler<UnicodeStringPolicy> {
    // Reads a value declared "OzalFactoryString scalar" as text.
    template <class T>
    struct FromM {
        explicit FromM(const zyArray_tag& array) : value(extractString(array)) {}
        operator const T&() const noexcept { return value; }
        T value;
    };
};

// SelfOf<C>::get(object) gives what the accessors take as self: by default
// a pointer to the object's native C (null when it holds none).
template <class C>
struct SelfOf {
    static const C* get(const Object& object) noexcept { return object.nativeAs<C>(); }
};

namespace impl {

template <class C>
const C& selfRef(const C* self) noexcept {
    return *self;
}
template <class C>
const C& selfRef(const C& self) noexcept {
    return self;
}

class Getter {
public:
    virtual ~Getter() = default;
    virtual std::string typeWord() const = 0;
    virtual zy::ArrayPtr get(const Object& object) const = 0;
};
class Setter {
public:
    virtual ~Setter() = default;
    virtual std::string typeWord() const = 0;
    virtual void set(const Object& object, const zyArray_tag& value) const = 0;
};

template <class T, class C>
class AdaptedClassGetter : public Getter {
public:
    using Accessor = T (*)(const C&);
    explicit AdaptedClassGetter(Accessor accessor) : m_accessor(accessor) {}
    std::string typeWord() const override { return Marshal<T>::typeWord(); }
    zy::ArrayPtr get(const Object& object) const override {
        const auto self = SelfOf<C>::get(object);
        validateSelfPointer(self);
        return Marshal<T>::toArray(m_accessor(selfRef<C>(self)));
    }

private:
    Accessor m_accessor;
};

template <class T, class C>
class AdaptedClassSetter : public Setter {
public:
    using Accessor = void (*)(const C&, T);
    explicit AdaptedClassSetter(Accessor accessor) : m_accessor(accessor) {}
    std::string typeWord() const override { return Marshal<T>::typeWord(); }
    void set(const Object& object, const zyArray_tag& value) const override {
        const auto self = SelfOf<C>::get(object);
        validateSelfPointer(self);
        m_accessor(selfRef<C>(self), Marshal<T>::fromArray(value));
    }

private:
    Accessor m_accessor;
};

class PropertyImplBase {
public:
    PropertyImplBase(std::string name, std::uint32_t attributes, std::string description)
        : m_name(std::move(name)), m_attributes(attributes), m_description(std::move(description)) {}
    PropertyImplBase(const PropertyImplBase&) = delete;
    PropertyImplBase& operator=(const PropertyImplBase&) = delete;
    virtual ~PropertyImplBase() = default;

    const std::string& name() const noexcept { return m_name; }
    // 2048 hides the property.
    std::uint32_t attributes() const noexcept { return m_attributes; }
    const std::string& description() const noexcept { return m_description; }

    virtual std::string typeWord() const = 0;
    virtual bool hasSetter() const = 0;
    virtual zy::ArrayPtr get(const Object& object) const = 0;
    // Only called when hasSetter().
    virtual void set(const Object& object, const zyArray_tag& value) const = 0;

private:
    std::string m_name;
    std::uint32_t m_attributes;
    std::string m_description;
};

class PropertyImpl : public PropertyImplBase {
public:
    // A get-only property without a setter.
    PropertyImpl(std::string name, std::uint32_t attributes, std::string description, std::unique_ptr<Getter> getter,
                 std::unique_ptr<Setter> setter = nullptr)
        : PropertyImplBase(std::move(name), attributes, std::move(description)),
          m_getter(std::move(getter)),
          m_setter(std::move(setter)) {}

    std::string typeWord() const override { return m_getter->typeWord(); }
    bool hasSetter() const override { return m_setter != nullptr; }
    zy::ArrayPtr get(const Object& object) const override { return m_getter->get(object); }
    void set(const Object& object, const zyArray_tag& value) const override { m_setter->set(object, value); }

private:
    std::unique_ptr<Getter> m_getter;
    std::unique_ptr<Setter> m_setter;
};

}  // namespace impl

}  // namespace ozal::factory
