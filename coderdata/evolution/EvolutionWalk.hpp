#pragma once
// What the five model-evolution operations share: one walk over every entry
// of the model a step produced, each entry reached through a query-interface
// reference with a diagnostics collection of its own, properties read and
// written by name, enumerations by literal name through the step's linked
// meta-model. Internal to the query interface; its tests reach it through
// "velmark/testing/EvolutionTesting.hpp".
//
// A read of the wrong value type throws boost::bad_any_cast, a name the
// entry's class lacks "CoderDataEntryPropertyDoesNotExist"; neither is caught
// here, and what was changed before stays.

#include <functional>
#include <string>
#include <vector>

#include "krdiag/diagnostics.hpp"
#include "qe0/Model.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"

namespace velmark::data::evolution_walk {

using Visit = std::function<void(CoderDataReference& entry, krdiag::util::diagnostics& diag)>;

// Visits every entry of the model once, in the model's element order, each
// with a fresh empty collection. A model holds all its elements once read, so
// there is nothing to fetch first. Elements that are no dictionary entry, and
// those destroyed before the walk reaches them, are passed over.
void forEachEntry(const qe::zero::Model& model, const Visit& visit);

// The single reference held by the property; null when unset.
CoderDataReference referenceOf(const CoderDataReference& entry, const std::string& name,
                               krdiag::util::diagnostics& diag);
// The model element the reference stands for; empty for a null reference.
qe::zero::ModelElement elementOf(const CoderDataReference& reference);
// Destroys the entries in the order given, after a walk.
void destroyAll(const std::vector<CoderDataReference>& entries);

// ---- the per-entry steps, for an entry the walk already found of the right class ----

// "removeConstraints": the storage class becomes allowable in every data
// configuration of its owner's first template, appended where it is missing.
// Nothing happens without owner or template, or once `diag` holds a report.
void allowInFirstTemplate(CoderDataReference& storageClass, krdiag::util::diagnostics& diag);

// The implementations of an owned storage class whose "DataInit" literal is
// "Auto", in the fixed order of examination; only the first when `firstOnly`.
// The reads run in a read-only transaction that is closed again, also on an
// exception. None without owner, and none examined once `diag` holds a report.
std::vector<CoderDataReference> autoInitImplementations(CoderDataReference& storageClass,
                                                        const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                                        krdiag::util::diagnostics& diag, bool firstOnly);

// "reduceToSinglePackage": whether the legacy entry goes, its package being
// neither the kept one nor the built-in one; never once `diag` holds a report.
bool leavesWithItsPackage(CoderDataReference& legacyEntry, const std::u16string& keptPackage,
                          krdiag::util::diagnostics& diag);

}  // namespace velmark::data::evolution_walk
