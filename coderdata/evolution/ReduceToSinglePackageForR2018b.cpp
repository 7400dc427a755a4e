#include <set>

#include <boost/any.hpp>

#include "coderdata/evolution/EvolutionOperations.hpp"
#include "coderdata/evolution/EvolutionWalk.hpp"

namespace velmark::data {

namespace {

constexpr char16_t kBuiltin[] = u"CorvennaBuiltin";

bool isLegacyEntry(const CoderDataReference& entry) {
    const std::string cls = entry.getCoderDataReferenceClass();
    return cls == "LegacyStorageClass" || cls == "LegacyMemorySection";
}

std::u16string packageOf(const CoderDataReference& entry, krdiag::util::diagnostics& diag) {
    return boost::any_cast<std::u16string>(entry.getProperty("Package", diag));
}

}  // namespace

bool evolution_walk::leavesWithItsPackage(CoderDataReference& legacyEntry, const std::u16string& keptPackage,
                                          krdiag::util::diagnostics& diag) {
    const std::u16string package = packageOf(legacyEntry, diag);
    return package != keptPackage && package != kBuiltin && !diag.hasAny();
}

std::u16string ReduceToSinglePackageForR2018b::getName() const { return u"reduceToSinglePackage"; }

// The built-in package takes no part in the count nor in the choice of the
// kept package: its entries always stay, so counting it would destroy the one
// user package whenever the built-in name sorts first, although the older
// release holds the built-in entries beside one user package.
void ReduceToSinglePackageForR2018b::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                                 qe::zero::Model& after) const {
    std::set<std::u16string> packages;
    evolution_walk::forEachEntry(after, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (isLegacyEntry(entry)) packages.insert(packageOf(entry, diag));
    });
    packages.erase(kBuiltin);
    if (packages.size() < 2) return;
    const std::u16string kept = *packages.begin();
    std::vector<CoderDataReference> collected;
    evolution_walk::forEachEntry(after, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (isLegacyEntry(entry) && evolution_walk::leavesWithItsPackage(entry, kept, diag)) collected.push_back(entry);
    });
    evolution_walk::destroyAll(collected);
}

}  // namespace velmark::data
