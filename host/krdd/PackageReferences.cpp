/*
 * Reads, edits and follows the list of references that a package file stores as an XML part.
 * Targets are stored relative to the file's folder and turned back into normalized specs on
 * reading, so the rest of the code compares plain strings. Reads of files on disk go through a
 * mutex-guarded cache keyed by spec and checked against the file's identity, while edits work on
 * the opened package itself. The closure walk is built on these reads.
 */
#include "krdd/PackageReferences.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include <pugixml.hpp>

#include "PackageStore.hpp"
#include "PackagerChecks.hpp"
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdd/FileSpec.hpp"
#include "krdiag/text.hpp"

namespace krdd {

namespace ex = foundation::core::except;
namespace msg = krdd::messages;

namespace {

constexpr const char* kReferencesNamespace = "http://schemas.krdd.invalid/package/2017/references";

std::string utf8(const char16_t* text) { return fl::i18n::to_string(text); }

using detail::FileIdentity;
using detail::identityOf;

std::u16string folderOf(const std::u16string& spec) { return fl::filesystem::detail::extract_parent_path(spec); }

// A leading slash marks an absolute target; anything else is joined to the folder of the
// referencing file, not to the working directory.
std::u16string resolveTarget(const std::u16string& referencing, const std::u16string& target) {
    if (!target.empty() && target.front() == u'/') return normalizeFileSpec(target);
    return normalizeFileSpec(folderOf(referencing) + u"/" + target);
}

// The target as stored: relative to the referencing file's folder.
std::string storedTarget(const std::u16string& referencing, const std::u16string& referenced) {
    // With a referencing file /a/b/x and a referenced file /a/c/y, the stored target is ../c/y.
    const std::filesystem::path from = toFileSystemPath(folderOf(referencing));
    const std::filesystem::path to = toFileSystemPath(referenced);
    std::filesystem::path relative = to.lexically_relative(from);
    // The relative path is empty when no lexical route exists, for instance between an absolute
    // and a relative path; the full path is stored then.
    if (relative.empty()) relative = to;
    return relative.generic_string();
}

// Returns resolved targets in document order. The code after each call to malformed relies on that
// call throwing.
std::vector<std::u16string> parseReferences(const std::u16string& spec, const std::string& bytes) {
    auto malformed = [&](const std::string& why) {
        ex::throwMessage(msg::ReferencesMalformed(spec, krdiag::util::readableUString(why)));
    };
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!parsed) malformed(std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset));
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "packageReferences") malformed("its root element is not 'packageReferences'");
    std::vector<std::u16string> out;
    for (const pugi::xml_node& node : root.children()) {
        // Nodes that are not elements, such as stray text, are skipped, while an unknown element
        // is an error.
        if (node.type() != pugi::node_element) continue;
        if (std::string_view(node.name()) != "reference") {
            malformed("the element '" + std::string(node.name()) + "' is no 'reference'");
        }
        const std::string target = node.attribute("target").as_string();
        if (target.empty()) malformed("a reference has no target");
        std::u16string resolved;
        try {
            resolved = resolveTarget(spec, fl::i18n::to_ustring(target));
        } catch (const fl::i18n::conversion_error&) {
            // The message leaves the target out, since its bytes could not be converted to text.
            malformed("a target is not UTF-8 text");
        } catch (const ex::IMsgIDException&) {
            malformed("the target '" + target + "' is not a usable path");
        }
        // Duplicates are compared after resolving, so two spellings that normalize to one spec
        // count once. Removal relies on this: it erases a single entry.
        if (std::find(out.begin(), out.end(), resolved) == out.end()) out.push_back(std::move(resolved));
    }
    return out;
}

std::string serializeReferences(const std::u16string& spec, const std::vector<std::u16string>& references) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("packageReferences");
    root.append_attribute("xmlns") = kReferencesNamespace;
    for (const std::u16string& r : references) {
        root.append_child("reference").append_attribute("target") = storedTarget(spec, r).c_str();
    }
    return detail::saveXml(doc, true);
}

// A package without the part has no references, which is not an error; a part that is present but
// malformed throws.
std::vector<std::u16string> referencesIn(const OpcPackage& package, const std::u16string& spec) {
    const std::optional<std::string> bytes = detail::packagePartBytes(
        package, spec, utf8(kReferencesPartName), utf8(kReferencesRelationshipType), utf8(kReferencesContentType));
    if (!bytes) return {};
    return parseReferences(spec, *bytes);
}

// References of unchanged files are not read again: closures are asked for often.
struct CachedReferences {
    FileIdentity identity;
    std::vector<std::u16string> references;
};

// Never destroyed, like the manager: static objects may read packages at exit.
std::mutex& cacheMutex() {
    static std::mutex* const m = new std::mutex;
    return *m;
}

