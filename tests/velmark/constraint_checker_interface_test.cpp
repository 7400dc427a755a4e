// The checker interface: dispatch of exact category names to the virtual
// decisions, refusal of any other name, the one diagnostic line of a property
// read, and the memory-section checker that offers everything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmark/data/MemorySectionConstraintChecker.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"
#include "constraint_checker_fixture.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace checker_test;
namespace vd = velmark::data;

// Records which decision answered; answers true only for that one.
class RecordingChecker : public vd::MemorySectionConstraintChecker {
public:
    // Mutable because the decisions are const members and still have to note their call.
    mutable std::vector<std::string> called;
// The #op turns the argument into text, so RECORD(checkInports) defines checkInports and makes it
// push "checkInports". The override keyword turns a decision that was renamed or changed its
// signature into a compile error.
#define RECORD(op)                                                          \
    bool op(CoderDataReference&, CoderKinds::MappingLevel) const override { \
        called.push_back(#op);                                              \
        return true;                                                        \
    }
    // Each decision in the dispatch table needs a line here. One left out would fall back to the
    // base class, which also answers true but leaves the record empty, so the comparison of the
    // record would fail.
    RECORD(checkInports)
    RECORD(checkOutports)
    RECORD(checkInternal)
    RECORD(checkDataTransfers)
    RECORD(checkParameters)
    RECORD(checkInstanceSpecialParameters)
    RECORD(checkModelData)
    RECORD(checkSharedLocalDataStores)
    RECORD(checkGlobalParameters)
    RECORD(checkGlobalDataStores)
    RECORD(checkConstants)
#undef RECORD
};

TEST(ConstraintCheckerDispatch, each_category_name_selects_its_decision) {
    // Several decisions are not named after their category, for example LocalParameters goes to
    // checkParameters and ParameterArguments to checkInstanceSpecialParameters, so the pairs are
    // written out.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Inports", "checkInports"},
        {"Outports", "checkOutports"},
        {"InternalData", "checkInternal"},
        {"DataTransfers", "checkDataTransfers"},
        {"LocalParameters", "checkParameters"},
        {"ParameterArguments", "checkInstanceSpecialParameters"},
        {"ModelData", "checkModelData"},
        {"SharedLocalDataStores", "checkSharedLocalDataStores"},
        {"GlobalParameters", "checkGlobalParameters"},
        {"GlobalDataStores", "checkGlobalDataStores"},
        {"Constants", "checkConstants"},
    };
    for (const auto& [category, operation] : table) {
        SCOPED_TRACE(category);
        // Made anew for each row, so the record starts empty; a shared checker would show two
        // calls at the second row.
        const RecordingChecker checker;
        CoderDataReference entry;
        EXPECT_TRUE(checker.check(category, entry, kModel));
        // Comparing the whole vector proves that the decision ran exactly once and that no other
        // one ran beside it.
        EXPECT_EQ(checker.called, std::vector<std::string>{operation});
    }
}

TEST(ConstraintCheckerDispatch, a_name_outside_the_table_is_refused_without_reading) {
    // Wrong case, a trailing space, an empty name and an unrelated word: the match neither folds
    // case nor trims.
    for (const std::string category : {"inports", "Inports ", "", "FunctionClass"}) {
        SCOPED_TRACE(category);
        ScriptedClientScope scope;
        const vd::StorageClassConstraintChecker checker;
        CoderDataReference entry;
        const auto refusal = entries_test::refusalOf([&] { checker.check(category, entry, kIndividual); });
        // Widens character by character, which is correct only for ASCII names like these.
        const std::u16string argument(category.begin(), category.end());
        // The refusal carries the name as it was given, so "Inports " keeps its space in the
        // argument.
        EXPECT_EQ(refusal, entries_test::data("InvalidConstraintCategory", {argument}));
        EXPECT_TRUE(scope.client().reads.empty());
    }
}

// A derived checker's override answers through the dispatcher and through the
// decisions built on it.
class NoInports : public vd::StorageClassConstraintChecker {
public:
    // Only this decision is replaced; the others are inherited.
    bool checkInports(CoderDataReference&, CoderKinds::MappingLevel) const override { return false; }
};

TEST(ConstraintCheckerDispatch, decisions_built_on_another_use_its_override) {
    ScriptedClientScope scope;
    // With these texts the plain storage-class checker offers Inports, so a refusal below comes
    // from the override and not from the settings.
    scope.client().texts = {{"DataInit", "Dynamic"}, {"Const", "false"}, {"DataAccess", "Direct"}};
    const NoInports checker;
    CoderDataReference entry;
    // Only checkInports was overridden, so the refusal of the other three shows that their
    // decisions call it virtually.
    for (const char* category : {"Inports", "Outports", "InternalData", "DataTransfers"})
        EXPECT_FALSE(checker.check(category, entry, kModel)) << category;
    // The counterpart: ModelData does not depend on the inport decision and is still offered for
    // direct access.
    EXPECT_TRUE(checker.check("ModelData", entry, kModel));
}

TEST(ConstraintCheckerProperty, only_the_last_problem_of_a_read_is_printed_once) {
    struct Case {
        const char* title;
        std::vector<std::u16string> problems;
        // The output of one read, including its line break.
        std::string expectedOutput;
    };
    const std::vector<Case> cases = {
        {"no problem", {}, ""},
        {"two problems",
         {u"First", u"Second"},
         "Constraints getProperty has error. The value of the property 'Second' cannot be set.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedClientScope scope;
        scope.client().problems = c.problems;
        scope.client().texts = {{"DataAccess", "Direct"}};
        const vd::StorageClassConstraintChecker checker;
        CoderDataReference entry;
        // Capture starts after the checker is made, so only the output of the two reads is
        // compared.
        testing::internal::CaptureStdout();
        const std::string text = checker.getProperty(entry, "DataAccess");
        const std::string empty = checker.getProperty(entry, "Missing");
        // Ends the capture before the expectations run, so that their failure messages reach the
        // real output.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, "Direct");
        EXPECT_EQ(empty, "");
        // Two reads, so the line is expected twice. With First and Second as problems, both lines
        // name Second and First is never printed. The read of the missing name reports its
        // problems as well.
        EXPECT_EQ(printed, c.expectedOutput + c.expectedOutput);
    }
}

TEST(MemorySectionConstraintChecker, offers_everything_without_reading) {
    ScriptedClientScope scope;
    const vd::MemorySectionConstraintChecker checker;
    CoderDataReference nothing;  // no entry behind it
    // One capture spans all 22 checks, eleven categories at two levels.
    testing::internal::CaptureStdout();
    for (const std::string& category : categories())
        for (const auto level : {kIndividual, kModel}) EXPECT_TRUE(checker.check(category, nothing, level)) << category;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The client was installed before the checker was made, so a read would have been noted here.
    EXPECT_TRUE(scope.client().reads.empty());
}

}  // namespace
