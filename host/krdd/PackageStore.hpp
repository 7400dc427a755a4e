#pragma once
// Inside the layer: every read and write of a package goes through here, so
// that an active PackageWriteBatch of the thread is honoured.

#include <functional>
#include <string>

#include "krdd/OpcPackage.hpp"

namespace krdd::detail {

// Calls fn with the package of a normalised spec as this thread sees it: the copy
// staged by the active batch, or the file as it is (a new package when missing).
void inspectPackage(const std::u16string& spec, const std::function<void(const OpcPackage&)>& fn);
// Calls fn on the package and writes the result: into the active batch's copy, or
// atomically into the file. fn must check before it changes anything: when it
// throws, nothing is written, but a staged copy keeps what fn did.
void modifyPackage(const std::u16string& spec, const std::function<void(OpcPackage&)>& fn);
// Whether the active batch of this thread holds a copy of the package.
bool isStaged(const std::u16string& spec);

}  // namespace krdd::detail
