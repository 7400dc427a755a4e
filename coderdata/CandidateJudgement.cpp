#include <string>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/CoderKinds.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"

// The constraint checkers read entries through the query interface; the data
// model's calculated storage classes ask them through candidateJudge(),
// installed here at load time.

namespace velmark::data {

namespace {

// Whether the checker offers the storage class at the level. One whose
// implementations fit no configuration cannot be judged and is offered
// nowhere: the edit that made it so stays the user's.
bool offered(const ConstraintCheckerInterface& checker, const std::string& category, CoderDataReference& reference,
             CoderKinds::MappingLevel level) {
    try {
        return checker.check(category, reference, level);
    } catch (const foundation::core::except::Exception<CorvennaCoderApp::data::InvalidStorageClassConfiguration>&) {
        return false;
    }
}

CandidateVerdict judgeByCheckers(const std::string& category, const AbstractStorageClass& candidate) {
    const StorageClassConstraintChecker storageClassChecker;
    const LegacyStorageClassConstraintChecker legacyChecker;
    CoderDataReference reference(candidate);
    const std::string className = reference.getCoderDataReferenceClass();
    const ConstraintCheckerInterface* checker = nullptr;
    if (className == "StorageClass") checker = &storageClassChecker;
    else if (className == "LegacyStorageClass") checker = &legacyChecker;
    // Neither kind: offered at both levels without a check.
    if (!checker) return {true, true};
    CandidateVerdict verdict;
    verdict.individual = offered(*checker, category, reference, CoderKinds::IndividualLevel);
    verdict.model = offered(*checker, category, reference, CoderKinds::ModelLevel);
    return verdict;
}

[[maybe_unused]] const bool kInstalled = [] {
    candidateJudge() = judgeByCheckers;
    return true;
}();

}  // namespace

}  // namespace velmark::data
