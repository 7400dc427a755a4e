// Comparison of data and function configurations: what takes part, the
// one-sided rule of the allowable lists, and initial choices on one side only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/StorageClass.hpp"

namespace {

namespace vd = velmark::data;
using qe::zero::Model;

// Counts the commits of the models it is attached to. A count of zero after a comparison shows
// that no transaction was committed.
struct CommitCounter : qe::zero::Listener {
    int commits = 0;
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) { ++commits; }
};

// Two models, each with memory sections and storage classes to refer to.
class Configurations : public ::testing::Test {
protected:
    // Two separate models, so that equality has to come from the settings and cannot come from
    // both sides sharing an element.
    Model m1 = Model::create();
    Model m2 = Model::create();

    // The description is the setting that tells sections apart in these tests: u"X" equals u"X" of
    // the other model and differs from u"Y".
    static vd::MemorySection section(const Model& m, const std::u16string& description) {
        const vd::MemorySection s = vd::MemorySection::create(m);
        s->setDescription(description);
        return s;
    }
    // Legacy storage classes compare by name, package, class name and attributes schema.
    static vd::LegacyStorageClass legacyClass(const Model& m, const std::u16string& className) {
        const vd::LegacyStorageClass sc = vd::LegacyStorageClass::create(m);
        sc->setPackage(u"Pkg");
        sc->setClassName(className);
        return sc;
    }
    // Takes no varying setting, so any two of these sections are equal, also across models.
    static vd::LegacyMemorySection legacySection(const Model& m) {
        const vd::LegacyMemorySection s = vd::LegacyMemorySection::create(m);
        s->setPackage(u"Pkg");
        s->setClassName(u"Cls");
        return s;
    }
};

// ---- function configurations ----

using FunctionConfigurations = Configurations;

TEST_F(FunctionConfigurations, two_new_ones_are_equal) {
    EXPECT_TRUE(vd::FunctionConfiguration::create(m1)->isEqual(vd::FunctionConfiguration::create(m2)));
}

