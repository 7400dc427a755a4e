#pragma once
// One record of a dictionary's display-name cache: the UUID text of an entry
// and the entry's display name. A plain value: copied, compared, ordered and
// hashed; the schema knows it as the datatype "velmark.data.DisplayNameInfo".

#include <cstddef>
#include <functional>
#include <string>

#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API DisplayNameInfo {
public:
    // Both texts empty.
    DisplayNameInfo() = default;

    // The UUID text of the entry; the key of the cache.
    const std::string& getUUID() const noexcept { return m_uuid; }
    const std::u16string& getDisplayName() const noexcept { return m_displayName; }
    void setUUID(std::string uuid) { m_uuid = std::move(uuid); }
    void setDisplayName(std::u16string displayName) { m_displayName = std::move(displayName); }

    // -1, 0 or 1: the UUID texts decide (bytes compared as unsigned, a proper
    // prefix first); only equal UUIDs let the display names decide, likewise.
    int compareWith(const DisplayNameInfo& other) const noexcept;
    bool operator==(const DisplayNameInfo& other) const noexcept {
        return m_uuid == other.m_uuid && m_displayName == other.m_displayName;
    }
    bool operator!=(const DisplayNameInfo& other) const noexcept { return !(*this == other); }
    bool operator<(const DisplayNameInfo& other) const noexcept { return compareWith(other) < 0; }

private:
    std::string m_uuid;
    std::u16string m_displayName;
};

}  // namespace velmark::data

// The UUID's hash and then the display name's, each combined into the seed
// with the 64-bit combination of Boost, so swapping the texts changes the hash.
template <>
struct VELMARK_API std::hash<velmark::data::DisplayNameInfo> {
    std::size_t operator()(const velmark::data::DisplayNameInfo& info) const noexcept;
};
