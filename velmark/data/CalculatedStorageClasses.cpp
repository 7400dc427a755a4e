#include "velmark/data/CalculatedStorageClasses.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "fl/i18n.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

// A verdict depends on the storage class's own content (its properties and
// the elements it contains), the configuration's stored category and the two
// feature flags the checkers read; nothing else. So a verdict is kept per
// storage class and category slot until the storage class changes, and the
// lists of a configuration are only edited when a verdict or the candidates
// changed. Whatever cannot be followed cheaply (a proxy or an element of
// another model among the own candidates, a new configuration in a slot, a
// changed category) rebuilds that configuration's lists from its candidates.

namespace velmark::data {

namespace {

using ElementImpl = qe::zero::ModelElement::Impl;
using List = qe::zero::ElementSequence<AbstractStorageClass>;

constexpr std::size_t kSlots = 11;

// Three bits per slot in a storage class's verdict word.
constexpr std::uint64_t knownBit(std::size_t slot) { return std::uint64_t{1} << (3 * slot); }
constexpr std::uint64_t individualBit(std::size_t slot) { return std::uint64_t{1} << (3 * slot + 1); }
constexpr std::uint64_t modelBit(std::size_t slot) { return std::uint64_t{1} << (3 * slot + 2); }
constexpr std::uint64_t slotBits(std::size_t slot) { return std::uint64_t{7} << (3 * slot); }

std::uint64_t wordOf(std::size_t slot, const CandidateVerdict& verdict) {
    return knownBit(slot) | (verdict.individual ? individualBit(slot) : 0) | (verdict.model ? modelBit(slot) : 0);
}

CandidateVerdict verdictOf(std::size_t slot, std::uint64_t word) {
    return {(word & individualBit(slot)) != 0, (word & modelBit(slot)) != 0};
}

// What a configuration's change asks of its slot.
constexpr unsigned kOwnListChanged = 1;
constexpr unsigned kOtherChanged = 2;

struct Flags {
    std::int32_t accessMethodsForDataStores = 0;
    std::int32_t reusableInMappings = 0;
    bool operator==(const Flags&) const = default;
};

Flags currentFlags() {
    return {KRFEAT_EnableAccessMethodsForDataStores->getValue(), KRFEAT_EnableReusableSCInMappings->getValue()};
}

// Edits the list into `target`, touching only the stretch between their
// common beginning and end (all of it when most of the list differs).
void applyTarget(List& list, const std::vector<AbstractStorageClass>& target) {
    const std::size_t n = list.size();
    const std::size_t m = target.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && list.rawAt(prefix) == target[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && list.rawAt(n - 1 - suffix) == target[m - 1 - suffix]) ++suffix;
    const std::size_t oldMiddle = n - prefix - suffix;
    const std::size_t newMiddle = m - prefix - suffix;
    if (oldMiddle == 0 && newMiddle == 0) return;
    if (oldMiddle > 32 && oldMiddle * 2 > n) {
        list.clear();
        list.reserve(m);
        for (const AbstractStorageClass& element : target) list.add(element);
        return;
    }
    for (std::size_t k = 0; k < oldMiddle; ++k) list.erase(prefix + oldMiddle - 1 - k);
    for (std::size_t k = 0; k < newMiddle; ++k) list.insert(prefix + k, target[prefix + k]);
}

// More moved answers than this in one configuration rebuild its lists.
constexpr std::size_t kMovedAtMost = 8;

// Places of the candidates (the referenced ones, then the own list) in
// candidate order, when each candidate is there once; empty otherwise.
class CandidateOrder {
public:
    CandidateOrder(const std::vector<AbstractStorageClass>& referenced, std::size_t ownCount,
                   const std::unordered_map<const ElementImpl*, std::size_t>& own)
        : m_own(own), m_referencedCount(referenced.size()) {
        m_valid = own.size() == ownCount;
        for (std::size_t k = 0; k < referenced.size() && m_valid; ++k)
            m_valid = !own.contains(referenced[k].impl()) && m_referenced.emplace(referenced[k].impl(), k).second;
    }
    bool valid() const noexcept { return m_valid; }
    // The element's place, or npos for one that is no candidate.
    std::size_t placeOf(const ElementImpl* element) const {
        if (const auto it = m_referenced.find(element); it != m_referenced.end()) return it->second;
        if (const auto it = m_own.find(element); it != m_own.end()) return m_referencedCount + it->second;
        return npos;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    const std::unordered_map<const ElementImpl*, std::size_t>& m_own;
    std::unordered_map<const ElementImpl*, std::size_t> m_referenced;
    std::size_t m_referencedCount;
    bool m_valid = false;
};

// The candidate at `at` (of the referenced ones, then the own list as last
// read, whose places are kept for those that left it since) joins the list
// or leaves it at its place among the candidates before it: the list is
// those candidates that pass, in candidate order, so its place is the number of
// list entries that come before it in that order (found by halving when every
// entry has a known place, by a walk over the candidates otherwise).
void moveInList(List& list, const std::vector<AbstractStorageClass>& referenced,
                const std::vector<const ElementImpl*>& ownAsRead, const CandidateOrder& order, std::size_t at,
                const qe::zero::ModelElement& candidate, bool joins) {
    std::size_t place = 0;
    bool placed = order.valid();
    if (placed) {
        std::size_t high = list.size();
        while (place < high) {
            const std::size_t middle = place + (high - place) / 2;
            const std::size_t p = order.placeOf(list.rawAt(middle).impl());
            if (p == CandidateOrder::npos) {
                placed = false;
                break;
            }
            if (p < at) place = middle + 1;
            else high = middle;
        }
    }
    if (!placed) {
        place = 0;
        for (std::size_t k = 0; k < at && place < list.size(); ++k) {
            const ElementImpl* before = k < referenced.size() ? referenced[k].impl() : ownAsRead[k - referenced.size()];
            if (before && list.rawAt(place).impl() == before) ++place;
        }
    }
    if (joins) list.insert(place, candidate);
    else if (place < list.size() && list.rawAt(place) == candidate) list.erase(place);
}

}  // namespace

struct CalculatedStorageClasses::State {
    struct Slot {
        bool exact = false;  // the lists are the candidates' verdicts as recorded below
        DataConfiguration configuration;
        std::string category;
        std::vector<AbstractStorageClass> referenced;
        std::vector<CandidateVerdict> referencedVerdicts;
        // The own list as last read, with null in place of each one that left
        // it since (there are `ownGone`); each one's position in it; and its
        // stamps and removals then.
        std::vector<const ElementImpl*> own;
        std::unordered_map<const ElementImpl*, std::size_t> ownAt;
        std::size_t ownGone = 0;
        std::uint64_t ownStamp = 0;
        std::uint64_t ownOrder = 0;
        std::uint64_t ownRemovals = 0;
        bool ownVolatile = false;  // it held a proxy or an element of another model
    };

