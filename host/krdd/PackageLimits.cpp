/*
 * Keeps one process-wide set of limits behind a mutex; a scoped object swaps in new limits and its
 * destructor puts the earlier ones back, so overlapping scopes must end in reverse order.
 */
#include "krdd/PackageLimits.hpp"

#include <mutex>

namespace krdd {
namespace {

std::mutex& limitsMutex() {
    static std::mutex m;
    return m;
}

PackageLimits& current() {
    static PackageLimits limits;
    return limits;
}

}  // namespace

PackageLimits packageLimits() {
    std::lock_guard lock(limitsMutex());
    return current();
}

ScopedPackageLimits::ScopedPackageLimits(const PackageLimits& limits) {
    std::lock_guard lock(limitsMutex());
    m_previous = current();
    current() = limits;
}

ScopedPackageLimits::~ScopedPackageLimits() {
    std::lock_guard lock(limitsMutex());
    current() = m_previous;
}

}  // namespace krdd
