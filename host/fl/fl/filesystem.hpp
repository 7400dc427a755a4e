#pragma once
// Path services of the foundation. Paths are UTF-16 texts; this platform is
// POSIX, so "/" is the only separator and "\" is an ordinary character of a
// name (except where validate_pathname asks for a plain file name).
//
// Installation path: the folder above the one that holds the binary carrying
// this layer (the shared library in <root>/lib or the program in <root>/bin;
// a Debian multiarch folder <root>/lib/<triplet> also gives <root>). The
// binary is found by the address of this layer's code among the loaded
// objects (dl_iterate_phdr); the main program's path comes from
// /proc/self/exe. No environment variable is read. A process-wide override
// (set_install_path, ScopedInstallPath) wins over the found path, for tests
// and for running from a build tree.

#include <string>
#include <string_view>

#include "fl/i18n.hpp"

namespace fl::filesystem {

namespace upath_constant {
inline constexpr char16_t PATHNAME_SEPARATOR[] = u"/";
}

// The override when one is set, else the found installation folder, in native
// form (no trailing separator). Throws std::runtime_error when the binary
// cannot be located and fl::i18n::conversion_error when its path is not UTF-8.
std::u16string get_install_path();

// Sets the process-wide override (kept in native form); the empty text clears it.
void set_install_path(std::u16string_view path);

// Sets the override for its lifetime and puts back the previous override (or
// none) when it ends. Scopes must end in reverse order of their creation.
class ScopedInstallPath {
public:
    explicit ScopedInstallPath(std::u16string_view path);
    ~ScopedInstallPath();
    ScopedInstallPath(const ScopedInstallPath&) = delete;
    ScopedInstallPath& operator=(const ScopedInstallPath&) = delete;

private:
    std::u16string m_previous;
};

// Values of validate_pathname's validationId.
namespace validation {
// Any path name: absolute or relative, with folders, "." and "..".
inline constexpr int kPathName = 0;
// One plain file name relative to an implied folder, as header and source
// names are: no separator ("/" nor "\"), not "." nor "..", not absolute.
// Naming templates such as "$N.h" are plain file names.
inline constexpr int kPlainFileName = 0x3327;
}  // namespace validation

// Results of validate_pathname; 0 is the only acceptable one.
enum PathnameStatus : int {
    kPathnameAcceptable = 0,
    kPathnameEmpty = 1,
    kPathnameControlCharacter = 2,      // U+0000..U+001F, U+007F..U+009F
    kPathnameMalformedText = 3,         // a lone UTF-16 surrogate
    kPathnameNotPlainFileName = 4,      // only for validation::kPlainFileName
    kPathnameNonPortableCharacter = 5,  // only in strict_mode: \ : * ? " < > |
    kPathnameUnknownValidation = 6,     // validationId is none of validation::*
};

// 0 when text is acceptable for validationId, else the first PathnameStatus
// found in this order: unknown id, empty, malformed, control, non-portable,
// not a plain file name. default_mode allows every other character, non-ASCII
// included; strict_mode also refuses the characters that other file systems
// reserve.
int validate_pathname(std::u16string_view text, int validationId, fl::i18n::character_handling_mode_context::mode mode);

namespace detail {

// Lexical native form: runs of separators become one, "." components and a
// trailing separator go ("/" stays "/"; a relative path that empties gives
// "."). With resolveDotDot, "name/.." pairs cancel as well, ".." directly
// under the root goes, and leading ".." of a relative path stays; without it,
// ".." components stay as written. Symbolic links are not consulted. "" gives "".
std::u16string make_native_form(std::u16string_view path, bool resolveDotDot);

// The last component after the last separator, as written: "a/b" -> "b",
// "a/b/" -> "", "" -> "", a text without separator -> the whole text.
std::u16string extract_filename(std::u16string_view path);

// The text before the last separator, the separators ending it dropped but the
// root kept: "/a/b" -> "/a", "/a" -> "/", "/" -> "/", "a" -> "", "a/b/" -> "a/b".
std::u16string extract_parent_path(std::u16string_view path);

// Of the file name: the text after its last ".", without the dot; empty when
// it has no ".", ends with ".", or is "." or "..". ".h" -> "h", "a.tar.gz" -> "gz".
std::u16string extract_extension(std::u16string_view path);

// Of the file name: the text before its last "."; the whole name when it has
// no "." or is "." or "..". ".h" -> "" (an empty stem), "$N.h" -> "$N".
std::u16string extract_stem(std::u16string_view path);

// The installation folder of a binary at binaryPath (absolute, native form):
// two folders up, three from lib/<triplet>; never above "/".
std::u16string install_root_of(std::u16string_view binaryPath);

}  // namespace detail
}  // namespace fl::filesystem
