/*
 * Turns a UTF-16 file spec into a file system path, or into the absolute form under which the
 * packager looks up packages. Both functions refuse an unusable spec with InvalidFileSpec.
 */
#include "krdd/FileSpec.hpp"

#include <system_error>

#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"

namespace krdd {

namespace ex = foundation::core::except;

std::filesystem::path toFileSystemPath(std::u16string_view spec) {
    // A NUL would end the path early in system calls.
    if (spec.empty() || spec.find(u'\0') != std::u16string_view::npos) {
        ex::throwMessage(messages::InvalidFileSpec(std::u16string(spec)));
    }
    try {
        return std::filesystem::path(fl::i18n::to_string(spec));
    } catch (const fl::i18n::conversion_error&) {
        ex::throwMessage(messages::InvalidFileSpec(std::u16string(spec)));
    }
}

std::u16string normalizeFileSpec(std::u16string_view spec) {
    toFileSystemPath(spec);  // the checks of a usable spec
    std::u16string absolute(spec);
    // The check above has refused an empty spec, so front() is valid. With "/work" as current
    // folder, "a.x" becomes "/work/a.x".
    if (spec.front() != u'/') {
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (ec) ex::throwMessage(messages::InvalidFileSpec(std::u16string(spec)));
        try {
            absolute = fl::i18n::to_ustring(cwd.native()) + u"/" + absolute;
        } catch (const fl::i18n::conversion_error&) {
            ex::throwMessage(messages::InvalidFileSpec(std::u16string(spec)));
        }
    }
    return fl::filesystem::detail::make_native_form(absolute, true);
}

}  // namespace krdd
