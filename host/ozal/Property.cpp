#include "ozal/Property.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

#include "fl/messages.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace ozal::factory {

namespace {

template <class T>
T orInvalid(const std::optional<T>& value) {
    if (!value) zyErrMsgId<qe0::messages::InvalidValue>();
    return *value;
}

// The length of the text up to its first NUL, read four characters at a time
// (every property read of a text asks).
std::size_t lengthToNul(const std::u16string& text) noexcept {
    constexpr std::uint64_t kOnes = 0x0001000100010001u;
    constexpr std::uint64_t kHighs = 0x8000800080008000u;
    const char16_t* const begin = text.data();
    const char16_t* p = begin;
    for (const char16_t* const last = begin + text.size() - text.size() % 4; p != last; p += 4) {
        std::uint64_t four;
        std::memcpy(&four, p, sizeof four);
        if ((four - kOnes) & ~four & kHighs) break;
    }
    while (p != begin + text.size() && *p != u'\0') ++p;
    return static_cast<std::size_t>(p - begin);
}

}  // namespace

namespace impl {
void raiseInvalidHandle() { zyErrMsgId<Quillon::class_::InvalidHandle>(); }
}  // namespace impl

std::u16string extractString(const zyArray_tag& array) { return orInvalid(zy::textOf(array)); }

zy::ArrayPtr Marshal<std::u16string>::toArray(const std::u16string& value) {
    return zy::adopt(zyCreateString_UTF16(value.c_str()));
}
zy::ArrayPtr Marshal<std::u16string>::toArray(std::u16string&& value) {
    // Ends at the first NUL, as the copying form reads its text.
    if (const std::size_t n = lengthToNul(value); n != value.size()) value.resize(n);
    return zy::takeText(std::move(value));
}
std::u16string Marshal<std::u16string>::fromArray(const zyArray_tag& array) { return extractString(array); }

zy::ArrayPtr Marshal<std::string>::toArray(const std::string& value) {
    return zy::adopt(zyCreateString_UTF8(value.c_str()));
}
std::string Marshal<std::string>::fromArray(const zyArray_tag& array) { return orInvalid(zyArrayToStdString(&array)); }

zy::ArrayPtr Marshal<bool>::toArray(bool value) { return zy::adopt(zyCreateLogicalScalar(value)); }
bool Marshal<bool>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarBool(array)); }

zy::ArrayPtr Marshal<std::uint32_t>::toArray(std::uint32_t value) {
    return zy::adopt(zyCreateNumericScalar(zy::ClassId::UInt32, value));
}
std::uint32_t Marshal<std::uint32_t>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarUInt32(array)); }

zy::ArrayPtr Marshal<std::int32_t>::toArray(std::int32_t value) {
    return zy::adopt(zyCreateNumericScalar(zy::ClassId::Int32, value));
}
std::int32_t Marshal<std::int32_t>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarInt32(array)); }

}  // namespace ozal::factory
