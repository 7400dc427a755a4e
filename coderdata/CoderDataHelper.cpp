/*
 * Translates the numeric kinds of coder data to and from their texts, and reads the property
 * records of legacy entries. Const tables pair each value with its texts: one search goes from
 * value to row, another from text to value, and both fall back quietly, to an empty text or to 0.
 * The type-string parsers ignore these tables and search a separate list of aliases, where one
 * text can stand for two kinds, and they throw on a text they do not accept. The legacy questions
 * share one function that finds an entry's record map, or null when the entry is not a legacy one.
 */
#include "velmark/coderdata/CoderDataHelper.hpp"

#include <algorithm>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "lifecycle/RegistryListeners.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/LegacyStorageClass.hpp"

namespace velmark {

// Rows for 17 and 18 follow those for 19 to 22; no row has 14.
const std::vector<EnumTextRow> CoderDataType_EnumStr = {
    {"StorageClass", 0, "Coder_Data.StorageClasses", "StorageClasses"},
    {"LegacyStorageClass", 1, "Coder_Data.StorageClasses", "StorageClasses"},
    {"AbstractStorageClass", 2, "Coder_Data.AbstractStorageClasses", "StorageClasses"},
    {"FunctionClass", 3, "Coder_Data.FunctionClasses", "FunctionClasses"},
    {"MemorySection", 4, "Coder_Data.MemorySections", "MemorySections"},
    {"LegacyMemorySection", 5, "Coder_Data.MemorySections", "MemorySections"},
    {"AbstractMemorySection", 6, "Coder_Data.AbstractMemorySections", "MemorySections"},
    {"AccessMethod", 7, "Coder_Data.AccessMethods", "AccessMethods"},
    {"AccessMethodContext", 8, "Coder_Data.AccessMethodContexts", "AccessMethodContexts"},
    {"UnstructuredImplementation", 9, "Coder_Data.UnstructuredImplementations", "UnstructuredImplementations"},
    {"StructuredImplementation", 10, "Coder_Data.StructuredImplementations", "StructuredImplementations"},
    {"SoftwareComponentTemplate", 11, "Coder_Data.SoftwareComponentTemplates", "SoftwareComponentTemplates"},
    {"DataConfiguration", 12, "Coder_Data.DataConfigurations", "DataConfigurations"},
    {"FunctionConfiguration", 13, "Coder_Data.FunctionConfigurations", "FunctionConfigurations"},
    {"RuntimeEnvironment", 15, "Coder_Data.RTEDefinitions", "RTEDefinition"},
    {"TimerService", 16, "Coder_Data.TimerServices", "timerServices"},
    {"ImplicitRootInput", 19, "Coder_Data.ImplicitRootInput", "ImplicitRootInput"},
    {"ExplicitRootInput", 20, "Coder_Data.ExplicitRootInput", "ExplicitRootInput"},
    {"ImplicitRootOutput", 21, "Coder_Data.ImplicitRootOutput", "ImplicitRootOutput"},
    {"ExplicitRootOutput", 22, "Coder_Data.ExplicitRootOutput", "ExplicitRootOutput"},
    {"ImplicitDataSharing", 17, "Coder_Data.ImplicitDataSharing", "ImplicitDataSharing"},
    {"ExplicitDataSharing", 18, "Coder_Data.ExplicitDataSharing", "ExplicitDataSharing"},
    {"ComponentBasedArchitecture", 23, "Coder_Data.ComponentBasedArchitecture", "ComponentBasedArchitecture"},
};

// Later texts of a value are aliases.
const std::vector<EnumTextRow> ModelElementType_EnumStr = {
    {"Inports", 0, "InputInitialValue", nullptr},
    {"Outports", 1, "OutputInitialValue", nullptr},
    {"GlobalParameters", 4, "GlobalParametersInitialValue", nullptr},
    {"ExternalParameters", 4, "GlobalParametersInitialValue", nullptr},
    {"ExternalParameterObjects", 4, "GlobalParametersInitialValue", nullptr},
    {"LocalParameters", 3, "ParametersInitialValue", nullptr},
    {"ModelParameters", 3, "ParametersInitialValue", nullptr},
    {"ParameterArguments", 2, "InstanceSpecificParameterInitialValue", nullptr},
    {"ModelParameterArguments", 2, "InstanceSpecificParameterInitialValue", nullptr},
    {"SharedLocalDataStores", 6, "SharedLocalDataStoreInitialValue", nullptr},
    {"GlobalDataStores", 7, "GlobalDataStoreInitialValue", nullptr},
    {"InternalData", 5, "InternalInitialValue", nullptr},
    {"Constants", 8, "ConstantInitialValue", nullptr},
    {"DataTransfers", 9, "DataTransferInitialValue", nullptr},
    {"ModelData", 10, "ModelDataInitialValue", nullptr},
    {"SelfDataStructure", 10, "ModelDataInitialValue", nullptr},
    {"InitializeTerminate", 11, "", nullptr},
    {"Execution", 12, "", nullptr},
    {"SharedUtility", 13, "", nullptr},
};

// The third column names the set of allowed elements, the fourth the initial element. Only the set
// name of value 0 gets a suffix for the mapping level, added in
// getModelElementCategoryForAllCoderDataElementsStr, so the suffix must not be written into the
// table.
const std::vector<EnumTextRow> ModelElementCategory_EnumStr = {
    {"StorageClass", 0, "CalculatedAllowableStorageClasses", "InitialStorageClass"},
    {"FunctionClass", 1, "AllowableFunctionClasses", "InitialFunctionClass"},
    {"MemorySection", 2, "AllowableMemorySections", "InitialMemorySection"},
};

// Only the text column is read for levels, so the other two stay null.
const std::vector<EnumTextRow> MappingLevel_EnumStr = {
    {"IndividualLevel", 0, nullptr, nullptr},
    {"ModelLevel", 1, nullptr, nullptr},
};

namespace {

using CoderKinds::CoderDataType;

// The first row with the value wins, so row order decides which of several aliases is given back:
// 4 yields "GlobalParameters", 3 "LocalParameters" and 10 "ModelData". Moving an alias above its
// main row changes the text that callers receive. The pointer leads into the table itself, so the
// table must outlive its use.
const EnumTextRow* rowOf(const std::vector<EnumTextRow>& table, std::int32_t value) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const EnumTextRow& r) { return r.value == value; });
    return it == table.end() ? nullptr : &*it;
}

