// The entry points of the class-system package "velmark.data" and the value
// marshalers the library registers when it is loaded.

#include "binding/Package.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "binding/HandWrappers.hpp"
#include "ozal/ObjectManager.hpp"
#include "velmark/binding/Package.hpp"

namespace velmark::data::ji {

namespace {

// Built at library load. A registration that throws there is kept (no
// exception may leave static initialisation) and reported by the
// initialise entry point.
struct LoadTimeMarshalers {
    std::optional<MarshalerRegistration> registration;
    KeptFailure outcome{[this] { registration.emplace(); }};
};

const LoadTimeMarshalers& loadTimeMarshalers() {
    static const LoadTimeMarshalers marshalers;
    return marshalers;
}

// Builds the registration at load, as the static initialiser of this file.
[[maybe_unused]] const LoadTimeMarshalers& atLoad = loadTimeMarshalers();

}  // namespace

void registerPackage_velmark_data() {
    qe::zero::ji::registerPackage(std::make_unique<velmark_dataPackage>());
    initHandWrappers_velmark_data();
}

}  // namespace velmark::data::ji

extern "C" {

void QLInitialize_velmark_data() {
    namespace ji = velmark::data::ji;
    ji::loadTimeMarshalers().outcome.rethrow();
    // One registration at a time. Under USM every call registers again;
    // otherwise the first that succeeds does, and a registration that throws
    // leaves the flag unset, so a later call tries again.
    static std::mutex mutex;
    static bool registered = false;
    const std::lock_guard lock(mutex);
    if (omGetOzalUsingUSM()) {
        ji::registerPackage_velmark_data();
        return;
    }
    if (registered) return;
    ji::registerPackage_velmark_data();
    registered = true;
}

void QLTerminate_velmark_data() {}

}  // extern "C"
