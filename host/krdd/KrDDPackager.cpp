/*
 * Reads and writes single text parts of a package, each named by part name, relationship type and
 * content type. Every call first normalizes the file spec and checks the labels, then works on the
 * package inside inspectPackage or modifyPackage. For an open package, reads from the file
 * remember a fingerprint of the part (presence, size, checksum), and writeText compares it with
 * what the package holds before replacing anything. That way a part this process has not seen, or
 * that changed since, is not overwritten. Parts already staged by this process skip that
 * comparison.
 */
#include "krdd/KrDDPackager.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "PackageStore.hpp"
#include "PackagerChecks.hpp"
#include "PartsAsRead.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdd/FileSpec.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PartText.hpp"
#include "krdiag/text.hpp"

namespace krdd {

namespace ex = foundation::core::except;
namespace msg = krdd::messages;

namespace detail {

// Returns the UTF-8 name used for the look-ups in the package. A name that cannot be converted or
// is malformed gives InvalidPartName; a well-formed but reserved one gives ReservedPartName.
std::string checkedPartName(const std::u16string& partName) {
    std::string utf8;
    try {
        utf8 = fl::i18n::to_string(partName);
    } catch (const fl::i18n::conversion_error&) {
        ex::throwMessage(msg::InvalidPartName(partName));
    }
    if (!isValidPartName(utf8)) ex::throwMessage(msg::InvalidPartName(partName));
    if (isReservedPartName(utf8)) ex::throwMessage(msg::ReservedPartName(partName));
    return utf8;
}

namespace {

// A relationship or content type: a non-empty text without control characters.
bool isPlainLabel(const std::u16string& text, std::string& utf8) {
    // Fills utf8 only when it returns true. A tab (9) is refused as below 0x20, while a space
    // (0x20) passes.
    if (text.empty()) return false;
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; })) return false;
    try {
        utf8 = fl::i18n::to_string(text);
    } catch (const fl::i18n::conversion_error&) {
        return false;
    }
    return true;
}

}  // namespace

std::string checkedRelationshipType(const std::u16string& relType) {
    std::string utf8;
    if (!isPlainLabel(relType, utf8)) ex::throwMessage(msg::InvalidRelationshipType(relType));
    return utf8;
}

std::string checkedContentType(const std::u16string& contentType) {
    std::string utf8;
    if (!isPlainLabel(contentType, utf8)) ex::throwMessage(msg::InvalidContentType(contentType));
    return utf8;
}

namespace {

// A part held but not related by type: read as absent, it would be replaced unseen.
void refuseUnrelatedPart(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                         const std::string& type) {
    // A part of size 0 is let through, since packageHasPart takes such a part as absent too.
    if (package.relates(name, type) || package.partSize(name) == 0) return;
    ex::throwMessage(
        msg::PartNotRelated(spec, krdiag::util::readableUString(name), krdiag::util::readableUString(type)));
}

}  // namespace

// False for a part that is not related or is empty. A relationship whose part is not in the
// package is an error, not an absence, and throws PartMissing.
bool packageHasPart(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                    const std::string& type) {
    refuseUnrelatedPart(package, spec, name, type);
    if (!package.relates(name, type)) return false;
    if (!package.holdsPart(name)) ex::throwMessage(msg::PartMissing(spec, krdiag::util::readableUString(name)));
    return package.partSize(name) > 0;
}

// The content type is compared only for a part that is there, so an absent one gives false and no
// mismatch. Case is ignored: "Text/XML" matches "text/xml". A part without a content type is
// compared as an empty text.
bool packagePartReadable(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                         const std::string& type, const std::string& contentType) {
    if (!packageHasPart(package, spec, name, type)) return false;
    const std::string found = package.contentTypeOf(name).value_or("");
    if (!equalsIgnoringAsciiCase(found, contentType)) {
        ex::throwMessage(msg::PartContentTypeMismatch(spec, krdiag::util::readableUString(name),
                                                      krdiag::util::readableUString(found),
                                                      krdiag::util::readableUString(contentType)));
    }
    return true;
}