TEST_F(FunctionConfigurations, only_the_memory_sections_by_their_settings_decide) {
    struct Case {
        const char* title;
        // Takes the model as a parameter, so that one maker can serve both sides and each side
        // gets a section of its own model.
        std::function<vd::AbstractMemorySection(const Model&)> first;   // nullptr: none
        std::function<vd::AbstractMemorySection(const Model&)> second;  // nullptr: none
        bool firstHasFunctionClass;
        bool equal;
    };
    // Returns a maker and not a section. The text is captured by value because the maker runs
    // later, when the string passed in here no longer exists.
    const auto plain = [](const std::u16string& d) {
        return [d](const Model& m) { return vd::AbstractMemorySection(section(m, d)); };
    };
    const auto legacy = [](const Model& m) { return vd::AbstractMemorySection(legacySection(m)); };
    // A nullptr becomes an empty function, which the loop below skips, leaving that side without a
    // section. A plain section and a legacy one are unequal even though the plain one has an empty
    // description.
    const std::vector<Case> cases = {
        {"equal settings under other names, a function class on one side", plain(u"d"), plain(u"d"), true, true},
        {"different settings", plain(u"d"), plain(u"e"), false, false},
        {"a section on one side only", plain(u"d"), nullptr, false, false},
        {"no sections, a function class on one side", nullptr, nullptr, true, true},
        {"a plain and a legacy section", plain(u""), legacy, false, false},
        {"two equal legacy sections", legacy, legacy, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const vd::FunctionConfiguration a = vd::FunctionConfiguration::create(m1);
        const vd::FunctionConfiguration b = vd::FunctionConfiguration::create(m2);
        if (c.first) {
            const vd::AbstractMemorySection s = c.first(m1);
            // The cast gives an empty handle for a legacy section, which is then left unnamed.
            // Plain sections become SecA here and SecB on the other side, so an equal result also
            // shows that the name is ignored.
            if (const auto named = qe::zero::handle_cast<vd::MemorySection>(s)) named->setName(u"SecA");
            a->setInitialMemorySection(s);
        }
        if (c.second) {
            const vd::AbstractMemorySection s = c.second(m2);
            if (const auto named = qe::zero::handle_cast<vd::MemorySection>(s)) named->setName(u"SecB");
            b->setInitialMemorySection(s);
        }
        // Set on one side only. Both cases that ask for it expect equality, so a comparison that
        // looked at the function class would fail them.
        if (c.firstHasFunctionClass) a->setInitialFunctionClass(vd::FunctionClass::create(m1));
        EXPECT_EQ(a->isEqual(b), c.equal);
        // One expected value serves both directions, because this comparison is symmetric. The
        // allowable lists of data configurations are not.
        EXPECT_EQ(b->isEqual(a), c.equal);
    }
}

TEST_F(FunctionConfigurations, an_empty_handle_equals_none) {
    // An empty handle is a legal argument and gives a plain false.
    EXPECT_FALSE(vd::FunctionConfiguration::create(m1)->isEqual(vd::FunctionConfiguration()));
}

// ---- data configurations ----

using DataConfigurations = Configurations;

// One change to the second of two fresh configurations of two models, and the
// expected answers of first-to-second and second-to-first.
struct DataCase {
    const char* title;
    // Receives both configurations, since some cases need settings on either side to compare.
    std::function<void(const vd::DataConfiguration& a, const vd::DataConfiguration& b)> change;
    // Two answers are needed because the allowable lists are compared one way: each entry of the
    // left side needs an equal partner on the right, while extra entries on the right do no harm.
    bool aToB;
    bool bToA;
};

TEST_F(DataConfigurations, what_takes_part_and_in_which_direction) {
    const std::vector<DataCase> cases = {
        {"two new ones", [](auto&, auto&) {}, true, true},
        {"only the category", [](auto&, const vd::DataConfiguration& b) { b->setCategory(u"Outports"); }, true, true},
        {"only the calculated lists",
         [this](auto&, const vd::DataConfiguration& b) {
             // The calculated lists are derived data, so filling them on one side must not make
             // the configurations differ.
             const vd::StorageClass sc = vd::StorageClass::create(m2);
             b->getCalculatedAllowableStorageClassesForModelLevelMutable().add(sc);
             b->getCalculatedAllowableStorageClassesForIndividualLevelMutable().add(sc);
         },
         true, true},
        {"only the attributes schema",
         [](auto&, const vd::DataConfiguration& b) { b->setInitialCSCAttributesSchema(u"schema"); }, false, false},
        {"attributes schema differing in letter case",
         [](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             // The schema text is compared exactly, without folding case.
             a->setInitialCSCAttributesSchema(u"Schema");
             b->setInitialCSCAttributesSchema(u"schema");
         },
         false, false},
        {"an allowable storage class on one side",
         [this](auto&, const vd::DataConfiguration& b) {
             // Here a allows nothing and b allows one class, and still neither direction is equal.
             // An empty list is not treated as contained in a filled one, so the one-way rule
             // applies once both lists hold something.
             b->getAllowableStorageClassesMutable().add(vd::StorageClass::create(m2));
         },
         false, false},
        {"an initial storage class on one side",
         [this](auto&, const vd::DataConfiguration& b) { b->setInitialStorageClass(vd::StorageClass::create(m2)); },
         false, false},
        {"allowing storage class X against allowing X and Y",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             // The X of a finds its partner in second place in b, so position does not matter. In
             // the other direction the Y of b has no partner, which gives false.
             a->getAllowableStorageClassesMutable().add(legacyClass(m1, u"X"));
             b->getAllowableStorageClassesMutable().add(legacyClass(m2, u"Y"));
             b->getAllowableStorageClassesMutable().add(legacyClass(m2, u"X"));
         },
         true, false},
        {"initial storage classes of equal settings",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             // Two different elements in two models that agree in package and class name, which is
             // enough to be equal.
             a->setInitialStorageClass(legacyClass(m1, u"X"));
             b->setInitialStorageClass(legacyClass(m2, u"X"));
         },
         true, true},
        {"initial storage classes of different settings",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             a->setInitialStorageClass(legacyClass(m1, u"X"));
             b->setInitialStorageClass(legacyClass(m2, u"Y"));
         },
         false, false},
        {"an allowable memory section on one side",
         [this](auto&, const vd::DataConfiguration& b) {
             // The same exception for an empty list as with storage classes: unequal in both
             // directions.
             b->getAllowableMemorySectionsMutable().add(section(m2, u"x"));
         },
         false, false},
        {"allowing X against allowing X and Y",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             // The one-way rule again, now for sections: X has a partner in b, but the Y of b has
             // none in a.
             a->getAllowableMemorySectionsMutable().add(section(m1, u"X"));
             b->getAllowableMemorySectionsMutable().add(section(m2, u"X"));
             b->getAllowableMemorySectionsMutable().add(section(m2, u"Y"));
         },
         true, false},
        {"one section partnering two equal ones",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             // Both sections of a may use the same partner, as partners are not used up. Two
             // entries against one therefore count as equal, and a comparison of list sizes would
             // break this case.
             a->getAllowableMemorySectionsMutable().add(section(m1, u"X"));
             a->getAllowableMemorySectionsMutable().add(section(m1, u"X"));
             b->getAllowableMemorySectionsMutable().add(section(m2, u"X"));
         },
         true, true},
        {"initial memory sections of equal settings",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             a->setInitialMemorySection(section(m1, u"X"));
             b->setInitialMemorySection(section(m2, u"X"));
         },
         true, true},
        {"initial memory sections of different settings",
         [this](const vd::DataConfiguration& a, const vd::DataConfiguration& b) {
             a->setInitialMemorySection(section(m1, u"X"));
             b->setInitialMemorySection(section(m2, u"Y"));
         },
         false, false},
        {"an initial memory section on one side",
         [this](const vd::DataConfiguration& a, auto&) { a->setInitialMemorySection(section(m1, u"X")); }, false,
         false},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.title);
        // New for each case, so that no setting carries over from the case before.
        const vd::DataConfiguration a = vd::DataConfiguration::create(m1);
        const vd::DataConfiguration b = vd::DataConfiguration::create(m2);
        c.change(a, b);
        EXPECT_EQ(a->isEqual(b), c.aToB);
        EXPECT_EQ(b->isEqual(a), c.bToA);
    }
}

TEST_F(DataConfigurations, comparing_changes_neither_configuration) {
    const vd::DataConfiguration a = vd::DataConfiguration::create(m1);
    const vd::DataConfiguration b = vd::DataConfiguration::create(m2);
    // Gives each side something that the other lacks, so that a comparison which copied or filled
    // in values would show up in the checks below.
    a->getAllowableMemorySectionsMutable().add(section(m1, u"X"));
    b->setCategory(u"Inports");
    const auto commits = std::make_shared<CommitCounter>();
    // Attached after the setup, so the commits of creating and filling are not counted. One
    // counter serves both models, and either one committing would raise it.
    m1->addDeepListener(commits);
    m2->addDeepListener(commits);
    // The answers do not matter here. Both directions run because each could write to either side.
    a->isEqual(b);
    b->isEqual(a);
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(a->getAllowableMemorySections().size(), 1u);
    EXPECT_EQ(b->getCategory(), u"Inports");
}

TEST_F(DataConfigurations, an_empty_handle_equals_none) {
    // As for function configurations, an empty handle compares as unequal instead of failing.
    EXPECT_FALSE(vd::DataConfiguration::create(m1)->isEqual(vd::DataConfiguration()));
}

}  // namespace