    Container container;
    std::array<Slot, kSlots> slots;
    std::unordered_map<const ElementImpl*, std::uint64_t> verdicts;
    Flags flags;
    // Noted since the last update.
    std::vector<AbstractStorageClass> dirtyClasses;
    std::unordered_set<const ElementImpl*> dirtySet;
    // Storage classes that may have left an own list: destroyed, or listed
    // in other configurations than before.
    std::vector<qe::zero::ModelElement> mayHaveLeft;
    std::unordered_map<const ElementImpl*, unsigned> dirtyConfigurations;
    // An element was created or destroyed, or one that is no storage class or
    // configuration changed, since the last update.
    bool otherNoted = false;
    // The last update left every list exact with nothing that changes unseen
    // (no referenced dictionary, no proxy, no element of another model): until
    // a report names something the lists read, another pass changes nothing.
    bool settled = false;
    // An update ran whose commit was not confirmed: its state may be rolled back.
    bool unconfirmed = false;

    void reset() {
        for (Slot& slot : slots) slot = Slot{};
        verdicts.clear();
        dirtyClasses.clear();
        dirtySet.clear();
        mayHaveLeft.clear();
        dirtyConfigurations.clear();
        otherNoted = false;
        settled = false;
        unconfirmed = false;
    }

    bool nothingNoted() const { return dirtyClasses.empty() && dirtyConfigurations.empty() && !otherNoted; }

    // Whether the lists as the last pass left them can only change through a
    // report of this dictionary's model.
    bool onlyReportsChangeThem() const {
        if (!container || !container->getReferencedContainers().empty()) return false;
        for (const Slot& slot : slots) {
            if (!slot.configuration) continue;
            if (!slot.exact || slot.ownVolatile || !slot.referenced.empty()) return false;
            const DataConfiguration::Impl& config = *slot.configuration.impl();
            const AbstractStorageClass initial = config.getInitialStorageClass();
            const AbstractMemorySection section = config.getInitialMemorySection();
            if ((initial && initial->isProxy()) || (section && section->isProxy())) return false;
        }
        return true;
    }

