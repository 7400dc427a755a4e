/*
 * Makes a coder data reference usable as an object of the ozal class system. The class description
 * registers a constructor and one MemberMethod per call; an invocation takes the handle from
 * element 0 of the first input, converts the other inputs by type, calls the member and converts
 * its result back. Handles enter the system through the BindingRegistry, keyed by their address,
 * either from the constructor or when a property value is itself a reference. The package
 * velmark.data has to be registered before the class can be added to it.
 */
#include "velmark/binding/CoderDataReferenceJI.hpp"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/any.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "HandWrappers.hpp"
#include "binding/common/Invokers.hpp"
#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Elements.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "zy/Text.hpp"

namespace velmark::data::ji {

namespace {

namespace f = ozal::factory;
namespace fi = ozal::factory::impl;
using JI = CoderDataReferenceJI;
// What an object of the class holds; the handle's own address is its identity.
using Native = std::shared_ptr<JI>;

ozal::ClassName className() {
    static const ozal::ClassName name = ozal::ClassName::intern(JI::kClassName);
    return name;
}

// The registry sees only an untyped address, and a base class may lie at another address than the
// whole object. Going through the same base each time gives one handle one identity.
const void* identityOf(const JI& handle) { return static_cast<const f::full::Wrappable*>(&handle); }

krdiag::util::diagnostics diagnostics() { return krdiag::util::diagnostics::getEmptyInstance(); }

// Does not return, so callers may use the reference straight after their null test.
[[noreturn]] void refuseNull() {
    foundation::core::except::throwMessage(CorvennaCoderApp::data::CoderDataEntryIsNull());
}

// The handle of one object; null when the object holds none of this class.
JI* handleOf(const ozal::ObjectRef& object) {
    const Native* native = object ? object->nativeAs<Native>(className()) : nullptr;
    return native == nullptr ? nullptr : native->get();
}

// The handle of element 0; null for an empty array or anything but an object of the class.
JI* selfOf(const zyArray_tag* array) {
    // The order matters: element 0 is read only once the array is known to exist, to be non-empty
    // and to hold objects.
    if (array == nullptr || zyIsEmpty(array) || !omIsOZAL(array)) return nullptr;
    return handleOf(omGetArrayElement(array, 0));
}

// The whole text, NULs included, as every getter of the class system gives it.
zy::ArrayPtr text(const std::string& value) { return f::Marshal<std::string>::toArray(value); }

// ---- the generic methods: a member function of the handle, its inputs read by type ----

template <class A>
struct In;
// Chosen by the exact parameter type of the member function. The general template has no
// definition, so a method with an unsupported input type does not compile. The string is returned
// by value; the temporary lives until the member call has finished, which keeps the reference
// parameter valid.
template <>
struct In<const std::string&> {
    static const char* word() noexcept { return "char"; }
    static std::string read(const zyArray_tag& array) { return f::Marshal<std::string>::fromArray(array); }
};
template <>
struct In<bool> {
    static const char* word() noexcept { return "logical scalar"; }
    static bool read(const zyArray_tag& array) { return f::Marshal<bool>::fromArray(array); }
};
template <>
struct In<const f::zyArrayProxy&> {
    static const char* word() noexcept { return "any"; }
    static f::zyArrayProxy read(const zyArray_tag& array) { return f::zyArrayProxy(array); }
};

template <class R>
struct Out;
// Has no write(), because call() stores nothing for a void method.
template <>
struct Out<void> {
    static std::string word() { return "void"; }
};
template <>
struct Out<bool> {
    static std::string word() { return "logical scalar"; }
    static zy::ArrayPtr write(bool value) { return f::Marshal<bool>::toArray(value); }
};
template <>
struct Out<std::string> {
    static std::string word() { return "char"; }
    static zy::ArrayPtr write(const std::string& value) { return text(value); }
};
template <>
struct Out<zy::ArrayPtr> {
    // The member has already built the array, so it is passed through unchanged.
    static std::string word() { return "any"; }
    static zy::ArrayPtr write(zy::ArrayPtr value) { return value; }
};
template <>
struct Out<velmark::data::CoderDataEntry> {
    // The name is composed at run time from the element class, which is why word() returns a
    // std::string in Out and not a literal as in In.
    static std::string word() { return qe::zero::ji::classNameOf<velmark::data::CoderDataEntry>().text(); }
    static zy::ArrayPtr write(const velmark::data::CoderDataEntry& entry) {
        return f::Marshal<velmark::data::CoderDataEntry>::toArray(entry);
    }
};

// An instance method with word 0 (neither static nor self-bound) that calls
// one member of self. Self is refused before any input is read.
template <class R, class... A>
class MemberMethod : public f::OzalMethod {
public:
    using Body = std::function<R(JI&, A...)>;
    MemberMethod(std::string name, Body body) : OzalMethod(std::move(name), 0, ""), m_body(std::move(body)) {
        // The signature names the handle's class first and then the inputs. For setProperty that
        // is the class, "char" and "any", with "void" as the result.
        setSignature(fi::Invoker::createSignature("", Out<R>::word(), {JI::kClassName, In<A>::word()...}));
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        // A call without inputs and one whose first input is no handle both end up as null and are
        // refused by the next line, before self is dereferenced.
        JI* self = nIn > 0 ? selfOf(ins[0]) : nullptr;
        fi::validateSelfPointer(self);
        call(*self, outs, ins, std::index_sequence_for<A...>{});
        if constexpr (!std::is_void_v<R>) {
            // One output has been written even if the caller asked for none, so the count is
            // raised to at least 1. This happens only after the member returned; if it throws,
            // nOut is untouched.
            if (nOut < 1) nOut = 1;
        }
    }

private:
    template <std::size_t... I>
    void call(JI& self, zy::ArrayPtr* outs, const zyArray_tag* const* ins, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            m_body(self, In<A>::read(inputAt(ins, I + 1))...);
        } else {
            outs[0] = Out<R>::write(m_body(self, In<A>::read(inputAt(ins, I + 1))...));
        }
    }
    Body m_body;
};

// Result and parameter types are deduced from the member pointer, so define() needs only a name
// and a pointer. Const and non-const members have different pointer types and therefore need an
// overload each.
template <class R, class... A>
std::unique_ptr<f::OzalMethod> member(std::string name, R (JI::*fn)(A...) const) {
    return std::make_unique<MemberMethod<R, A...>>(std::move(name),
                                                   [fn](JI& self, A... args) { return (self.*fn)(args...); });
}
template <class R, class... A>
std::unique_ptr<f::OzalMethod> member(std::string name, R (JI::*fn)(A...)) {
    return std::make_unique<MemberMethod<R, A...>>(std::move(name),
                                                   [fn](JI& self, A... args) { return (self.*fn)(args...); });
}

// The object already exists as element 0 of the first output; this attaches a new, empty handle to
// it.
void construct(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int, const zyArray_tag* const*) {
    const ozal::ObjectRef object = omGetArrayElement(outs[0].get(), 0);
    auto handle = std::make_shared<JI>();
    // Taken before the handle is moved away: within the call the order in which arguments are
    // evaluated is not fixed, so the pointer could already be empty there.
    const void* identity = identityOf(*handle);
    ozal::BindingRegistry::getInstance().announceForConstructor(identity, className(), object,
                                                                std::any(std::move(handle)));
    if (nOut < 1) nOut = 1;
}

// The references of every element of an array of handles, in element order.
std::vector<CoderDataReference> referencesOf(const zyArray_tag& array) {
    std::vector<CoderDataReference> references;
    const std::size_t count = zyGetNumberOfElements(&array);
    references.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const JI* handle = handleOf(omGetArrayElement(&array, i));
        // An element without a handle is refused, not skipped, so the result has as many
        // references as the array has elements.
        fi::validateSelfPointer(handle);
        references.push_back(handle->reference);
    }
    return references;
}

}  // namespace

