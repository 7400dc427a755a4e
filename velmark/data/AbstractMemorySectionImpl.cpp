#include "velmark/data/AbstractMemorySection.hpp"

#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryCopySteps.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of AbstractMemorySection: its derived properties and model operations.

namespace velmark::data {

std::u16string AbstractMemorySection::Impl::getDataSource() const {
    // The source of the section the dictionary resolves this name to: one of a
    // referenced dictionary shadows the own one.
    return copy_steps::dataSourceOfResolvedName(*this, u"MemorySection");
}

std::string AbstractMemorySection::Impl::getSection() const { return "Coder_Data.MemorySections"; }

}  // namespace velmark::data
