#pragma once
// The package "velmark.data" with its two hand-written classes, as the
// numeric environment sees it, and small readers of the values it gives.

#include <optional>
#include <string>

#include "ozal/Environment.hpp"
#include "ozal/Names.hpp"
#include "ozal/ObjectManager.hpp"
#include "zy/Literals.hpp"
#include "velmark/binding/Package.hpp"

namespace hand_classes_test {

// The whole package, as the library registers it (once per process).
inline void registerPackage() { QLInitialize_velmark_data(); }

inline ozal::Environment& env() {
    registerPackage();
    return ozal::Environment::get();
}

inline zy::ArrayPtr call(const std::string& method, ozal::Args args) {
    return std::move(env().call(method, args).at(0));
}

inline std::optional<bool> logicalOf(const zy::ArrayPtr& value) {
    if (!value || zy::className(*value) != "logical") return std::nullopt;
    return zy::scalarBool(*value);
}

// An empty object array of the class.
inline zy::ArrayPtr emptyOf(const char* cls) { return zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern(cls))); }

}  // namespace hand_classes_test
