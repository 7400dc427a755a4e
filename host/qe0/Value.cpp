// Typed values of reflection.

#include "qe0/Value.hpp"

#include <boost/functional/hash.hpp>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero {

namespace msg = ::qe0::messages;

namespace {
// Lists the kinds whose meta type can be looked up from the kind alone; getType and refuseKind
// both depend on it. A primitive kind left out here would make getType return an empty type for
// values built by createPrimitiveValue.
bool isPrimitiveKind(ValueKind k) {
    switch (k) {
        case ValueKind::String16:
        case ValueKind::String8:
        case ValueKind::Boolean:
        case ValueKind::Int32:
        case ValueKind::UInt32:
        case ValueKind::UInt16:
        case ValueKind::UInt64:
        case ValueKind::Uuid: return true;
        default: return false;
    }
}
}  // namespace

// The payload's decayed type picks the variant alternative explicitly, so no implicit conversion
// can choose another one. A bool stays a bool and a std::uint16_t stays 16 bits wide.
template <class T>
Value::Value(ValueKind kind, std::uint32_t flags, meta::Type type, T&& payload)
    : m_kind(kind),
      m_flags(flags),
      m_type(std::move(type)),
      m_payload(std::in_place_type<std::decay_t<T>>, std::forward<T>(payload)) {}

// The payload starts as monostate and is filled in the body, because a Datatype holds a raw owning
// pointer. Copying that pointer would make two values destroy the same content, so it is cloned
// through its ops; null content stays null.
Value::Value(const Value& other) : m_kind(other.m_kind), m_flags(other.m_flags), m_type(other.m_type) {
    if (const auto* d = std::get_if<Datatype>(&other.m_payload)) {
        m_payload = Datatype{d->ops, d->content ? d->ops->clone(d->content) : nullptr};
    } else {
        m_payload = other.m_payload;
    }
}

Value::Value(Value&& other) noexcept
    : m_kind(other.m_kind),
      m_flags(other.m_flags),
      m_type(std::move(other.m_type)),
      m_payload(std::move(other.m_payload)) {
    // Moving a Datatype just copies its raw pointer, so the source must drop its payload here
    // without destroying it. Otherwise both destructors would destroy the same content.
    other.m_payload = std::monostate{};
    other.m_kind = ValueKind::Empty;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is made before this value is touched, so if cloning throws, the old content is
        // still intact.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Frees the content held so far; overwriting the payload first would lose the last pointer
        // to it.
        releaseDatatype();
        m_kind = other.m_kind;
        m_flags = other.m_flags;
        m_type = std::move(other.m_type);
        m_payload = std::move(other.m_payload);
        other.m_payload = std::monostate{};
        other.m_kind = ValueKind::Empty;
    }
    return *this;
}

Value::~Value() { releaseDatatype(); }

// Nulling the pointer makes a second call harmless. The payload stays a Datatype with null
// content, which hasPayload counts as empty.
void Value::releaseDatatype() noexcept {
    if (auto* d = std::get_if<Datatype>(&m_payload)) {
        if (d->content) d->ops->destroy(d->content);
        d->content = nullptr;
    }
}

Value Value::createPrimitiveValue(std::u16string v) {
    return Value(ValueKind::String16, VALUE_SINGLE, {}, std::move(v));
}
Value Value::createPrimitiveValue(std::string v) { return Value(ValueKind::String8, VALUE_SINGLE, {}, std::move(v)); }
Value Value::createPrimitiveValue(bool v) { return Value(ValueKind::Boolean, VALUE_SINGLE, {}, v); }
Value Value::createPrimitiveValue(std::int32_t v) { return Value(ValueKind::Int32, VALUE_SINGLE, {}, v); }
Value Value::createPrimitiveValue(std::uint32_t v) { return Value(ValueKind::UInt32, VALUE_SINGLE, {}, v); }
Value Value::createPrimitiveValue(std::uint16_t v) { return Value(ValueKind::UInt16, VALUE_SINGLE, {}, v); }
Value Value::createPrimitiveValue(std::uint64_t v) { return Value(ValueKind::UInt64, VALUE_SINGLE, {}, v); }
Value Value::createPrimitiveValue(const boost::uuids::uuid& v) { return Value(ValueKind::Uuid, VALUE_SINGLE, {}, v); }

