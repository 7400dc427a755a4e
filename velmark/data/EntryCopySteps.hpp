#pragma once
// Steps that the copy operations of memory sections, legacy memory sections
// and function classes share, after the copy sits in its target definitions,
// and the name lookup that their data sources read through.

#include <string>

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data::copy_steps {

// Clears "isBuiltin" unless the container owning `definitions` is
// Initializing: a dictionary being set up keeps built-in copies built-in.
// Definitions without a container count as not initialising.
void clearBuiltinUnlessInitializing(CoderDataNamedEntry::Impl& copy, const C_Definitions& definitions);

// Reports "DuplicateNameRenaming" (old, new) on the warning channel; never throws.
void reportRenaming(const std::u16string& oldName, const std::u16string& newName);

// Reports the renaming of a copy into `dest` unless its source sits in those
// same definitions, where a new name is expected and not worth a warning; a
// source that no definitions hold counts as coming from elsewhere.
void reportRenamingFromElsewhere(const C_Definitions& sourceOwner, const C_Definitions& dest,
                                 const std::u16string& oldName, const std::u16string& newName);

// The entry `definitions` resolve `name` to as a `kind` (one of a referenced
// dictionary may shadow the own one), or `self` where there are no
// definitions, none is found or the found one is not a `Handle`.
template <class Handle>
Handle entryResolvedByName(const C_Definitions& definitions, const std::u16string& kind, const std::u16string& name,
                           const Handle& self) {
    if (definitions.isNull()) return self;
    const Handle found = qe::zero::handle_cast<Handle>(definitions->findEntry(kind, name));
    return found.isNull() ? self : found;
}

// The data source of the entry the owner resolves `entry`'s name to as a
// `kind`; empty when no definitions hold `entry`, as there is no dictionary to name.
template <class EntryImpl>
std::u16string dataSourceOfResolvedName(const EntryImpl& entry, const std::u16string& kind) {
    const C_Definitions owner = entry.getOwner();
    if (owner.isNull()) return {};
    return getDataSourceOfDefinitions(
        owner, entryResolvedByName<CoderDataNamedEntry>(owner, kind, entry.getName(), entry.This()));
}

}  // namespace velmark::data::copy_steps
