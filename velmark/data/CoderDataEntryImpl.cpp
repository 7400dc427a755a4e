#include "velmark/data/CoderDataEntry.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of CoderDataEntry: its rules, derived properties and model operations.

namespace velmark::data {}  // namespace velmark::data
