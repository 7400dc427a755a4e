/*
 * Replaces polymorphic storage classes by plain ones whose single-instance implementations are
 * structured. The settings of the component multi-instance implementation are then copied to both
 * single-instance ones, and placement and naming rules follow from the class of each
 * implementation.
 */
#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/evolution/EvolutionWalk.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/StructuredImplementation.hpp"

namespace velmark::data {

std::u16string RemovePolymorphicForR2018b::getName() const { return u"removePolymorphicStorageClass"; }

void RemovePolymorphicForR2018b::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                             qe::zero::Model& after) const {
    qe::zero::Transaction t = after->beginTransaction(true);
    for (const StorageClass& s : evolution_walk::elementsOf<StorageClass>(after)) {
        if (!s->getIsPolymorphic()) continue;
        s->setIsPolymorphic(false);
        // Only the component single-instance implementation's class decides.
        if (!qe::zero::handle_cast<StructuredImplementation>(s->getComponentSingleInstance())) {
            // Both single-instance implementations are replaced together, even if the subcomponent
            // one was structured already.
            s->setComponentSingleInstance(StructuredImplementation::create(after));
            s->setSubcomponentSingleInstance(StructuredImplementation::create(after));
        }
        const GroupImplementation m = s->getComponentMultiInstance();
        const GroupImplementation n = s->getSubcomponentMultiInstance();
        // Read after the possible replacement, so a and b are the implementations now in place.
        // The cast leaves b empty if the subcomponent one has another class.
        const auto a = qe::zero::handle_cast<StructuredImplementation>(s->getComponentSingleInstance());
        const auto b = qe::zero::handle_cast<StructuredImplementation>(s->getSubcomponentSingleInstance());
        // Without a component multi-instance implementation there is no source to copy from, and
        // the placements stay as they are too.
        if (!m) continue;
        for (const GroupImplementation& single : {GroupImplementation(a), GroupImplementation(b)}) {
            if (!single) continue;
            single->setHeaderFile(m->getHeaderFile());
            single->setScope(m->getScope());
            single->setDataInit(m->getDataInit());
            single->setDataInstantiation(m->getDataInstantiation());
            single->setDefinitionFile(m->getDefinitionFile());
            single->setIsConst(m->getIsConst());
        }
        const auto sm = qe::zero::handle_cast<StructuredImplementation>(m);
        const auto sn = qe::zero::handle_cast<StructuredImplementation>(n);
        // Empty handles are skipped, so a multi-instance implementation that is not structured
        // keeps its placement.
        for (const auto& [impl, placement] : {std::pair{a, PlacementEnum::Standalone}, std::pair{b, PlacementEnum::Standalone},
                                              std::pair{sm, PlacementEnum::InParent}, std::pair{sn, PlacementEnum::InParent}})
            if (impl) impl->setPlacement(placement);
        // The naming rules are read through the structured handle, so they are copied just when
        // the source is structured.
        if (!sm) continue;
        for (const auto& single : {a, b}) {
            if (!single) continue;
            single->setTypeNamingRule(sm->getTypeNamingRule());
            single->setInstanceNamingRule(sm->getInstanceNamingRule());
        }
    }
    t.commit();
}

}  // namespace velmark::data
