/*
 * Builds object arrays and reads or changes their payload, which holds either a slot per element
 * or one wrapped underlying array. The create functions hand out a raw pointer released from its
 * owner, so the caller must destroy the array. Arrays made under the heterogeneous class name
 * start unsettled and take their real class later, from the elements then stored. Readers answer
 * null for an array without an object payload, while the element setter throws.
 */
#include "ozal/ObjectManager.hpp"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "ClassTable.hpp"
#include "zy/ObjectElement.hpp"

namespace {

std::atomic<bool>& usingUSM() {
    static std::atomic<bool> flag{false};
    return flag;
}

// A 2 by 3 request resizes the payload to 6 slots. They stay null without a class or for a handle
// class; for a value class each slot gets its own createInstance result, so no two elements are
// made from a single call.
zy::ArrayPtr objectArray(std::size_t m, std::size_t n, ozal::ClassName className, const ozal::COSClass* cls) {
    zy::ObjectPayload payload;
    payload.className = className.text();
    payload.classTag = ozal::detail::classTagOf(cls);
    payload.heterogeneousUnsettled = className.text() == ozal::kHeterogeneousClass;
    payload.elements.resize(m * n);
    if (cls != nullptr && !cls->info().isHandle())
        for (auto& slot : payload.elements) slot = cls->createInstance();
    return zy::makeObjectArray({m, n}, std::move(payload));
}

}  // namespace

bool omIsOZAL(const zyArray_tag* array) noexcept { return zy::objectPayload(array) != nullptr; }

// The asObject test comes before the static cast, so an element of another kind comes back as null
// instead of being cast to a type it does not have. An index past the end also gives null.
ozal::ObjectRef omGetArrayElement(const zyArray_tag* array, std::size_t index) {
    const zy::ObjectPayload* payload = zy::objectPayload(array);
    if (payload == nullptr || index >= payload->elements.size()) return {};
    const zy::ObjectElementRef& element = payload->elements[index];
    return ozal::detail::asObject(element.get()) == nullptr ? nullptr
                                                            : std::static_pointer_cast<const ozal::Object>(element);
}

void omSetArrayElement(zyArray_tag* array, std::size_t index, ozal::ObjectRef object) {
    zy::ObjectPayload* payload = zy::objectPayload(array);
    if (payload == nullptr) throw std::invalid_argument("omSetArrayElement: not an object array");
    if (index >= payload->elements.size()) throw std::out_of_range("omSetArrayElement: index past the end");
    payload->elements[index] = std::move(object);
}

zyArray_tag* omCreateOZALEmpty(ozal::ClassName className) { return objectArray(0, 0, className, nullptr).release(); }

zyArray_tag* omCreateOZALMatrix(std::size_t m, std::size_t n, ozal::ClassName className) {
    // getClass gives null for an unknown name; the array is still made under that name, with null
    // slots.
    return objectArray(m, n, className, ozal::COSClass::getClass(className)).release();
}

zyArray_tag* omCreateOZALMatrix(std::size_t m, std::size_t n, const ozal::COSClass* cls) {
    if (cls == nullptr) throw std::invalid_argument("omCreateOZALMatrix: no class");
    return objectArray(m, n, cls->name(), cls).release();
}

