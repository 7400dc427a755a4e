#pragma once
// Classes of the class system and their definition. A class is known once
// its descriptor is added to a package (or is builtin); its superclasses and
// members are declared by the descriptor's definition hook, which runs once,
// on the first need of any of them. Members are looked up by exact name,
// the class's own first, then up the superclass chain.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ozal/ClassInfo.hpp"
#include "ozal/Method.hpp"
#include "ozal/Names.hpp"
#include "ozal/Property.hpp"
#include "zy/Array.hpp"

namespace ozal {

class COSPackage;
namespace detail {
struct MemberIndex;
}

// A superclass as declared, with the three flags recorded as given.
struct Superclass {
    ClassName name;
    int first = 0;
    int second = 0;
    int third = 0;
};

// A literal of an enumeration class: its name and its value, an object of
// the class made on first request.
class COSEnumInfo {
public:
    virtual ~COSEnumInfo() = default;
    virtual const std::string& name() const = 0;
    virtual const zyArray_tag& value() const = 0;
};

class COSClass {
public:
    // The class of that name: initialises the owning package first when it
    // has not run. Null for an unknown name. The second argument is unused.
    static COSClass* getClass(ClassName name, const void* = nullptr);

    COSClass(ClassName name, std::unique_ptr<COSClassInfo> info, COSPackage* package);
    COSClass(const COSClass&) = delete;
    COSClass& operator=(const COSClass&) = delete;
    ~COSClass();

    ClassName name() const noexcept { return m_name; }
    const COSClassInfo& info() const noexcept { return *m_info; }
    // Null for a builtin class.
    COSPackage* package() const noexcept { return m_package; }

    // The declarations, in declaration order; each runs the definition first.
    const std::vector<Superclass>& superclasses() const;
    const std::vector<std::unique_ptr<factory::OzalMethod>>& methods() const;
    const std::vector<std::unique_ptr<factory::impl::PropertyImplBase>>& properties() const;
    const std::vector<std::unique_ptr<COSEnumInfo>>& literals() const;

    // Lookups: own first, then the superclasses in declaration order, depth first.
    factory::OzalMethod* findMethod(std::string_view name) const;
    const factory::impl::PropertyImplBase* findProperty(std::string_view name) const;
    const COSEnumInfo* findLiteral(std::string_view name) const;
    // The class's own method named after its short name; null when none.
    factory::OzalMethod* constructor() const;

    // The class, then its ancestors depth first in declaration order, each once.
    std::vector<ClassName> ancestry() const;
    // Whether the class is `other` or derives from it.
    bool conformsTo(ClassName other) const;

    // A cursor over the members (superclasses, methods, properties, literals
    // by name, in declaration order); making one defines the class.
    class MemberIterator {
    public:
        bool atEnd() const noexcept { return m_index >= m_names.size(); }
        const std::string& name() const { return m_names.at(m_index); }
        void next() noexcept { ++m_index; }

    private:
        friend class COSClass;
        std::vector<std::string> m_names;
        std::size_t m_index = 0;
    };
    MemberIterator iterator() const;

    // A fresh object from the descriptor's create-instance; null when it makes none.
    ObjectRef createInstance() const { return m_info->createInstance(*this); }

private:
    friend class ClassBuilder;
    void define() const;
    bool isDefined() const;
    // The members by name once every class of the chain is settled; null
    // before, with the ancestry left in `chain` for a search.
    const detail::MemberIndex* memberIndex(std::vector<ClassName>& chain) const;

    ClassName m_name;
    std::unique_ptr<COSClassInfo> m_info;
    COSPackage* m_package;
    mutable bool m_defined = false;
    mutable bool m_defining = false;
    mutable std::vector<Superclass> m_superclasses;
    mutable std::vector<std::unique_ptr<factory::OzalMethod>> m_methods;
    mutable std::vector<std::unique_ptr<factory::impl::PropertyImplBase>> m_properties;
    mutable std::vector<std::unique_ptr<COSEnumInfo>> m_literals;
    mutable std::vector<ClassName> m_ancestry;
    mutable bool m_ancestryComplete = false;
    mutable std::unique_ptr<const detail::MemberIndex> m_indexOwner;
    mutable std::atomic<const detail::MemberIndex*> m_index{nullptr};
};

// What a definition hook declares through.
class ClassBuilder {
public:
    explicit ClassBuilder(const COSClass& cls) : m_class(cls) {}
    void setSuperclass(ClassName name, int first, int second, int third);
    void addMethod(std::unique_ptr<factory::OzalMethod> method);
    void addProperty(std::unique_ptr<factory::impl::PropertyImplBase> property);
    void addLiteral(std::unique_ptr<COSEnumInfo> literal);
    // The class's short name (the name its constructor takes).
    const std::string& className() const noexcept { return m_class.info().shortName(); }
    ClassName classType() const noexcept { return m_class.name(); }

private:
    const COSClass& m_class;
};

}  // namespace ozal
