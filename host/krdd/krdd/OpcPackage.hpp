#pragma once
// A package file in the Open Packaging Conventions form: a ZIP archive whose
// entry "[Content_Types].xml" gives the content type of every part (by
// Default extension or by Override part name) and whose entry "_rels/.rels"
// holds the relationships from the package root to its parts. A part is
// named by an absolute name ("/coderData/velmark.xml"); its ZIP entry is the
// same name without the leading "/", in UTF-8, not percent-encoded. Part names
// that differ only in ASCII case name the same part, in every operation here.
//
// Reading checks the whole directory before anything is unpacked: the size
// and entry bounds of PackageLimits, safe entry names (no "..", ".", empty
// segment, backslash, absolute name or control character; no two names that
// differ only in ASCII case), both package entries present and well-formed.
// Entries are unpacked only when asked for, and each is checked against its
// recorded size and checksum. Every refusal is a message exception of the
// catalog "krdd:messages" naming the file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip_source;  // the ZIP library's

namespace krdd {

struct PackageLimits;

// True for an absolute part name: "/" followed by segments separated by "/",
// none empty or ending in "." (so neither "." nor ".."), no backslash, no
// control character, well-formed UTF-8.
bool isValidPartName(std::string_view utf8);
// True for the names of the package's own entries ("/[Content_Types].xml" and
// relationship parts, "/.../_rels/<name>.rels"), which no part may take.
bool isReservedPartName(std::string_view utf8);

class OpcPackage {
public:
    struct Relationship {
        std::string id;
        std::string type;
        std::string target;  // an absolute part name, or the text as written when external
        bool external = false;
        bool operator==(const Relationship&) const = default;
    };

    // A new package without parts, with the usual defaults for "rels" and "xml".
    OpcPackage();
    // The package in the file, or a new package when no file exists there (exists()
    // is then false). fileSpec names the file in messages. The file stays open
    // while the package lives: its parts are unpacked from it when asked for,
    // as the file was when opened even if it is replaced meanwhile.
    static OpcPackage readFile(const std::u16string& fileSpec);
    // The package held in bytes; label names it in messages.
    static OpcPackage fromBytes(std::string bytes, const std::u16string& label);

    OpcPackage(OpcPackage&&) noexcept;
    OpcPackage& operator=(OpcPackage&&) noexcept;
    ~OpcPackage();

    // False for a package made new (no file was there).
    bool exists() const { return m_exists; }

    // The names of the parts held, in archive order (the package's own two entries and
    // folder entries left out).
    std::vector<std::string> partNames() const;
    bool holdsPart(std::string_view partName) const;
    // The unpacked size of a part held; 0 when the part is not held.
    std::uint64_t partSize(std::string_view partName) const;
    // The content type of a part name: its Override, else the Default of its extension
    // (ASCII case ignored); nullopt when neither exists.
    std::optional<std::string> contentTypeOf(std::string_view partName) const;
    // The unpacked bytes of a part held; throws PartMissing when it is not held.
    std::string readPart(std::string_view partName) const;
    // The same bytes handed to `piece` in order, a bounded piece at a time, so that
    // a large part is never held whole. `piece` runs on the caller's thread, each
    // piece valid only during its call; a large part is unpacked on a thread of its
    // own a few pieces ahead (inline when one core only is there). Every check of
    // readPart still applies: its refusal is thrown here and no piece is handed
    // after it (a failing checksum is found only once the last piece is unpacked).
    // An exception from `piece` stops the unpacking and reaches the caller.
    void readPartInPieces(std::string_view partName, const std::function<void(std::string_view)>& piece) const;
    // Whether a part of `size` unpacked bytes comes in several pieces with a
    // core to spare for each of the unpacking and another thread.
    static bool hasCoresToReadAlongside(std::uint64_t size);
    // The CRC-32 of a part's unpacked bytes without unpacking them: the recorded one
    // for a part read from the file (which unpacking verifies), the computed one
    // for a part stored since; that of no bytes when the part is not held.
    std::uint32_t partChecksum(std::string_view partName) const;
    static std::uint32_t checksumOf(std::string_view bytes);

    // The root relationships, in document order.
    const std::vector<Relationship>& relationships() const { return m_relationships; }
    // Whether an internal root relationship of type targets partName.
    bool relates(std::string_view partName, std::string_view type) const;

    // A part's bytes deflated as they are handed over a piece at a time, so
    // that a large part is stored without being held whole unpacked (a
    // megabyte block at a time, past the first block on threads of their own
    // while the caller makes the next pieces).
    class PackedBytes {
    public:
        PackedBytes();
        PackedBytes(PackedBytes&&) noexcept;
        PackedBytes& operator=(PackedBytes&&) noexcept;
        ~PackedBytes();
        void feed(std::string_view piece);
        // The number of bytes handed over so far.
        std::uint64_t size() const { return m_size; }

    private:
        friend class OpcPackage;
        struct Deflater;
        std::unique_ptr<Deflater> m_deflater;
        std::uint64_t m_size = 0;
    };

    // Stores bytes as the part, sets its content type as an Override and adds an
    // internal root relationship of type to it when there is none. Other parts,
    // relationships and content types stay as they were. The name must be valid and
    // not reserved (std::invalid_argument otherwise; callers check first).
    void setPart(std::string_view partName, std::string_view type, std::string_view contentType, std::string bytes);
    // The same for bytes packed already; an empty one stores an empty part.
    void setPart(std::string_view partName, std::string_view type, std::string_view contentType, PackedBytes bytes);
    // Removes the part, its Override and every internal root relationship of type to
    // it; a part that other relationships still target stays held.
    void removePart(std::string_view partName, std::string_view type);

    // The package as the bytes of a ZIP archive: "[Content_Types].xml" first, then
    // "_rels/.rels", then the other entries in their order (new ones last). An entry
    // of the file read that was not replaced is copied as its packed bytes, with its
    // recorded sizes and checksum, without being unpacked (so one that would fail
    // its checksum is kept as it was, and does not stop the write). A package
    // that readFile would refuse under the PackageLimits in force is refused instead
    // ("PackageOverLimit"), so that whatever is written opens again.
    std::string toBytes() const;

private:
    struct Archive;
    struct Entry {
        std::string name;                            // ZIP entry name
        std::int64_t index = -1;                     // in the archive read, or -1 for new content
        std::uint64_t size = 0;                      // unpacked size
        std::shared_ptr<const std::string> content;  // replaced or new content (deflated when packed)
        std::uint32_t crc = 0;                       // CRC-32 of the unpacked bytes
        bool packed = false;
    };
    void storePart(std::string_view partName, std::string_view type, std::string_view contentType, Entry entry);
    // The package of an archive whose source (the file's or the bytes') is
    // not open yet; the archive takes it.
    static OpcPackage openArchive(std::shared_ptr<Archive> archive, ::zip_source* source, bool fromFile);
    static OpcPackage load(std::shared_ptr<Archive> archive, const std::u16string& label);
    std::string entryContent(const Entry& entry) const;
    void checkReadableAgain(const std::string& bytes, const PackageLimits& limits) const;
    const Entry* findEntry(std::string_view entryName) const;

    std::u16string m_label;
    bool m_exists = false;
    std::shared_ptr<Archive> m_archive;                            // the archive read; null for a new package
    std::vector<Entry> m_entries;                                  // parts and folder entries, archive order
    std::vector<std::pair<std::string, std::string>> m_defaults;   // extension, content type
    std::vector<std::pair<std::string, std::string>> m_overrides;  // part name, content type
    std::vector<Relationship> m_relationships;
};

}  // namespace krdd
