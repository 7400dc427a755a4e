#pragma once
// What the client's operations share: from a connection to its dictionary,
// the list of dictionaries a search covers, and the naming of search results.

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

using NameGroups = std::unordered_map<std::u16string, std::vector<CoderDataReference>>;
using SourcePairs = std::vector<std::pair<std::u16string, velmark::data::Container>>;

void resolveCoderDataReferenceNames(std::vector<CoderDataReference>& results,
                                    std::vector<velmark::data::Container>& containers);
// True when the names need no further work (shipping cache container, or every result cached).
bool applyDisplayNameCache(std::vector<CoderDataReference>& results, std::vector<velmark::data::Container>& containers);
// The entries of the type in the container and the dictionaries it references,
// in the order a listing gives them, that a search by display name or name
// for `text` can find (a superset of them); nullopt when only a listing tells.
std::optional<std::vector<CoderDataReference>> findableByName(const velmark::data::Container& container,
                                                              const std::string& type, const std::u16string& text);
void resolveUnresolvedNames(const SourcePairs& pairs, const std::string& type, NameGroups& groups, bool unused);
void updateDisplayNameCache(velmark::data::Container& cacheContainer, CoderDataReference& reference,
                            const std::u16string& name);

// The value as UTF-8: 8-bit text unchanged, UTF-16 converted, anything else empty.
std::string anyText(const boost::any& value);

}  // namespace velmark::coderdata_detail
