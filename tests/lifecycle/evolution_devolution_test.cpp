// Devolution for older releases and the single-package reduction.

#include <gtest/gtest.h>

#include <stdexcept>

#include "EvolutionTestSupport.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/IOFormatProvider.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/testing/LifecycleTesting.hpp"

namespace {

using lifecycle_test::xmlOf;

namespace vd = velmark::data;
using lifecycle_test::Dictionary;

// Walks the whole element tree of the model and keeps what casts to a storage class, so a class is
// found wherever it hangs. The cast gives an empty handle for other types, which drops them.
std::vector<vd::StorageClass> storageClassesOf(const qe::zero::Model& m) {
    std::vector<vd::StorageClass> out;
    for (const auto& e : m->getAllElements())
        if (auto s = qe::zero::handle_cast<vd::StorageClass>(e)) out.push_back(s);
    return out;
}

// The own version (no conversion, the engine still runs) gives a new
// model holding the storage class; the open dictionary is not touched.
TEST(Devolution, each_known_version_gives_a_new_model_and_the_dictionary_stays) {
    Dictionary d;
    vd::StorageClass sc = vd::StorageClass::create(d.model);
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        d.definitions->getStorageClassesMutable().add(sc);
        sc->setName(u"Ptr");
        t.commit();
    }
    // Taken after the commit, because this text is both the input of the devolution and the
    // reference for the last check. Any later change to the open dictionary would show up as
    // different text.
    const std::u16string before = xmlOf(d.container);
    for (const std::u16string version : {u"R2021b"}) {
        const qe::zero::Model out =
            velmark::testing::applyDevolution(before, qe::zero::services::IOFormatProvider::FORMAT_XML, version);
        const auto classes = storageClassesOf(out);
        ASSERT_EQ(classes.size(), 1u);
        EXPECT_EQ(classes[0]->getName(), u"Ptr");
        // Compares the handles, not the contents: a result that merely aliased the open model
        // would pass the name check above but fail here.
        EXPECT_FALSE(out == d.model);
    }
    EXPECT_EQ(xmlOf(d.container), before);
}

TEST(Devolution, an_unknown_target_version_is_out_of_range) {
    Dictionary d;
    // One release before and one after the range, an empty name, and a known release in the wrong
    // letter case, which shows that the lookup matches the name exactly.
    for (const std::u16string v : {u"R2017b", u"", u"r2019b", u"R2022a"})
        EXPECT_THROW(velmark::testing::applyDevolution(xmlOf(d.container), u"XML", v), std::out_of_range);
}

TEST(Devolution, isA_follows_superclasses_by_exact_name) {
    // A class counts as its own kind as well as that of its superclass. The two negative checks
    // cover a name differing in case alone and an unrelated class.
    const auto cls = vd::StorageClass::metaClass();
    EXPECT_TRUE(velmark::testing::isA(cls, u"velmark.data.AbstractStorageClass"));
    EXPECT_TRUE(velmark::testing::isA(cls, u"velmark.data.StorageClass"));
    EXPECT_FALSE(velmark::testing::isA(cls, u"velmark.data.storageclass"));
    EXPECT_FALSE(velmark::testing::isA(cls, u"velmark.data.Container"));
}

TEST(ReduceToSinglePackage, keeps_the_first_user_package_and_never_the_builtin_alone) {
    struct Case {
        std::vector<std::u16string> packages;
        std::vector<std::u16string> kept;
    };
    // Packages are ranked by name, not by insertion order: for Zeta, Alpha, Alpha the first is
    // Alpha, so both Alpha entries stay and Zeta goes. The built-in package never uses up the one
    // place for a user package.
    const std::vector<Case> cases = {
        {{u"CorvennaBuiltin", u"Zeta"}, {u"CorvennaBuiltin", u"Zeta"}},  // built-in sorts first: user's stays
        {{u"Alpha", u"Zeta", u"CorvennaBuiltin"}, {u"Alpha", u"CorvennaBuiltin"}},
        {{u"Zeta", u"Alpha", u"Alpha"}, {u"Alpha", u"Alpha"}},
        {{u"Only"}, {u"Only"}},
        {{}, {}},
        // Two user packages, the built-in one sorting before both: the first user package stays.
        {{u"Zeta", u"CorvennaBuiltin", u"Mid"}, {u"CorvennaBuiltin", u"Mid"}},
    };
    for (const Case& c : cases) {
        Dictionary d;
        {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            for (const std::u16string& p : c.packages) {
                const vd::LegacyStorageClass l = vd::LegacyStorageClass::create(d.model);
                d.definitions->getStorageClassesMutable().add(l);
                l->setPackage(p);
            }
            t.commit();
        }
        // Both handles name the same model, so the operation edits the dictionary in place and the
        // result is read from d.model below.
        qe::zero::Model before = d.model, after = d.model;
        evolution_test::operation(u"reduceToSinglePackage")
            ->postProcess(qe::zero::evolution::ActionParameters({}, {}), before, after);
        std::vector<std::u16string> kept;
        for (const auto& e : d.model->getAllElements())
            if (auto l = qe::zero::handle_cast<vd::LegacyStorageClass>(e)) kept.push_back(l->getPackage());
        // Sorting both sides makes the check independent of element order, while duplicates still
        // count: two Alpha entries must come back as two.
        std::sort(kept.begin(), kept.end());
        std::vector<std::u16string> expected = c.kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected) << c.packages.size();
    }
}

}  // namespace