// The tables leave some columns null; those are turned into an empty text here, before the
// conversion is reached.
std::u16string text16(const char* text) { return text == nullptr ? std::u16string() : fl::i18n::to_ustring(text); }

// The value of the last row with that text (texts are distinct); 0 when none has it.
std::int32_t valueOf(const std::vector<EnumTextRow>& table, const std::string& text) {
    // 0 is a real value in the tables read this way, so an unknown text gives the same answer as
    // "Inports", "StorageClass" or "IndividualLevel". A caller that must tell them apart has to
    // check the text itself.
    std::int32_t result = 0;
    for (const EnumTextRow& r : table)
        if (text == r.text) result = r.value;
    return result;
}

// The aliases of the type-string parsers. Each row gives what the single
// parser and what the list parser answer; an empty list means the parser
// refuses those texts. No text stands in two rows.
struct TypeGroup {
    // Compared exactly, case included.
    std::vector<const char*> texts;
    // Holds at most one kind; the single parser reads the front element only.
    std::vector<CoderDataType> single;
    // The order is part of the answer: where a legacy kind exists, it comes before the current
    // one.
    std::vector<CoderDataType> list;
};

// Built on the first call and kept from then on, which is why findGroup can hand out pointers into
// the rows.
const std::vector<TypeGroup>& typeGroups() {
    using namespace CoderKinds;
    // "StorageClasses" gives StorageClass to the single parser, but LegacyStorageClass and then
    // StorageClass to the list parser. "RuntimeEnvironment" is taken by the single parser alone
    // and "RuntimeEnvironments" by the list parser alone, so these two need rows of their own.
    // Kinds without a row, such as AccessMethodContext, are refused by both parsers.
    static const std::vector<TypeGroup> groups = {
        {{"Coder_Data.StorageClasses", "StorageClasses", "StorageClass", "AbstractStorageClass"},
         {StorageClass},
         {LegacyStorageClass, StorageClass}},
        {{"Coder_Data.MemorySections", "MemorySections", "MemorySection", "AbstractMemorySection"},
         {MemorySection},
         {LegacyMemorySection, MemorySection}},
        {{"Coder_Data.AccessMethods", "AccessMethods"}, {AccessMethod}, {AccessMethod}},
        {{"Coder_Data.FunctionClasses", "FunctionClasses", "FunctionClass", "FunctionCustomizationTemplate"},
         {FunctionClass},
         {FunctionClass}},
        {{"Coder_Data.SoftwareComponentTemplates", "SoftwareComponentTemplates"}, {SoftwareComponentTemplate}, {}},
        {{"Coder_Data.RTEDefinitions", "RTEDefinitions"}, {RuntimeEnvironment}, {RuntimeEnvironment}},
        {{"RuntimeEnvironment"}, {RuntimeEnvironment}, {}},
        {{"RuntimeEnvironments"}, {}, {RuntimeEnvironment}},
        {{"Coder_Data.TimerServices", "TimerServices", "TimerService", "Timer", "Timers"},
         {TimerService},
         {TimerService}},
        {{"Coder_Data.ImplicitRootInput", "ImplicitRootInput"}, {ImplicitRootInput}, {ImplicitRootInput}},
        {{"Coder_Data.ExplicitRootInput", "ExplicitRootInput"}, {ExplicitRootInput}, {ExplicitRootInput}},
        {{"Coder_Data.ImplicitRootOutput", "ImplicitRootOutput"}, {ImplicitRootOutput}, {ImplicitRootOutput}},
        {{"Coder_Data.ExplicitRootOutput", "ExplicitRootOutput"}, {ExplicitRootOutput}, {ExplicitRootOutput}},
        {{"Coder_Data.ImplicitDataSharing", "ImplicitDataSharing"}, {ImplicitDataSharing}, {ImplicitDataSharing}},
        {{"Coder_Data.ExplicitDataSharing", "ExplicitDataSharing"}, {ExplicitDataSharing}, {ExplicitDataSharing}},
        {{"Coder_Data.ComponentBasedArchitecture", "ComponentBasedArchitecture"},
         {ComponentBasedArchitecture},
         {ComponentBasedArchitecture}},
    };
    return groups;
}

