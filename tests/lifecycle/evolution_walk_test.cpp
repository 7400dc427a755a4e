// The walk that the model-evolution operations share, and their per-entry
// steps: what a report in an entry's diagnostics stops, and what a value of
// the wrong type or a missing property does.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "EvolutionTestSupport.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/testing/EvolutionTesting.hpp"

namespace {

namespace vd = velmark::data;
namespace walk = velmark::testing::evolution_walk;
using evolution_test::currentSchema;
using evolution_test::Dictionary;
using evolution_test::legacyStorageClass;
using evolution_test::storageClass;
using velmark::CoderDataReference;

// A storage class allowable nowhere whose four implementations initialise "Auto".
vd::StorageClass autoAllowableNowhere(Dictionary& d) {
    const vd::StorageClass s = storageClass(d, u"SC");
    qe::zero::Transaction t = d.model->beginTransaction(true);
    for (const vd::GroupImplementation& i : {s->getComponentSingleInstance(), s->getComponentMultiInstance(),
                                             s->getSubcomponentSingleInstance(), s->getSubcomponentMultiInstance()})
        i->setDataInit(vd::DataInitEnum::Auto);
    const std::vector<vd::DataConfiguration> listing(s->getConfiguration().begin(), s->getConfiguration().end());
    for (const vd::DataConfiguration& c : listing) c->getAllowableStorageClassesMutable().remove(s);
    t.commit();
    return s;
}

krdiag::util::diagnostics holdingAReport() {
    krdiag::util::diagnostics diag;
    diag.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
    return diag;
}

std::size_t allowedIn(const vd::StorageClass& s) { return s->getConfiguration().size(); }

TEST(EvolutionWalk, gives_each_entry_a_fresh_collection_and_passes_over_destroyed_elements) {
    Dictionary d;
    const vd::StorageClass first = storageClass(d, u"First");
    const vd::StorageClass second = storageClass(d, u"Second");
    std::vector<std::string> visited;
    walk::forEachEntry(d.model, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        EXPECT_FALSE(diag.hasAny()) << "a report of an earlier entry reached this one";
        diag.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
        visited.push_back(entry.getCoderDataReferenceClass());
        // The second storage class and its implementations go before the walk reaches them.
        if (walk::elementOf(entry) == qe::zero::ModelElement(first)) second->destroy();
    });
    ASSERT_FALSE(second);
    std::size_t storageClasses = 0;
    for (const std::string& cls : visited) storageClasses += cls == "StorageClass";
    EXPECT_EQ(storageClasses, 1u);
    EXPECT_EQ(visited.front(), "Container");
}

// Each step, given a collection that already holds a report, stops before it changes or picks anything.
TEST(EvolutionSteps, a_report_in_the_collection_ends_the_entry) {
    Dictionary d;
    const vd::StorageClass s = autoAllowableNowhere(d);
    CoderDataReference ref(s);
    {
        krdiag::util::diagnostics diag = holdingAReport();
        walk::allowInFirstTemplate(ref, diag);
        EXPECT_EQ(allowedIn(s), 0u);
        krdiag::util::diagnostics clean;
        walk::allowInFirstTemplate(ref, clean);
        EXPECT_EQ(allowedIn(s), 11u) << "the same storage class without a report";
    }
    for (const bool firstOnly : {true, false}) {
        krdiag::util::diagnostics diag = holdingAReport();
        EXPECT_TRUE(walk::autoInitImplementations(ref, currentSchema(), diag, firstOnly).empty());
        krdiag::util::diagnostics clean;
        EXPECT_EQ(walk::autoInitImplementations(ref, currentSchema(), clean, firstOnly).size(), firstOnly ? 1u : 4u);
    }
    CoderDataReference legacyRef(legacyStorageClass(d, u"Other"));
    krdiag::util::diagnostics diag = holdingAReport();
    EXPECT_FALSE(walk::leavesWithItsPackage(legacyRef, u"Kept", diag));
    krdiag::util::diagnostics clean;
    EXPECT_TRUE(walk::leavesWithItsPackage(legacyRef, u"Kept", clean));
}

// A legacy entry's record of a property's name reads as text: standing for
// the storage class, its "owner" is no entry reference.
TEST(EvolutionSteps, a_value_of_another_type_or_a_missing_property_passes_out_and_closes_the_reads) {
    Dictionary d;
    const vd::LegacyStorageClass legacy = legacyStorageClass(d, u"P");
    CoderDataReference ref(legacy);
    krdiag::util::diagnostics diag;
    // An owner of its own and no implementations: the reads inside the transaction fail.
    velmark_test::expectMessage([&] { walk::autoInitImplementations(ref, currentSchema(), diag, false); },
                                "CorvennaCoderApp:data", "CoderDataEntryPropertyDoesNotExist",
                                {u"ComponentSingleInstance", u"LegacyStorageClass"});
    EXPECT_FALSE(d.model->isInTransaction());
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        vd::LegacyProperty::Builder builder(d.model);
        builder.doSetName("owner");
        builder.doSetValue(u"text");
        legacy->getLegacyPropsMutable().insert(qe::zero::handle_cast<vd::LegacyProperty>(builder.create()));
        t.commit();
    }
    EXPECT_THROW(walk::autoInitImplementations(ref, currentSchema(), diag, false), boost::bad_any_cast);
    EXPECT_THROW(walk::allowInFirstTemplate(ref, diag), boost::bad_any_cast);
    EXPECT_FALSE(d.model->isInTransaction());
    EXPECT_FALSE(diag.hasAny());
}

}  // namespace
