// Writing a part from text handed over in pieces: the text is encoded and
// packed as it comes, and what is stored is what the whole text gives.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string_view>

#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PartText.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using krdd::OpcPackage;
using namespace krdd_test;

namespace {

constexpr std::u16string_view kUtf16Declaration = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// A text of about `units` units of markup, non-ASCII characters and surrogate
// pairs, varied enough that packing does not squash it to nothing.
std::u16string mixedText(std::size_t units, std::u16string_view start) {
    // The seed is fixed and std::mt19937 is fully specified, so the same arguments give the same
    // text on every run and platform, and a failing cut can be repeated.
    std::u16string text(start);
    std::mt19937 random(7);
    const std::u16string_view pieces[] = {u"<entry name=\"", u"\u00e9\u00df", u"\u4e2d\u6587", u"\U0001F600",
                                          u"\"/>\n",         u"&amp;",        u"\U00010348"};
    // Whole pieces are appended, so the end never splits a surrogate pair. The text can run past
    // `units` by at most 13: the longest piece has 13 units and one letter follows it, so 299999
    // units can still grow to 300013. A `start` already that long comes back as it is.
    while (text.size() < units) {
        text += pieces[random() % std::size(pieces)];
        text += static_cast<char16_t>(u'a' + random() % 26);
    }
    return text;
}

// What the part's bytes must be, worked out apart from the encoder: UTF-16LE
// behind its mark under a UTF-16 declaration, else UTF-8 (one more mark in
// front of a text that begins with one).
std::string expectedBytes(const std::u16string& text, bool declaredUtf16) {
    // Each UTF-16 unit goes out low byte first, and the halves of a pair are treated like any
    // other unit: U+1F600 is D83D DE00 and becomes 3D D8 00 DE.
    if (declaredUtf16) {
        std::string out = "\xFF\xFE";
        for (char16_t c : text) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        return out;
    }
    // A text that starts with U+FEFF already yields EF BB BF from its own first character, so with
    // the extra mark the bytes begin with EF BB BF twice. A reader that strips one mark then still
    // gives back the character that belongs to the text.
    return (!text.empty() && text.front() == u'\uFEFF' ? "\xEF\xBB\xBF" : "") + fl::i18n::to_string(text);
}

// The text through the encoder, `size` units at a time; nullopt when it refuses it.
std::optional<std::string> encodedInPieces(std::u16string_view text, std::size_t size) {
    std::string out;
    std::size_t calls = 0;
    // The callback holds `out` and `calls` by reference, so both are declared before the encoder
    // and outlive it. It must never be called with an empty run of bytes.
    krdd::PartTextEncoder encoder([&](std::string_view bytes) {
        EXPECT_FALSE(bytes.empty());
        ++calls;
        out.append(bytes);
    });
    bool ok = true;
    // feed() stands before `&& ok`, so it runs for every piece even after a refusal, and a later
    // success cannot hide an earlier failure.
    for (std::size_t at = 0; at < text.size(); at += size) ok = encoder.feed(text.substr(at, size)) && ok;
    // finish() is called whatever feed() returned. A high surrogate at the very end can only be
    // known to be alone once no more text follows, so the last verdict is given here.
    if (!encoder.finish() || !ok) return std::nullopt;
    // Output and callback calls must go together: a text that gives no bytes, such as the empty
    // one, must not reach the callback at all.
    EXPECT_EQ(calls == 0, out.empty());
    return out;
}

// Cuts through every pair, the declaration and the encoder's own pieces, and one that takes all.
const std::size_t kCuts[] = {1, 2, 3, 5, 7, 41, 4096, 65535, 65536, 65537, std::size_t{1} << 24};

struct EncodeCase {
    const char* label;
    std::u16string text;
    // Set by hand for each case and not derived from the text, so the test does not repeat the
    // encoder's own detection.
    bool declaredUtf16;
};

// The near misses matter as much as the real declarations: an unclosed declaration, a bare `<?xm`
// and the name `<?xmlx` all count as no declaration, so they are expected in UTF-8 even where they
// mention UTF-16.
std::vector<EncodeCase> encodeCases() {
    return {
        {"empty", u"", false},
        {"utf16_declaration", std::u16string(kUtf16Declaration) + u"<r>\u00e9\U0001F680</r>", true},
        {"utf16_declaration_lower_case_single_quotes", u"<?xml version='1.0' encoding = 'utf-16' ?><x/>", true},
        {"utf8_declaration", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><\u00e9/>", false},
        {"declaration_without_end", u"<?xml version=\"1.0\" encoding=\"UTF-16\"", false},
        {"start_of_a_declaration_only", u"<?xm", false},
        {"declaration_name_without_space", u"<?xmlx encoding=\"UTF-16\"?>", false},
        {"no_declaration", u"<r>Gr\u00fc\u00dfe \u0416 \u20ac \U0010FFFF</r>", false},
        {"starts_with_byte_order_mark", u"\uFEFF<r/>", false},
        {"large_under_utf16_declaration", mixedText(300000, kUtf16Declaration), true},
        {"large_without_declaration", mixedText(300000, u"<list>"), false},
    };
}

}  // namespace

TEST(PartTextEncoder, every_cut_of_the_text_gives_the_bytes_of_the_whole) {
    for (const EncodeCase& c : encodeCases()) {
        const std::string expected = expectedBytes(c.text, c.declaredUtf16);
        // The one-call encoder is held to the same expected bytes as the piecewise one, so the two
        // cannot drift apart.
        EXPECT_EQ(krdd::encodePartText(c.text), expected) << c.label;
        for (std::size_t cut : kCuts) {
            const std::optional<std::string> bytes = encodedInPieces(c.text, cut);
            // An assertion, since the lines below dereference the optional.
            ASSERT_TRUE(bytes) << c.label << " " << cut;
            // Compared inside EXPECT_TRUE so that a mismatch prints the label and the cut, not two
            // strings of hundreds of thousands of bytes.
            EXPECT_TRUE(*bytes == expected) << c.label << " " << cut;
            EXPECT_EQ(krdd::decodePartText(*bytes), c.text) << c.label << " " << cut;
        }
    }
}

TEST(PartTextEncoder, a_lone_surrogate_is_refused_wherever_the_cuts_fall) {
    // Together these two units form U+1F600, so each is only wrong through its neighbours. In
    // `high + high + low` the first unit is alone while the other two make a valid pair.
    const std::u16string high(1, u'\xD83D'), low(1, u'\xDE00');
    const std::u16string texts[] = {
        high,
        low + u"abc",
        u"abc" + high + u"d",
        std::u16string(kUtf16Declaration) + u"<r>" + high,
        std::u16string(kUtf16Declaration) + high + high + low,
        mixedText(70000, u"<r>") + low,
        mixedText(70000, kUtf16Declaration) + high + u"<x/>",
    };
    for (const std::u16string& text : texts) {
        EXPECT_FALSE(krdd::encodePartText(text)) << text.size();
        // With a cut of 1 the encoder has to carry a high surrogate over to the next call before
        // it can judge it. The texts of 70000 units put the bad unit behind a cut at 65536, after
        // much good text has already gone through.
        for (std::size_t cut : kCuts) EXPECT_FALSE(encodedInPieces(text, cut)) << text.size() << " " << cut;
    }
}

namespace {

// Bytes drawn evenly from all 256 values leave a packer next to nothing to save, so packed sizes
// stay close to the unpacked ones. The seed is fixed, so the content is repeatable.
std::string randomBytes(std::size_t n) {
    std::mt19937 random(11);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

std::string repetitiveBytes(std::size_t n) {
    // The number in each record is the length so far modulo 977: the first record holds 0 and is
    // 26 bytes long, the second holds 26 and ends at 53. The records stay similar but not
    // identical, and the final resize cuts the last one to hit `n` exactly.
    std::string out;
    while (out.size() < n) out += "<storage name=\"class " + std::to_string(out.size() % 977) + "\"/>\n";
    out.resize(n);
    return out;
}

std::string joinedPieces(const OpcPackage& package, const std::string& part) {
    std::string out;
    package.readPartInPieces(part, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        // No piece may exceed 1048576 bytes, so a caller reading a large part never has to take it
        // whole.
        EXPECT_LE(piece.size(), std::size_t{1} << 20);
        out.append(piece);
    });
    return out;
}

}  // namespace

TEST(PackedPart, bytes_packed_in_any_pieces_read_back_exactly_before_and_after_the_archive_is_written) {
    const std::string part = "/coderData/velmark.xml";
    const std::string relationship = fl::i18n::to_string(kRelType);
    const std::string content = fl::i18n::to_string(kContentType);
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"one_byte", "x"},
        {"just_under_an_unpacking_piece", repetitiveBytes((std::size_t{1} << 20) - 1)},
        {"just_over_an_unpacking_piece", repetitiveBytes((std::size_t{1} << 20) + 1)},
        {"several_unpacking_pieces", repetitiveBytes(5 * (std::size_t{1} << 20) + 3)},
        {"incompressible", randomBytes(3 * (std::size_t{1} << 20) + 17)},
        // Packed a block of a megabyte at a time, the blocks joined into one stream.
        {"exactly_one_packing_block", repetitiveBytes(std::size_t{1} << 20)},
        {"exactly_two_packing_blocks", repetitiveBytes(std::size_t{2} << 20)},
        {"more_blocks_than_the_packers_keep_waiting", repetitiveBytes(11 * (std::size_t{1} << 20) + 5)},
        {"incompressible_blocks", randomBytes(4 * (std::size_t{1} << 20))},
    };
    for (const auto& c : cases) {
        // The loop below advances by `cut`, which must not be 0; that holds for the third value
        // because every case has at least one byte. For the one-byte case all three cuts come to a
        // single feed.
        for (std::size_t cut : {std::size_t{1} << 10, std::size_t{65536}, c.bytes.size()}) {
            OpcPackage::PackedBytes packed;
            for (std::size_t at = 0; at < c.bytes.size(); at += cut)
                packed.feed(std::string_view(c.bytes).substr(at, cut));
            // The size counts the bytes fed in, not the packed ones, and is read before the object
            // is moved into the package.
            EXPECT_EQ(packed.size(), c.bytes.size());
            OpcPackage package;
            package.setPart(part, relationship, content, std::move(packed));
            EXPECT_EQ(package.partSize(part), c.bytes.size()) << c.label;
            EXPECT_EQ(package.partChecksum(part), OpcPackage::checksumOf(c.bytes)) << c.label;
            // The whole-part and the piecewise reader are both compared with the source, as they
            // could fail separately.
            EXPECT_TRUE(package.readPart(part) == c.bytes) << c.label << " " << cut;
            EXPECT_TRUE(joinedPieces(package, part) == c.bytes) << c.label << " " << cut;

            // Writes the archive to memory and opens it again, so packed data that was joined from
            // blocks also has to be a valid entry for the reader, with its relationship and
            // checksum intact.
            const OpcPackage again = OpcPackage::fromBytes(package.toBytes(), u"again");
            EXPECT_TRUE(again.relates(part, relationship));
            EXPECT_EQ(again.partChecksum(part), OpcPackage::checksumOf(c.bytes)) << c.label;
            EXPECT_TRUE(again.readPart(part) == c.bytes) << c.label << " " << cut;
        }
    }
    // Nothing handed over stores an empty part, as the empty bytes do.
    OpcPackage package;
    package.setPart(part, relationship, content, OpcPackage::PackedBytes());
    // At this level an empty part still exists. Removing a part on empty text is what
    // KrDDPackager::writeText does, tested further down.
    EXPECT_TRUE(package.holdsPart(part));
    EXPECT_EQ(package.partSize(part), 0u);
    EXPECT_EQ(package.readPart(part), "");
}

