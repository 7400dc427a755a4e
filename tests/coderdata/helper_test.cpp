// The text tables, the type-string parsers and the dirty-event filter.

#include <gtest/gtest.h>

#include "coderdata_fixture.hpp"
#include "qe0/Listener.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"

namespace coderdata_test {
namespace {

using velmark::CoderDataHelper;
namespace cs = CoderKinds;

// The casts to 14 and 99 are numbers the tables answer with the empty text, so an unknown value
// neither throws nor picks a neighbouring row. The same kind also gets a different text from each
// table: a class name, a section path or a container property.
TEST(HelperValueLookups, take_the_first_row_of_a_value_and_answer_empty_without_one) {
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumClassStr(static_cast<cs::CoderDataType>(14)), u"");
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumClassStr(cs::ImplicitDataSharing), u"ImplicitDataSharing");
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumSectionStr(cs::LegacyStorageClass), u"Coder_Data.StorageClasses");
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumContainerStr(cs::RuntimeEnvironment), u"RTEDefinition");
    const std::pair<cs::ModelElementType, std::u16string> types[] = {
        {cs::GlobalParameters, u"GlobalParameters"},     {cs::LocalParameters, u"LocalParameters"},
        {cs::ParameterArguments, u"ParameterArguments"}, {cs::ModelData, u"ModelData"},
        {static_cast<cs::ModelElementType>(99), u""},
    };
    for (const auto& [value, text] : types) EXPECT_EQ(CoderDataHelper::getModelElementTypeEnumStr(value), text);
    // Empty is an ordinary answer too: the named kind Execution gets the same empty text as the
    // number 99, so a caller cannot tell the two apart by the result.
    EXPECT_EQ(CoderDataHelper::getDefaultModelElementTypeEnumStr(cs::Execution), u"");
    EXPECT_EQ(CoderDataHelper::getDefaultModelElementTypeEnumStr(static_cast<cs::ModelElementType>(99)), u"");
    EXPECT_EQ(CoderDataHelper::getDefaultModelElementTypeEnumStr(cs::Inports), u"InputInitialValue");
    EXPECT_EQ(CoderDataHelper::getMappingLevelEnumStr(cs::ModelLevel), u"ModelLevel");
    EXPECT_EQ(
        CoderDataHelper::getModelElementCategoryForInitialCoderDataElementsStr(cs::ModelElementCategory::FunctionClass),
        u"InitialFunctionClass");
}

// The level is looked at for StorageClass alone: 0 appends "ForIndividualLevel", 1 appends
// "ForModelLevel", and another number such as 5 leaves the bare text. MemorySection with level 1
// still answers "AllowableMemorySections", without a suffix.
TEST(HelperValueLookups, only_storage_classes_get_a_level_suffix) {
    struct Case {
        cs::ModelElementCategory category;
        int level;
        std::u16string text;
    };
    const Case cases[] = {
        {cs::ModelElementCategory::StorageClass, 0, u"CalculatedAllowableStorageClassesForIndividualLevel"},
        {cs::ModelElementCategory::StorageClass, 1, u"CalculatedAllowableStorageClassesForModelLevel"},
        {cs::ModelElementCategory::StorageClass, 5, u"CalculatedAllowableStorageClasses"},
        {cs::ModelElementCategory::MemorySection, 1, u"AllowableMemorySections"},
        {cs::ModelElementCategory::FunctionClass, 0, u"AllowableFunctionClasses"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoderDataHelper::getModelElementCategoryForAllCoderDataElementsStr(
                      c.category, static_cast<cs::MappingLevel>(c.level)),
                  c.text);
}

// The text must match letter for letter: "Outports" gives 1, but "inports" with a small first
// letter gives 0, just as the empty text does. Nothing is thrown for a text without a row.
TEST(HelperTextLookups, compare_exactly_and_answer_zero_without_a_row) {
    const std::pair<std::string, int> cases[] = {
        {"ExternalParameterObjects", 4}, {"SelfDataStructure", 10}, {"Outports", 1}, {"inports", 0}, {"", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(static_cast<int>(CoderDataHelper::getModelElementTypeEnumFromString(text)), value) << text;
    EXPECT_EQ(CoderDataHelper::getModelElementCategoryEnumFromString("MemorySection"),
              cs::ModelElementCategory::MemorySection);
    EXPECT_EQ(CoderDataHelper::getMappingLevelEnumFromString("ModelLevel"), cs::ModelLevel);
    // This overload knows the bare kind only. With the "Coder_Data." prefix it answers empty,
    // although getCoderDataTypeForTypeString accepts that prefix in the test below.
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumContainerStr(std::string("TimerService")), u"timerServices");
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeEnumContainerStr(std::string("Coder_Data.TimerServices")), u"");
}

// Plural and singular forms follow no common rule: "SoftwareComponentTemplates" and
// "RuntimeEnvironment" are accepted, while "SoftwareComponentTemplate" and "RuntimeEnvironments"
// are refused. A parser that merely stripped a final "s" would fail here.
TEST(HelperTypeStrings, single_form_accepts_its_aliases_and_refuses_the_rest) {
    const std::pair<std::string, cs::CoderDataType> accepted[] = {
        {"StorageClasses", cs::StorageClass},
        {"AbstractMemorySection", cs::MemorySection},
        {"FunctionCustomizationTemplate", cs::FunctionClass},
        {"SoftwareComponentTemplates", cs::SoftwareComponentTemplate},
        {"RuntimeEnvironment", cs::RuntimeEnvironment},
        {"Timers", cs::TimerService},
        {"Coder_Data.ImplicitDataSharing", cs::ImplicitDataSharing},
    };
    for (const auto& [text, value] : accepted) EXPECT_EQ(CoderDataHelper::getCoderDataTypeForTypeString(text), value);
    // The refused text itself is the message's single argument. It is widened character by
    // character, which is correct because these texts are plain ASCII.
    for (const char* refused :
         {"LegacyStorageClass", "AccessMethod", "SoftwareComponentTemplate", "RuntimeEnvironments"})
        velmark_test::expectMessage([&] { CoderDataHelper::getCoderDataTypeForTypeString(refused); },
                                    "CorvennaCoderApp:data", "CoderDataTypeDoesNotExist",
                                    {std::u16string(refused, refused + std::char_traits<char>::length(refused))});
}

// One text can name two kinds here, so the answer is a list. Its order is compared as well: the
// legacy kind has to come before the current one.
TEST(HelperTypeStrings, list_form_puts_legacy_kinds_first_and_differs_on_two_texts) {
    using List = std::vector<cs::CoderDataType>;
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeListForTypeString("StorageClass"),
              (List{cs::LegacyStorageClass, cs::StorageClass}));
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeListForTypeString("MemorySections"),
              (List{cs::LegacyMemorySection, cs::MemorySection}));
    EXPECT_EQ(CoderDataHelper::getCoderDataTypeListForTypeString("RuntimeEnvironments"),
              (List{cs::RuntimeEnvironment}));
    // The single form takes both of these texts and the list form refuses them; for
    // "RuntimeEnvironments" it is the other way round. The two parsers therefore cannot share one
    // alias table.
    for (const char* refused : {"RuntimeEnvironment", "SoftwareComponentTemplates"})
        EXPECT_EQ(refusalKey([&] { CoderDataHelper::getCoderDataTypeListForTypeString(refused); }),
                  data("CoderDataTypeDoesNotExist"));
    EXPECT_EQ(CoderDataHelper::getVelmarkTypeForTypeString("CorvennaCoderCDictionary"), 1);
    EXPECT_EQ(CoderDataHelper::getVelmarkTypeForTypeString("IlvaneCDictionary"), 0);
    EXPECT_EQ(refusalKey([] { CoderDataHelper::getVelmarkTypeForTypeString("Other"); }),
              data("VelmarkTypeDoesNotExist"));
}