// Unpacks the whole part into memory; nullopt means absent or empty.
std::optional<std::string> packagePartBytes(const OpcPackage& package, const std::u16string& spec,
                                            const std::string& name, const std::string& type,
                                            const std::string& contentType) {
    if (!packagePartReadable(package, spec, name, type, contentType)) return std::nullopt;
    return package.readPart(name);
}

namespace {

// What the part holds, known without unpacking it.
PartFingerprint packagePartFingerprint(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                                       const std::string& type, const std::string& contentType) {
    // The empty fingerprint stands for an absent part, so a part that appears or vanishes later
    // compares as different.
    if (!packagePartReadable(package, spec, name, type, contentType)) return {};
    return {true, package.partSize(name), package.partChecksum(name)};
}

}  // namespace

}  // namespace detail

bool KrDDPackager::hasPart(const std::u16string& fileSpec, const std::u16string& partName,
                           const std::u16string& relType, bool setsSaveBase) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    const std::string name = detail::checkedPartName(partName);
    const std::string type = detail::checkedRelationshipType(relType);
    bool result = false;
    // Asked before the package is inspected: what comes from staged changes is not the state of
    // the file and must not be remembered as such.
    const bool fromFile = !detail::isStaged(spec);
    detail::inspectPackage(
        spec, [&](const OpcPackage& package) { result = detail::packageHasPart(package, spec, name, type); });
    // An absent part is seen whole; a part read before keeps what was read.
    if (!result && fromFile && theKRDDMgr()->isOpen(spec) && (setsSaveBase || !detail::partAsRead(spec, name))) {
        detail::rememberPartAsRead(spec, name, detail::PartFingerprint{},
                                   setsSaveBase ? detail::PartSeen::Loaded : detail::PartSeen::Read);
    }
    return result;
}

void KrDDPackager::readString(const std::u16string& fileSpec, const std::u16string& partName,
                              const std::u16string& relType, const std::u16string& contentType, std::u16string& out) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    const std::string name = detail::checkedPartName(partName);
    const std::string type = detail::checkedRelationshipType(relType);
    const std::string content = detail::checkedContentType(contentType);
    std::optional<std::string> bytes;
    detail::PartFingerprint fingerprint;
    const bool fromFile = !detail::isStaged(spec);
    // Bytes and fingerprint come from the same inspection, so they describe the same state of the
    // part.
    detail::inspectPackage(spec, [&](const OpcPackage& package) {
        bytes = detail::packagePartBytes(package, spec, name, type, content);
        fingerprint = detail::packagePartFingerprint(package, spec, name, type, content);
    });
    // Done before decoding, so a part whose text is malformed still counts as read.
    if (fromFile && theKRDDMgr()->isOpen(spec)) detail::rememberPartAsRead(spec, name, fingerprint);
    // An absent part is no error: the caller gets an empty text.
    if (!bytes) {
        out.clear();
        return;
    }
    std::optional<std::u16string> text = decodePartText(*bytes);
    if (!text) ex::throwMessage(msg::PartTextMalformed(spec, partName));
    out = std::move(*text);
}

void KrDDPackager::readUTF8String(const std::u16string& fileSpec, const std::u16string& partName,
                                  const std::u16string& relType, const std::u16string& contentType, std::string& out,
                                  const std::function<void(std::string_view)>& grown) {
    TextReading reading;
    reading.grown = grown;
    readUTF8String(fileSpec, partName, relType, contentType, out, reading);
}

