// The storage-class checker: the categories each combination of computed
// settings is offered for, the same at both levels, the access-method flag,
// what each decision reads, and the failures that pass through.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"
#include "constraint_checker_fixture.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace checker_test;
namespace vd = velmark::data;

using Texts = std::map<std::string, std::string>;
using Allowed = std::set<std::string>;

// A single expected set serves both levels, unlike a table that distinguishes them, because this
// checker's answer does not change with the level.
struct Case {
    const char* title;
    Texts texts;
    // Whether access methods count for data stores; it decides rows with Function or Macro access.
    bool accessMethodsForDataStores;
    Allowed allowed;
};

// Takes the base by value and changes that copy, so the shared constants stay as they are. A
// change replaces an existing text or adds a new one: with(kDirect, {{"DataInit", "Static"}})
// still has five texts, and only DataInit differs.
Texts with(Texts base, const Texts& changes) {
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
}

// The baseline most rows vary. It has no Placement, so rows that need one add it.
const Texts kDirect = {{"DataInit", "Dynamic"},
                       {"Const", "false"},
                       {"DataAccess", "Direct"},
                       {"StorageType", "Unstructured"},
                       {"PreserveDimensions", "false"}};
// Must stay below kDirect: constants at namespace scope in one file are initialized in order of
// definition, and an earlier kFunction would copy a map that does not exist yet. It holds eight
// texts, the five of kDirect with DataAccess replaced, plus three for the access method.
const Texts kFunction = with(kDirect, {{"DataAccess", "Function"},
                                       {"AccessMethod.AccessInterface", "Implicit"},
                                       {"AccessMethod.AccessibleByRootInports", "true"},
                                       {"AccessMethod.AccessibleByRootOutports", "false"}});

const std::vector<Case>& cases() {
    // Rows are best read against their neighbours. Dynamic data gets the signal categories but no
    // LocalParameters, Static the reverse, and Auto gets both. Mixed storage takes its placement
    // from ComponentSingleInstance.Placement: with InSelf there, the plain Placement of Standalone
    // does not make it a shared store. For Function access with an interface, the two
    // AccessibleByRoot texts decide on inports and outports, so Static and const data is still
    // offered for Inports. In the last row every text is empty, and an empty text passes for
    // LocalParameters only.
    static const std::vector<Case> table = {
        {"direct, dynamic, unstructured",
         kDirect,
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "ModelData", "SharedLocalDataStores"}},
        {"direct, static, const, structured standalone",
         with(kDirect,
              {{"DataInit", "Static"}, {"Const", "true"}, {"StorageType", "Structured"}, {"Placement", "Standalone"}}),
         false,
         {"LocalParameters", "ParameterArguments", "ModelData"}},
        {"direct, auto, structured standalone",
         with(kDirect, {{"DataInit", "Auto"}, {"StorageType", "Structured"}, {"Placement", "Standalone"}}),
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "LocalParameters", "ParameterArguments", "ModelData",
          "SharedLocalDataStores"}},
        {"structured in its parent is no shared store",
         with(kDirect, {{"StorageType", "Structured"}, {"Placement", "InParent"}}),
         true,
         {"Inports", "Outports", "InternalData", "DataTransfers", "ModelData"}},
        {"structured in itself is no shared store",
         with(kDirect, {{"StorageType", "Structured"}, {"Placement", "InSelf"}}),
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "ModelData"}},
        {"mixed is judged by its single-instance placement",
         with(kDirect,
              {{"StorageType", "Mixed"}, {"Placement", "Standalone"}, {"ComponentSingleInstance.Placement", "InSelf"}}),
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "ModelData"}},
        {"mixed standalone is a shared store",
         with(kDirect, {{"StorageType", "Mixed"}, {"ComponentSingleInstance.Placement", "Standalone"}}),
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "ModelData", "SharedLocalDataStores"}},
        {"pointer access",
         with(kDirect, {{"DataAccess", "Pointer"}}),
         false,
         {"Inports", "Outports", "InternalData", "DataTransfers", "SharedLocalDataStores"}},
        {"preserved dimensions",
         with(kDirect, {{"DataInit", "Static"}, {"StorageType", "Mixed"}, {"PreserveDimensions", "true"}}),
         false,
         {"LocalParameters", "ModelData"}},
        {"unstructured is no parameter argument",
         with(kDirect, {{"DataInit", "Static"}}),
         false,
         {"LocalParameters", "ModelData"}},
        {"function with interface: static and const still serve root inports",
         with(kFunction, {{"DataInit", "Static"}, {"Const", "true"}}),
         false,
         {"Inports", "DataTransfers", "LocalParameters"}},
        {"function with interface serving outports only",
         with(kFunction, {{"AccessMethod.AccessInterface", "Explicit"},
                          {"AccessMethod.AccessibleByRootInports", "false"},
                          {"AccessMethod.AccessibleByRootOutports", "true"}}),
         false,
         {"Outports"}},
        {"function without interface falls back to data init and const",
         with(kFunction, {{"DataInit", "Static"}, {"Const", "true"}, {"AccessMethod.AccessInterface", "None"}}),
         false,
         {"LocalParameters"}},
        {"function: internal data and shared stores only with the flag",
         kFunction,
         true,
         {"Inports", "InternalData", "DataTransfers", "SharedLocalDataStores"}},
        {"macro never serves internal data",
         with(kDirect, {{"DataAccess", "Macro"}}),
         true,
         {"Inports", "Outports", "DataTransfers", "SharedLocalDataStores"}},
        {"macro without the flag is no shared store",
         with(kDirect, {{"DataAccess", "Macro"}}),
         false,
         {"Inports", "Outports", "DataTransfers"}},
        {"an entry without any of the properties", {}, false, {"LocalParameters"}},
    };
    return table;
}

