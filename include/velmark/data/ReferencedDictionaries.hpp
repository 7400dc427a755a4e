#pragma once
// How a dictionary reaches the dictionaries its ReferencedContainers records
// name. The registry of open dictionaries keeps each of them under the
// container ID "!" followed by the record's name; it installs the lookup here,
// so the data model needs nothing of the registry but this one call.

#include <functional>
#include <string>

#include "velmark/export.hpp"
#include "velmark/data/Handles.hpp"

namespace velmark::data {

// Answers the container registered under a container ID, or an empty handle
// when none is. It must not register anything: the names it is asked for come
// from dictionary files.
using ContainerLookup = std::function<Container(const std::u16string& containerId)>;

// Installs the lookup (an empty one: every name answers empty); returns the
// lookup installed before, so a caller can put it back.
VELMARK_API ContainerLookup setReferencedContainerLookup(ContainerLookup lookup);

// The container of the referenced dictionary `name` (ID "!" + name); empty
// when no lookup is installed or nothing is registered under that ID.
VELMARK_API Container findReferencedContainer(const std::u16string& name);

}  // namespace velmark::data
