// The legacy storage-class checker: the decision table by scope, reuse,
// grouping and data initialization at both levels, the reuse flag, exact
// texts, and the legacy records read through the real query client.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "constraint_checker_fixture.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace checker_test;
namespace vd = velmark::data;

using Texts = std::map<std::string, std::string>;
using Allowed = std::set<std::string>;

// All categories except ParameterArguments, ModelData and Constants, which this checker refuses
// whatever the settings are.
const Allowed kEight = {"Inports",          "Outports",        "InternalData",
                        "DataTransfers",    "LocalParameters", "SharedLocalDataStores",
                        "GlobalParameters", "GlobalDataStores"};
// The part of kEight that remains when the setting is reusable with the flag on, or when the data
// is initialized dynamically.
const Allowed kSignals = {"Inports", "Outports", "InternalData", "DataTransfers"};

// One row of the decision table. A setting left out of the texts reads as empty, and a category
// left out of an expected set must be refused.
struct Case {
    const char* title;
    Texts texts;
    bool reusableInMappings;
    // Separate sets per level, because reuse and grouping rule out the model level while scope and
    // initialization act on both levels alike.
    Allowed individual;
    Allowed model;
};

const std::vector<Case>& cases() {
    // Restrictions combine by intersection. File scope leaves InternalData, DataTransfers,
    // LocalParameters and SharedLocalDataStores; reuse with the flag on leaves the four signal
    // categories; together only InternalData and DataTransfers remain at the individual level, and
    // nothing at the model level. In the last row "True", "1" and "file" match no setting, so the
    // result equals that of the first row.
    static const std::vector<Case> table = {
        {"none of the settings", {}, false, kEight, kEight},
        {"reusable, flag on", {{"IsReusable", "true"}}, true, kSignals, {}},
        {"reusable, flag off", {{"IsReusable", "true"}}, false, {}, {}},
        {"grouped", {{"IsGrouped", "true"}, {"Scope", "Exported"}, {"DataInit", "Static"}}, false, kEight, {}},
        {"file scope",
         {{"Scope", "File"}},
         false,
         {"InternalData", "DataTransfers", "LocalParameters", "SharedLocalDataStores"},
         {"InternalData", "DataTransfers", "LocalParameters", "SharedLocalDataStores"}},
        {"dynamic", {{"DataInit", "Dynamic"}}, false, kSignals, kSignals},
        {"file scope, reusable, flag on",
         {{"Scope", "File"}, {"IsReusable", "true"}},
         true,
         {"InternalData", "DataTransfers"},
         {}},
        {"texts compare exactly",
         {{"IsReusable", "True"}, {"IsGrouped", "1"}, {"Scope", "file"}},
         false,
         kEight,
         kEight},
    };
    return table;
}

TEST(LegacyStorageClassConstraintChecker, offers_each_legacy_class_by_the_decision_table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        // Set for both flag states in every row, so a row does not depend on the flag's default;
        // it stays in force until the end of the iteration.
        const krfeature::ScopedFeatureValue flag(*KRFEAT_EnableReusableSCInMappings, c.reusableInMappings ? 1 : 0);
        ScriptedClientScope scope;
        scope.client().texts = c.texts;
        const vd::LegacyStorageClassConstraintChecker checker;
        CoderDataReference entry;
        for (const std::string& category : categories()) {
            // The count in a set is 0 or 1, so this line checks refusals as strictly as offers.
            EXPECT_EQ(checker.check(category, entry, kIndividual), c.individual.count(category) == 1) << category;
            EXPECT_EQ(checker.check(category, entry, kModel), c.model.count(category) == 1) << category;
            // Any level other than the individual one is judged as the model level.
            EXPECT_EQ(checker.check(category, entry, static_cast<CoderKinds::MappingLevel>(7)),
                      c.model.count(category) == 1)
                << category;
        }
    }
}

TEST(LegacyStorageClassConstraintChecker, three_categories_are_never_offered_and_read_nothing) {
    // No scope is open, so reads would go to the real client, which refuses a reference without an
    // entry.
    const vd::LegacyStorageClassConstraintChecker checker;  // the real client
    CoderDataReference nothing;
    for (const char* category : {"ParameterArguments", "ModelData", "Constants"})
        for (const auto level : {kIndividual, kModel})
            EXPECT_FALSE(checker.check(category, nothing, level)) << category;
    // Shows that the loop above proves something: a decision that does read fails with the same
    // empty reference.
    EXPECT_EQ(entries_test::refusalOf([&] { checker.check("Inports", nothing, kModel); }),
              entries_test::data("CoderDataEntryIsNull"));
}

TEST(LegacyStorageClassConstraintChecker, reads_the_legacy_records_of_a_real_entry) {
    const krfeature::ScopedFeatureValue flag(*KRFEAT_EnableReusableSCInMappings, 1);
    entries_test::Dictionary d;
    const vd::LegacyStorageClass legacy = d.addLegacy<vd::LegacyStorageClass>(u"Pkg_Shared", u"Pkg", u"Shared");
    // Only these two settings get a record; grouping and data initialization stay absent.
    for (const auto& [name, value] :
         std::map<std::string, std::u16string>{{"Scope", u"File"}, {"IsReusable", u"true"}}) {
        // Each setting is a record of its own, created in the same model as the storage class and
        // then added to its property set.
        const vd::LegacyProperty record = vd::LegacyProperty::create(d.model);
        record->setName(name);
        record->setValue(value);
        legacy->getLegacyPropsMutable().insert(record);
    }
    const vd::LegacyStorageClassConstraintChecker checker;
    // Refers to the stored object itself, so the names and values above have to survive the real
    // lookup.
    CoderDataReference entry(legacy);
    for (const std::string& category : categories()) {
        // The same outcome as the table row for file scope, reusable and flag on, now reached from
        // stored records instead of scripted texts.
        const bool individual = category == "InternalData" || category == "DataTransfers";
        EXPECT_EQ(checker.check(category, entry, kIndividual), individual) << category;
        EXPECT_FALSE(checker.check(category, entry, kModel)) << category;
    }
}

}  // namespace
