#include "velmark/coderdata/CoderDataCheckSum.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/i18n.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace velmark {

std::shared_ptr<CoderDataCheckSum> CoderDataCheckSum::instance;
boost::once_flag CoderDataCheckSum::initialized = BOOST_ONCE_INIT;

namespace {

using ElementImpl = qe::zero::ModelElement::Impl;

std::uint32_t reversed(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// The checksum type keeps its remainder in polynomial order; zlib's CRC-32
// (the same code) works on the finished value. Short texts, as most property
// values are, go byte by byte: the two conversions would cost more.
std::uint32_t valueOf(const CoderDataCheckSum::Crc& crc) { return crc.checksum(); }
void setValue(CoderDataCheckSum::Crc& crc, std::uint32_t value) { crc.reset(reversed(value ^ 0xFFFFFFFFu)); }

std::uint32_t crc32Of(std::uint32_t crc, const char* bytes, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
        const std::size_t step = std::min<std::size_t>(n - done, 1u << 30);
        crc = static_cast<std::uint32_t>(
            ::crc32(crc, reinterpret_cast<const Bytef*>(bytes + done), static_cast<uInt>(step)));
        done += step;
    }
    return crc;
}

// Products of polynomials modulo the CRC-32 polynomial, in zlib's reflected
// order (0x80000000 is 1): joining two runs multiplies the first's CRC by the
// second's shift. zlib's product takes a step per bit; a carry-less multiply
// and four table steps take a few instructions, where the processor has one.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMARK_CRC_CLMUL 1
#else
#define VELMARK_CRC_CLMUL 0
#endif

#if VELMARK_CRC_CLMUL
// Each entry n times x^32, reduced: a zero byte's step of the reflected CRC.
const std::array<std::uint32_t, 256> kByteStep = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}();

__attribute__((target("pclmul"))) std::uint32_t clmulModP(std::uint32_t a, std::uint32_t b) {
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)), 0);
    // Reflected, the 63-bit product sits one place low; its low half holds
    // the terms from x^32 up, which four zero-byte steps reduce.
    const std::uint64_t t = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) << 1;
    std::uint32_t high = static_cast<std::uint32_t>(t);
    for (int k = 0; k < 4; ++k) high = (high >> 8) ^ kByteStep[high & 0xFFu];
    return static_cast<std::uint32_t>(t >> 32) ^ high;
}

const bool kClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
}();
#endif

std::uint32_t multModP(std::uint32_t a, std::uint32_t b) {
#if VELMARK_CRC_CLMUL
    if (kClmul) return clmulModP(a, b);
#endif
    return static_cast<std::uint32_t>(crc32_combine_op(a, 0, b));
}

// The CRC of two runs of bytes one after the other, from theirs and the
// shift of the second.
std::uint32_t combine(std::uint32_t first, std::uint32_t second, std::uint32_t shift) {
    return multModP(first, shift) ^ second;
}

// x^(8 * length): the shift that moves a CRC past `length` bytes.
std::uint32_t shiftOf(std::uint64_t length) {
    static const std::array<std::uint32_t, 64> powers = [] {
        std::array<std::uint32_t, 64> p{};  // x^(8 * 2^k)
        p[0] = static_cast<std::uint32_t>(crc32_combine_gen64(1));
        for (std::size_t k = 1; k < p.size(); ++k) p[k] = multModP(p[k - 1], p[k - 1]);
        return p;
    }();
    std::uint32_t shift = 0x80000000u;
    for (std::size_t k = 0; length != 0; ++k, length >>= 1)
        if (length & 1u) shift = multModP(shift, powers[k]);
    return shift;
}

void feedBytes(CoderDataCheckSum::Crc& crc, const std::string& text) {
    if (text.size() < 256) {
        crc.process_bytes(text.data(), text.size());
        return;
    }
    setValue(crc, crc32Of(valueOf(crc), text.data(), text.size()));
}

std::string decimal(std::uint32_t value) { return std::to_string(value); }
std::string decimal(const CoderDataCheckSum::Crc& crc) { return decimal(crc.checksum()); }

void trace(bool debug, const std::string& line) {
    if (debug) std::cout << line << std::endl;
}

// The search also lists the entries of the registered dictionaries that the
// container references (and the container again when it names itself); only
// its own entries, each once, enter its checksum, so that the checksum does
// not depend on which other dictionaries happen to be open.
std::vector<const ElementImpl*> ownEntries(const velmark::data::Container& container,
                                           const std::vector<CoderDataReference>& found) {
    const qe::zero::Model own = container->getModel();
    std::vector<const ElementImpl*> entries;
    std::unordered_set<const void*> seen;
    for (const CoderDataReference& entry : found) {
        const qe::zero::ModelElement element = CoderDataReferenceAccess::element(entry);
        if (!element || !(element->getModel() == own)) continue;
        if (!seen.insert(element.impl()).second) continue;
        entries.push_back(element.impl());
    }
    return entries;
}

// An element value as the general conversion would take it: a value of another kind is refused.
qe::zero::ModelElement elementOf(const qe::zero::Value& value, const qe::zero::meta::Property& property) {
    if (value.kind() != qe::zero::ValueKind::Element && value.hasPayload()) value.checkCompatible(property->getType());
    return value.getElement();
}

// The element list a value holds, or none.
const qe::zero::AbstractElementCollection* elementsOf(const qe::zero::Value& value) {
    const qe::zero::AbstractOwnedCollection* collection =
        value.kind() == qe::zero::ValueKind::Collection ? value.getCollection() : nullptr;
    if (collection == nullptr || !collection->isElementCollection()) return nullptr;
    return static_cast<const qe::zero::AbstractElementCollection*>(collection);
}

// Each element of a many-valued class property, in order; false for a value
// that is no list (which the general conversion refuses).
template <class Visit>
bool forEachElement(const qe::zero::Value& value, const qe::zero::meta::Property& property, Visit&& visit) {
    using qe::zero::ValueKind;
    if (value.kind() == ValueKind::Collection && value.getCollection() != nullptr) {
        // An element list read in place (with its proxies resolved, as its values would be).
        if (const qe::zero::AbstractElementCollection* elements = elementsOf(value)) {
            for (std::size_t i = 0; i < elements->size(); ++i) visit(elements->at(i));
        } else {
            for (const qe::zero::Value& one : value.getCollection()->getValues()) visit(elementOf(one, property));
        }
    } else if (value.kind() == ValueKind::Sequence || value.kind() == ValueKind::Set) {
        for (const qe::zero::Value& one : value.getValues()) visit(elementOf(one, property));
    } else if (value.hasPayload()) {
        return false;
    }
    return true;
}

// The definitions' list that holds a kind's entries, as read in place: the
// collection with its layout stamp and size when read (no collection when the
// kind's entries are asked of the query interface or the list is read as values).
struct KindList {
    const qe::zero::AbstractElementCollection* elements = nullptr;
    std::uint64_t stamp = 0;
    std::size_t size = 0;
    std::uint64_t order = 0;
    std::uint64_t removals = 0;
};

KindList kindList(const qe::zero::AbstractElementCollection* elements) {
    return {elements, elements->layoutStamp(), elements->size(), elements->orderStamp(), elements->removals()};
}

// The kind's list property of the definitions, when the entries are read from it.
qe::zero::meta::Property listProperty(const velmark::data::C_Definitions& definitions, CoderKinds::CoderDataType kind) {
    if (!definitions) return {};
    const qe::zero::meta::Property property =
        definitions->getMetaClass()->getProperty(CoderDataHelper::getCoderDataTypeEnumContainerStr(kind));
    if (!property || !property->isMany() || !property->getType()->isClass()) return {};
    return property;
}

