#include "krdd/OpcPackage.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <functional>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "PackagerChecks.hpp"
#include "krdd/FileSpec.hpp"
#include "krdd/PackageLimits.hpp"
#include "krdiag/text.hpp"

namespace krdd {

namespace ex = foundation::core::except;
namespace msg = krdd::messages;

namespace detail {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string saveXml(pugi::xml_document& doc, bool indent) {
    pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    doc.save(writer, "  ", indent ? pugi::format_default : pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

}  // namespace detail

using detail::equalsIgnoringAsciiCase;

namespace {

constexpr std::string_view kContentTypesEntry = "[Content_Types].xml";
constexpr std::string_view kRelationshipsEntry = "_rels/.rels";
constexpr const char* kContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr const char* kXmlContentType = "application/xml";
// The smallest ZIP archive is its end-of-central-directory record.
constexpr std::size_t kMinimalZipSize = 22;

std::u16string u16(std::string_view utf8) { return krdiag::util::readableUString(utf8); }
std::u16string u16(std::uint64_t n) { return u16(std::to_string(n)); }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string foldAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isWellFormedUtf8(std::string_view s) {
    try {
        fl::i18n::to_ustring(s);
        return true;
    } catch (const fl::i18n::conversion_error&) {
        return false;
    }
}

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// A ZIP entry name that unpacks inside a folder: relative, no "." or ".." segment,
// no empty segment but a folder entry's trailing one, no backslash or control.
bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || !isWellFormedUtf8(name)) return false;
    for (unsigned char c : name) {
        if (c == '\\' || isControl(c)) return false;
    }
    const auto parts = segments(name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i].empty() && !(last && i > 0)) return false;
        if (parts[i] == "." || parts[i] == "..") return false;
    }
    return true;
}

bool isFolderEntry(std::string_view name) { return !name.empty() && name.back() == '/'; }

std::string localName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

std::string parseFailure(const pugi::xml_parse_result& result) {
    return std::string(result.description()) + " at byte " + std::to_string(result.offset);
}

struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

// The package file opened for reading, once it is known to be a regular
// file; -1 when no file is there.
int openPackageFile(const std::u16string& fileSpec, const std::filesystem::path& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return -1;
        ex::throwMessage(msg::PackageReadFailed(fileSpec, u16(std::strerror(errno))));
    }
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0) ex::throwMessage(msg::PackageReadFailed(fileSpec, u16(std::strerror(errno))));
        if (!S_ISREG(st.st_mode)) ex::throwMessage(msg::PackageReadFailed(fileSpec, u"it is not a regular file"));
        size = static_cast<std::uint64_t>(st.st_size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

// The time stamp of written entries as ZIP's local date and time fields, read
// as UTC: SOURCE_DATE_EPOCH where it is set (reproducible builds), else now.
std::pair<zip_uint16_t, zip_uint16_t> entryTimeStamp() {
    std::time_t when = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && value >= 0) when = static_cast<std::time_t>(value);
    }
    // ZIP's dates run from 1980 to 2107.
    constexpr std::time_t kFirst = 315532800, kLast = 4354819198;
    when = std::clamp(when, kFirst, kLast);
    std::tm utc{};
    gmtime_r(&when, &utc);
    const auto time = static_cast<zip_uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
    const auto date = static_cast<zip_uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
    return {time, date};
}

// The bound that an entry breaks: size bytes unpacked from packed bytes, after
// entries that unpack to total bytes (total grows by size). Reading and writing
// keep the same bounds, so that every package written can be read again.
enum class Breach { None, EntrySize, TotalSize, Compression };

Breach entryBreach(const PackageLimits& limits, std::uint64_t size, std::uint64_t packed, std::uint64_t& total) {
    if (size > limits.maxEntrySize) return Breach::EntrySize;
    total += size;
    if (total > limits.maxTotalSize) return Breach::TotalSize;
    if (size >= limits.ratioCheckFloor && (packed == 0 || size / packed > limits.maxCompressionRatio)) {
        return Breach::Compression;
    }
    return Breach::None;
}

// Refuses a package that would break a bound when read again, naming what and the limit.
void refuseBreach(const std::u16string& label, const PackageLimits& limits, Breach breach, const std::string& name,
                  std::uint64_t size, std::uint64_t total) {
    std::string why;
    switch (breach) {
        case Breach::None: return;
        case Breach::EntrySize:
            why = "the entry '" + name + "' would unpack to " + std::to_string(size) +
                  " bytes, more than the limit of " + std::to_string(limits.maxEntrySize) + " bytes";
            break;
        case Breach::TotalSize:
            why = "its entries would unpack to " + std::to_string(total) + " bytes, more than the limit of " +
                  std::to_string(limits.maxTotalSize) + " bytes";
            break;
        case Breach::Compression:
            why = "the entry '" + name + "' would be compressed more than " +
                  std::to_string(limits.maxCompressionRatio) + " times, the limit that protects readers from ZIP bombs";
            break;
    }
    ex::throwMessage(msg::PackageOverLimit(label, u16(why)));
}

// The cores this process may run on (affinity and the machine's count).
std::size_t usableCores() {
    std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = std::min(cores, static_cast<std::size_t>(std::max(1, CPU_COUNT(&set))));
    return cores;
}

// The most an entry is unpacked in at once when it is handed on in pieces.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Where an unpacker puts its bytes: room() is capacity() bytes to fill (the
// same room until made() is called), made(n) hands the first n of them on.
// The capacity may change from one piece to the next.
class PieceSink {
public:
    virtual char* room() = 0;
    virtual void made(std::size_t n) = 0;
    virtual std::size_t capacity() const = 0;

protected:
    ~PieceSink() = default;
};

using PieceProducer = std::function<void(PieceSink&)>;
using PieceConsumer = std::function<void(std::string_view)>;