TEST(StorageClassConstraintChecker, offers_each_storage_class_for_its_categories_at_both_levels) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        // Fixed for each row, so that rows for Function and Macro access get the flag state they
        // were written for.
        const krfeature::ScopedFeatureValue flag(*KRFEAT_EnableAccessMethodsForDataStores,
                                                 c.accessMethodsForDataStores ? 1 : 0);
        ScriptedClientScope scope;
        scope.client().texts = c.texts;
        // Made after the scope opens; otherwise it would hold the real client and the texts of the
        // row would have no effect.
        const vd::StorageClassConstraintChecker checker;
        CoderDataReference entry;
        for (const auto level : {kIndividual, kModel})
            for (const std::string& category : categories())
                EXPECT_EQ(checker.check(category, entry, level), c.allowed.count(category) == 1)
                    << category << " at level " << level;
    }
}

TEST(StorageClassConstraintChecker, the_flag_is_read_at_each_check) {
    ScriptedClientScope scope;
    // Function access is the case where InternalData depends on nothing but the flag: refused
    // without it, offered with it.
    scope.client().texts = kFunction;
    // Made before either flag value is set and used for both checks, so a value remembered at
    // construction would fail one of them.
    const vd::StorageClassConstraintChecker checker;
    CoderDataReference entry;
    {
        // Ends with the inner block, before the second value is set.
        const krfeature::ScopedFeatureValue off(*KRFEAT_EnableAccessMethodsForDataStores, 0);
        // Calls the decision directly, without going through the category names.
        EXPECT_FALSE(checker.checkInternal(entry, kModel));
    }
    // The value 2 instead of 1 shows that the flag counts as on for more than the value 1.
    const krfeature::ScopedFeatureValue on(*KRFEAT_EnableAccessMethodsForDataStores, 2);
    EXPECT_TRUE(checker.checkInternal(entry, kModel));
}

TEST(StorageClassConstraintChecker, reads_what_each_decision_names) {
    struct ReadCase {
        const char* category;
        Texts texts;
        // The exact sequence expected, so an added, dropped, repeated or reordered read fails the
        // test.
        std::vector<std::string> reads;
    };
    // For Inports, DataInit, Const and DataAccess are read first in both rows. Function access
    // then leads on to the interface and, as that is Implicit, to the root inport text; the
    // outport text is not read. Direct access stops after three reads. ModelData needs DataAccess
    // alone, and the last three categories are decided without any text.
    const std::vector<ReadCase> table = {
        {"Inports",
         kFunction,
         {"DataInit", "Const", "DataAccess", "AccessMethod.AccessInterface", "AccessMethod.AccessibleByRootInports"}},
        {"Inports", kDirect, {"DataInit", "Const", "DataAccess"}},
        {"ModelData", kDirect, {"DataAccess"}},
        {"GlobalParameters", kDirect, {}},
        {"GlobalDataStores", kDirect, {}},
        {"Constants", kDirect, {}},
    };
    for (const ReadCase& c : table) {
        SCOPED_TRACE(c.category);
        // A new scope for each row gives an empty list of reads to start from.
        ScriptedClientScope scope;
        scope.client().texts = c.texts;
        const vd::StorageClassConstraintChecker checker;
        CoderDataReference entry;
        // The answer is dropped on purpose, as the table above already covers the decisions; here
        // only the reads count.
        checker.check(c.category, entry, kModel);
        EXPECT_EQ(scope.client().reads, c.reads);
    }
}

TEST(StorageClassConstraintChecker, a_reference_without_entry_fails_every_decision_that_reads) {
    // The scripted client would answer for an empty reference, so this test needs the real one,
    // which refuses it.
    const vd::StorageClassConstraintChecker checker;  // the real client
    CoderDataReference nothing;
    for (const std::string& category : categories()) {
        SCOPED_TRACE(category);
        // The three categories whose answer is fixed; a decision that starts or stops reading has
        // to be moved across this line.
        const bool reads = category != "GlobalParameters" && category != "GlobalDataStores" && category != "Constants";
        // The inner expectation is reached only when the check returns, so it tests the answer of
        // the three fixed categories; for the others the exception leaves the lambda first.
        const auto refusal = entries_test::refusalOf([&] { EXPECT_FALSE(checker.check(category, nothing, kModel)); });
        // A call that throws nothing yields an empty optional, which is what the fixed categories
        // must give.
        if (reads) EXPECT_EQ(refusal, entries_test::data("CoderDataEntryIsNull"));
        else EXPECT_EQ(refusal, std::nullopt);
    }
}

TEST(StorageClassConstraintChecker, judges_a_new_storage_class_through_the_real_client) {
    // A new storage class: automatic initialization, not const, direct access, unstructured.
    const krfeature::ScopedFeatureValue flag(*KRFEAT_EnableAccessMethodsForDataStores, 0);
    entries_test::Dictionary d;
    // Created by class name in the dictionary's definitions and left unchanged, so the test
    // depends on the defaults of a new object.
    const vd::StorageClass sc = qe::zero::handle_cast<vd::StorageClass>(d.defs()->create(u"StorageClass", u"Sc"));
    const vd::StorageClassConstraintChecker checker;
    CoderDataReference entry(sc);
    // Automatic initialization admits both the signal categories and LocalParameters, direct
    // access admits ModelData, and unstructured storage admits the shared store but no
    // ParameterArguments. That is the direct, auto, structured standalone row less
    // ParameterArguments.
    const Allowed allowed = {"Inports",         "Outports",  "InternalData",         "DataTransfers",
                             "LocalParameters", "ModelData", "SharedLocalDataStores"};
    for (const std::string& category : categories())
        EXPECT_EQ(checker.check(category, entry, kIndividual), allowed.count(category) == 1) << category;
}

}  // namespace