namespace {

// A writer that hands the text over `size` units at a time.
std::function<void(const KrDDPackager::TextSink&)> inPieces(const std::u16string& text, std::size_t size) {
    // The text is captured by reference and the sink receives views into it, so the returned
    // function may only be called while the caller's string is alive and unchanged.
    return [&text, size](const KrDDPackager::TextSink& sink) {
        for (std::size_t at = 0; at < text.size(); at += size) sink(std::u16string_view(text).substr(at, size));
    };
}

// Reads the entry with libzip directly instead of through the package reader, so a mistake shared
// by writer and reader cannot cancel out. The entry name has no leading slash. A missing entry
// gives an empty string; the bracketed texts can never equal expected part bytes.
std::string partBytes(const fs::path& file) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) return "<no archive>";
    zip_stat_t st;
    zip_stat_init(&st);
    std::string bytes;
    if (zip_stat(zip, "coderData/velmark.xml", 0, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        zip_file_t* f = zip_fopen(zip, "coderData/velmark.xml", 0);
        // zip_fread returns -1 on an error and a smaller count on a short read, so one comparison
        // catches both.
        if (f == nullptr || zip_fread(f, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
            bytes = "<unreadable>";
        if (f) zip_fclose(f);
    }
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return bytes;
}

}  // namespace

TEST(WriteText, text_in_pieces_is_stored_as_the_whole_text_is) {
    TempFolder folder;
    const std::u16string text = mixedText(200000, kUtf16Declaration);
    // A cut of 1 calls the sink once per unit and splits every surrogate pair; 65536 takes four
    // calls for this text of just over 200000 units. Each round writes over the file of the round
    // before.
    for (std::size_t cut : {std::size_t{1}, std::size_t{997}, std::size_t{65536}, text.size()}) {
        const std::u16string spec = folder.spec("pieces.krdd");
        KrDDPackager::writeText(spec, kPart, kRelType, kContentType, inPieces(text, cut));
        EXPECT_TRUE(partBytes(folder.file("pieces.krdd")) == expectedBytes(text, true)) << cut;
        std::u16string back;
        KrDDPackager::readString(spec, kPart, kRelType, kContentType, back);
        EXPECT_TRUE(back == text) << cut;
    }
    // A writer that hands over nothing removes the part, as the empty text does.
    KrDDPackager::writeText(folder.spec("pieces.krdd"), kPart, kRelType, kContentType,
                            [](const KrDDPackager::TextSink&) {});
    EXPECT_FALSE(KrDDPackager::hasPart(folder.spec("pieces.krdd"), kPart, kRelType));
}

TEST(WriteText, a_writer_failing_or_handing_over_a_lone_surrogate_in_mid_text_leaves_the_old_file) {
    TempFolder folder;
    const std::u16string spec = folder.spec("dict.krdd");
    KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<old/>");
    const std::string before = readBytes(folder.file("dict.krdd"));
    // Megabytes of bytes: past the first block the blocks are packed on the
    // side, and past several the caller packs some of them too.
    const std::u16string text = mixedText(6000000, kUtf16Declaration);
    // In UTF-16 every unit takes two bytes, so 250000 units stay below one block of 1048576 bytes,
    // 1400000 units fill two and part of a third, and 5900000 units fill eleven.
    const struct {
        const char* label;
        std::size_t failAt;  // units handed over before the failure
        bool surrogate;      // a lone surrogate instead of a throw
    } cases[] = {
        {"before_any_piece", 0, false},
        {"after_the_first_piece", 1000, false},
        {"after_several_packed_pieces", 250000, false},
        {"while_pieces_are_packed_on_the_side", 1400000, false},
        {"after_many_packed_blocks", 5900000, false},
        {"lone_surrogate_early", 1000, true},
        {"lone_surrogate_late", 1400000, true},
        {"lone_surrogate_after_many_packed_blocks", 5900000, true},
    };
    for (const auto& c : cases) {
        const auto writer = [&](const KrDDPackager::TextSink& sink) {
            // Every nonzero `failAt` is a multiple of 1000, so the loop hands over exactly that
            // many units: 250000 takes 250 calls. Another value would be rounded up to the next
            // thousand.
            for (std::size_t at = 0; at < c.failAt; at += 1000) sink(std::u16string_view(text).substr(at, 1000));
            if (!c.surrogate) throw std::runtime_error("writer failed");
            // The text is bad even if the cut at `failAt` had split a pair: this low half would
            // then complete the pair, and the pair's own low half, sent next, would be the one
            // left alone.
            sink(std::u16string(1, u'\xDC00'));
            sink(std::u16string_view(text).substr(c.failAt));
        };
        if (c.surrogate) {
            EXPECT_EQ(thrownKey([&] { KrDDPackager::writeText(spec, kPart, kRelType, kContentType, writer); }),
                      key("TextNotEncodable"))
                << c.label;
        } else {
            // The writer's own exception has to come out of writeText with its type intact, not
            // turned into a packager error.
            EXPECT_THROW(KrDDPackager::writeText(spec, kPart, kRelType, kContentType, writer), std::runtime_error)
                << c.label;
        }
        // The old file must be the same byte for byte, and the folder must hold nothing else, so a
        // temporary file left behind fails the test too.
        EXPECT_EQ(readBytes(folder.file("dict.krdd")), before) << c.label;
        EXPECT_EQ(folder.othersThan({"dict.krdd"}), std::vector<std::string>{}) << c.label;
    }
}
