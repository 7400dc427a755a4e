/*
 * Keeps the process-wide table of value marshalers by meta type and places packages in the package
 * tree, creating missing parents on the way. Table access goes through one mutex.
 */
#include "qe0ji/Packages.hpp"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "qe0/meta/Meta.hpp"
#include "qe0ji/Marshalers.hpp"

namespace qe::zero::ji {

namespace {

struct MarshalerTable {
    std::mutex mutex;
    // Keyed by the type's implementation; the marshaler holds a reference on the type.
    std::map<const void*, std::unique_ptr<ValueMarshaler>> marshalers;
};
MarshalerTable& marshalerTable() {
    static auto* table = new MarshalerTable();  // outlives the statics that unregister at exit
    return *table;
}

}  // namespace

// "a.b.c" splits into name "c" and parent "a.b"; a name without a dot has an empty parent, which
// registerPackage takes as a root package.
EmptyParentPackage::EmptyParentPackage(std::string_view fullName) {
    const std::size_t dot = fullName.rfind('.');
    if (dot == std::string_view::npos) {
        m_name = std::string(fullName);
    } else {
        m_name = std::string(fullName.substr(dot + 1));
        m_parentName = std::string(fullName.substr(0, dot));
    }
}

void EmptyParentPackage::Registrar::registerTypeMarshaler(const meta::Type& type,
                                                          std::unique_ptr<ValueMarshaler> marshaler) {
    if (!type || !marshaler) throw std::invalid_argument("registerTypeMarshaler: no type or no marshaler");
    // Declared before the lock, so a replaced marshaler is destroyed after the mutex is released
    // and its destructor may use the table.
    std::unique_ptr<ValueMarshaler> previous;
    MarshalerTable& t = marshalerTable();
    std::lock_guard lock(t.mutex);
    std::unique_ptr<ValueMarshaler>& slot = t.marshalers[type.impl()];
    previous = std::exchange(slot, std::move(marshaler));
}

void EmptyParentPackage::Registrar::unregisterTypeMarshaler(const meta::Type& type) noexcept {
    // Outlives the lock for the same reason as in registerTypeMarshaler. An unknown type is
    // ignored.
    std::unique_ptr<ValueMarshaler> gone;
    MarshalerTable& t = marshalerTable();
    std::lock_guard lock(t.mutex);
    if (const auto it = t.marshalers.find(type.impl()); it != t.marshalers.end()) {
        gone = std::move(it->second);
        t.marshalers.erase(it);
    }
}

// The table keeps ownership; the pointer is valid until the type's marshaler is replaced or
// unregistered.
ValueMarshaler* EmptyParentPackage::Registrar::getTypeMarshaler(const meta::Type& type) {
    MarshalerTable& t = marshalerTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.marshalers.find(type.impl());
    return it == t.marshalers.end() ? nullptr : it->second.get();
}

ozal::COSPackage* registerPackage(std::unique_ptr<EmptyParentPackage> info) {
    if (info->parentName().empty()) return ozal::COSPackage::addPackage(std::move(info));
    const ozal::ClassName parentName = ozal::ClassName::intern(info->parentName());
    ozal::COSPackage* parent = ozal::COSPackage::getPackage(parentName);
    if (parent == nullptr) {
        // Recursion builds the chain from the top: for "a.b.c" with nothing registered, "a" is
        // added first, then "a.b", then the package itself.
        registerPackage(std::make_unique<EmptyParentPackage>(info->parentName()));
        parent = ozal::COSPackage::getPackage(parentName);
    }
    return parent->addSubPackage(std::move(info));
}

}  // namespace qe::zero::ji