// The kind's unique list as it is now, or no collection.
KindList uniqueListOf(const velmark::data::Container& container, CoderKinds::CoderDataType kind) {
    const velmark::data::C_Definitions definitions = container->getCDefinitions();
    const qe::zero::meta::Property property = listProperty(definitions, kind);
    if (!property) return {};
    // Read without resolving its proxies: nothing is read from it here.
    const qe::zero::Value value = definitions->getPropertyValue(property, ElementImpl::IN_MEMORY_ONLY);
    const qe::zero::AbstractElementCollection* elements = elementsOf(value);
    if (elements == nullptr || !elements->isUnique()) return {};
    return kindList(elements);
}

// The own entries of one kind as the query interface lists them: the
// definitions' list of the kind, entries of the kind's class only. Kinds
// whose entries the query finds elsewhere are asked of it. With `from`, only
// the entries at and after that position of a unique list whose earlier ones
// held no proxy (which a full reading would try to resolve). `read` tells
// where the list was read from; no collection when it held a proxy.
std::vector<const ElementImpl*> ownEntriesOfKind(const velmark::data::Container& container,
                                                 CoderKinds::CoderDataType kind, krdiag::util::diagnostics& diag,
                                                 KindList* read = nullptr, std::size_t from = 0) {
    if (read != nullptr) *read = KindList();
    const velmark::data::C_Definitions definitions = container->getCDefinitions();
    const qe::zero::meta::Property property = listProperty(definitions, kind);
    if (!property) {
        DataModelConnection connection = container;
        std::vector<CoderDataReference> found;
        CoderDataClient::getInstance()->getAllElementsOfCoderDataType(
            connection, std::vector<CoderKinds::CoderDataType>{kind}, found, diag);
        return ownEntries(container, found);
    }
    const std::string cls = fl::i18n::to_string(CoderDataHelper::getCoderDataTypeEnumClassStr(kind));
    const qe::zero::Model own = container->getModel();
    std::vector<const ElementImpl*> entries;
    std::unordered_set<const void*> seen;
    // Past the start, only the new positions are resolved (by their reading below).
    const qe::zero::Value value =
        definitions->getPropertyValue(property, from > 0 ? ElementImpl::IN_MEMORY_ONLY : ElementImpl::PUBLIC_ACCESS);
    // A list that holds each element once needs no look-up to leave out repeats.
    const qe::zero::AbstractElementCollection* elements = elementsOf(value);
    const bool unique = elements != nullptr && elements->isUnique();
    if (elements != nullptr) entries.reserve(elements->size() - std::min(from, elements->size()));
    const void* matching = nullptr;  // the class last found to be the kind's
    bool proxies = false;
    const auto visit = [&](const qe::zero::ModelElement& element) {
        if (!element) return;
        proxies = proxies || element->isProxy();
        const qe::zero::meta::Class type = element->getMetaClass();
        if (type.impl() != matching) {
            if (type->getName8() != cls) return;
            matching = type.impl();
        }
        if (element->getModelImpl() != own.impl()) return;
        if (unique || seen.insert(element.impl()).second) entries.push_back(element.impl());
    };
    if (from > 0 && unique) {
        for (std::size_t i = from; i < elements->size(); ++i) visit(elements->at(i));
    } else if (!forEachElement(value, property, visit)) {
        (void)CoderDataReferenceAccess::read(CoderDataReference(definitions), property);  // refuses the value
    }
    // Taken after the reading, which may have resolved proxies in place.
    if (read != nullptr && unique && !proxies) *read = kindList(elements);
    return entries;
}

// How the checksum reads a property, from its type alone. Anything else (a
// many-valued text, say) goes through the general conversion, which refuses it.
enum class Read { Text16, Text8, Enumeration, Single, Many, Boolean, Skip, General };

Read readOf(const qe::zero::meta::Property& property) {
    namespace meta = qe::zero::meta;
    const meta::Type type = property->getType();
    if (const meta::PrimitiveType primitive = meta::PrimitiveType::cast(type)) {
        switch (primitive->getValueKind()) {
            case qe::zero::ValueKind::String16: return property->isMany() ? Read::General : Read::Text16;
            case qe::zero::ValueKind::String8: return property->isMany() ? Read::General : Read::Text8;
            case qe::zero::ValueKind::Boolean: return property->isMany() ? Read::General : Read::Boolean;
            default: return Read::Skip;
        }
    }
    if (type->isEnumeration()) return property->isMany() ? Read::General : Read::Enumeration;
    if (type->isClass()) return property->isMany() ? Read::Many : Read::Single;
    return Read::Skip;
}

struct Reading {
    std::string name;
    qe::zero::meta::Property property;
    Read read;
    bool excluded;
    qe::zero::meta::Enum enumeration;
};

struct ClassReadings {
    std::string name;
    bool legacy = false;
    std::vector<Reading> readings;       // in property-name order
    const Reading* entryName = nullptr;  // the reading of a named entry's Name
};

// The property names of an element's class with how each is read, found once per class.
const ClassReadings& readingsOf(const qe::zero::ModelElement& element, const CoderDataCheckSum& service) {
    static std::mutex lock;
    static std::unordered_map<const void*, ClassReadings> byClass;
    const qe::zero::meta::Class cls = element->getMetaClass();
    const std::lock_guard<std::mutex> held(lock);
    auto [it, fresh] = byClass.try_emplace(cls.impl());
    if (!fresh) return it->second;
    try {
        ClassReadings& readings = it->second;
        const CoderDataReference entry = CoderDataReferenceAccess::make(element);
        readings.name = entry.getCoderDataReferenceClass();
        readings.legacy = readings.name == "LegacyMemorySection" || readings.name == "LegacyStorageClass";
        if (readings.legacy) return readings;
        const std::vector<std::string>& excluded = service.getExcludedPropertyList();
        for (const std::string& name : entry.getPropertyNames()) {
            const qe::zero::meta::Property property = cls->getProperty(fl::i18n::to_ustring(name));
            const Read read = readOf(property);
            const qe::zero::meta::Enum enumeration =
                read == Read::Enumeration ? qe::zero::meta::Enum::cast(property->getType()) : qe::zero::meta::Enum();
            readings.readings.push_back({name, property, read,
                                         std::find(excluded.begin(), excluded.end(), name) != excluded.end(),
                                         enumeration});
        }
        for (const Reading& reading : readings.readings)
            if (reading.name == "Name" && reading.read == Read::Text16 && !reading.excluded)
                readings.entryName = &reading;
    } catch (...) {
        byClass.erase(it);
        throw;
    }
    return it->second;
}

bool within(const ElementImpl* element, const ElementImpl* entry) {
    for (const ElementImpl* e = element; e != nullptr; e = e->containerImpl())
        if (e == entry) return true;
    return false;
}

// The feed of a named entry on either side of its name: no property reads
// the name but the name itself, so a rename changes only the middle.
struct NameSplit {
    bool valid = false;
    std::uint32_t head = 0;       // the CRC of the bytes before the name
    std::uint32_t tail = 0;       // and of those after it
    std::uint32_t tailShift = 0;  // x^(8 * the length of those after it)
};

// The feed of an element reached through a reference, as it is wherever it
// is reached from: the CRC-32 of its bytes, their length (and the shift that
// moves a CRC past them), and the elements outside it that it read. A change
// within the element names it through its containers; one of those outside
// names them.
struct FeedRun {
    std::uint32_t crc = 0;
    std::uint32_t shift = 0;
    std::uint64_t length = 0;
    std::vector<const ElementImpl*> outside;
    NameSplit split;
};
using FeedRuns = std::unordered_map<const ElementImpl*, FeedRun>;

// The CRC-32 of a run of bytes with x^(8 * its length) modulo the
// polynomial, which moves a CRC past the run: two runs join without their
// bytes, so a list's checksum follows from its entries' in O(1) per join.
struct Run {
    std::uint32_t crc = 0;
    std::uint32_t shift = 0x80000000u;  // x^0: the empty run
};

