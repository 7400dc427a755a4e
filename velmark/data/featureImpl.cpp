#include "velmark/data/feature.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The hand-written half of feature: the process-wide feature map behind the
// two static operations. The map holds exactly its four load-time entries for
// the whole process; only their values change, each atomically, so that any
// thread may read or set them.

namespace velmark::data {

namespace {

using FeatureMap = std::map<std::string, std::atomic<std::int32_t>>;

// Built on first use, so a caller during another file's static
// initialisation finds it filled too; the initialiser below builds it at load.
FeatureMap& featureMap() {
    static FeatureMap map = [] {
        FeatureMap m;
        for (const auto& [name, value] : {std::pair<const char*, std::int32_t>{"CodeGenIntent", 0},
                                          {"BuiltinMultiInstance", 1},
                                          {"SDPUI", 0},
                                          {"KRRTPageSwitchingForExternalParameters", 1}})
            m.emplace(name, value);
        return m;
    }();
    return map;
}

[[maybe_unused]] const bool kFeatureMapBuiltAtLoad = (featureMap(), true);

}  // namespace

int feature::getFeature(const std::string& feature) {
    const FeatureMap& map = featureMap();
    const auto it = map.find(feature);
    return it == map.end() ? -1 : it->second.load();
}

int feature::setFeature(const std::string& feature, int value) {
    FeatureMap& map = featureMap();
    const auto it = map.find(feature);
    if (it == map.end()) return -1;
    return it->second.exchange(value);
}

}  // namespace velmark::data