// Hands each piece on as it is made, on the caller's thread.
class DirectSink final : public PieceSink {
public:
    DirectSink(std::uint64_t size, const PieceConsumer& piece)
        : m_buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, kPiece)), '\0'), m_piece(piece) {}
    char* room() override { return m_buffer.data(); }
    void made(std::size_t n) override { m_piece(std::string_view(m_buffer.data(), n)); }
    std::size_t capacity() const override { return m_buffer.size(); }

private:
    std::string m_buffer;
    const PieceConsumer& m_piece;
};

// A few pieces that a producer thread fills while the caller takes the
// earlier ones, in order. A slot is free again once the caller is done with
// its piece, so the bytes waiting stay within the ring. The producer's
// failure reaches the caller at its next wait, and no piece is handed after
// it; a caller that stops makes the producer's next wait throw Abandoned.
class PieceRing final : public PieceSink {
public:
    struct Abandoned {};

    // Pieces of at most `piece` bytes, the first of at most `first`, each next
    // one up to twice as large as the one before.
    PieceRing(std::size_t piece, std::size_t first) : m_piece(piece), m_first(std::min(first, piece)) {}

    char* room() override {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_abandoned || m_made - m_taken < kSlots; });
        if (m_abandoned) throw Abandoned{};
        return m_slots[m_made % kSlots].get();
    }
    void made(std::size_t n) override {
        {
            const std::lock_guard lock(m_mutex);
            m_sizes[m_made % kSlots] = n;
            ++m_made;
        }
        m_changed.notify_one();
    }
    // Asked by the producer, which alone changes m_made.
    std::size_t capacity() const override { return m_made >= 16 ? m_piece : std::min(m_piece, m_first << m_made); }

    // The producer's end, with its failure if it failed.
    void end(std::exception_ptr failure) {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            m_failure = std::move(failure);
        }
        m_changed.notify_one();
    }
    void abandon() {
        {
            const std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_one();
    }

    // Each piece in order to `piece`; the producer's failure is thrown.
    void handOn(const PieceConsumer& piece) {
        while (true) {
            std::string_view next;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_failure || m_made > m_taken || m_ended; });
                if (m_failure) std::rethrow_exception(m_failure);
                if (m_made == m_taken) return;
                next = std::string_view(m_slots[m_taken % kSlots].get(), m_sizes[m_taken % kSlots]);
            }
            piece(next);
            {
                const std::lock_guard lock(m_mutex);
                ++m_taken;
            }
            m_changed.notify_one();
        }
    }

private:
    static constexpr std::size_t kSlots = 3;
    // Taken on the caller's thread, which also gives them back.
    std::size_t m_piece, m_first;
    std::array<std::unique_ptr<char[]>, kSlots> m_slots{std::make_unique_for_overwrite<char[]>(m_piece),
                                                        std::make_unique_for_overwrite<char[]>(m_piece),
                                                        std::make_unique_for_overwrite<char[]>(m_piece)};
    std::array<std::size_t, kSlots> m_sizes{};
    std::mutex m_mutex;
    std::condition_variable m_changed;  // one waiter at a time: the ring is either full or empty
    std::uint64_t m_made = 0, m_taken = 0;
    bool m_ended = false, m_abandoned = false;
    std::exception_ptr m_failure;
};

// Runs `produce` and hands what it makes to `piece` in order, each piece
// valid only during its call. An entry larger than one piece is unpacked on
// a thread of its own while the caller takes the pieces before, unless only
// one core is there to run both.
void handInPieces(std::uint64_t size, const PieceProducer& produce, const PieceConsumer& piece) {
    if (size > kPiece && usableCores() > 1) {
        // The ring holds no more than the one piece read inline would, for
        // entries of a few pieces, and a few pieces for larger ones.
        // The first pieces are small: the caller has nothing to do until they come.
        PieceRing ring(static_cast<std::size_t>(std::clamp<std::uint64_t>(size / 8, kPiece / 16, kPiece)), kPiece / 16);
        std::thread producer;
        try {
            producer = std::thread([&] {
                std::exception_ptr failure;
                try {
                    produce(ring);
                } catch (const PieceRing::Abandoned&) {
                } catch (...) {
                    failure = std::current_exception();
                }
                ring.end(std::move(failure));
            });
        } catch (const std::system_error&) {
            // No thread to be had: unpacked on the caller's thread below.
        }
        if (producer.joinable()) {
            struct Join {
                PieceRing& ring;
                std::thread& thread;
                ~Join() {
                    ring.abandon();
                    thread.join();
                }
            } join{ring, producer};
            ring.handOn(piece);
            return;
        }
    }
    DirectSink sink(size, piece);
    produce(sink);
}

}  // namespace

bool OpcPackage::hasCoresToReadAlongside(std::uint64_t size) { return size > kPiece && usableCores() > 2; }

bool isValidPartName(std::string_view name) {
    if (name.size() < 2 || name.front() != '/' || !isWellFormedUtf8(name)) return false;
    for (unsigned char c : name) {
        if (c == '\\' || isControl(c)) return false;
    }
    const auto parts = segments(name.substr(1));
    for (std::string_view part : parts) {
        if (part.empty() || part.back() == '.') return false;
    }
    return true;
}

bool isReservedPartName(std::string_view name) {
    if (equalsIgnoringAsciiCase(name, "/[Content_Types].xml")) return true;
    const auto parts = segments(name.substr(name.empty() ? 0 : 1));
    if (parts.size() < 2) return false;
    const std::string last = foldAscii(parts.back());
    return equalsIgnoringAsciiCase(parts[parts.size() - 2], "_rels") && last.size() >= 5 &&
           last.compare(last.size() - 5, 5, ".rels") == 0;
}

struct OpcPackage::Archive {
    std::string bytes;       // empty when read from a file
    std::uint64_t size = 0;  // of the whole archive
    zip_t* zip = nullptr;
    std::u16string label;
    ~Archive() {
        if (zip != nullptr) zip_discard(zip);
    }

