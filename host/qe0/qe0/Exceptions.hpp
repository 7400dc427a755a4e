#pragma once
// The framework's refusals: message exceptions of catalog "qe0:messages".

#include <type_traits>
#include <utility>

#include "fl/except.hpp"
#include "fl/messages.hpp"

namespace qe::zero {

// Throws Msg(args...) as the foundation message exception; never returns.
// Catch it as foundation::core::except::IMsgIDException.
template <class Msg, class... A>
requires(!(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, Msg> && ...)))
    [[noreturn]] void reportException(A&&... args) {
    foundation::core::except::throwMessage(Msg(std::forward<A>(args)...));
}

// The same for a message object built by the caller.
template <class Msg>
[[noreturn]] void reportException(const Msg& msg) {
    foundation::core::except::throwMessage(msg);
}

}  // namespace qe::zero
