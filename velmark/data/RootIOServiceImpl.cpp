#include "velmark/data/RootIOService.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of RootIOService: its rules, derived properties and model operations.

namespace velmark::data {

std::string RootIOService::Impl::getSection() const { return "Coder_Data.RTEDefinitions"; }

void RootIOService::Impl::init() {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    // The setters refuse a proxy before they compare, so a proxy is refused
    // even when both modes already are Implicit.
    setInputMode(RTEWhenToCallRule::Implicit);
    setOutputMode(RTEWhenToCallRule::Implicit);
    transaction.commit();
}

// Only the two call modes count: the function-name templates do not. An empty
// handle stands for no service and equals none.
bool RootIOService::Impl::isEqual(const ::velmark::data::RootIOService& other) const {
    if (!other) return false;
    return getInputMode() == other->getInputMode() && getOutputMode() == other->getOutputMode();
}

}  // namespace velmark::data
