/*
 * Builds, copies, inspects and destroys arrays, each a header of dimensions plus a payload variant
 * whose active alternative decides the class. New arrays get their header block from the class's
 * own operator new, which first reuses blocks kept from arrays freed on the same thread. Functions
 * that read or make integers share one exactness test, so a value that does not fit gives nullopt
 * or null instead of being rounded. The zy* functions at the end return raw pointers that the
 * caller owns and releases with zyDestroyArray, while the makers in zy hand out an ArrayPtr.
 */
#include "zy/Array.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ArrayData.hpp"

namespace zy {

void Destroy::operator()(zyArray_tag* array) const noexcept { zyDestroyArray(array); }

namespace {

// The freed blocks a thread keeps: a list threaded through the blocks
// themselves. Plain data, so that arrays freed while the thread or the
// program ends (after the drain) still find it and go to the heap.
struct FreeBlock {
    // Written over the start of a block whose array is already destroyed, so it must be read
    // before the block is reused or released.
    FreeBlock* next;
};
struct FreeBlocks {
    FreeBlock* first = nullptr;
    unsigned count = 0;
    bool draining = false;  // the thread's drain is set up
    bool drained = false;
};
// Limit per thread: with 32 blocks in the list, the next one freed goes to the heap.
constexpr unsigned kKeptBlocks = 32;
// Initial-exec: read at a fixed offset, without a call into the loader.
[[gnu::tls_model("initial-exec")]] thread_local constinit FreeBlocks t_free;

// Gives the kept blocks back when the thread ends; made on the first block kept.
struct DrainAtThreadEnd {
    ~DrainAtThreadEnd() {
        FreeBlocks& free = t_free;
        // Set before the list is emptied and never reset, so keepBlock refuses whatever this
        // thread frees later; nothing would release a block kept after this point.
        free.drained = true;
        while (FreeBlock* block = free.first) {
            // The link lies inside the block, so the head moves on before the block is deleted.
            free.first = block->next;
            ::operator delete(block);
        }
        free.count = 0;
    }
};

// Sanitizers see each array's own allocation: a use after free stays visible.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

// Hands out the block freed last, or null when the caller must allocate. It needs no test of
// `drained`, because the drain leaves the list empty and nothing is added afterwards.
void* takeKeptBlock() noexcept {
    FreeBlocks& free = t_free;
    FreeBlock* block = free.first;
    if (!kKeepBlocks || block == nullptr) return nullptr;
    free.first = block->next;
    --free.count;
    return block;
}

// Whether the block was kept (else the caller frees it).
bool keepBlock(void* block) noexcept {
    FreeBlocks& free = t_free;
    if (!kKeepBlocks || free.drained || free.count == kKeptBlocks) return false;
    if (!free.draining) {
        // Constructed when control first passes here, which registers its destructor for the end
        // of this thread; a thread that never keeps a block registers none. The flag lets later
        // calls skip the declaration.
        thread_local DrainAtThreadEnd drain;
        (void)drain;
        free.draining = true;
    }
    // The old head is copied into the new node before the assignment replaces it.
    free.first = new (block) FreeBlock{free.first};
    ++free.count;
    return true;
}

}  // namespace

namespace detail {

// Pads to two dimensions and drops trailing ones beyond the second: {5} becomes {5, 1}, {2, 3, 1,
// 1} becomes {2, 3}, and {2, 1, 3} stays as it is.
std::vector<std::size_t> normalDims(std::vector<std::size_t> dims) {
    while (dims.size() < 2) dims.push_back(1);
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    return dims;
}

// Applies the trailing-ones rule of normalDims without changing the caller's array: {2, 3, 1} is
// cut to two entries and goes to m_two, while {2, 1, 3} goes whole to m_more. With fewer than two
// entries, the missing places in m_two keep the values they had.
void Dims::assign(const std::size_t* dims, std::size_t count) {
    while (count > 2 && dims[count - 1] == 1) --count;
    if (count > 2) {
        m_more.assign(dims, dims + count);
        return;
    }
    if (count > 0) m_two[0] = dims[0];
    if (count > 1) m_two[1] = dims[1];
}

namespace {
template <class Range>
std::size_t product(const Range& dims) noexcept {
    // Starting at 1 gives an empty list the count 1, and a single zero dimension makes the whole
    // count 0.
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    return n;
}
}  // namespace

std::size_t elementCount(const std::vector<std::size_t>& dims) noexcept { return product(dims); }
std::size_t elementCount(const Dims& dims) noexcept { return product(dims); }

zyArray_tag* make(Dims dims, Payload payload) { return new zyArray_tag{std::move(dims), std::move(payload)}; }

zyArray_tag* makeText(std::u16string&& text) {
    // Read before the move, which may leave `text` empty. Empty text gives a 1x0 array.
    const std::size_t n = text.size();
    // Built in place: the text is moved once, into the new array.
    return new zyArray_tag{Dims{1, n}, Payload(std::in_place_type<std::u16string>, std::move(text))};
}

}  // namespace detail

namespace {

// The payload of an m x n array of zeros of a numeric, logical or char class.
std::optional<detail::Payload> zeros(ClassId classId, std::size_t n) {
    switch (classId) {
        case ClassId::Char: return detail::Payload(std::u16string(n, u'\0'));
        case ClassId::Logical: return detail::Payload(std::vector<bool>(n, false));
        case ClassId::Double: return detail::Payload(std::vector<double>(n, 0.0));
        case ClassId::Single: return detail::Payload(std::vector<float>(n, 0.0f));
        case ClassId::Int32: return detail::Payload(std::vector<std::int32_t>(n, 0));
        case ClassId::UInt32: return detail::Payload(std::vector<std::uint32_t>(n, 0));
        // Cells, structures and objects have no zero value here; zyCreateNumericMatrix turns this
        // into null.
        default: return std::nullopt;
    }
}

// The single value of a 1x1 numeric or logical array, as a double (exact for
// every stored kind); nullopt for anything else.
std::optional<double> soleNumber(const zyArray_tag& a) noexcept {
    // Tested first so that front() below has an element to read.
    if (detail::elementCount(a.dims) != 1) return std::nullopt;
    return std::visit(
        [](const auto& p) -> std::optional<double> {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, std::vector<bool>> || std::is_same_v<P, std::vector<double>> ||
                          std::is_same_v<P, std::vector<float>> || std::is_same_v<P, std::vector<std::int32_t>> ||
                          std::is_same_v<P, std::vector<std::uint32_t>>) {
                return static_cast<double>(p.front());
            } else {
                // Reached by text too: a 1x1 char array is not read as its character code.
                return std::nullopt;
            }
        },
        a.payload);
}

// `v` as an Int when it is integral and in range.
template <class Int>
std::optional<Int> exactly(double v) noexcept {
    // The finite test is needed besides trunc, since infinity equals its own truncation. 3.5 is
    // refused here.
    if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
    // Checked before the cast, because converting an out-of-range double to an integer is
    // undefined. Both limits of a 32-bit type are exact as doubles, so for int32 2147483647.0
    // passes and 2147483648.0 does not.
    if (v < static_cast<double>(std::numeric_limits<Int>::min()) ||
        v > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(v);
}

template <class Int>
std::optional<Int> integral(const zyArray_tag& a) noexcept {
    const std::optional<double> v = soleNumber(a);
    return v ? exactly<Int>(*v) : std::nullopt;
}

template <class Int>
zyArray_tag* integerScalar(double value) {
    const std::optional<Int> v = exactly<Int>(value);
    return v ? detail::make({1, 1}, std::vector<Int>{*v}) : nullptr;
}

// Copies each array deeply and keeps positions: a null slot stays null, because zyDuplicateArray
// gives null for null.
void duplicateInto(std::vector<ArrayPtr>& to, const std::vector<ArrayPtr>& from) {
    to.reserve(from.size());
    for (const ArrayPtr& a : from) to.push_back(ArrayPtr(zyDuplicateArray(a.get())));
}

}  // namespace

std::string_view className(const zyArray_tag& array) noexcept {
    switch (zyGetClassID(&array)) {
        case ClassId::Cell: return "cell";
        case ClassId::Struct: return "struct";
        case ClassId::Logical: return "logical";
        case ClassId::Char: return "char";
        case ClassId::Double: return "double";
        case ClassId::Single: return "single";
        case ClassId::Int32: return "int32";
        case ClassId::UInt32: return "uint32";
        case ClassId::Object: return std::get<ObjectPayload>(array.payload).className;
        case ClassId::Unknown: break;
    }
    // Only satisfies the Unknown enumerator: zyGetClassID gives that for a null pointer, and a
    // reference has an address.
    return {};
}

// Accepts every numeric kind, not just logical: an int32 1 gives true, while 2 or NaN gives
// nullopt.
std::optional<bool> scalarBool(const zyArray_tag& array) noexcept {
    const std::optional<double> v = soleNumber(array);
    if (!v || (*v != 0.0 && *v != 1.0)) return std::nullopt;
    return *v == 1.0;
}

// The stored kind does not matter, only the value: a double 3.0 gives 3 and a logical true gives
// 1, but 2.5 gives nullopt.
std::optional<std::int32_t> scalarInt32(const zyArray_tag& array) noexcept { return integral<std::int32_t>(array); }

std::optional<std::uint32_t> scalarUInt32(const zyArray_tag& array) noexcept { return integral<std::uint32_t>(array); }

std::optional<double> scalarDouble(const zyArray_tag& array) noexcept { return soleNumber(array); }

ArrayPtr makeObjectArray(std::vector<std::size_t> dims, ObjectPayload payload) {
    const std::size_t n = detail::elementCount(detail::normalDims(dims));
    // Two forms are accepted. A 1x3 array has either three slots, or no slots and an underlying
    // array of three elements, as enumeration objects on int32 numbers do. An array of no elements
    // passes with neither.
    const bool bySlots = payload.elements.size() == n;
    const bool byUnderlying =
        payload.elements.empty() && payload.underlying && zyGetNumberOfElements(payload.underlying.get()) == n;
    if (!bySlots && !byUnderlying)
        throw std::invalid_argument("an object array needs one slot per element or an underlying array as large");
    return ArrayPtr(detail::make(std::move(dims), std::move(payload)));
}

// The pointer leads into the array itself, so it is valid only while the array lives; null for a
// null array or another class.
ObjectPayload* objectPayload(zyArray_tag* array) noexcept {
    return array ? std::get_if<ObjectPayload>(&array->payload) : nullptr;
}

const ObjectPayload* objectPayload(const zyArray_tag* array) noexcept {
    return array ? std::get_if<ObjectPayload>(&array->payload) : nullptr;
}

}  // namespace zy

