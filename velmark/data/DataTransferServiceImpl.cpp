#include "velmark/data/DataTransferService.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of DataTransferService: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string DataTransferService::Impl::getSection() const { return "Coder_Data.RTEDefinitions"; }

void DataTransferService::Impl::init() {
    qe::zero::Transaction transaction = getModel()->beginTransaction(true);
    // The setters refuse a proxy before they compare, so a proxy is refused
    // even when both modes already are Implicit.
    setReadMode(RTEWhenToCallRule::Implicit);
    setWriteMode(RTEWhenToCallRule::Implicit);
    transaction.commit();
}

bool DataTransferService::Impl::isEqual(const ::velmark::data::DataTransferService& other) const {
    notAvailableYet("DataTransferService::Impl::isEqual");
}

}  // namespace velmark::data