// Decodes into a local text and assigns out at the very end, so a call that throws leaves out
// unchanged. The callbacks in reading can watch the text grow, stop the reading, or work on the
// caller's thread while a second thread decodes.
void KrDDPackager::readUTF8String(const std::u16string& fileSpec, const std::u16string& partName,
                                  const std::u16string& relType, const std::u16string& contentType, std::string& out,
                                  const TextReading& reading) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    const std::string name = detail::checkedPartName(partName);
    const std::string type = detail::checkedRelationshipType(relType);
    const std::string content = detail::checkedContentType(contentType);
    std::string text;
    bool isText = true;
    detail::PartFingerprint fingerprint;
    const bool fromFile = !detail::isStaged(spec);
    detail::inspectPackage(spec, [&](const OpcPackage& package) {
        // For an absent part the text stays empty, no callback runs, and the empty fingerprint is
        // remembered below.
        if (!detail::packagePartReadable(package, spec, name, type, content)) return;
        const std::uint64_t size = package.partSize(name);
        // Unpacked and decoded a piece at a time: the part's bytes are never held whole.
        PartTextToUtf8 decoder(text, size, reading.moving);
        bool refused = false;
        const auto read = [&] {
            // The length last shown to grown; a refused text is cut back to it.
            std::size_t grownTo = 0;
            const auto grow = [&](std::string_view soFar) {
                grownTo = soFar.size();
                if (reading.grown) reading.grown(soFar);
            };
            // The rest of a text refused already, or of bytes that are no text, is not unpacked.
            struct Stop {};
            bool notText = false;
            // Stop is thrown from the piece callback to leave readPartInPieces early. It is caught
            // here, while real errors of the package pass on.
            try {
                package.readPartInPieces(name, [&](std::string_view piece) {
                    notText = !decoder.feed(piece);
                    // Checked before grow, so a piece with a fault is not reported as good text.
                    if (notText) throw Stop{};
                    grow(decoder.decoded());
                    refused = reading.refused && reading.refused(false);
                    if (refused) throw Stop{};
                });
            } catch (const Stop&) {}
            if (notText) {
                // A refusal of the text decoded before the fault comes first.
                const std::string_view well = decoder.decodedWell();
                // The reported text must not shrink: with 100 bytes shown before, 120 well-decoded
                // bytes are reported as 120, but 96 repeat the first 100.
                grow(well.size() > grownTo ? well : decoder.decoded().substr(0, grownTo));
                refused = reading.refused && reading.refused(true);
            }
            // A refusal is not an error: isText stays true and the caller gets the text up to the
            // last report. The return leaves only this lambda, so the fingerprint is still taken.
            if (refused) {
                text.resize(grownTo);
                return;
            }
            isText = decoder.finish();
        };
        std::thread reader;
        std::exception_ptr failure;
        if (reading.alongside && OpcPackage::hasCoresToReadAlongside(size)) {
            try {
                reader = std::thread([&] {
                    // An exception that left the thread's function would end the program, so it is
                    // kept and rethrown on the caller's thread after the join. For the same reason
                    // ended must not throw.
                    try {
                        read();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    // Called only on the reader thread. An empty view tells the caller's side that
                    // no complete text will come, be it for a failure, malformed text or a
                    // refusal.
                    if (reading.ended)
                        reading.ended(failure || !isText || refused ? std::string_view() : decoder.decoded());
                });
            } catch (const std::system_error&) {
                // No thread to be had: read on the caller's thread, and nothing alongside.
            }
        }
        if (!reader.joinable()) {
            read();
        } else {
            // Held back until the join: the reader uses locals of this call by reference, and
            // destroying a thread that is still joinable ends the program.
            std::exception_ptr aside;
            try {
                reading.alongside(size);
            } catch (...) {
                aside = std::current_exception();
            }
            reader.join();
            // The reader's failure comes first, as an error in alongside may merely follow from
            // it.
            if (failure) std::rethrow_exception(failure);
            if (aside) std::rethrow_exception(aside);
        }
        fingerprint = detail::packagePartFingerprint(package, spec, name, type, content);
    });
    // Like readString, this remembers the part even if its text proves malformed just below.
    if (fromFile && theKRDDMgr()->isOpen(spec)) {
        detail::rememberPartAsRead(spec, name, fingerprint,
                                   reading.setsSaveBase ? detail::PartSeen::Loaded : detail::PartSeen::Read);
    }
    if (!isText) ex::throwMessage(msg::PartTextMalformed(spec, partName));
    out = std::move(text);
}

