#pragma once
// The class-system classes of "velmark.data" that are written by hand rather
// than generated from the schema table.
namespace ozal {
class COSPackage;
}

namespace velmark::data::ji {
// Adds the value class "velmark.data.DisplayNameInfo" to the package (the
// last of the package's registrations).
void registerDisplayNameInfoWrapper(ozal::COSPackage* package);
// Adds the handle class "velmark.data.CoderDataReference" to the package
// "velmark.data"; acts only until a call succeeds. Callers serialise.
void initHandWrappers_velmark_data();
}  // namespace velmark::data::ji
