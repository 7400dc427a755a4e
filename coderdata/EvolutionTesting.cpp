/*
 * Makes helpers of the internal evolution walk callable from the testing namespace. Each function
 * hands its arguments unchanged to its namesake in data::evolution_walk, so behaviour is changed
 * there, and a changed signature there must be followed here.
 */
#include "velmark/testing/EvolutionTesting.hpp"

#include "coderdata/evolution/EvolutionWalk.hpp"

namespace velmark::testing::evolution_walk {

namespace walk = data::evolution_walk;

// The walk:: qualifier is essential in these forwarders: an unqualified call could resolve to the
// forwarder itself and recurse.
void forEachEntry(const qe::zero::Model& model, const Visit& visit) { walk::forEachEntry(model, visit); }

qe::zero::ModelElement elementOf(const CoderDataReference& reference) { return walk::elementOf(reference); }

void allowInFirstTemplate(CoderDataReference& storageClass, krdiag::util::diagnostics& diag) {
    walk::allowInFirstTemplate(storageClass, diag);
}

std::vector<CoderDataReference> autoInitImplementations(CoderDataReference& storageClass,
                                                        const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                                        krdiag::util::diagnostics& diag, bool firstOnly) {
    return walk::autoInitImplementations(storageClass, linked, diag, firstOnly);
}

bool leavesWithItsPackage(CoderDataReference& legacyEntry, const std::u16string& keptPackage,
                          krdiag::util::diagnostics& diag) {
    return walk::leavesWithItsPackage(legacyEntry, keptPackage, diag);
}

}  // namespace velmark::testing::evolution_walk