Run join(const Run& a, const Run& b) { return {combine(a.crc, b.crc, b.shift), multModP(a.shift, b.shift)}; }

// A run with its length, as a feed needs it to go on past the run.
struct Part {
    Run run;
    std::uint64_t length = 0;
};
Part joinParts(const Part& a, const Part& b) { return {join(a.run, b.run), a.length + b.length}; }

// The feed of a long element list as a balanced tree over blocks of its
// members, kept between checksums (a template lists every storage class in
// each of its categories): a changed member costs its block and the path.
// Kept only while no member's feed depends on the path it is read from.
struct ListSums {
    static constexpr std::size_t kBlock = 16;
    KindList from;  // the list when `listed` was read
    std::vector<const ElementImpl*> listed;
    std::vector<std::uint32_t> counts;  // members per block, in list order
    std::vector<Part> nodes;            // the tree: leaves from `width`, padded with empty parts
    std::size_t width = 0;
    std::vector<bool> dirty;     // per block
    bool moved = false;          // blocks changed place: every inner node again
    std::size_t placeShift = 0;  // a member's place less its kind's place, when last found (modulo 2^64)

    void rejoinAll() {
        for (std::size_t i = width - 1; i >= 1; --i) nodes[i] = joinParts(nodes[2 * i], nodes[2 * i + 1]);
    }
};
using ListKey = std::pair<const ElementImpl*, const void*>;  // the owner and the property
using KeptLists = std::map<ListKey, ListSums>;

// Feeds entries into one CRC-32 straight from the elements' values: the
// bytes are those of the entry's property texts (UTF-8), in property-name
// order, associated elements fed at their place.
class Feeder {
public:
    Feeder(const CoderDataCheckSum& service, krdiag::util::diagnostics& diag, std::vector<const ElementImpl*>* read)
        : m_service(service), m_diag(diag), m_read(read) {}

    std::uint32_t crc = 0;

    // With `read` collected: the runs of `kept` (valid now) and of `fresh`
    // are joined instead of feeding their elements again, and the runs this
    // feed makes go to `fresh`.
    void joinRuns(const FeedRuns* kept, FeedRuns* fresh) {
        m_kept = kept;
        m_fresh = m_read ? fresh : nullptr;
    }
    // Long lists fed through their kept trees; the members named since the
    // last checksum (`dropped`, `renamed`) mark the blocks fed again.
    // `placeOf`, when given, guesses a member's place in a list: the lists
    // that hold a whole kind hold it in the kind's order.
    void keepLists(KeptLists* lists, const std::unordered_set<const ElementImpl*>* dropped,
                   const std::unordered_set<const ElementImpl*>* renamed,
                   const std::unordered_set<const ElementImpl*>* gone,
                   const std::function<std::size_t(const ElementImpl*)>* placeOf = nullptr) {
        m_lists = m_fresh ? lists : nullptr;
        m_dropped = dropped;
        m_renamed = renamed;
        m_gone = gone;
        m_placeOf = placeOf;
    }

    // The split of the last entry fed from the start (crc 0), when its feed
    // read its name.
    NameSplit split;

    void entry(const qe::zero::ModelElement& element, bool debug, bool referenced = false) {
        // No legacy entry keeps a run: a join needs no class.
        const bool fromStart = m_path.empty() && crc == 0 && m_length == 0;
        if (!debug && m_fresh && joined(element.impl(), fromStart)) return;
        const ClassReadings& cls = readingsOf(element, m_service);
        if (debug) trace(debug, "############# EntryClass ################ " + cls.name);
        if (cls.legacy) {
            if (m_read) m_read->push_back(element.impl());
            const CoderDataReference entry = CoderDataReferenceAccess::make(element);
            for (const char* name : {"Package", "ClassName"})
                text8(fl::i18n::to_string(boost::any_cast<std::u16string>(entry.getProperty(name, m_diag))));
            return;
        }
        if (m_read) m_read->push_back(element.impl());
        if (!referenced || m_fresh == nullptr) {
            own(element, cls, debug, fromStart ? &split : nullptr);
            return;
        }
        // Fed on its own, then joined: kept when no element on the path
        // above it cut its feed short.
        const std::uint32_t before = crc;
        const std::uint64_t beforeLength = m_length;
        const std::size_t depth = m_path.size();
        const std::size_t outerCut = m_cut;
        const std::size_t readFrom = m_read->size() - 1;
        crc = 0;
        m_length = 0;
        m_cut = SIZE_MAX;
        NameSplit own_split;
        const std::size_t listsBefore = m_listsFed;
        own(element, cls, debug, &own_split);
        FeedRun run{crc, 0, m_length, {}, own_split};
        run.shift = shiftOf(run.length);
        crc = combine(before, run.crc, run.shift);
        m_length = beforeLength + run.length;
        // A list fed through its tree read only its changed members: the
        // run would not know the others.
        const bool alone = m_cut >= depth && m_listsFed == listsBefore;
        m_cut = std::min(outerCut, m_cut);
        if (alone) keep(element.impl(), std::move(run), readFrom);
    }

    // The CRC of the entry's name as its feed reads it.
    std::uint32_t nameCrc(const qe::zero::ModelElement& element, std::uint64_t& length) {
        const ClassReadings& cls = readingsOf(element, m_service);
        crc = 0;
        m_length = 0;
        property(element, *cls.entryName, false);
        length = m_length;
        return crc;
    }

private:
    // With `split`, a named entry fed from crc 0 notes the CRCs on either
    // side of its name.
    void own(const qe::zero::ModelElement& element, const ClassReadings& cls, bool debug, NameSplit* split = nullptr) {
        if (split) *split = NameSplit();
        if (cls.entryName == nullptr) split = nullptr;
        m_path.push_back(element.impl());
        std::uint32_t throughName = 0;
        std::uint64_t lengthThroughName = 0;
        for (const Reading& reading : cls.readings) {
            if (debug) trace(debug, "\t Property Name " + reading.name);
            if (reading.excluded) continue;
            if (split && &reading == cls.entryName) {
                split->head = crc;
                property(element, reading, debug);
                throughName = crc;
                lengthThroughName = m_length;
                crc = 0;
                continue;
            }
            property(element, reading, debug);
        }
        m_path.pop_back();
        if (split) {
            split->tail = crc;
            split->tailShift = shiftOf(m_length - lengthThroughName);
            crc = combine(throughName, crc, split->tailShift);
            split->valid = true;
        }
    }
    // A run of the element usable here (none of what it read is on the
    // path, which would cut its feed short), joined.
    bool joined(const ElementImpl* element, bool fromStart) {
        const FeedRun* run = nullptr;
        if (const auto it = m_fresh->find(element); it != m_fresh->end()) run = &it->second;
        if (run == nullptr && m_kept)
            if (const auto it = m_kept->find(element); it != m_kept->end()) run = &it->second;
        if (run == nullptr) return false;
        for (const ElementImpl* on : m_path)
            if (within(on, element) || std::find(run->outside.begin(), run->outside.end(), on) != run->outside.end())
                return false;
        crc = combine(crc, run->crc, run->shift);
        m_length += run->length;
        if (fromStart) split = run->split;
        m_read->push_back(element);
        m_read->insert(m_read->end(), run->outside.begin(), run->outside.end());
        return true;
    }
    // Kept only when everything it read is an own element (others change
    // unreported) and it read few outside itself.
    void keep(const ElementImpl* element, FeedRun run, std::size_t readFrom) {
        const auto* model = element->getModelImpl();
        for (std::size_t i = readFrom; i < m_read->size(); ++i) {
            const ElementImpl* e = (*m_read)[i];
            if (e == nullptr || e->isProxy() || e->getModelImpl() != model) return;
            if (within(e, element) || std::find(run.outside.begin(), run.outside.end(), e) != run.outside.end())
                continue;
            if (run.outside.size() == kOutsideKept) return;
            run.outside.push_back(e);
        }
        m_fresh->insert_or_assign(element, std::move(run));
    }
    static constexpr std::size_t kOutsideKept = 16;

