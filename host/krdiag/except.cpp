#include "krdiag/except.hpp"

#include <algorithm>

#include "krdiag/diagnostics.hpp"
#include "krdiag/text.hpp"

namespace krdiag::except {

namespace ex = foundation::core::except;

namespace {

std::vector<Cause> withoutNulls(std::vector<Cause> causes) {
    std::erase(causes, nullptr);
    return causes;
}

}  // namespace

ExceptionWithCauses::ExceptionWithCauses(ex::Message message) : m_message(std::move(message)) { refreshWhat(); }

ExceptionWithCauses::ExceptionWithCauses(ex::Message message, std::vector<Cause> causes)
    : m_message(std::move(message)), m_causes(withoutNulls(std::move(causes))) {
    refreshWhat();
}

ExceptionWithCauses::ExceptionWithCauses(std::vector<Cause> causes)
    : m_ownMessage(false), m_causes(withoutNulls(std::move(causes))) {
    for (const auto& cause : m_causes) {
        if (const auto* m = dynamic_cast<const ex::IMsgIDException*>(cause.get())) {
            m_message = m->getMessage();
            break;
        }
    }
    refreshWhat();
}

void ExceptionWithCauses::addCause(const ex::IException& e) {
    Cause cause(e.clone());
    m_causes.push_back(cause);
    if (!m_ownMessage && m_message.id() == ex::MessageId{}) {
        if (const auto* m = dynamic_cast<const ex::IMsgIDException*>(cause.get())) m_message = m->getMessage();
    }
    refreshWhat();
}

const ex::Message& ExceptionWithCauses::getMessage() const { return m_message; }

std::u16string ExceptionWithCauses::getText() const {
    std::u16string text;
    if (m_ownMessage) text = m_message.text();
    for (const auto& cause : m_causes) {
        if (!text.empty()) text += u'\n';
        text += util::getMessageFromDiagnosticItem(*cause);
    }
    return text;
}

std::unique_ptr<ex::IException> ExceptionWithCauses::clone() const {
    return std::make_unique<ExceptionWithCauses>(*this);
}

void ExceptionWithCauses::refreshWhat() { m_what = util::readableString(getText()); }

}  // namespace krdiag::except
