// The entry reference over the modelling framework: every answer is found by
// reflection over the entry's meta-class.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/uuid/uuid_io.hpp>

#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdiag/text.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ElementSupport.hpp"

namespace velmark {

namespace {

namespace meta = qe::zero::meta;
using qe::zero::Value;
using qe::zero::ValueKind;
namespace except = foundation::core::except;

// For a reference that holds no entry at all, as opposed to one whose entry has since been
// removed, which gets its own message below.
[[noreturn]] void refuseNull() { except::throwMessage(CorvennaCoderApp::data::CoderDataEntryIsNull()); }

// The handle of an entry outlives the entry's removal from its dictionary:
// what it would read is what the removal left, and what it would write
// reaches no dictionary.
[[noreturn]] void refuseRemoved() { except::throwMessage(Quillon::class_::InvalidHandle()); }

// Reached for a property type that is neither one of the handled primitives nor a class nor an
// enumeration.
[[noreturn]] void refuseUnconverted(const char* text) {
    except::throwMessage(CorvennaCoderApp::data::QueryInterfaceInternalError(std::string(text)));
}

// Equal to a lower-case ASCII word but for the case of ASCII letters; asked
// of every property name, so without the locale's facets.
bool isWordIgnoringCase(const std::string& name, std::string_view lower) {
    // The sizes are compared first because std::equal walks `lower` for as many characters as
    // `name` has and would otherwise run past its end.
    return name.size() == lower.size() && std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) {
               // Only the characters of `name` are lowered, so the word passed as `lower` must
               // already be in lower case: "UUID" matches "uuid", but nothing with a letter in it
               // could match "UUID".
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}
bool isUuidName(const std::string& name) { return isWordIgnoringCase(name, "uuid"); }
bool isDisplayName(const std::string& name) { return isWordIgnoringCase(name, "displayname"); }

// The primitive kind of a type; Empty for classes, enumerations and datatypes.
// Only primitive types report the kind, so no checked cast is needed.
ValueKind primitiveKind(const meta::Type& type) {
    // A null type is tested before it is asked for its kind, and reads as Empty like a type that
    // is not primitive.
    if (!type || type->getKind() != meta::TypeKind::Primitive) return ValueKind::Empty;
    return static_cast<const meta::PrimitiveType::Impl*>(type.impl())->getValueKind();
}

// Splits at every "." and drops empty segments; the first two, or two empty texts.
std::pair<std::string, std::string> firstTwoSegments(const std::string& path) {
    // "A..B.C" has the segments A, B and C and gives A and B; "A." has one segment and gives two
    // empty texts.
    std::vector<std::string> segments;
    std::string current;
    for (char c : path) {
        if (c == '.') {
            // A moved-from string has an unspecified content, so the clear that follows is needed
            // even after the move.
            if (!current.empty()) segments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last segment has no "." behind it, so it is stored here.
    if (!current.empty()) segments.push_back(std::move(current));
    if (segments.size() < 2) return {};
    return {segments[0], segments[1]};
}

// Adds the entry handle to the state of the base class: the resolved name, the container id and
// the resolve id. Methods that touch the entry call requireEntry first, directly or through
// lookUp, and the private helpers rely on that having been done.
class CoderDataQE0RefImpl final : public CoderDataRefImpl {
public:
    explicit CoderDataQE0RefImpl(qe::zero::ModelElement element) : entry(std::move(element)) {}

    boost::any getProperty(const std::string& name, krdiag::util::diagnostics& diag) const override;
    std::string getStringProperty(const std::string& name, krdiag::util::diagnostics& diag) const override;
    bool hasProperty(const std::string& name) const override;
    void setProperty(const std::string& name, const boost::any& value) override;
    std::string getCoderDataReferenceClass() const override;
    std::string getPropertyTypeName(const std::string& name) const override;
    bool isTypeUString(const std::string& name) const override;
    bool isTypeStdString(const std::string& name) const override;
    bool isTypeEnumeration(const std::string& name) const override;
    bool isTypeUuid(const std::string& name) const override;
    bool isTypeBoolean(const std::string& name) const override;
    bool isTypeSingleAssociation(const std::string& name) const override;
    bool isTypeMultiAssociation(const std::string& name) const override;
    bool isTypeDerived(const std::string& name) const override;
    bool isTypeReadOnly(const std::string& name) const override;
    // True only when there is no entry. A removed entry is not null, and the methods that need it
    // refuse it through requireEntry.
    bool isNull() const override { return entry.isNull(); }
    std::vector<std::string> getPropertyNames() const override;
    std::vector<std::string> getPropertyNamesForClass(const std::string& qualifiedClassName) const override;
    bool isLegacy() const override;
    std::u16string getUnresolvedName() const override;
    std::u16string getContainerId() override;
    // The entry is cast to the handle type CoderDataEntry before it is boxed, since boost::any
    // gives a value back only under its exact type. There is no requireEntry here, so this method
    // itself refuses neither a null nor a removed entry.
    boost::any getCoderDataEntry() const override {
        return velmark::data::CoderDataEntry(qe::zero::handle_cast<velmark::data::CoderDataEntry>(entry));
    }

    qe::zero::ModelElement entry;

private:
    // Null is asked first so that a reference without an entry and one whose entry was removed are
    // reported by different messages.
    void requireEntry() const {
        if (isNull()) refuseNull();
        if (!entry) refuseRemoved();
    }
    // Goes through the entry without a test, so requireEntry must have passed before; className16
    // and schemaProperty inherit the same condition.
    meta::Class metaClass() const { return entry->getMetaClass(); }
    std::u16string className16() const { return metaClass()->getName(); }
    velmark::data::CoderDataEntry asEntry() const {
        return qe::zero::handle_cast<velmark::data::CoderDataEntry>(entry);
    }
    bool isLegacyRecord(const std::string& name) const {
        return CoderDataHelper::legacyCoderDataEntryHasProp(asEntry(), name);
    }
    // A name that the class does not have gives a null property, which callers test.
    meta::Property schemaProperty(const std::string& name) const {
        return metaClass()->getProperty(fl::i18n::to_ustring(name));
    }
    [[noreturn]] void refuseMissing(const std::string& name) const {
        except::throwMessage(
            CorvennaCoderApp::data::CoderDataEntryPropertyDoesNotExist(fl::i18n::to_ustring(name), className16()));
    }
    // What a name reads: "uuid", a legacy record (which hides a schema
    // property of the same name) or a schema property. Looked up once per call:
    // the constraint checkers ask for properties by name on every create.
    enum class Source { None, Uuid, Legacy, Schema };
    // `property` is set only when the source is Schema and is null otherwise.
    struct Named {
        Source source = Source::None;
        meta::Property property;
    };
    // The order of the tests is the precedence of the names. A null or removed entry throws here,
    // so a result of None means a live entry that does not know the name.
    Named lookUp(const std::string& name) const {
        requireEntry();
        if (isUuidName(name)) return {Source::Uuid, {}};
        if (isLegacyRecord(name)) return {Source::Legacy, {}};
        meta::Property property = schemaProperty(name);
        if (!property) return {};
        return {Source::Schema, std::move(property)};
    }
    // What a question about a name's type answers: "uuid" (even of an empty
    // reference) and legacy record names their own answers, a schema
    // property what `ofSchema` makes of it; any other name is refused.
    template <class R, class OfSchema>
    R typeAnswer(const std::string& name, R forUuid, R forLegacy, OfSchema ofSchema) const {
        // Answered ahead of lookUp because lookUp would refuse a null or removed entry.
        if (isUuidName(name)) return forUuid;
        const Named named = lookUp(name);
        if (named.source == Source::Legacy) return forLegacy;
        if (named.source == Source::None) refuseMissing(name);
        return ofSchema(named.property);
    }
    // Expects the result of lookUp for the same name. The boxed type depends on the source: a uuid
    // for "uuid", a UTF-16 text for a legacy record, and what convert yields for a schema
    // property.
    boost::any read(const Named& named, const std::string& name) const {
        switch (named.source) {
            case Source::Uuid: return entry->identifier();
            case Source::Legacy: return CoderDataHelper::getLegacyPropertyAsString(asEntry(), name);
            case Source::Schema:
                // Whether the name is "displayname" is passed along because the property alone
                // does not tell convert that the resolved name may stand in.
                return convert(entry->getPropertyValue(named.property), named.property, isDisplayName(name));
            case Source::None: break;
        }
        refuseMissing(name);
    }
    std::string propertyText(const Named& named, const std::string& name, krdiag::util::diagnostics& diag) const;

    boost::any convert(const Value& value, const meta::Property& property, bool displayName) const;

public:
    // Reads a property that the caller already holds, without any lookup by name: legacy records
    // do not hide it, and the resolved name is not used.
    boost::any read(const meta::Property& property) const {
        requireEntry();
        return convert(entry->getPropertyValue(property), property, false);
    }
    Value toValue(const boost::any& value, const meta::Property& property) const;
};

// ---- reading ----

boost::any convertOne(const Value& value, const meta::Type& type) {
    // The value is checked against the declared type before its payload is taken, so the cases
    // below can name the payload type outright.
    value.checkCompatible(type);
    // The exact C++ type in the result matters, since any_cast does not convert: a UInt16 property
    // must be taken out as std::uint16_t, not as int.
    switch (primitiveKind(type)) {
        case ValueKind::String16: return value.getValue<std::u16string>();
        case ValueKind::String8: return value.getValue<std::string>();
        case ValueKind::Uuid: return value.getValue<boost::uuids::uuid>();
        case ValueKind::Boolean: return value.getValue<bool>();
        case ValueKind::UInt32: return value.getValue<std::uint32_t>();
        case ValueKind::UInt16: return value.getValue<std::uint16_t>();
        case ValueKind::UInt64: return value.getValue<std::uint64_t>();
        default: break;
    }
    // A value with a null element becomes an empty reference, since make builds no implementation
    // for null.
    if (type->isClass()) return CoderDataReferenceAccess::make(value.getElement());
    if (type->isEnumeration()) {
        // Enumerations read as the 8-bit name of the literal, not as a number; a stored number
        // that matches no literal reads as the empty text.
        const meta::EnumLiteral literal = meta::Enum::cast(type)->getLiteralByValue(value.getEnumValue());
        return literal ? literal->getName8() : std::string();
    }
    refuseUnconverted("Property Type: is not captured in the getProperty");
}

// The members as references, read in place rather than through a copy of
// the collection as values.
boost::any referencesOf(const qe::zero::AbstractElementCollection& collection, const meta::Class& type) {
    std::vector<CoderDataReference> list;
    list.reserve(collection.size());
    for (std::size_t i = 0; i < collection.size(); ++i) {
        const qe::zero::ModelElement element = collection.at(i);
        // An element that tests false has no class to check and skips the conformance test; a null
        // one ends up in the list as an empty reference, so positions stay those of the
        // collection.
        if (element && !qe::zero::elementConformsTo(element, type))
            qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(type->getQualifiedName());
        list.push_back(CoderDataReferenceAccess::make(element));
    }
    return list;
}

// T must be the very type that convertOne boxes for this property type, or the any_cast throws.
// The switch in convert has to keep the two in step.
template <class T>
boost::any listOf(const std::vector<Value>& values, const meta::Type& type) {
    std::vector<T> list;
    list.reserve(values.size());
    for (const Value& v : values) list.push_back(boost::any_cast<T>(convertOne(v, type)));
    return list;
}

// A single-valued property gives one boxed value, a many-valued one a boxed std::vector, even when
// it has no members. Callers choose their any_cast by isMany accordingly.
boost::any CoderDataQE0RefImpl::convert(const Value& value, const meta::Property& property, bool displayName) const {
    const meta::Type type = property->getType();
    if (!property->isMany()) {
        // The resolved name replaces the stored text only for a single-valued UTF-16 property
        // asked for as "displayname". An empty resolved name counts as not set, and the stored
        // text is read.
        if (displayName && primitiveKind(type) == ValueKind::String16 && !resolvedName.empty()) return resolvedName;
        return convertOne(value, type);
    }
    // Points either at the list inside `value` or at the local `fromCollection`, so the latter is
    // declared out here to live until the lists are built.
    const std::vector<Value>* values = nullptr;
    std::vector<Value> fromCollection;
    if (value.kind() == ValueKind::Collection && value.getCollection() != nullptr &&
        value.getCollection()->isElementCollection() && type->isClass())
        return referencesOf(static_cast<const qe::zero::AbstractElementCollection&>(*value.getCollection()),
                            meta::Class::cast(type));
    // Reached by collections that the branch above did not take; their members are copied out as
    // values.
    if (value.kind() == ValueKind::Collection && value.getCollection() != nullptr) {
        fromCollection = value.getCollection()->getValues();
        values = &fromCollection;
    } else if (value.kind() == ValueKind::Sequence || value.kind() == ValueKind::Set) {
        values = &value.getValues();
    } else if (!value.hasPayload()) {
        // A value without payload reads as no members: `fromCollection` is still empty, and the
        // switch below turns it into an empty list of the right element type.
        values = &fromCollection;
    } else {
        // What is left is a single value where many are declared, which is refused rather than
        // wrapped in a list of one.
        qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(type->getQualifiedName());
    }
    // Has to name the same kinds as the switch in convertOne; a kind added to one alone would read
    // only as a single value or only as a list.
    switch (primitiveKind(type)) {
        case ValueKind::String16: return listOf<std::u16string>(*values, type);
        case ValueKind::String8: return listOf<std::string>(*values, type);
        case ValueKind::Uuid: return listOf<boost::uuids::uuid>(*values, type);
        case ValueKind::Boolean: return listOf<bool>(*values, type);
        case ValueKind::UInt32: return listOf<std::uint32_t>(*values, type);
        case ValueKind::UInt16: return listOf<std::uint16_t>(*values, type);
        case ValueKind::UInt64: return listOf<std::uint64_t>(*values, type);
        default: break;
    }
    if (type->isClass()) return listOf<CoderDataReference>(*values, type);
    if (type->isEnumeration()) return listOf<std::string>(*values, type);
    refuseUnconverted("Property Type: is not captured in the getProperty");
}

// Answers false for an unknown name but still throws for a null or removed entry, because lookUp
// requires one.
bool CoderDataQE0RefImpl::hasProperty(const std::string& name) const { return lookUp(name).source != Source::None; }

// The diagnostics parameter is not used: an unknown name throws instead of leaving a message
// there.
boost::any CoderDataQE0RefImpl::getProperty(const std::string& name, krdiag::util::diagnostics&) const {
    return read(lookUp(name), name);
}

// The pointer form of any_cast yields null on another type, so a value that is no text, a list
// included, gives an empty text instead of an exception.
std::string textOf(const boost::any& value) {
    if (const auto* u = boost::any_cast<std::u16string>(&value)) return fl::i18n::to_string(*u);
    if (const auto* s = boost::any_cast<std::string>(&value)) return *s;
    return {};
}

// The text of a property that exists: texts and enumerations as they read, a
// Boolean as "true" or "false", a UUID in its text form, a single reference
// by the referenced entry's name; a many-valued property as the empty text.
std::string CoderDataQE0RefImpl::propertyText(const Named& named, const std::string& name,
                                              krdiag::util::diagnostics& diag) const {
    // Must be called with a source other than None, for which read throws.
    const boost::any v = read(named, name);
    switch (named.source) {
        case Source::Uuid: return boost::uuids::to_string(boost::any_cast<const boost::uuids::uuid&>(v));
        case Source::Legacy: return textOf(v);
        default: break;
    }
    const meta::Type type = named.property->getType();
    switch (primitiveKind(type)) {
        case ValueKind::String16:
        case ValueKind::String8: return textOf(v);
        case ValueKind::Boolean: {
            // For a many-valued property `v` holds a vector, so the cast gives null and the answer
            // is the empty text; the UUID case works alike.
            const bool* b = boost::any_cast<bool>(&v);
            return b == nullptr ? std::string() : (*b ? "true" : "false");
        }
        case ValueKind::Uuid: {
            const auto* u = boost::any_cast<boost::uuids::uuid>(&v);
            return u == nullptr ? std::string() : boost::uuids::to_string(*u);
        }
        default: break;
    }
    if (type->isEnumeration()) return textOf(v);
    if (type->isClass() && !named.property->isMany()) {
        // isMany has been ruled out, so `v` holds exactly one reference, and it can be bound
        // without a copy.
        const CoderDataReference& r = boost::any_cast<const CoderDataReference&>(v);
        // The referenced class may have no "Name", and getProperty would throw for it, so
        // hasProperty is asked first. The text is the stored name, since a resolved name is used
        // only for "displayname".
        if (r.isNull() || !r.hasProperty("Name", diag)) return {};
        return textOf(r.getProperty("Name", diag));
    }
    return {};
}

// More forgiving than getProperty. Fixed answers come first, then properties that exist, and only
// then, for entries of class "StorageClass", names that are composed or borrowed from a component.
// Reordering these steps would change which answer wins.
std::string CoderDataQE0RefImpl::getStringProperty(const std::string& name, krdiag::util::diagnostics& diag) const {
    // "NAME" is read as "Name". The cast expects a UTF-16 text, so this path throws for an entry
    // whose "Name" is missing or of another type.
    if (name == "Name" || name == "NAME")
        return fl::i18n::to_string(boost::any_cast<std::u16string>(getProperty("Name", diag)));
    // For an imported entry these two read as "---" even when a value is stored, so the test has
    // to come before the lookup.
    if ((name == "DefinitionFile" || name == "MemorySection") && getStringProperty("Scope", diag) == "Imported")
        return "---";
    if (const Named named = lookUp(name); named.source != Source::None) return propertyText(named, name, diag);
    // A name unknown to any other class gives an empty text here, where getProperty would throw.
    if (getCoderDataReferenceClass() != "StorageClass") return {};
    if (name.find_first_of("_.") != std::string::npos) {
        // The packaging names are translated to the properties that hold the value; the packaging
        // of the multi-instance component is the constant "Structured".
        if (name == "StorageClass_Packaging") return getStringProperty("StorageType", diag);
        if (name == "SingleInstance.Packaging") return getStringProperty("SingleInstanceStorageType", diag);
        if (name == "MultiInstance.Packaging") return "Structured";
        // "ComponentSingleInstance.StorageType" reads the reference "ComponentSingleInstance" and
        // asks that entry for "StorageType". Segments after the second are ignored.
        const auto [first, second] = firstTwoSegments(name);
        const CoderDataReference r = boost::any_cast<CoderDataReference>(getProperty(first, diag));
        return r.isNull() ? std::string() : r.getStringProperty(second, diag);
    }
    // A plain name that the storage class lacks is passed on to its single-instance component, but
    // only for these two packagings. The packaging comes from "StorageType", by way of the branch
    // above.
    const std::string packaging = getStringProperty("StorageClass_Packaging", diag);
    if (packaging != "Structured" && packaging != "Unstructured") return {};
    const CoderDataReference r = boost::any_cast<CoderDataReference>(getProperty("ComponentSingleInstance", diag));
    // `diag` belongs to the caller and may hold messages from before this call; those also lead to
    // the empty text.
    if (diag.hasAny() || r.isNull()) return {};
    return r.getStringProperty(name, diag);
}

std::string CoderDataQE0RefImpl::getCoderDataReferenceClass() const {
    // An empty reference has the empty class name, whereas a removed entry is refused by the next
    // line.
    if (isNull()) return {};
    requireEntry();
    return metaClass()->getName8();
}

std::string CoderDataQE0RefImpl::getPropertyTypeName(const std::string& name) const {
    // The two fixed answers are spelled as std::string because typeAnswer deduces one result type
    // from both, which two literals of different length would not give.
    return typeAnswer(name, std::string("uuid"), std::string("ustring"), [](const meta::Property& property) {
        // The name is that of the element type, so a list of booleans also answers "bool".
        // Integers have no name here and give the empty text, while classes and enumerations give
        // their qualified names.
        const meta::Type type = property->getType();
        switch (primitiveKind(type)) {
            case ValueKind::String16: return std::string("ustring");
            case ValueKind::String8: return std::string("string");
            case ValueKind::Uuid: return std::string("uuid");
            case ValueKind::Boolean: return std::string("bool");
            default: break;
        }
        if (type->isClass() || type->isEnumeration()) return type->getQualifiedName();
        return std::string();
    });
}

// Legacy records answer true because their values are read as UTF-16 texts. A many-valued text
// property answers true as well, since only the element type is asked.
bool CoderDataQE0RefImpl::isTypeUString(const std::string& name) const {
    return typeAnswer(name, false, true,
                      [](const meta::Property& p) { return primitiveKind(p->getType()) == ValueKind::String16; });
}
bool CoderDataQE0RefImpl::isTypeStdString(const std::string& name) const {
    return typeAnswer(name, false, false,
                      [](const meta::Property& p) { return primitiveKind(p->getType()) == ValueKind::String8; });
}
bool CoderDataQE0RefImpl::isTypeEnumeration(const std::string& name) const {
    return typeAnswer(name, false, false, [](const meta::Property& p) { return p->getType()->isEnumeration(); });
}
// Here alone the fixed answer for "uuid" is true, in whatever case the name is written.
bool CoderDataQE0RefImpl::isTypeUuid(const std::string& name) const {
    return typeAnswer(name, true, false,
                      [](const meta::Property& p) { return primitiveKind(p->getType()) == ValueKind::Uuid; });
}
bool CoderDataQE0RefImpl::isTypeBoolean(const std::string& name) const {
    return typeAnswer(name, false, false,
                      [](const meta::Property& p) { return primitiveKind(p->getType()) == ValueKind::Boolean; });
}
// For a class-typed property exactly one of this and isTypeMultiAssociation is true, so together
// they tell whether a read gives one reference or a vector of them.
bool CoderDataQE0RefImpl::isTypeSingleAssociation(const std::string& name) const {
    return typeAnswer(name, false, false,
                      [](const meta::Property& p) { return p->getType()->isClass() && !p->isMany(); });
}
bool CoderDataQE0RefImpl::isTypeMultiAssociation(const std::string& name) const {
    return typeAnswer(name, false, false,
                      [](const meta::Property& p) { return p->getType()->isClass() && p->isMany(); });
}
bool CoderDataQE0RefImpl::isTypeDerived(const std::string& name) const {
    return typeAnswer(name, false, false, [](const meta::Property& p) { return p->isDerived(); });
}
bool CoderDataQE0RefImpl::isTypeReadOnly(const std::string& name) const {
    // Reports the flag of a schema property. "uuid" and legacy record names answer false, although
    // setProperty does not write them, so the answer alone does not show that a name can be
    // written.
    return typeAnswer(name, false, false, [](const meta::Property& p) { return p->isReadOnly(); });
}

std::vector<std::string> CoderDataQE0RefImpl::getPropertyNames() const {
    requireEntry();
    // Starting from the entry's own class makes the walk collect every level below CoderDataEntry.
    return getPropertyNamesForClass(metaClass()->getQualifiedName());
}

// Climbs from the entry's class towards CoderDataEntry and collects from the named class on. With
// C derived from B and B from A, asking for B gives the names of B and then those of A, but none
// of C. A class that is not on this path gives an empty list.
std::vector<std::string> CoderDataQE0RefImpl::getPropertyNamesForClass(const std::string& qualifiedClassName) const {
    requireEntry();
    // The walk ends before this class, so properties declared on CoderDataEntry or above it are
    // not listed, though they can still be read by name.
    const meta::Class stop = velmark::data::CoderDataEntry::metaClass();
    std::vector<std::string> names;
    bool collecting = false;
    for (meta::Class c = metaClass(); c && !(c == stop); c = c->getSuperclass()) {
        if (!collecting && c->getQualifiedName() == qualifiedClassName) collecting = true;
        if (!collecting) continue;
        // The name index keeps UTF-16 code-unit order.
        for (const auto& byName : c->getOwnPropertiesByName()) names.push_back(fl::i18n::to_string(byName.first));
    }
    return names;
}

bool CoderDataQE0RefImpl::isLegacy() const {
    requireEntry();
    // Goes by the name of the class alone: "Legacy" anywhere in it is enough.
    return metaClass()->getName8().find("Legacy") != std::string::npos;
}

std::u16string CoderDataQE0RefImpl::getUnresolvedName() const {
    requireEntry();
    // Only legacy entries hold records, which could answer "Name" in place of the schema property.
    if (!isLegacy())
        if (const auto named = qe::zero::handle_cast<velmark::data::CoderDataNamedEntry>(entry))
            return named->getName();
    // Legacy entries arrive here, as do entries that are not named entries; the latter read "Name"
    // by reflection.
    krdiag::util::diagnostics diag;
    std::string property = "Name";
    if (isLegacy()) {
        // A legacy entry goes by "ClassName", except that one whose "Package" is "CorvennaBuiltin"
        // goes by "Name". hasProperty is asked first because getProperty throws when there is no
        // "Package".
        const bool builtin = hasProperty("Package") && textOf(getProperty("Package", diag)) == "CorvennaBuiltin";
        if (!builtin) property = "ClassName";
    }
    return boost::any_cast<std::u16string>(getProperty(property, diag));
}

// Not const because the id is kept after it is first found. The entry is required even when an id
// is already kept, so a removed entry is refused here.
std::u16string CoderDataQE0RefImpl::getContainerId() {
    requireEntry();
    if (containerId.empty()) {
        // An entry without a model, or a model without a container, leaves the id empty; nothing
        // is remembered then, and the next call searches again.
        const qe::zero::Model model = entry->getModel();
        if (model) {
            const auto container = qe::zero::handle_cast<velmark::data::Container>(
                model->findTopLevelElement(velmark::data::Container::metaClass()));
            if (!container.isNull()) containerId = SharedText(container->getID());
        }
    }
    return containerId.text();
}

// ---- writing ----

[[noreturn]] void refuseKind(const meta::Type& type) {
    qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(type->getQualifiedName());
}

// The value a caller gave, as a refusal shows it: a text as itself, anything
// else by its kind.
std::u16string shownValue(const boost::any& value) {
    // Only texts are shown with their content, in quotes; numbers and references are not spelled
    // out.
    if (const auto* u = boost::any_cast<std::u16string>(&value)) return u'\'' + *u + u'\'';
    if (const auto* s = boost::any_cast<std::string>(&value)) return u'\'' + krdiag::util::readableUString(*s) + u'\'';
    if (value.empty()) return u"no value";
    return u"a value of another kind";
}

// A value that an integer property cannot take: a bad_any_cast, as callers
// of the reference expect, whose text names the property and the value.
class IntegerValueRefused final : public boost::bad_any_cast {
public:
    // The text is composed here and stored, because what() may not throw and returns a pointer
    // that has to stay valid as long as the exception.
    IntegerValueRefused(const meta::Property& property, const boost::any& value)
        : m_what(krdiag::util::readableString(
              CorvennaCoderApp::data::PropertyTakesANumber(property->getName(), shownValue(value)).text())) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// An unsigned integer from a T, or from a double truncated toward zero; a
// double that T cannot hold after truncation (negative, too large, NaN) is
// refused rather than wrapped around.
template <class T>
Value integerValue(const boost::any& value, const meta::Property& property) {
    // Callers may hold their numbers as double, so that type is accepted for an integer property
    // of any width.
    if (const double* d = boost::any_cast<double>(&value)) {
        // For std::uint16_t this is 65536: 65535.9 is stored as 65535, -0.5 as 0, while 65536.0
        // and -1.0 are refused. The bound is a power of two because a double holds that exactly,
        // which it could not do with the largest std::uint64_t.
        const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);  // one past the largest T
        // Written as a negated conjunction so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(*d > -1.0 && *d < end)) qe::zero::reportException<qe0::messages::InvalidValue>();
        return Value::createPrimitiveValue(static_cast<T>(*d));
    }
    // Other integer types are not converted: an int or a std::uint32_t given for a UInt16 property
    // ends in the exception below.
    if (const T* n = boost::any_cast<T>(&value)) return Value::createPrimitiveValue(*n);
    throw IntegerValueRefused(property, value);
}

// A text converted to the other width; "InvalidValue" for one that has no
// form there (malformed UTF-8, a lone surrogate).
template <class To, class From>
To convertedText(const From& text) {
    // Turns the text library's conversion error into a framework exception, so callers see one
    // kind of failure for bad content.
    try {
        if constexpr (std::is_same_v<To, std::u16string>) return fl::i18n::to_ustring(text);
        else return fl::i18n::to_string(text);
    } catch (const fl::i18n::conversion_error&) {
        qe::zero::reportException<qe0::messages::InvalidValue>();
    }
}

// UTF-16 text, or 8-bit text taken as UTF-8; nullopt for a value of another kind.
std::optional<std::u16string> textOf16(const boost::any& value) {
    // nullopt speaks of the kind only; an 8-bit text that is not valid UTF-8 throws instead.
    if (const auto* u = boost::any_cast<std::u16string>(&value)) return *u;
    if (const auto* s = boost::any_cast<std::string>(&value)) return convertedText<std::u16string>(*s);
    return std::nullopt;
}

// The entry of a reference given as a value; a removed one would clear the
// property or leave it holding an entry of no dictionary.
qe::zero::ModelElement elementOf(const CoderDataReference& reference) {
    qe::zero::ModelElement element = CoderDataReferenceAccess::element(reference);
    // A null reference is let through, as it is the way to clear an association; only a handle
    // that is set but no longer live is refused.
    if (!element.isNull() && !element) refuseRemoved();
    return element;
}

// The framework value to write. A value of a kind that the property cannot
// hold is refused ("CannotCastIncompatibleTypes") instead of writing an
// empty value or nothing; integers of another kind fail the any cast.
Value writeValue(const boost::any& value, const meta::Property& property) {
    // Builds the value and writes nothing, so a refusal leaves the property as it was. It mirrors
    // convert, though texts may come in either width and integers also as double.
    const meta::Type type = property->getType();
    const bool many = property->isMany();
    switch (primitiveKind(type)) {
        case ValueKind::String16:
            if (!many) {
                if (std::optional<std::u16string> text = textOf16(value))
                    return Value::createPrimitiveValue(std::move(*text));
            } else if (const auto* list = boost::any_cast<std::vector<std::u16string>>(&value)) {
                std::vector<Value> values;
                for (const std::u16string& text : *list) values.push_back(Value::createPrimitiveValue(text));
                return Value::createSequenceValue(std::move(values), type);
            }
            // refuseKind does not return, so a value that did not match cannot fall through into
            // the next case; the same holds for the cases below.
            refuseKind(type);
        case ValueKind::String8:
            if (const auto* u = boost::any_cast<std::u16string>(&value))
                return Value::createPrimitiveValue(convertedText<std::string>(*u));
            if (const auto* s = boost::any_cast<std::string>(&value)) return Value::createPrimitiveValue(*s);
            refuseKind(type);
        case ValueKind::Uuid:
            if (const auto* u = boost::any_cast<boost::uuids::uuid>(&value)) return Value::createPrimitiveValue(*u);
            refuseKind(type);
        case ValueKind::Boolean:
            if (const bool* b = boost::any_cast<bool>(&value)) return Value::createPrimitiveValue(*b);
            refuseKind(type);
        case ValueKind::UInt32: return integerValue<std::uint32_t>(value, property);
        case ValueKind::UInt16: return integerValue<std::uint16_t>(value, property);
        case ValueKind::UInt64: return integerValue<std::uint64_t>(value, property);
        default: break;
    }
    if (type->isClass()) {
        const meta::Class cls = meta::Class::cast(type);
        if (!many) {
            const auto* r = boost::any_cast<CoderDataReference>(&value);
            if (r == nullptr) refuseKind(type);
            const qe::zero::ModelElement element = elementOf(*r);
            // A null reference is written as an empty value of the association's class, which
            // keeps the type that a plain null would lose.
            return element.isNull() ? Value::createEmptyElementValue(cls) : Value::createElementValue(element, cls);
        }
        // One reference is appended by the caller.
        const auto* list = boost::any_cast<std::vector<CoderDataReference>>(&value);
        if (list == nullptr) refuseKind(type);
        std::vector<Value> values;
        // The whole list is converted before any of it is set, so one removed entry in it refuses
        // the write as a whole.
        for (const CoderDataReference& r : *list) values.push_back(Value::createElementValue(elementOf(r), cls));
        return Value::createSequenceValue(std::move(values), type);
    }
    if (type->isEnumeration()) {
        const std::optional<std::u16string> text = textOf16(value);
        // The literal is found by name. A value that is no text is looked up as the empty text,
        // and the tests below sort out the failures.
        const meta::EnumLiteral literal = meta::Enum::cast(type)->getLiteral(text.value_or(std::u16string()));
        // A name that no literal has is refused before anything is written,
        // by name; no value or the empty text, which the storage class's
        // setters pass for a text of theirs that names nothing, as no value.
        if (!literal && text && !text->empty())
            except::throwMessage(
                CorvennaCoderApp::data::UnknownEnumLiteral(*text, type->getQualifiedName(), property->getName()));
        if (!literal) qe::zero::reportException<qe0::messages::InvalidValue>();
        return Value::createEnumValue(literal);
    }
    refuseUnconverted("PropertyType is not captured in the setProperty");
}

// The checks on the entry and the name come first, so these refusals happen before a transaction
// is opened. The value is converted inside the transaction, and an exception there skips the
// commit.
void CoderDataQE0RefImpl::setProperty(const std::string& name, const boost::any& value) {
    requireEntry();
    if (!hasProperty(name)) refuseMissing(name);
    // Writing "displayname" changes "Name", but reading it prefers the resolved name; after
    // setResolvedName a written name does not show there until the resolved name is replaced or
    // emptied.
    const meta::Property property = schemaProperty(isDisplayName(name) ? std::string("Name") : name);
    // "uuid" and legacy record names are accepted by hasProperty but have no schema property to write.
    if (!property) qe::zero::reportException<qe0::messages::CannotSetReadOnlyProperty>(fl::i18n::to_ustring(name));

    qe::zero::Transaction transaction = velmark::data::detail::beginTransaction(*entry.impl());
    // Null unless the value is exactly one reference; a vector of references takes the other
    // branch and is written as a whole sequence.
    const auto* one = boost::any_cast<CoderDataReference>(&value);
    if (property->isMany() && property->getType()->isClass() && one != nullptr) {
        // One reference is appended to the live collection, which keeps the class's upkeep.
        const Value current = entry->getPropertyValue(property);
        if (current.kind() != ValueKind::Collection || current.getCollection() == nullptr)
            qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(
                property->getType()->getQualifiedName());
        current.getCollection()->addValue(
            Value::createElementValue(elementOf(*one), meta::Class::cast(property->getType())));
    } else {
        entry->setPropertyValue(property, writeValue(value, property));
    }
    // Reached only when the write went through.
    transaction.commit();
}

}  // namespace

// ---- the handle ----

CoderDataReference CoderDataReferenceAccess::make(const qe::zero::ModelElement& element) {
    // A null element gives a reference without implementation, whereas a removed one is kept and
    // refused when it is used.
    if (element.isNull()) return CoderDataReference();
    return CoderDataReference(std::make_shared<CoderDataQE0RefImpl>(element));
}

boost::any CoderDataReferenceAccess::read(const CoderDataReference& reference, const meta::Property& property) {
    if (!reference.impl) refuseNull();
    // The cast is unchecked. It holds because the implementations created here are all
    // CoderDataQE0RefImpl; one of another class, passed in through the shared_ptr constructor,
    // would break this method and element().
    return static_cast<const CoderDataQE0RefImpl&>(*reference.impl).read(property);
}

// Compares the exact class name, so a derived class does not match. It does not throw for a null
// or removed entry, which matches only the empty name.
bool CoderDataReferenceAccess::isOfClass(const CoderDataReference& reference, const std::string& className) {
    const qe::zero::ModelElement held = element(reference);
    return held ? held->getMetaClass()->getName8() == className : className.empty();
}

// Saves the search for a container when many references of one model are asked in a row: the id
// found last is handed to the next reference of the same model. The result refers to text kept by
// the reference or by this object, so copy it if it must outlast the next call.
const std::u16string& CoderDataReferenceAccess::ContainerIds::of(const CoderDataReference& reference) {
    CoderDataRefImpl& impl = reference.checked();
    // An id that the reference already keeps is returned without looking at the entry.
    if (!impl.containerId.empty()) return impl.containerId.text();
    const qe::zero::ModelElement held = element(reference);
    const void* model = held ? static_cast<const void*>(held->getModelImpl()) : nullptr;
    // The model's address is only compared, not followed. Entries without a model do not share an
    // id, because null is excluded.
    if (model != nullptr && model == m_model) {
        impl.containerId = m_id;
        return impl.containerId.text();
    }
    // May throw for a null or removed entry. Both remembered fields are set after it, so a failure
    // leaves the earlier model and id paired.
    const std::u16string id = impl.getContainerId();
    // Shared with the reference when it keeps what it answered.
    m_id = impl.containerId.text() == id ? impl.containerId : SharedText(id);
    m_model = model;
    return m_id.text();
}

// Returns the stored text so that the caller can go on using the name it has just moved in. The
// reference stays valid until the resolved name is set again.
const std::u16string& CoderDataReferenceAccess::setResolvedName(CoderDataReference& reference, std::u16string&& name) {
    CoderDataRefImpl& impl = reference.checked();
    impl.resolvedName = std::move(name);
    return impl.resolvedName;
}

// Hands out the handle as it is, even when the entry has been removed; callers test it themselves,
// as elementOf does.
qe::zero::ModelElement CoderDataReferenceAccess::element(const CoderDataReference& reference) {
    if (!reference.impl) return {};
    return static_cast<const CoderDataQE0RefImpl&>(*reference.impl).entry;
}

CoderDataReference::CoderDataReference() = default;
// Makes an implementation even for a null entry. Such a reference passes checked(), which is why
// isNull has to ask the implementation as well.
CoderDataReference::CoderDataReference(const velmark::data::CoderDataEntry& entry)
    : impl(std::make_shared<CoderDataQE0RefImpl>(entry)) {}
CoderDataReference::CoderDataReference(std::shared_ptr<CoderDataRefImpl> implementation)
    : impl(std::move(implementation)) {}
// Copies share one implementation, so a resolved name, resolve id or property set through one copy
// is seen through the others.
CoderDataReference::CoderDataReference(const CoderDataReference&) = default;
CoderDataReference::CoderDataReference(CoderDataReference&&) noexcept = default;
CoderDataReference& CoderDataReference::operator=(const CoderDataReference&) = default;
CoderDataReference& CoderDataReference::operator=(CoderDataReference&&) noexcept = default;
CoderDataReference::~CoderDataReference() = default;

const CoderDataRefImpl& CoderDataReference::view() const {
    static const CoderDataQE0RefImpl kNull{qe::zero::ModelElement()};
    if (impl) return *impl;
    return kNull;
}

CoderDataRefImpl& CoderDataReference::checked() const {
    if (!impl) refuseNull();
    return *impl;
}

boost::any CoderDataReference::getProperty(const std::string& name, krdiag::util::diagnostics& diag) const {
    return view().getProperty(name, diag);
}
std::string CoderDataReference::getStringProperty(const std::string& name, krdiag::util::diagnostics& diag) const {
    return view().getStringProperty(name, diag);
}
bool CoderDataReference::hasProperty(const std::string& name, krdiag::util::diagnostics&) const {
    return view().hasProperty(name);
}
// The diagnostics stay untouched; a failure comes as an exception, as with hasProperty.
void CoderDataReference::setProperty(const std::string& name, boost::any value, krdiag::util::diagnostics&) {
    checked().setProperty(name, value);
}
std::string CoderDataReference::getCoderDataReferenceClass() const { return view().getCoderDataReferenceClass(); }
std::string CoderDataReference::getPropertyTypeName(const std::string& name) const {
    return view().getPropertyTypeName(name);
}
bool CoderDataReference::isTypeUString(const std::string& name) const { return view().isTypeUString(name); }
bool CoderDataReference::isTypeStdString(const std::string& name) const { return view().isTypeStdString(name); }
bool CoderDataReference::isTypeEnumeration(const std::string& name) const { return view().isTypeEnumeration(name); }
bool CoderDataReference::isTypeUuid(const std::string& name) const { return view().isTypeUuid(name); }
bool CoderDataReference::isTypeBoolean(const std::string& name) const { return view().isTypeBoolean(name); }
bool CoderDataReference::isTypeSingleAssociation(const std::string& name) const {
    return view().isTypeSingleAssociation(name);
}
bool CoderDataReference::isTypeMultiAssociation(const std::string& name) const {
    return view().isTypeMultiAssociation(name);
}
bool CoderDataReference::isTypeDerived(const std::string& name) const { return view().isTypeDerived(name); }
bool CoderDataReference::isTypeReadOnly(const std::string& name) const { return view().isTypeReadOnly(name); }
// Covers both forms of null: no implementation, and an implementation built on a null entry.
bool CoderDataReference::isNull() const { return !impl || impl->isNull(); }
std::vector<std::string> CoderDataReference::getPropertyNames() const { return view().getPropertyNames(); }
std::vector<std::string> CoderDataReference::getPropertyNamesForClass(const std::string& qualifiedClassName) const {
    return view().getPropertyNamesForClass(qualifiedClassName);
}
bool CoderDataReference::isLegacy() const { return view().isLegacy(); }
std::u16string CoderDataReference::getUnresolvedName() const { return view().getUnresolvedName(); }
// Shown only when "displayname" is read; an empty name brings the stored one back.
void CoderDataReference::setResolvedName(const std::u16string& name) { checked().resolvedName = name; }
boost::any CoderDataReference::getCoderDataEntry() const { return view().getCoderDataEntry(); }
// Goes through checked() because finding the id also stores it; an empty reference therefore
// throws instead of giving an empty id.
std::u16string CoderDataReference::getContainerId() const { return checked().getContainerId(); }
void CoderDataReference::setResolveId(const std::u16string& id) {
    checked().resolveId = CoderDataReferenceAccess::storedResolveId(id);
}
// Gives the stored form, which lacks the first "!" of the id that was set. Reading an empty
// reference is allowed, while setting its id throws.
std::u16string CoderDataReference::getResolveId() const { return view().resolveId.text(); }

SharedText CoderDataReferenceAccess::storedResolveId(const std::u16string& id) {
    std::u16string stored = id;
    const std::size_t bang = stored.find(u'!');
    // Removes the first "!" only: "ab!cd" is stored as "abcd", and "a!b!c" as "ab!c".
    if (bang != std::u16string::npos) stored.erase(bang, 1);
    return SharedText(std::move(stored));
}

// Takes an id already in stored form and does not look for "!", so pass what storedResolveId
// returned. One stored id can thus be prepared once and given to many references.
void CoderDataReferenceAccess::setResolveId(CoderDataReference& reference, const SharedText& stored) {
    reference.checked().resolveId = stored;
}

}  // namespace velmark
