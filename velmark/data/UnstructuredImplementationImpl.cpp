#include "velmark/data/UnstructuredImplementation.hpp"

#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/Utils.hpp"

// The hand-written half of UnstructuredImplementation: flat data has no
// rules beyond those of every group implementation; this class adds its copy
// and its comparison.

namespace velmark::data {

// The copy runs with the dictionary's business rules off, which spares only
// the header-file rule. One transaction: a refused value leaves no half-made
// clone behind.
::velmark::data::GroupImplementation UnstructuredImplementation::Impl::clone() const {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    const UnstructuredImplementation copy = cloneUnstructuredImplementation(*this);
    transaction.commit();
    return copy;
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