    void text8(const std::string& text) { bytes(text.data(), text.size()); }
    void bytes(const char* data, std::size_t n) {
        if (n == 0) return;
        crc = crc32Of(crc, data, n);
        m_length += n;
    }
    // UTF-8 of the text; ASCII is narrowed in place, the rest converted (which refuses malformed text).
    void text16(const std::u16string& text) {
        char buffer[256];
        std::size_t used = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c >= 0x80) {
                bytes(buffer, used);
                text8(fl::i18n::to_string(std::u16string_view(text).substr(i)));
                return;
            }
            buffer[used++] = static_cast<char>(c);
            if (used == sizeof buffer) {
                bytes(buffer, used);
                used = 0;
            }
        }
        bytes(buffer, used);
    }
    void follow(const qe::zero::ModelElement& target, const qe::zero::meta::Property& through) {
        if (target.isNull()) return;
        if (const auto on = std::find(m_path.begin(), m_path.end(), target.impl()); on != m_path.end()) {
            m_cut = std::min(m_cut, static_cast<std::size_t>(on - m_path.begin()));
            return;
        }
        entry(target, false, !through->isContainment());
    }
    void property(const qe::zero::ModelElement& element, const Reading& reading, bool debug) {
        using qe::zero::ValueKind;
        std::string shown;  // the text traced with debug
        switch (reading.read) {
            case Read::Text16: {
                const qe::zero::Value value = element->getPropertyValue(reading.property);
                text16(value.getText16());
                if (debug) shown = fl::i18n::to_string(value.getText16());
                break;
            }
            case Read::Text8: {
                const qe::zero::Value value = element->getPropertyValue(reading.property);
                text8(value.getText8());
                if (debug) shown = value.getText8();
                break;
            }
            case Read::Enumeration: {
                const qe::zero::Value value = element->getPropertyValue(reading.property);
                if (value.kind() != ValueKind::Enum && value.hasPayload())
                    value.checkCompatible(reading.property->getType());
                const qe::zero::meta::EnumLiteral literal =
                    reading.enumeration->getLiteralByValue(value.getEnumValue());
                if (literal) text8(literal->getName8());
                if (debug && literal) shown = literal->getName8();
                break;
            }
            case Read::Boolean: {
                const bool on = element->getPropertyValue(reading.property).getValue<bool>();
                bytes(on ? "1" : "0", 1);
                if (debug) shown = on ? "1" : "0";
                break;
            }
            case Read::Single:
                if (debug) trace(debug, "\t\t " + reading.name + "Is an association/containment ");
                follow(elementOf(element->getPropertyValue(reading.property), reading.property), reading.property);
                break;
            case Read::Many: {
                if (debug) trace(debug, "\t\t " + reading.name + "Is an association/containment ");
                const qe::zero::Value value = element->getPropertyValue(reading.property);
                if (!debug && listed(element, reading, value)) break;
                if (!forEachElement(value, reading.property,
                                    [&](const qe::zero::ModelElement& e) { follow(e, reading.property); }))
                    general(element, reading);  // refuses the value
                break;
            }
            case Read::General: general(element, reading); break;
            case Read::Skip: break;
        }
        if (debug) trace(debug, "\t\t Property Value " + shown);
    }
    // Through the general conversion, which refuses a value of another kind;
    // a many-valued text, flag or literal converts to a list, not a text.
    static void general(const qe::zero::ModelElement& element, const Reading& reading) {
        (void)CoderDataReferenceAccess::read(CoderDataReferenceAccess::make(element), reading.property);
        if (reading.read == Read::General) throw boost::bad_any_cast();
    }

    const CoderDataCheckSum& m_service;
    krdiag::util::diagnostics& m_diag;
    std::vector<const ElementImpl*>* m_read;
    std::vector<const ElementImpl*> m_path;
    std::uint64_t m_length = 0;    // bytes fed
    std::size_t m_cut = SIZE_MAX;  // the lowest place on the path a follow stopped at
    const FeedRuns* m_kept = nullptr;
    FeedRuns* m_fresh = nullptr;
    KeptLists* m_lists = nullptr;
    const std::unordered_set<const ElementImpl*>* m_dropped = nullptr;
    const std::unordered_set<const ElementImpl*>* m_renamed = nullptr;
    const std::unordered_set<const ElementImpl*>* m_gone = nullptr;
    const std::function<std::size_t(const ElementImpl*)>* m_placeOf = nullptr;
    std::size_t m_listsFed = 0;  // lists fed through their trees

    // Feeds a long element list through its kept tree; false when it
    // must be fed member by member (the tree is then dropped, as it would
    // miss the changes named until the next time it is used).
    bool listed(const qe::zero::ModelElement& owner, const Reading& reading, const qe::zero::Value& value) {
        if (m_lists == nullptr) return false;
        const qe::zero::AbstractElementCollection* elements = elementsOf(value);
        const ListKey key{owner.impl(), reading.property.impl()};
        const auto dropList = [&] {
            if (!m_lists->empty()) m_lists->erase(key);
            return false;
        };
        if (elements == nullptr || elements->size() < ListSums::kBlock) return dropList();
        // No member on the path or holding an element on it: its feed would be
        // cut here. Only elements of the members' class can be members.
        const qe::zero::meta::Class memberClass = qe::zero::meta::Class::cast(reading.property->getType());
        for (const ElementImpl* on : m_path)
            for (const ElementImpl* e = on; e != nullptr; e = e->containerImpl())
                if ((!memberClass ||
                     qe::zero::elementConformsTo(qe::zero::ModelElement(const_cast<ElementImpl*>(e)), memberClass)) &&
                    elements->containsIdentity(e))
                    return dropList();
        ListSums& list = (*m_lists)[key];
        const KindList now = kindList(elements);
        // A list read afresh is one that changed from empty.
        if (list.from.elements != now.elements) {
            list = ListSums();
            list.from.elements = now.elements;
        }
        update(list, now, *elements, memberClass);
        // The blocks of changed members, fed again; then the tree.
        const std::size_t cut = m_cut;
        const std::size_t readFrom = m_read->size();
        std::size_t start = 0;
        std::vector<std::size_t> fed;
        bool runless = false;
        for (std::size_t b = 0; b < list.counts.size(); start += list.counts[b], ++b) {
            if (!list.dirty[b]) continue;
            const std::uint32_t before = crc;
            const std::uint64_t beforeLength = m_length;
            crc = 0;
            m_length = 0;
            for (std::size_t i = start; i < start + list.counts[b]; ++i) {
                const ElementImpl* member = list.listed[i];
                follow(qe::zero::ModelElement(const_cast<ElementImpl*>(member)), reading.property);
                // A member without a kept run would change unreported (what it
                // read names the entry, not the member).
                if (!m_fresh->count(member) && !(m_kept && m_kept->count(member))) runless = true;
            }
            list.nodes[list.width + b] = {{crc, shiftOf(m_length)}, m_length};
            crc = before;
            m_length = beforeLength;
            list.dirty[b] = false;
            fed.push_back(b);
        }
        if (list.moved || fed.size() * static_cast<std::size_t>(std::bit_width(list.width)) > list.width) {
            list.rejoinAll();
            list.moved = false;
        } else {
            for (std::size_t b : fed)
                for (std::size_t i = (list.width + b) / 2; i >= 1; i /= 2)
                    list.nodes[i] = joinParts(list.nodes[2 * i], list.nodes[2 * i + 1]);
        }
        const Part& whole = list.nodes[1];
        crc = combine(crc, whole.run.crc, whole.run.shift);
        m_length += whole.length;
        // Kept only when no member's feed met the path and all it read is the model's own.
        const auto* model = owner.impl()->getModelImpl();
        bool keep = m_cut == cut && !runless;
        for (std::size_t i = readFrom; keep && i < m_read->size(); ++i) {
            const ElementImpl* e = (*m_read)[i];
            keep = e != nullptr && !e->isProxy() && e->getModelImpl() == model;
        }
        if (!keep) m_lists->erase(key);
        ++m_listsFed;
        return true;
    }
    // Brings the kept tree to the list as it is now: what changed between
    // the unchanged head and tail since it was read, and the members named
    // since.
    void update(ListSums& list, const KindList& now, const qe::zero::AbstractElementCollection& elements,
                const qe::zero::meta::Class& memberClass) {
        if (now.stamp != list.from.stamp || now.size != list.from.size) {
            // The blocks within the part before and after what changed keep
            // their runs; the members between fill new blocks.
            const std::size_t n = list.listed.size(), m = now.size;
            const std::size_t prefix = elements.samePrefix(list.listed.data(), std::min(n, m));
            // The suffix compared against the tail of the list as read, within what the prefix left.
            const std::size_t room = std::min(n, m) - prefix;
            const std::size_t suffix = room == 0 ? 0 : elements.sameSuffix(list.listed.data() + (n - room), room);
            std::size_t head = 0;  // blocks wholly in the prefix, and the members they hold
            std::size_t headMembers = 0;
            while (head < list.counts.size() && headMembers + list.counts[head] <= prefix)
                headMembers += list.counts[head++];
            std::size_t tail = list.counts.size();  // the first block wholly in the suffix
            std::size_t tailMembers = 0;
            while (tail > head && tailMembers + list.counts[tail - 1] <= suffix) tailMembers += list.counts[--tail];
            std::vector<const ElementImpl*> listed(list.listed.begin(),
                                                   list.listed.begin() + static_cast<std::ptrdiff_t>(headMembers));
            listed.reserve(m);
            std::vector<std::uint32_t> counts(list.counts.begin(),
                                              list.counts.begin() + static_cast<std::ptrdiff_t>(head));
            std::vector<bool> dirty(list.dirty.begin(), list.dirty.begin() + static_cast<std::ptrdiff_t>(head));
            // The members between, read as a feed reads them (proxies resolved).
            // Where they fit, they fill as many blocks as were there (each at
            // most twice the usual size): every block after them keeps its
            // place, and so does every inner node off the paths of the blocks
            // between; otherwise the tree is laid out anew from its leaves.
            const std::size_t middleBlocks = tail - head;
            const std::size_t middleMembers = m - tailMembers - headMembers;
            const bool sameBlocks = middleBlocks > 0 && middleMembers >= middleBlocks &&
                                    middleMembers <= 2 * ListSums::kBlock * middleBlocks;
            std::vector<Part> leaves;
            if (!sameBlocks)
                leaves.assign(list.nodes.begin() + static_cast<std::ptrdiff_t>(list.width),
                              list.nodes.begin() + static_cast<std::ptrdiff_t>(list.width + head));
            for (std::size_t at = headMembers, b = 0; at < m - tailMembers; ++b) {
                const std::size_t count =
                    sameBlocks ? middleMembers / middleBlocks + (b < middleMembers % middleBlocks ? 1 : 0)
                               : std::min(m - tailMembers - at, ListSums::kBlock);
                for (std::size_t k = 0; k < count; ++k) listed.push_back(elements.at(at + k).impl());
                counts.push_back(static_cast<std::uint32_t>(count));
                dirty.push_back(true);
                if (!sameBlocks) leaves.emplace_back();
                at += count;
            }
            listed.insert(listed.end(), list.listed.end() - static_cast<std::ptrdiff_t>(tailMembers),
                          list.listed.end());
            for (std::size_t b = tail; b < list.counts.size(); ++b) {
                counts.push_back(list.counts[b]);
                dirty.push_back(list.dirty[b]);
                if (!sameBlocks) leaves.push_back(list.nodes[list.width + b]);
            }
            list.listed = std::move(listed);
            list.counts = std::move(counts);
            list.dirty = std::move(dirty);
            if (!sameBlocks) {
                list.width = std::bit_ceil(std::max<std::size_t>(list.counts.size(), 1));
                list.nodes.assign(2 * list.width, Part());
                std::copy(leaves.begin(), leaves.end(), list.nodes.begin() + static_cast<std::ptrdiff_t>(list.width));
                list.moved = true;
            }
            list.from = now;
        }
        // Members named since, found by their places (a list may hold one
        // more than once); a unique list tells first whether it holds one at all.
        const auto mark = [&](const ElementImpl* member) {
            const bool unique = elements.isUnique();
            if (unique && !elements.containsIdentity(member)) return;
            // The containers and readers named with a member are of other
            // classes: only a member's own class is searched for. A destroyed
            // element is searched for all the same (a list may still hold it),
            // but not read: it may be gone from memory.
            if (!unique && memberClass && m_gone->count(member) == 0 &&
                !qe::zero::elementConformsTo(qe::zero::ModelElement(const_cast<ElementImpl*>(member)), memberClass))
                return;
            // The places in order, and the blocks walked along with them.
            std::size_t b = 0, blockEnd = list.counts.empty() ? 0 : list.counts[0];
            const auto markPlace = [&](std::size_t i) {
                while (i >= blockEnd) blockEnd += list.counts[++b];
                list.dirty[b] = true;
            };
            // Its kind's place, moved as far as the last member found was:
            // a list of the whole kind may start with entries of its own.
            const std::size_t kindPlace = unique && m_placeOf ? (*m_placeOf)(member) : SIZE_MAX;
            if (kindPlace != SIZE_MAX) {
                const std::size_t guess = kindPlace + list.placeShift;  // wraps as signed arithmetic would
                if (guess < list.listed.size() && list.listed[guess] == member) return markPlace(guess);
            }
            for (auto at = list.listed.begin(); (at = std::find(at, list.listed.end(), member)) != list.listed.end();
                 ++at) {
                const auto i = static_cast<std::size_t>(at - list.listed.begin());
                markPlace(i);
                if (!unique) continue;
                if (kindPlace != SIZE_MAX) list.placeShift = i - kindPlace;
                return;  // held once
            }
        };
        for (const ElementImpl* e : *m_dropped) mark(e);
        for (const ElementImpl* e : *m_renamed) mark(e);
    }
};

