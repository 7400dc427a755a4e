#include "qe0/meta/Serializers.hpp"

#include "fl/i18n.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::meta {

DatatypeSerializer::~DatatypeSerializer() = default;

Value DatatypeSerializer::fromOptionalValue(const Value& optional) const {
    return optional.hasPayload() ? optional : createDefaultValue();
}

std::optional<Value> DatatypeSerializer::toOptionalValue(const Value& value) const {
    if (!value.hasPayload()) return std::nullopt;
    return value;
}

PropertySerializer::~PropertySerializer() = default;

namespace detail {

std::int32_t enumValueOf(const Value& value, const Enum& type) {
    value.checkCompatible(type);
    return value.getEnumValue();
}

std::u16string enumNameOf(const Enum& type, std::int32_t value) {
    const EnumLiteral literal = type ? type->getLiteralByValue(value) : EnumLiteral();
    return literal ? literal->getName() : std::u16string();
}

std::u16string enumPublicIdOf(const Enum& type, std::int32_t value) {
    const EnumLiteral literal = type ? type->getLiteralByValue(value) : EnumLiteral();
    if (!literal) return {};
    return literal->getPublicIdentifier().value_or(literal->getName());
}

namespace {
std::int32_t valueOrRefuse(const EnumLiteral& literal) {
    if (!literal) throw boost::bad_lexical_cast(typeid(std::u16string), typeid(std::int32_t));
    return literal->getValue();
}
}  // namespace

std::int32_t enumValueByName(const Enum& type, const std::u16string& text) {
    return valueOrRefuse(type ? type->getLiteral(text) : EnumLiteral());
}

std::int32_t enumValueByDecimal(const Enum& type, const std::u16string& text) {
    std::string digits;
    try {
        digits = fl::i18n::to_string(text);
    } catch (const fl::i18n::conversion_error&) {
        throw boost::bad_lexical_cast(typeid(std::u16string), typeid(std::int32_t));
    }
    const std::int32_t value = boost::lexical_cast<std::int32_t>(digits);
    return valueOrRefuse(type ? type->getLiteralByValue(value) : EnumLiteral());
}

std::int32_t enumValueByPublicId(const Enum& type, const std::u16string& text) {
    return valueOrRefuse(type ? type->getLiteralByPublicId(text) : EnumLiteral());
}

}  // namespace detail
}  // namespace qe::zero::meta
