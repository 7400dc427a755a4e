#include "krfeature/KrFeature.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// The service outlives every flag: it is never destroyed, so a flag with
// static storage in any module may unregister during exit in any order.
struct FeatureService {
    std::mutex mutex;
    std::vector<KrFeature*> features;  // in registration order
};

FeatureService& service() {
    static FeatureService* theService = new FeatureService;
    return *theService;
}

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

KrFeature::KrFeature(const char* name, const char* description, const char* sourceFile, const char* owner,
                     std::int32_t identifier, std::int32_t defaultValue, Callback callback)
    : m_name(text(name)),
      m_description(text(description)),
      m_sourceFile(text(sourceFile)),
      m_owner(text(owner)),
      m_identifier(identifier),
      m_default(defaultValue),
      m_callback(std::move(callback)),
      m_value(defaultValue) {
    FeatureService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.features.push_back(this);
}

KrFeature::~KrFeature() {
    FeatureService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.features.erase(std::remove(s.features.begin(), s.features.end(), this), s.features.end());
}

std::int32_t KrFeature::setValue(std::int32_t value) {
    std::int32_t old = m_value.exchange(value, std::memory_order_acq_rel);
    if (old != value && m_callback) m_callback(value);
    return old;
}

namespace krfeature {

KrFeature* findFeature(std::string_view name) {
    FeatureService& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (KrFeature* f : s.features)
        if (f->getName() == name) return f;
    return nullptr;
}

bool setFeatureValue(std::string_view name, std::int32_t value) {
    KrFeature* f = findFeature(name);
    if (!f) return false;
    f->setValue(value);
    return true;
}

ScopedFeatureValue::ScopedFeatureValue(KrFeature& feature, std::int32_t value)
    : m_feature(&feature), m_previous(feature.setValue(value)) {}

namespace {
KrFeature& requireFeature(std::string_view name) {
    KrFeature* f = findFeature(name);
    if (!f) throw std::invalid_argument("no feature flag named " + std::string(name));
    return *f;
}
}  // namespace

ScopedFeatureValue::ScopedFeatureValue(std::string_view name, std::int32_t value)
    : ScopedFeatureValue(requireFeature(name), value) {}

ScopedFeatureValue::~ScopedFeatureValue() { m_feature->setValue(m_previous); }

}  // namespace krfeature
