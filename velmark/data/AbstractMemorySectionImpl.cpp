#include "velmark/data/AbstractMemorySection.hpp"

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of AbstractMemorySection: its derived properties and model operations.

namespace velmark::data {

std::u16string AbstractMemorySection::Impl::getDataSource() const {
    // The source of the section the dictionary resolves this name to: one of a
    // referenced dictionary shadows the own one. Without definitions there is
    // no dictionary to name.
    const C_Definitions owner = getOwner();
    if (owner.isNull()) return {};
    CoderDataNamedEntry entry =
        qe::zero::handle_cast<CoderDataNamedEntry>(owner->findEntry(u"MemorySection", getName()));
    if (entry.isNull()) entry = This();
    return getDataSourceOfDefinitions(owner, entry);
}

std::string AbstractMemorySection::Impl::getSection() const { return "Coder_Data.MemorySections"; }

}  // namespace velmark::data
