#pragma once
// The environment's error channel. Every error the environment reports
// leaves through do_legacy_zy_error as a foundation message exception, which
// callers catch as the message's Exception type, as IMsgIDException or as
// std::exception.

#include <utility>

#include "fl/except.hpp"
#include "fl/messages.hpp"

namespace matrix::detail {

// Throws a copy of `error`, of its own dynamic type.
[[noreturn]] void do_legacy_zy_error(const foundation::core::except::IMsgIDException& error);

}  // namespace matrix::detail

// Raises the catalog message Msg (a message class of fl/messages.hpp) with
// the given arguments through the error channel. Never returns.
template <class Msg, class... A>
[[noreturn]] void zyErrMsgId(A&&... arguments) {
    const foundation::core::except::Exception<Msg> error(Msg(std::forward<A>(arguments)...));
    matrix::detail::do_legacy_zy_error(error);
}