    [[noreturn]] void corrupt(const std::string& reason) const {
        ex::throwMessage(msg::PackageCorrupt(label, u16(reason)));
    }

    // The entry unpacked, checked against its recorded size (the bound was checked
    // when the directory was read) and its checksum.
    std::string read(std::int64_t index, std::uint64_t size, const std::string& name) const {
        std::string out;
        out.resize(static_cast<std::size_t>(size));
        std::uint64_t got = 0;
        unpack(
            index, size, name, [&](std::uint64_t) { return out.data() + got; }, [&](std::size_t n) { got += n; });
        return out;
    }

    // The same in pieces of at most kPiece bytes, handed to `piece` in order as
    // they are unpacked; the checksum is known only after the last piece.
    void readInPieces(std::int64_t index, std::uint64_t size, const std::string& name,
                      const PieceConsumer& piece) const {
        handInPieces(
            size,
            [&](PieceSink& sink) {
                unpack(
                    index, size, name, [&](std::uint64_t) { return sink.room(); }, [&](std::size_t n) { sink.made(n); },
                    [&] { return sink.capacity(); });
            },
            piece);
    }

private:
    // Unpacks into the room `at` gives (at most `step()` bytes, or all that is
    // left), telling `took` how many bytes arrived each time.
    void unpack(std::int64_t index, std::uint64_t size, const std::string& name,
                const std::function<char*(std::uint64_t)>& at, const std::function<void(std::size_t)>& took,
                const std::function<std::size_t()>& step = {}) const {
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr) corrupt("the entry '" + name + "' cannot be unpacked: " + zip_strerror(zip));
        try {
            std::uint64_t got = 0;
            while (true) {
                if (got == size) {
                    char extra = 0;
                    const zip_int64_t n = zip_fread(file, &extra, 1);
                    if (n < 0) corrupt("the entry '" + name + "' cannot be unpacked: " + zip_file_strerror(file));
                    if (n > 0) corrupt("the entry '" + name + "' unpacks to more bytes than recorded");
                    break;
                }
                const std::uint64_t want = !step ? size - got : std::min<std::uint64_t>(step(), size - got);
                const zip_int64_t n = zip_fread(file, at(want), want);
                if (n < 0) corrupt("the entry '" + name + "' cannot be unpacked: " + zip_file_strerror(file));
                if (n == 0) break;
                got += static_cast<std::uint64_t>(n);
                took(static_cast<std::size_t>(n));
            }
            if (got != size) corrupt("the entry '" + name + "' unpacks to fewer bytes than recorded");
        } catch (...) {
            zip_fclose(file);
            throw;
        }
        if (zip_fclose(file) != 0) corrupt("the entry '" + name + "' fails its checksum");
    }
};

namespace {

// The fastest deflate level: the slow ones cost most of a save of a large
// part for a few percent of its size. zlib's default memory level packs it
// faster than libzip's own (the larger level) and about as small.
constexpr int kDeflateLevel = 1;
constexpr int kDeflateMemLevel = 8;
constexpr std::size_t kZlibStep = std::size_t{1} << 30;  // zlib counts in 32 bits

// Unpacks a part packed by PackedBytes into the sink a bounded piece at a
// time; the size and checksum are those recorded when it was packed.
void inflateInto(const std::string& packed, std::uint64_t size, std::uint32_t crc, const std::u16string& label,
                 const std::string& name, PieceSink& sink) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    const auto corrupt = [&] {
        ex::throwMessage(msg::PackageCorrupt(label, u16("the entry '" + name + "' cannot be unpacked")));
    };
    std::size_t fed = 0;
    std::uint64_t got = 0;
    uLong check = crc32_z(0L, Z_NULL, 0);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && fed < packed.size()) {
            const std::size_t n = std::min(kZlibStep, packed.size() - fed);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + fed));
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        char* const buffer = sink.room();
        const std::size_t capacity = sink.capacity();
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = static_cast<uInt>(capacity);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) corrupt();
        const std::size_t n = capacity - z.avail_out;
        if (n == 0 && rc == Z_OK && z.avail_in == 0 && fed == packed.size()) corrupt();
        got += n;
        if (got > size) corrupt();
        check = crc32_z(check, reinterpret_cast<const Bytef*>(buffer), n);
        if (n > 0) sink.made(n);
    }
    if (got != size || static_cast<std::uint32_t>(check) != crc) corrupt();
}

// The same handed to `piece` in order.
void inflatePacked(const std::string& packed, std::uint64_t size, std::uint32_t crc, const std::u16string& label,
                   const std::string& name, const PieceConsumer& piece) {
    handInPieces(
        size, [&](PieceSink& sink) { inflateInto(packed, size, crc, label, name, sink); }, piece);
}

// Hands a packed part to libzip as it is: its stat says it is deflated already,
// so that libzip copies it instead of unpacking and packing it again.
struct PackedSource {
    const std::string* packed = nullptr;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::size_t at = 0;
    zip_error_t error{};
    PackedSource() { zip_error_init(&error); }
    ~PackedSource() { zip_error_fini(&error); }
    PackedSource(const PackedSource&) = delete;
    PackedSource& operator=(const PackedSource&) = delete;
};

zip_int64_t readPackedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    PackedSource& source = *static_cast<PackedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN: source.at = 0; return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t n = static_cast<std::size_t>(
                std::min<zip_uint64_t>(length, static_cast<zip_uint64_t>(source.packed->size() - source.at)));
            std::memcpy(data, source.packed->data() + source.at, n);
            source.at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&source.error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            st->size = source.size;
            st->comp_size = source.packed->size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = source.crc;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            if (length < sizeof(zip_file_attributes_t)) {
                zip_error_set(&source.error, ZIP_ER_INVAL, 0);
                return -1;
            }
            // The deflate option of the entry's flags (bits 1 and 2): fast, as libzip marks its own fast level.
            auto* attributes = static_cast<zip_file_attributes_t*>(data);
            attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
            attributes->general_purpose_bit_flags = 2 << 1;
            attributes->general_purpose_bit_mask = 3 << 1;
            return sizeof(zip_file_attributes_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                                  -1);
        default: zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