    void markClass(const qe::zero::ModelElement& element) {
        // The storage class that holds the element (or is it) is judged anew.
        for (qe::zero::ModelElement e = element; e; e = e->container()) {
            if (const auto storageClass = qe::zero::handle_cast<AbstractStorageClass>(e)) {
                if (dirtySet.insert(storageClass.impl()).second) dirtyClasses.push_back(storageClass);
                return;
            }
        }
    }

    CandidateVerdict ownVerdict(std::size_t slot, const std::string& category, const AbstractStorageClass& candidate) {
        std::uint64_t& word = verdicts[candidate.impl()];
        if (word & knownBit(slot)) return verdictOf(slot, word);
        const CandidateVerdict verdict = judgeCandidate(category, candidate);
        word |= wordOf(slot, verdict);
        return verdict;
    }

    void updateSlot(std::size_t index, const DataConfiguration& configuration,
                    const std::unordered_map<const ElementImpl*, std::uint64_t>& previous);
};

void CalculatedStorageClasses::State::updateSlot(
    std::size_t index, const DataConfiguration& configuration,
    const std::unordered_map<const ElementImpl*, std::uint64_t>& previous) {
    Slot& slot = slots[index];
    const std::string& name = getTemplateCategoryNames()[index];
    const auto dirt = dirtyConfigurations.find(configuration.impl());
    const unsigned changed = dirt == dirtyConfigurations.end() ? 0 : dirt->second;
    bool rebuild = !slot.exact || slot.configuration != configuration || slot.ownVolatile || (changed & kOtherChanged);

    DataConfiguration::Impl& config = *configuration.impl();
    const std::vector<AbstractStorageClass> referenced = gatherReferencedCandidates(config, name, false).storageClasses;
    List& own = config.getAllowableStorageClassesMutable();
    // The first pass with a candidate stores the category.
    if (config.getCategory().empty() && (!referenced.empty() || !own.empty()))
        config.setCategory(fl::i18n::to_ustring(name));
    const std::string category = fl::i18n::to_string(config.getCategory());
    const bool sameCategory = slot.exact && category == slot.category;
    if (!sameCategory) {
        for (auto& [element, word] : verdicts) word &= ~slotBits(index);
        rebuild = true;
    }

    // Elements of other models change unseen unless their model is frozen.
    bool referencedKept = sameCategory && referenced == slot.referenced;
    for (const AbstractStorageClass& candidate : referenced)
        referencedKept = referencedKept && candidate->getModel() && candidate->getModel()->isFrozen();
    std::vector<CandidateVerdict> referencedVerdicts;
    if (referencedKept) {
        referencedVerdicts = slot.referencedVerdicts;
    } else {
        for (const AbstractStorageClass& candidate : referenced)
            referencedVerdicts.push_back(judgeCandidate(category, candidate));
        if (referenced != slot.referenced || referencedVerdicts != slot.referencedVerdicts) rebuild = true;
    }

    // An own list that only grew at its end takes the new candidates' verdicts at
    // the lists' ends; a few that left it leave the lists at their places.
    std::size_t appendedFrom = own.size();
    // Those that left the own list since it was read: each leaves the lists.
    std::vector<qe::zero::ModelElement> left;
    if (!rebuild && (changed & kOwnListChanged)) {
        // The same order stamp: what was there is there still, in its order, less
        // those taken out (which the same layout stamp says are none).
        const std::size_t taken = static_cast<std::size_t>(own.removals() - slot.ownRemovals);
        const std::size_t held = slot.own.size() - slot.ownGone;
        bool kept = own.orderStamp() == slot.ownOrder && (taken == 0 || own.layoutStamp() != slot.ownStamp) &&
                    taken <= kMovedAtMost && held >= taken && own.size() >= held - taken;
        if (kept && taken > 0) {
            for (const qe::zero::ModelElement& e : mayHaveLeft)
                if (slot.ownAt.contains(e.impl()) && !own.containsIdentity(e.impl()) &&
                    std::find(left.begin(), left.end(), e) == left.end())
                    left.push_back(e);
            // Each one taken out is known, and the places kept stay few.
            kept = left.size() == taken && 2 * (slot.ownGone + taken) <= slot.own.size();
        }
        const std::size_t known = held - std::min(held, taken);
        for (std::size_t k = known; kept && k < own.size(); ++k)
            kept = !own.rawAt(k)->isProxy() && own.rawAt(k)->getModelImpl() == config.getModelImpl();
        if (kept) appendedFrom = known;
        else rebuild = true;
    }
    // Own candidates whose answer moved, each edited into the lists at its place;
    // many of them rebuild the lists instead.
    struct Moved {
        AbstractStorageClass candidate;
        CandidateVerdict before;
        CandidateVerdict now;
    };
    std::vector<Moved> moved;
    if (!rebuild) {
        for (const AbstractStorageClass& candidate : dirtyClasses) {
            if (!candidate->isInModel() || !own.contains(candidate)) continue;
            bool appended = false;
            for (std::size_t k = appendedFrom; k < own.size() && !appended; ++k) appended = own.rawAt(k) == candidate;
            if (appended) continue;
            // Placed by where the own list held it when read.
            if (!slot.ownAt.contains(candidate.impl())) {
                rebuild = true;
                break;
            }
            const auto before = previous.find(candidate.impl());
            const std::uint64_t word = before == previous.end() ? 0 : before->second;
            const CandidateVerdict verdict = ownVerdict(index, category, candidate);
            if (!(word & knownBit(index)) || moved.size() >= kMovedAtMost) {
                rebuild = true;
                break;
            }
            if (verdictOf(index, word) != verdict) moved.push_back({candidate, verdictOf(index, word), verdict});
        }
    }

    List& modelLevel = config.getCalculatedAllowableStorageClassesForModelLevelMutable();
    List& individualLevel = config.getCalculatedAllowableStorageClassesForIndividualLevelMutable();
    if (rebuild) {
        std::vector<AbstractStorageClass> modelTarget;
        std::vector<AbstractStorageClass> individualTarget;
        for (std::size_t k = 0; k < referenced.size(); ++k) {
            if (referencedVerdicts[k].model) modelTarget.push_back(referenced[k]);
            if (referencedVerdicts[k].individual) individualTarget.push_back(referenced[k]);
        }
        slot.own.clear();
        slot.own.reserve(own.size());
        slot.ownAt.clear();
        slot.ownGone = 0;
        slot.ownVolatile = false;
        for (const AbstractStorageClass candidate : own) {
            slot.ownVolatile = slot.ownVolatile || !candidate || candidate->isProxy() ||
                               candidate->getModelImpl() != config.getModelImpl();
            slot.ownAt.emplace(candidate.impl(), slot.own.size());
            slot.own.push_back(candidate.impl());
            if (!candidate) continue;
            const CandidateVerdict verdict = ownVerdict(index, category, candidate);
            if (verdict.model) modelTarget.push_back(candidate);
            if (verdict.individual) individualTarget.push_back(candidate);
        }
        applyTarget(modelLevel, modelTarget);
        applyTarget(individualLevel, individualTarget);
    } else {
        // The own list is as last read here (appended candidates come after).
        const CandidateOrder order(referenced, slot.own.size() - slot.ownGone, slot.ownAt);
        for (const qe::zero::ModelElement& gone : left) {
            const std::size_t at = referenced.size() + slot.ownAt.at(gone.impl());
            moveInList(modelLevel, referenced, slot.own, order, at, gone, false);
            moveInList(individualLevel, referenced, slot.own, order, at, gone, false);
        }
        for (const Moved& m : moved) {
            const std::size_t at = referenced.size() + slot.ownAt.at(m.candidate.impl());
            if (m.before.model != m.now.model)
                moveInList(modelLevel, referenced, slot.own, order, at, m.candidate, m.now.model);
            if (m.before.individual != m.now.individual)
                moveInList(individualLevel, referenced, slot.own, order, at, m.candidate, m.now.individual);
        }
        for (const qe::zero::ModelElement& gone : left) {
            slot.own[slot.ownAt.at(gone.impl())] = nullptr;
            slot.ownAt.erase(gone.impl());
            ++slot.ownGone;
        }
        for (std::size_t k = appendedFrom; k < own.size(); ++k) {
            const AbstractStorageClass candidate = own[k];
            slot.ownAt.emplace(candidate.impl(), slot.own.size());
            slot.own.push_back(candidate.impl());
            const CandidateVerdict verdict = ownVerdict(index, category, candidate);
            if (verdict.model) modelLevel.add(candidate);
            if (verdict.individual) individualLevel.add(candidate);
        }
    }
    slot.configuration = configuration;
    slot.ownStamp = own.layoutStamp();
    slot.ownOrder = own.orderStamp();
    slot.ownRemovals = own.removals();
    slot.category = category;
    slot.referenced = referenced;
    slot.referencedVerdicts = referencedVerdicts;
    slot.exact = true;

    settleInitialChoice(
        config,
        [&](const AbstractStorageClass& initial) {
            for (std::size_t k = 0; k < referenced.size(); ++k)
                if (referenced[k] == initial && referencedVerdicts[k].model) return true;
            return own.contains(initial) && ownVerdict(index, category, initial).model;
        },
        [&] { return gatherReferencedCandidates(config, name, true).memorySections; });
}

CalculatedStorageClasses::CalculatedStorageClasses(Container container) : m_state(std::make_unique<State>()) {
    m_state->container = std::move(container);
}

CalculatedStorageClasses::~CalculatedStorageClasses() = default;

void CalculatedStorageClasses::note(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    State& s = *m_state;
    if (s.unconfirmed) s.reset();
    const MetaPackageVelmark_data& schema = detail::schema();
    if (!report.getDestroyedElements().empty() || !report.getCreatedElements().empty()) s.otherNoted = true;
    for (const qe::zero::ModelElement& element : report.getDestroyedElements()) {
        s.verdicts.erase(element.impl());
        s.mayHaveLeft.push_back(element);  // a destroyed one no longer tells its class: the lists' tell
    }
    for (const qe::zero::ModelElement& element : report.getCreatedElements()) s.markClass(element);
    for (const qe::zero::ModelElement& element : report.getModifiedElements()) {
        if (qe::zero::handle_cast<AbstractStorageClass>(element)) {
            // Its description and the configurations that list it do not enter a
            // verdict.
            for (const qe::zero::meta::Property& property : report.getChangedPropertyObjects(element)) {
                if (property == schema.prop_AbstractStorageClass_configuration) s.mayHaveLeft.push_back(element);
                if (property == schema.prop_AbstractStorageClass_Description ||
                    property == schema.prop_AbstractStorageClass_configuration)
                    continue;
                s.markClass(element);
                break;
            }
        } else if (qe::zero::handle_cast<DataConfiguration>(element)) {
            unsigned& changed = s.dirtyConfigurations[element.impl()];
            for (const qe::zero::meta::Property& property : report.getChangedPropertyObjects(element)) {
                if (property == schema.prop_DataConfiguration_AllowableStorageClasses) changed |= kOwnListChanged;
                else if (property == schema.prop_DataConfiguration_category ||
                         property == schema.prop_DataConfiguration_CalculatedAllowableStorageClassesForModelLevel ||
                         property == schema.prop_DataConfiguration_CalculatedAllowableStorageClassesForIndividualLevel)
                    changed |= kOtherChanged;
            }
        } else {
            s.otherNoted = true;
            s.markClass(element);
        }
    }
}

void CalculatedStorageClasses::update() {
    State& s = *m_state;
    if (s.unconfirmed) s.reset();
    s.unconfirmed = true;
    if (const Flags flags = currentFlags(); !(flags == s.flags)) {
        for (State::Slot& slot : s.slots) slot.exact = false;
        s.verdicts.clear();
        s.flags = flags;
        s.settled = false;
    }
    // A commit of descriptions alone, say, leaves every list as it is.
    if (s.settled && s.nothingNoted()) return;
    s.settled = false;
    // The verdicts of the changed storage classes, for telling which answers
    // moved.
    std::unordered_map<const ElementImpl*, std::uint64_t> previous;
    for (const AbstractStorageClass& candidate : s.dirtyClasses) {
        const auto it = s.verdicts.find(candidate.impl());
        if (it == s.verdicts.end()) continue;
        previous.emplace(it->first, it->second);
        s.verdicts.erase(it);
    }

    if (!s.container) return;
    qe::zero::Transaction transaction = s.container->getModel()->beginTransaction(false);
    SoftwareComponentTemplate tmpl;
    if (const C_Definitions definitions = s.container->getCDefinitions()) {
        const auto& templates = definitions->getSoftwareComponentTemplates();
        if (!templates.empty()) tmpl = templates.front();
    }
    for (std::size_t index = 0; index < kSlots; ++index) {
        const DataConfiguration configuration =
            tmpl ? getCategoryConfiguration(tmpl, getTemplateCategoryNames()[index]) : DataConfiguration();
        if (!configuration) {
            s.slots[index] = State::Slot{};
            continue;
        }
        s.updateSlot(index, configuration, previous);
    }
    transaction.commit();
    s.dirtyClasses.clear();
    s.dirtySet.clear();
    s.mayHaveLeft.clear();
    s.dirtyConfigurations.clear();
    s.otherNoted = false;
    s.settled = s.onlyReportsChangeThem();
}

void CalculatedStorageClasses::committed() noexcept { m_state->unconfirmed = false; }

}  // namespace velmark::data
