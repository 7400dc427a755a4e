#include "velmark/data/AbstractDefinitions.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of AbstractDefinitions: its rules, derived properties and model operations.

namespace velmark::data {}  // namespace velmark::data
