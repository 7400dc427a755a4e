#include <boost/any.hpp>

#include "coderdata/evolution/EvolutionOperations.hpp"
#include "coderdata/evolution/EvolutionWalk.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data {

std::u16string ExplicitDynamicForR2021a::getName() const { return u"explicitDynamicForR2021a"; }

void ExplicitDynamicForR2021a::postProcess(const qe::zero::evolution::ActionParameters& parameters, qe::zero::Model&,
                                           qe::zero::Model& after) const {
    const qe::zero::evolution::pathfinder::LinkedMetamodel& linked = parameters.getLinkedMetamodel();
    std::vector<CoderDataReference> changed;
    evolution_walk::forEachEntry(after, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (entry.getCoderDataReferenceClass() != "StorageClass") return;
        for (CoderDataReference& i : evolution_walk::autoInitImplementations(entry, linked, diag, false))
            changed.push_back(i);
    });
    // Outside the walk's read transactions; a refused write is reported into
    // the shared collection and the others still run. Constant data cannot be
    // initialised dynamically: it is initialised statically, as Auto does for it.
    krdiag::util::diagnostics diag;
    for (CoderDataReference& implementation : changed) {
        const bool constant = boost::any_cast<bool>(implementation.getProperty("IsConst", diag));
        setEnumPropertyByLiteral(implementation, "DataInit", std::string(constant ? "Static" : "Dynamic"), linked,
                                 diag);
    }
}

}  // namespace velmark::data
