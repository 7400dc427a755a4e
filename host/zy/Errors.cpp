#include "zy/Errors.hpp"

namespace matrix::detail {

void do_legacy_zy_error(const foundation::core::except::IMsgIDException& error) {
    error.rethrow();
    // Not reached: rethrow never returns, which the compiler cannot see through the virtual call.
    throw foundation::core::except::MsgIDException(error.getMessage());
}

}  // namespace matrix::detail