// The deflate stream and the checksum of a part's bytes, packed a block at a
// time. Each block is deflated on its own and ends byte-aligned (a sync
// flush), the last one with the final block, so the blocks joined in order
// are one deflate stream, and their checksums combine into the part's. Once
// a block is full and more may come, threads of their own pack the blocks
// while the caller makes the next; a caller that gets ahead packs a waiting
// block itself. The last block is packed in quarters, side by side; a part
// of at most half a block is packed by the caller alone. The caller takes
// the result only after every block is packed.
struct OpcPackage::PackedBytes::Deflater {
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    struct Block {
        std::string in;
        std::string out;
        uLong crc = 0;
        std::size_t size = 0;  // of `in`, which goes once packed
        bool last = false;
    };

    std::string packed;
    uLong crc = crc32_z(0L, Z_NULL, 0);
    std::string current;  // the bytes of the block being filled
    std::vector<std::unique_ptr<Block>> blocks;
    std::size_t taken = 0;  // blocks handed to a packer
    std::size_t packedCount = 0;
    bool noThreads = false;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    bool abandoned = false;
    std::exception_ptr failure;

    Deflater() = default;
    ~Deflater() { stop(true); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void feed(std::string_view piece) {
        while (!piece.empty()) {
            if (current.capacity() < kBlock) current.reserve(kBlock);
            const std::size_t n = std::min(piece.size(), kBlock - current.size());
            current.append(piece.substr(0, n));
            piece.remove_prefix(n);
            if (current.size() == kBlock) submit(false);
        }
    }

    // Every byte packed and the stream ended; a packing failure passes on.
    void finish() {
        // The last block is cut in a few, so that the packers share the tail too.
        constexpr std::size_t kTail = kBlock / 4;
        if (current.size() > 2 * kTail) {
            const std::string tail = std::move(current);
            std::size_t at = 0;
            for (; tail.size() - at > kTail; at += kTail) {
                current.assign(tail, at, kTail);
                submit(false);
            }
            current.assign(tail, at, std::string::npos);
        }
        submit(true);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return packedCount == blocks.size() || failure; });
        }
        stop(false);
        if (failure) std::rethrow_exception(failure);
        std::size_t total = 0;
        for (const auto& block : blocks) total += block->out.size();
        packed.reserve(total);
        for (auto& block : blocks) {
            packed += block->out;
            crc = crc32_combine(crc, block->crc, static_cast<z_off_t>(block->size));
            block.reset();
        }
        blocks.clear();
    }

private:
    // Hands the filled block over, then packs waiting blocks itself while
    // more of them wait than the packers keep up with (all at the end).
    void submit(bool last) {
        auto block = std::make_unique<Block>();
        block->in = std::move(current);
        block->last = last;
        current = std::string();
        {
            const std::lock_guard lock(mutex);
            if (failure) std::rethrow_exception(failure);
            blocks.push_back(std::move(block));
        }
        changed.notify_all();
        // More is coming: the packers take this block while the caller makes the next.
        if (!last) startWorkers();
        while (true) {
            Block* mine = nullptr;
            {
                const std::lock_guard lock(mutex);
                if (failure) std::rethrow_exception(failure);
                const std::size_t waiting = blocks.size() - taken;
                if (waiting == 0 || (!last && !noThreads && !workers.empty() && waiting <= 2 * workers.size())) break;
                mine = blocks[taken++].get();
            }
            packOrFail(*mine);
        }
    }

    void startWorkers() {
        if (!workers.empty() || noThreads) return;
        const std::size_t cores = usableCores();
        // The caller makes the bytes on one core; the others pack.
        const std::size_t count = std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 3);
        try {
            for (std::size_t k = 0; k < count; ++k) workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (workers.empty()) noThreads = true;
        }
    }

    void work() {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return taken < blocks.size() || closing; });
            if (abandoned || failure || taken == blocks.size()) return;
            Block* block = blocks[taken++].get();
            lock.unlock();
            packOrFail(*block);
            lock.lock();
        }
    }

    void packOrFail(Block& block) {
        try {
            pack(block);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            ++packedCount;
            changed.notify_all();
            return;
        }
        const std::lock_guard lock(mutex);
        ++packedCount;
        changed.notify_all();
    }

    static void pack(Block& block) {
        z_stream stream{};
        if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        struct End {
            z_stream& s;
            ~End() { deflateEnd(&s); }
        } end{stream};
        block.crc = crc32_z(0L, reinterpret_cast<const Bytef*>(block.in.data()), block.in.size());
        // Room for the stream's bound and the empty stored block of the flush.
        block.out.resize(deflateBound(&stream, static_cast<uLong>(block.in.size())) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(block.in.data());
        stream.avail_in = static_cast<uInt>(block.in.size());
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        while (true) {
            stream.next_out = reinterpret_cast<Bytef*>(block.out.data() + stream.total_out);
            stream.avail_out = static_cast<uInt>(block.out.size() - stream.total_out);
            const int rc = deflate(&stream, flush);
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
            if (!block.last && stream.avail_in == 0 && stream.avail_out != 0) break;
            block.out.resize(block.out.size() + 65536);
        }
        block.out.resize(static_cast<std::size_t>(stream.total_out));
        block.out.shrink_to_fit();
        block.size = block.in.size();
        std::string().swap(block.in);
    }

    // Waits for the packing threads: after the blocks waiting, or at once when abandoning them.
    void stop(bool abandon) noexcept {
        {
            const std::lock_guard lock(mutex);
            closing = true;
            abandoned = abandon;
        }
        changed.notify_all();
        for (std::thread& worker : workers)
            if (worker.joinable()) worker.join();
        workers.clear();
    }
};

