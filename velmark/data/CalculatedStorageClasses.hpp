#pragma once
// The calculated allowable storage classes of a dictionary's default
// template, kept in step with the dictionary's edits: a commit re-judges only
// the storage classes it changed and edits the calculated lists where their
// answers or the candidates changed, with the same lists and initial choices
// that recomputing all eleven configurations from scratch gives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"

namespace velmark::data {

// Whether a candidate may be offered at each mapping level.
struct CandidateVerdict {
    bool individual = false;
    bool model = false;
    bool operator==(const CandidateVerdict&) const = default;
};

// One candidate judged under the configuration's stored category (8-bit):
// storage classes and legacy storage classes by their constraint checkers
// (individual level asked first), any other class offered at both levels.
CandidateVerdict judgeCandidate(const std::string& category, const AbstractStorageClass& candidate);

// The candidates that the dictionaries referenced by the configuration's
// dictionary contribute for the category, in record order; with the memory
// sections of those dictionaries when asked for.
struct ReferencedCandidates {
    std::vector<AbstractStorageClass> storageClasses;
    std::vector<AbstractMemorySection> memorySections;
};
ReferencedCandidates gatherReferencedCandidates(const DataConfiguration::Impl& configuration,
                                                const std::string& category, bool withMemorySections);

// Brings the configuration's initial choice in line with its model-level
// list: a proxy initial storage class re-bound by UUID, one no longer offered
// dropped with the initial memory section and the schema text, a proxy
// initial memory section re-bound among the memory sections. `offered` tells
// whether a (non-proxy) storage class is in the model-level list; `sections`
// is asked only for a proxy initial memory section.
void settleInitialChoice(DataConfiguration::Impl& configuration,
                         const std::function<bool(const AbstractStorageClass&)>& offered,
                         const std::function<std::vector<AbstractMemorySection>()>& sections);

// The incremental keeper of one dictionary's calculated lists. note() takes
// every report of the dictionary's model while its commit runs; update()
// brings the lists in line as api::updateCalculatedCoderData would (in one
// transaction; what it throws leaves its state to be rebuilt next time);
// committed() confirms that the commit of the last update went through.
class CalculatedStorageClasses {
public:
    explicit CalculatedStorageClasses(Container container);
    ~CalculatedStorageClasses();
    CalculatedStorageClasses(const CalculatedStorageClasses&) = delete;
    CalculatedStorageClasses& operator=(const CalculatedStorageClasses&) = delete;

    void note(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);
    void update();
    void committed() noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace velmark::data
