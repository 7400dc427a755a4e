#pragma once
// Which data categories of a dictionary's default software component template
// may offer a storage class or a memory section.
//
// The default template of a C_Definitions is the first of its
// SoftwareComponentTemplates. Where an operation below needs one and the
// definitions hold none, it creates "VELMARK" through the definitions'
// create(), which appends it and so makes it the default.
//
// None of these functions opens a transaction of its own: what was changed
// before a failure stays unless the caller's transaction is rolled back.

#include <string>
#include <vector>

#include "velmark/export.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"

namespace velmark {
class CoderDataReference;
}  // namespace velmark

namespace velmark::data {

// The 8 categories that signals may use, in their fixed order, "ModelData" last.
VELMARK_API const std::vector<std::string>& getSignalCategoryNames();
// The 4 categories that parameters may use, "ModelData" last.
VELMARK_API const std::vector<std::string>& getParameterCategoryNames();
// The signal categories, then the parameter categories not named yet: 11 names,
// "ModelData" once, in eighth place.
VELMARK_API const std::vector<std::string>& getAllCategoryNames();

// The template's eleven data categories in its property order, "Inports" first.
VELMARK_API const std::vector<std::string>& getTemplateCategoryNames();

// The template's data configuration of that category (exact, case-sensitive
// name); the empty handle for any other name, a function category included.
VELMARK_API DataConfiguration getCategoryConfiguration(const SoftwareComponentTemplate& tmpl,
                                                       const std::string& category);

// The template's configurations of the signal categories, then of the
// parameter categories, read through the query interface: 12 references,
// "ModelData" among them twice. A value that is not an entry reference fails
// with boost::bad_any_cast.
VELMARK_API std::vector<::velmark::CoderDataReference> getCategoryConfigurationReferences(
    const ::velmark::CoderDataReference& tmpl);

// Appends the storage class to the category's AllowableStorageClasses of its
// definitions' default template (made as "VELMARK" when there is none), unless
// it is held already. A storage class that no definitions own, or a category
// the template has no configuration for, changes nothing.
VELMARK_API void addToAllowableStorageClasses(const AbstractStorageClass& storageClass, const std::string& category);
// Takes the storage class out of that list; when it was the configuration's
// InitialStorageClass, the initial storage class, the initial memory section
// and the initial attribute schema are cleared as well. A storage class that
// is not in the list changes nothing, even when it is the initial one (the
// default template is still made when the definitions have none).
VELMARK_API void removeFromAllowableStorageClasses(const AbstractStorageClass& storageClass,
                                                   const std::string& category);

// After a copy: makes `copy` allowable in every category of its definitions'
// default template (made as "VELMARK" when there is none) in which `source` is
// allowable in its own definitions' default template. Configurations of other
// templates are passed over; nothing is removed from the target's lists.
VELMARK_API void copyCategoryAllowability(const StorageClass::Impl& source, const StorageClass& copy);
VELMARK_API void copyCategoryAllowability(const LegacyStorageClass::Impl& source, const LegacyStorageClass& copy);
VELMARK_API void copyCategoryAllowability(const MemorySection::Impl& source, const MemorySection& copy);
VELMARK_API void copyCategoryAllowability(const LegacyMemorySection::Impl& source, const LegacyMemorySection& copy);

}  // namespace velmark::data
