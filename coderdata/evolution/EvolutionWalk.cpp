/*
 * Shared helpers of the evolution operations: a walk that hands each live entry to a visitor,
 * conversions between references and model elements, and the search for implementations
 * initialised as Auto. Operations that destroy or rewrite entries can collect references during
 * the walk and act on them once it has ended.
 */
#include "coderdata/evolution/EvolutionWalk.hpp"

#include <array>

#include <boost/any.hpp>

#include "qe0/Transaction.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data::evolution_walk {

void forEachEntry(const qe::zero::Model& model, const Visit& visit) {
    for (const qe::zero::ModelElement& element : model->getAllElements()) {
        // An earlier visit may have destroyed it (a replaced implementation).
        if (!element) continue;
        // An element of another type casts to an empty handle, which gives a null reference that
        // the next line skips.
        CoderDataReference entry(qe::zero::handle_cast<CoderDataEntry>(element));
        if (entry.isNull()) continue;
        krdiag::util::diagnostics diag;
        visit(entry, diag);
    }
}

CoderDataReference referenceOf(const CoderDataReference& entry, const std::string& name,
                               krdiag::util::diagnostics& diag) {
    // An unset property must still hold a null CoderDataReference; an any of another type throws
    // here.
    return boost::any_cast<CoderDataReference>(entry.getProperty(name, diag));
}

qe::zero::ModelElement elementOf(const CoderDataReference& reference) {
    return boost::any_cast<CoderDataEntry>(reference.getCoderDataEntry());
}

void destroyAll(const std::vector<CoderDataReference>& entries) {
    // A null reference yields an empty element and is skipped, so callers need not filter the
    // list.
    for (const CoderDataReference& entry : entries)
        if (const qe::zero::ModelElement element = elementOf(entry)) element->destroy();
}

std::vector<CoderDataReference> autoInitImplementations(CoderDataReference& storageClass,
                                                        const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                                        krdiag::util::diagnostics& diag, bool firstOnly) {
    static constexpr std::array<const char*, 4> kImplementations = {
        "ComponentSingleInstance", "ComponentMultiInstance", "SubcomponentSingleInstance", "SubcomponentMultiInstance"};
    std::vector<CoderDataReference> found;
    const CoderDataReference owner = referenceOf(storageClass, "owner", diag);
    if (owner.isNull() || diag.hasAny()) return found;
    // Encloses the reads only; never committed, and nothing may change inside.
    const qe::zero::Transaction reads = elementOf(storageClass)->getModel()->beginReadOnlyTransaction();
    for (const char* name : kImplementations) {
        CoderDataReference implementation = referenceOf(storageClass, name, diag);
        // Nothing in the loop clears the diagnostics, so one report also makes the remaining names
        // skip; what was found before is still returned.
        if (diag.hasAny() || implementation.isNull()) continue;
        const boost::any init = getEnumPropertyLiteral(implementation, "DataInit", linked, diag);
        // With literals Auto, Static, Auto, Dynamic in the order above, the first and third are
        // returned, or just the first when firstOnly is set.
        if (boost::any_cast<std::string>(init) != "Auto") continue;
        found.push_back(implementation);
        if (firstOnly) break;
    }
    return found;
}

}  // namespace velmark::data::evolution_walk
