/*
 * Deletes from the after model each StorageClass entry for which autoInitImplementations, given
 * the linked metamodel, returns a non-empty result.
 */
#include "coderdata/evolution/EvolutionOperations.hpp"
#include "coderdata/evolution/EvolutionWalk.hpp"

namespace velmark::data {

std::u16string RemoveShippedStorageClassesForR2019a::getName() const { return u"removeShippedStorageClasses"; }

void RemoveShippedStorageClassesForR2019a::postProcess(const qe::zero::evolution::ActionParameters& parameters,
                                                       qe::zero::Model&, qe::zero::Model& after) const {
    // Matches are only gathered during the walk and destroyed once it has ended, so the model
    // loses no entries while forEachEntry is still going through it.
    std::vector<CoderDataReference> doomed;
    evolution_walk::forEachEntry(after, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (entry.getCoderDataReferenceClass() != "StorageClass") return;
        if (!evolution_walk::autoInitImplementations(entry, parameters.getLinkedMetamodel(), diag, true).empty())
            doomed.push_back(entry);
    });
    evolution_walk::destroyAll(doomed);
}

}  // namespace velmark::data
