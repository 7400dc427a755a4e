#pragma once
// Inside the layer: every read and write of a package goes through here, so
// that an active PackageWriteBatch of the thread is honoured.

#include <sys/types.h>

#include <functional>
#include <string>

#include "krdd/OpcPackage.hpp"

namespace krdd::detail {

// What is known of a file without reading it: equal identities mean an unchanged
// file (a write through the library gives a new file with a later time stamp).
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// A missing file, or one that cannot be examined (reading it then fails), has none.
FileIdentity identityOf(const std::u16string& spec);

// Calls fn with the package of a normalised spec as this thread sees it: the copy
// staged by the active batch, or the file as it is (a new package when missing).
void inspectPackage(const std::u16string& spec, const std::function<void(const OpcPackage&)>& fn);
// Calls fn on the package and writes the result: into the active batch's copy, or
// atomically into the file. fn must check before it changes anything: when it
// throws, nothing is written, but a staged copy keeps what fn did. onWritten runs
// once the result is in the file (for a batch, at its commit).
//
// The file is never replaced when it changed (size, modification time or file)
// between the read that fn saw and the write (PackageChangedSinceRead), nor when it
// is read-only (PackageReadOnly): its mode grants nobody write permission, or the
// process may not write it. The mode rule holds for a privileged process too, which
// the system would let write anything. The last check and the replacing hold the
// file's ReplaceLock (AtomicFile.hpp), so that two writers in any processes never
// both replace the file they read; one that waits for it too long is refused
// (PackageLocked).
void modifyPackage(const std::u16string& spec, const std::function<void(OpcPackage&)>& fn,
                   std::function<void()> onWritten = {});
// Whether the active batch of this thread holds a copy of the package.
bool isStaged(const std::u16string& spec);
// Whether the active batch of this thread changed the part (a UTF-8 name) in its copy
// of the package; noteStagedPart records that it did (nothing without a batch).
bool isPartStaged(const std::u16string& spec, const std::string& partName);
void noteStagedPart(const std::u16string& spec, const std::string& partName);

}  // namespace krdd::detail
