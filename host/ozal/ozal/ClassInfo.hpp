#pragma once
// Class descriptors: what a module tells the class system about one of its
// classes. The class system owns a descriptor once it is added to a
// package; it asks it for the class's members (the definition hook) when
// they are first needed, for fresh objects, and lets it release them.

#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ozal/Object.hpp"
#include "zy/Array.hpp"

namespace ozal {

class ClassBuilder;
class COSClass;

// The caller on whose behalf the class system runs a hook or a method.
class Client {
public:
    virtual ~Client() = default;
    // Constructs an object of `className` from the `count` arguments, as the
    // environment's construct does.
    virtual zy::ArrayPtr constructFrom(std::string_view className, std::size_t count,
                                       const zyArray_tag* const* args) = 0;
};

class COSClassInfo {
public:
    // An empty full name is completed by the package: its name, '.', the short name.
    COSClassInfo(std::string shortName, std::string fullName)
        : m_shortName(std::move(shortName)), m_fullName(std::move(fullName)) {}
    COSClassInfo(const COSClassInfo&) = delete;
    COSClassInfo& operator=(const COSClassInfo&) = delete;
    virtual ~COSClassInfo() = default;

    virtual const std::string& shortName() const noexcept { return m_shortName; }
    virtual const std::string& fullName() const noexcept { return m_fullName; }

    // Declares the class's superclasses and members; run once, on first need.
    virtual void define(ClassBuilder&, Client&) {}
    // A fresh object of the class, bound to nothing, or null when the class
    // makes none of its own (handle classes: the constructor binds one).
    virtual ObjectRef createInstance(const COSClass&) const { return {}; }
    // Called when an object of the class ends.
    virtual void releaseInstance(const Object&) const noexcept {}

    virtual bool isHidden() const { return false; }
    virtual bool isAbstract() const { return false; }
    virtual bool isEnumeration() const { return false; }
    virtual bool isConstructedOnLoad() const { return false; }
    virtual bool isSealed() const { return false; }
    virtual bool isHandle() const = 0;

private:
    std::string m_shortName;
    std::string m_fullName;
};

namespace detail {
// The class's interned full name.
ClassName nameOf(const COSClass& cls) noexcept;
}  // namespace detail

namespace factory {

class OzalFactoryClassInfo : public COSClassInfo {
public:
    using COSClassInfo::COSClassInfo;
};

// A handle class: objects stand for a shared native T. `DeletesNative` says
// whether ending the object ends the native itself (rather than dropping
// one reference of it); either way the binding ends with the object.
template <class T, bool DeletesNative>
class HandleClassInfo : public OzalFactoryClassInfo {
public:
    static constexpr bool kDeletesNative = DeletesNative;
    using OzalFactoryClassInfo::OzalFactoryClassInfo;
    bool isHandle() const override { return true; }
    void releaseInstance(const Object& object) const noexcept override { object.unbind(); }
};

// A value class: each object holds its own N, made by create-instance as a
// default T.
template <class T, class N>
class NonHandleClassInfo : public OzalFactoryClassInfo {
public:
    using OzalFactoryClassInfo::OzalFactoryClassInfo;
    bool isHandle() const override { return false; }
    ObjectRef createInstance(const COSClass& cls) const override;
};

template <class T, class N>
ObjectRef NonHandleClassInfo<T, N>::createInstance(const COSClass& cls) const {
    return std::make_shared<const Object>(ozal::detail::nameOf(cls), std::any(N{}), this);
}

}  // namespace factory

}  // namespace ozal
