#include <set>

#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/evolution/EvolutionWalk.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"

namespace velmark::data {

namespace {
constexpr const char16_t* kBuiltin = u"CorvennaBuiltin";
}

std::u16string ReduceToSinglePackageForR2018b::getName() const { return u"reduceToSinglePackage"; }

// The kept package is chosen among the non-built-in packages only: counting
// the built-in package would keep it when it sorts first and destroy the one
// user package, although an older release holds one user package fine.
void ReduceToSinglePackageForR2018b::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                                 qe::zero::Model& after) const {
    const auto storageClasses = evolution_walk::elementsOf<LegacyStorageClass>(after);
    const auto memorySections = evolution_walk::elementsOf<LegacyMemorySection>(after);
    std::set<std::u16string> packages;
    for (const auto& e : storageClasses) packages.insert(e->getPackage());
    for (const auto& e : memorySections) packages.insert(e->getPackage());
    packages.erase(kBuiltin);
    if (packages.size() < 2) return;
    const std::u16string kept = *packages.begin();
    const auto doomed = [&](const std::u16string& package) { return package != kept && package != kBuiltin; };
    std::vector<qe::zero::ModelElement> collected;
    for (const auto& e : storageClasses)
        if (doomed(e->getPackage())) collected.push_back(e);
    for (const auto& e : memorySections)
        if (doomed(e->getPackage())) collected.push_back(e);
    qe::zero::Transaction t = after->beginTransaction(true);
    for (const auto& e : collected) e->destroy();
    t.commit();
}

}  // namespace velmark::data
