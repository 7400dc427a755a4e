// Reading a part a piece at a time while it is unpacked ahead on another
// thread: the pieces come in order on the caller's thread, a damaged entry is
// refused as the whole read refuses it, and a caller that stops leaves
// nothing running. A text read alongside grows on a thread of its own,
// telling before its buffer moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd_test_support.hpp"

using krdd::KrDDPackager;
using krdd::OpcPackage;
using namespace krdd_test;

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;
const std::string kEntry = "coderData/velmark.xml";
const std::string kPartName = "/" + kEntry;

// Markup varied enough that deflate leaves megabytes of stream to damage.
std::string markup(std::size_t n) {
    std::mt19937 random(5);
    std::string out;
    out.reserve(n + 64);
    while (out.size() < n) {
        out += "<storageClass name=\"sc" + std::to_string(random() % 100000) + "\" kind=\"";
        for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>('a' + random() % 26));
        out += "\"/>\n";
    }
    out.resize(n);
    return out;
}

std::string packageWith(const std::string& content, bool store = false) {
    return makeZip({{"[Content_Types].xml", kContentTypesXml}, {"_rels/.rels", kRelsXml}, {kEntry, content, store}});
}

// Changes a 32-bit field of the entry in both of its headers.
std::string withField(const std::string& zip, std::size_t localAt, std::size_t centralAt,
                      const std::function<std::uint32_t(std::uint32_t)>& change) {
    return withZipField(zip, kEntry, localAt, centralAt, change);
}

// Flips bytes of the entry's packed data at nine tenths of its length.
std::string withLateDamage(std::string zip) {
    const auto [local, central] = zipHeadersOf(zip, kEntry);
    const std::size_t data = local + 30 + zipField(zip, local + 26, 2) + zipField(zip, local + 28, 2);
    const std::size_t packed = zipField(zip, central + 20, 4);
    for (std::size_t k = 0; k < 64; ++k) zip[data + packed * 9 / 10 + k] ^= static_cast<char>(0xA5);
    return zip;
}

std::size_t threadsNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    }
    return 0;
}

// The threads of the process once a thread joined has also left the
// kernel's count (which lags the join a little); a thread still running
// keeps it up.
std::size_t threadsRunning(std::size_t expected = 0) {
    for (int i = 0; i < 2000 && threadsNow() != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return threadsNow();
}

// What readPartInPieces hands over, checked piece by piece as every caller may rely on.
struct Pieces {
    std::string bytes;
    std::size_t count = 0;
    std::size_t first = 0;                    // the first piece's size
    std::function<void(std::size_t)> before;  // runs ahead of each piece, given its number from 1
};

void readInto(const OpcPackage& package, Pieces& into) {
    const std::thread::id caller = std::this_thread::get_id();
    package.readPartInPieces(kPartName, [&](std::string_view piece) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), kMB);
        if (++into.count == 1) into.first = piece.size();
        if (into.before) into.before(into.count);
        into.bytes.append(piece);
    });
}

// The threads of the process after one read on a thread of its own (a
// sanitizer starts a thread of its own alongside the first one made), once
// the count has settled.
std::size_t threadsBefore() {
    Pieces pieces;
    readInto(OpcPackage::fromBytes(packageWith(markup(2 * kMB + 1)), u"warm-up"), pieces);
    std::size_t settled = threadsNow();
    for (int same = 0, i = 0; same < 20 && i < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::size_t now = threadsNow();
        same = now == settled ? same + 1 : 0;
        settled = now;
    }
    return settled;
}

}  // namespace

