#include "velmark/data/FeatureFlags.hpp"

// The flag objects are built by this file's static initialisation and
// destroyed at exit in reverse order. The exported pointers are constant
// initialised (the address of a static object), so they are valid before any
// dynamic initialiser runs, whatever the link order of the files that call
// the link-dependency hook on them at load time.

namespace {

// The source name the flags are registered under; readers compare it.
constexpr const char* kSourceFile = "coderdata/feature";

KrFeature gSupportMultiplePackage("SupportMultiplePackage", "Velmark may load multiple package", kSourceFile,
                                  "Corvenna Coder[SupportMultiplePackage]", 1829153, 1);
KrFeature gVelmarkInstanceSpecificProperties("VelmarkInstanceSpecificProperties",
                                             "Support instance specific properties for datamodeled coder data",
                                             kSourceFile, "Corvenna Coder[VelmarkInstanceSpecificProperties]", 1843860,
                                             0);
KrFeature gSupportExportedDataAccess("SupportExportedDataAccess",
                                     "Data access (function or macro) can support Exported scope", kSourceFile,
                                     "Corvenna Coder[SupportExportedDataAccess]", 1854876, 0);
KrFeature gBKTCodePerspective("BKTCodePerspective", "Support Code Perspective for BKT model.", kSourceFile,
                              "Corvenna Coder[BKTCodePerspective]", 1923477, 1);
KrFeature gBKTVelmark("BKTVelmark", "Support singleton BKT dictionary", kSourceFile, "Corvenna Coder[BKTVelmark]",
                      1957915, 1);
KrFeature gEnableAccessMethodsForDataStores("EnableAccessMethodsForDataStores",
                                            "Enable Access Methods mapping on Local Data Stores", kSourceFile,
                                            "KRCG access methods", 123456, 0);
KrFeature gEnableReusableSCInMappings("EnableReusableSCInMappings",
                                      "Enable Legacy Reusable Storage Class in Individual Mappings", kSourceFile,
                                      "Code Efficiency", 2408108, 1);
KrFeature gCodeGenerationProject("CodeGenerationProject", "Code generation project", kSourceFile,
                                 "Corvenna Project [General]", 2403253, 0);

}  // namespace

KrFeature* const KRFEAT_SupportMultiplePackage = &gSupportMultiplePackage;
KrFeature* const KRFEAT_VelmarkInstanceSpecificProperties = &gVelmarkInstanceSpecificProperties;
KrFeature* const KRFEAT_SupportExportedDataAccess = &gSupportExportedDataAccess;
KrFeature* const KRFEAT_BKTCodePerspective = &gBKTCodePerspective;
KrFeature* const KRFEAT_BKTVelmark = &gBKTVelmark;
KrFeature* const KRFEAT_EnableAccessMethodsForDataStores = &gEnableAccessMethodsForDataStores;
KrFeature* const KRFEAT_EnableReusableSCInMappings = &gEnableReusableSCInMappings;
KrFeature* const KRFEAT_CodeGenerationProject = &gCodeGenerationProject;
