/*
 * Keeps one process-wide table of part fingerprints under a mutex, from which partAsRead answers
 * what this process last recorded of a part, or nothing for a part without a record. Names are
 * lower-cased in the key, so two spellings share one record, until forgetPartsAsRead drops those
 * of the package.
 */
#include "PartsAsRead.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace krdd::detail {
namespace {

struct Seen {
    PartFingerprint fingerprint;
    bool loaded = false;  // since a load, which plain reads leave alone
};

struct Table {
    std::mutex mutex;
    std::map<std::pair<std::u16string, std::string>, Seen> parts;  // (spec, lower-case name)
};

// Never destroyed: packages may close during exit.
Table& table() {
    static Table* const t = new Table;
    return *t;
}

std::pair<std::u16string, std::string> keyOf(const std::u16string& spec, std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return {spec, std::move(name)};
}

}  // namespace

void rememberPartAsRead(const std::u16string& spec, const std::string& partName, const PartFingerprint& fingerprint,
                        PartSeen how) {
    std::lock_guard lock(table().mutex);
    Seen& seen = table().parts[keyOf(spec, partName)];
    // After Loaded A, a Read of B leaves A in place, while a Written C replaces it, and loaded
    // stays set for later reads.
    if (how == PartSeen::Read && seen.loaded) return;
    seen.fingerprint = fingerprint;
    if (how == PartSeen::Loaded) seen.loaded = true;
}

std::optional<PartFingerprint> partAsRead(const std::u16string& spec, const std::string& partName) {
    std::lock_guard lock(table().mutex);
    const auto found = table().parts.find(keyOf(spec, partName));
    if (found == table().parts.end()) return std::nullopt;
    return found->second.fingerprint;
}

void forgetPartsAsRead(const std::u16string& spec) {
    std::lock_guard lock(table().mutex);
    auto& parts = table().parts;
    // Keys sort by spec first, and the empty name sorts before the others, so the package's
    // records lie together from here.
    for (auto at = parts.lower_bound({spec, std::string()}); at != parts.end() && at->first.first == spec;) {
        at = parts.erase(at);
    }
}

}  // namespace krdd::detail
