/*
 * Fills three hooks of the shared QueryAccess object while static objects are initialised, so that
 * code holding only that object can judge storage classes, take an entry's checksum and reach
 * properties by name. Each hook wraps the entry it is given in a CoderDataReference and works
 * through that. Judging picks a constraint checker by the reference's class name and asks it once
 * per mapping level. The hooks keep no state between calls.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/CoderKinds.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "velmark/data/QueryAccess.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"

// What the data model's rules ask of the query interface (QueryAccess),
// installed here at load time.

namespace velmark::data {

namespace {

// Whether the checker offers the storage class at the level. One whose
// implementations fit no configuration cannot be judged and is offered
// nowhere: the edit that made it so stays the user's.
bool offered(const ConstraintCheckerInterface& checker, const std::string& category, CoderDataReference& reference,
             CoderKinds::MappingLevel level) {
    // Only the invalid-configuration exception turns into a "no"; an exception of another type
    // passes through to the caller of the hook.
    try {
        return checker.check(category, reference, level);
    } catch (const foundation::core::except::Exception<CorvennaCoderApp::data::InvalidStorageClassConfiguration>&) {
        return false;
    }
}

// Adapter that forwards each call by property name to one reference. It adds no caching or checks
// of its own, so errors surface exactly as the reference reports or throws them.
class ReferenceProperties final : public NamedProperties {
public:
    explicit ReferenceProperties(const CoderDataEntry& entry) : m_reference(entry) {}
    std::string className() const override { return m_reference.getCoderDataReferenceClass(); }
    std::vector<std::string> propertyNamesForClass(const std::string& qualifiedClassName) const override {
        return m_reference.getPropertyNamesForClass(qualifiedClassName);
    }
    bool isReadOnly(const std::string& name) const override { return m_reference.isTypeReadOnly(name); }
    bool isDerived(const std::string& name) const override { return m_reference.isTypeDerived(name); }
    // Single and multi associations count alike here; a caller that must tell them apart cannot do
    // so from this answer.
    bool isAssociation(const std::string& name) const override {
        return m_reference.isTypeSingleAssociation(name) || m_reference.isTypeMultiAssociation(name);
    }
    bool isBoolean(const std::string& name) const override { return m_reference.isTypeBoolean(name); }
    boost::any get(const std::string& name, krdiag::util::diagnostics& diag) const override {
        return m_reference.getProperty(name, diag);
    }
    // The value arrives by copy and is moved on, so the caller's own boost::any stays intact.
    void set(const std::string& name, boost::any value, krdiag::util::diagnostics& diag) override {
        m_reference.setProperty(name, std::move(value), diag);
    }

private:
    // Held by value, so the adapter does not depend on the lifetime of the entry reference passed
    // to the constructor.
    CoderDataReference m_reference;
};

// Selects the checker by exact class name, then gathers one answer per level. The checkers are
// locals and the pointer to the chosen one never leaves the function.
CandidateVerdict judgeByCheckers(const std::string& category, const AbstractStorageClass& candidate) {
    const StorageClassConstraintChecker storageClassChecker;
    const LegacyStorageClassConstraintChecker legacyChecker;
    CoderDataReference reference(candidate);
    const std::string className = reference.getCoderDataReferenceClass();
    // Stays null for a class name that matches neither branch, which the test below turns into
    // {true, true}.
    const ConstraintCheckerInterface* checker = nullptr;
    if (className == "StorageClass") checker = &storageClassChecker;
    else if (className == "LegacyStorageClass") checker = &legacyChecker;
    // Neither kind: offered at both levels without a check.
    if (!checker) return {true, true};
    CandidateVerdict verdict;
    // Each level has its own call and its own catch, so an invalid configuration met at one level
    // leaves the other answer alone: if only the first call throws and the second accepts, the
    // verdict is individual false, model true.
    verdict.individual = offered(*checker, category, reference, CoderKinds::IndividualLevel);
    verdict.model = offered(*checker, category, reference, CoderKinds::ModelLevel);
    return verdict;
}

// The lambda runs for its side effects when this constant is initialised; the value is never read,
// hence maybe_unused. Code that uses the hooks during static initialisation elsewhere cannot count
// on them being set yet.
[[maybe_unused]] const bool kInstalled = [] {
    QueryAccess& access = queryAccess();
    access.judgeCandidate = judgeByCheckers;
    access.entryChecksum = [](const CoderDataEntry& entry) {
        // The checksum call takes a list, so the entry goes in as a list of one. The diagnostics
        // live only for this call and the caller receives just the checksum.
        std::vector<CoderDataReference> references{CoderDataReference(entry)};
        krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
        return CoderDataClient::getInstance()->getCoderDataCheckSum(references, diag);
    };
    access.namedProperties = [](const CoderDataEntry& entry) -> std::unique_ptr<NamedProperties> {
        return std::make_unique<ReferenceProperties>(entry);
    };
    return true;
}();

}  // namespace

}  // namespace velmark::data