TEST(PiecedRead, gives_every_byte_in_order_on_the_callers_thread_for_any_size) {
    const std::string relationship = fl::i18n::to_string(kRelType);
    const std::string content = fl::i18n::to_string(kContentType);
    const std::size_t threads = threadsBefore();
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kMB - 1, kMB, kMB + 1, 3 * kMB, 6 * kMB + 5}) {
        const std::string bytes = markup(size);
        OpcPackage packed;
        {
            OpcPackage::PackedBytes stream;
            stream.feed(bytes);
            packed.setPart(kPartName, relationship, content, std::move(stream));
        }
        const struct {
            const char* label;
            OpcPackage package;
        } sources[] = {
            {"deflated_entry", OpcPackage::fromBytes(packageWith(bytes), u"deflated")},
            {"stored_entry", OpcPackage::fromBytes(packageWith(bytes, true), u"stored")},
            {"packed_since", std::move(packed)},
        };
        for (const auto& source : sources) {
            Pieces pieces;
            readInto(source.package, pieces);
            EXPECT_TRUE(pieces.bytes == bytes) << source.label << " " << size;
            EXPECT_EQ(pieces.count == 0, size == 0) << source.label << " " << size;
            // Unpacked ahead, a large entry starts with a small piece: the caller waits for it.
            if (OpcPackage::hasCoresToReadAlongside(size)) {
                EXPECT_LE(pieces.first, kMB / 16) << source.label << " " << size;
            }
            EXPECT_EQ(threadsRunning(threads), threads) << source.label << " " << size;
        }
    }
}

TEST(PiecedRead, a_damaged_large_entry_is_refused_as_the_whole_read_refuses_it) {
    const std::string bytes = markup(9 * kMB + 123);
    const std::string intact = packageWith(bytes);
    const struct {
        const char* label;
        std::string zip;
        bool bytesIntact;  // what is unpacked before the refusal is the entry's own
    } cases[] = {
        {"deflate_data_damaged_late", withLateDamage(intact), false},
        {"checksum_mismatch", withField(intact, 14, 16, [](std::uint32_t crc) { return crc ^ 1u; }), true},
        {"recorded_longer_than_it_unpacks", withField(intact, 22, 24, [](std::uint32_t n) { return n + 1000; }), true},
        {"recorded_shorter_than_it_unpacks",
         withField(intact, 22, 24, [](std::uint32_t n) { return n - 2 * static_cast<std::uint32_t>(kMB); }), true},
    };
    const std::size_t threads = threadsBefore();
    for (const auto& c : cases) {
        const OpcPackage package = OpcPackage::fromBytes(c.zip, u"damaged");
        const std::string whole = thrownMessage([&] { package.readPart(kPartName); });
        EXPECT_EQ(whole.rfind(key("PackageCorrupt"), 0), 0u) << c.label << ": " << whole;
        Pieces pieces;
        EXPECT_EQ(thrownMessage([&] { readInto(package, pieces); }), whole) << c.label;
        if (c.bytesIntact) {
            EXPECT_TRUE(bytes.compare(0, pieces.bytes.size(), pieces.bytes) == 0) << c.label;
        }
        EXPECT_EQ(threadsRunning(threads), threads) << c.label;

        // Through the packager the file is refused alike, and neither it nor the text asked for changes.
        TempFolder folder;
        writeBytes(folder.file("d.krdd"), c.zip);
        std::u16string text = u"as before";
        std::string utf8 = "as before";
        const std::string asText =
            thrownKey([&] { KrDDPackager::readString(folder.spec("d.krdd"), kPart, kRelType, kContentType, text); });
        EXPECT_EQ(asText, key("PackageCorrupt")) << c.label;
        EXPECT_EQ(thrownKey([&] {
                      KrDDPackager::readUTF8String(folder.spec("d.krdd"), kPart, kRelType, kContentType, utf8);
                  }),
                  asText)
            << c.label;
        EXPECT_EQ(text, u"as before");
        EXPECT_EQ(utf8, "as before");
        EXPECT_EQ(readBytes(folder.file("d.krdd")), c.zip) << c.label;
    }
}

TEST(PiecedRead, a_caller_that_throws_on_any_piece_stops_the_unpacking_and_gets_its_exception) {
    struct Stop {
        std::size_t at;
    };
    const std::string bytes = markup(6 * kMB + 7);
    const OpcPackage package = OpcPackage::fromBytes(packageWith(bytes), u"stopped");
    const std::size_t threads = threadsBefore();
    for (const std::size_t stopAt : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{7}}) {
        // A slow caller lets the unpacking fill every piece it may hold ahead and wait.
        for (const bool slow : {false, true}) {
            Pieces pieces;
            pieces.before = [&](std::size_t n) {
                if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (n == stopAt) throw Stop{n};
            };
            try {
                readInto(package, pieces);
                ADD_FAILURE() << "no stop at " << stopAt;
            } catch (const Stop& stop) {
                EXPECT_EQ(stop.at, stopAt);
            }
            EXPECT_EQ(pieces.count, stopAt) << slow;
            EXPECT_TRUE(bytes.compare(0, pieces.bytes.size(), pieces.bytes) == 0) << stopAt << " " << slow;
            EXPECT_EQ(threadsRunning(threads), threads) << stopAt << " " << slow;
            // The archive is left fit to be read again.
            Pieces again;
            readInto(package, again);
            EXPECT_TRUE(again.bytes == bytes) << stopAt << " " << slow;
        }
    }
}

