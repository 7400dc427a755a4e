#pragma once
// Message identifiers as one text ("catalog:key"), diagnostics made from them, and
// their sentences from the host's catalog.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fl/except.hpp"
#include "krdiag/diagnostics.hpp"

namespace krsv {

// Splits "catalog:key" at its last ':' ("CorvennaCoderApp:data:DuplicateName" gives
// catalog "CorvennaCoderApp:data"); nullopt when there is no ':' or either side is empty.
std::optional<foundation::core::except::MessageId> parseMessageId(std::string_view text);

}  // namespace krsv

// A fresh diagnostics collection holding one message exception of id with args, in order.
krdiag::util::diagnostics krsvCreateDiagnostic(const foundation::core::except::MessageId& id,
                                               std::vector<foundation::core::except::MessageArgument> args);

// The same for an identifier text "catalog:key"; every further argument (8-bit or UTF-16
// text) becomes a message argument, in order. A text that is no identifier throws
// std::invalid_argument.
template <class... A>
krdiag::util::diagnostics krsvCreateDiagnostic(std::string_view messageId, A&&... args);

// The catalog's sentence for "catalog:key" with args put in. A key the catalog lacks gives
// the identifier followed by its arguments; a text that is no identifier gives itself.
// Never throws for content.
std::u16string krsvGetMessageFromMessageIDAsUString(
    std::string_view messageId, const std::vector<foundation::core::except::MessageArgument>& args = {});

// ---------------------------------------------------------------------------

namespace krsv::detail {
[[noreturn]] void throwNotAMessageId(std::string_view text);
}

template <class... A>
krdiag::util::diagnostics krsvCreateDiagnostic(std::string_view messageId, A&&... args) {
    auto id = krsv::parseMessageId(messageId);
    if (!id) krsv::detail::throwNotAMessageId(messageId);
    return krsvCreateDiagnostic(*id, {foundation::core::except::MessageArgument(std::forward<A>(args))...});
}