// ---- the handle ----

CoderDataReferenceJI::~CoderDataReferenceJI() = default;

std::string CoderDataReferenceJI::getFullyQualifiedOzalTypeName() const { return kClassName; }

// Also true once the entry was removed: the handle then stands for nothing.
bool CoderDataReferenceJI::isEmpty() const {
    // The null test comes first, so the entry is only asked for when there is a reference. An
    // entry that converts to false counts as empty.
    return reference.isNull() || !boost::any_cast<velmark::data::CoderDataEntry>(reference.getCoderDataEntry());
}

std::string CoderDataReferenceJI::getCoderDataReferenceClass() const { return reference.getCoderDataReferenceClass(); }

bool CoderDataReferenceJI::hasProperty(const std::string& name) const {
    if (reference.isNull()) refuseNull();
    auto diag = diagnostics();
    return reference.hasProperty(name, diag);
}

std::string CoderDataReferenceJI::toString() const {
    if (reference.isNull()) refuseNull();
    auto diag = diagnostics();
    // Each property gives one line of a tab, the name, " : ", the value, a blank and a line feed,
    // in the order of getPropertyNames().
    std::string result;
    for (const std::string& name : reference.getPropertyNames()) {
        result += '\t';
        result += name;
        result += " : ";
        result += reference.getStringProperty(name, diag);
        result += " \n";
    }
    return result;
}

