/*
 * Turns the Auto data initialization of owned storage classes into Dynamic after an evolution.
 */
#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/evolution/EvolutionWalk.hpp"
#include "qe0/Transaction.hpp"

namespace velmark::data {

std::u16string ExplicitDynamicForR2021a::getName() const { return u"explicitDynamicForR2021a"; }

void ExplicitDynamicForR2021a::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                           qe::zero::Model& after) const {
    std::vector<GroupImplementation> changed;
    for (const StorageClass& s : evolution_walk::elementsOf<StorageClass>(after)) {
        if (!s->getOwner()) continue;
        for (const GroupImplementation& i : evolution_walk::implementationsOf(s))
            if (i && i->getDataInit() == DataInitEnum::Auto) changed.push_back(i);
    }
    // With nothing to change, the model sees no transaction at all.
    if (changed.empty()) return;
    qe::zero::Transaction t = after->beginTransaction(true);
    // An implementation has no other value touched, and the writes come after the walk is
    // finished.
    for (const GroupImplementation& i : changed) i->setDataInit(DataInitEnum::Dynamic);
    t.commit();
}

}  // namespace velmark::data
