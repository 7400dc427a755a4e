// A template's recomputation of calculated data: every data configuration in
// the fixed order with its property's own category name, and a failure that
// stops the walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmark/data/LegacyStorageClass.hpp"
#include "inits_fixture.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace inits_test;

class TemplateRecompute : public Dictionary {
protected:
    vd::SoftwareComponentTemplate tmpl = addTemplate();

    vd::LegacyStorageClass legacy(const std::u16string& className) {
        const vd::LegacyStorageClass sc = vd::LegacyStorageClass::create(model);
        sc->setPackage(u"Pkg");
        sc->setClassName(className);
        definitions->getStorageClassesMutable().add(sc);
        return sc;
    }
};

TEST_F(TemplateRecompute, passes_each_configuration_its_property_name) {
    // With an empty category and one candidate, a configuration takes the name it is given.
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        const vd::DataConfiguration c = configurationOf(tmpl, property);
        c->setCategory(u"");
        c->getAllowableStorageClassesMutable().add(legacy(property->getName()));
    }
    tmpl->updateCalculatedCoderData();
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        SCOPED_TRACE(propertyName(property));
        EXPECT_EQ(configurationOf(tmpl, property)->getCategory(), property->getName());
    }
    EXPECT_FALSE(tmpl->getInitializeTerminate()->hasInitialMemorySection());
}

TEST_F(TemplateRecompute, a_failing_configuration_stops_the_walk_there) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    const vd::LegacyStorageClass stale = legacy(u"Stale");
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        const vd::DataConfiguration c = configurationOf(tmpl, property);
        c->getAllowableStorageClassesMutable().add(plain);
        c->getCalculatedAllowableStorageClassesForIndividualLevelMutable().add(stale);
    }
    // LocalParameters comes sixth; its stored category is no category.
    configurationOf(tmpl, schema().prop_SoftwareComponentTemplate_LocalParameters)->setCategory(u"Bogus");
    velmark_test::expectMessage([&] { tmpl->updateCalculatedCoderData(); }, "CorvennaCoderApp:data",
                                "InvalidConstraintCategory", {u"Bogus"});
    bool reached = false;
    for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
        SCOPED_TRACE(propertyName(property));
        if (propertyName(property) == "LocalParameters") reached = true;
        const auto& individual =
            configurationOf(tmpl, property)->getCalculatedAllowableStorageClassesForIndividualLevel();
        // Before the failure: recomputed (the stale entry gone); from it on: as before.
        EXPECT_EQ(individual.contains(stale), reached);
    }
}

}  // namespace
