#pragma once
// The evolution engine: carries a model of one schema family from one version
// of the family to another, step by step between neighbouring versions, and
// after each step runs the native operations that the step names.
//
// Every version of a family is the same schema apart from its namespace: a
// step copies nothing but the model; what differs between versions is what
// the step's native operations do to the copy. A family's versions and the
// operations of each step are data, registered once (registerFamily).
//
// The dictionary schema's family registers (lifecycle/DataModelVersioningManager):
//   R2021b -> R2021a  "explicitDynamicForR2021a"
//   R2019b -> R2019a  "removeShippedStorageClasses"
//   R2019a -> R2018b  "reduceToSinglePackage", then "removePolymorphicStorageClass"
//   R2018b -> R2018a  "removeConstraints"
// and no operation on any other step, nor on any upgrade step.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::evolution {

// One evolution of a family: from the version a model is in to the version wanted.
struct FamilyEvolution {
    std::u16string family;
    std::u16string oldVersion;
    std::u16string newVersion;
};

// What evolve gives back. Only NewModel is offered: the result is a new model
// and the model given is left as it was.
enum class EvolutionResult : int { NewModel = 2 };

class EngineOptions {
public:
    class Builder;

    const std::u16string& getParserType() const noexcept { return m_parserType; }
    EvolutionResult getMode() const noexcept { return m_mode; }
    const std::vector<FamilyEvolution>& getFamilyEvolutions() const noexcept { return m_evolutions; }

private:
    std::u16string m_parserType;
    EvolutionResult m_mode = EvolutionResult::NewModel;
    std::vector<FamilyEvolution> m_evolutions;
};

// Options are built in a work model, which must not be empty ("CannotCreateWithoutModel").
class EngineOptions::Builder {
public:
    explicit Builder(const Model& workModel) : m_workModel(workModel) {}
    Builder& setParserType(std::u16string parserType);
    Builder& setMode(EvolutionResult mode);
    Builder& setFamilyEvolutions(std::vector<FamilyEvolution> evolutions);
    EngineOptions build() const;

private:
    Model m_workModel;
    EngineOptions m_options;
};

namespace pathfinder {

// The meta-model of the version a step leads to. Types are found by
// qualified name ("velmark.data.DataInitEnum"); an empty handle when unknown.
class LinkedMetamodel {
public:
    LinkedMetamodel() = default;
    explicit LinkedMetamodel(meta::Package root) : m_root(std::move(root)) {}
    const meta::Package& getRootPackage() const noexcept { return m_root; }
    meta::Type findType(std::string_view qualifiedName) const;
    // The enumeration of that name; empty when the type is no enumeration.
    meta::Enum findEnum(std::string_view qualifiedName) const;

private:
    meta::Package m_root;
};

}  // namespace pathfinder

// What a native operation is given about the step it follows.
class ActionParameters {
public:
    ActionParameters(FamilyEvolution step, pathfinder::LinkedMetamodel linked)
        : m_step(std::move(step)), m_linked(std::move(linked)) {}
    const FamilyEvolution& getStep() const noexcept { return m_step; }
    const pathfinder::LinkedMetamodel& getLinkedMetamodel() const noexcept { return m_linked; }
    // The class of that qualified name in the step's meta-model; `kind` must
    // be 2 (a class of the new version), else, or when unknown, an empty handle.
    meta::Class findClass(std::string_view qualifiedName, int kind) const;

private:
    FamilyEvolution m_step;
    pathfinder::LinkedMetamodel m_linked;
};

class AbstractNativeImplementation {
public:
    virtual ~AbstractNativeImplementation() = default;
    // The name a step calls the operation by.
    virtual std::u16string getName() const = 0;
};

// An operation that edits the model a step produced (`after`); `before` is
// the model the evolution started from and must not be changed. An
// exception ends the evolution; the result is then discarded.
class OperationNativeImplementation : public AbstractNativeImplementation {
public:
    virtual void postProcess(const ActionParameters& parameters, Model& before, Model& after) const = 0;
};

using NativeFactory = std::function<std::unique_ptr<OperationNativeImplementation>()>;

// A family's versions, oldest first, and the operation names of each step
// (keyed by from-version, to-version; a step without an entry runs none).
struct FamilySchedule {
    std::vector<std::u16string> versions;
    std::map<std::pair<std::u16string, std::u16string>, std::vector<std::u16string>> stepOperations;
};

class EvolutionEngine {
public:
    // An engine in the work model (refused with "CannotCreateWithoutModel"
    // for an empty one); the nil UUID gives a fresh identity.
    static EvolutionEngine create(const Model& workModel, const boost::uuids::uuid& uuid = {});

    // The engine's first own operation: takes the registered families and
    // operations as they are now. Must be called once before evolve
    // ("EvolutionEngineNotReady" otherwise).
    void initialize();

    // Carries the first top-level element of `model` (and all it contains,
    // with the references between them) through each options' family
    // evolution in turn and returns the new model; `model` is not changed.
    // Refused: an engine not initialised, a mode other than NewModel, a
    // family or version not registered ("EvolutionUnknownVersion"), a step
    // naming an operation not registered ("EvolutionUnknownOperation"), a
    // model without a top-level element ("EvolutionEmptyModel"). Exceptions
    // of the operations pass unchanged; no partial result is returned.
    Model evolve(const Model& model, const EngineOptions& options) const;

    const boost::uuids::uuid& getUuid() const noexcept { return m_uuid; }

    // Registers (or replaces) a family's versions and steps, whose root
    // package is `schema` (the package of the newest version). Also installs
    // the parser's hook that upgrades text of an older version on load.
    static void registerFamily(std::u16string family, FamilySchedule schedule, meta::Package schema);
    static void unregisterFamily(const std::u16string& family);
    // Makes an operation known by its getName(); replaces one of the same name.
    static void registerOperation(NativeFactory factory);
    // A new instance of the named operation; null when none is registered.
    static std::unique_ptr<OperationNativeImplementation> createOperation(const std::u16string& name);

    // The operation names the steps from `from` to `to` run, in order.
    // Refused like evolve for an unknown family or version.
    static std::vector<std::u16string> plannedOperations(const FamilyEvolution& evolution);

private:
    struct Family {
        FamilySchedule schedule;
        meta::Package schema;
    };
    EvolutionEngine(Model workModel, const boost::uuids::uuid& uuid);

    Model m_workModel;
    boost::uuids::uuid m_uuid;
    bool m_ready = false;
    std::map<std::u16string, Family> m_families;
    std::map<std::u16string, NativeFactory> m_operations;
};

}  // namespace qe::zero::evolution
