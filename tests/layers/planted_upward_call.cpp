// Linked by the test layers_link_only_downward into the data layer's link
// check: a data-layer function that calls the lifecycle above it, which that
// link must refuse.
#include "velmark/data/ModelRegistry.hpp"

namespace velmark::data {

bool plantedUpwardCall() { return ModelRegistry::getInstance() != nullptr; }

}  // namespace velmark::data
