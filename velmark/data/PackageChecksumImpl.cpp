#include "velmark/data/PackageChecksum.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of PackageChecksum: its rules, derived properties and model operations.

namespace velmark::data {}  // namespace velmark::data
