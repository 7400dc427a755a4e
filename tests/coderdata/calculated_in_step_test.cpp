// The calculated allowable storage classes of an opened dictionary, which its
// change listener keeps in step commit by commit, against recomputing them
// from scratch after random edits, roll-backs and refused commits.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "package_fixture.hpp"
#include "qe0/Listener.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"

namespace {

using namespace coderdata_test;

// Elements by name and identity, so that a difference reads.
std::string identity(const qe::zero::ModelElement& element) {
    // An unset initial storage class or memory section arrives here as an empty handle and is
    // written as "-", so that unset and set compare as different.
    if (!element) return "-";
    const auto named = qe::zero::handle_cast<vd::CoderDataNamedEntry>(element);
    std::ostringstream out;
    // The part after "@" tells apart elements of the same name, such as one removed and another
    // created under its name. It means something only within one run.
    out << (named ? fl::i18n::to_string(named->getName()) : std::string("?")) << "@" << element.impl();
    return out.str();
}

// A snapshot made of strings, not handles, so it stays as it was when the recomputation is rolled
// back. The lists are vectors, so the same storage classes in another order count as a difference.
struct ConfigurationState {
    std::u16string category;
    std::vector<std::string> modelLevel;
    std::vector<std::string> individualLevel;
    std::string initialStorageClass;
    std::string initialMemorySection;
    std::u16string schema;
    // Being defaulted, it takes in any member added later. PrintTo does not and has to be extended
    // by hand, or a difference in the new member would not be visible in the failure message.
    bool operator==(const ConfigurationState&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup when an assertion on the states
// fails, so it has to stay in the namespace of the struct.
void PrintTo(const ConfigurationState& s, std::ostream* os) {
    *os << "\n  " << fl::i18n::to_string(s.category) << " model:";
    for (const std::string& e : s.modelLevel) *os << " " << e;
    *os << " individual:";
    for (const std::string& e : s.individualLevel) *os << " " << e;
    *os << " initial: " << s.initialStorageClass << " " << s.initialMemorySection << " '"
        << fl::i18n::to_string(s.schema) << "'";
}

std::vector<std::string> identities(const qe::zero::ElementSequence<vd::AbstractStorageClass>& list) {
    std::vector<std::string> out;
    // Keeps the order of the list, so that a mere move inside it is noticed.
    for (std::size_t k = 0; k < list.size(); ++k) out.push_back(identity(list.rawAt(k)));
    return out;
}

std::vector<ConfigurationState> stateOf(const vd::Container& container) {
    std::vector<ConfigurationState> out;
    // Only the first template is read, the same one that the edits of the test change. There must
    // be one, as front() is taken without a check.
    const vd::SoftwareComponentTemplate tmpl = container->getCDefinitions()->getSoftwareComponentTemplates().front();
    for (const std::string& category : vd::getTemplateCategoryNames()) {
        // The category names are walked in the same order each time, so entry k of two snapshots
        // stands for the same configuration. The stored category is recorded as well, because one
        // of the edits sets it to other names.
        const vd::DataConfiguration c = vd::getCategoryConfiguration(tmpl, category);
        out.push_back({c->getCategory(), identities(c->getCalculatedAllowableStorageClassesForModelLevel()),
                       identities(c->getCalculatedAllowableStorageClassesForIndividualLevel()),
                       identity(c->getInitialStorageClass()), identity(c->getInitialMemorySection()),
                       c->getInitialCSCAttributesSchema()});
    }
    return out;
}

// Refuses the commit after the change listener has done its part, while armed.
struct RefusingListener : qe::zero::Listener {
    bool armed = false;
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
        // The exception leaves the commit, and the test takes it as a refusal. While not armed,
        // the listener lets every commit pass.
        if (armed) throw std::runtime_error("refused by a later listener");
    }
};

// Restores a feature flag the test switches.
struct FlagRestore {
    KrFeature* flag;
    std::int32_t value;
    // Reads the value on construction, so the guard has to be built before the flag is first
    // switched.
    explicit FlagRestore(KrFeature* f) : flag(f), value(f->getValue()) {}
    // Runs on every way out of the test, a failed ASSERT included, so that other tests in the
    // process find the flag as it was.
    ~FlagRestore() { flag->setValue(value); }
};

// Joins prefix and number: u"SC" and 3 give "SC3".
std::u16string numbered(const std::u16string& prefix, std::size_t n) {
    return prefix + fl::i18n::to_ustring(std::to_string(n));
}

// Gives an empty handle when no entry has the name, so the caller has to test the result.
vd::StorageClass storageClassNamed(const vd::C_Definitions& definitions, const std::u16string& name) {
    for (const vd::AbstractStorageClass sc : definitions->getStorageClasses())
        if (sc->getName() == name) return qe::zero::handle_cast<vd::StorageClass>(sc);
    return {};
}

TEST(CalculatedStorageClassesInStep, random_edits_roll_backs_and_refused_commits_end_as_a_full_recomputation) {
    // The guards stand outside the loop over the seeds: a flag switched under one seed keeps its
    // value for the next, and is put back only at the end of the test.
    const FlagRestore accessFlag(KRFEAT_EnableAccessMethodsForDataStores);
    const FlagRestore reusableFlag(KRFEAT_EnableReusableSCInMappings);
    const std::vector<std::string>& categories = vd::getTemplateCategoryNames();
    int compared = 0;
    // Odd seeds leave the dictionary without the reference: nothing then
    // changes its lists unseen, and commits that touch nothing they read pass
    // them by.
    for (unsigned seed = 0; seed < 24; ++seed) {
        const bool withReference = seed % 2 == 0;
        // The random choices depend on the seed alone, so the seed and step in a failure message
        // lead back to the same edits.
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must not be 0, as that would be a remainder by zero, so callers
        // check for empty lists first.
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

        // A referenced dictionary whose template offers storage classes of its own.
        Referenced other(numbered(u"InStepShared", seed));
        change(other.shared.model, [&] {
            other.shared.defs()->create(u"SoftwareComponentTemplate", u"VELMARK");
            for (std::size_t k = 0; k < 3; ++k) other.shared.defs()->create(u"StorageClass", numbered(u"Shared", k));
        });
        Dictionary d;
        change(d.model, [&] {
            d.defs()->create(u"SoftwareComponentTemplate", u"VELMARK");
            for (std::size_t k = 0; k < 5; ++k) d.defs()->create(u"StorageClass", numbered(u"SC", k));
            d.defs()->create(u"LegacyStorageClass", u"Legacy");
            d.defs()->create(u"MemorySection", u"MS");
        });
        // The reference has to be in place before the dictionary is saved, because the test works
        // on the one opened from the saved copy, not on d.
        if (withReference) reference(d, numbered(u"InStepShared", seed));
        SavedDictionary saved(d);
        const vd::Container c = vd::api::getDictionary(saved.spec);
        const vd::C_Definitions defs = c->getCDefinitions();
        const qe::zero::Model model = c->getModel();
        const auto refusing = std::make_shared<RefusingListener>();
        // Added only once the dictionary is open, so that it comes after the change listener. A
        // refusal then arrives when the lists are already brought up to date, and that work has to
        // be undone.
        model->addDeepListener(refusing);
        // Never goes back, not even when a step is rolled back, so a name such as "New3" is not
        // given out twice under one seed.
        std::size_t created = 0;

        const auto anyStorageClass = [&]() -> vd::AbstractStorageClass {
            const auto& all = defs->getStorageClasses();
            // Random removals can empty the list, and pick(0) is not allowed. The edits test for
            // the empty handle and then do nothing.
            if (all.empty()) return {};
            return all[pick(all.size())];
        };
        const auto anyConfiguration = [&] {
            return vd::getCategoryConfiguration(defs->getSoftwareComponentTemplates().front(),
                                                categories[pick(categories.size())]);
        };
        const auto sharedStorageClass = [&] {
            // The 3 matches the storage classes Shared0 to Shared2 created above.
            return storageClassNamed(other.shared.defs(), numbered(u"Shared", pick(3)));
        };
        // Edits of the dictionary; those marked true ask for the recomputation.
        constexpr std::size_t kDescriptionEdit = 2;
        // kDescriptionEdit is a position in this list: entry 2, counted from 0, is the one that
        // calls setDescription. An entry put in before it moves that position, and the constant
        // has to follow.
        const std::vector<std::pair<bool, std::function<void()>>> edits = {
            {true, [&] { defs->create(u"StorageClass", numbered(u"New", created++)); }},
            {true,
             [&] {
                 if (const auto sc = anyStorageClass()) defs->remove(u"StorageClass", sc->getName());
             }},
            {true,
             [&] {
                 if (const auto sc = anyStorageClass()) sc->setDescription(numbered(u"d", pick(9)));
             }},
            {true,
             [&] {
                 // The list is typed to the abstract class, so edits of StorageClass properties
                 // cast first and leave other kinds alone.
                 if (const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass()))
                     sc->setDataInit(static_cast<vd::DataInitEnum>(pick(4)));
             }},
            {true,
             [&] {
                 if (const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass()))
                     sc->setDataAccess(static_cast<vd::DataAccessEnum>(pick(4)));
             }},
            {true,
             [&] {
                 if (const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass()))
                     sc->setConst(pick(2) == 0);
             }},
            {true,
             [&] {
                 if (const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass()))
                     sc->setPreserveDimensions(pick(2) == 0);
             }},
            {true,
             [&] {
                 static const char16_t* const types[] = {u"Unstructured", u"Structured", u"Mixed"};
                 if (const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass()))
                     sc->setStorageType(types[pick(3)]);
             }},
            {true,
             [&] {
                 const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass());
                 // Without a storage class the condition yields an empty access method, so one
                 // test covers both missing cases.
                 if (const vd::AccessMethod am = sc ? sc->getAccessMethod() : vd::AccessMethod()) {
                     am->setAccessInterface(static_cast<vd::AccessInterfaceEnum>(pick(3)));
                     am->setAccessibleByRootInports(pick(2) == 0);
                 }
             }},
            {true,
             [&] {
                 if (const auto sc = anyStorageClass()) anyConfiguration()->getAllowableStorageClassesMutable().add(sc);
             }},
            {true,
             [&] {
                 if (const auto sc = anyStorageClass())
                     anyConfiguration()->getAllowableStorageClassesMutable().remove(sc);
             }},
            // A move inside one list: nothing else in the report tells of it.
            {true,
             [&] {
                 auto& list = anyConfiguration()->getAllowableStorageClassesMutable();
                 // A single entry has nowhere else to go. After the removal the list would be
                 // empty, and pick(0) is not allowed.
                 if (list.size() < 2) return;
                 const vd::AbstractStorageClass moved = list.takeAt(list.size() - 1);
                 // The size is taken after the removal, so the last entry never returns to its old
                 // place. Of 3 entries, the one at 2 is taken, 2 remain, and it goes in at 0 or 1.
                 list.insert(pick(list.size()), moved);
             }},
            {false,
             [&] { anyConfiguration()->setCategory(fl::i18n::to_ustring(categories[pick(categories.size())])); }},
            {false,
             [&] {
                 // Kept in a variable because each call of anyConfiguration draws anew; otherwise
                 // the two writes could land in different configurations.
                 const vd::DataConfiguration configuration = anyConfiguration();
                 if (const auto sc = anyStorageClass()) configuration->setInitialStorageClass(sc);
                 configuration->setInitialCSCAttributesSchema(u"schema");
             }},
            {false,
             [&] {
                 const auto sc = qe::zero::handle_cast<vd::StorageClass>(anyStorageClass());
                 if (const vd::AccessMethod am = sc ? sc->getAccessMethod() : vd::AccessMethod())
                     am->setAccessibleByRootOutports(pick(2) == 0);
             }},
        };
        // Changes the listener does not see: the referenced dictionary and the
        // feature flags.
        const std::vector<std::function<void()>> outside = {
            [&] {
                // Runs in a transaction of the other model, so rolling back the step's own
                // transaction does not undo it.
                change(other.shared.model, [&] {
                    if (const auto sc = sharedStorageClass()) sc->setDataInit(static_cast<vd::DataInitEnum>(pick(4)));
                });
            },
            [&] { KRFEAT_EnableAccessMethodsForDataStores->setValue(static_cast<std::int32_t>(pick(2))); },
            [&] { KRFEAT_EnableReusableSCInMappings->setValue(static_cast<std::int32_t>(pick(2))); },
        };

        for (std::size_t step = 0; step < 50; ++step) {
            // Some steps edit descriptions alone, which no list reads; a change
            // the listener does not see comes before them more often.
            const bool descriptionsOnly = pick(4) == 0;
            // An unseen change comes before 1 in 2 of the description-only steps and 1 in 6 of the
            // others. It is made before the step's transaction begins and so stays in force
            // however that ends.
            if (pick(descriptionsOnly ? 2 : 6) == 0) outside[pick(outside.size())]();
            const int ending = static_cast<int>(pick(10));  // 0: rolled back, 1: refused, otherwise committed
            bool asks = false;
            qe::zero::Transaction t = model->beginTransaction(true);
            // Makes one to three edits within the outer transaction, so a commit can bring several
            // changes at once.
            for (std::size_t n = 1 + pick(3); n > 0; --n) {
                const auto& [asking, edit] = edits[descriptionsOnly ? kDescriptionEdit : pick(edits.size())];
                try {
                    qe::zero::Transaction inner = model->beginTransaction(true);
                    edit();
                    inner.commit();
                    // Reached only when the edit and its inner commit went through, so a refused
                    // edit does not make the step count as asking.
                    asks = asks || asking;
                } catch (const std::exception&) {
                    // A refused edit is undone by its own transaction.
                }
            }
            // An edit may change nothing; a new description surely asks for the
            // recomputation.
            if (asks) {
                // The text carries the step number, as in "asks12". It therefore differs from the
                // d0 to d8 of the random edits and from earlier steps, and is a real change. With
                // no storage class left, creating one serves instead.
                if (const auto sc = anyStorageClass()) sc->setDescription(numbered(u"asks", step));
                else defs->create(u"StorageClass", numbered(u"New", created++));
            }
            if (ending == 0) {
                // Nothing is compared here. Lists wrongly left changed by the roll-back would show
                // in a later step that is compared.
                t.rollBack();
                continue;
            }
            // Armed just for this commit. The inner transactions above have ended by now, so the
            // refusal strikes the step as a whole.
            refusing->armed = ending == 1;
            bool committed = true;
            try {
                t.commit();
            } catch (const std::exception&) {
                committed = false;
            }
            refusing->armed = false;
            // Without an asking edit the lists may rightly lag behind an unseen change of the
            // referenced dictionary or a flag, so comparing them would report false differences.
            if (!committed || !asks) continue;
            // Taken before the recomputation, which writes to the same lists.
            const std::vector<ConfigurationState> incremental = stateOf(c);
            // The recomputation is rolled back, so that the listener keeps
            // working from its own lists and no report of it reaches the listener.
            qe::zero::Transaction recomputation = model->beginTransaction(true);
            vd::api::updateCalculatedCoderData(c);
            const std::vector<ConfigurationState> full = stateOf(c);
            // Comes before the assertions, because a failed ASSERT returns at once.
            recomputation.rollBack();
            ASSERT_EQ(incremental, full) << "seed " << seed << ", step " << step;
            // Checks that the roll-back restored the lists, since the following steps build on
            // them.
            ASSERT_EQ(incremental, stateOf(c)) << "seed " << seed << ", step " << step << ", rolled back";
            ++compared;
        }
        model->removeListener(refusing.get());
    }
    // Guards against a run that passes because it compared next to nothing. There are 24 * 50 =
    // 1200 steps at most; those rolled back, refused or not asking are left out of the count.
    EXPECT_GT(compared, 400);
}

}  // namespace
