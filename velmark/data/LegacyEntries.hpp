#pragma once
// What legacy storage classes and legacy memory sections share.

#include <string>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "velmark/data/FeatureFlags.hpp"
#include "velmark/data/C_Definitions.hpp"

namespace velmark::data::detail {

inline constexpr char16_t kBuiltinPackage[] = u"CorvennaBuiltin";

// A built-in entry shows its name; with several legacy packages allowed, the
// package tells apart entries of the same kind that show the same class name.
// An entry that no definitions hold has nothing to be told apart from.
template <class LegacyImpl>
std::u16string legacyDisplayName(const LegacyImpl& entry, const std::u16string& kind) {
    if (entry.getPackage() == kBuiltinPackage) return entry.getName();
    // Read at each call: the host may switch it at any time.
    if (KRFEAT_SupportMultiplePackage->getValue() == 0) return entry.getClassName();
    const C_Definitions owner = entry.getOwner();
    if (owner.isNull()) return entry.getClassName();
    if (owner->findEntriesByClassNameOrName(kind, entry.getClassName()).size() < 2) return entry.getClassName();
    return entry.getClassName() + u" (" + entry.getPackage() + u")";
}

}  // namespace velmark::data::detail
