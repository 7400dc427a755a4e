/*
 * Converts native values to arrays and back for the types listed here. Writing wraps a newly made
 * array in an owning pointer. Reading goes through a reader that yields an optional, and an empty
 * one is raised as the InvalidValue message, so callers get a value or an error.
 */
#include "ozal/Property.hpp"

#include <optional>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace ozal::factory {

namespace {

// The dereference relies on the error call not returning. The value is returned by copy because
// the optional is usually a temporary of the caller.
template <class T>
T orInvalid(const std::optional<T>& value) {
    if (!value) zyErrMsgId<qe0::messages::InvalidValue>();
    return *value;
}

}  // namespace

namespace impl {
void raiseInvalidHandle() { zyErrMsgId<Quillon::class_::InvalidHandle>(); }
}  // namespace impl

std::u16string extractString(const zyArray_tag& array) { return orInvalid(zy::textOf(array)); }

// A text result keeps every character, embedded NULs included, as the readers do.
zy::ArrayPtr Marshal<std::u16string>::toArray(const std::u16string& value) { return zy::takeText(value); }
zy::ArrayPtr Marshal<std::u16string>::toArray(std::u16string&& value) { return zy::takeText(std::move(value)); }
std::u16string Marshal<std::u16string>::fromArray(const zyArray_tag& array) { return extractString(array); }

// Narrow text is converted to UTF-16 first, the form takeText is given for the other string type
// as well.
zy::ArrayPtr Marshal<std::string>::toArray(const std::string& value) {
    return zy::takeText(fl::i18n::to_ustring(value));
}
std::string Marshal<std::string>::fromArray(const zyArray_tag& array) { return orInvalid(zyArrayToStdString(&array)); }

zy::ArrayPtr Marshal<bool>::toArray(bool value) { return zy::adopt(zyCreateLogicalScalar(value)); }
bool Marshal<bool>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarBool(array)); }

zy::ArrayPtr Marshal<std::uint32_t>::toArray(std::uint32_t value) {
    // The class id, not the C++ argument, fixes the element type of the new scalar.
    return zy::adopt(zyCreateNumericScalar(zy::ClassId::UInt32, value));
}
std::uint32_t Marshal<std::uint32_t>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarUInt32(array)); }

zy::ArrayPtr Marshal<std::int32_t>::toArray(std::int32_t value) {
    return zy::adopt(zyCreateNumericScalar(zy::ClassId::Int32, value));
}
std::int32_t Marshal<std::int32_t>::fromArray(const zyArray_tag& array) { return orInvalid(zy::scalarInt32(array)); }

}  // namespace ozal::factory
