// Damaged and hostile package files: every one gives a clear message
// exception, and none is changed by a read or by a refused write.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "CaseNames.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PackageLimits.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using namespace krdd_test;

namespace {

// The two characters outside ASCII take two and four bytes in UTF-8, and the second is a surrogate
// pair in UTF-16, so a faulty conversion in either direction changes the text.
const std::u16string kText = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><dictionary name=\"\u00e9\U0001F600\"/>";

// The bytes come from the packager itself and are read before the folder goes out of scope, so the
// tests below damage a package as a real save leaves it, with two parts.
std::string validPackage() {
    TempFolder folder;
    KrDDPackager::writeString(folder.spec("v.krdd"), kPart, kRelType, kContentType, kText);
    KrDDPackager::writeString(folder.spec("v.krdd"), u"/notes.txt", u"urn:krdd-test:n", u"text/plain", u"notes");
    return readBytes(folder.file("v.krdd"));
}

std::u16string readPart(const std::u16string& spec) {
    std::u16string out;
    KrDDPackager::readString(spec, kPart, kRelType, kContentType, out);
    return out;
}

// What a read of the part throws; the UTF-8 read, which unpacks in pieces, throws the same.
std::string readKey(const std::u16string& spec) {
    // thrownKey gives an empty string when nothing is thrown, so the comparison below also fails
    // if just one of the two reads is refused.
    const std::string key = thrownKey([&] { readPart(spec); });
    std::string utf8;
    EXPECT_EQ(thrownKey([&] { KrDDPackager::readUTF8String(spec, kPart, kRelType, kContentType, utf8); }), key);
    return key;
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // The highest byte goes in first: the bytes 50 4B 03 04 give 0x04034b50. Without the cast to
    // unsigned char, a byte of 0x80 or more could be sign-extended and spoil the bytes above it.
    // The caller must make sure that four bytes are there.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

void putLe32(std::string& b, std::size_t at, std::uint32_t v) {
    // The lowest byte goes first, the reverse of le32: 20 is stored as 14 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Sets a recorded size of an entry in its local header and in the central directory.
enum class SizeField { Packed, Unpacked };
// Instead of following the directory, this tries each offset for a header signature and then
// compares the name, so a chance match in packed data is passed over. The checksum and the data
// stay as they are; just the recorded size becomes false.
std::string withRecordedSize(std::string bytes, const std::string& name, std::uint32_t size,
                             SizeField field = SizeField::Unpacked) {
    // In a ZIP file the packed size stands at offset 18 of a local header and 20 of a central one,
    // with the unpacked size four bytes after it.
    const std::size_t local = field == SizeField::Packed ? 18 : 22, central = field == SizeField::Packed ? 20 : 24;
    int patched = 0;
    // 46 is the fixed length of a central header. A local header has just 30 bytes, but none is
    // missed, because the directory and the end record still follow it. The bound also keeps every
    // fixed field read below inside the string.
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        const std::uint32_t sig = le32(bytes, at);
        if (sig == 0x04034b50) {  // local header: name length at 26, name at 30
            const std::size_t len =
                static_cast<unsigned char>(bytes[at + 26]) | (static_cast<unsigned char>(bytes[at + 27]) << 8);
            if (bytes.compare(at + 30, len, name) == 0 && len == name.size()) {
                putLe32(bytes, at + local, size);
                ++patched;
            }
        } else if (sig == 0x02014b50) {  // central header: name length at 28, name at 46
            const std::size_t len =
                static_cast<unsigned char>(bytes[at + 28]) | (static_cast<unsigned char>(bytes[at + 29]) << 8);
            if (bytes.compare(at + 46, len, name) == 0 && len == name.size()) {
                putLe32(bytes, at + central, size);
                ++patched;
            }
        }
    }
    // Two means once in the local header and once in the directory. Any other count means that the
    // entry was not found, or that its name is there more than once.
    EXPECT_EQ(patched, 2) << name;
    return bytes;
}

// Renames an entry in place (same length), in its local header and the central directory,
// to give it a name that no ZIP writer would accept.
std::string withEntryRenamed(std::string bytes, const std::string& from, const std::string& to) {
    // Equal lengths keep the recorded name lengths and all offsets valid, so the name is the one
    // thing wrong with the archive.
    EXPECT_EQ(from.size(), to.size());
    int patched = 0;
    // This finds the text anywhere, also in stored content, so the old name must occur nowhere
    // else; the count below checks that.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, from.size(), to);
        ++patched;
    }
    EXPECT_EQ(patched, 2) << from;
    return bytes;
}

// The target is put in without escaping, so it must not contain quotes, ampersands or angle
// brackets, or the XML would be broken in place of the target.
std::string basicRels(const std::string& target) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"R1\" Type=\"http://schema.velmark.invalid/corvennaModel/2017/relationships/velmark\" "
           "Target=\"" +
           target + "\"/></Relationships>";
}

