#pragma once
// UTF-8 <-> UTF-16 conversions. The 8-bit encoding of the platform is UTF-8.
// Malformed input (a lone surrogate, a bad UTF-8 sequence) throws
// fl::i18n::conversion_error; it never yields a silently damaged text.

#include <stdexcept>
#include <string>
#include <string_view>

namespace fl::i18n {

class conversion_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string to_string(std::u16string_view text);
std::u16string to_ustring(std::string_view text);

struct character_handling_mode_context {
    enum mode { default_mode = 0, strict_mode = 1 };
};

}  // namespace fl::i18n
