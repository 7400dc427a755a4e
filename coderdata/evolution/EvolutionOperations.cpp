/*
 * Stores a callback with the lifecycle at load time; when called, it registers a factory for each
 * of the five operations with the evolution engine.
 */
#include "coderdata/evolution/EvolutionOperations.hpp"

#include <memory>

#include "lifecycle/RegistryCollaborators.hpp"

namespace velmark::data {

namespace {

template <class Op>
void registerOperation() {
    // The factory captures nothing and builds a separate instance per call, owned by whoever
    // receives it.
    qe::zero::evolution::EvolutionEngine::registerOperation([] { return std::make_unique<Op>(); });
}

[[maybe_unused]] const bool kInstalled = [] {
    lifecycle::registryCollaborators().registerEvolutionOperations = [] {
        registerOperation<RemoveConstraintsForR2018a>();
        registerOperation<ReduceToSinglePackageForR2018b>();
        registerOperation<RemovePolymorphicForR2018b>();
        registerOperation<RemoveShippedStorageClassesForR2019a>();
        registerOperation<ExplicitDynamicForR2021a>();
    };
    return true;
}();

}  // namespace

}  // namespace velmark::data
