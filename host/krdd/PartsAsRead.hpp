#pragma once
// Inside the layer: what the parts of each open package held when this process
// last read them from the file or wrote them into it, so that a write never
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

// Part names are UTF-8, ASCII case ignored (as in the package).
void rememberPartAsRead(const std::u16string& spec, const std::string& partName, const PartFingerprint& fingerprint);
std::optional<PartFingerprint> partAsRead(const std::u16string& spec, const std::string& partName);
void forgetPartsAsRead(const std::u16string& spec);

}  // namespace krdd::detail