// The row's answer for the text; null when no row accepts it.
const std::vector<CoderDataType>* findGroup(const std::string& text, std::vector<CoderDataType> TypeGroup::*answer) {
    // The row that holds the text settles the answer, even when its chosen column is empty. Null
    // therefore covers both an unknown text and a text that this parser refuses, and a result that
    // is not null has at least one element.
    for (const TypeGroup& g : typeGroups())
        for (const char* t : g.texts)
            if (text == t) return (g.*answer).empty() ? nullptr : &(g.*answer);
    return nullptr;
}

// Being noreturn, it lets the parsers use their pointer right after the null test without another
// branch.
[[noreturn]] void refuseType(const std::string& text) {
    foundation::core::except::throwMessage(
        CorvennaCoderApp::data::CoderDataTypeDoesNotExist(fl::i18n::to_ustring(text)));
}

// The legacy-property records of a legacy entry; null for any other entry.
const qe::zero::ElementMap<std::string, velmark::data::LegacyProperty>* legacyRecords(
    const velmark::data::CoderDataEntry& entry) {
    // A null entry is answered like one that is not legacy, so callers need no null test of their
    // own.
    if (entry.isNull()) return nullptr;
    // The two legacy classes are tried in turn, since each has its own getLegacyProps. The result
    // points at the map that this method hands out by reference and is not a copy, so callers use
    // it at once and do not keep it.
    if (const auto sc = qe::zero::handle_cast<velmark::data::LegacyStorageClass>(entry); !sc.isNull())
        return &sc->getLegacyProps();
    if (const auto ms = qe::zero::handle_cast<velmark::data::LegacyMemorySection>(entry); !ms.isNull())
        return &ms->getLegacyProps();
    return nullptr;
}

}  // namespace