Value Value::createElementValue(const ModelElement& element) {
    // A null element has no meta class to ask, so the general ModelElement class stands in and the
    // overload below turns it into an empty element value.
    meta::Class type = element.isNull() ? ModelElement::metaClass() : element->getMetaClass();
    return createElementValue(element, type);
}

Value Value::createElementValue(const ModelElement& element, const meta::Class& type) {
    if (element.isNull()) return createEmptyElementValue(type);
    return Value(ValueKind::Element, VALUE_SINGLE, type, element);
}

Value Value::createEmptyElementValue(const meta::Class& type) {
    return Value(ValueKind::Element, VALUE_SINGLE, type, std::monostate{});
}

// The type's empty value supplies the kind, then the flags are replaced to match the property.
// Keyed matters just for many-valued properties: many and keyed gives VALUE_KEYED, many alone
// VALUE_MANY, anything else VALUE_SINGLE.
Value Value::createEmptyValue(const meta::Property& property) {
    if (!property) return Value();
    Value v = createEmptyValue(property->getType());
    v.m_flags = property->isMany() ? (property->isKeyed() ? VALUE_KEYED : VALUE_MANY) : VALUE_SINGLE;
    return v;
}

// The value keeps its type and kind although it has no payload, so it still tells what it would
// hold. Without a type the kind is Empty.
Value Value::createEmptyValue(const meta::Type& type) {
    ValueKind kind = ValueKind::Empty;
    if (type) {
        switch (type->getKind()) {
            case meta::TypeKind::Class: kind = ValueKind::Element; break;
            case meta::TypeKind::Enumeration: kind = ValueKind::Enum; break;
            case meta::TypeKind::DataType: kind = ValueKind::DataType; break;
            case meta::TypeKind::Primitive: kind = meta::PrimitiveType::cast(type)->getValueKind(); break;
        }
    }
    return Value(kind, VALUE_SINGLE, type, std::monostate{});
}

Value Value::createEnumValue(const meta::EnumLiteral& literal) {
    if (!literal) return Value();
    return Value(ValueKind::Enum, VALUE_SINGLE, literal->getParentEnum(), literal->getValue());
}

Value Value::createEnumValue(const meta::Enum& type, std::int32_t value) {
    return Value(ValueKind::Enum, VALUE_SINGLE, type, value);
}

// Takes ownership of content, which the destructor later releases through ops. The address of ops
// is stored, so the table must outlive this value and its copies.
Value Value::makeDatatype(const meta::DataType& type, const DatatypeOps& ops, void* content) {
    return Value(ValueKind::DataType, VALUE_SINGLE, type, Datatype{&ops, content});
}

// Refers to the live collection by pointer instead of copying its items. Two such values are
// therefore equal when they point at the same collection, whatever it contains.
Value Value::createCollectionValue(AbstractOwnedCollection& collection) {
    meta::Type t = collection.getProperty() ? collection.getProperty()->getType() : meta::Type();
    std::uint32_t flags = collection.isMapInterface() ? VALUE_KEYED : VALUE_MANY;
    return Value(ValueKind::Collection, flags, t, CollectionRef{&collection, collection.getOwner()});
}

Value Value::createSequenceValue(std::vector<Value> values, const meta::Type& elementType) {
    return Value(ValueKind::Sequence, VALUE_MANY, elementType, std::move(values));
}

Value Value::createSetValue(std::vector<Value> values, const meta::Type& elementType) {
    return Value(ValueKind::Set, VALUE_MANY, elementType, std::move(values));
}