OpcPackage::PackedBytes::PackedBytes() : m_deflater(std::make_unique<Deflater>()) {}
OpcPackage::PackedBytes::PackedBytes(PackedBytes&&) noexcept = default;
OpcPackage::PackedBytes& OpcPackage::PackedBytes::operator=(PackedBytes&&) noexcept = default;
OpcPackage::PackedBytes::~PackedBytes() = default;

void OpcPackage::PackedBytes::feed(std::string_view piece) {
    if (piece.empty()) return;
    m_size += piece.size();
    m_deflater->feed(piece);
}

OpcPackage::OpcPackage() { m_defaults = {{"rels", kRelationshipsContentType}, {"xml", kXmlContentType}}; }

OpcPackage::OpcPackage(OpcPackage&&) noexcept = default;
OpcPackage& OpcPackage::operator=(OpcPackage&&) noexcept = default;
OpcPackage::~OpcPackage() = default;

// The archive is read from the file where it lies, the directory first and
// each entry when asked for, through a descriptor held until the package is
// dropped: a file replaced meanwhile (as a save replaces it) is still read as
// it was opened, and none of it is copied whole.
OpcPackage OpcPackage::readFile(const std::u16string& fileSpec) {
    std::uint64_t size = 0;
    const int fd = openPackageFile(fileSpec, toFileSystemPath(fileSpec), size);
    if (fd < 0) {
        OpcPackage fresh;
        fresh.m_label = fileSpec;
        return fresh;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ex::throwMessage(msg::PackageReadFailed(fileSpec, u16(std::strerror(error))));
    }
    ZipError error;
    // The length the file had when opened: one that grows meanwhile is read as it was.
    zip_source_t* source = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(size), &error.error);
    if (source == nullptr) {
        std::fclose(file);
        throw std::bad_alloc();
    }
    auto archive = std::make_shared<Archive>();
    archive->size = size;
    archive->label = fileSpec;
    return openArchive(std::move(archive), source, true);
}

OpcPackage OpcPackage::fromBytes(std::string bytes, const std::u16string& label) {
    auto archive = std::make_shared<Archive>();
    archive->bytes = std::move(bytes);
    archive->size = archive->bytes.size();
    archive->label = label;
    ZipError error;
    zip_source_t* source = zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &error.error);
    if (source == nullptr) throw std::bad_alloc();
    return openArchive(std::move(archive), source, false);
}

OpcPackage OpcPackage::openArchive(std::shared_ptr<Archive> archive, zip_source_t* source, bool fromFile) {
    const std::u16string& label = archive->label;  // the archive outlives the move into load
    // The bounds that need no read, before the directory is read.
    const std::uint64_t limit = packageLimits().maxFileSize;
    if (archive->size > limit || archive->size < kMinimalZipSize) {
        zip_source_free(source);
        if (archive->size > limit) ex::throwMessage(msg::PackageTooLarge(label, u16(archive->size), u16(limit)));
        ex::throwMessage(msg::PackageNotZip(label));
    }
    ZipError error;
    archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error);
    if (archive->zip == nullptr) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error.error);
        if (code == ZIP_ER_READ && fromFile) {
            ex::throwMessage(msg::PackageReadFailed(label, u16(zip_error_strerror(&error.error))));
        }
        switch (code) {
            case ZIP_ER_MEMORY: throw std::bad_alloc();
            case ZIP_ER_NOZIP:
            case ZIP_ER_EOF:
            case ZIP_ER_SEEK:
            case ZIP_ER_READ: ex::throwMessage(msg::PackageNotZip(label));
            default: archive->corrupt(zip_error_strerror(&error.error));
        }
    }
    return load(std::move(archive), label);
}

