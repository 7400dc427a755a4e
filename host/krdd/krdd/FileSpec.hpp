#pragma once
// File specs of package files: UTF-16 paths. Packages are known to the data
// dictionary under the absolute, lexically normal form of their spec, so that
// "a/../x.krdd", "./x.krdd" and "/cwd/x.krdd" name one package.

#include <filesystem>
#include <string>
#include <string_view>

namespace krdd {

// The absolute, lexically normal form: a relative spec is taken from the current
// folder at the time of the call; "." and "name/.." components and repeated
// separators go; symbolic links are not consulted. Throws the message exception
// krdd::messages::InvalidFileSpec for an empty spec, a NUL, or a lone surrogate.
std::u16string normalizeFileSpec(std::u16string_view spec);

// The spec as a path of the file system (UTF-8); throws like normalizeFileSpec
// but leaves the spec as written.
std::filesystem::path toFileSystemPath(std::u16string_view spec);

}  // namespace krdd
