#pragma once
// Packages of the framework's classes and the registrar of value
// marshalers. A package is registered under its parent, which is made (as a
// package without classes of its own) when it is not registered yet.

#include <memory>
#include <string>
#include <string_view>

#include "ozal/Package.hpp"
#include "qe0/meta/Fwd.hpp"

namespace qe::zero::ji {

class ValueMarshaler;

// A package descriptor made from a full name: the name is the text after the
// last '.', the parent name the text before it (empty without a '.'). It adds
// no classes; packages with classes derive from it.
class EmptyParentPackage : public ozal::COSPackageInfo {
public:
    explicit EmptyParentPackage(std::string_view fullName);

    const char* getName() const override { return m_name.c_str(); }
    const std::string& name() const noexcept { return m_name; }
    const std::string& parentName() const noexcept { return m_parentName; }
    void initializePackage(ozal::COSPackage*) override {}

    // Value marshalers by schema type, one per type, for the life of the process.
    class Registrar {
    public:
        // Takes the marshaler over; one registered for the type before is destroyed.
        // A null marshaler or an empty type throws std::invalid_argument.
        static void registerTypeMarshaler(const meta::Type& type, std::unique_ptr<ValueMarshaler> marshaler);
        // Forgets (and destroys) the type's marshaler; nothing when none.
        static void unregisterTypeMarshaler(const meta::Type& type) noexcept;
        // The type's marshaler; null when none.
        static ValueMarshaler* getTypeMarshaler(const meta::Type& type);
    };

private:
    std::string m_name;
    std::string m_parentName;
};

// Registers the descriptor: top-level without a parent name, else as a
// sub-package of its parent, registered first (by this same rule) when
// absent. Gives the registered package.
ozal::COSPackage* registerPackage(std::unique_ptr<EmptyParentPackage> info);

}  // namespace qe::zero::ji
