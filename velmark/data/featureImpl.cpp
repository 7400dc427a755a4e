#include "velmark/data/feature.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of feature: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

int feature::getFeature(const std::string& feature) {
    notAvailableYet("feature::getFeature");
}

int feature::setFeature(const std::string& feature, int value) {
    notAvailableYet("feature::setFeature");
}

}  // namespace velmark::data
