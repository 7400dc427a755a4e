#pragma once
// The code generator's own enumerations of dictionary kinds, model-element
// kinds, categories and mapping levels. Their values are fixed: the code
// generator stores and compares them as numbers, and the text tables of
// CoderDataHelper map them to and from their names.

#include <cstdint>

namespace CoderKinds {

// Value 14 is unused; values 17 to 22 are the service kinds of a template.
enum CoderDataType : std::int32_t {
    StorageClass = 0,
    LegacyStorageClass = 1,
    AbstractStorageClass = 2,
    FunctionClass = 3,
    MemorySection = 4,
    LegacyMemorySection = 5,
    AbstractMemorySection = 6,
    AccessMethod = 7,
    AccessMethodContext = 8,
    UnstructuredImplementation = 9,
    StructuredImplementation = 10,
    SoftwareComponentTemplate = 11,
    DataConfiguration = 12,
    FunctionConfiguration = 13,
    RuntimeEnvironment = 15,
    TimerService = 16,
    ImplicitDataSharing = 17,
    ExplicitDataSharing = 18,
    ImplicitRootInput = 19,
    ExplicitRootInput = 20,
    ImplicitRootOutput = 21,
    ExplicitRootOutput = 22,
    ComponentBasedArchitecture = 23,
};

enum ModelElementType : std::int32_t {
    Inports = 0,
    Outports = 1,
    ParameterArguments = 2,
    LocalParameters = 3,
    GlobalParameters = 4,
    InternalData = 5,
    SharedLocalDataStores = 6,
    GlobalDataStores = 7,
    Constants = 8,
    DataTransfers = 9,
    ModelData = 10,
    InitializeTerminate = 11,
    Execution = 12,
    SharedUtility = 13,
};

// Scoped: its names repeat those of CoderDataType.
enum class ModelElementCategory : std::int32_t {
    StorageClass = 0,
    FunctionClass = 1,
    MemorySection = 2,
};

enum MappingLevel : std::int32_t {
    IndividualLevel = 0,
    ModelLevel = 1,
};

}  // namespace CoderKinds