using zy::ClassId;

zyArray_tag* zyCreateNumericMatrix(std::size_t m, std::size_t n, ClassId classId) {
    std::optional<zy::detail::Payload> payload = zy::zeros(classId, m * n);
    return payload ? zy::detail::make({m, n}, std::move(*payload)) : nullptr;
}

// Takes fewer classes than zyCreateNumericMatrix: Logical and Char give null here.
zyArray_tag* zyCreateNumericScalar(ClassId classId, double value) {
    switch (classId) {
        case ClassId::Double: return zy::detail::make({1, 1}, std::vector<double>{value});
        case ClassId::Single: {
            const auto f = static_cast<float>(value);
            // The value must survive the round trip through float: 0.5 does, 0.1 does not and
            // gives null. NaN is let through separately because it never compares equal to itself.
            if (static_cast<double>(f) != value && !std::isnan(value)) return nullptr;
            return zy::detail::make({1, 1}, std::vector<float>{f});
        }
        case ClassId::Int32: return zy::integerScalar<std::int32_t>(value);
        case ClassId::UInt32: return zy::integerScalar<std::uint32_t>(value);
        default: return nullptr;
    }
}

zyArray_tag* zyCreateDoubleScalar(double value) { return zy::detail::make({1, 1}, std::vector<double>{value}); }

