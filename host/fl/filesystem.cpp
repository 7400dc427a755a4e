/*
 * Finds the installation folder of the running binary, checks path names and takes paths apart as
 * plain text. The folder comes from the address of a function in this code: the loaded object that
 * contains it gives a file path, which is normalized and cut down to its root. That result is
 * computed once and kept, while a mutex-guarded override is looked up first on each call. Only the
 * search for the binary asks the system; validation and the detail functions work on the text
 * alone.
 */
#include "fl/filesystem.hpp"

#include "fl/utf16.hpp"

#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fl::filesystem {
namespace {

constexpr char16_t kSeparator = u'/';

bool isSeparator(char16_t c) { return c == kSeparator; }

// --- installation path ---------------------------------------------------

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

// The caller must hold overrideMutex() for as long as it uses the returned reference, since it
// refers to the shared value itself.
std::optional<std::u16string>& overridePath() {
    static std::optional<std::u16string> path;
    return path;
}

struct ModuleSearch {
    std::uintptr_t address = 0;
    bool found = false;
    bool isMainProgram = false;
    std::string name;
};

// Callback of dl_iterate_phdr, called once per loaded object. Segment addresses are relative to
// the object's load base, so dlpi_addr is added before comparing. The range is half-open: the
// address just past a segment does not belong to it.
int findModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& seg = info->dlpi_phdr[i];
        if (seg.p_type != PT_LOAD) continue;
        std::uintptr_t begin = info->dlpi_addr + seg.p_vaddr;
        if (search->address >= begin && search->address < begin + seg.p_memsz) {
            search->found = true;
            search->name = info->dlpi_name ? info->dlpi_name : "";
            // The main program is listed with an empty name.
            search->isMainProgram = search->name.empty();
            // A non-zero result ends the iteration, so later objects cannot overwrite the match.
            return 1;
        }
    }
    return 0;
}

std::string readProcSelfExe() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) throw std::runtime_error("fl::filesystem: cannot read /proc/self/exe");
        // readlink adds no terminating NUL and cuts a long target silently. A result that fills
        // the buffer may therefore be cut, so it is read again with twice the room.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) throw std::runtime_error("fl::filesystem: cannot resolve the path of " + path);
    // realpath allocates the result when given a null buffer, so it is copied and then released
    // with free.
    std::string result(resolved);
    ::free(resolved);
    return result;
}

std::string locateThisBinary() {
    ModuleSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(&findModule);
    ::dl_iterate_phdr(&findModule, &search);
    // The main program has no name to resolve, so its path is read from /proc/self/exe, which also
    // serves when no segment matched.
    if (!search.found || search.isMainProgram) return readProcSelfExe();
    return realPath(search.name);
}

// Matches folder names such as "x86_64-linux-gnu".
bool isMultiarchFolder(std::u16string_view name) { return name.find(u"-linux-") != std::u16string_view::npos; }

const std::u16string& foundInstallPath() {
    // A failure leaves the static unconstructed, so the next call tries again.
    static const std::u16string path =
        detail::install_root_of(detail::make_native_form(fl::i18n::to_ustring(locateThisBinary()), true));
    return path;
}

// --- path validation -----------------------------------------------------

bool isNonPortable(char16_t c) { return std::u16string_view(u"\\:*?\"<>|").find(c) != std::u16string_view::npos; }

bool isPlainFileName(std::u16string_view text) {
    if (text == u"." || text == u"..") return false;
    return text.find_first_of(u"/\\") == std::u16string_view::npos;
}

// --- lexical helpers -----------------------------------------------------

std::vector<std::u16string_view> splitComponents(std::u16string_view path) {
    // The parts are views into path, so the text behind it must outlive them. Empty components are
    // never stored: "/a//b/" gives "a" and "b".
    std::vector<std::u16string_view> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i])) ++i;
        std::size_t start = i;
        while (i < path.size() && !isSeparator(path[i])) ++i;
        if (i > start) parts.push_back(path.substr(start, i - start));
    }
    return parts;
}

// Position of the dot that starts the extension of a file name, or npos.
std::size_t extensionDot(std::u16string_view name) {
    // Without this test ".." would split into the stem "." and an empty extension.
    if (name == u"." || name == u"..") return std::u16string_view::npos;
    return name.rfind(u'.');
}

}  // namespace

std::u16string get_install_path() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex());
        // The override is copied while the lock is held, because another thread may replace it
        // right afterwards.
        if (overridePath()) return *overridePath();
    }
    return foundInstallPath();
}