// The run of an entry's checksum text.
Run runOf(std::uint32_t checksum) {
    static const auto shifts = [] {
        std::array<std::uint32_t, 11> s{};
        for (std::size_t n = 0; n < s.size(); ++n) s[n] = shiftOf(n);
        return s;
    }();
    char text[10];
    const std::size_t n = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, checksum).ptr - text);
    return {crc32Of(0, text, n), shifts[n]};
}

// The list checksum of one kind kept as a balanced tree: the leaves are the
// runs of the own entries' checksum texts in list order (padded with empty
// runs), each inner node the join of its two children, the root the run of
// the whole concatenation. A changed entry costs its own feed and its path;
// a removed one leaves an empty leaf (no entry listed there) until the tree
// is built again.
struct KindSums {
    CoderKinds::CoderDataType type{};
    bool built = false;
    std::size_t width = 1;  // leaves, a power of two
    std::vector<Run> nodes = std::vector<Run>(2);
    std::vector<NameSplit> splits = std::vector<NameSplit>(1);  // per leaf
    std::vector<const ElementImpl*> listed;
    KindList from;  // where `listed` was read
    std::unordered_map<const ElementImpl*, std::uint32_t> position;
    std::vector<std::uint32_t> unkept;     // entries fed at every checksum
    std::vector<const ElementImpl*> gone;  // listed entries destroyed since the list was read

    Run& leaf(std::size_t i) { return nodes[width + i]; }
    void rejoin(std::size_t i) {
        for (i = (width + i) / 2; i >= 1; i /= 2) nodes[i] = join(nodes[2 * i], nodes[2 * i + 1]);
    }
    void rejoinAll() {
        for (std::size_t i = width - 1; i >= 1; --i) nodes[i] = join(nodes[2 * i], nodes[2 * i + 1]);
    }
};