zyArray_tag* zyCreateLogicalScalar(bool value) { return zy::detail::make({1, 1}, std::vector<bool>{value}); }

// Null is allowed. The payload is destroyed first, and with it any nested arrays, then the block
// reaches zyArray_tag::operator delete.
void zyDestroyArray(zyArray_tag* array) noexcept { delete array; }

void* zyArray_tag::operator new(std::size_t size) {
    // Kept blocks are exactly this size, so a request of another size must go to the heap.
    if (size == sizeof(zyArray_tag))
        if (void* block = zy::takeKeptBlock()) return block;
    return ::operator new(size);
}

void zyArray_tag::operator delete(void* block, std::size_t size) noexcept {
    if (size != sizeof(zyArray_tag) || !zy::keepBlock(block)) ::operator delete(block);
}

// Copies deeply: cells, structure values and an object array's underlying array are duplicated
// recursively, so changing the copy leaves the source alone, except for object elements that stay
// shared.
zyArray_tag* zyDuplicateArray(const zyArray_tag* array) {
    if (!array) return nullptr;
    zy::detail::Payload copy = std::visit(
        [](const auto& p) -> zy::detail::Payload {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, zy::detail::CellPayload>) {
                zy::detail::CellPayload c;
                zy::duplicateInto(c.cells, p.cells);
                return c;
            } else if constexpr (std::is_same_v<P, zy::detail::StructPayload>) {
                zy::detail::StructPayload s{p.fieldNames, {}};
                zy::duplicateInto(s.values, p.values);
                return s;
            } else if constexpr (std::is_same_v<P, zy::ObjectPayload>) {
                zy::ObjectPayload o{p.className, p.elements, zy::ArrayPtr(zyDuplicateArray(p.underlying.get())),
                                    p.heterogeneousUnsettled, p.classTag};
                // The slots start out referring to the source's elements. An element whose
                // duplicateValue gives a new one is replaced by it; where it gives null, both
                // arrays go on sharing the element.
                for (zy::ObjectElementRef& element : o.elements)
                    if (element)
                        if (zy::ObjectElementRef own = element->duplicateValue()) element = std::move(own);
                return o;
            } else {
                return p;
            }
        },
        array->payload);
    return new zyArray_tag{array->dims, std::move(copy)};
}

