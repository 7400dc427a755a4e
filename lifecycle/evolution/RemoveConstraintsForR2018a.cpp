/*
 * Adds each owned storage class of the evolved model to the allowable lists of eleven data
 * configurations, so that none of these lists excludes it any more. Just the first software
 * component template of the owner is treated, and everything happens in one transaction.
 */
#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/evolution/EvolutionWalk.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

namespace velmark::data {

std::u16string RemoveConstraintsForR2018a::getName() const { return u"removeConstraints"; }

void RemoveConstraintsForR2018a::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                             qe::zero::Model& after) const {
    qe::zero::Transaction t = after->beginTransaction(true);
    for (const StorageClass& s : evolution_walk::elementsOf<StorageClass>(after)) {
        const C_Definitions owner = s->getOwner();
        if (!owner || owner->getSoftwareComponentTemplates().empty()) continue;
        const SoftwareComponentTemplate first = *owner->getSoftwareComponentTemplates().begin();
        if (!first) continue;
        for (const DataConfiguration& c :
             {first->getInports(), first->getOutports(), first->getInternalData(), first->getSharedLocalDataStores(),
              first->getGlobalDataStores(), first->getDataTransfers(), first->getModelData(), first->getConstants(),
              first->getLocalParameters(), first->getParameterArguments(), first->getGlobalParameters()}) {
            if (!c) continue;
            bool present = false;
            // Entries are compared by identifier, so a class already listed is not added twice and
            // a second run changes nothing.
            for (const AbstractStorageClass& a : c->getAllowableStorageClasses())
                if (a && a->identifier() == s->identifier()) present = true;
            if (!present) c->getAllowableStorageClassesMutable().add(s);
        }
    }
    // The commit is also made when no list needed an addition.
    t.commit();
}

}  // namespace velmark::data
