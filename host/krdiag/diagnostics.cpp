#include "krdiag/diagnostics.hpp"

#include <stdexcept>

#include "krdiag/text.hpp"

namespace krdiag::util {

namespace ex = foundation::core::except;

void diagnostics::add(const ex::IException& e) { m_items.push_back(except::Cause(e.clone())); }

const except::Cause& diagnostics::itemPtr(std::size_t index) const {
    if (index >= m_items.size()) {
        throw std::out_of_range("diagnostics: item " + std::to_string(index) + " of " + std::to_string(m_items.size()));
    }
    return m_items[index];
}

const ex::IException& diagnostics::item(std::size_t index) const { return *itemPtr(index); }

void throwDiagnosticsAsMException(const diagnostics& diag) {
    if (!diag.hasAny()) return;
    if (diag.count() == 1) {
        if (const auto* e = dynamic_cast<const except::ExceptionWithCauses*>(&diag.item(0))) e->rethrow();
    }
    std::vector<except::Cause> causes;
    causes.reserve(diag.count());
    for (std::size_t i = 0; i < diag.count(); ++i) causes.push_back(diag.itemPtr(i));
    throw except::ExceptionWithCauses(std::move(causes));
}

std::u16string getMessageFromDiagnosticItem(const ex::IException& item) {
    if (const auto* withCauses = dynamic_cast<const except::ExceptionWithCauses*>(&item)) {
        return withCauses->getText();
    }
    if (const auto* message = dynamic_cast<const ex::IMsgIDException*>(&item)) return message->getMessageText();
    return readableUString(item.what());
}

}  // namespace krdiag::util