// Hold cacheMutex for as long as the map or an iterator into it is in use.
std::map<std::u16string, CachedReferences>& cache() {
    static auto* const c = new std::map<std::u16string, CachedReferences>;
    return *c;
}

// Both specs are normalized first because the list holds normalized specs, and the search is an
// exact string comparison.
void changeReferences(const std::u16string& fileSpec, const std::u16string& referenced, bool add) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    const std::u16string target = normalizeFileSpec(referenced);
    detail::modifyPackage(spec, [&](OpcPackage& package) {
        // The list comes from the package being modified, not from the cache, so the edit starts
        // from its present content.
        std::vector<std::u16string> references = referencesIn(package, spec);
        const auto at = std::find(references.begin(), references.end(), target);
        // Nothing to do when the wish matches the state: adding a target already listed, or
        // removing one that is not. Past this line, a removal has a valid iterator to erase.
        if (add == (at != references.end())) return;
        if (add) {
            references.push_back(target);
        } else {
            references.erase(at);
        }
        const std::string name = utf8(kReferencesPartName), type = utf8(kReferencesRelationshipType);
        // An empty list is stored as no part at all, which referencesIn reads back as empty.
        if (references.empty()) {
            package.removePart(name, type);
        } else {
            package.setPart(name, type, utf8(kReferencesContentType), serializeReferences(spec, references));
        }
    });
}

}  // namespace

std::vector<std::u16string> readPackageReferences(const std::u16string& fileSpec) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    // A staged package is read through inspectPackage each time and neither consults nor fills the
    // cache, whose entries are matched by the identity of the file on disk.
    if (detail::isStaged(spec)) {
        std::vector<std::u16string> references;
        detail::inspectPackage(spec, [&](const OpcPackage& package) { references = referencesIn(package, spec); });
        return references;
    }
    // Taken before reading, so that a change during the read shows up as a different identity
    // afterwards.
    const FileIdentity before = identityOf(spec);
    if (!before.exists) return {};
    {
        // The lock covers only the lookup, not the slower package read below. Two threads may
        // therefore read the same file at once; each gets its own result.
        std::lock_guard lock(cacheMutex());
        const auto found = cache().find(spec);
        if (found != cache().end() && found->second.identity == before) return found->second.references;
    }
    std::vector<std::u16string> references;
    detail::inspectPackage(spec, [&](const OpcPackage& package) { references = referencesIn(package, spec); });
    // Kept only when the file did not change while it was read.
    if (identityOf(spec) == before) {
        std::lock_guard lock(cacheMutex());
        cache()[spec] = CachedReferences{before, references};
    }
    return references;
}

void addPackageReference(const std::u16string& fileSpec, const std::u16string& referenced) {
    changeReferences(fileSpec, referenced, true);
}

void removePackageReference(const std::u16string& fileSpec, const std::u16string& referenced) {
    changeReferences(fileSpec, referenced, false);
}

// Gives the time in UTC, or not_a_date_time when stat fails, so callers must test for that value
// before calculating with it.
boost::posix_time::ptime lastWriteTime(const std::u16string& fileSpec) {
    struct stat st {};
    if (::stat(toFileSystemPath(fileSpec).c_str(), &st) != 0)
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    // Nanoseconds are cut to whole microseconds: 1999 ns becomes 1.
    return epoch + boost::posix_time::seconds(static_cast<long>(st.st_mtim.tv_sec)) +
           boost::posix_time::microseconds(st.st_mtim.tv_nsec / 1000);
}

// Lists the starting file first, then its references depth first, each spec once. If A refers to B
// and C, and B to D, the result is A, B, D, C. A file that does not exist is still listed, with no
// valid time and no references of its own.
std::vector<ClosureMember> dependencyClosureOf(const std::u16string& fileSpec) {
    std::vector<ClosureMember> members;
    std::set<std::u16string> seen;
    // An explicit stack: a long chain of references must not exhaust the call stack.
    std::vector<std::u16string> pending{normalizeFileSpec(fileSpec)};
    while (!pending.empty()) {
        std::u16string spec = std::move(pending.back());
        pending.pop_back();
        // This check also ends cycles. The test before pushing is not enough, because a spec can
        // be pending twice before its first visit.
        if (!seen.insert(spec).second) continue;
        members.push_back(ClosureMember{spec, lastWriteTime(spec)});
        const std::vector<std::u16string> references = readPackageReferences(spec);
        // Pushed in reverse because the stack hands back the last entry first; the first reference
        // is thus visited first.
        for (auto it = references.rbegin(); it != references.rend(); ++it) {
            if (seen.count(*it) == 0) pending.push_back(*it);
        }
    }
    return members;
}

}  // namespace krdd
