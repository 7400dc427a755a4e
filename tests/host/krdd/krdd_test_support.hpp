#pragma once
// Shared by the krdd tests: a private folder per test, file bytes, ZIP
// archives built by hand, and checks of message exceptions.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdiag/diagnostics.hpp"

namespace krdd_test {

namespace fs = std::filesystem;

inline constexpr char16_t kPart[] = u"/coderData/velmark.xml";
inline constexpr char16_t kRelType[] = u"http://schema.velmark.invalid/corvennaModel/2017/relationships/velmark";
inline constexpr char16_t kContentType[] = u"application/vnd.zorvane.corvenna.qe0+xml";

// A fresh folder for one test, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "krdd";
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_path = fs::temp_directory_path() /
                 ("krdd-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path file(const std::string& name) const { return m_path / name; }
    std::u16string spec(const std::string& name) const { return fl::i18n::to_ustring(file(name).string()); }
    // Every entry of the folder but the given files: what a write left behind.
    std::vector<std::string> othersThan(const std::vector<std::string>& expected) const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(m_path)) {
            const std::string n = e.path().filename().string();
            if (std::find(expected.begin(), expected.end(), n) == expected.end()) found.push_back(n);
        }
        return found;
    }

private:
    fs::path m_path;
};

inline std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ZipEntry {
    std::string name;
    std::string content;
    bool store = false;  // stored instead of deflated
};

// A ZIP archive of the entries, in order, exactly as named (no checks).
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    zip_source_keep(sink);
    for (const ZipEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) ADD_FAILURE() << "cannot add " << e.name << ": " << zip_strerror(zip);
        if (e.store) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0) ADD_FAILURE() << "zip_close: " << zip_strerror(zip);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_source_stat(sink, &st);
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_source_open(sink);
    zip_source_read(sink, out.data(), out.size());
    zip_source_close(sink);
    zip_source_free(sink);
    zip_error_fini(&error);
    return out;
}

inline const std::string kContentTypesXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/coderData/velmark.xml\" ContentType=\"application/vnd.zorvane.corvenna.qe0+xml\"/>"
    "</Types>";

inline const std::string kRelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"R1\" Type=\"http://schema.velmark.invalid/corvennaModel/2017/relationships/velmark\" "
    "Target=\"/coderData/velmark.xml\"/></Relationships>";

// The key of the message exception that f throws; "" when it throws nothing, and
// "<catalog>:<key>" always, so a wrong catalog shows in the comparison.
// UTF-16LE bytes behind their byte order mark.
inline std::string utf16leBytes(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

inline std::string thrownKey(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().toString();
    }
    return "";
}

// The message of what f throws, its key in front ("" when it throws nothing).
inline std::string thrownMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().toString() + ": " + e.what();
    }
    return "";
}

// The identifiers of the reports in a collection, in order.
inline std::vector<std::string> reportedKeys(const krdiag::util::diagnostics& diag) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < diag.count(); ++i) {
        const auto* m = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(i));
        keys.push_back(m ? m->getMessageId().toString() : std::string("<not a message>"));
    }
    return keys;
}

inline std::string key(const char* k) { return std::string("krdd:messages:") + k; }

// A little-endian field of `bytes` ZIP bytes at `at`.
inline std::uint32_t zipField(const std::string& zip, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
    return v;
}

// The offsets of an entry's local header and of its central header.
inline std::pair<std::size_t, std::size_t> zipHeadersOf(const std::string& zip, const std::string& name) {
    std::size_t local = std::string::npos, central = std::string::npos;
    for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
        const std::uint32_t sig = zipField(zip, at, 4);
        if (sig == 0x04034b50 && zipField(zip, at + 26, 2) == name.size() &&
            zip.compare(at + 30, name.size(), name) == 0)
            local = at;
        if (sig == 0x02014b50 && zipField(zip, at + 28, 2) == name.size() &&
            zip.compare(at + 46, name.size(), name) == 0)
            central = at;
    }
    EXPECT_NE(local, std::string::npos) << name;
    EXPECT_NE(central, std::string::npos) << name;
    return {local, central};
}

// The ZIP bytes with a 32-bit field of an entry changed in both of its headers
// (at `localAt` of its local header, `centralAt` of its central one).
inline std::string withZipField(std::string zip, const std::string& name, std::size_t localAt, std::size_t centralAt,
                                const std::function<std::uint32_t(std::uint32_t)>& change) {
    const auto [local, central] = zipHeadersOf(zip, name);
    for (const std::size_t at : {local + localAt, central + centralAt}) {
        const std::uint32_t v = change(zipField(zip, at, 4));
        for (std::size_t i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return zip;
}

// The packed bytes of an entry, as its local header leads them in.
inline std::string zipPackedBytesOf(const std::string& zip, const std::string& name) {
    const auto [local, central] = zipHeadersOf(zip, name);
    const std::size_t data = local + 30 + zipField(zip, local + 26, 2) + zipField(zip, local + 28, 2);
    return zip.substr(data, zipField(zip, central + 20, 4));
}

}  // namespace krdd_test
