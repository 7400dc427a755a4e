#include "velmark/data/feature.hpp"

#include <cstdint>
#include <map>
#include <string>


// The hand-written half of feature: the process-wide feature map behind the
// two static operations. The map holds exactly its four load-time entries for
// the whole process; only their values change. It has no lock: callers run
// one at a time.

namespace velmark::data {

namespace {

using FeatureMap = std::map<std::string, std::int32_t>;

// Built on first use, so a caller during another file's static
// initialisation finds it filled too; the initialiser below builds it at load.
FeatureMap& featureMap() {
    static FeatureMap map{
        {"CodeGenIntent", 0},
        {"BuiltinMultiInstance", 1},
        {"SDPUI", 0},
        {"KRRTPageSwitchingForExternalParameters", 1},
    };
    return map;
}

[[maybe_unused]] const bool kFeatureMapBuiltAtLoad = (featureMap(), true);

}  // namespace

int feature::getFeature(const std::string& feature) {
    const FeatureMap& map = featureMap();
    const auto it = map.find(feature);
    return it == map.end() ? -1 : it->second;
}

int feature::setFeature(const std::string& feature, int value) {
    FeatureMap& map = featureMap();
    const auto it = map.find(feature);
    if (it == map.end()) return -1;
    const int previous = it->second;
    it->second = value;
    return previous;
}

}  // namespace velmark::data