// A value without a row, such as 14, gives an empty text rather than an error.
std::u16string CoderDataHelper::getCoderDataTypeEnumClassStr(CoderKinds::CoderDataType type) {
    const EnumTextRow* row = rowOf(CoderDataType_EnumStr, type);
    return row == nullptr ? std::u16string() : text16(row->text);
}
// The section text cannot be derived from the class text: 15 reads "RuntimeEnvironment" as a class
// but "Coder_Data.RTEDefinitions" as a section.
std::u16string CoderDataHelper::getCoderDataTypeEnumSectionStr(CoderKinds::CoderDataType type) {
    const EnumTextRow* row = rowOf(CoderDataType_EnumStr, type);
    return row == nullptr ? std::u16string() : text16(row->first);
}
// Several kinds can share a container: 0, 1 and 2 all give "StorageClasses". The spelling follows
// no fixed pattern either, as 15 gives "RTEDefinition" and 16 "timerServices".
std::u16string CoderDataHelper::getCoderDataTypeEnumContainerStr(CoderKinds::CoderDataType type) {
    const EnumTextRow* row = rowOf(CoderDataType_EnumStr, type);
    return row == nullptr ? std::u16string() : text16(row->second);
}
// Goes straight from class text to container, so "LegacyMemorySection" gives "MemorySections"; an
// unknown class text gives an empty text.
std::u16string CoderDataHelper::getCoderDataTypeEnumContainerStr(const std::string& classText) {
    for (const EnumTextRow& r : CoderDataType_EnumStr)
        if (classText == r.text) return text16(r.second);
    return {};
}
std::u16string CoderDataHelper::getModelElementTypeEnumStr(CoderKinds::ModelElementType type) {
    const EnumTextRow* row = rowOf(ModelElementType_EnumStr, type);
    return row == nullptr ? std::u16string() : text16(row->text);
}
std::u16string CoderDataHelper::getDefaultModelElementTypeEnumStr(CoderKinds::ModelElementType type) {
    const EnumTextRow* row = rowOf(ModelElementType_EnumStr, type);
    return row == nullptr ? std::u16string() : text16(row->first);
}
std::u16string CoderDataHelper::getModelElementCategoryForInitialCoderDataElementsStr(
    CoderKinds::ModelElementCategory category) {
    const EnumTextRow* row = rowOf(ModelElementCategory_EnumStr, static_cast<std::int32_t>(category));
    return row == nullptr ? std::u16string() : text16(row->second);
}
// Category 0 with level 1 gives "CalculatedAllowableStorageClassesForModelLevel", and with level 0
// the same name ending in "ForIndividualLevel". Category 1 gives "AllowableFunctionClasses"
// whatever the level.
std::u16string CoderDataHelper::getModelElementCategoryForAllCoderDataElementsStr(
    CoderKinds::ModelElementCategory category, CoderKinds::MappingLevel level) {
    const EnumTextRow* row = rowOf(ModelElementCategory_EnumStr, static_cast<std::int32_t>(category));
    std::u16string text = row == nullptr ? std::u16string() : text16(row->first);
    if (static_cast<std::int32_t>(category) != 0) return text;
    if (static_cast<std::int32_t>(level) == 1) text += u"ForModelLevel";
    else if (static_cast<std::int32_t>(level) == 0) text += u"ForIndividualLevel";
    return text;
}
std::u16string CoderDataHelper::getMappingLevelEnumStr(CoderKinds::MappingLevel level) {
    const EnumTextRow* row = rowOf(MappingLevel_EnumStr, level);
    return row == nullptr ? std::u16string() : text16(row->text);
}