std::string withEntries(std::vector<ZipEntry> extra) {
    // These three entries make a package that is complete by itself, so a refusal comes from the
    // extra entries. They count towards the limits as well.
    std::vector<ZipEntry> entries = {
        {"[Content_Types].xml", kContentTypesXml}, {"_rels/.rels", kRelsXml}, {"coderData/velmark.xml", "<a/>"}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return makeZip(entries);
}

std::string randomBytes(std::size_t n) {
    // The seed is fixed, so each run gets the same bytes. Random bytes hardly compress, which
    // keeps the entries made of them away from the check for suspicious compression.
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

struct BadFile {
    const char* label;
    // A function and not a string, so that the bytes, some of them megabytes long, are made when
    // the test runs and not when the table is built.
    std::function<std::string()> bytes;
    const char* key;
    // Rows that set no limits run under the library's defaults.
    krdd::PackageLimits limits = {};
};

krdd::PackageLimits limitsWith(std::function<void(krdd::PackageLimits&)> change) {
    // Starting from the defaults means that a row tightens one limit and leaves the others alone.
    krdd::PackageLimits l;
    change(l);
    return l;
}

const std::vector<BadFile>& badFiles() {
    // Built on the first call and kept, so the reference that is returned stays valid for the
    // whole run.
    static const std::vector<BadFile> files = {
        {"plain_text",
         [] { return std::string("<?xml version=\"1.0\"?><not-a-zip/> and more text to be long enough"); },
         "PackageNotZip"},
        {"empty_file", [] { return std::string(); }, "PackageNotZip"},
        {"tiny_file", [] { return std::string("PK\x03\x04", 4); }, "PackageNotZip"},
        {"random_bytes", [] { return randomBytes(4096); }, "PackageNotZip"},
        {"no_content_types",
         [] {
             // The part itself is present here and in the next row, so the refusal is about the
             // missing package entry, not about a part that cannot be found.
             return makeZip({{"_rels/.rels", kRelsXml}, {"coderData/velmark.xml", "<a/>"}});
         },
         "ContentTypesMissing"},
        {"no_relationships",
         [] {
             return makeZip({{"[Content_Types].xml", kContentTypesXml}, {"coderData/velmark.xml", "<a/>"}});
         },
         "RelationshipsMissing"},
        {"content_types_not_xml",
         [] {
             return makeZip({{"[Content_Types].xml", "<Types><Default"}, {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"content_types_wrong_root",
         [] {
             return makeZip({{"[Content_Types].xml", "<Kinds/>"}, {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"content_types_empty",
         [] {
             return makeZip({{"[Content_Types].xml", ""}, {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"content_types_override_escapes",
         [] {
             // The part name climbs above the root of the package at once.
             return makeZip(
                 {{"[Content_Types].xml", "<Types><Override PartName=\"/../x.xml\" ContentType=\"a/b\"/></Types>"},
                  {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"content_types_default_twice",
         [] {
             // Extensions are compared without regard to case, so xml and XML are the same one,
             // declared twice with different content types.
             return makeZip({{"[Content_Types].xml",
                              "<Types><Default Extension=\"xml\" ContentType=\"a/b\"/><Default Extension=\"XML\" "
                              "ContentType=\"a/c\"/></Types>"},
                             {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"content_types_unknown_element",
         [] {
             // Well-formed XML with the right root is not enough: an unknown element is refused
             // and not skipped.
             return makeZip({{"[Content_Types].xml", "<Types><Whatever/></Types>"}, {"_rels/.rels", kRelsXml}});
         },
         "ContentTypesMalformed"},
        {"relationships_not_xml",
         [] {
             return makeZip({{"[Content_Types].xml", kContentTypesXml}, {"_rels/.rels", "<<<"}});
         },
         "RelationshipsMalformed"},
        {"relationship_target_escapes",
         [] {
             // Counting folders from the root: coderData gives 1, the first .. gives 0, the second
             // would give -1, which is outside the package.
             return makeZip({{"[Content_Types].xml", kContentTypesXml},
                             {"_rels/.rels", basicRels("/coderData/../../etc/passwd")}});
         },
         "RelationshipsMalformed"},
        {"relationship_target_backslash",
         [] {
             return makeZip(
                 {{"[Content_Types].xml", kContentTypesXml}, {"_rels/.rels", basicRels("coderData\\velmark.xml")}});
         },
         "RelationshipsMalformed"},
        {"relationship_id_twice",
         [] {
             // The targets differ, so the repeated Id is the one thing wrong here.
             return makeZip({{"[Content_Types].xml", kContentTypesXml},
                             {"_rels/.rels",
                              "<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"/x\"/>"
                              "<Relationship Id=\"a\" Type=\"t\" Target=\"/y\"/></Relationships>"}});
         },
         "RelationshipsMalformed"},
        {"relationship_without_target",
         [] {
             return makeZip({{"[Content_Types].xml", kContentTypesXml},
                             {"_rels/.rels", "<Relationships><Relationship Id=\"a\" Type=\"t\"/></Relationships>"}});
         },
         "RelationshipsMalformed"},
        {"relationship_unknown_mode",
         [] {
             // Both the target and the type are present; it is the unknown TargetMode value that
             // must be refused, not read as some default.
             return makeZip({{"[Content_Types].xml", kContentTypesXml},
                             {"_rels/.rels",
                              "<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"/x\" "
                              "TargetMode=\"Sideways\"/></Relationships>"}});
         },
         "RelationshipsMalformed"},
        {"entry_dot_dot",
         [] {
             return withEntries({{"../evil.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_dot_dot_inside",
         [] {
             // The name starts inside a folder and leaves the package with its second .. segment,
             // so a check of just the beginning of the name would let it pass.
             return withEntries({{"coderData/../../evil.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_absolute",
         [] {
             return withEntries({{"/etc/evil.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_backslash",
         [] {
             // On some systems a backslash separates folders, so this name would climb out there
             // although it holds no slash.
             return withEntries({{"..\\evil.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_empty_segment",
         [] {
             return withEntries({{"a//b.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_dot_segment",
         [] {
             return withEntries({{"./b.xml", "x"}});
         },
         "UnsafeEntryName"},
        {"entry_control_character",
         [] {
             // The literal is split because a hex escape takes in all hex digits that follow: b is
             // one, so written together it would be read as a single, longer escape.
             return withEntryRenamed(withEntries({{"aQb.xml", "x"}}), "aQb.xml",
                                     "a\x01"
                                     "b.xml");
         },
         "UnsafeEntryName"},
        {"entry_not_utf8",
         [] {
             // The byte FF occurs nowhere in valid UTF-8. The literal is split for the same reason
             // as in the row above.
             return withEntryRenamed(withEntries({{"aQb.xml", "x"}}), "aQb.xml",
                                     "a\xFF"
                                     "b.xml");
         },
         "UnsafeEntryName"},
        {"entries_differ_only_in_case",
         [] {
             // The names differ as bytes but become equal once case is ignored, which makes them
             // the same part name.
             return withEntries({{"Notes.txt", "x"}, {"notes.TXT", "y"}});
         },
         "DuplicateEntryName"},
        {"zip_bomb_ratio",
         [] {
             // 8 MiB of zeros shrink to a few kilobytes, since deflate reaches about 1000 to 1 on
             // such data. The sizes are recorded truthfully, so the ratio alone gives it away.
             return withEntries({{"bomb.bin", std::string(std::size_t{8} << 20, '\0')}});
         },
         "SuspiciousCompression"},
        // Within the size bound, but no real content packs 2 GB into ten bytes.
        {"forged_huge_size",
         [] {
             // The forged size is 2147483632, just below 2 GiB, for an entry of ten characters, so
             // the refusal can be made from the recorded sizes without unpacking anything.
             return withRecordedSize(withEntries({{"big.bin", "0123456789", true}}), "big.bin", 0x7FFFFFF0u);
         },
         "SuspiciousCompression"},
        {"forged_packed_size",
         [] {
             // The inner call records 200 MiB unpacked, the outer one 1 MiB packed. The packed
             // size alone exceeds the whole file, which holds a few kilobytes at most, and the
             // expected key is PackageNotZip and not the one for suspicious compression.
             return withRecordedSize(
                 withRecordedSize(withEntries({{"big.bin", std::string(5000, 'z')}}), "big.bin", 200u << 20), "big.bin",
                 1u << 20, SizeField::Packed);
         },
         "PackageNotZip"},
        {"entry_over_size_limit",
         [] {
             // 2048 bytes against a limit of 1024 for one entry; the other entries do not matter
             // for this.
             return withEntries({{"big.bin", randomBytes(2048)}});
         },
         "PartTooLarge", limitsWith([](auto& l) { l.maxEntrySize = 1024; })},
        {"entries_over_total_limit",
         [] {
             // Each entry is below the limit, but 1500 and 1500 make 3000, which is over 2500 even
             // before the three basic entries are added.
             return withEntries({{"a.bin", randomBytes(1500)}, {"b.bin", randomBytes(1500)}});
         },
         "PackageTooLarge", limitsWith([](auto& l) { l.maxTotalSize = 2500; })},
        {"file_over_size_limit", [] { return withEntries({}); }, "PackageTooLarge",
         limitsWith([](auto& l) { l.maxFileSize = 100; })},
        {"too_many_entries",
         [] {
             // Three basic entries and two more make five, one over the limit of four.
             return withEntries({{"a", "1"}, {"b", "2"}});
         },
         "TooManyEntries", limitsWith([](auto& l) { l.maxEntries = 4; })},
    };
    return files;
}

}  // namespace

class BadPackageFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPackageFile, every_access_reports_the_damage_and_the_file_stays_as_it_was) {
    // The limits must be in force before the first access and until the last one, so this guard
    // lives as long as the test body.
    krdd::ScopedPackageLimits limits(GetParam().limits);
    TempFolder folder;
    // The bytes are made once and kept for the comparison at the end.
    const std::string bytes = GetParam().bytes();
    writeBytes(folder.file("bad.krdd"), bytes);
    const std::u16string spec = folder.spec("bad.krdd");
    const std::string expected = key(GetParam().key);

    EXPECT_EQ(readKey(spec), expected);
    EXPECT_EQ(thrownKey([&] { KrDDPackager::hasPart(spec, kPart, kRelType); }), expected);
    // A write must refuse too: replacing the damaged file with a fresh package would destroy
    // whatever could still be recovered from it.
    EXPECT_EQ(thrownKey([&] { KrDDPackager::writeString(spec, kPart, kRelType, kContentType, u"<new/>"); }), expected);
    krdiag::util::diagnostics diag;
    // Connecting reports in another way: it does not throw but returns an empty connection and
    // puts exactly one message, with the same key, into the diagnostics.
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    EXPECT_FALSE(connection);
    EXPECT_EQ(reportedKeys(diag), std::vector<std::string>{expected});
    // Compared after the reads, the refused write and the connection attempt, so a change made by
    // any of them shows here.
    EXPECT_EQ(readBytes(folder.file("bad.krdd")), bytes);
    EXPECT_EQ(folder.othersThan({"bad.krdd"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, BadPackageFile, ::testing::ValuesIn(badFiles()),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(BadPackageContent, a_part_that_is_no_text_is_reported_when_read) {
    TempFolder folder;
    // C3 opens a two-byte UTF-8 sequence and needs a byte from 80 to BF after it; 28 is an opening
    // parenthesis, so the text is malformed while the package around it is intact.
    writeBytes(folder.file("b.krdd"), makeZip({{"[Content_Types].xml", kContentTypesXml},
                                               {"_rels/.rels", kRelsXml},
                                               {"coderData/velmark.xml", "<a>\xC3\x28</a>"}}));
    // Looking for a part does not decode its text, so the package opens and the damage shows when
    // the part is read.
    EXPECT_TRUE(KrDDPackager::hasPart(folder.spec("b.krdd"), kPart, kRelType));
    EXPECT_EQ(readKey(folder.spec("b.krdd")), key("PartTextMalformed"));
}

TEST(BadPackageContent, an_entry_that_unpacks_to_more_than_recorded_is_refused) {
    TempFolder folder;
    // The part really has 325 bytes: 12 for the opening tag, 300 times x, and 13 for the closing
    // tag. With 20 recorded, the reader must refuse it and not hand out the first 20 bytes as if
    // they were the whole part.
    const std::string bytes =
        withRecordedSize(makeZip({{"[Content_Types].xml", kContentTypesXml},
                                  {"_rels/.rels", kRelsXml},
                                  {"coderData/velmark.xml", "<dictionary>" + std::string(300, 'x') + "</dictionary>"}}),
                         "coderData/velmark.xml", 20);
    writeBytes(folder.file("lie.krdd"), bytes);
    EXPECT_EQ(readKey(folder.spec("lie.krdd")), key("PackageCorrupt"));
    EXPECT_EQ(readBytes(folder.file("lie.krdd")), bytes);
}

TEST(BadPackageContent, a_folder_or_unreadable_file_is_a_read_failure) {
    TempFolder folder;
    fs::create_directories(folder.file("dir.krdd"));
    // A folder can exist under a package's name, and the key must speak of a failed read, not of a
    // file that is no ZIP.
    EXPECT_EQ(readKey(folder.spec("dir.krdd")), key("PackageReadFailed"));
}

// A package read from its file, whose file then changes before a part is
// unpacked: it is read as it was when opened, or refused with a message.
struct LaterChange {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything. The second
    // argument holds the bytes of another valid package.
    void (*change)(const fs::path& file, const std::string& other);
    bool readable;  // the part still reads as it was
};

class PackageFileChangedAfterReading : public ::testing::TestWithParam<LaterChange> {};

TEST_P(PackageFileChangedAfterReading, reads_the_package_as_opened_or_refuses) {
    TempFolder folder;
    const fs::path file = folder.file("p.krdd");
    // Packed larger than any read buffer, so that the part is read from the file when asked for.
    std::u16string text = u"<dictionary>";
    // 200000 random letters out of 26 carry about 4.7 bits each, so they cannot be packed into
    // much less than 117 KB. The fixed seed makes the text the same in each run.
    std::minstd_rand random(7);
    for (int i = 0; i < 200000; ++i) text += static_cast<char16_t>(u'a' + random() % 26);
    text += u"</dictionary>";
    KrDDPackager::writeString(folder.spec("p.krdd"), kPart, kRelType, kContentType, text);
    KrDDPackager::writeString(folder.spec("other.krdd"), kPart, kRelType, kContentType, u"<other/>");
    const std::string part = "/coderData/velmark.xml";
    // Read through a package object of its own, so that the one under test has not yet unpacked
    // the part when its file changes.
    const std::string asWritten = krdd::OpcPackage::readFile(folder.spec("p.krdd")).readPart(part);
    const krdd::OpcPackage package = krdd::OpcPackage::readFile(folder.spec("p.krdd"));
    GetParam().change(file, readBytes(folder.file("other.krdd")));
    if (GetParam().readable) {
        // Both ways of reading are tried, since the one in pieces also has to get its data from
        // the file as it was at opening.
        EXPECT_EQ(package.readPart(part), asWritten);
        std::string pieces;
        package.readPartInPieces(part, [&](std::string_view piece) { pieces.append(piece); });
        EXPECT_EQ(pieces, asWritten);
    } else {
        // Text that is merely shortened, or an exception without a message key, would fail here.
        EXPECT_EQ(thrownKey([&] { (void)package.readPart(part); }), key("PackageCorrupt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PackageFileChangedAfterReading,
                         ::testing::Values(
                             // A save writes a new file and renames it over the old one.
                             LaterChange{"replaced",
                                         [](const fs::path& file, const std::string& other) {
                                             // The new bytes get a name of their own first and are
                                             // then renamed into place. The old file's content
                                             // lives on for whoever still has it open, so the part
                                             // must read as before.
                                             writeBytes(fs::path(file).concat(".new"), other);
                                             fs::rename(fs::path(file).concat(".new"), file);
                                         },
                                         true},
                             LaterChange{"grown",
                                         [](const fs::path& file, const std::string&) {
                                             // Appending leaves the earlier bytes where they were,
                                             // so the offsets taken from the directory at opening
                                             // still hold.
                                             std::ofstream(file, std::ios::binary | std::ios::app)
                                                 << std::string(4096, 'x');
                                         },
                                         true},
                             // Within the first entry's header: nothing of any entry is left.
                             LaterChange{"cut_in_place",
                                         [](const fs::path& file, const std::string&) { fs::resize_file(file, 40); },
                                         false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Truncating a package anywhere loses its directory.
class TruncatedPackage : public ::testing::TestWithParam<double> {};

TEST_P(TruncatedPackage, is_refused_and_left_as_it_is) {
    const std::string whole = validPackage();
    // The product is rounded down: with 1000 bytes, 0.999 gives 999 and loses just the last byte,
    // while 0.0 gives an empty file.
    const std::size_t cut = static_cast<std::size_t>(GetParam() * static_cast<double>(whole.size()));
    // At least one byte must be missing, or the file would be a whole package.
    ASSERT_LT(cut, whole.size());
    TempFolder folder;
    const std::string bytes = whole.substr(0, cut);
    writeBytes(folder.file("cut.krdd"), bytes);
    const std::string thrown = readKey(folder.spec("cut.krdd"));
    // Where the cut falls decides which of the two keys is reported, so both are accepted, but no
    // third one and no successful read.
    EXPECT_TRUE(thrown == key("PackageNotZip") || thrown == key("PackageCorrupt")) << thrown << " at " << cut;
    // The empty string stands for no exception, so this asks just that the write is refused,
    // whatever the key.
    EXPECT_NE(
        thrownKey([&] { KrDDPackager::writeString(folder.spec("cut.krdd"), kPart, kRelType, kContentType, u"x"); }),
        "");
    EXPECT_EQ(readBytes(folder.file("cut.krdd")), bytes);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TruncatedPackage,
                         ::testing::Values(0.0, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.97, 0.99, 0.999),
                         velmark_test::NamedByValue());

TEST(DamagedPackage, a_flipped_byte_anywhere_is_refused_or_changes_nothing_that_is_read) {
    const std::string whole = validPackage();
    TempFolder folder;
    const std::u16string spec = folder.spec("flip.krdd");
    std::size_t refused = 0;
    // Each round starts from the whole package again, so exactly one byte is wrong at a time, and
    // every offset gets its turn, headers and directory included.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string bytes = whole;
        // XOR with a value other than zero changes any byte: 50 in hex becomes 0A.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        writeBytes(folder.file("flip.krdd"), bytes);
        std::u16string text;
        try {
            // Just exceptions with a message id are caught below; one of any other type leaves the
            // loop and fails the test.
            text = readPart(spec);
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageId().catalog, "krdd:messages") << "byte " << at;
            ++refused;
            continue;
        }
        // A byte that no check covers (a time stamp, an unused field) must leave the text intact.
        EXPECT_EQ(text, kText) << "byte " << at;
    }
    // Without this bound the test would also pass with a reader that lets most flips through and
    // refuses just those that harm the text.
    EXPECT_GT(refused, whole.size() / 2);
}
