#include "krsv/messages.hpp"

#include <stdexcept>

#include "krdiag/text.hpp"

namespace ex = foundation::core::except;

namespace krsv {

std::optional<ex::MessageId> parseMessageId(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    return ex::MessageId{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

namespace detail {
void throwNotAMessageId(std::string_view text) {
    throw std::invalid_argument("not a message identifier \"catalog:key\": " + std::string(text));
}
}  // namespace detail

}  // namespace krsv

krdiag::util::diagnostics krsvCreateDiagnostic(const ex::MessageId& id, std::vector<ex::MessageArgument> args) {
    auto diag = krdiag::util::diagnostics::getEmptyInstance();
    diag.add(ex::MsgIDException(ex::Message(id, std::move(args))));
    return diag;
}

std::u16string krsvGetMessageFromMessageIDAsUString(std::string_view messageId,
                                                    const std::vector<ex::MessageArgument>& args) {
    auto id = krsv::parseMessageId(messageId);
    if (!id) return krdiag::util::readableUString(messageId);
    return ex::Message(std::move(*id), args).text();
}
