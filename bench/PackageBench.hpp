// What the registry benchmarks share: the dictionary part's names and the
// package calls around a measured open or save.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include <pugixml.hpp>
#include <zip.h>

#include "fl/i18n.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/api.hpp"

namespace bench {

inline const std::u16string kPart = u"/coderData/velmark.xml";
inline const std::u16string kRelationship = u"http://schemas.velmark.invalid/corvennaModel/2017/relationships/velmark";
inline const std::u16string kContentType = u"application/vnd.zorvane.corvenna.qe0+xml";

// ASCII only: benchmark names and numbers.
inline std::u16string text16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline void closePackage(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
}

// Opens the package through the registry once per iteration; the dictionary
// is closed again outside the timing.
inline void timeOpens(benchmark::State& state, const std::u16string& spec) {
    for (auto _ : state) {
        const velmark::data::Container c = velmark::data::api::getDictionary(spec);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        closePackage(spec);
        state.ResumeTiming();
    }
}

// The spec of a package file "dict_<count>.krdd" in the temporary folder
// `folderName`, with no file there yet.
inline std::u16string freshPackageSpec(const std::string& folderName, int count) {
    const auto folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    const auto file = folder / ("dict_" + std::to_string(count) + ".krdd");
    std::filesystem::remove(file);
    return fl::i18n::to_ustring(file.string());
}

// The dictionary part's bytes as the ZIP library reads them; nullopt when it cannot.
inline std::optional<std::string> zipReadPart(const std::u16string& spec) {
    const std::string file = fl::i18n::to_string(spec);
    const std::string entry = fl::i18n::to_string(kPart.substr(1));
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    std::optional<std::string> bytes;
    if (zip_stat(zip, entry.c_str(), 0, &st) == 0) {
        bytes.emplace(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* part = zip_fopen(zip, entry.c_str(), 0);
        const zip_int64_t n = part ? zip_fread(part, bytes->data(), bytes->size()) : -1;
        if (part) zip_fclose(part);
        if (n != static_cast<zip_int64_t>(bytes->size())) bytes.reset();
    }
    zip_discard(zip);
    return bytes;
}

// What an open is held to: the ZIP library's read of the part's bytes plus the
// XML library's parse of the same bytes into a DOM. The failure, or null.
inline const char* zipReadAndXmlParse(const std::u16string& spec) {
    const std::optional<std::string> bytes = zipReadPart(spec);
    if (!bytes) return "the part cannot be read";
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_auto)) return "parse failed";
    return nullptr;
}

}  // namespace bench
