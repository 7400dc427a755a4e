/*
 * Converts property values to and from arrays, with shared steps for sequences and sets and a full
 * marshaler for enums. Incoming enum arrays pass through numbersOf, which unwraps, converts and
 * checks them before values are built. Outgoing enum values become an Int32 array wrapped in the
 * enum's class, or an empty array when there is nothing to show. Input that does not fit raises an
 * error.
 */
#include "qe0ji/Marshalers.hpp"

#include <algorithm>

#include "fl/messages.hpp"
#include "ozal/Class.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/TypeRepository.hpp"
#include "zy/Containers.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace qe::zero::ji {

Value ValueMarshaler::toSequenceValue(const zyArray_tag& array) const {
    return Value::createSequenceValue(toValueVector(array), getType());
}

// Duplicates are handed on as they are; the enum marshaler has its own version that removes them
// first.
Value ValueMarshaler::toSetValue(const zyArray_tag& array) const {
    return Value::createSetValue(toValueVector(array), getType());
}

// One type word stands for text and gives an empty string; every other word is taken as the class
// of an empty object array.
zy::ArrayPtr makeEmptyValue(ozal::ClassName typeWord) {
    if (typeWord.text() == "OzalFactoryString scalar") return zy::adopt(zyCreateString(""));
    return zy::adopt(omCreateOZALEmpty(typeWord));
}

}  // namespace qe::zero::ji

namespace qe::zero::ji {

namespace {
namespace qm = ::qe0::messages;
}

// `className` counts only when `name` is empty. The test reads m_name because `name` has been
// moved from by then, so m_name must be declared before m_className.
AbstractTypedValueMarshaler::AbstractTypedValueMarshaler(meta::Type type, std::string name, std::string className)
    : m_type(std::move(type)),
      m_name(std::move(name)),
      m_className(ozal::ClassName::intern(m_name.empty() ? className : m_name)) {}

// Must not return: numbersOf, for one, goes on to use the conversion right after testing it for
// null.
void AbstractTypedValueMarshaler::refuse() const { zyErrMsgId<qm::CannotCastIncompatibleTypes>(getClassName()); }

// The base is initialised first and gets `type` unmoved; only then may m_enum take it over.
EnumValueMarshaler::EnumValueMarshaler(meta::Enum type, std::string name, std::string className)
    : TypedValueMarshaler(type, std::move(name), std::move(className)), m_enum(std::move(type)) {}

zy::ArrayPtr EnumValueMarshaler::fromCollection(const AbstractPrimitiveCollection& collection) const {
    std::vector<Value> values = collection.getValues();
    // Sets are put in order of their numbers, so storage order does not show: 3, 1, 2 comes out as
    // 1, 2, 3. Sequences and maps keep their order.
    if (!collection.isSequenceInterface() && !collection.isMapInterface())
        std::sort(values.begin(), values.end(),
                  [](const Value& a, const Value& b) { return a.getEnumValue() < b.getEnumValue(); });
    return fromValueVector(values);
}

zy::ArrayPtr EnumValueMarshaler::fromValueVector(const std::vector<Value>& values) const {
    std::vector<std::int32_t> numbers;
    // Empty values are dropped, so the array can be shorter than the vector: {2, empty, 5} gives
    // [2 5].
    for (const Value& v : values)
        if (v) numbers.push_back(v.getEnumValue());
    if (numbers.empty()) return zy::adopt(omCreateOZALEmpty(className()));
    zyArray_tag* underlying = zyCreateNumericMatrix(1, numbers.size(), zy::ClassId::Int32);
    std::copy(numbers.begin(), numbers.end(), zyGetInt32s(underlying));
    return zy::adopt(omCreateBuiltinBasedArrayFromUnderlyingArray(className(), underlying));
}

zy::ArrayPtr EnumValueMarshaler::toZyArray(const Value& value) const {
    if (!value) return makeEmptyValue(className());
    return enumToArray(className(), value.getEnumValue());
}

// Returns only numbers that have a literal in the enum, in input order and with duplicates kept.
std::vector<std::int32_t> EnumValueMarshaler::numbersOf(const zyArray_tag& array) const {
    if (!isCorrectType(array)) refuse();
    if (zyIsEmpty(&array)) return {};
    const zyArray_tag* source = &array;
    // One level of cell is unwrapped, and only when it holds exactly one set element: {'Red'} is
    // read as 'Red'.
    if (zyGetClassID(&array) == zy::ClassId::Cell) {
        if (zyGetNumberOfElements(&array) != 1 || zyGetCell(&array, 0) == nullptr) refuse();
        source = zyGetCell(&array, 0);
    }
    // Declared outside the branch because `source` points into it for the rest of the method.
    zy::ArrayPtr converted;
    if (!omIsOZAL(source)) {
        ozal::COSClass::getClass(className());  // its package's initialisation installs the conversion
        const ozal::Converter* conversion =
            ozal::COSTypeRepository::getInstance().getConversion("any", className().text());
        if (conversion == nullptr) refuse();
        converted = conversion->convert(*source);
        source = converted.get();
    }
    const zyArray_tag* underlying = omGetUnderlyingArray(source);
    const std::int32_t* numbers = zyGetInt32s(underlying);
    // The class is compared again because isCorrectType lets any cell through without looking at
    // its content.
    if (numbers == nullptr || zy::className(*source) != className().text()) refuse();
    // Copied because the numbers may belong to `converted`, which is gone when the method returns.
    const std::vector<std::int32_t> result(numbers, numbers + zyGetNumberOfElements(underlying));
    for (const std::int32_t n : result)
        if (!m_enum->getLiteralByValue(n)) zyErrMsgId<qm::InvalidValue>();
    return result;
}

Value EnumValueMarshaler::fromZyArray(const zyArray_tag& array) const {
    const std::vector<std::int32_t> numbers = numbersOf(array);
    // A single value holds at most one number: none gives an empty value of the enum, two or more
    // are refused.
    if (numbers.size() > 1) refuse();
    return numbers.empty() ? Value::createEmptyValue(m_enum) : Value::createEnumValue(m_enum, numbers.front());
}

std::vector<Value> EnumValueMarshaler::toValueVector(const zyArray_tag& array) const {
    std::vector<Value> values;
    for (const std::int32_t n : numbersOf(array)) values.push_back(Value::createEnumValue(m_enum, n));
    return values;
}

Value EnumValueMarshaler::toSetValue(const zyArray_tag& array) const {
    std::vector<std::int32_t> numbers = numbersOf(array);
    // unique removes only neighbouring duplicates, hence the sort: 3, 1, 3 becomes 1, 3, 3 and
    // then 1, 3.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<Value> values;
    for (const std::int32_t n : numbers) values.push_back(Value::createEnumValue(m_enum, n));
    return Value::createSetValue(std::move(values), m_enum);
}

// A quick test of the kind of array only: any text passes, even if it names no literal, and
// numbersOf decides later.
bool EnumValueMarshaler::isCorrectType(const zyArray_tag& array) const {
    const zy::ClassId id = zyGetClassID(&array);
    return zyIsEmpty(&array) || id == zy::ClassId::Char || id == zy::ClassId::Cell ||
           (omIsOZAL(&array) && zy::className(array) == className().text());
}

}  // namespace qe::zero::ji
