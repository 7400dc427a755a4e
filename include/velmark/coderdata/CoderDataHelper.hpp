#pragma once
// Stateless lookups between the code generator's enumerations and their
// texts, the type-string parsers with the aliases the code generator uses,
// the legacy-entry rules of the entry reference, and the filter that decides
// whether a committed change makes a dictionary dirty.
//
// Lookups by value take the first table row with the value and answer the
// empty text when none has it; lookups by text answer 0 (or the empty text)
// for a text without a row. Only the type-string parsers refuse.

#include <cstdint>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "velmark/coderdata/CoderKinds.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/export.hpp"

namespace velmark {

// One row of a text table: its text, its value and up to two further texts
// (null where the table has none). Value lookups take the first row with the value.
struct EnumTextRow {
    const char* text;
    std::int32_t value;
    const char* first;
    const char* second;
};

// The four tables, in row order: first text the section and second the
// container property of a dictionary kind; first the initial-value name of a
// model element type; first the allowed-elements and second the initial-element
// property of a category; no further texts for the mapping levels.
extern VELMARK_API const std::vector<EnumTextRow> CoderDataType_EnumStr;
extern VELMARK_API const std::vector<EnumTextRow> ModelElementType_EnumStr;
extern VELMARK_API const std::vector<EnumTextRow> ModelElementCategory_EnumStr;
extern VELMARK_API const std::vector<EnumTextRow> MappingLevel_EnumStr;

class VELMARK_API CoderDataHelper {
public:
    static std::u16string getCoderDataTypeEnumClassStr(CoderKinds::CoderDataType type);
    // The section name of the kind ("Coder_Data.StorageClasses").
    static std::u16string getCoderDataTypeEnumSectionStr(CoderKinds::CoderDataType type);
    // The container property that holds the kind ("StorageClasses").
    static std::u16string getCoderDataTypeEnumContainerStr(CoderKinds::CoderDataType type);
    // The same by the kind's class text ("TimerService"); not by section or property names.
    static std::u16string getCoderDataTypeEnumContainerStr(const std::string& classText);
    static std::u16string getModelElementTypeEnumStr(CoderKinds::ModelElementType type);
    // The initial-value property name of the model element type.
    static std::u16string getDefaultModelElementTypeEnumStr(CoderKinds::ModelElementType type);
    static std::u16string getModelElementCategoryForInitialCoderDataElementsStr(
        CoderKinds::ModelElementCategory category);
    // The allowed-elements property; storage classes get the level's suffix.
    static std::u16string getModelElementCategoryForAllCoderDataElementsStr(CoderKinds::ModelElementCategory category,
                                                                            CoderKinds::MappingLevel level);
    static std::u16string getMappingLevelEnumStr(CoderKinds::MappingLevel level);

    static CoderKinds::ModelElementType getModelElementTypeEnumFromString(const std::string& text);
    static CoderKinds::ModelElementCategory getModelElementCategoryEnumFromString(const std::string& text);
    static CoderKinds::MappingLevel getMappingLevelEnumFromString(const std::string& text);

    // "CoderDataTypeDoesNotExist" for a text outside the accepted aliases.
    static CoderKinds::CoderDataType getCoderDataTypeForTypeString(const std::string& text);
    // Storage-class and memory-section texts give the legacy kind first; same refusal.
    static std::vector<CoderKinds::CoderDataType> getCoderDataTypeListForTypeString(const std::string& text);
    // 1 for "CorvennaCoderCDictionary", 0 for "IlvaneCDictionary"; "VelmarkTypeDoesNotExist" otherwise.
    static int getVelmarkTypeForTypeString(const std::string& text);

    // A LegacyStorageClass or LegacyMemorySection (or a subclass); false for an empty handle.
    static bool isLegacyCoderDataEntry(const velmark::data::CoderDataEntry& entry);
    // Whether the legacy entry holds a legacy-property record under `name`.
    static bool legacyCoderDataEntryHasProp(const velmark::data::CoderDataEntry& entry, const std::string& name);
    // The record's value; empty when the entry is not legacy or has no such record.
    static std::u16string getLegacyPropertyAsString(const velmark::data::CoderDataEntry& entry,
                                                    const std::string& name);

    // Properties whose changes alone never make a dictionary dirty.
    static std::vector<std::u16string> getExcludedPropertiesForListener();
    // True when the committed transaction created or destroyed an element, or
    // changed a property outside the excluded ones.
    static bool isFireDirtyEvent(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report);
};

}  // namespace velmark