// Three states count as empty: monostate, a Datatype with null content and a null element. Zero,
// false, an empty string and an empty list of values all count as a payload.
bool Value::hasPayload() const noexcept {
    if (std::holds_alternative<std::monostate>(m_payload)) return false;
    if (const auto* d = std::get_if<Datatype>(&m_payload)) return d->content != nullptr;
    if (const auto* e = std::get_if<ModelElement>(&m_payload)) return !e->isNull();
    return true;
}

meta::Type Value::getType() const {
    if (m_type) return m_type;
    // The primitive factories store no type, so it is looked up by kind when asked for.
    if (isPrimitiveKind(m_kind)) return meta::MetaRegistry::getInstance().getPrimitiveType(m_kind);
    return m_type;
}

bool Value::elementConforms(const meta::Class& type) const {
    const auto* e = std::get_if<ModelElement>(&m_payload);
    return e && elementConformsTo(*e, type);
}

// An empty value fits every type, and a missing type accepts every value. A Sequence or Set is
// refused here for a primitive type, even if its items would fit; checkCompatible looks inside
// instead.
bool Value::isCompatible(const meta::Type& type) const noexcept {
    if (!hasPayload() || !type) return true;
    switch (type->getKind()) {
        case meta::TypeKind::Primitive: {
            // Only primitive types report this kind, so no checked cast (and
            // no counted handle) is needed on this path of every write.
            const ValueKind want = static_cast<const meta::PrimitiveType::Impl*>(type.impl())->getValueKind();
            // An enum value may go where an Int32 is wanted, since both store a std::int32_t. The
            // reverse does not hold: an Int32 value of 3 is refused for an enumeration.
            return m_kind == want || (want == ValueKind::Int32 && m_kind == ValueKind::Enum);
        }
        // An enum value created without a type fits any enumeration; one with a type must match
        // exactly.
        case meta::TypeKind::Enumeration: return m_kind == ValueKind::Enum && (!m_type || m_type == type);
        case meta::TypeKind::DataType: return m_kind == ValueKind::DataType && (!m_type || m_type == type);
        case meta::TypeKind::Class:
            if (m_kind == ValueKind::Element) return elementConforms(meta::Class::cast(type));
            if (m_kind == ValueKind::Collection || m_kind == ValueKind::Sequence || m_kind == ValueKind::Set)
                return true;  // many-valued: the items are checked one by one
            return false;
    }
    return false;
}

// Checks the items of a Sequence or Set recursively, so nested lists are covered and an empty list
// passes. The first item that does not fit is reported.
void Value::checkCompatible(const meta::Type& type) const {
    if (m_kind == ValueKind::Sequence || m_kind == ValueKind::Set) {
        for (const Value& v : std::get<std::vector<Value>>(m_payload)) v.checkCompatible(type);
        return;
    }
    if (!isCompatible(type)) refuse(type);
}

// Callers count on this not returning: datatypeContent, for one, dereferences its pointer right
// after the check. A missing type is reported with an empty name.
void Value::refuse(const meta::Type& wanted) const {
    reportException<msg::CannotCastIncompatibleTypes>(wanted ? wanted->getQualifiedName() : std::string());
}

// Finds a type to name in the error. Kinds other than the primitives and Element, such as Enum,
// have none to look up and are reported without a name.
void Value::refuseKind(ValueKind wanted) const {
    meta::Type t;
    if (isPrimitiveKind(wanted)) t = meta::MetaRegistry::getInstance().getPrimitiveType(wanted);
    else if (wanted == ValueKind::Element) t = ModelElement::metaClass();
    refuse(t);
}

// An empty value reads as empty text, while a payload of another kind is refused. The static
// string keeps the returned reference valid in the empty case; otherwise it points into this value
// and lasts until the payload changes.
const std::u16string& Value::getText16() const {
    static const std::u16string kEmpty;
    if (const auto* text = std::get_if<std::u16string>(&m_payload)) return *text;
    if (hasPayload()) refuseKind(ValueKind::String16);
    return kEmpty;
}