// The checksums of one model's entries, kept between checksums of its
// dictionary: each entry's (the leaf of its kind's tree) with the elements it
// read, until a report of a commit names one of them (changed or destroyed);
// the list of each kind until a commit changes the definitions' property
// that holds it, destroys one of its entries or changes the container; the
// whole result until any commit. Values are taken only outside a transaction, so a roll-back
// returns the model to what they were taken from.
class KeptChecksums : public qe::zero::Listener {
public:
    // Between the two, other listeners may change the model unreported (and a
    // refused commit never reaches the second): nothing kept is used until
    // the next commit is through, whose report holds all of its changes.
    void modifyOnCommit(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {
        const std::lock_guard<std::recursive_mutex> held(lock);
        committing = true;
        ++changes;
        whole.reset();
    }
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) { forget(report); }
    void listenerRemoved() override;

    std::recursive_mutex lock;
    bool committing = false;
    std::uint64_t changes = 0;  // commits reported: a value taken across one is not kept
    std::optional<std::string> whole;
    bool kindsStale = true;  // the definitions' property names are read again
    bool tooMany = false;    // commits named more elements than are worth following
    // The kinds in the definitions' property-name order; a kind not built
    // lists its entries again.
    std::vector<std::pair<std::string, KindSums>> kinds;
    // Elements named by a commit since the trees were last brought up to date:
    // the leaves of those that are entries are fed again.
    std::unordered_set<const ElementImpl*> dropped;
    // Entries whose only change since then is their name: the leaves of
    // those fed before with their name split are patched.
    std::unordered_set<const ElementImpl*> renamed;
    // Elements of `dropped` destroyed since, which may not be read.
    std::unordered_set<const ElementImpl*> gone;
    // For elements outside an entry that the entry read, that entry (and
    // likewise for the elements of the kept runs).
    std::unordered_map<const ElementImpl*, std::vector<const ElementImpl*>> readers;
    // The feeds of referenced elements, joined where they are followed again.
    FeedRuns runs;
    // The trees of long lists that entries read.
    KeptLists lists;

    void keepRuns(FeedRuns& fresh) {
        for (auto& [element, run] : fresh) {
            for (const ElementImpl* outside : run.outside) {
                std::vector<const ElementImpl*>& by = readers[outside];
                if (std::find(by.begin(), by.end(), element) == by.end()) by.push_back(element);
            }
            runs.insert_or_assign(element, std::move(run));
        }
        fresh.clear();
    }

    void keepReaders(const ElementImpl* entry, std::vector<const ElementImpl*>& read) {
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        for (const ElementImpl* element : read) {
            // What the entry holds is found from the change by its containers.
            if (within(element, entry)) continue;
            std::vector<const ElementImpl*>& by = readers[element];
            if (std::find(by.begin(), by.end(), entry) == by.end()) by.push_back(entry);
        }
    }
    std::size_t leaves() const {
        std::size_t n = 0;
        for (const auto& kind : kinds) n += kind.second.listed.size();
        return n;
    }
    // Nothing kept: the next checksum feeds every entry.
    void reset() {
        whole.reset();
        kindsStale = true;
        tooMany = false;
        kinds.clear();
        dropped.clear();
        renamed.clear();
        gone.clear();
        readers.clear();
        runs.clear();
        lists.clear();
    }

private:
    // No checksum reads a description, directly or through a derived value
    // (only the entries' equality operations compare them): an element whose
    // only change is its description leaves every kept checksum as it is.
    static bool isDescription(const qe::zero::meta::Property& p) {
        const velmark::data::MetaPackageVelmark_data& schema = velmark::data::MetaPackageVelmark_data::getInstance();
        return p == schema.prop_AbstractStorageClass_Description ||
               p == schema.prop_AbstractMemorySection_Description || p == schema.prop_FunctionClass_Description ||
               p == schema.prop_RuntimeEnvironment_Description;
    }
    enum class Change { Descriptions, Name, Other };
    // What of the element changed: only descriptions, only the name (with or
    // without descriptions), or more.
    static Change changeOf(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report,
                           const qe::zero::ModelElement& element) {
        const qe::zero::meta::Property& name =
            velmark::data::MetaPackageVelmark_data::getInstance().prop_CoderDataNamedEntry_Name;
        const std::vector<qe::zero::meta::Property> changed = report.getChangedPropertyObjects(element);
        if (changed.empty()) return Change::Other;
        bool named = false;
        for (const qe::zero::meta::Property& p : changed) {
            if (p == name) named = true;
            else if (!isDescription(p)) return Change::Other;
        }
        return named ? Change::Name : Change::Descriptions;
    }
    static constexpr std::size_t kWalkedKept = 64;
    void forget(const qe::zero::DeepChangeReport<qe::zero::ModelElement>& report) {
        const std::lock_guard<std::recursive_mutex> held(lock);
        committing = false;
        ++changes;
        whole.reset();
        if (kinds.empty() || tooMany) {  // nothing kept to forget
            lists.clear();
            return;
        }
        // A list changes with the definitions' property that holds it (an
        // entry joins, leaves or moves through it); a destroyed entry leaves
        // its list too.
        // Neither class has subclasses: the class itself tells.
        static const void* const containerClass = velmark::data::Container::metaClass().impl();
        static const void* const definitionsClass = velmark::data::C_Definitions::metaClass().impl();
        // Elements whose containers were forgotten with them: the changes of
        // one list's entries share their containers (a bounded list).
        std::vector<const ElementImpl*> walked;
        for (const qe::zero::ModelElement& element : report.getModifiedElements()) {
            const Change change = changeOf(report, element);
            if (change == Change::Descriptions) continue;
            const void* const cls = element->getMetaClass().impl();
            if (cls == containerClass) kindsStale = true;
            if (cls == definitionsClass) {
                const std::vector<std::u16string> changed = report.getChangedProperties(element);
                for (auto& [name, kind] : kinds)
                    if (changed.empty() ||
                        std::find(changed.begin(), changed.end(), fl::i18n::to_ustring(name)) != changed.end())
                        kind.built = false;
            }
            // The entries holding the element, and those that read it or them.
            const ElementImpl* e = element.impl();
            if (change == Change::Name) {
                forget(e, true);
                e = e->containerImpl();
            }
            for (; e != nullptr; e = e->containerImpl()) {
                if (std::find(walked.begin(), walked.end(), e) != walked.end()) break;
                if (walked.size() < kWalkedKept) walked.push_back(e);
                forget(e);
            }
        }
        for (const qe::zero::ModelElement& element : report.getDestroyedElements()) {
            // The lists it held go with it.
            for (auto it = lists.lower_bound({element.impl(), nullptr});
                 it != lists.end() && it->first.first == element.impl();)
                it = lists.erase(it);
            for (auto& [name, kind] : kinds)
                if (kind.position.count(element.impl())) {
                    kind.built = false;
                    if (std::find(kind.gone.begin(), kind.gone.end(), element.impl()) == kind.gone.end())
                        kind.gone.push_back(element.impl());
                }
            forget(element.impl());
            gone.insert(element.impl());
        }
        // Past this many, feeding every entry anew costs no more than the edits
        // did; the next checksum starts from nothing.
        if (dropped.size() + renamed.size() > 2 * leaves() + 64) {
            tooMany = true;
            dropped.clear();
            renamed.clear();
            gone.clear();
            readers.clear();
            runs.clear();
            lists.clear();
        }
    }
    // A renamed element keeps its leaf for patching; whatever read its name is fed again.
    void forget(const ElementImpl* element, bool renamedOnly = false) {
        if (renamedOnly) {
            renamed.insert(element);
        } else {
            dropped.insert(element);
            renamed.erase(element);
        }
        runs.erase(element);
        const auto it = readers.find(element);
        if (it == readers.end()) return;
        for (const ElementImpl* entry : it->second) {
            dropped.insert(entry);
            runs.erase(entry);
        }
        readers.erase(it);
    }
};

