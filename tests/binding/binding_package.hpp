#pragma once
// The class-system package "velmark.data" as the binding tests need it.

namespace binding_test {

// Registers the package (once per process); its classes come on first lookup.
void ensurePackage();

}  // namespace binding_test
