// Fuzz target of the package reader: the input is written as a package file
// and read through KrDDPackager, the package references and every part. An
// input whose first byte is 0xA5 is instead cut at NUL bytes into the contents
// of "[Content_Types].xml", "_rels/.rels", the dictionary part, the references
// part, then pairs of entry name and content, and packed into a valid archive,
// so that the checks behind the archive's checksums are reached too. Each
// refusal must be a message exception of the host; anything else that escapes,
// and every sanitizer report, is a crash. A package that reads must also take
// a write of the dictionary part, give that text back exactly and keep its
// other parts byte for byte.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <zip.h>

#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/OpcPackage.hpp"
#include "krdd/PackageReferences.hpp"

namespace {

constexpr char16_t kPart[] = u"/coderData/velmark.xml";
constexpr char16_t kRelType[] = u"http://schema.velmark.invalid/corvennaModel/2017/relationships/velmark";
constexpr char16_t kContentType[] = u"application/vnd.zorvane.corvenna.qe0+xml";

const std::string& scratchFile() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm")
                                              ? std::filesystem::path("/dev/shm")
                                              : std::filesystem::temp_directory_path();
        return (dir / ("krdd-fuzz-" + std::to_string(::getpid()) + ".krdd")).string();
    }();
    return path;
}

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// An archive holding the NUL-separated fields as entries, with correct checksums.
std::string packedFields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    std::vector<std::pair<std::string, std::string>> entries;
    const char* const fixed[] = {"[Content_Types].xml", "_rels/.rels", "coderData/velmark.xml",
                                 "dictionary/references.xml"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i < 4) {
            entries.emplace_back(fixed[i], fields[i]);
        } else if ((i - 4) % 2 == 0) {
            entries.emplace_back(fields[i].empty() ? "x" : fields[i], "");
        } else {
            entries.back().second = fields[i];
        }
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    zip_source_keep(sink);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(source);
    }
    std::string out;
    if (zip_close(zip) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(sink, &st) == 0 && zip_source_open(sink) == 0) {
            out.resize(static_cast<std::size_t>(st.size));
            out.resize(
                static_cast<std::size_t>(std::max<zip_int64_t>(0, zip_source_read(sink, out.data(), out.size()))));
            zip_source_close(sink);
        }
    } else {
        zip_discard(zip);
    }
    zip_source_free(sink);
    zip_error_fini(&error);
    return out;
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "krdd fuzz fault: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        if (size > 0 && data[0] == 0xA5) {
            const std::string packed = packedFields(data + 1, size - 1);
            out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        } else {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
    }
    const std::u16string spec = fl::i18n::to_ustring(scratchFile());
    const std::string partUtf8 = fl::i18n::to_string(kPart);

    std::map<std::string, std::string> others;
    try {
        krdd::KrDDPackager::hasPart(spec, kPart, kRelType);
        std::u16string text;
        krdd::KrDDPackager::readString(spec, kPart, kRelType, kContentType, text);
        krdd::dependencyClosureOf(spec);
        const krdd::OpcPackage package = krdd::OpcPackage::readFile(spec);
        for (const std::string& name : package.partNames()) {
            std::string bytes = package.readPart(name);
            if (!sameIgnoringAsciiCase(name, partUtf8)) others.emplace(name, std::move(bytes));
        }
    } catch (const foundation::core::except::IMsgIDException&) {
        return 0;
    }

    const std::u16string written = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><fuzz>\u00e9\U0001F600</fuzz>";
    krdd::KrDDPackager::writeString(spec, kPart, kRelType, kContentType, written);
    std::u16string back;
    krdd::KrDDPackager::readString(spec, kPart, kRelType, kContentType, back);
    if (back != written) fault("the part written does not read back");
    const krdd::OpcPackage rewritten = krdd::OpcPackage::readFile(spec);
    for (const auto& [name, bytes] : others) {
        if (!rewritten.holdsPart(name) || rewritten.readPart(name) != bytes) fault("a write changed another part");
    }
    return 0;
}
