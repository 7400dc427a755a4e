#pragma once
// The framework's test schema (core_fixture) as a class-system package
// "qe0test.core", declared through the bridge as a generated binding would:
//   "qe0test.core.Root": Name (text), Count (int32), Child (an Item), Items,
//     Records, Notes and Labels (collections), a constructor (model) and
//     "sameChild" (the Child, announced again);
//   "qe0test.core.Item": the bridge's own definition ("destroy") and Label;
//   "qe0test.core.Color": the schema enumeration Color on int32, with its
//     conversion from text.

#include <cstdint>

#include "core_fixture.hpp"
#include "qe0ji/Elements.hpp"

namespace bridge_test {

enum class Color : std::int32_t { Red = 0, Green = 1 };

// Builds the schema and registers the package once per process; its classes
// (and the enumeration's conversion) are added on first lookup.
void ensureRegistered();

}  // namespace bridge_test

template <>
struct qe::zero::ji::EnumTraits<bridge_test::Color> {
    static const char* className() noexcept { return "qe0test.core.Color"; }
    static meta::Enum metaEnum() { return qe0test::S().color; }
};