std::mutex keptLock;
std::unordered_map<const void*, std::shared_ptr<KeptChecksums>>& keptByModel() {
    static std::unordered_map<const void*, std::shared_ptr<KeptChecksums>> kept;
    return kept;
}

void KeptChecksums::listenerRemoved() {
    const std::lock_guard<std::mutex> held(keptLock);
    auto& kept = keptByModel();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->second.get() == this) {
            kept.erase(it);
            return;
        }
    }
}

// The kept checksums of the model, made and attached on first use; none
// while the model is in a transaction.
std::shared_ptr<KeptChecksums> keptFor(const qe::zero::Model& model) {
    if (!model || model->isInTransaction()) return nullptr;
    const std::lock_guard<std::mutex> held(keptLock);
    std::shared_ptr<KeptChecksums>& kept = keptByModel()[model.impl()];
    if (!kept) {
        kept = std::make_shared<KeptChecksums>();
        model->addDeepListener(kept);
    }
    return kept;
}

}  // namespace

void CoderDataCheckSum::init() {
    auto service = std::make_shared<CoderDataCheckSum>();
    service->initializeExcludedPropertyList();
    instance = std::move(service);
}

CoderDataCheckSum& CoderDataCheckSum::getInstance() {
    // A throwing init leaves the flag unset, so the next call tries again.
    boost::call_once(initialized, &CoderDataCheckSum::init);
    return *instance;
}

CoderDataCheckSum::~CoderDataCheckSum() = default;

void CoderDataCheckSum::initializeExcludedPropertyList() {
    for (const char* name : {"UUID", "Description", "DataSource", "owner", "configuration", "propInfo",
                             "packageChecksums", "DisplayNameCache", "DisplayName"})
        m_excluded.emplace_back(name);
}

bool CoderDataCheckSum::isExcluded(const std::string& name) const {
    return std::find(m_excluded.begin(), m_excluded.end(), name) != m_excluded.end();
}

void CoderDataCheckSum::processCheckSum(const std::string& text, Crc& crc, bool debug) const {
    if (debug) trace(debug, "\t\t Property Value " + text);
    feedBytes(crc, text);
}

