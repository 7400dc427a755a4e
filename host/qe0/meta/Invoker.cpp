#include "qe0/meta/Invoker.hpp"

#include <string>

#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::meta {

OperationInvoker::~OperationInvoker() = default;

void OperationInvoker::refuseTarget() const {
    reportException<qe0::messages::NoSuchOperation>(m_operation ? m_operation->getName() : std::u16string());
}

void OperationInvoker::checkArgumentCount(const std::vector<Value>& arguments, std::size_t expected) const {
    if (arguments.size() == expected) return;
    const std::string count = std::to_string(expected);
    reportException<qe0::messages::InvalidArgumentCount>(m_operation ? m_operation->getName() : std::u16string(),
                                                         count);
}

Value OperationInvoker::elementValue(const ModelElement& element) const {
    const Class declared = Class::cast(m_operation ? m_operation->getType() : Type());
    if (declared) return Value::createElementValue(element, declared);
    return Value::createElementValue(element);
}

Value OperationInvoker::enumValue(std::int32_t value) const {
    return Value::createEnumValue(Enum::cast(m_operation ? m_operation->getType() : Type()), value);
}

Value OperationInvoker::sequenceValue(std::vector<Value> values) const {
    return Value::createSequenceValue(std::move(values), m_operation ? m_operation->getType() : Type());
}

}  // namespace qe::zero::meta
