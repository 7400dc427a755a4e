/*
 * Builds a model element builder from one element of a struct array. An optional meta-class field
 * picks the class, which must conform to the declared one; then each remaining field is matched to
 * a property by name and converted according to the property's type. Unknown fields and unfit
 * values raise an error, so a half-filled builder is not returned. UUID text is parsed here too,
 * for properties of that kind.
 */
#include "qe0ji/StructBuilder.hpp"

#include <string>
#include <vector>

#include "fl/messages.hpp"
#include "fl/i18n.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Containers.hpp"
#include "zy/Errors.hpp"
#include "zy/Text.hpp"

namespace qe::zero::ji::detail {

namespace {

namespace qm = ::qe0::messages;

[[noreturn]] void refuseType(const meta::Type& type) {
    zyErrMsgId<qm::CannotCastIncompatibleTypes>(type->getQualifiedName());
}

// The first class in `package` and its sub-packages that `matches`.
template <class Match>
meta::Class findClass(const meta::Package& package, const Match& matches) {
    // A package's own types come before its sub-packages, which are searched depth first, so a
    // class wins over one of the same name nested below it.
    for (const meta::Type& type : package->getTypes())
        if (const meta::Class cls = meta::Class::cast(type); cls && matches(cls)) return cls;
    for (const meta::Package& sub : package->getSubPackages())
        if (meta::Class cls = findClass(sub, matches)) return cls;
    return {};
}

// The class named by the "MetaClass" field: a qualified name, or a short one
// (the declared class's own package first); it must conform to `declared`.
meta::Class chosenClass(const zyArray_tag& value, const meta::Class& declared) {
    const std::optional<std::string> name = zyArrayToStdString(&value);
    if (!name || name->empty()) zyErrMsgId<qm::InvalidValue>();
    const bool qualified = name->find('.') != std::string::npos;
    // Conformance is part of the match, so a search by short name passes over unrelated classes of
    // the same name and goes on.
    const auto matches = [&](const meta::Class& c) {
        return c->conformsTo(declared) && (qualified ? c->getQualifiedName() == *name : c->getName8() == *name);
    };
    meta::Class cls = meta::Class::cast(meta::MetaRegistry::getInstance().getType(*name));
    // A registered type that is found by this name but does not fit is an error; no other class is
    // searched for in its place.
    if (cls && !matches(cls)) zyErrMsgId<qm::InvalidValue>();
    if (!cls && declared->getOwningPackage()) cls = findClass(declared->getOwningPackage(), matches);
    // Last resort, in root package order; once a class is found, the remaining roots are skipped.
    for (const meta::Package& root : meta::MetaRegistry::getInstance().getRootPackages())
        if (!cls) cls = findClass(root, matches);
    if (!cls) zyErrMsgId<qm::InvalidValue>();
    return cls;
}

// Turns a failed read, given as an empty optional, into the type error, so the cases in valueFor
// need no check of their own.
template <class T>
Value primitive(const std::optional<T>& v, const meta::Type& type) {
    if (!v) refuseType(type);
    return Value::createPrimitiveValue(*v);
}

// The field value as a value of the property's type.
Value valueFor(const meta::Property& property, const zyArray_tag& array) {
    const meta::Type& type = property->getType();
    // A struct field sets one value only; many-valued properties are refused.
    if (property->isMany() || !type) refuseType(type);
    if (const meta::PrimitiveType p = meta::PrimitiveType::cast(type)) {
        // Text and object arrays are kept away from the scalar readers: '1' is refused for an
        // Int32 property, not read as a number.
        const bool numeric = zyGetClassID(&array) != zy::ClassId::Char && !omIsOZAL(&array);
        switch (p->getValueKind()) {
            case ValueKind::String16: return primitive(zy::textOf(array), type);
            case ValueKind::String8: return primitive(zyArrayToStdString(&array), type);
            case ValueKind::Boolean: return primitive(numeric ? zy::scalarBool(array) : std::nullopt, type);
            case ValueKind::Int32: return primitive(numeric ? zy::scalarInt32(array) : std::nullopt, type);
            case ValueKind::UInt32: return primitive(numeric ? zy::scalarUInt32(array) : std::nullopt, type);
            case ValueKind::Uuid: return primitive(extractUuid(array), type);
            default: refuseType(type);
        }
    }
    if (const meta::Enum e = meta::Enum::cast(type)) {
        // Text is settled here: it either names a literal or is refused, and never falls through
        // to the number check.
        if (const std::optional<std::u16string> text = zy::textOf(array)) {
            if (const meta::EnumLiteral literal = e->getLiteral(*text)) return Value::createEnumValue(literal);
            refuseType(type);
        }
        // Input that is not text must be an array of the enum's own class; a plain number such as
        // 2 is refused.
        const std::optional<std::int32_t> number = enumNumberOf(array, ozal::ClassName::intern(e->getQualifiedName()));
        if (!number) refuseType(type);
        if (!e->getLiteralByValue(*number)) zyErrMsgId<qm::InvalidValue>();
        return Value::createEnumValue(e, *number);
    }
    if (const meta::Class c = meta::Class::cast(type)) {
        // Any empty array passes and becomes an empty element value, so [] is a valid way to give
        // no element.
        if (!omIsOZAL(&array) && !zyIsEmpty(&array)) refuseType(type);
        const ModelElement element = elementFromArray(array, classNameOf(c));
        return element.isNull() ? Value::createEmptyElementValue(c) : Value::createElementValue(element, c);
    }
    refuseType(type);
}

std::unique_ptr<ModelElement::Builder> fromElement(const zyArray_tag& structure, std::size_t index, const Model& model,
                                                   const meta::Class& metaClass) {
    // The index is checked here for both public entry points, before any field is read.
    if (zyGetClassID(&structure) != zy::ClassId::Struct || index >= zyGetNumberOfElements(&structure) || !metaClass)
        zyErrMsgId<qm::InvalidValue>();
    const std::vector<std::string> fields = zyGetFieldNames(&structure);
    meta::Class cls = metaClass;
    // A pass of its own, because the class must be known before other fields can be looked up and
    // this field may stand anywhere in the struct. If it is unset, the declared class stays.
    for (const std::string& field : fields)
        if (field == kMetaClassField)
            if (const zyArray_tag* value = zyGetField(&structure, index, field.c_str()))
                cls = chosenClass(*value, metaClass);
    std::unique_ptr<ModelElement::Builder> builder = cls->instantiateBuilder(model);
    // Without a builder the fields are not examined; callers must expect null.
    if (!builder) return builder;
    for (const std::string& field : fields) {
        if (field == kMetaClassField) continue;
        const meta::Property property = cls->getProperty(fl::i18n::to_ustring(field));
        // A derived property is reported like a missing one, since it cannot be set.
        if (!property || property->isDerived()) zyErrMsgId<qm::NoSuchProperty>(field, cls->getQualifiedName());
        const zyArray_tag* value = zyGetField(&structure, index, field.c_str());
        if (value == nullptr) continue;  // an unset field keeps the default
        // A negative result means the builder did not take the property.
        if (builder->setOrAdd(property, valueFor(property, *value)) < 0)
            zyErrMsgId<qm::NoSuchProperty>(field, cls->getQualifiedName());
    }
    return builder;
}

int hexDigit(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::unique_ptr<ModelElement::Builder> createBuilderFromStruct(const zyArray_tag& structure, std::size_t index,
                                                               const Model& model, const meta::Class& metaClass) {
    // Accepts a struct with exactly one element, so 0 is the only index that gets through
    // fromElement.
    if (zyGetNumberOfElements(&structure) != 1) zyErrMsgId<qm::InvalidValue>();
    return fromElement(structure, index, model, metaClass);
}

// Accepts a struct array of any size and reads the element at `index`; an index past the end
// raises an error.
std::unique_ptr<ModelElement::Builder> createBuilderFromStructFirst(const zyArray_tag& structure, std::size_t index,
                                                                    const Model& model, const meta::Class& metaClass) {
    return fromElement(structure, index, model, metaClass);
}

// Accepts only the 36-character form with dashes at positions 8, 13, 18 and 23, in either letter
// case; anything else gives no value.
std::optional<boost::uuids::uuid> extractUuid(const zyArray_tag& value) {
    const std::optional<std::u16string> text = zy::textOf(value);
    if (!text || text->size() != 36) return std::nullopt;
    boost::uuids::uuid uuid{};
    // Counts hex digits without the dashes. The 36 characters less 4 dashes leave 32 digits, so
    // nibble / 2 runs from 0 to 15 and fills the 16 bytes exactly.
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text->size(); ++i) {
        const char16_t c = (*text)[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return std::nullopt;
            continue;
        }
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        auto& byte = uuid.data[nibble / 2];
        // The even digit sets the high half and the odd one adds the low half: "3f" gives 3 << 4 =
        // 48, then 48 | 15 = 63.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? d << 4 : byte | d);
        ++nibble;
    }
    return uuid;
}

}  // namespace qe::zero::ji::detail
