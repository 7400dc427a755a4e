#pragma once
// The library's eight host feature flags. Each pointer names a flag object
// that the library defines at load time and keeps until the process ends; the
// pointers are constant from the start, so a reader may take them at any
// time. Read the flag's value at the moment of use (getValue()); never cache it.

#include "krfeature/KrFeature.hpp"
#include "velmark/export.hpp"

// Legacy entries of different packages may share base names (value not 0).
extern VELMARK_API KrFeature* const KRFEAT_SupportMultiplePackage;
extern VELMARK_API KrFeature* const KRFEAT_VelmarkInstanceSpecificProperties;
// A data access other than direct may keep the Exported scope (value not 0).
extern VELMARK_API KrFeature* const KRFEAT_SupportExportedDataAccess;
extern VELMARK_API KrFeature* const KRFEAT_BKTCodePerspective;
extern VELMARK_API KrFeature* const KRFEAT_BKTVelmark;
// Access methods may map local data stores (value above 0).
extern VELMARK_API KrFeature* const KRFEAT_EnableAccessMethodsForDataStores;
// Legacy reusable storage classes may serve individual mappings (value above 0).
extern VELMARK_API KrFeature* const KRFEAT_EnableReusableSCInMappings;
extern VELMARK_API KrFeature* const KRFEAT_CodeGenerationProject;