const std::string& Value::getText8() const {
    static const std::string kEmpty;
    if (const auto* text = std::get_if<std::string>(&m_payload)) return *text;
    if (hasPayload()) refuseKind(ValueKind::String8);
    return kEmpty;
}

std::int32_t Value::getEnumValue() const {
    if (!hasPayload()) return 0;
    // Both accepted kinds keep a std::int32_t, so the std::get below finds its alternative. Other
    // kinds are refused first.
    if (m_kind != ValueKind::Enum && m_kind != ValueKind::Int32) refuseKind(ValueKind::Enum);
    return std::get<std::int32_t>(m_payload);
}

// Unlike the text getters, this does not refuse other kinds; they give a null element, just as an
// empty value does.
ModelElement Value::getElement() const {
    if (const auto* e = std::get_if<ModelElement>(&m_payload)) return *e;
    return {};
}

AbstractOwnedCollection* Value::getCollection() const noexcept {
    if (const auto* c = std::get_if<CollectionRef>(&m_payload)) return c->collection;
    return nullptr;
}

// Covers Sequence and Set. A Collection value gives an empty list here and has to be read through
// getCollection.
const std::vector<Value>& Value::getValues() const {
    static const std::vector<Value> kNone;
    if (const auto* v = std::get_if<std::vector<Value>>(&m_payload)) return *v;
    return kNone;
}

const void* Value::datatypeContent(const DatatypeOps& ops) const {
    const auto* d = std::get_if<Datatype>(&m_payload);
    // Matches by type tag rather than by the address of the ops table, and must pass before the
    // caller casts the untyped pointer.
    if (!d || !d->content || d->ops->typeTag != ops.typeTag) refuse(m_type);
    return d->content;
}

// Kinds must match, so Int32 5 and Enum 5 differ. Two empty values of one kind are equal even if
// their types differ, because the type is not compared at all.
bool Value::operator==(const Value& other) const {
    if (m_kind != other.m_kind) return false;
    if (hasPayload() != other.hasPayload()) return false;
    if (!hasPayload()) return true;
    // Clones live at different addresses, so content is compared through the ops, and only once
    // the tags agree.
    if (const auto* d = std::get_if<Datatype>(&m_payload)) {
        const auto* o = std::get_if<Datatype>(&other.m_payload);
        return o && d->ops->typeTag == o->ops->typeTag && d->ops->equal(d->content, o->content);
    }
    if (const auto* c = std::get_if<CollectionRef>(&m_payload)) {
        const auto* o = std::get_if<CollectionRef>(&other.m_payload);
        return o && c->collection == o->collection;
    }
    return m_payload == other.m_payload;
}

// Must stay in step with operator==: the kind is the seed, an empty value hashes to its kind
// alone, and type and flags are left out because equality ignores them. Mixing in the type would
// give equal values different hashes.
std::size_t Value::hash() const {
    std::size_t h = static_cast<std::size_t>(m_kind);
    if (!hasPayload()) return h;
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Datatype>) {
                boost::hash_combine(h, p.ops->hash(p.content));
            } else if constexpr (std::is_same_v<P, ModelElement>) {
                boost::hash_combine(h, static_cast<const void*>(p.impl()));
            } else if constexpr (std::is_same_v<P, CollectionRef>) {
                boost::hash_combine(h, static_cast<const void*>(p.collection));
            } else if constexpr (std::is_same_v<P, std::vector<Value>>) {
                // Each item's hash is combined in turn, so the result depends on the order of the
                // items.
                for (const Value& v : p) boost::hash_combine(h, v.hash());
            } else if constexpr (std::is_same_v<P, boost::uuids::uuid>) {
                boost::hash_combine(h, boost::hash<boost::uuids::uuid>()(p));
            } else if constexpr (!std::is_same_v<P, std::monostate>) {
                boost::hash_combine(h, std::hash<P>()(p));
            }
        },
        m_payload);
    return h;
}

}  // namespace qe::zero
