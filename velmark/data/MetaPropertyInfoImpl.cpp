#include "velmark/data/MetaPropertyInfo.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of MetaPropertyInfo: its rules, derived properties and model operations.

namespace velmark::data {}  // namespace velmark::data