std::string CoderDataReferenceJI::getChecksum(bool trace) const {
    if (reference.isNull()) refuseNull();
    auto diag = diagnostics();
    // The checksum is computed on a local copy, so the handle's own reference is not what is
    // passed on from this const method.
    CoderDataReference entry = reference;
    return CoderDataCheckSum::getInstance().getCoderDataCheckSum(entry, diag, trace);
}

velmark::data::CoderDataEntry CoderDataReferenceJI::getCoderDataEntry() const {
    velmark::data::CoderDataEntry entry = boost::any_cast<velmark::data::CoderDataEntry>(reference.getCoderDataEntry());
    // A removed entry is given out as no object of the class system.
    if (!entry.isNull() && !entry) fi::raiseInvalidHandle();
    return entry;
}

// Unlike hasProperty and setProperty, a null reference gives empty text here and no error. The
// value is matched by its exact stored type; a pointer any_cast yields null on a mismatch, so the
// tests simply fall through to the next. A value of a type not listed, or none at all, also ends
// as empty text.
zy::ArrayPtr CoderDataReferenceJI::getProperty(const std::string& name) const {
    if (reference.isNull()) return text("");
    auto diag = diagnostics();
    const boost::any value = reference.getProperty(name, diag);
    if (const auto* u = boost::any_cast<std::u16string>(&value)) return text(fl::i18n::to_string(*u));
    if (const auto* s = boost::any_cast<std::string>(&value)) return text(*s);
    if (const auto* id = boost::any_cast<boost::uuids::uuid>(&value)) return text(boost::uuids::to_string(*id));
    if (const bool* b = boost::any_cast<bool>(&value)) return zy::adopt(zyCreateLogicalScalar(*b));
    // A single reference becomes a 1-by-1 object array, built by the same code as a list.
    if (const auto* one = boost::any_cast<CoderDataReference>(&value)) return toArray({*one});
    if (const auto* many = boost::any_cast<std::vector<CoderDataReference>>(&value)) return toArray(*many);
    // Integers are given out as doubles, which hold each 32-bit and 16-bit value exactly.
    if (const auto* n32 = boost::any_cast<std::uint32_t>(&value)) return zy::adopt(zyCreateDoubleScalar(*n32));
    if (const auto* n16 = boost::any_cast<std::uint16_t>(&value)) return zy::adopt(zyCreateDoubleScalar(*n16));
    // A double is exact for integers up to 2^53; larger 64-bit values may be rounded.
    if (const auto* n64 = boost::any_cast<std::uint64_t>(&value))
        return zy::adopt(zyCreateDoubleScalar(static_cast<double>(*n64)));
    return text("");
}

// Picks the C++ type from the class of the array, packs the value into a boost::any and leaves the
// check against the property to the reference. The handle's reference is touched only after the
// conversion succeeded.
void CoderDataReferenceJI::setProperty(const std::string& name, const ozal::factory::zyArrayProxy& value) {
    if (reference.isNull()) refuseNull();
    const zyArray_tag& array = value.get();
    boost::any converted;
    switch (zyGetClassID(&array)) {
        case zy::ClassId::Char: converted = f::Marshal<std::string>::fromArray(array); break;
        case zy::ClassId::Logical: converted = f::Marshal<bool>::fromArray(array); break;
        case zy::ClassId::Double: {
            // An array that is not a single number gives no value here and is reported as invalid.
            const std::optional<double> number = zy::scalarDouble(array);
            if (!number) qe::zero::reportException<qe0::messages::InvalidValue>();
            converted = *number;
            break;
        }
        default:
            if (omIsOZAL(&array) && zyIsClass(&array, getFullyQualifiedOzalTypeName().c_str())) {
                std::vector<CoderDataReference> references = referencesOf(array);
                // One handle is passed as a single reference; any other number, zero included,
                // goes on as a vector.
                if (references.size() == 1) converted = std::move(references.front());
                else converted = std::move(references);
                break;
            }
            // Ends in an exception on each path, so an unconverted, empty value never reaches the
            // setProperty call below.
            refuseKind(name);
    }
    auto diag = diagnostics();
    reference.setProperty(name, std::move(converted), diag);
}

