#pragma once
// The five model-evolution operations the versioning manager schedules. They
// walk entries as query references, so they live with the query interface,
// which registers them with the evolution engine whenever a manager registers
// its schedule (the lifecycle's seam, registerEvolutionOperations). Tests
// reach them through the engine by name (EvolutionEngine::createOperation).

#include <string>

#include "qe0/Model.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"

namespace velmark::data {

// The five operations; each edits only the model after the step.
#define VELMARK_EVOLUTION_OPERATION(Name)                                                                  \
    class Name : public qe::zero::evolution::OperationNativeImplementation {                               \
    public:                                                                                                \
        std::u16string getName() const override;                                                           \
        void postProcess(const qe::zero::evolution::ActionParameters& parameters, qe::zero::Model& before, \
                         qe::zero::Model& after) const override;                                           \
    };
// "removeConstraints": every storage class becomes allowable in every data
// configuration of its dictionary's first template.
VELMARK_EVOLUTION_OPERATION(RemoveConstraintsForR2018a)
// "reduceToSinglePackage": legacy entries of all non-built-in packages but the
// first (in code-unit order) are destroyed; built-in entries always stay.
VELMARK_EVOLUTION_OPERATION(ReduceToSinglePackageForR2018b)
// "removePolymorphicStorageClass": polymorphic storage classes become plain
// ones with structured single-instance implementations.
VELMARK_EVOLUTION_OPERATION(RemovePolymorphicForR2018b)
// "removeShippedStorageClasses": owned storage classes with an implementation
// whose data initialisation is Auto are destroyed.
VELMARK_EVOLUTION_OPERATION(RemoveShippedStorageClassesForR2019a)
// "explicitDynamicForR2021a": such implementations get Dynamic instead.
VELMARK_EVOLUTION_OPERATION(ExplicitDynamicForR2021a)
#undef VELMARK_EVOLUTION_OPERATION

}  // namespace velmark::data