// Keeps the report of every committed transaction.
struct Reports : qe::zero::Listener {
    // Holds copies, oldest first, so that a test can look at the report of its latest commit after
    // the transaction has ended.
    std::vector<qe::zero::DeepChangeReport<qe::zero::ModelElement>> reports;
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
        reports.push_back(report);
    }
};

TEST(HelperDirtyEvent, only_the_cache_properties_leave_a_dictionary_clean) {
    Dictionary d;
    auto reports = std::make_shared<Reports>();
    d.model->addDeepListener(reports);
    // Commits one edit by itself and puts the newest report through the filter. The empty check
    // has to come first, since back() on an empty vector is undefined.
    const auto commit = [&](const std::function<void()>& edit) {
        qe::zero::Transaction t = d.model->beginTransaction();
        edit();
        t.commit();
        return !reports->reports.empty() && velmark::CoderDataHelper::isFireDirtyEvent(reports->reports.back());
    };
    // Each edit gets its own commit, because one ordinary change in the same report would make it
    // dirty and hide what the filter does with the cache properties.
    EXPECT_FALSE(commit([&] { d.container->setUseDisplayNameCacheDuringCodegen(true); }));
    EXPECT_FALSE(commit([&] {
        vd::DisplayNameInfo info;
        info.setUUID("u");
        info.setDisplayName(u"n");
        d.container->getDisplayNameCacheMutable().insert(info);
    }));
    // The counterpart: a plain property of the same container, and then a new entry, both have to
    // pass the filter.
    EXPECT_TRUE(commit([&] { d.container->setContext("model"); }));
    EXPECT_TRUE(commit([&] { d.add<vd::MemorySection>(u"MS"); }));
    // The names are spelled exactly as the schema has them, one with a capital and one with a
    // small first letter, and the vector comparison fixes their order too.
    EXPECT_EQ(CoderDataHelper::getExcludedPropertiesForListener(),
              (std::vector<std::u16string>{u"DisplayNameCache", u"useDisplayNameCacheDuringCodegen"}));
}

TEST(HelperLegacy, records_belong_to_legacy_entries_only) {
    Dictionary d;
    const vd::LegacyMemorySection legacy = d.addLegacy<vd::LegacyMemorySection>(u"P_M", u"P", u"M");
    const vd::MemorySection plain = d.add<vd::MemorySection>(u"MS");
    EXPECT_TRUE(CoderDataHelper::isLegacyCoderDataEntry(legacy));
    EXPECT_FALSE(CoderDataHelper::isLegacyCoderDataEntry(plain));
    // An empty handle is answered with false rather than refused, so callers may ask before they
    // check for null.
    EXPECT_FALSE(CoderDataHelper::isLegacyCoderDataEntry(vd::CoderDataEntry()));
    EXPECT_FALSE(CoderDataHelper::legacyCoderDataEntryHasProp(legacy, "Missing"));
    // A memory section does have a "Name", but not as a legacy record. These lookups see the
    // records alone, hence false here and the empty text below.
    EXPECT_FALSE(CoderDataHelper::legacyCoderDataEntryHasProp(plain, "Name"));
    EXPECT_EQ(CoderDataHelper::getLegacyPropertyAsString(plain, "Name"), u"");
}

}  // namespace
}  // namespace coderdata_test
