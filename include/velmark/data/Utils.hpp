#pragma once
// Shared helpers of the entry operations: value comparison, copy names, the
// data-source text, the property copy and implementation clones that the
// copyTo and clone operations of every entry kind use, and the clipboard
// steps. None of them opens a transaction of its own: the caller's transaction
// decides what a failure leaves behind.

#include <string>
#include <vector>

#include <boost/any.hpp>

#include "krdiag/diagnostics.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/export.hpp"

namespace velmark {
class CoderDataReference;
}

namespace velmark::data {

// ---- comparison, copy names, data-source text ----

// Equality of two values of the query interface's forms (UTF-16 or 8-bit
// text, UUID, bool, 32-, 16- or 64-bit unsigned); a's type decides, and a b of
// another type throws boost::bad_any_cast. A first value of any other type
// throws std::invalid_argument.
VELMARK_API bool compareValue(const boost::any& a, const boost::any& b);

// A Boolean written as text: "true" or "false" in any letter case; any other
// text is refused with "InvalidValue" rather than taken for one of them.
VELMARK_API bool booleanOfText(const std::string& text);

// The properties of `qualifiedClassName` and its bases below CoderDataEntry
// that a copy may write: no read-only, derived or association property, and
// not "Name"; in the query interface's order.
VELMARK_API std::vector<std::string> getCopyablePropertyNames(const CoderDataEntry& entry,
                                                              const std::string& qualifiedClassName);
// The same for the entry's own meta-class.
VELMARK_API std::vector<std::string> getCopyablePropertyNames(const CoderDataEntry& entry);

// Whether every copyable property of `other`'s class (and GroupImplementation's)
// reads equal on self and other; "Placement" only when comparePlacement.
VELMARK_API bool haveSameImplementationProperties(const StructuredImplementation::Impl& self,
                                                  const GroupImplementation& other, bool comparePlacement);

// Whether the checksums of the two entries, each taken alone, are the same text.
VELMARK_API bool haveSameChecksum(const CoderDataEntry& a, const CoderDataEntry& b);

// Whether the two definitions carry the same UUID text (one dictionary).
VELMARK_API bool isSameDefinitions(const C_Definitions& a, const C_Definitions& b);

// The first name free for findEntry(className, .) in `target`: the name
// itself, then name + "_copy", then name + "_copy1", "_copy2", ... An empty
// target gives the name.
VELMARK_API std::u16string getUniqueCopyName(const C_Definitions& target, const std::u16string& className,
                                             const std::u16string& name);

// PlacementEnum value 0, 1, other as "InheritedFromParent", "ModelDataStructure", "Standalone".
VELMARK_API std::u16string multiInstanceGroupingToString(int placement);
// The placement literal of a grouping text (exact match); the empty text for any other.
VELMARK_API std::u16string multiInstanceGroupingToPlacement(const std::u16string& grouping);

// What an entry shows as its data source in a dictionary of the container;
// empty for a context other than "dictionary", "model", "shipping_dictionary".
VELMARK_API std::u16string getDataSourceText(const Container& container, const CoderDataNamedEntry& entry);
// getDataSourceText for the container owning the definitions; empty without one.
VELMARK_API std::u16string getDataSourceOfDefinitions(const C_Definitions& definitions,
                                                      const CoderDataNamedEntry& entry);

// ---- property copy and implementation clones ----

// Writes each copyable property of `qualifiedClassName` from source to target
// through the query interface, with the business rules of the target's
// dictionary off meanwhile. The switch is put back as it was afterwards, also
// on failure (which passes on, leaving the values written before it). The
// target must lie in a model holding a Container (std::invalid_argument
// otherwise).
VELMARK_API void copyPropertiesOfClass(const CoderDataEntry& source, const CoderDataEntry& target,
                                       const std::string& qualifiedClassName, krdiag::util::diagnostics& diag);
// copyPropertiesOfClass with the source's own meta-class.
VELMARK_API void copyProperties(const CoderDataEntry& source, const CoderDataEntry& target,
                                krdiag::util::diagnostics& diag);
// copyProperties with a diagnostics object of its own.
VELMARK_API void copyImplementationProperties(const CoderDataEntry& source, const CoderDataEntry& target);
// Only the properties GroupImplementation defines, whatever the two concrete classes.
VELMARK_API void copyGroupImplementationProperties(const GroupImplementation::Impl& source,
                                                   const GroupImplementation& target);

// New, unowned implementations in the source's model holding the source's
// GroupImplementation values; everything else at the schema defaults.
VELMARK_API StructuredImplementation cloneStructuredImplementation(const GroupImplementation::Impl& source);
VELMARK_API UnstructuredImplementation cloneUnstructuredImplementation(const GroupImplementation::Impl& source);
// A copy of the same concrete class in targetModelElement's model (a structured
// one with all its copyable properties); the empty handle for any other source.
VELMARK_API GroupImplementation cloneGroupImplementation(const GroupImplementation& source,
                                                         const qe::zero::ModelElement& targetModelElement);
// A new, unowned context in targetModelElement's model with the source's copyable properties.
VELMARK_API AccessMethodContext cloneAccessMethodContext(const AccessMethodContext& source,
                                                         const qe::zero::ModelElement& targetModelElement);

// Finishes a storage-class copy that already sits in its target definitions:
// access method, memory section (the same one within one dictionary; else an
// equal one of the target's name, else a copy), plain properties, the four
// implementations, and a free name.
VELMARK_API void copyStorageClassSettings(const StorageClass::Impl& source, const StorageClass& copy);
// Finishes a legacy storage-class copy: plain properties, new LegacyProperty
// records in key order ("UniquenessConstraint" on a key the copy holds), a free name.
VELMARK_API void copyLegacyProperties(const LegacyStorageClass::Impl& source, const LegacyStorageClass& copy);

// ---- clipboard steps and evolution helpers ----

// Copies each entry into `target` with one CoderDataCloner, in list order;
// copies made before a failure stay.
VELMARK_API void copyEntryInto(const std::vector<CoderDataNamedEntry>& entries, const C_Definitions& target);
// "CannotDeleteLegacyCoderData" for definitions of a shipping dictionary.
VELMARK_API void checkDeletable(const C_Definitions& definitions);
// Removes each entry itself from its own definitions (entries sharing its name
// stay), in list order; storage classes, legacy storage classes and legacy
// memory sections of a shipping dictionary are refused first. Entries of other
// kinds are passed over. The first failure ends the walk and passes on.
VELMARK_API void removeCutEntries(const std::vector<CoderDataNamedEntry>& entries);

// Writes `value` to the property; an enumeration property takes the literal of
// that name from the linked meta-model's enumeration. Message exceptions of the
// write are put into `diag` (replacing its content) instead of being thrown.
VELMARK_API void setEnumPropertyByLiteral(CoderDataReference& reference, const std::string& propertyName,
                                          const boost::any& value,
                                          const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                          krdiag::util::diagnostics& diag);
// The property's value; for an enumeration property the 8-bit name of the
// linked meta-model's literal of the same integer value.
VELMARK_API boost::any getEnumPropertyLiteral(CoderDataReference& reference, const std::string& propertyName,
                                              const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                              krdiag::util::diagnostics& diag);

// Whether the definitions hold a non-legacy storage class or memory section, or any function class.
VELMARK_API bool hasNonLegacyCoderData(const C_Definitions& definitions);

}  // namespace velmark::data
