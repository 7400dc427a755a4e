#pragma once
// The package "velmark.data" of the class system: its descriptor, its
// registration, and the value marshalers the library registers at load.

#include <exception>
#include <functional>

#include "qe0ji/Packages.hpp"

namespace velmark::data::ji {

// The descriptor of "velmark.data"; its initialisation adds every class of
// the package, in package order (generated).
class velmark_dataPackage : public qe::zero::ji::EmptyParentPackage {
public:
    velmark_dataPackage() : EmptyParentPackage("velmark.data") {}
    void initializePackage(ozal::COSPackage* package) override;
};

// Registers the package (its parent "velmark" reused, or made as a package
// without classes), then the hand-written handle class of the package. The
// caller serialises (QLInitialize_velmark_data holds its lock).
void registerPackage_velmark_data();

// The value marshalers of the schema's enumerations and datatype, registered
// on construction and unregistered on destruction, in table order (generated).
class MarshalerRegistration {
public:
    MarshalerRegistration();
    ~MarshalerRegistration();
    MarshalerRegistration(const MarshalerRegistration&) = delete;
    MarshalerRegistration& operator=(const MarshalerRegistration&) = delete;
};

// Runs a registration that may throw during static initialisation: the
// failure is kept instead of leaving the initialiser, and given back on demand.
class KeptFailure {
public:
    explicit KeptFailure(const std::function<void()>& action) noexcept {
        try {
            action();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    // Throws the kept failure again; nothing when the action succeeded.
    void rethrow() const {
        if (m_failure) std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr m_failure;
};

}  // namespace velmark::data::ji
