/*
 * Turns text into an enum array by looking it up among the literals of the converter's enum; input
 * that is not text, an absent enum and unknown text raise the same error.
 */
#include "qe0ji/EnumConverter.hpp"

#include "fl/messages.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace qe::zero::ji {

zy::ArrayPtr FromAnyAsStringTypeConverter::convert(const zyArray_tag& value) const {
    const std::optional<std::u16string> text = zy::textOf(value);
    const meta::EnumLiteral literal = text && m_type ? m_type->getLiteral(*text) : meta::EnumLiteral();
    if (!literal) zyErrMsgId<::qe0::messages::CannotCastIncompatibleTypes>(m_class.text());
    return enumToArray(m_class, literal->getValue());
}

}  // namespace qe::zero::ji