void omSetClassOfHeterogeneousArray(zyArray_tag* array) {
    zy::ObjectPayload* payload = zy::objectPayload(array);
    if (payload == nullptr || !payload->heterogeneousUnsettled) return;
    // Cleared before the elements are looked at, so the class is settled at most once: an array
    // whose slots are all null keeps its class name, and a second call returns above.
    payload->heterogeneousUnsettled = false;
    std::vector<ozal::ClassName> classes;
    for (const auto& element : payload->elements)
        if (element) classes.push_back(ozal::ClassName::intern(element->className()));
    if (classes.empty()) return;
    // The first class of the first element's ancestry (itself, then up) that every element is of.
    const ozal::COSClass* first = ozal::COSClass::getClass(classes.front());
    const std::vector<ozal::ClassName> candidates =
        first == nullptr ? std::vector<ozal::ClassName>{classes.front()} : first->ancestry();
    // Candidates run from most to least specific, so the nearest shared class wins. With elements
    // of B and C that both derive from A, B's ancestry is B, A: B fails on C, then A fits both.
    // When no candidate fits, the class name and tag stay as they were.
    for (ozal::ClassName candidate : candidates) {
        bool common = true;
        for (ozal::ClassName c : classes) {
            const ozal::COSClass* cls = ozal::COSClass::getClass(c);
            // Equality is tested first, so a class the table does not know still matches itself.
            if (c == candidate || (cls != nullptr && cls->conformsTo(candidate))) continue;
            common = false;
            break;
        }
        if (common) {
            payload->className = candidate.text();
            payload->classTag = ozal::detail::classTagOf(ozal::COSClass::getClass(candidate));
            return;
        }
    }
}

zyArray_tag* omCreateBuiltinBasedArrayFromUnderlyingArray(ozal::ClassName className, zyArray_tag* underlying) {
    // Ownership is taken before anything can throw, so a failure further down frees the underlying
    // array.
    zy::ArrayPtr values(underlying);
    if (!values) throw std::invalid_argument("omCreateBuiltinBasedArrayFromUnderlyingArray: no array");
    const std::size_t count = zyGetNumberOfDimensions(values.get());
    // The dimensions are copied while `values` still owns the array; after the move into the
    // payload it would be null.
    std::vector<std::size_t> dims(zyGetDimensions(values.get()), zyGetDimensions(values.get()) + count);
    zy::ObjectPayload payload;
    payload.className = className.text();
    payload.underlying = std::move(values);
    return zy::makeObjectArray(std::move(dims), std::move(payload)).release();
}

zyArray_tag* omCreateBuiltinBasedArrayFromUnderlyingArray(const ozal::COSClass* cls, zyArray_tag* underlying) {
    if (cls == nullptr) {
        // This function owns `underlying` even when it fails, and nothing holds it yet, so it is
        // destroyed before the throw.
        zyDestroyArray(underlying);
        throw std::invalid_argument("omCreateBuiltinBasedArrayFromUnderlyingArray: no class");
    }
    zyArray_tag* array = omCreateBuiltinBasedArrayFromUnderlyingArray(cls->name(), underlying);
    zy::objectPayload(array)->classTag = ozal::detail::classTagOf(cls);
    return array;
}

const zyArray_tag* omGetUnderlyingArray(const zyArray_tag* array) noexcept {
    const zy::ObjectPayload* payload = zy::objectPayload(array);
    return payload == nullptr ? nullptr : payload->underlying.get();
}

std::size_t omGetNumberOfElementsInUnderlyingArray(const zyArray_tag* array) noexcept {
    return zyGetNumberOfElements(omGetUnderlyingArray(array));
}

zyArray_tag* omConstructObjectWithClient(ozal::Client& client, const ozal::COSClass* cls, int nIn,
                                         const zyArray_tag* const* ins) {
    // The sign is checked before the cast below, which would turn -1 into a huge count.
    if (cls == nullptr || nIn < 0) throw std::invalid_argument("omConstructObjectWithClient: no class");
    return client.constructFrom(cls->name().text(), static_cast<std::size_t>(nIn), ins).release();
}

bool omGetOzalUsingUSM() noexcept { return usingUSM().load(); }

namespace ozal {

// exchange sets the flag and yields its old value in one step, so nested scopes unwind correctly:
// the inner one saves true and restores true, the outer one restores false. The flag is shared by
// all threads.
ScopedUSM::ScopedUSM() noexcept : m_previous(usingUSM().exchange(true)) {}
ScopedUSM::~ScopedUSM() { usingUSM().store(m_previous); }

}  // namespace ozal
