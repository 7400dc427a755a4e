#pragma once
// Bounds that a package file must keep to be read at all: they keep a damaged
// or hostile file (a ZIP bomb, a directory of millions of entries) from
// exhausting memory. A package outside them is refused whole, before any of
// its entries is unpacked.

#include <cstdint>

namespace krdd {

// The writer keeps the same bounds (OpcPackage::toBytes), so whatever it writes
// opens again. The entry bound is what the largest dictionary supported needs:
// 4 GiB holds the part of 1.5 million storage classes (2.7 GB for 1 million).
struct PackageLimits {
    std::uint64_t maxFileSize = std::uint64_t{4} << 30;   // bytes of the package file itself
    std::uint64_t maxEntrySize = std::uint64_t{4} << 30;  // unpacked bytes of one entry
    std::uint64_t maxTotalSize = std::uint64_t{5} << 30;  // unpacked bytes of all entries together
    std::uint64_t maxEntries = 10000;
    // Entries that unpack to at least ratioCheckFloor bytes may be at most
    // maxCompressionRatio times their packed size (real XML stays far below).
    std::uint64_t ratioCheckFloor = std::uint64_t{1} << 20;
    std::uint64_t maxCompressionRatio = 400;
};

// The bounds in force for the process.
PackageLimits packageLimits();

// Puts other bounds in force for its lifetime, then the previous ones again.
// Scopes end in reverse order of their creation.
class ScopedPackageLimits {
public:
    explicit ScopedPackageLimits(const PackageLimits& limits);
    ~ScopedPackageLimits();
    ScopedPackageLimits(const ScopedPackageLimits&) = delete;
    ScopedPackageLimits& operator=(const ScopedPackageLimits&) = delete;

private:
    PackageLimits m_previous;
};

}  // namespace krdd
