/*
 * Builds the message of a NotAvailableYet from the missing part's name.
 */
#include "velmark/data/ElementSupport.hpp"

#include <string>

namespace velmark::data {

void notAvailableYet(const char* member) { throw NotAvailableYet(std::string(member) + " is not available yet"); }

}  // namespace velmark::data