ClassId zyGetClassID(const zyArray_tag* array) noexcept {
    if (!array) return ClassId::Unknown;
    // Indexed by the payload's active alternative, so the order must match the variant's
    // declaration. The assertion below compares only the lengths; reordering the alternatives
    // means reordering this table too.
    constexpr ClassId byIndex[] = {ClassId::Char,   ClassId::Logical, ClassId::Double, ClassId::Single, ClassId::Int32,
                                   ClassId::UInt32, ClassId::Cell,    ClassId::Struct, ClassId::Object};
    static_assert(std::size(byIndex) == std::variant_size_v<zy::detail::Payload>);
    return byIndex[array->payload.index()];
}

std::size_t zyGetNumberOfDimensions(const zyArray_tag* array) noexcept { return array ? array->dims.size() : 0; }

// Points into the array and holds zyGetNumberOfDimensions entries.
const std::size_t* zyGetDimensions(const zyArray_tag* array) noexcept { return array ? array->dims.data() : nullptr; }

std::size_t zyGetNumberOfElements(const zyArray_tag* array) noexcept {
    return array ? zy::detail::elementCount(array->dims) : 0;
}

// A null pointer counts as empty, as does any array with a zero dimension.
bool zyIsEmpty(const zyArray_tag* array) noexcept { return zyGetNumberOfElements(array) == 0; }

// Compares the exact class name; an object of a subclass does not match its superclass's name.
bool zyIsClass(const zyArray_tag* array, const char* name) noexcept {
    return array && name && zy::className(*array) == std::string_view(name);
}

// Null for any other class, including an object array that stands on int32 numbers: its numbers
// are reached through the payload's underlying array. An empty int32 array may give null as well,
// so null alone does not prove a wrong class.
std::int32_t* zyGetInt32s(zyArray_tag* array) noexcept {
    auto* values = array ? std::get_if<std::vector<std::int32_t>>(&array->payload) : nullptr;
    return values == nullptr ? nullptr : values->data();
}

const std::int32_t* zyGetInt32s(const zyArray_tag* array) noexcept {
    const auto* values = array ? std::get_if<std::vector<std::int32_t>>(&array->payload) : nullptr;
    return values == nullptr ? nullptr : values->data();
}
