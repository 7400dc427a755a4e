/*
 * Converts model elements to and from arrays of bound objects, and enum numbers to and from enum
 * arrays. Outgoing elements are announced to the binding registry and placed in an array; incoming
 * ones are read back from the objects and checked against the declared class. A null element and
 * an empty array stand for each other when a single element is converted. Bad input is reported by
 * raising, except in the lookups that return null, an empty element or no number.
 */
#include "qe0ji/Elements.hpp"

#include <string>

#include "fl/messages.hpp"
#include "ozal/Binding.hpp"
#include "ozal/Class.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/TypeRepository.hpp"
#include "zy/Errors.hpp"

namespace qe::zero::ji {

namespace {

using ozal::ClassName;
namespace qm = ::qe0::messages;

[[noreturn]] void refuse(ClassName declared) { zyErrMsgId<qm::CannotCastIncompatibleTypes>(declared.text()); }

// The element an object holds under `declared`; refuses an object that holds
// none there, and one whose element was destroyed (written, it would clear
// the property, as no input of a method may).
ModelElement elementOrRefuse(const ozal::Object& object, ClassName declared) {
    const ModelElement* element = object.nativeAs<ModelElement>(declared);
    if (element == nullptr) refuse(declared);
    if (!*element) ozal::factory::impl::raiseInvalidHandle();
    return *element;
}

}  // namespace

// The forgiving counterpart of elementOrRefuse: a wrong class and an empty handle both give null
// and nothing is raised. The pointer comes from the object, so use it only while the object lives.
const ModelElement* heldElement(const ozal::Object& object, ClassName cls) {
    const ModelElement* element = object.nativeAs<ModelElement>(cls);
    return element == nullptr || !*element ? nullptr : element;
}

ModelElement elementOf(const ozal::Object& object, ClassName cls) {
    const ModelElement* element = heldElement(object, cls);
    return element == nullptr ? ModelElement() : *element;
}

// Binds under the class of the element itself, not a declared one, so an instance of a subclass
// appears as that subclass. The element must not be null, since its meta-class is read through it.
ozal::ObjectRef announceElement(const ModelElement& element) {
    bool isNew = false;
    return ozal::BindingRegistry::getInstance().announce(element.impl(), classNameOf(element->getMetaClass()), element,
                                                         isNew);
}

// Ties the element to the object already being constructed, element 0 of the array, instead of
// having announce supply one.
void bindConstructed(const ModelElement& element, const zyArray_tag& underConstruction) {
    ozal::BindingRegistry::getInstance().announceForConstructor(element.impl(), classNameOf(element->getMetaClass()),
                                                                omGetArrayElement(&underConstruction, 0), element);
}

zy::ArrayPtr elementToArray(const ModelElement& element, ClassName declared) {
    if (element.isNull()) return zy::adopt(omCreateOZALEmpty(declared));
    const ozal::ObjectRef object = announceElement(element);
    // The array takes the object's class, which may be a subclass of `declared`.
    zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, 1, object->getClassName()));
    omSetArrayElement(array.get(), 0, object);
    return array;
}

zy::ArrayPtr elementsToArray(const std::vector<ModelElement>& elements, ClassName declared) {
    if (elements.empty()) return zy::adopt(omCreateOZALEmpty(declared));
    // The elements may differ in class, so the array starts out heterogeneous and its class is
    // settled after it is filled.
    zy::ArrayPtr array =
        zy::adopt(omCreateOZALMatrix(1, elements.size(), ClassName::intern(ozal::kHeterogeneousClass)));
    // A null element leaves its slot unset and keeps the positions: {a, null, b} gives a 1x3 array
    // with slot 1 unset.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!elements[i].isNull()) omSetArrayElement(array.get(), i, announceElement(elements[i]));
    omSetClassOfHeterogeneousArray(array.get());
    return array;
}

ModelElement elementFromArray(const zyArray_tag& array, ClassName declared) {
    // Tested before the kind of array, so that an empty array of another kind, such as a numeric
    // [], also means no element.
    if (zyIsEmpty(&array)) return {};
    if (!omIsOZAL(&array)) refuse(declared);
    // Only element 0 is read; further elements are ignored.
    const ozal::ObjectRef object = omGetArrayElement(&array, 0);
    return object ? elementOrRefuse(*object, declared) : ModelElement();
}

std::vector<ModelElement> elementsFromArray(const zyArray_tag& array, ClassName declared) {
    std::vector<ModelElement> result;
    if (zyIsEmpty(&array)) return result;
    if (!omIsOZAL(&array)) refuse(declared);
    const std::size_t n = zyGetNumberOfElements(&array);
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ozal::ObjectRef object = omGetArrayElement(&array, i);
        // An unset slot becomes a null element, so the result has the length and order of the
        // array.
        result.push_back(object ? elementOrRefuse(*object, declared) : ModelElement());
    }
    return result;
}

zy::ArrayPtr enumToArray(ClassName cls, std::int32_t value) {
    return zy::adopt(
        omCreateBuiltinBasedArrayFromUnderlyingArray(cls, zyCreateNumericScalar(zy::ClassId::Int32, value)));
}

// Gives no number unless the array is of exactly class `cls` and its underlying array reads as an
// Int32 scalar; callers choose the error.
std::optional<std::int32_t> enumNumberOf(const zyArray_tag& array, ClassName cls) noexcept {
    if (!omIsOZAL(&array) || zy::className(array) != cls.text()) return std::nullopt;
    const zyArray_tag* underlying = omGetUnderlyingArray(&array);
    return underlying == nullptr ? std::nullopt : zy::scalarInt32(*underlying);
}

// Empty input means the first literal, text goes through the class's registered conversion, and
// anything else must already be an array of the enum class.
std::int32_t enumFromArray(const zyArray_tag& array, ClassName cls, const meta::Enum& type) {
    if (zyIsEmpty(&array)) {
        const auto& literals = type->getLiterals();
        if (literals.empty()) zyErrMsgId<qm::InvalidValue>();
        return literals.front()->getValue();
    }
    std::optional<std::int32_t> number;
    if (zyGetClassID(&array) == zy::ClassId::Char) {
        ozal::COSClass::getClass(cls);  // its package's initialisation installs the conversion
        const ozal::Converter* conversion = ozal::COSTypeRepository::getInstance().getConversion("any", cls.text());
        if (conversion == nullptr) refuse(cls);
        // The converted array is a temporary that lives until the end of this statement; the
        // number is copied out before that.
        number = enumNumberOf(*conversion->convert(array), cls);
    } else {
        number = enumNumberOf(array, cls);
    }
    if (!number) refuse(cls);
    // An array of the right class can still hold a number that belongs to no literal.
    if (!type->getLiteralByValue(*number)) zyErrMsgId<qm::InvalidValue>();
    return *number;
}

}  // namespace qe::zero::ji
