#include "velmark/data/LegacyProperty.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of LegacyProperty: its rules, derived properties and model operations.

namespace velmark::data {}  // namespace velmark::data
