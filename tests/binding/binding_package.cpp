#include "binding_package.hpp"

#include "velmark/binding/Package.hpp"

namespace binding_test {

// The whole package, as the library registers it.
void ensurePackage() { QLInitialize_velmark_data(); }

}  // namespace binding_test
