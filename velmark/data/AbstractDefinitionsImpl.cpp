#include "velmark/data/AbstractDefinitions.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of AbstractDefinitions: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

}  // namespace velmark::data
