#pragma once
// The definitions' entries by kind and name, by legacy class name and by
// legacy package, so that finding, creating, renaming and removing by name
// cost the same in a dictionary of any size.
//
// Each key keeps every element that held it since the index was built (the
// name setters, the legacy package and class name setters and every change
// of container add to it); an answer takes only the candidates that hold the
// key now, in the order of the definitions' collection. Since a candidate is
// dropped only outside a transaction, and a roll-back past a rebuild makes
// the index rebuild, a roll-back can only bring back pairs the index still
// has: the answers stay those of a full scan.

#include <cstddef>
#include <string>
#include <vector>

#include "qe0/ModelElement.hpp"

namespace velmark::data {

class C_Definitions;
class CoderDataNamedEntry;

namespace detail {

enum class EntryKey : unsigned char {
    StorageClassName,
    MemorySectionName,
    FunctionClassName,
    TemplateName,
    StorageClassClassName,   // legacy storage classes by ClassName
    MemorySectionClassName,  // legacy memory sections by ClassName
};

// The members of the definitions' collection of the key whose text equals
// `text`, in collection order.
std::vector<qe::zero::ModelElement> indexedEntries(const C_Definitions& definitions, EntryKey key,
                                                   const std::u16string& text);
// How many there are for each of `texts`, added to `counts` (as many): the
// look-ups of many texts overlap.
void addIndexedCounts(const C_Definitions& definitions, EntryKey key, const std::vector<std::u16string>& texts,
                      std::vector<int>& counts);
// The first of them, or an empty handle.
qe::zero::ModelElement firstIndexedEntry(const C_Definitions& definitions, EntryKey key, const std::u16string& text);
enum class LegacyKinds : unsigned char { StorageClasses = 1, MemorySections = 2, Both = 3 };
// The packages of the legacy storage classes, memory sections or both, each once, in order.
std::vector<std::u16string> indexedLegacyPackages(const C_Definitions& definitions,
                                                  LegacyKinds kinds = LegacyKinds::Both);

// Called when an entry's name, legacy package or class name changed.
void noteEntryKeys(const qe::zero::ModelElement::Impl& entry);

}  // namespace detail
}  // namespace velmark::data