// Decides which error a value of unsupported class gets: an incompatible-type error naming the
// property's type if the schema knows the name, otherwise whatever the reference itself raises.
void CoderDataReferenceJI::refuseKind(const std::string& name) {
    // The entry reference writes "DisplayName" as the entry's "Name".
    const std::string written = boost::algorithm::iequals(name, "displayname") ? std::string("Name") : name;
    const velmark::data::CoderDataEntry entry = getCoderDataEntry();
    // For "uuid", in any letter case, the schema is not consulted and the property stays null, so
    // the reference's own refusal applies.
    const qe::zero::meta::Property property = boost::algorithm::iequals(name, "uuid")
                                                  ? qe::zero::meta::Property()
                                                  : entry->getMetaClass()->getProperty(fl::i18n::to_ustring(written));
    if (property)
        qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(property->getType()->getQualifiedName());
    // A name without a schema property: the entry reference's own refusal.
    auto diag = diagnostics();
    reference.setProperty(name, boost::any(), diag);
    // Reached only if the reference took the empty value without an exception; it keeps this
    // function from returning normally.
    throw std::logic_error("setProperty accepted a value of no kind");
}

// Builds an n-by-1 object array in the order of the list; an empty list gives a 0-by-1 array. Each
// reference gets a new handle of its own, even if the same reference occurs twice.
zy::ArrayPtr CoderDataReferenceJI::toArray(const std::vector<CoderDataReference>& references) {
    zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(references.size(), 1, className()));
    auto& registry = ozal::BindingRegistry::getInstance();
    for (std::size_t i = 0; i < references.size(); ++i) {
        auto handle = std::make_shared<JI>(references[i]);
        bool isNew = false;
        // Read before the std::move in the next line, for the same reason as in construct().
        const void* identity = identityOf(*handle);
        omSetArrayElement(array.get(), i, registry.announce(identity, className(), std::any(std::move(handle)), isNew));
    }
    return array;
}

std::vector<CoderDataReferenceJI> CoderDataReferenceJI::convertToJIList(
    const std::vector<velmark::CoderDataReference>& references) {
    return std::vector<CoderDataReferenceJI>(references.begin(), references.end());
}

CoderDataReferenceJIClass& CoderDataReferenceJI::getOzalClass() {
    // Lives for the process: held by the package once added there (the class
    // table is never destroyed), and here until then.
    static CoderDataReferenceJIClass* const description = new CoderDataReferenceJIClass();
    return *description;
}

// ---- the class ----

void CoderDataReferenceJIClass::define(ozal::ClassBuilder& builder, ozal::Client&) {
    // Run before the constructor and methods below are created and their signatures set.
    f::detail::initStringDataTypes();
    auto ctor = std::make_unique<fi::OzalConstructor>(builder.className(), 0, "", &construct);
    ctor->setSignature(fi::Invoker::createSignature("", JI::kClassName, {}));
    builder.addMethod(std::move(ctor));
    builder.addMethod(member("isEmpty", &JI::isEmpty));
    builder.addMethod(member("hasProperty", &JI::hasProperty));
    // The name in the class system differs from the C++ one here: getClass calls
    // getCoderDataReferenceClass. Inputs and result are converted according to the member's own
    // signature.
    builder.addMethod(member("getClass", &JI::getCoderDataReferenceClass));
    builder.addMethod(member("getCoderDataEntry", &JI::getCoderDataEntry));
    builder.addMethod(member("getProperty", &JI::getProperty));
    builder.addMethod(member("setProperty", &JI::setProperty));
    builder.addMethod(member("toString", &JI::toString));
    builder.addMethod(member("getChecksum", &JI::getChecksum));
}

// Adds the class to its package once; later calls return at the flag.
void initHandWrappers_velmark_data() {
    static bool registered = false;  // QLInitialize_velmark_data serialises the registrations
    if (registered) return;
    ozal::COSPackage* package = ozal::COSPackage::getPackage(ozal::ClassName::intern("velmark.data"));
    // Tested before the unique_ptr takes over the description, so this exception cannot delete the
    // object getOzalClass() still points to.
    if (package == nullptr) throw std::logic_error("the package velmark.data is not registered");
    std::unique_ptr<ozal::COSClassInfo> description(&CoderDataReferenceJI::getOzalClass());
    try {
        package->addClass(std::move(description), 2);
    } catch (...) {
        // A refused add leaves the description with us: kept for the next try.
        static_cast<void>(description.release());
        throw;
    }
    // Set only after addClass succeeded, so a call that failed can be repeated.
    registered = true;
}

}  // namespace velmark::data::ji
