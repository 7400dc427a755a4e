/*
 * Destroys every owned storage class that has Auto data initialization in at least one of its four
 * implementations.
 */
#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/evolution/EvolutionWalk.hpp"
#include "qe0/Transaction.hpp"

namespace velmark::data {

std::u16string RemoveShippedStorageClassesForR2019a::getName() const { return u"removeShippedStorageClasses"; }

void RemoveShippedStorageClassesForR2019a::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                                       qe::zero::Model& after) const {
    std::vector<StorageClass> doomed;
    for (const StorageClass& s : evolution_walk::elementsOf<StorageClass>(after)) {
        if (!s->getOwner()) continue;
        for (const GroupImplementation& i : evolution_walk::implementationsOf(s))
            if (i && i->getDataInit() == DataInitEnum::Auto) {
                doomed.push_back(s);
                // One hit is enough; going on could list the same class twice and destroy it
                // twice.
                break;
            }
    }
    if (doomed.empty()) return;
    qe::zero::Transaction t = after->beginTransaction(true);
    // Destruction starts after the walk, so no element disappears while others are still being
    // examined.
    for (const StorageClass& s : doomed) s->destroy();
    t.commit();
}

}  // namespace velmark::data
