// Reading and writing text parts of package files through KrDDPackager.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

#include "CaseNames.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PartText.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using namespace krdd_test;

namespace {

// Returns what readString assigns to its output parameter. The output starts as a marker, so a
// call that returns without assigning shows up as "<untouched>" and can't pass for the empty text
// that an absent part gives. Exceptions go through to the caller.
std::u16string read(const std::u16string& spec, const std::u16string& part = kPart,
                    const std::u16string& type = kRelType, const std::u16string& content = kContentType) {
    std::u16string out = u"<untouched>";
    KrDDPackager::readString(spec, part, type, content, out);
    return out;
}

// The text comes second here but last in writeString, so that part, type and content can keep
// their defaults in most calls.
void write(const std::u16string& spec, const std::u16string& text, const std::u16string& part = kPart,
           const std::u16string& type = kRelType, const std::u16string& content = kContentType) {
    KrDDPackager::writeString(spec, part, type, content, text);
}

// The label becomes part of the gtest name, so it must be unique in the table and made of letters,
// digits and underscores.
struct TextCase {
    const char* label;
    std::u16string text;
};

// The entries that begin with U+FEFF matter because the decoder takes one byte order mark off the
// front of the bytes: the text's own mark has to come back all the same. The entry with the NUL
// gives its length, 7 units (a, NUL, b, U+0001, c, CR, LF); without it the string would end after
// the "a".
const std::vector<TextCase> kTexts = {
    {"ascii_utf8_declaration", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"c\"/>"},
    {"utf16_declaration", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<root>\u00e9\u4e2d</root>"},
    {"utf16_declaration_single_quotes_lower_case", u"<?xml version='1.0' encoding = 'utf-16' ?><x/>"},
    {"no_declaration_non_ascii", u"<r>Gr\u00fc\u00dfe \u00e0 \u0416 \u20ac</r>"},
    {"non_bmp_characters", u"<r>\U0001F600 \U00010348 \U0010FFFF</r>"},
    {"non_bmp_under_utf16_declaration", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\U0001F680</r>"},
    {"starts_with_byte_order_mark", u"\uFEFF<r/>"},
    {"two_leading_byte_order_marks", u"\uFEFF\uFEFFtext"},
    {"nul_and_controls_inside", std::u16string(u"a\0b\u0001c\r\n", 7)},
    {"plain_text_not_xml", u"just some text, no markup at all"},
    {"single_character", u"x"},
};

// The bytes through the piecewise decoder, `size` bytes at a time; nullopt when it refuses them.
std::optional<std::string> utf8InPieces(std::string_view bytes, std::size_t size) {
    std::string out = "<untouched>";
    // The decoder writes into out and is told the whole byte count up front, although the bytes
    // then arrive in pieces.
    krdd::PartTextToUtf8 decoder(out, bytes.size());
    bool ok = true;
    // feed stands before "&& ok", so each piece is still fed after a refusal, and one refusal
    // makes the final result a failure. The last substr is cut at the end of the bytes: 5 bytes in
    // pieces of 2 give 2, 2 and 1.
    for (std::size_t at = 0; at < bytes.size(); at += size) ok = decoder.feed(bytes.substr(at, size)) && ok;
    // finish is called even when a piece was refused. It is also where input that stops in the
    // middle of a character can be noticed, such as a single "\xC3", because no later piece will
    // complete it.
    if (!decoder.finish() || !ok) return std::nullopt;
    return out;
}

// Piece sizes that cut every unit, pair and sequence in every place, and one that takes all.
const std::size_t kPieceSizes[] = {1, 2, 3, 4, 5, 7, 1 << 20};

}  // namespace

// Holds no state; it ties the suite name to the parameter type, so that two tests run over the
// same table of texts.
class PackagerRoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(PackagerRoundTrip, read_gives_back_exactly_the_text_written) {
    TempFolder folder;
    const std::u16string spec = folder.spec("round.krdd");
    write(spec, GetParam().text);
    // Goes through the file on disk, so both the text encoding and the package around it have to
    // preserve every unit.
    EXPECT_EQ(read(spec), GetParam().text);
    std::string utf8 = "<untouched>";
    KrDDPackager::readUTF8String(spec, kPart, kRelType, kContentType, utf8);
    // The UTF-8 reader must agree with converting the original text, so a U+FEFF that belongs to
    // the text is expected here too.
    EXPECT_EQ(utf8, fl::i18n::to_string(GetParam().text));
    EXPECT_TRUE(KrDDPackager::hasPart(spec, kPart, kRelType));
}

TEST_P(PackagerRoundTrip, part_text_codec_is_exact) {
    const auto bytes = krdd::encodePartText(GetParam().text);
    // An assertion that ends the test, since the lines below dereference the optional.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(krdd::decodePartText(*bytes), GetParam().text);
    // Cutting the same bytes at different places must not change the result. Pieces of 1 byte
    // split every UTF-16 unit and every longer UTF-8 sequence, while 1 << 20 hands over these
    // short texts whole.
    for (std::size_t size : kPieceSizes)
        EXPECT_EQ(utf8InPieces(*bytes, size), fl::i18n::to_string(GetParam().text)) << size;
}

INSTANTIATE_TEST_SUITE_P(Texts, PackagerRoundTrip, ::testing::ValuesIn(kTexts),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(PartText, bytes_on_disk_follow_the_declared_encoding) {
    const auto utf16 = krdd::encodePartText(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>");
    ASSERT_TRUE(utf16);
    // The length 4 is needed because the expected bytes end in a NUL: the mark FF FE, then "<" as
    // 3C 00 with the low byte first.
    EXPECT_EQ(utf16->substr(0, 4), std::string("\xFF\xFE<\0", 4));
    const auto utf8 = krdd::encodePartText(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><\u00e9/>");
    ASSERT_TRUE(utf8);
    // Under a UTF-8 declaration no mark is put in front, and U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(*utf8, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><\xC3\xA9/>");
}

TEST(PartText, big_endian_and_byte_order_marked_utf8_are_read) {
    // Ten bytes with NULs among them, hence the explicit length: the mark FE FF, 00 3C, 00 61,
    // then the pair D83D DE00. That pair is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8 F0
    // 9F 98 80.
    const std::string bigEndian("\xFE\xFF\0<\0a\xD8\x3D\xDE\x00", 10);
    EXPECT_EQ(krdd::decodePartText(bigEndian), u"<a\U0001F600");
    EXPECT_EQ(krdd::decodePartText("\xEF\xBB\xBF<a/>"), u"<a/>");
    for (std::size_t size : kPieceSizes) {
        EXPECT_EQ(utf8InPieces(bigEndian, size), "<a\xF0\x9F\x98\x80") << size;
        EXPECT_EQ(utf8InPieces("\xEF\xBB\xBF<a/>", size), "<a/>") << size;
        // A mark with nothing behind it is valid and gives the empty text. With pieces of 1 byte
        // the mark itself is cut, so the decoder has to remember its first bytes between calls.
        EXPECT_EQ(utf8InPieces("\xFF\xFE", size), "") << size;
        EXPECT_EQ(utf8InPieces("\xEF\xBB\xBF", size), "") << size;
        EXPECT_EQ(utf8InPieces("ab", size), "ab") << size;  // too short to carry a mark
    }
}

TEST(PartText, malformed_bytes_and_lone_surrogates_are_refused) {
    // Some literals are split in two because a hex escape takes as many hex digits as follow:
    // "\xFF" directly before "b" would be read as one longer escape. Entries that contain NUL
    // bytes give their length, so that these bytes reach the decoder.
    const std::vector<std::string> badBytes = {
        "\xC3",  // truncated sequence
        "a\xFF"
        "b",                                 // never valid in UTF-8
        "\xED\xA0\x80",                      // an encoded surrogate
        "\xC0\xAF",                          // overlong '/'
        std::string("\xFF\xFE<\0a", 5),      // odd length behind a UTF-16 mark
        std::string("\xFF\xFE\x00\xD8", 4),  // lone high surrogate in UTF-16LE
        std::string("\xFF\xFE\x00\xDC"
                    "a\0",
                    6),                                 // lone low surrogate in UTF-16LE
        std::string("\xFF\xFE\x3D\xD8<\0\x00\xDE", 8),  // high surrogate, then another unit
        std::string("\xFE\xFF\xD8\x3D", 4),             // lone high surrogate in UTF-16BE
        "a\xE2\x82"
        "b",                 // sequence cut inside the text
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
    };
    for (const auto& b : badBytes) {
        EXPECT_FALSE(krdd::decodePartText(b)) << ::testing::PrintToString(b);
        // The piecewise decoder must refuse exactly what the whole one refuses, at each cut. A
        // pair or sequence that is split between pieces may not be judged early, nor forgotten.
        for (std::size_t size : kPieceSizes) EXPECT_FALSE(utf8InPieces(b, size)) << ::testing::PrintToString(b) << size;
    }
    // The last text declares UTF-16, where a lone surrogate could be written out as a plain unit.
    // It is refused all the same, because the decoder would not accept it back.
    const std::vector<std::u16string> badTexts = {
        std::u16string(1, u'\xD800'), u"a" + std::u16string(1, u'\xDC00'),
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + std::u16string(1, u'\xDBFF')};
    for (const auto& t : badTexts) EXPECT_FALSE(krdd::encodePartText(t));
}

TEST(PartText, ascii_runs_of_every_length_decode_around_other_characters_at_every_cut) {
    // The ASCII runs are copied many units at once; each run length ends the
    // fast copy at another place, before characters of every UTF-8 length.
    const std::u16string others[] = {u"\u00e9", u"\u20ac", u"\U0001F600", u"\n"};
    for (const std::u16string& other : others) {
        std::u16string text;
        // Joins 41 runs, of 0 to 40 units, with the other character after each. The letter changes
        // with the length (run 27 gives 27 % 26 = 1, "b"), so a block copied twice or to the wrong
        // place alters the text instead of blending in with its neighbours.
        for (std::size_t run = 0; run <= 40; ++run) text += std::u16string(run, u'a' + run % 26) + other;
        const std::string bytes = utf16leBytes(text);
        // The odd sizes cut two-byte units in half at every other boundary, and 31 and 33 bytes
        // lie just either side of 32. Pieces of 1 byte leave no room for copying many units at
        // once, while 1 << 20 leaves the most.
        for (std::size_t size :
             {std::size_t{1}, std::size_t{3}, std::size_t{31}, std::size_t{33}, std::size_t{1} << 20})
            EXPECT_EQ(utf8InPieces(bytes, size), fl::i18n::to_string(text)) << size;
    }
    // A lone surrogate after a long ASCII run is still found, wherever the pieces are cut.
    for (std::size_t run : {15, 16, 17, 31, 32, 33, 64}) {
        // The 20 units after the surrogate keep it away from the end of the input, so it must be
        // found by checking the units and not just by finish seeing an incomplete pair.
        const std::string bytes = utf16leBytes(std::u16string(run, u'x') + u'\xD800' + std::u16string(20, u'y'));
        for (std::size_t size : {std::size_t{2}, std::size_t{7}, std::size_t{1} << 20})
            EXPECT_FALSE(utf8InPieces(bytes, size)) << run << " " << size;
    }
}

TEST(Packager, absent_file_has_no_part_and_reads_as_empty_text) {
    TempFolder folder;
    const std::u16string spec = folder.spec("missing.krdd");
    EXPECT_FALSE(KrDDPackager::hasPart(spec, kPart, kRelType));
    // Absence is answered by assigning empty text, not by throwing or by leaving the output as it
    // was; otherwise the marker from the helper would come back.
    EXPECT_EQ(read(spec), u"");
    // Asking for a part and reading it must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(folder.file("missing.krdd")));
}

TEST(Packager, write_creates_the_file_and_its_folder_entries_of_a_package) {
    TempFolder folder;
    const std::u16string spec = folder.spec("new.krdd");
    write(spec, u"<a/>");
    ASSERT_TRUE(fs::exists(folder.file("new.krdd")));
    // The package is read back through OpcPackage and not through the packager, so the names,
    // types and relationships are checked as they stand in the file.
    const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
    EXPECT_EQ(package.partNames(), std::vector<std::string>{"/coderData/velmark.xml"});
    EXPECT_EQ(package.contentTypeOf("/coderData/velmark.xml"), fl::i18n::to_string(kContentType));
    ASSERT_EQ(package.relationships().size(), 1u);
    // The target is given from the package root, with a leading slash, in the same form as the
    // part name.
    EXPECT_EQ(package.relationships()[0].target, "/coderData/velmark.xml");
    EXPECT_EQ(package.relationships()[0].type, fl::i18n::to_string(kRelType));
    // Nothing else may stay behind in the folder, such as a temporary file from the write.
    EXPECT_EQ(folder.othersThan({"new.krdd"}), std::vector<std::string>{});
}

TEST(Packager, several_parts_are_kept_apart_and_rewriting_one_keeps_the_others) {
    TempFolder folder;
    const std::u16string spec = folder.spec("multi.krdd");
    const std::u16string otherType = u"urn:krdd-test:other";
    write(spec, u"<first/>");
    write(spec, u"second \U0001F600", u"/notes/second.txt", otherType, u"text/plain");
    write(spec, u"<third/>", u"/a/b/c/third.xml", otherType, u"application/xml");
    // Same part and same type as the first write, so this replaces the bytes and must reuse the
    // relationship.
    write(spec, u"<first version=\"2\"/>");

    EXPECT_EQ(read(spec), u"<first version=\"2\"/>");
    EXPECT_EQ(read(spec, u"/notes/second.txt", otherType, u"text/plain"), u"second \U0001F600");
    EXPECT_EQ(read(spec, u"/a/b/c/third.xml", otherType, u"application/xml"), u"<third/>");
    const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
    // Four writes, but three distinct parts: a fourth relationship would mean that the rewrite had
    // added a second one for the same part.
    EXPECT_EQ(package.relationships().size(), 3u);
    EXPECT_EQ(package.partNames().size(), 3u);
}

TEST(Packager, entries_and_relationships_written_by_others_survive_a_write) {
    TempFolder folder;
    const fs::path file = folder.file("foreign.krdd");
    // One relationship points outside the package and has no entry in the archive; the other has a
    // target without a leading slash. A write has to carry both over without taking the first for
    // a missing part.
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"ext\" Type=\"urn:t:link\" Target=\"http://example.invalid/x\" TargetMode=\"External\"/>"
        "<Relationship Id=\"own\" Type=\"urn:t:own\" Target=\"host/own.bin\"/></Relationships>";
    // The length is explicit because the first byte is NUL. The bytes FF and FE are not valid
    // UTF-8, so a part that passed through a text conversion on its way would not come out equal.
    const std::string binary("\x00\x01\x02\xFF\xFE", 5);
    writeBytes(file, makeZip({{"[Content_Types].xml",
                               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                               "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/></Types>"},
                              {"_rels/.rels", rels},
                              {"host/own.bin", binary, true},
                              {"host/_rels/own.bin.rels", "<Relationships/>"}}));
    const std::u16string spec = folder.spec("foreign.krdd");
    write(spec, u"<mine/>");

    const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
    EXPECT_EQ(package.readPart("/host/own.bin"), binary);
    EXPECT_EQ(package.readPart("/host/_rels/own.bin.rels"), "<Relationships/>");
    EXPECT_EQ(package.contentTypeOf("/host/own.bin"), "application/octet-stream");
    // The two earlier relationships keep their places and Ids, and the new one is added behind
    // them, which the indexes below rely on.
    ASSERT_EQ(package.relationships().size(), 3u);
    // An external target stays exactly as it was written, while the internal "host/own.bin" below
    // reads back resolved as "/host/own.bin".
    EXPECT_EQ(package.relationships()[0],
              (krdd::OpcPackage::Relationship{"ext", "urn:t:link", "http://example.invalid/x", true}));
    EXPECT_EQ(package.relationships()[1], (krdd::OpcPackage::Relationship{"own", "urn:t:own", "/host/own.bin", false}));
    EXPECT_EQ(package.relationships()[2].target, "/coderData/velmark.xml");
    EXPECT_EQ(read(spec), u"<mine/>");
}

TEST(Packager, an_entry_that_fails_its_checksum_is_reported_and_a_write_carries_its_packed_bytes_over) {
    TempFolder folder;
    const std::u16string spec = folder.spec("damaged.krdd");
    // Flips the lowest bit of the recorded CRC-32 in both places where ZIP keeps it, at offset 14
    // of the local header and offset 16 of the central directory header. The packed data itself is
    // unchanged, so the entry fails its check although its bytes are all there.
    const std::string zip = withZipField(makeZip({{"[Content_Types].xml", kContentTypesXml},
                                                  {"_rels/.rels", kRelsXml},
                                                  {"coderData/velmark.xml", "<stored/>"},
                                                  {"notes/theirs.txt", std::string(5000, 'n') + "end"}}),
                                         "notes/theirs.txt", 14, 16, [](std::uint32_t crc) { return crc ^ 1u; });
    writeBytes(folder.file("damaged.krdd"), zip);
    const krdiag::util::diagnostics damaged = KrDDPackager::damagedEntries(spec, {kPart});
    ASSERT_EQ(reportedKeys(damaged), std::vector<std::string>{key("EntryDamagedKept")});
    // The cast is to a reference, so an item of another type throws std::bad_cast and fails the
    // test. The key comparison above has already ended the test if there is no item 0.
    const auto& report = dynamic_cast<const foundation::core::except::IMsgIDException&>(damaged.item(0));
    EXPECT_EQ(report.getArguments().at(0), foundation::core::except::MessageArgument(spec));
    // The report names the archive entry, which has no leading slash, unlike a part name.
    EXPECT_EQ(report.getArguments().at(1),
              foundation::core::except::MessageArgument(std::u16string(u"notes/theirs.txt")));

    write(spec, u"<mine/>");
    EXPECT_EQ(read(spec), u"<mine/>");
    const std::string written = readBytes(folder.file("damaged.krdd"));
    // Equal packed bytes mean that the entry was copied over as it stood. Unpacking and packing it
    // again would first have to get past the failing checksum.
    EXPECT_EQ(zipPackedBytesOf(written, "notes/theirs.txt"), zipPackedBytesOf(zip, "notes/theirs.txt"));
    EXPECT_EQ(zipField(written, zipHeadersOf(written, "notes/theirs.txt").second + 16, 4),
              zipField(zip, zipHeadersOf(zip, "notes/theirs.txt").second + 16, 4))
        << "its recorded checksum is kept";
    // The damage must still be reported after the write. Had the write recorded a fresh checksum,
    // the entry would look sound from then on.
    EXPECT_EQ(reportedKeys(KrDDPackager::damagedEntries(spec, {kPart})),
              std::vector<std::string>{key("EntryDamagedKept")});
    // Leaving kPart out of the list gives the same count, because the entry of that part has no
    // damage to add.
    EXPECT_EQ(KrDDPackager::damagedEntries(spec, {}).count(), 1u) << "the part read is sound";
}

TEST(Packager, part_held_but_related_by_another_type_is_damage_for_this_type_and_never_replaced) {
    TempFolder folder;
    const std::u16string spec = folder.spec("types.krdd");
    write(spec, u"<a/>", kPart, u"urn:krdd-test:one");
    const std::string before = readBytes(folder.file("types.krdd"));
    // hasPart throws here instead of returning false: a caller told that the part is absent could
    // go on to write over content that belongs to another type.
    EXPECT_EQ(thrownKey([&] { KrDDPackager::hasPart(spec, kPart, kRelType); }), key("PartNotRelated"));
    EXPECT_EQ(thrownKey([&] { read(spec); }), key("PartNotRelated"));
    EXPECT_EQ(thrownKey([&] { write(spec, u"<b/>"); }), key("PartNotRelated"));
    // Writing empty text removes a part, so it has to pass the same check as a replacement.
    EXPECT_EQ(thrownKey([&] { write(spec, u""); }), key("PartNotRelated"));
    EXPECT_EQ(readBytes(folder.file("types.krdd")), before);
    EXPECT_TRUE(KrDDPackager::hasPart(spec, kPart, u"urn:krdd-test:one"));
    EXPECT_EQ(read(spec, kPart, u"urn:krdd-test:one"), u"<a/>");
}

// What another program does to the file: its own read, change and atomic write.
void writeAsAnotherProgram(const TempFolder& folder, const std::string& name, const std::string& part,
                           const std::string& bytes) {
    // Changes the file without going through KrDDPackager, so nothing in this process takes the
    // new content for something it has read or written.
    krdd::OpcPackage package = krdd::OpcPackage::readFile(folder.spec(name));
    // For the dictionary part the usual relationship and content types are used, so that a refusal
    // comes from the changed bytes and not from a mismatch of types.
    const bool dictionary = part == fl::i18n::to_string(kPart);
    package.setPart(part, dictionary ? fl::i18n::to_string(kRelType) : "urn:krdd-test:other",
                    dictionary ? fl::i18n::to_string(kContentType) : "text/plain", bytes);
    writeBytes(folder.file(name), package.toBytes());
}

// One order of events around an open package: what is stored, whether it is looked at, what
// happens in between, and whether the next write is let through.
struct OpenWriteCase {
    const char* label;
    std::u16string stored;                             // the part at the open ("" for none)
    bool readFirst;                                    // the part is read (or found absent) after the open
    std::function<void(const TempFolder&)> meanwhile;  // between the read and our write
    const char* refusal;                               // "" when the write goes through
};

class OpenPackageWrites : public ::testing::TestWithParam<OpenWriteCase> {};

TEST_P(OpenPackageWrites, replace_only_what_this_process_has_seen) {
    TempFolder folder;
    const std::u16string spec = folder.spec("open.krdd");
    // With an empty stored text this still creates the file, as a package without parts, so that
    // connectToDD has something to open.
    write(spec, GetParam().stored);
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->connectToDD(spec, diag);
    ASSERT_FALSE(diag.hasAny());
    // Finding the part absent counts as having seen it: if another program then adds it, the write
    // must be refused just as after a read.
    if (GetParam().readFirst && GetParam().stored.empty()) {
        EXPECT_FALSE(KrDDPackager::hasPart(spec, kPart, kRelType));
    } else if (GetParam().readFirst) {
        EXPECT_EQ(read(spec), GetParam().stored);
    }
    if (GetParam().meanwhile) GetParam().meanwhile(folder);
    // Taken after the other program's change, so a refused write has to leave that program's bytes
    // in place, not the ones this test stored first.
    const std::string before = readBytes(folder.file("open.krdd"));
    // thrownKey gives an empty string when nothing is thrown, so an empty refusal in the table
    // means that the write must succeed.
    const std::string refusal = *GetParam().refusal ? key(GetParam().refusal) : "";
    EXPECT_EQ(thrownKey([&] { write(spec, u"<ours/>"); }), refusal);
    if (refusal.empty()) {
        EXPECT_EQ(read(spec), u"<ours/>");
        EXPECT_EQ(thrownKey([&] { write(spec, u"<again/>"); }), "") << "what this process wrote counts as seen";
        // Stays empty in the cases without a change in between. Where a write goes through despite
        // such a change, the change was to /other.txt, and it must still be there.
        std::u16string other;
        if (GetParam().meanwhile) {
            KrDDPackager::readString(spec, u"/other.txt", u"urn:krdd-test:other", u"text/plain", other);
        }
        EXPECT_EQ(other, GetParam().meanwhile ? u"theirs" : u"") << "another program's other part is kept";
    } else {
        EXPECT_EQ(readBytes(folder.file("open.krdd")), before);
    }
    // Closing lifts the check. In the never_read case the same write that was refused above now
    // goes through, although the part has still not been read.
    krdd::theKRDDMgr()->closeDD(spec, diag);
    EXPECT_EQ(thrownKey([&] { write(spec, u"<closed/>"); }), "") << "a closed package is written as before";
}

// A write is refused when it would replace content this process has not seen: either the part was
// there and never read, or it changed after the read. An absent part can be written without asking
// first, since nothing is lost. The last case shows that the comparison is made for the part and
// not for the whole file.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenPackageWrites,
    ::testing::Values(
        OpenWriteCase{"read_and_unchanged", u"<stored/>", true, {}, ""},
        OpenWriteCase{"never_read", u"<stored/>", false, {}, "PartNotRead"},
        OpenWriteCase{
            "changed_by_another_program", u"<stored/>", true,
            [](const TempFolder& f) { writeAsAnotherProgram(f, "open.krdd", "/coderData/velmark.xml", "<theirs/>"); },
            "PackageChangedSinceRead"},
        OpenWriteCase{
            "found_absent_then_written_by_another_program", u"", true,
            [](const TempFolder& f) { writeAsAnotherProgram(f, "open.krdd", "/coderData/velmark.xml", "<theirs/>"); },
            "PackageChangedSinceRead"},
        OpenWriteCase{"absent_and_never_asked_for", u"", false, {}, ""},
        OpenWriteCase{"another_part_written_by_another_program", u"<stored/>", true,
                      [](const TempFolder& f) { writeAsAnotherProgram(f, "open.krdd", "/other.txt", "theirs"); }, ""}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(Packager, writing_the_empty_text_removes_the_part_and_keeps_the_others) {
    TempFolder folder;
    const std::u16string spec = folder.spec("empty.krdd");
    write(spec, u"<a/>");
    write(spec, u"kept", u"/other.txt", u"urn:krdd-test:other", u"text/plain");
    write(spec, u"");
    EXPECT_FALSE(KrDDPackager::hasPart(spec, kPart, kRelType));
    EXPECT_EQ(read(spec), u"");
    EXPECT_EQ(read(spec, u"/other.txt", u"urn:krdd-test:other", u"text/plain"), u"kept");
    const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
    EXPECT_EQ(package.partNames(), std::vector<std::string>{"/other.txt"});
    // The relationship goes together with the part. If it stayed, the next hasPart would report
    // PartMissing instead of returning false.
    EXPECT_EQ(package.relationships().size(), 1u);
}

TEST(Packager, empty_text_into_a_missing_file_creates_a_package_without_parts) {
    TempFolder folder;
    const std::u16string spec = folder.spec("blank.krdd");
    // There is nothing to remove here, yet the file is still created, in contrast to a read of a
    // missing file.
    write(spec, u"");
    ASSERT_TRUE(fs::exists(folder.file("blank.krdd")));
    EXPECT_FALSE(KrDDPackager::hasPart(spec, kPart, kRelType));
    EXPECT_TRUE(krdd::OpcPackage::readFile(spec).partNames().empty());
}

TEST(Packager, content_type_is_compared_without_ascii_case_and_a_different_one_is_refused) {
    TempFolder folder;
    const std::u16string spec = folder.spec("ct.krdd");
    write(spec, u"<a/>");
    // Differs from the stored content type in the case of letters alone.
    EXPECT_EQ(read(spec, kPart, kRelType, u"APPLICATION/vnd.zorvane.CORVENNA.qe0+xml"), u"<a/>");
    const std::string before = readBytes(folder.file("ct.krdd"));
    EXPECT_EQ(thrownKey([&] { read(spec, kPart, kRelType, u"text/plain"); }), key("PartContentTypeMismatch"));
    EXPECT_EQ(readBytes(folder.file("ct.krdd")), before);
}

TEST(Packager, relationship_to_a_part_the_archive_lacks_is_reported_as_damage) {
    TempFolder folder;
    writeBytes(folder.file("dangling.krdd"),
               makeZip({{"[Content_Types].xml", kContentTypesXml}, {"_rels/.rels", kRelsXml}}));
    const std::u16string spec = folder.spec("dangling.krdd");
    // An entry missing from the archive although a relationship names it is damage and not plain
    // absence, so hasPart throws where an unrelated, unknown part gives false.
    EXPECT_EQ(thrownKey([&] { KrDDPackager::hasPart(spec, kPart, kRelType); }), key("PartMissing"));
    EXPECT_EQ(thrownKey([&] { read(spec); }), key("PartMissing"));
}

TEST(Packager, relative_relationship_targets_resolve_from_the_package_root) {
    TempFolder folder;
    std::string rels = kRelsXml;
    // Replaces the nine characters Target="/ by the same text without the slash, so
    // "/coderData/velmark.xml" becomes "coderData/velmark.xml". If kRelsXml lacked that text, find
    // would give npos and replace would throw.
    rels.replace(rels.find("Target=\"/"), 9, "Target=\"");
    writeBytes(folder.file("relative.krdd"), makeZip({{"[Content_Types].xml", kContentTypesXml},
                                                      {"_rels/.rels", rels},
                                                      {"coderData/velmark.xml", "<relative/>"}}));
    EXPECT_EQ(read(folder.spec("relative.krdd")), u"<relative/>");
}

TEST(Packager, part_names_that_differ_only_in_ascii_case_are_one_part) {
    TempFolder folder;
    std::string rels = kRelsXml;
    // The target has 22 characters. With this change the relationship, the archive entry and kPart
    // each spell the name differently, so no two of them match byte for byte.
    rels.replace(rels.find("/coderData/velmark.xml"), 22, "/CODERDATA/Velmark.XML");
    writeBytes(folder.file("case.krdd"), makeZip({{"[Content_Types].xml", kContentTypesXml},
                                                  {"_rels/.rels", rels},
                                                  {"CoderData/velmark.xml", "<mixed/>"}}));
    const std::u16string spec = folder.spec("case.krdd");
    EXPECT_TRUE(KrDDPackager::hasPart(spec, kPart, kRelType));
    EXPECT_EQ(read(spec), u"<mixed/>");
    write(spec, u"<rewritten/>");
    const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
    // The rewritten part takes the spelling of the caller, and the old spelling must not stay
    // beside it as a second part.
    EXPECT_EQ(package.partNames(), std::vector<std::string>{"/coderData/velmark.xml"});
    EXPECT_EQ(package.relationships().size(), 1u);
    EXPECT_EQ(read(spec), u"<rewritten/>");
    // Removal has to find the part and its relationship without regard to case as well, or one of
    // them would be left over.
    write(spec, u"");
    EXPECT_TRUE(krdd::OpcPackage::readFile(spec).partNames().empty());
    EXPECT_TRUE(krdd::OpcPackage::readFile(spec).relationships().empty());
}

struct NameCase {
    std::u16string name;
    const char* key;  // "" for a valid name
};

class PartNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PartNames, invalid_names_are_refused_before_any_file_is_touched) {
    TempFolder folder;
    const std::u16string spec = folder.spec("names.krdd");
    // A valid package has to exist first, so that a refused write can be shown to leave its bytes
    // alone.
    write(spec, u"<base/>");
    const std::string before = readBytes(folder.file("names.krdd"));
    const std::string expected = *GetParam().key ? key(GetParam().key) : "";
    EXPECT_EQ(thrownKey([&] { write(spec, u"<x/>", GetParam().name, u"urn:krdd-test:n"); }), expected);
    if (!expected.empty()) {
        EXPECT_EQ(readBytes(folder.file("names.krdd")), before);
        // Reading and asking must refuse a bad name with the same key as writing, instead of
        // answering that there is no such part.
        EXPECT_EQ(thrownKey([&] { KrDDPackager::hasPart(spec, GetParam().name, u"urn:krdd-test:n"); }), expected);
        EXPECT_EQ(thrownKey([&] { read(spec, GetParam().name, u"urn:krdd-test:n"); }), expected);
    } else {
        EXPECT_EQ(read(spec, GetParam().name, u"urn:krdd-test:n"), u"<x/>");
    }
}

// The entry with the NUL gives its length 4, or the name would end at "/a" and be valid. Reserved
// names are compared without regard to case, and relationship parts are reserved in any folder,
// even though such entries from another program are carried over by a write.
INSTANTIATE_TEST_SUITE_P(
    Table, PartNames,
    ::testing::Values(
        NameCase{u"/a.xml", ""}, NameCase{u"/deep/er/name-1_x.y.z", ""}, NameCase{u"/\u00e9t\u00e9/\u4e2d.xml", ""},
        NameCase{u"relative.xml", "InvalidPartName"}, NameCase{u"", "InvalidPartName"},
        NameCase{u"/", "InvalidPartName"}, NameCase{u"/a/../b.xml", "InvalidPartName"},
        NameCase{u"/../b.xml", "InvalidPartName"}, NameCase{u"/a/./b.xml", "InvalidPartName"},
        NameCase{u"/a//b.xml", "InvalidPartName"}, NameCase{u"/a/", "InvalidPartName"},
        NameCase{u"/a\\b.xml", "InvalidPartName"}, NameCase{u"/name.", "InvalidPartName"},
        NameCase{u"/a\u0001b", "InvalidPartName"}, NameCase{std::u16string(u"/a\0b", 4), "InvalidPartName"},
        NameCase{u"/a" + std::u16string(1, u'\xD800'), "InvalidPartName"},
        NameCase{u"/[Content_Types].xml", "ReservedPartName"}, NameCase{u"/[content_types].XML", "ReservedPartName"},
        NameCase{u"/_rels/.rels", "ReservedPartName"}, NameCase{u"/x/_rels/y.xml.rels", "ReservedPartName"}),
    velmark_test::NamedBy<&NameCase::name>());

TEST(Packager, bad_relationship_content_type_file_spec_and_text_are_refused) {
    TempFolder folder;
    const std::u16string spec = folder.spec("args.krdd");
    write(spec, u"<base/>");
    const std::string before = readBytes(folder.file("args.krdd"));
    struct Case {
        std::function<void()> call;
        const char* key;
    };
    // Each call has one bad argument and is otherwise valid, so the expected key can't come from
    // another check. The spec with the NUL is 8 units long; without the length it would be the
    // usable path "/tmp/a".
    const std::vector<Case> cases = {
        {[&] { write(spec, u"x", kPart, u""); }, "InvalidRelationshipType"},
        {[&] { write(spec, u"x", kPart, u"urn:a\nb"); }, "InvalidRelationshipType"},
        {[&] { write(spec, u"x", kPart, kRelType, u""); }, "InvalidContentType"},
        {[&] { write(spec, u"x", kPart, kRelType, u"text/\u007f"); }, "InvalidContentType"},
        {[&] { write(spec, u"a" + std::u16string(1, u'\xDC00')); }, "TextNotEncodable"},
        {[&] { write(u"", u"x"); }, "InvalidFileSpec"},
        {[&] { write(std::u16string(u"/tmp/a\0b", 8), u"x"); }, "InvalidFileSpec"},
        {[&] { write(u"/tmp/" + std::u16string(1, u'\xD800'), u"x"); }, "InvalidFileSpec"},
        {[&] { KrDDPackager::hasPart(spec, kPart, u""); }, "InvalidRelationshipType"},
        {[&] { read(spec, kPart, kRelType, u""); }, "InvalidContentType"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(thrownKey(cases[i].call), key(cases[i].key)) << "case " << i;
    }
    EXPECT_EQ(readBytes(folder.file("args.krdd")), before);
    EXPECT_EQ(read(spec), u"<base/>");
}

TEST(Packager, read_failure_leaves_the_output_text_unchanged) {
    TempFolder folder;
    writeBytes(folder.file("junk.krdd"), "this is not a zip archive at all, only text");
    std::u16string out = u"kept";
    // Which error is raised is left open; what counts is that the call throws and does not treat
    // the file as one without parts.
    EXPECT_NE(
        thrownKey([&] { KrDDPackager::readString(folder.spec("junk.krdd"), kPart, kRelType, kContentType, out); }), "");
    // The output may be assigned only once the read has succeeded. An absent file is different:
    // there the read succeeds and assigns empty text.
    EXPECT_EQ(out, u"kept");
}

TEST(Packager, relative_and_unnormalised_specs_name_the_same_file) {
    TempFolder folder;
    // The folder must exist, because the system may resolve "sub/.." step by step and fail on a
    // missing "sub".
    fs::create_directories(folder.file("sub"));
    const std::u16string spec = folder.spec("sub/../same.krdd");
    write(spec, u"<same/>");
    EXPECT_EQ(read(folder.spec("same.krdd")), u"<same/>");
    // The working directory belongs to the whole process, so it is put back before the comparison
    // and later tests start from the same place.
    const fs::path saved = fs::current_path();
    fs::current_path(folder.path());
    std::u16string viaRelative;
    KrDDPackager::readString(u"./same.krdd", kPart, kRelType, kContentType, viaRelative);
    fs::current_path(saved);
    EXPECT_EQ(viaRelative, u"<same/>");
}

// A large part is stored deflated at the fast level, and the archive passes a
// ZIP reader's own test when one is installed.
TEST(Packager, a_written_part_is_deflated_at_the_fast_level) {
    TempFolder folder;
    const std::u16string spec = folder.spec("deflated.krdd");
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>";
    // Each entry is 39 characters, or 78 bytes in UTF-16, so the part grows to about 1.56 million
    // bytes. Its repetition makes the size check below easy to meet even at a fast level.
    for (int i = 0; i < 20000; ++i)
        text += u"<entry name=\"storage class\" value=\"" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                u"\"/>";
    text += u"</r>";
    write(spec, text);
    EXPECT_EQ(read(spec), text);

    const std::string file = folder.file("deflated.krdd").string();
    int error = 0;
    // Opened with libzip directly, so the method and sizes come from the archive and not from the
    // code under test.
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    zip_stat_t st;
    zip_stat_init(&st);
    ASSERT_EQ(zip_stat(zip, "coderData/velmark.xml", 0, &st), 0);
    // Closing before the checks is fine because the method and sizes are plain values held in st.
    zip_close(zip);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    // Multiplies instead of dividing, so no remainder is lost: the packed size must be under a
    // tenth of the full one.
    EXPECT_LT(st.comp_size * 10, st.size);
    // The general-purpose flag of the local header tells the deflate option
    // (bits 1 and 2): 0 normal, 1 maximum, 2 fast, 3 super fast.
    const std::string bytes = readBytes(folder.file("deflated.krdd"));
    const std::string entry = "coderData/velmark.xml";
    const std::size_t name = bytes.find(entry);
    ASSERT_NE(name, std::string::npos);
    // Guards the unsigned subtraction below, which would wrap round to a huge offset. The entry
    // name follows directly after the 30 fixed bytes of a local header.
    ASSERT_GE(name, 30u);
    const std::size_t header = name - 30;
    // Shows that the name was found in a local header and not in the content of some earlier
    // entry.
    ASSERT_EQ(bytes.compare(header, 4, std::string("PK\x03\x04", 4)), 0);
    // The flags start at offset 6 with the low byte first, so this one byte holds bits 1 and 2.
    // The cast keeps a byte above 0x7F from turning negative.
    const unsigned flags = static_cast<unsigned char>(bytes[header + 6]);
    // A flag byte of 0x04 gives (4 >> 1) & 3 = 2 and 0x06 gives 3; both fast options are accepted,
    // normal and maximum are not.
    EXPECT_GE((flags >> 1) & 3u, 2u) << "deflate option " << ((flags >> 1) & 3u);

    // Without unzip on the machine this last check is left out and the test still passes.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("unzip -tq '" + file + "' >/dev/null 2>&1").c_str()), 0);
    }
}