namespace {

// What the reading thread and the caller see of a text read alongside.
struct Alongside {
    std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string_view> grown;   // each growth as shown
    std::vector<std::size_t> movedBefore;  // the growths shown before each moving
    std::string whole;
    int ended = 0;
    bool offTheCaller = true;
    std::uint64_t sizeAlongside = 0;

    KrDDPackager::TextReading reading() {
        KrDDPackager::TextReading r;
        r.grown = [this](std::string_view soFar) {
            std::lock_guard lock(mutex);
            offTheCaller = offTheCaller && std::this_thread::get_id() != caller;
            grown.push_back(soFar);
        };
        r.moving = [this] {
            std::lock_guard lock(mutex);
            movedBefore.push_back(grown.size());
        };
        r.ended = [this](std::string_view text) {
            std::lock_guard lock(mutex);
            offTheCaller = offTheCaller && std::this_thread::get_id() != caller;
            whole = text;
            ++ended;
        };
        r.alongside = [this](std::uint64_t size) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            sizeAlongside = size;
        };
        return r;
    }
};

}  // namespace

TEST(PiecedRead, a_text_read_alongside_grows_on_a_thread_of_its_own_and_tells_before_it_moves) {
    const std::string ascii = markup(3 * kMB + 5);
    // Two or three bytes of UTF-8 for most units of UTF-16: the room made for
    // mostly ASCII runs out early. Varied enough not to pack like a ZIP bomb.
    std::u16string accented;
    std::mt19937 random(11);
    const std::u16string letters = u"a\u00E9\u00FC\u00DF\u00E7\u0101\u0416\u03A9\u20AC\u4E2D\u65E5";
    while (accented.size() < kMB) accented.push_back(letters[random() % letters.size()]);
    const struct {
        const char* label;
        std::string part;
        std::string text;
        bool moves;
    } cases[] = {
        {"utf8", ascii, ascii, false},
        {"utf16_ascii", utf16leBytes(fl::i18n::to_ustring(ascii)), ascii, false},
        {"utf16_accented", utf16leBytes(accented), fl::i18n::to_string(accented), true},
    };
    for (const auto& c : cases) {
        if (!OpcPackage::hasCoresToReadAlongside(c.part.size())) GTEST_SKIP() << "no cores to spare";
        TempFolder folder;
        writeBytes(folder.file("d.krdd"), packageWith(c.part));
        Alongside seen;
        std::string out;
        KrDDPackager::readUTF8String(folder.spec("d.krdd"), kPart, kRelType, kContentType, out, seen.reading());
        EXPECT_EQ(out, c.text) << c.label;
        EXPECT_EQ(seen.sizeAlongside, c.part.size()) << c.label;
        EXPECT_TRUE(seen.offTheCaller) << c.label;
        EXPECT_EQ(seen.ended, 1) << c.label;
        EXPECT_EQ(seen.whole, c.text) << c.label;
        ASSERT_GT(seen.grown.size(), 1u) << c.label;
        // Each growth extends the last one, in the same buffer unless told of a move first.
        for (std::size_t k = 1; k < seen.grown.size(); ++k) {
            EXPECT_GE(seen.grown[k].size(), seen.grown[k - 1].size()) << c.label << " " << k;
            const bool movedHere = std::count(seen.movedBefore.begin(), seen.movedBefore.end(), k) > 0;
            if (!movedHere) {
                EXPECT_EQ(seen.grown[k].data(), seen.grown[k - 1].data()) << c.label << " " << k;
            }
        }
        EXPECT_EQ(seen.movedBefore.empty(), !c.moves) << c.label;
        if (!c.moves) {
            EXPECT_EQ(seen.grown.back().data(), out.data()) << c.label;
        }
    }
}