OpcPackage OpcPackage::load(std::shared_ptr<Archive> archive, const std::u16string& label) {
    const PackageLimits limits = packageLimits();
    OpcPackage package;
    package.m_defaults.clear();
    package.m_label = label;
    package.m_exists = true;

    const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    if (count < 0) archive->corrupt("its directory cannot be read");
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        ex::throwMessage(msg::TooManyEntries(label, u16(static_cast<std::uint64_t>(count)), u16(limits.maxEntries)));
    }
    std::set<std::string> folded;
    std::uint64_t total = 0;
    Entry contentTypes, relationships;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
            (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
            archive->corrupt("the entry " + std::to_string(i) + " of its directory cannot be read");
        }
        const std::string name = st.name;
        if (!isSafeEntryName(name)) ex::throwMessage(msg::UnsafeEntryName(label, u16(name)));
        if (!folded.insert(foldAscii(name)).second) ex::throwMessage(msg::DuplicateEntryName(label, u16(name)));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            archive->corrupt("the entry '" + name + "' is encrypted");
        }
        // A forged packed size would otherwise let a tiny file ask for a large buffer.
        if (st.comp_size > archive->size) {
            archive->corrupt("the entry '" + name + "' claims more packed bytes than the file holds");
        }
        switch (entryBreach(limits, st.size, st.comp_size, total)) {
            case Breach::None: break;
            case Breach::EntrySize:
                ex::throwMessage(msg::PartTooLarge(label, u16(name), u16(st.size), u16(limits.maxEntrySize)));
            case Breach::TotalSize: ex::throwMessage(msg::PackageTooLarge(label, u16(total), u16(limits.maxTotalSize)));
            case Breach::Compression: ex::throwMessage(msg::SuspiciousCompression(label, u16(name)));
        }
        if ((st.valid & ZIP_STAT_CRC) == 0) archive->corrupt("the entry '" + name + "' has no checksum");
        Entry entry{name, i, st.size, nullptr, st.crc};
        if (equalsIgnoringAsciiCase(name, kContentTypesEntry)) {
            contentTypes = entry;
        } else if (equalsIgnoringAsciiCase(name, kRelationshipsEntry)) {
            relationships = entry;
        } else {
            package.m_entries.push_back(std::move(entry));
        }
    }
    package.m_archive = archive;
    if (contentTypes.index < 0) ex::throwMessage(msg::ContentTypesMissing(label));
    if (relationships.index < 0) ex::throwMessage(msg::RelationshipsMissing(label));

    // Content types.
    {
        const std::string text = archive->read(contentTypes.index, contentTypes.size, contentTypes.name);
        auto malformed = [&](const std::string& why) { ex::throwMessage(msg::ContentTypesMalformed(label, u16(why))); };
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
        if (!parsed) malformed(parseFailure(parsed));
        const pugi::xml_node root = doc.document_element();
        if (localName(root) != "Types") malformed("its root element is not 'Types'");
        std::set<std::string> extensions, overrides;
        for (const pugi::xml_node& node : root.children()) {
            if (node.type() != pugi::node_element) continue;
            const std::string kind = localName(node);
            const std::string type = node.attribute("ContentType").as_string();
            if (type.empty()) malformed("an entry has no 'ContentType'");
            if (kind == "Default") {
                const std::string extension = node.attribute("Extension").as_string();
                if (extension.empty()) malformed("a 'Default' has no 'Extension'");
                if (!extensions.insert(foldAscii(extension)).second) {
                    malformed("the extension '" + extension + "' has two defaults");
                }
                package.m_defaults.emplace_back(extension, type);
            } else if (kind == "Override") {
                const std::string partName = node.attribute("PartName").as_string();
                if (!isValidPartName(partName)) malformed("the override for '" + partName + "' names no valid part");
                if (!overrides.insert(foldAscii(partName)).second) {
                    malformed("the part '" + partName + "' has two overrides");
                }
                package.m_overrides.emplace_back(partName, type);
            } else {
                malformed("the element '" + kind + "' is neither 'Default' nor 'Override'");
            }
        }
    }

    // Root relationships.
    {
        const std::string text = archive->read(relationships.index, relationships.size, relationships.name);
        auto malformed = [&](const std::string& why) {
            ex::throwMessage(msg::RelationshipsMalformed(label, u16(why)));
        };
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
        if (!parsed) malformed(parseFailure(parsed));
        const pugi::xml_node root = doc.document_element();
        if (localName(root) != "Relationships") malformed("its root element is not 'Relationships'");
        std::set<std::string> ids;
        for (const pugi::xml_node& node : root.children()) {
            if (node.type() != pugi::node_element) continue;
            if (localName(node) != "Relationship")
                malformed("the element '" + localName(node) + "' is no 'Relationship'");
            Relationship rel;
            rel.id = node.attribute("Id").as_string();
            rel.type = node.attribute("Type").as_string();
            rel.target = node.attribute("Target").as_string();
            const std::string mode = node.attribute("TargetMode").as_string("Internal");
            if (rel.id.empty() || rel.type.empty() || rel.target.empty()) {
                malformed("a relationship lacks its 'Id', 'Type' or 'Target'");
            }
            if (!ids.insert(rel.id).second) malformed("the id '" + rel.id + "' is used twice");
            if (mode == "External") {
                rel.external = true;
            } else if (mode == "Internal") {
                if (rel.target.front() != '/') rel.target.insert(rel.target.begin(), '/');
                if (!isValidPartName(rel.target)) {
                    malformed("the relationship '" + rel.id + "' targets '" + rel.target +
                              "', which is no valid part name");
                }
            } else {
                malformed("the relationship '" + rel.id + "' has the unknown target mode '" + mode + "'");
            }
            package.m_relationships.push_back(std::move(rel));
        }
    }
    return package;
}

const OpcPackage::Entry* OpcPackage::findEntry(std::string_view entryName) const {
    for (const Entry& e : m_entries) {
        if (equalsIgnoringAsciiCase(e.name, entryName)) return &e;
    }
    return nullptr;
}

std::string OpcPackage::entryContent(const Entry& entry) const {
    if (entry.packed) {
        std::string out;
        out.reserve(static_cast<std::size_t>(entry.size));
        inflatePacked(*entry.content, entry.size, entry.crc, m_label, entry.name,
                      [&](std::string_view piece) { out.append(piece); });
        return out;
    }
    if (entry.content) return *entry.content;
    if (entry.index < 0 || !m_archive) return {};
    return m_archive->read(entry.index, entry.size, entry.name);
}

std::vector<std::string> OpcPackage::partNames() const {
    std::vector<std::string> names;
    for (const Entry& e : m_entries) {
        if (!isFolderEntry(e.name)) names.push_back("/" + e.name);
    }
    return names;
}

bool OpcPackage::holdsPart(std::string_view partName) const {
    return partName.size() > 1 && partName.front() == '/' && !isFolderEntry(partName) &&
           findEntry(partName.substr(1)) != nullptr;
}

std::uint64_t OpcPackage::partSize(std::string_view partName) const {
    if (!holdsPart(partName)) return 0;
    return findEntry(partName.substr(1))->size;
}

std::optional<std::string> OpcPackage::contentTypeOf(std::string_view partName) const {
    for (const auto& [name, type] : m_overrides) {
        if (equalsIgnoringAsciiCase(name, partName)) return type;
    }
    const std::size_t slash = partName.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? partName : partName.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = last.substr(dot + 1);
    for (const auto& [ext, type] : m_defaults) {
        if (equalsIgnoringAsciiCase(ext, extension)) return type;
    }
    return std::nullopt;
}

std::string OpcPackage::readPart(std::string_view partName) const {
    if (!holdsPart(partName)) ex::throwMessage(msg::PartMissing(m_label, u16(partName)));
    return entryContent(*findEntry(partName.substr(1)));
}

