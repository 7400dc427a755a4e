// Fuzz target of the package reader: the input is written as a package file
// and read through KrDDPackager, the package references and every part. Each
// refusal must be a message exception of the host; anything else that escapes,
// and every sanitizer report, is a crash. A package that reads must also take
// a write of the dictionary part, give that text back exactly and keep its
// other parts byte for byte.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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
        const std::filesystem::path dir =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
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

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "krdd fuzz fault: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
