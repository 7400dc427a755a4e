#pragma once
// The walk that the model-evolution operations share, for the query
// interface's own tests; what each function does is documented with the
// operations' walk (coderdata/evolution/EvolutionWalk.hpp), to which each
// forwards. Not installed.

#include <functional>
#include <string>
#include <vector>

#include "krdiag/diagnostics.hpp"
#include "qe0/Model.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/export.hpp"

namespace velmark::testing::evolution_walk {

using Visit = std::function<void(CoderDataReference& entry, krdiag::util::diagnostics& diag)>;

// Every entry of the model once, in element order, each with a fresh collection.
VELMARK_API void forEachEntry(const qe::zero::Model& model, const Visit& visit);
// The model element the reference stands for; empty for a null reference.
VELMARK_API qe::zero::ModelElement elementOf(const CoderDataReference& reference);
// "removeConstraints" for one storage class.
VELMARK_API void allowInFirstTemplate(CoderDataReference& storageClass, krdiag::util::diagnostics& diag);
// The owned storage class's implementations whose "DataInit" literal is "Auto".
VELMARK_API std::vector<CoderDataReference> autoInitImplementations(
    CoderDataReference& storageClass, const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
    krdiag::util::diagnostics& diag, bool firstOnly);
// "reduceToSinglePackage": whether the legacy entry goes.
VELMARK_API bool leavesWithItsPackage(CoderDataReference& legacyEntry, const std::u16string& keptPackage,
                                      krdiag::util::diagnostics& diag);

}  // namespace velmark::testing::evolution_walk