void OpcPackage::readPartInPieces(std::string_view partName, const std::function<void(std::string_view)>& piece) const {
    if (!holdsPart(partName)) ex::throwMessage(msg::PartMissing(m_label, u16(partName)));
    const Entry& entry = *findEntry(partName.substr(1));
    if (entry.packed) {
        inflatePacked(*entry.content, entry.size, entry.crc, m_label, entry.name, piece);
    } else if (entry.content) {
        if (!entry.content->empty()) piece(*entry.content);
    } else if (entry.index >= 0 && m_archive) {
        m_archive->readInPieces(entry.index, entry.size, entry.name, piece);
    }
}

std::uint32_t OpcPackage::partChecksum(std::string_view partName) const {
    if (!holdsPart(partName)) return checksumOf({});
    return findEntry(partName.substr(1))->crc;
}

std::uint32_t OpcPackage::checksumOf(std::string_view bytes) {
    uLong crc = crc32_z(0L, Z_NULL, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    return static_cast<std::uint32_t>(crc);
}

bool OpcPackage::relates(std::string_view partName, std::string_view type) const {
    return std::any_of(m_relationships.begin(), m_relationships.end(), [&](const Relationship& r) {
        return !r.external && r.type == type && equalsIgnoringAsciiCase(r.target, partName);
    });
}

void OpcPackage::setPart(std::string_view partName, std::string_view type, std::string_view contentType,
                         std::string bytes) {
    auto content = std::make_shared<const std::string>(std::move(bytes));
    const std::uint32_t crc = checksumOf(*content);
    const std::uint64_t size = content->size();
    storePart(partName, type, contentType, Entry{"", -1, size, std::move(content), crc});
}

void OpcPackage::setPart(std::string_view partName, std::string_view type, std::string_view contentType,
                         PackedBytes bytes) {
    if (bytes.m_size == 0) {
        setPart(partName, type, contentType, std::string());
        return;
    }
    PackedBytes::Deflater& deflater = *bytes.m_deflater;
    deflater.finish();
    deflater.packed.shrink_to_fit();
    Entry entry{"", -1, bytes.m_size, std::make_shared<const std::string>(std::move(deflater.packed)),
                static_cast<std::uint32_t>(deflater.crc)};
    bytes.m_deflater.reset();
    entry.packed = true;
    storePart(partName, type, contentType, std::move(entry));
}

void OpcPackage::storePart(std::string_view partName, std::string_view type, std::string_view contentType,
                           Entry entry) {
    if (!isValidPartName(partName) || isReservedPartName(partName)) {
        throw std::invalid_argument("OpcPackage::setPart: not a part name: " + std::string(partName));
    }
    entry.name = std::string(partName.substr(1));
    auto same = std::find_if(m_entries.begin(), m_entries.end(),
                             [&](const Entry& e) { return equalsIgnoringAsciiCase(e.name, entry.name); });
    if (same != m_entries.end()) {
        *same = std::move(entry);
    } else {
        m_entries.push_back(std::move(entry));
    }
    auto override = std::find_if(m_overrides.begin(), m_overrides.end(),
                                 [&](const auto& o) { return equalsIgnoringAsciiCase(o.first, partName); });
    if (override != m_overrides.end()) {
        *override = {std::string(partName), std::string(contentType)};
    } else {
        m_overrides.emplace_back(std::string(partName), std::string(contentType));
    }
    if (!relates(partName, type)) {
        std::set<std::string> used;
        for (const Relationship& r : m_relationships) used.insert(r.id);
        std::size_t n = 1;
        while (used.count("R" + std::to_string(n)) != 0) ++n;
        m_relationships.push_back(
            Relationship{"R" + std::to_string(n), std::string(type), std::string(partName), false});
    }
}

void OpcPackage::removePart(std::string_view partName, std::string_view type) {
    std::erase_if(m_relationships, [&](const Relationship& r) {
        return !r.external && r.type == type && equalsIgnoringAsciiCase(r.target, partName);
    });
    const bool stillTargeted = std::any_of(m_relationships.begin(), m_relationships.end(), [&](const Relationship& r) {
        return !r.external && equalsIgnoringAsciiCase(r.target, partName);
    });
    if (stillTargeted || partName.empty()) return;
    const std::string_view entryName = partName.substr(1);
    std::erase_if(m_entries, [&](const Entry& e) { return equalsIgnoringAsciiCase(e.name, entryName); });
    std::erase_if(m_overrides, [&](const auto& o) { return equalsIgnoringAsciiCase(o.first, partName); });
}

std::string OpcPackage::toBytes() const {
    auto fail = [&](const std::string& why) { ex::throwMessage(msg::PackageWriteFailed(m_label, u16(why))); };

    // A packed entry's data is its deflated stream; size and crc are of its unpacked bytes.
    // A carried entry has no data: it is copied from the archive read.
    struct Outgoing {
        std::string name;
        std::shared_ptr<const std::string> data;
        bool packed = false;
        std::int64_t carried = -1;  // its index in the archive read
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        Outgoing(std::string n, std::shared_ptr<const std::string> d) : name(std::move(n)), data(std::move(d)) {
            size = data ? data->size() : 0;
        }
    };
    std::vector<Outgoing> files;
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Types");
        root.append_attribute("xmlns") = kContentTypesNamespace;
        for (const auto& [ext, type] : m_defaults) {
            pugi::xml_node node = root.append_child("Default");
            node.append_attribute("Extension") = ext.c_str();
            node.append_attribute("ContentType") = type.c_str();
        }
        for (const auto& [name, type] : m_overrides) {
            pugi::xml_node node = root.append_child("Override");
            node.append_attribute("PartName") = name.c_str();
            node.append_attribute("ContentType") = type.c_str();
        }
        files.emplace_back(std::string(kContentTypesEntry),
                           std::make_shared<const std::string>(detail::saveXml(doc, false)));
    }
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Relationships");
        root.append_attribute("xmlns") = kRelationshipsNamespace;
        for (const Relationship& r : m_relationships) {
            pugi::xml_node node = root.append_child("Relationship");
            node.append_attribute("Id") = r.id.c_str();
            node.append_attribute("Type") = r.type.c_str();
            node.append_attribute("Target") = r.target.c_str();
            if (r.external) node.append_attribute("TargetMode") = "External";
        }
        files.emplace_back(std::string(kRelationshipsEntry),
                           std::make_shared<const std::string>(detail::saveXml(doc, false)));
    }
    for (const Entry& e : m_entries) {
        if (!isFolderEntry(e.name) && !e.content && e.index >= 0 && m_archive) {
            // Carried over as its packed bytes, never unpacked: an entry that this
            // write does not change stays as it was, even one that would not unpack.
            files.emplace_back(e.name, nullptr);
            files.back().carried = e.index;
            files.back().size = e.size;
            continue;
        }
        files.emplace_back(e.name, isFolderEntry(e.name) ? std::make_shared<const std::string>()
                                   : e.content           ? e.content
                                                         : std::make_shared<const std::string>(entryContent(e)));
        if (e.packed) {
            files.back().packed = true;
            files.back().size = e.size;
            files.back().crc = e.crc;
        }
    }

    // Refused before anything is packed when the sizes alone break a bound.
    const PackageLimits limits = packageLimits();
    if (files.size() > limits.maxEntries) {
        ex::throwMessage(msg::PackageOverLimit(
            m_label, u16("it would hold " + std::to_string(files.size()) + " entries, more than the limit of " +
                         std::to_string(limits.maxEntries))));
    }
    {
        std::uint64_t total = 0;
        for (const Outgoing& f : files)
            refuseBreach(m_label, limits, entryBreach(limits, f.size, f.size, total), f.name, f.size, total);
    }

    ZipError error;
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error.error);
    if (sink == nullptr) throw std::bad_alloc();
    zip_t* zip = zip_open_from_source(sink, ZIP_TRUNCATE, &error.error);
    if (zip == nullptr) {
        zip_source_free(sink);
        fail(zip_error_strerror(&error.error));
    }
    zip_source_keep(sink);
    struct SinkOwner {
        zip_source_t* sink;
        ~SinkOwner() { zip_source_free(sink); }
    } sinkOwner{sink};
    bool closed = false;
    struct ZipOwner {
        zip_t* zip;
        bool& closed;
        ~ZipOwner() {
            if (!closed) zip_discard(zip);
        }
    } zipOwner{zip, closed};

    const auto stamp = entryTimeStamp();
    std::deque<PackedSource> packedSources;  // until the archive is closed
    for (const Outgoing& f : files) {
        const std::string& name = f.name;
        const std::shared_ptr<const std::string>& data = f.data;
        zip_int64_t index;
        if (isFolderEntry(name)) {
            index = zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (f.carried >= 0) {
            // The whole entry as it is packed: libzip copies its bytes, sizes and checksum.
            zip_source_t* source =
                zip_source_zip(zip, m_archive->zip, static_cast<zip_uint64_t>(f.carried), ZIP_FL_COMPRESSED, 0, 0);
            if (source == nullptr) fail("the entry '" + name + "' cannot be copied: " + zip_strerror(zip));
            index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        } else if (f.packed) {
            PackedSource& state = packedSources.emplace_back();
            state.packed = data.get();
            state.size = f.size;
            state.crc = f.crc;
            zip_source_t* source = zip_source_function(zip, readPackedSource, &state);
            if (source == nullptr) fail(zip_strerror(zip));
            index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        } else {
            zip_source_t* source = zip_source_buffer(zip, data->data(), data->size(), 0);
            if (source == nullptr) fail(zip_strerror(zip));
            index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
            // The fastest deflate level: the slow ones cost most of a save of a
            // large part for a few percent of its size.
            if (index >= 0 && zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) != 0)
                fail("the entry '" + name + "' cannot be compressed: " + zip_strerror(zip));
        }
        if (index < 0) fail("the entry '" + name + "' cannot be added: " + zip_strerror(zip));
        if (zip_file_set_dostime(zip, static_cast<zip_uint64_t>(index), stamp.first, stamp.second, 0) != 0) {
            fail("the entry '" + name + "' cannot be stamped: " + zip_strerror(zip));
        }
    }
    if (zip_close(zip) != 0) fail(zip_strerror(zip));
    closed = true;

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(sink, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) fail("the archive size is unknown");
    std::string out(static_cast<std::size_t>(st.size), '\0');
    if (zip_source_open(sink) != 0) fail("the archive cannot be read back");
    const zip_int64_t n = zip_source_read(sink, out.data(), out.size());
    zip_source_close(sink);
    if (n < 0 || static_cast<std::uint64_t>(n) != out.size()) fail("the archive cannot be read back");
    checkReadableAgain(out, limits);
    return out;
}

// The bounds that need the packed archive: its size and each entry's compression.
void OpcPackage::checkReadableAgain(const std::string& bytes, const PackageLimits& limits) const {
    if (bytes.size() > limits.maxFileSize) {
        ex::throwMessage(msg::PackageOverLimit(
            m_label, u16("the file would be " + std::to_string(bytes.size()) + " bytes, more than the limit of " +
                         std::to_string(limits.maxFileSize) + " bytes")));
    }
    ZipError error;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
    if (source == nullptr) throw std::bad_alloc();
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error.error);
    if (zip == nullptr) {
        zip_source_free(source);
        ex::throwMessage(msg::PackageWriteFailed(m_label, u"the archive written cannot be read back"));
    }
    struct Closer {
        zip_t* zip;
        ~Closer() { zip_discard(zip); }
    } closer{zip};
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
            ex::throwMessage(msg::PackageWriteFailed(m_label, u"the archive written cannot be read back"));
        }
        refuseBreach(m_label, limits, entryBreach(limits, st.size, st.comp_size, total), st.name, st.size, total);
    }
}

}  // namespace krdd
