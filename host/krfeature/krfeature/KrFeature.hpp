#pragma once
// Feature flags. A module defines each flag once as a KrFeature object (in
// practice at load time, with static storage); the object registers itself
// with the process-wide feature service for its lifetime. Readers take the
// current value at every use: it is one atomic integer, never cached.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class KrFeature {
public:
    // Called with the new value after a setValue that changed it; never on
    // construction. Runs on the setter's thread.
    using Callback = std::function<void(std::int32_t newValue)>;

    // Starts at defaultValue and registers with the service. Null texts read as "".
    KrFeature(const char* name, const char* description, const char* sourceFile, const char* owner,
              std::int32_t identifier, std::int32_t defaultValue, Callback callback = nullptr);
    // Unregisters; the flag can no longer be found by name.
    ~KrFeature();
    KrFeature(const KrFeature&) = delete;
    KrFeature& operator=(const KrFeature&) = delete;

    // The current value, read now; safe from any thread.
    std::int32_t getValue() const noexcept { return m_value.load(std::memory_order_acquire); }
    operator std::int32_t() const noexcept { return getValue(); }

    // Stores the value; the callback runs when it differs from the old one. Returns the old one.
    std::int32_t setValue(std::int32_t value);

    const std::string& getName() const noexcept { return m_name; }
    const std::string& getDescription() const noexcept { return m_description; }
    const std::string& getSourceFile() const noexcept { return m_sourceFile; }
    const std::string& getOwner() const noexcept { return m_owner; }
    std::int32_t getIdentifier() const noexcept { return m_identifier; }
    std::int32_t getDefaultValue() const noexcept { return m_default; }

    // Link-dependency hook that modules reading the flag call once; does nothing.
    void ifLinkerFailsAddtoYourModuleDependencies_kr_feature() const noexcept {}

private:
    std::string m_name;
    std::string m_description;
    std::string m_sourceFile;
    std::string m_owner;
    std::int32_t m_identifier;
    std::int32_t m_default;
    Callback m_callback;
    std::atomic<std::int32_t> m_value;
};

namespace krfeature {

// The live flag of that exact name (case-sensitive), nullptr when none. With
// several live flags of one name, the one registered first.
KrFeature* findFeature(std::string_view name);

// Host setter by name: false (and nothing changes) when no live flag has the name.
bool setFeatureValue(std::string_view name, std::int32_t value);

// Sets a flag for its lifetime and then puts back the value it found. Must
// end before the flag is destroyed; scopes on one flag end in reverse order.
class ScopedFeatureValue {
public:
    ScopedFeatureValue(KrFeature& feature, std::int32_t value);
    // Throws std::invalid_argument when no live flag has the name.
    ScopedFeatureValue(std::string_view name, std::int32_t value);
    ~ScopedFeatureValue();
    ScopedFeatureValue(const ScopedFeatureValue&) = delete;
    ScopedFeatureValue& operator=(const ScopedFeatureValue&) = delete;

private:
    KrFeature* m_feature;
    std::int32_t m_previous;
};

}  // namespace krfeature
