#pragma once
// What the client's operations share: from a connection to its dictionary,
// the list of dictionaries a search covers, and the naming of search results.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/uuid/uuid.hpp>

#include "velmark/coderdata/CoderDataClient.hpp"

namespace velmark::coderdata_detail {

// A reference on the connection's top Container, opened and registered when
// needed; null when the connection's closure holds no dictionary part.
// "OneDictionaryPerClosure" and the failure to read a part that exists
// propagate; every other host failure counts as no dictionary.
CoderDataReference getContainerReferenceOfConnection(DataModelConnection& connection);
// Empty when the reference's entry is no Container; boost::bad_any_cast is impossible here.
velmark::data::Container getContainerOfReference(const CoderDataReference& reference);
// Puts the registered dictionaries that the listed containers reference (one
// level, each name once) in front of the list.
void extendWithReferencedContainers(std::vector<velmark::data::Container>& containers, krdiag::util::diagnostics& diag);
// `out` receives the first component template of the connection's dictionary, when there is one.
void getSoftwareComponentTemplateOfConnection(DataModelConnection& connection, CoderDataReference& out,
                                              krdiag::util::diagnostics& diag);
// `out` receives the dictionary entry with that UUID in the owner's model, when there is one.
void findEntryByUUID(const velmark::data::Container& owner, const boost::uuids::uuid& uuid, CoderDataReference& out);
std::u16string getFileNameOfPath(const std::u16string& path);
// The file name of the data source of the container.
std::u16string dataSourceFileName(const velmark::data::Container& container);

// ---- names of search results ----

// Results by unresolved name, in the order the names first came: the
// names are then looked up in about the order the entries are stored.
class NameGroups {
public:
    using References = boost::container::small_vector<CoderDataReference, 1>;
    using Group = std::pair<std::u16string, References>;
    References& operator[](const std::u16string& name) {
        const auto known = m_index.find(name);
        if (known != m_index.end()) return m_groups[known->second].second;
        Group& added = m_groups.emplace_back(name, References());
        m_index.emplace(added.first, m_groups.size() - 1);
        return added.second;
    }
    std::size_t size() const noexcept { return m_groups.size(); }
    std::deque<Group>::iterator begin() { return m_groups.begin(); }
    std::deque<Group>::iterator end() { return m_groups.end(); }
    std::deque<Group>::const_iterator begin() const { return m_groups.begin(); }
    std::deque<Group>::const_iterator end() const { return m_groups.end(); }

private:
    std::deque<Group> m_groups;  // stable: the index keys view its names
    std::unordered_map<std::u16string_view, std::size_t> m_index;
};
using SourcePairs = std::vector<std::pair<std::u16string, velmark::data::Container>>;

void resolveCoderDataReferenceNames(std::vector<CoderDataReference>& results,
                                    std::vector<velmark::data::Container>& containers);
// True when the names need no further work (shipping cache container, or every result cached).
bool applyDisplayNameCache(std::vector<CoderDataReference>& results, std::vector<velmark::data::Container>& containers);
// The entries of the type in the container and the dictionaries it references,
// in the order a listing gives them, that a search by display name or name
// (`withClassName`: or a legacy entry's class name) for `text` can find (a
// superset of them); nullopt when only a listing tells. `resolvedNames`:
// the search reads display names after name resolution, not the entries' own.
std::optional<std::vector<CoderDataReference>> findableByName(const velmark::data::Container& container,
                                                              const std::string& type, const std::u16string& text,
                                                              bool resolvedNames, bool withClassName);
void resolveUnresolvedNames(const SourcePairs& pairs, const std::string& type, NameGroups& groups, bool unused);
void updateDisplayNameCache(velmark::data::Container& cacheContainer, CoderDataReference& reference,
                            const std::u16string& name);

// The value as UTF-8: 8-bit text unchanged, UTF-16 converted, anything else empty.
std::string anyText(const boost::any& value);

}  // namespace velmark::coderdata_detail