// An alias does not survive the round trip: "ExternalParameters" gives 4, and
// getModelElementTypeEnumStr turns 4 into "GlobalParameters".
CoderKinds::ModelElementType CoderDataHelper::getModelElementTypeEnumFromString(const std::string& text) {
    return static_cast<CoderKinds::ModelElementType>(valueOf(ModelElementType_EnumStr, text));
}
CoderKinds::ModelElementCategory CoderDataHelper::getModelElementCategoryEnumFromString(const std::string& text) {
    return static_cast<CoderKinds::ModelElementCategory>(valueOf(ModelElementCategory_EnumStr, text));
}
CoderKinds::MappingLevel CoderDataHelper::getMappingLevelEnumFromString(const std::string& text) {
    return static_cast<CoderKinds::MappingLevel>(valueOf(MappingLevel_EnumStr, text));
}

CoderKinds::CoderDataType CoderDataHelper::getCoderDataTypeForTypeString(const std::string& text) {
    const std::vector<CoderDataType>* values = findGroup(text, &TypeGroup::single);
    if (values == nullptr) refuseType(text);
    // front() needs a list with an element in it, which findGroup ensures by answering null for an
    // empty one.
    return values->front();
}
std::vector<CoderKinds::CoderDataType> CoderDataHelper::getCoderDataTypeListForTypeString(const std::string& text) {
    const std::vector<CoderDataType>* values = findGroup(text, &TypeGroup::list);
    if (values == nullptr) refuseType(text);
    return *values;
}
// The two dictionary names are matched exactly; any other text throws, so there is no default
// type.
int CoderDataHelper::getVelmarkTypeForTypeString(const std::string& text) {
    if (text == "CorvennaCoderCDictionary") return 1;
    if (text == "IlvaneCDictionary") return 0;
    foundation::core::except::throwMessage(CorvennaCoderApp::data::VelmarkTypeDoesNotExist(fl::i18n::to_ustring(text)));
}

// Decided by conformance to one of the two legacy meta-classes. The isLegacy method of the entry
// reference decides differently, by looking for "Legacy" in the class name, so a new legacy class
// has to satisfy both.
bool CoderDataHelper::isLegacyCoderDataEntry(const velmark::data::CoderDataEntry& entry) {
    return qe::zero::elementConformsTo(entry, velmark::data::LegacyStorageClass::metaClass()) ||
           qe::zero::elementConformsTo(entry, velmark::data::LegacyMemorySection::metaClass());
}
bool CoderDataHelper::legacyCoderDataEntryHasProp(const velmark::data::CoderDataEntry& entry, const std::string& name) {
    const auto* records = legacyRecords(entry);
    return records != nullptr && records->containsKey(name);
}
// An entry without records, a name without a record and a record with an empty value all read as
// the empty text; legacyCoderDataEntryHasProp tells the last case from the others.
std::u16string CoderDataHelper::getLegacyPropertyAsString(const velmark::data::CoderDataEntry& entry,
                                                          const std::string& name) {
    const auto* records = legacyRecords(entry);
    if (records == nullptr) return {};
    const velmark::data::LegacyProperty record = records->lookup(name);
    return record.isNull() ? std::u16string() : record->getValue();
}

std::vector<std::u16string> CoderDataHelper::getExcludedPropertiesForListener() {
    return velmark::data::dirtyExcludedProperties();
}

// The rule itself lives in velmark::data; a change to which reports count belongs there.
bool CoderDataHelper::isFireDirtyEvent(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
    return velmark::data::makesDictionaryDirty(report);
}

}  // namespace velmark
