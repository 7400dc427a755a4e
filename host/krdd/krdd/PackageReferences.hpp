#pragma once
// References between package files, and the dependency closure they span.
//
// A package records the packages it references in a part of its own,
// "/dictionary/references.xml", related from the package root by the type
// kReferencesRelationshipType:
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <packageReferences xmlns="http://schemas.krdd.invalid/package/2017/references">
//     <reference target="../shared/types.krdd"/>
//   </packageReferences>
//
// Each target is the referenced file's path relative to the folder of the
// referencing file ("/" separated, UTF-8), so that a folder of packages can be
// moved as a whole; an absolute target is taken as it stands. A package without
// the part references nothing; removing the last reference removes the part.
//
// The dependency closure of a package is the package itself followed by every
// package reachable through references, each once, in depth-first pre-order
// with references followed in their stored order; a cycle therefore ends where
// it meets a member already listed. A referenced file that does not exist is
// a member that references nothing, stamped not-a-date-time.

#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace krdd {

inline constexpr char16_t kReferencesPartName[] = u"/dictionary/references.xml";
inline constexpr char16_t kReferencesRelationshipType[] =
    u"http://schemas.krdd.invalid/package/2017/relationships/references";
inline constexpr char16_t kReferencesContentType[] = u"application/vnd.krdd.references+xml";

struct ClosureMember {
    std::u16string fileSpec;             // normalised (FileSpec.hpp)
    boost::posix_time::ptime lastWrite;  // UTC, to the microsecond
    bool operator==(const ClosureMember&) const = default;
};

// The normalised specs that the package references, in stored order, each once;
// empty for a file that does not exist. Throws ReferencesMalformed for a part that
// is not such a list, and the reading failures of KrDDPackager.
std::vector<std::u16string> readPackageReferences(const std::u16string& fileSpec);
// Adds a reference to referenced at the end of the list (nothing when it is there
// already) and writes the package; the referenced file is not examined.
void addPackageReference(const std::u16string& fileSpec, const std::u16string& referenced);
// Removes the reference (nothing when there is none) and writes the package.
void removePackageReference(const std::u16string& fileSpec, const std::u16string& referenced);

// The time of the file's last write (UTC), not-a-date-time when it does not exist.
boost::posix_time::ptime lastWriteTime(const std::u16string& fileSpec);

// The dependency closure of a package, the package itself first. Throws what
// reading the members' references throws.
std::vector<ClosureMember> dependencyClosureOf(const std::u16string& fileSpec);

}  // namespace krdd
