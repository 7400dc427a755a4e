#include "velmark/data/ReferenceContainerInfo.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of ReferenceContainerInfo: its rules, derived properties and model operations.

namespace velmark::data {

bool ReferenceContainerInfo::Impl::isEqual(const ::velmark::data::ReferenceContainerInfo& other) const {
    // Only the names count, exactly, so records of two dictionaries naming one dictionary are equal.
    return !other.isNull() && m_Name == other->getName();
}

}  // namespace velmark::data
