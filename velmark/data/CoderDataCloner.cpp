#include "velmark/data/CoderDataCloner.hpp"

#include "velmark/data/Container.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/TimerService.hpp"

namespace velmark::data {

CoderDataCloner::CoderDataCloner(const C_Definitions& target) : m_target(target) {}

CoderDataCloner::~CoderDataCloner() = default;

// The kind is tested by meta-class in a fixed order, most derived first where
// one kind derives from another.
CoderDataNamedEntry CoderDataCloner::operator()(const CoderDataNamedEntry& source) const {
    if (const auto e = qe::zero::handle_cast<StorageClass>(source)) return e->copyTo(m_target);
    if (const auto e = qe::zero::handle_cast<LegacyStorageClass>(source)) return e->copyTo(m_target);
    if (const auto e = qe::zero::handle_cast<LegacyMemorySection>(source)) return e->copyTo(m_target);
    if (const auto e = qe::zero::handle_cast<MemorySection>(source)) return e->copyTo(m_target);
    if (const auto e = qe::zero::handle_cast<FunctionClass>(source)) return e->copyTo(m_target);
    const bool runtime = static_cast<bool>(qe::zero::handle_cast<RuntimeEnvironment>(source));
    const bool timer = static_cast<bool>(qe::zero::handle_cast<TimerService>(source));
    if (!runtime && !timer) return {};
    const Container container = m_target ? m_target->getOwner() : Container();
    if (!container) return {};
    if (runtime) return qe::zero::handle_cast<RuntimeEnvironment>(source)->copyTo(container);
    const RuntimeEnvironment environment = container->getRTEDefinition();
    if (!environment) return {};
    return qe::zero::handle_cast<TimerService>(source)->copyTo(environment);
}

}  // namespace velmark::data
