#pragma once
// Steps that the copy operations of memory sections, legacy memory sections
// and function classes share, after the copy sits in its target definitions.

#include <string>

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"

namespace velmark::data::copy_steps {

// Clears "isBuiltin" unless the container owning `definitions` is
// Initializing: a dictionary being set up keeps built-in copies built-in.
// Definitions without a container count as not initialising.
void clearBuiltinUnlessInitializing(CoderDataNamedEntry::Impl& copy, const C_Definitions& definitions);

// Reports "DuplicateNameRenaming" (old, new) on the warning channel; never throws.
void reportRenaming(const std::u16string& oldName, const std::u16string& newName);

}  // namespace velmark::data::copy_steps
