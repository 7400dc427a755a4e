#include "zy/Text.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ArrayData.hpp"
#include "fl/i18n.hpp"

namespace zy {

std::optional<std::u16string> textOf(const zyArray_tag& array) {
    const auto* chars = std::get_if<std::u16string>(&array.payload);
    if (!chars) return std::nullopt;
    const bool row = array.dims.size() == 2 && array.dims[0] == 1;
    if (!row && !chars->empty()) return std::nullopt;
    return *chars;
}

}  // namespace zy

zyArray_tag* zyCreateString(const char* utf8) { return zyCreateString_UTF8(utf8); }

zyArray_tag* zyCreateString_UTF8(const char* utf8) {
    return zy::detail::makeText(utf8 ? fl::i18n::to_ustring(utf8) : std::u16string());
}

zy::ArrayPtr zy::takeText(std::u16string text) { return zy::adopt(zy::detail::makeText(std::move(text))); }

zyArray_tag* zyCreateString_UTF16(const char16_t* utf16) {
    return zy::detail::makeText(utf16 ? std::u16string(utf16) : std::u16string());
}

std::optional<std::string> zyArrayToStdString(const zyArray_tag* array) {
    if (!array) return std::nullopt;
    const std::optional<std::u16string> text = zy::textOf(*array);
    if (!text) return std::nullopt;
    try {
        return fl::i18n::to_string(*text);
    } catch (const fl::i18n::conversion_error&) {
        return std::nullopt;
    }
}

char* zyArrayToString_UTF8(const zyArray_tag* array) {
    const std::optional<std::string> text = zyArrayToStdString(array);
    if (!text) return nullptr;
    auto* buffer = static_cast<char*>(std::malloc(text->size() + 1));
    if (!buffer) throw std::bad_alloc();
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return buffer;
}

void zyFree(void* buffer) noexcept { std::free(buffer); }
