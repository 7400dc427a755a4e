#include <boost/any.hpp>
#include <boost/uuid/uuid.hpp>

#include "coderdata/evolution/EvolutionOperations.hpp"
#include "coderdata/evolution/EvolutionWalk.hpp"
#include "velmark/data/CategoryAllowability.hpp"

namespace velmark::data {

namespace {

using References = std::vector<CoderDataReference>;

boost::uuids::uuid uuidOf(const CoderDataReference& entry, krdiag::util::diagnostics& diag) {
    return boost::any_cast<boost::uuids::uuid>(entry.getProperty("uuid", diag));
}

}  // namespace

void evolution_walk::allowInFirstTemplate(CoderDataReference& storageClass, krdiag::util::diagnostics& diag) {
    const CoderDataReference owner = referenceOf(storageClass, "owner", diag);
    if (owner.isNull() || diag.hasAny()) return;
    const auto templates = boost::any_cast<References>(owner.getProperty("SoftwareComponentTemplates", diag));
    if (templates.empty() || templates.front().isNull() || diag.hasAny()) return;
    const boost::uuids::uuid id = uuidOf(storageClass, diag);
    // "ModelData" comes twice; its second visit finds the storage class there.
    for (CoderDataReference& configuration : getCategoryConfigurationReferences(templates.front())) {
        if (configuration.isNull()) continue;  // a template read without this category
        const auto allowable = boost::any_cast<References>(configuration.getProperty("AllowableStorageClasses", diag));
        if (diag.hasAny()) return;
        bool present = false;
        for (const CoderDataReference& entry : allowable) present = present || uuidOf(entry, diag) == id;
        if (present) continue;
        // Appended to the live list: written back whole, the list would be
        // emptied and refilled, which moves this configuration to the end of
        // every other listed storage class's "configuration" as well.
        configuration.setProperty("AllowableStorageClasses", storageClass, diag);
        if (diag.hasAny()) return;
    }
}

std::u16string RemoveConstraintsForR2018a::getName() const { return u"removeConstraints"; }

void RemoveConstraintsForR2018a::postProcess(const qe::zero::evolution::ActionParameters&, qe::zero::Model&,
                                             qe::zero::Model& after) const {
    evolution_walk::forEachEntry(after, [](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (entry.getCoderDataReferenceClass() == "StorageClass") evolution_walk::allowInFirstTemplate(entry, diag);
    });
}

}  // namespace velmark::data