TEST(PiecedRead, a_damaged_entry_read_alongside_ends_the_reading_and_is_refused_as_read_inline) {
    const std::string zip = withLateDamage(packageWith(markup(5 * kMB + 3)));
    TempFolder folder;
    writeBytes(folder.file("d.krdd"), zip);
    std::string inline8 = "as before";
    const std::string refused = thrownMessage(
        [&] { KrDDPackager::readUTF8String(folder.spec("d.krdd"), kPart, kRelType, kContentType, inline8); });
    EXPECT_EQ(refused.rfind(key("PackageCorrupt"), 0), 0u) << refused;
    Alongside seen;
    std::string out = "as before";
    EXPECT_EQ(thrownMessage([&] {
                  KrDDPackager::readUTF8String(folder.spec("d.krdd"), kPart, kRelType, kContentType, out,
                                               seen.reading());
              }),
              refused);
    EXPECT_EQ(out, "as before");
    if (seen.sizeAlongside == 0) return;  // read inline: no cores to spare
    EXPECT_EQ(seen.ended, 1);
    EXPECT_TRUE(seen.whole.empty());
}

// A text refused while it grows is unpacked no further, and out holds what
// had grown. Bytes that are no text stop the unpacking too: what was decoded
// before them grows once more, and the refusal is asked again, settled.
TEST(PiecedRead, a_reading_refused_on_the_way_stops_there_and_gives_the_text_grown_so_far) {
    const std::string ascii = markup(3 * kMB + 5);
    std::u16string broken = fl::i18n::to_ustring(ascii);
    const std::size_t fault = kMB + 7;
    broken[fault] = u'\xDC00';  // a low surrogate alone
    const struct {
        const char* label;
        std::string part;
        std::size_t refuseFrom;  // grown bytes from which the text is refused
        bool settledOnly;        // refused only when asked settled
        std::size_t expected;    // bytes of text given; 0: refused as no text
    } cases[] = {
        {"refused on the way", ascii, kMB / 2, false, kMB / 2},
        {"no text, refused before its fault", utf16leBytes(broken), 0, true, fault},
        {"no text, not refused", utf16leBytes(broken), std::string::npos, true, 0},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeBytes(folder.file("d.krdd"), packageWith(c.part));
        for (const bool alongside : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (alongside ? " alongside" : " inline"));
            Alongside seen;
            KrDDPackager::TextReading reading = seen.reading();
            if (!alongside) reading.alongside = nullptr;
            std::vector<bool> asked;  // settled or not
            bool refused = false;
            std::size_t grownWhenRefused = 0;
            reading.refused = [&](bool settle) {
                asked.push_back(settle);
                const std::size_t grown = seen.grown.empty() ? 0 : seen.grown.back().size();
                refused = grown >= c.refuseFrom && (settle || !c.settledOnly);
                if (refused) grownWhenRefused = seen.grown.size();
                return refused;
            };
            std::string out;
            const std::string thrown = thrownMessage([&] {
                KrDDPackager::readUTF8String(folder.spec("d.krdd"), kPart, kRelType, kContentType, out, reading);
            });
            if (c.expected == 0) {
                EXPECT_EQ(thrown.rfind(key("PartTextMalformed"), 0), 0u) << thrown;
            } else {
                EXPECT_EQ(thrown, "");
                EXPECT_EQ(seen.grown.size(), grownWhenRefused) << "grown after the refusal";
                EXPECT_GE(out.size(), c.expected);
                EXPECT_LT(out.size(), c.expected + kMB) << "the text grew on after the refusal";
                EXPECT_EQ(out, ascii.substr(0, out.size()));
            }
            // Asked after each growth; asked settled once, where the bytes are no text.
            EXPECT_EQ(std::count(asked.begin(), asked.end(), true), c.settledOnly ? 1 : 0);
            if (c.settledOnly) {
                ASSERT_FALSE(seen.grown.empty());
                EXPECT_EQ(seen.grown.back().size(), fault) << "the text before the fault grown last";
            }
            if (seen.sizeAlongside != 0) {
                EXPECT_EQ(seen.ended, 1);
                EXPECT_TRUE(seen.whole.empty());
            }
        }
    }
}
