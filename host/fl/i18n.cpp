#include "fl/i18n.hpp"

#include <boost/locale/encoding_utf.hpp>

namespace fl::i18n {

std::string to_string(std::u16string_view text) {
    try {
        return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(), boost::locale::conv::stop);
    } catch (const boost::locale::conv::conversion_error&) {
        throw conversion_error("malformed UTF-16 text");
    }
}

std::u16string to_ustring(std::string_view text) {
    try {
        return boost::locale::conv::utf_to_utf<char16_t>(text.data(), text.data() + text.size(),
                                                         boost::locale::conv::stop);
    } catch (const boost::locale::conv::conversion_error&) {
        throw conversion_error("malformed UTF-8 text");
    }
}

}  // namespace fl::i18n
