#include "velmark/data/UnstructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of UnstructuredImplementation: flat data has no
// rules beyond those of every group implementation; this class adds its copy
// and its comparison.

namespace velmark::data {

::velmark::data::GroupImplementation UnstructuredImplementation::Impl::clone() const {
    notAvailableYet("UnstructuredImplementation::Impl::clone");
}

// The qualifier is not part of what makes two flat implementations equal.
bool UnstructuredImplementation::Impl::isEqual(const ::velmark::data::GroupImplementation& impl) const {
    if (!impl || !qe::zero::elementConformsTo(impl, UnstructuredImplementation::metaClass())) return false;
    return getHeaderFile() == impl->getHeaderFile() && getScope() == impl->getScope() &&
           getDataInit() == impl->getDataInit() && getDataInstantiation() == impl->getDataInstantiation() &&
           getDefinitionFile() == impl->getDefinitionFile() && getIsConst() == impl->getIsConst() &&
           getIsVolatile() == impl->getIsVolatile();
}

}  // namespace velmark::data
