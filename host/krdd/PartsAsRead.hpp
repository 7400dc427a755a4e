#pragma once
// Inside the layer: what the parts of each open package held when this process
// last loaded, read or wrote them (PartSeen), so that a write never
// replaces content that nobody here has seen (another program's save, or a part
// that was never read). Forgotten when the package closes. Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace krdd::detail {

struct PartFingerprint {
    bool present = false;  // an absent or empty part
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;  // CRC-32 of the bytes
    bool operator==(const PartFingerprint&) const = default;
};

// How the process came to know what a part holds. Every kind records it,
// but once a load is recorded, plain reads leave the record alone: what the
// next write is checked against is then what was last loaded or written,
// whatever other code of the process reads of the part meanwhile.
enum class PartSeen {
    Read,     // read by any code
    Loaded,   // read into what a later write saves (a dictionary loaded from the part)
    Written,  // written by this process
};

// Part names are UTF-8, ASCII case ignored (as in the package).
void rememberPartAsRead(const std::u16string& spec, const std::string& partName, const PartFingerprint& fingerprint,
                        PartSeen how = PartSeen::Read);
std::optional<PartFingerprint> partAsRead(const std::u16string& spec, const std::string& partName);
void forgetPartsAsRead(const std::u16string& spec);

}  // namespace krdd::detail
