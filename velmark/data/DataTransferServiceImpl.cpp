#include "velmark/data/DataTransferService.hpp"

#include "velmark/data/ElementSupport.hpp"

// The hand-written half of DataTransferService: its rules, derived properties and model operations.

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

// Services of different dictionaries are equal when all six values agree; an
// empty handle stands for no service and equals none.
bool DataTransferService::Impl::isEqual(const ::velmark::data::DataTransferService& other) const {
    if (!other) return false;
    // The fields themselves: the getters return copies, and this compares without allocating.
    const Impl& o = *other.impl();
    return m_DataImplicitReadFunctionName == o.m_DataImplicitReadFunctionName &&
           m_DataImplicitWriteFunctionName == o.m_DataImplicitWriteFunctionName &&
           m_DataExplicitReadFunctionName == o.m_DataExplicitReadFunctionName &&
           m_DataExplicitWriteFunctionName == o.m_DataExplicitWriteFunctionName && m_ReadMode == o.m_ReadMode &&
           m_WriteMode == o.m_WriteMode;
}

}  // namespace velmark::data
