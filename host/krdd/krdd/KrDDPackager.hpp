#pragma once
// Reading and writing the text parts of package files directly, without a
// connection (shipping files, export targets, the parts of an open package).
//
// A part is identified by its name together with the type of the root
// relationship that points at it; a part held in the archive but not related
// by that type is damage ("PartNotRelated"). An empty part counts as absent: writing
// the empty text removes the part, its content-type override and its
// relationships of that type, and reading an absent part gives the empty text.
// A file spec that names no file is a package without parts; writing into it
// creates the file. Writes are atomic (see AtomicFile.hpp) and keep every other
// part, relationship and content type; on disk the text is encoded as
// PartText.hpp describes.
//
// Failures throw message exceptions of the catalog "krdd:messages": a bad file
// spec, part name, relationship type or content type; a damaged or hostile
// package (see OpcPackage.hpp and PackageLimits.hpp); a related part that the
// archive does not hold ("PartMissing"); a part whose content type differs
// from the one asked for ("PartContentTypeMismatch"); bytes that are not text
// ("PartTextMalformed"); a text with a lone surrogate ("TextNotEncodable"); a
// package that would break the reader's bounds ("PackageOverLimit"); a failed
// write ("PackageWriteFailed"). A failed call changes no file.
//
// A package open in the data-dictionary manager remembers what each of its parts
// held when this process last read it from the file (or found it absent) or wrote
// it; once a reading that sets the save base (TextReading) has read a part, only
// such a reading or a write changes what is remembered of it. A write into it
// never replaces a part that differs from that ("PackageChangedSinceRead": another
// program saved it meanwhile) or that was never read and is not empty
// ("PartNotRead"). No write replaces a file that another program changed during
// the write ("PackageChangedSinceRead") or a read-only file ("PackageReadOnly": no
// write permission in its mode, whatever the privileges of the process, or none
// for this process). Of two writes of the same file at once, from any processes,
// the later one finds the other's file ("PackageChangedSinceRead"), or is refused
// when the other takes too long ("PackageLocked").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "krdiag/diagnostics.hpp"

namespace krdd {

class KrDDPackager {
public:
    KrDDPackager() = delete;

    // True when the package relates a non-empty part of that name by relType.
    // With setsSaveBase, a part found absent counts as a reading that sets the
    // save base would (TextReading): a new dictionary starts from its absence.
    static bool hasPart(const std::u16string& fileSpec, const std::u16string& partName, const std::u16string& relType,
                        bool setsSaveBase = false);
    // The part's text into out (the empty text for an absent part); out is left as it
    // was when the call throws. contentType must match the part's (ASCII case ignored).
    static void readString(const std::u16string& fileSpec, const std::u16string& partName,
                           const std::u16string& relType, const std::u16string& contentType, std::u16string& out);
    // The same text as readString gives, in UTF-8, decoded as the part is unpacked
    // (neither the part's bytes nor a UTF-16 copy are held whole). `grown`, when
    // given, is shown the text decoded so far after each piece; those bytes stay
    // as they are in what out receives.
    static void readUTF8String(const std::u16string& fileSpec, const std::u16string& partName,
                               const std::u16string& relType, const std::u16string& contentType, std::string& out,
                               const std::function<void(std::string_view)>& grown = {});
    // The same, with the text unpacked and decoded on a thread of its own
    // where the machine has the cores, while `alongside` runs on the caller's
    // (it is not called otherwise). The reading thread calls `grown` after
    // each piece, `moving` before out's buffer moves or bytes already shown
    // change, and `ended` once nothing more comes, with the whole text, or
    // the empty text when the reading failed (`ended` must not throw; an
    // exception from `grown` or `moving` ends the reading and reaches the
    // caller). `alongside` is given the part's size in bytes; what it was
    // shown stays readable until `moving` or until this call returns.
    // `refused` is asked after each growth whether the text grown so far is
    // refused whatever may follow it: the rest is then not unpacked, out
    // receives the text grown so far and `ended` the empty text. Bytes that
    // are no text stop the unpacking as well: what was decoded before them
    // grows once more and `refused` is asked with true (it may then wait for
    // what reads along); a true gives that text as above, a false the refusal
    // of bytes that are no text.
    // `setsSaveBase` marks the reading of what a later write of the part saves
    // (a dictionary loaded from it): the write is then checked against what
    // this reading found, whatever other code of the process reads of the part
    // meanwhile.
    struct TextReading {
        std::function<void(std::string_view)> grown;
        std::function<void()> moving;
        std::function<void(std::string_view)> ended;
        std::function<void(std::uint64_t)> alongside;
        std::function<bool(bool settle)> refused;
        bool setsSaveBase = false;
    };
    static void readUTF8String(const std::u16string& fileSpec, const std::u16string& partName,
                               const std::u16string& relType, const std::u16string& contentType, std::string& out,
                               const TextReading& reading);
    // The entries of the package, but the parts named in partsRead, whose packed
    // bytes do not unpack to their recorded size and checksum: one report
    // "EntryDamagedKept" each, naming the file and the entry, for warnings. A
    // write carries such an entry over as it is (OpcPackage::toBytes). Each is
    // unpacked a piece at a time and let go; the refusals of a package that
    // cannot be read at all are thrown.
    static krdiag::util::diagnostics damagedEntries(const std::u16string& fileSpec,
                                                    const std::vector<std::u16string>& partsRead);
    // Stores text as the part (removes it for the empty text); readString gives
    // exactly this text back.
    static void writeString(const std::u16string& fileSpec, const std::u16string& partName,
                            const std::u16string& relType, const std::u16string& contentType,
                            const std::u16string& text);
    // Stores as the part the text that `write` hands to its sink, piece after
    // piece, as writeString stores the whole: the text is encoded and packed as
    // it comes, so that neither it nor its bytes are held whole. When `write`
    // throws, that passes to the caller and no file changes.
    using TextSink = std::function<void(std::u16string_view)>;
    static void writeText(const std::u16string& fileSpec, const std::u16string& partName, const std::u16string& relType,
                          const std::u16string& contentType, const std::function<void(const TextSink&)>& write);
};

}  // namespace krdd