std::string CoderDataCheckSum::getCheckSum(const std::string& text) const {
    Crc crc;
    processCheckSum(text, crc, false);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCheckSum(const std::vector<std::string>& texts) const {
    Crc crc;
    for (const std::string& text : texts) processCheckSum(text, crc, false);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCheckSum(const qe::zero::PrimitiveSequence<std::u16string>& texts) const {
    Crc crc;
    for (const std::u16string& text : texts) processCheckSum(fl::i18n::to_string(text), crc, false);
    return decimal(crc);
}

std::uint32_t CoderDataCheckSum::entryChecksum(const qe::zero::ModelElement& element, std::uint32_t crc,
                                               krdiag::util::diagnostics& diag, bool debug,
                                               std::vector<const qe::zero::ModelElement::Impl*>* read) const {
    Feeder feeder(*this, diag, read);
    feeder.crc = crc;
    feeder.entry(element, debug);
    return feeder.crc;
}

void CoderDataCheckSum::computeCoderDataCheckSum(CoderDataReference& entry, Crc& crc, krdiag::util::diagnostics& diag,
                                                 bool debug) const {
    const qe::zero::ModelElement element = CoderDataReferenceAccess::element(entry);
    if (!element) (void)entry.getPropertyNames();  // refuses an empty or removed entry
    setValue(crc, entryChecksum(element, valueOf(crc), diag, debug, nullptr));
}

std::string CoderDataCheckSum::getCoderDataCheckSum(CoderDataReference& entry, krdiag::util::diagnostics& diag,
                                                    bool debug) const {
    Crc crc;
    computeCoderDataCheckSum(entry, crc, diag, debug);
    return decimal(crc);
}

std::string CoderDataCheckSum::getCoderDataCheckSum(std::vector<CoderDataReference>& entries,
                                                    krdiag::util::diagnostics& diag) const {
    std::string texts;
    for (CoderDataReference& entry : entries) texts += getCoderDataCheckSum(entry, diag, false);
    return getCheckSum(texts);
}

std::string CoderDataCheckSum::getCoderDataCheckSum(velmark::data::Container container,
                                                    krdiag::util::diagnostics& diag) const {
    // An empty handle holds no content either. Own storage classes make a
    // dictionary non-empty without asking the dictionaries it references.
    if (container.isNull()) return {};
    const velmark::data::C_Definitions own = container->getCDefinitions();
    if ((!own || own->getStorageClasses().empty()) && container->isEmpty()) return {};
    const qe::zero::Model model = container->getModel();
    std::shared_ptr<KeptChecksums> kept = keptFor(model);
    std::unique_lock<std::recursive_mutex> held;
    if (kept) {
        held = std::unique_lock<std::recursive_mutex>(kept->lock);
        if (kept->committing) {
            held.unlock();
            kept.reset();
        } else if (kept->whole) {
            return *kept->whole;
        }
    }
    if (kept && kept->tooMany) kept->reset();
    const std::uint64_t changes = kept ? kept->changes : 0;
    const std::size_t diagnostics = diag.count();
    // Whether what was just computed may be kept: no commit since, nothing reported.
    const auto keepable = [&] { return kept && kept->changes == changes && diag.count() == diagnostics; };
    std::string result;
    for (const velmark::data::ReferenceContainerInfo& record : container->getReferencedContainers())
        result += getCheckSum(fl::i18n::to_string(record->getName()));
    // The entry's checksum and whether it may be kept: entries that read a
    // proxy or another model's element change unreported.
    FeedRuns made;  // runs made by the entry being fed
    // An entry's place in the list of its kind as last read (a guess: removals
    // since leave their places empty).
    const std::function<std::size_t(const ElementImpl*)> placeOf = [&](const ElementImpl* element) {
        for (const auto& [name, kind] : kept->kinds)
            if (const auto at = kind.position.find(element); at != kind.position.end()) return std::size_t{at->second};
        return SIZE_MAX;
    };
    const auto feedEntry = [&](const ElementImpl* element, bool& keep, NameSplit* split = nullptr) {
        std::vector<const ElementImpl*> read;
        Feeder feeder(*this, diag, &read);
        if (kept) {
            feeder.joinRuns(&kept->runs, &made);
            feeder.keepLists(&kept->lists, &kept->dropped, &kept->renamed, &kept->gone, &placeOf);
        }
        feeder.entry(qe::zero::ModelElement(const_cast<ElementImpl*>(element)), false);
        keep = std::all_of(read.begin(), read.end(), [&](const ElementImpl* e) {
            return e && !e->isProxy() && e->getModelImpl() == model.impl();
        });
        if (keepable()) {
            if (keep) kept->keepReaders(element, read);
            kept->keepRuns(made);
        } else {
            made.clear();
        }
        if (split) *split = feeder.split;
        return feeder.crc;
    };
    if (!kept || kept->kindsStale) {
        std::vector<std::pair<std::string, KindSums>> kinds;
        const CoderDataReference definitions(container->getCDefinitions());
        for (const std::string& name : definitions.getPropertyNames()) {
            if (isExcluded(name)) continue;
            kinds.emplace_back(name, KindSums());
            kinds.back().second.type = CoderDataHelper::getCoderDataTypeForTypeString(name);
        }
        if (!kept) {
            for (auto& [name, kind] : kinds) {
                std::uint32_t crc = 0;
                for (const ElementImpl* element : ownEntriesOfKind(container, kind.type, diag)) {
                    bool keep = false;
                    const std::string text = decimal(feedEntry(element, keep));
                    crc = crc32Of(crc, text.data(), text.size());
                }
                result += decimal(crc);
            }
            return result;
        }
        // Kinds listed anew keep the leaves of the entries not named since.
        for (auto& [name, kind] : kinds) {
            const auto old =
                std::find_if(kept->kinds.begin(), kept->kinds.end(), [&](const auto& k) { return k.first == name; });
            if (old != kept->kinds.end()) kind = std::move(old->second);
            kind.built = false;
        }
        kept->kinds = std::move(kinds);
        kept->kindsStale = false;
    }
    for (auto& [name, kind] : kept->kinds) {
        std::vector<std::uint32_t> emptied;  // leaves of removed entries, their paths joined below
        if (!kind.built) {
            // A list whose layout stamp held only grew at its end since it was
            // read (as a create appends): only what follows is read. One whose
            // order stamp held lost entries too: when the entries destroyed
            // are all the removals, the others kept their order before what
            // follows.
            const KindList now = kind.from.elements ? uniqueListOf(container, kind.type) : KindList();
            const bool same = now.elements == kind.from.elements && now.elements != nullptr;
            const std::size_t removed = kind.gone.size();
            const bool grewOnly =
                same && ((now.stamp == kind.from.stamp && now.size >= kind.from.size) ||
                         (now.order == kind.from.order && now.removals - kind.from.removals == removed &&
                          kind.from.size >= removed && now.size + removed >= kind.from.size));
            KindList from;
            std::vector<const ElementImpl*> listed =
                ownEntriesOfKind(container, kind.type, diag, &from, grewOnly ? kind.from.size - removed : 0);
            if (grewOnly && removed != 0) {
                for (const ElementImpl* element : kind.gone) {
                    const auto at = kind.position.find(element);
                    kind.leaf(at->second) = Run();
                    kind.splits[at->second] = NameSplit();
                    kind.listed[at->second] = nullptr;
                    emptied.push_back(at->second);
                    kind.position.erase(at);
                }
                std::erase_if(kind.unkept, [&](std::uint32_t p) { return kind.listed[p] == nullptr; });
            }
            kind.gone.clear();
            const std::size_t count = (grewOnly ? kind.listed.size() : 0) + listed.size();
            const std::size_t width = std::bit_ceil(std::max<std::size_t>(count, 1));
            if (grewOnly && width == kind.width) {
                for (const ElementImpl* element : listed) {
                    const auto at = static_cast<std::uint32_t>(kind.listed.size());
                    kind.position.emplace(element, at);
                    kind.unkept.push_back(at);
                    kind.listed.push_back(element);
                }
            } else if (!grewOnly && width == kind.width && listed.size() >= kind.listed.size() &&
                       std::equal(kind.listed.begin(), kind.listed.end(), listed.begin())) {
                // The same entries, or more after them (as a create appends):
                // the new ones are fed below with the named ones.
                for (std::size_t i = kind.listed.size(); i < listed.size(); ++i) {
                    kind.position.emplace(listed[i], static_cast<std::uint32_t>(i));
                    kind.unkept.push_back(static_cast<std::uint32_t>(i));
                }
                kind.listed = std::move(listed);
            } else {
                if (grewOnly) {
                    std::vector<const ElementImpl*> all;
                    all.reserve(kind.listed.size() + listed.size());
                    std::copy_if(kind.listed.begin(), kind.listed.end(), std::back_inserter(all),
                                 [](const ElementImpl* e) { return e != nullptr; });
                    all.insert(all.end(), listed.begin(), listed.end());
                    listed = std::move(all);
                }
                KindSums fresh;
                fresh.type = kind.type;
                fresh.from = from;
                fresh.listed = std::move(listed);
                fresh.width = width;
                fresh.nodes.assign(2 * fresh.width, Run());
                fresh.splits.assign(fresh.width, NameSplit());
                // Room for every leaf, so that the appends the tree takes move
                // no list and rehash no map.
                fresh.listed.reserve(fresh.width);
                fresh.position.reserve(fresh.width);
                std::unordered_set<const ElementImpl*> unkept;
                for (std::uint32_t p : kind.unkept) unkept.insert(kind.listed[p]);
                for (std::size_t i = 0; i < fresh.listed.size(); ++i) {
                    const ElementImpl* element = fresh.listed[i];
                    fresh.position.emplace(element, static_cast<std::uint32_t>(i));
                    const auto was = kind.position.find(element);
                    if (was != kind.position.end() && !kept->dropped.count(element) && !unkept.count(element) &&
                        !kept->renamed.count(element)) {
                        fresh.leaf(i) = kind.leaf(was->second);
                        fresh.splits[i] = kind.splits[was->second];
                        continue;
                    }
                    bool keep = false;
                    fresh.leaf(i) = runOf(feedEntry(element, keep, &fresh.splits[i]));
                    if (!keep) fresh.unkept.push_back(static_cast<std::uint32_t>(i));
                }
                fresh.rejoinAll();
                fresh.built = true;
                kind = std::move(fresh);
                result += decimal(kind.nodes[1].crc);
                continue;
            }
            kind.from = from;
            kind.built = true;
        }
        std::vector<std::uint32_t> touched = kind.unkept;
        for (const ElementImpl* element : kept->dropped)
            if (const auto at = kind.position.find(element); at != kind.position.end()) touched.push_back(at->second);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        // A renamed entry fed before takes its new name between the kept
        // parts of its feed; one without them is fed again.
        std::vector<std::uint32_t> renamed, unsplit;
        for (const ElementImpl* element : kept->renamed) {
            const auto at = kind.position.find(element);
            if (at == kind.position.end() || std::binary_search(touched.begin(), touched.end(), at->second)) continue;
            const NameSplit& split = kind.splits[at->second];
            if (!split.valid) {
                unsplit.push_back(at->second);
                continue;
            }
            Feeder feeder(*this, diag, nullptr);
            std::uint64_t length = 0;
            const std::uint32_t newName =
                feeder.nameCrc(qe::zero::ModelElement(const_cast<ElementImpl*>(element)), length);
            kind.leaf(at->second) =
                runOf(combine(combine(split.head, newName, shiftOf(length)), split.tail, split.tailShift));
            renamed.push_back(at->second);
        }
        touched.insert(touched.end(), unsplit.begin(), unsplit.end());
        std::vector<std::uint32_t> unkept;
        for (std::uint32_t p : touched) {
            bool keep = false;
            kind.leaf(p) = runOf(feedEntry(kind.listed[p], keep, &kind.splits[p]));
            if (!keep) unkept.push_back(p);
        }
        touched.insert(touched.end(), renamed.begin(), renamed.end());
        touched.insert(touched.end(), emptied.begin(), emptied.end());
        // One path per entry, or every inner node once when that is less.
        if (touched.size() * static_cast<std::size_t>(std::bit_width(kind.width)) > kind.width) {
            kind.rejoinAll();
        } else {
            for (std::uint32_t p : touched) kind.rejoin(p);
        }
        kind.unkept = std::move(unkept);
        result += decimal(kind.nodes[1].crc);
    }
    if (keepable()) {
        kept->whole = result;
        kept->dropped.clear();
        kept->renamed.clear();
        kept->gone.clear();
    } else {
        kept->reset();
    }
    return result;
}

std::string CoderDataClient::getCoderDataCheckSum(std::vector<CoderDataReference>& refs,
                                                  krdiag::util::diagnostics& diag) {
    return CoderDataCheckSum::getInstance().getCoderDataCheckSum(refs, diag);
}

namespace {

[[maybe_unused]] const bool kInstalled = [] {
    velmark::data::lifecycle::registryCollaborators().coderDataCheckSum = [](const velmark::data::Container& container,
                                                                             krdiag::util::diagnostics& diag) {
        return CoderDataCheckSum::getInstance().getCoderDataCheckSum(container, diag);
    };
    return true;
}();

}  // namespace

}  // namespace velmark