void set_install_path(std::u16string_view path) {
    std::lock_guard<std::mutex> lock(overrideMutex());
    if (path.empty()) overridePath().reset();
    else overridePath() = detail::make_native_form(path, true);
}

ScopedInstallPath::ScopedInstallPath(std::u16string_view path) {
    {
        std::lock_guard<std::mutex> lock(overrideMutex());
        if (overridePath()) m_previous = *overridePath();
    }
    // The lock above must be released by now: set_install_path takes the same mutex, which is not
    // recursive.
    set_install_path(path);
}

// An empty m_previous means there was no override, and passing it on clears the current one. A
// stored override is never empty, as make_native_form gives at least "." for a non-empty path.
ScopedInstallPath::~ScopedInstallPath() { set_install_path(m_previous); }

int validate_pathname(std::u16string_view text, int validationId,
                      fl::i18n::character_handling_mode_context::mode mode) {
    if (validationId != validation::kPathName && validationId != validation::kPlainFileName)
        return kPathnameUnknownValidation;
    if (text.empty()) return kPathnameEmpty;
    if (fl::utf16::findLoneSurrogate(text) != std::u16string_view::npos) return kPathnameMalformedText;
    for (char16_t c : text)
        if (fl::utf16::isControl(c)) return kPathnameControlCharacter;
    // This runs before the plain-name test, so for kPlainFileName the text "a\b" is reported as
    // non-portable in strict mode but as not a plain file name in default mode.
    if (mode == fl::i18n::character_handling_mode_context::strict_mode)
        for (char16_t c : text)
            if (isNonPortable(c)) return kPathnameNonPortableCharacter;
    if (validationId == validation::kPlainFileName && !isPlainFileName(text)) return kPathnameNotPlainFileName;
    return kPathnameAcceptable;
}

namespace detail {

std::u16string make_native_form(std::u16string_view path, bool resolveDotDot) {
    if (path.empty()) return {};
    const bool absolute = isSeparator(path.front());
    std::vector<std::u16string_view> kept;
    for (std::u16string_view part : splitComponents(path)) {
        if (part == u".") continue;
        if (resolveDotDot && part == u"..") {
            // A ".." cancels only a real name before it. For the relative "a/../../b" the first
            // ".." removes "a", the second is kept, and the result is "../b"; the absolute
            // "/a/../../b" gives "/b".
            if (!kept.empty() && kept.back() != u"..") {
                kept.pop_back();
                continue;
            }
            if (absolute) continue;  // nothing is above the root
        }
        kept.push_back(part);
    }
    std::u16string out;
    if (absolute) out += kSeparator;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += kSeparator;
        out += kept[i];
    }
    // Reached by relative paths whose components all cancelled, such as "a/.."; an absolute one
    // already holds its separator.
    if (out.empty()) out = u".";
    return out;
}

std::u16string extract_filename(std::u16string_view path) {
    std::size_t sep = path.rfind(kSeparator);
    return std::u16string(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

std::u16string extract_parent_path(std::u16string_view path) {
    std::size_t sep = path.rfind(kSeparator);
    if (sep == std::u16string_view::npos) return {};
    std::size_t end = sep;
    while (end > 0 && isSeparator(path[end - 1])) --end;
    // Only separators came before the name, so the parent is the root and not an empty text, which
    // stands for a path without a folder.
    if (end == 0) return std::u16string(upath_constant::PATHNAME_SEPARATOR);
    return std::u16string(path.substr(0, end));
}

std::u16string extract_extension(std::u16string_view path) {
    std::u16string name = extract_filename(path);
    std::size_t dot = extensionDot(name);
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

std::u16string extract_stem(std::u16string_view path) {
    std::u16string name = extract_filename(path);
    std::size_t dot = extensionDot(name);
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string install_root_of(std::u16string_view binaryPath) {
    std::u16string folder = extract_parent_path(binaryPath);
    std::u16string root = extract_parent_path(folder);
    // For "/opt/x/lib/x86_64-linux-gnu/libfl.so" the root is "/opt/x/lib" at this point, and one
    // more step gives "/opt/x". Both names must match, so "/opt/x/bin/tool" keeps "/opt/x".
    if (isMultiarchFolder(extract_filename(folder)) && extract_filename(root) == u"lib")
        root = extract_parent_path(root);
    return root.empty() ? std::u16string(upath_constant::PATHNAME_SEPARATOR) : root;
}

}  // namespace detail
}  // namespace fl::filesystem