// Unpacks the parts not listed in partsRead and throws the pieces away, just to find damage. The
// caller is expected to have read the listed ones itself.
krdiag::util::diagnostics KrDDPackager::damagedEntries(const std::u16string& fileSpec,
                                                       const std::vector<std::u16string>& partsRead) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    std::vector<std::string> skipped;
    for (const std::u16string& part : partsRead) skipped.push_back(detail::checkedPartName(part));
    krdiag::util::diagnostics found = krdiag::util::diagnostics::getEmptyInstance();
    detail::inspectPackage(spec, [&](const OpcPackage& package) {
        for (const std::string& name : package.partNames()) {
            if (std::any_of(skipped.begin(), skipped.end(),
                            [&](const std::string& s) { return detail::equalsIgnoringAsciiCase(s, name); }))
                continue;
            // Caught for each part, so one damaged entry does not hide the next. Only
            // PackageCorrupt is collected; other errors end the call.
            try {
                package.readPartInPieces(name, [](std::string_view) {});
            } catch (const ex::Exception<msg::PackageCorrupt>&) {
                // substr(1) drops the slash that begins a part name: "/a/b.xml" is shown as
                // "a/b.xml".
                found.add(ex::Exception<msg::EntryDamagedKept>(
                    msg::EntryDamagedKept(spec, krdiag::util::readableUString(name.substr(1)))));
            }
        }
    });
    return found;
}

void KrDDPackager::writeString(const std::u16string& fileSpec, const std::u16string& partName,
                               const std::u16string& relType, const std::u16string& contentType,
                               const std::u16string& text) {
    writeText(fileSpec, partName, relType, contentType, [&](const TextSink& sink) { sink(text); });
}

// The whole text is encoded and packed before the package is touched, so a failure in write or in
// the encoding changes nothing there.
void KrDDPackager::writeText(const std::u16string& fileSpec, const std::u16string& partName,
                             const std::u16string& relType, const std::u16string& contentType,
                             const std::function<void(const TextSink&)>& write) {
    const std::u16string spec = normalizeFileSpec(fileSpec);
    const std::string name = detail::checkedPartName(partName);
    const std::string type = detail::checkedRelationshipType(relType);
    const std::string content = detail::checkedContentType(contentType);
    OpcPackage::PackedBytes bytes;
    {
        PartTextEncoder encoder([&](std::string_view piece) { bytes.feed(piece); });
        bool encodable = true;
        write([&](std::u16string_view piece) {
            // The writer cannot be stopped from here: after the first piece that fails, the rest
            // is ignored, and the error is thrown once write has returned.
            if (encodable) encodable = encoder.feed(piece);
        });
        if (!encodable || !encoder.finish()) ex::throwMessage(msg::TextNotEncodable(partName));
    }
    // Into an open package, only over what this process has seen of the part.
    const bool guarded = theKRDDMgr()->isOpen(spec);
    // Once staged, the package holds this process's own text, which would rightly differ from the
    // fingerprint read from the file.
    const bool stagedBefore = detail::isPartStaged(spec, name);
    // Known once the part is stored (its checksum is computed there once).
    const auto written = std::make_shared<detail::PartFingerprint>();
    std::function<void()> onWritten;
    if (guarded) {
        // Captures by value, so it does not depend on this call's locals. Remembering the written
        // state lets the next write of the part pass the check.
        onWritten = [spec, name, written] {
            detail::rememberPartAsRead(spec, name, *written, detail::PartSeen::Written);
        };
    }
    detail::modifyPackage(
        spec,
        [&](OpcPackage& package) {
            detail::refuseUnrelatedPart(package, spec, name, type);
            if (guarded && !stagedBefore) {
                const std::optional<detail::PartFingerprint> seen = detail::partAsRead(spec, name);
                // If 120 bytes were read and the part now has 130, the fingerprints differ and the
                // write is refused. With nothing remembered, only an absent part may be written. A
                // held part of another content type already throws in this line.
                const detail::PartFingerprint held = detail::packagePartFingerprint(package, spec, name, type, content);
                if (!seen && held.present) {
                    ex::throwMessage(msg::PartNotRead(spec, partName));
                }
                if (seen && !(held == *seen)) ex::throwMessage(msg::PackageChangedSinceRead(spec));
            }
            // No bytes means removal, in line with packageHasPart, for which an empty part is
            // absent.
            if (bytes.size() == 0) {
                package.removePart(name, type);
                *written = {};
            } else {
                // Taken before the move, after which bytes no longer tells its size.
                const std::uint64_t size = bytes.size();
                package.setPart(name, type, content, std::move(bytes));
                *written = {true, size, package.partChecksum(name)};
            }
            // Reached only when the change succeeded; marking earlier would let a later write skip
            // the check after a refusal.
            detail::noteStagedPart(spec, name);
        },
        std::move(onWritten));
}

}  // namespace krdd
