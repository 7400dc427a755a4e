// Writing and reading a dictionary of 1k, 10k and 100k storage classes (1M
// as well with VELMARK_BENCH_IO_MILLION=1) as the package part's XML, against
// the XML library's own parse of the same bytes into a DOM and its own save
// of that DOM, in one run. Then the whole open of a package file through
// api::getDictionary, against the ZIP library's read of the part plus the XML
// library's parse of the same bytes, and the whole save through
// api::saveDictionaryToDisk, against the serialisation alone (each also
// paired in each iteration, for a shared machine whose speed comes and
// goes); with the peak heap of an open against the heap of the open
// dictionary, and that of a save. After the run tables give the ratios, the growth from 10k to 100k,
// the speeds and the heap per storage class. The package files are written
// to velmark_bench_dictionary_io in the temporary folder, which TMPDIR names:
// runs side by side each give their own.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "PackageBench.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"

// The heap in use and its peak: every C++ allocation of the process (the
// libraries' among them) and the XML library's, which takes its memory
// through the functions set in main.
namespace heap {
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};
inline void* take(std::size_t n, std::size_t alignment = 0) {
    void* p = alignment == 0 ? std::malloc(n == 0 ? 1 : n)
                             : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t now = inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
    return p;
}
inline void give(void* p) noexcept {
    if (p == nullptr) return;
    inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
void* takeForXml(std::size_t n) {
    try {
        return take(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void giveForXml(void* p) { give(p); }
}  // namespace heap

void* operator new(std::size_t n) { return heap::take(n); }
void* operator new[](std::size_t n) { return heap::take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return heap::take(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return heap::take(n, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::align_val_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heap::give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { heap::give(p); }
void operator delete(void* p) noexcept { heap::give(p); }
void operator delete[](void* p) noexcept { heap::give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::give(p); }

namespace {

using namespace velmark::data;
using bench::closePackage;
using bench::kContentType;
using bench::kPart;
using bench::kRelationship;
using bench::text16;

// The sizes of the run; 1M only when asked for (it needs several GB of memory and disk).
std::vector<int> sizes() {
    std::vector<int> out = {1000, 10000, 100000};
    if (const char* million = std::getenv("VELMARK_BENCH_IO_MILLION"); million != nullptr && *million == '1')
        out.push_back(1000000);
    return out;
}

// A dictionary whose definitions hold `count` storage classes, each with its
// four implementations, as the entry factory makes them.
struct Dictionary {
    qe::zero::Model model = qe::zero::Model::create();
    Container container;
    std::u16string xml;

    explicit Dictionary(int count) {
        qe::zero::Transaction t = model->beginTransaction(true);
        container = Container::create(model);
        C_Definitions definitions = C_Definitions::create(model);
        container->setCDefinitions(definitions);
        auto& classes = definitions->getStorageClassesMutable();
        classes.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            StorageClass sc = StorageClass::create(model);
            // Named before it joins the definitions, so the setup does not pay
            // the dictionary-wide name check once per class.
            sc->setName(text16("Storage_" + std::to_string(i)));
            sc->setDescription(u"A storage class for signals & parameters");
            sc->setPreserveDimensions(i % 2 == 0);
            sc->setComponentSingleInstance(UnstructuredImplementation::create(model));
            sc->setComponentMultiInstance(UnstructuredImplementation::create(model));
            sc->setSubcomponentSingleInstance(UnstructuredImplementation::create(model));
            sc->setSubcomponentMultiInstance(UnstructuredImplementation::create(model));
            classes.add(sc);
        }
        t.commit();
        XMLSerializationHelper::serializeContainerAsUTF16String(container, xml);
    }
};

Dictionary& dictionary(int count) {
    static std::map<int, std::unique_ptr<Dictionary>> cache;
    auto& d = cache[count];
    if (!d) d = std::make_unique<Dictionary>(count);
    return *d;
}

std::size_t bytesOf(const std::u16string& s) { return s.size() * sizeof(char16_t); }

// A package file holding the dictionary's part as a save writes it, made once.
const std::u16string& package(int count) {
    static std::map<int, std::u16string> files;
    auto& spec = files[count];
    if (!spec.empty()) return spec;
    spec = bench::freshPackageSpec("velmark_bench_dictionary_io", count);
    krdd::KrDDPackager::writeString(spec, kPart, kRelationship, kContentType, dictionary(count).xml);
    return spec;
}

std::map<std::string, double>& seconds() {
    static std::map<std::string, double> s;
    return s;
}

// CPU seconds per benchmark name: readable while other work shares the machine.
std::map<std::string, double>& cpuSeconds() {
    static std::map<std::string, double> s;
    return s;
}

void record(benchmark::State& state, const std::string& name) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytesOf(dictionary(static_cast<int>(state.range(0))).xml)));
    (void)name;
}

void BM_WriteDictionary(benchmark::State& state) {
    Dictionary& d = dictionary(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string out;
        XMLSerializationHelper::serializeContainerAsUTF16String(d.container, out);
        benchmark::DoNotOptimize(out.data());
    }
    record(state, "write");
}

void BM_ReadDictionary(benchmark::State& state) {
    Dictionary& d = dictionary(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qe::zero::Model m = XMLSerializationHelper::loadModelFromUTF16String(d.xml, false);
        benchmark::DoNotOptimize(m);
        m->destroy();
    }
    record(state, "read");
}

void BM_XmlLibraryParse(benchmark::State& state) {
    Dictionary& d = dictionary(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        auto r = doc.load_buffer(d.xml.data(), bytesOf(d.xml), pugi::parse_default, pugi::encoding_utf16_le);
        if (!r) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    record(state, "parse");
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void BM_XmlLibrarySave(benchmark::State& state) {
    Dictionary& d = dictionary(static_cast<int>(state.range(0)));
    pugi::xml_document doc;
    doc.load_buffer(d.xml.data(), bytesOf(d.xml), pugi::parse_default, pugi::encoding_utf16_le);
    for (auto _ : state) {
        StringWriter w;
        w.out.reserve(bytesOf(d.xml));
        doc.save(w, "", pugi::format_raw, pugi::encoding_utf16_le);
        benchmark::DoNotOptimize(w.out.data());
    }
    record(state, "save");
}

// The open of the package file through the registry, the dictionary closed
// again outside the timing.
void BM_OpenDictionary(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    bench::timeOpens(state, spec);
    record(state, "open");
}

// What an open is held to: the ZIP library's read of the part's bytes plus
// the XML library's parse of the same bytes into a DOM.
void BM_ZipReadAndXmlParse(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (const char* failure = bench::zipReadAndXmlParse(spec)) {
            state.SkipWithError(failure);
            break;
        }
    }
    record(state, "zip+parse");
}

// The median ratio of each run (repetition) of the paired benchmarks, by
// benchmark and size (the reporter fills it).
std::map<std::string, std::map<int, std::vector<double>>>& pairedRatios() {
    static std::map<std::string, std::map<int, std::vector<double>>> m;
    return m;
}

// Runs `first`, `between` (untimed) and `second` one after the other in
// each iteration, the two timed on their own, and reports the median of the
// ratios of each pair (and the median times, in ms): the slow and fast
// spells of a shared machine fall on both alike.
template <class First, class Between, class Second>
void timePairs(benchmark::State& state, First&& first, Between&& between, Second&& second) {
    std::vector<double> ratios, firsts, seconds;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        first();
        const Clock::time_point t1 = Clock::now();
        between();
        const Clock::time_point t2 = Clock::now();
        if (const char* failure = second()) {
            state.SkipWithError(failure);
            break;
        }
        const Clock::time_point t3 = Clock::now();
        firsts.push_back(ms(t1 - t0));
        seconds.push_back(ms(t3 - t2));
        ratios.push_back(firsts.back() / seconds.back());
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["first_ms"] = median(firsts);
    state.counters["second_ms"] = median(seconds);
}

// The open (the dictionary closed again, untimed) paired with the libraries'
// read and parse of the same bytes.
void BM_OpenAgainstLibraries(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    timePairs(
        state,
        [&] {
            {
                const Container c = api::getDictionary(spec);
                benchmark::DoNotOptimize(c);
            }
        },
        [&] { closePackage(spec); }, [&] { return bench::zipReadAndXmlParse(spec); });
}

// The save of the open dictionary paired with its serialisation alone.
void BM_SaveAgainstSerialisation(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    const Container c = api::getDictionary(spec);
    timePairs(
        state, [&] { api::saveDictionaryToDisk(spec); }, [] {},
        [&]() -> const char* {
            std::u16string out;
            XMLSerializationHelper::serializeContainerAsUTF16String(c, out);
            benchmark::DoNotOptimize(out.data());
            return nullptr;
        });
    closePackage(spec);
}

// The save of the open dictionary into its package file through the registry;
// held to BM_WriteDictionary, the serialisation alone.
void BM_SaveDictionary(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    const Container c = api::getDictionary(spec);
    for (auto _ : state) api::saveDictionaryToDisk(spec);
    benchmark::DoNotOptimize(c);
    closePackage(spec);
    record(state, "save");
}

// The heap of an open in bytes per storage class: its peak above what was in
// use before, and what the open dictionary holds afterwards; and the peak of
// a save of the open dictionary above what was in use before it.
struct OpenHeap {
    double peak = 0, model = 0, savePeak = 0;
};
std::map<int, OpenHeap>& openHeaps() {
    static std::map<int, OpenHeap> m;
    return m;
}

// Measured before any benchmark runs, and with every dictionary kept open
// until all are measured: a dictionary destroyed earlier would leave its
// element memory to the next one, which would then not show as new heap.
void measureOpenHeaps(const std::vector<int>& counts) {
    for (int count : counts) package(count);
    std::vector<Container> open;
    for (int count : counts) {
        const std::u16string& spec = package(count);
        const std::size_t before = heap::inUse.load();
        heap::peak.store(before);
        open.push_back(api::getDictionary(spec));
        const std::size_t after = heap::inUse.load(), peak = heap::peak.load();
        openHeaps()[count] = {static_cast<double>(peak - before) / count, static_cast<double>(after - before) / count};
    }
    for (int count : counts) {
        const std::size_t before = heap::inUse.load();
        heap::peak.store(before);
        api::saveDictionaryToDisk(package(count));
        openHeaps()[count].savePeak = static_cast<double>(heap::peak.load() - before) / count;
    }
    open.clear();
    for (int count : counts) closePackage(package(count));
}

// Collects per-run mean times so the summary can compare within this run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the median of them; otherwise the one run (reported in ms).
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration) {
                const auto ratio = run.counters.find("ratio");
                if (ratio != run.counters.end())
                    pairedRatios()[run.run_name.function_name][std::stoi(run.run_name.args)].push_back(
                        ratio->second.value);
            }
            std::string name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") name = run.run_name.str();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) name = run.benchmark_name();
            if (name.empty()) continue;
            seconds()[name] = run.GetAdjustedRealTime() / 1e3;
            cpuSeconds()[name] = run.GetAdjustedCPUTime() / 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double at(const char* bench, int size, const std::map<std::string, double>& times = seconds()) {
    auto it = times.find(std::string(bench) + "/" + std::to_string(size));
    return it == times.end() ? 0.0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(heap::takeForXml, heap::giveForXml);
    benchmark::Initialize(&argc, argv);
    const std::vector<int> kSizes = sizes();
    for (const auto& [name, fn] : std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_WriteDictionary", BM_WriteDictionary},
             {"BM_ReadDictionary", BM_ReadDictionary},
             {"BM_XmlLibraryParse", BM_XmlLibraryParse},
             {"BM_XmlLibrarySave", BM_XmlLibrarySave},
             {"BM_OpenDictionary", BM_OpenDictionary},
             {"BM_ZipReadAndXmlParse", BM_ZipReadAndXmlParse},
             {"BM_OpenAgainstLibraries", BM_OpenAgainstLibraries},
             {"BM_SaveAgainstSerialisation", BM_SaveAgainstSerialisation},
             {"BM_SaveDictionary", BM_SaveDictionary}}) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
        for (int n : kSizes) b->Arg(n);
    }
    // VELMARK_BENCH_IO_HEAP=0 leaves the heap out (it builds every size's dictionary first).
    const char* heapWanted = std::getenv("VELMARK_BENCH_IO_HEAP");
    const bool measureHeap = heapWanted == nullptr || *heapWanted != '0';
    if (measureHeap) measureOpenHeaps(kSizes);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-8s %14s %14s %12s %12s\n", "classes", "read/parse", "write/save", "read MB/s", "write MB/s");
    for (int n : kSizes) {
        const double read = at("BM_ReadDictionary", n), write = at("BM_WriteDictionary", n);
        const double parse = at("BM_XmlLibraryParse", n), save = at("BM_XmlLibrarySave", n);
        if (read == 0 || write == 0 || parse == 0 || save == 0) continue;
        const double mb = static_cast<double>(bytesOf(dictionary(n).xml)) / 1e6;
        std::printf("%-8d %14.2f %14.2f %12.1f %12.1f\n", n, read / parse, write / save, mb / read, mb / write);
    }
    if (at("BM_ReadDictionary", 10000) > 0 && at("BM_ReadDictionary", 100000) > 0) {
        std::printf("growth 100k/10k: read %.2fx, write %.2fx\n",
                    at("BM_ReadDictionary", 100000) / at("BM_ReadDictionary", 10000),
                    at("BM_WriteDictionary", 100000) / at("BM_WriteDictionary", 10000));
    }
    std::printf("\nby CPU time\n%-8s %14s %14s\n", "classes", "read/parse", "write/save");
    const auto& cpu = cpuSeconds();
    for (int n : kSizes) {
        const double read = at("BM_ReadDictionary", n, cpu), write = at("BM_WriteDictionary", n, cpu);
        const double parse = at("BM_XmlLibraryParse", n, cpu), save = at("BM_XmlLibrarySave", n, cpu);
        if (read == 0 || write == 0 || parse == 0 || save == 0) continue;
        std::printf("%-8d %14.2f %14.2f\n", n, read / parse, write / save);
    }
    if (at("BM_ReadDictionary", 10000, cpu) > 0 && at("BM_ReadDictionary", 100000, cpu) > 0) {
        std::printf("growth 100k/10k: read %.2fx, write %.2fx\n",
                    at("BM_ReadDictionary", 100000, cpu) / at("BM_ReadDictionary", 10000, cpu),
                    at("BM_WriteDictionary", 100000, cpu) / at("BM_WriteDictionary", 10000, cpu));
    }
    std::printf("\nopen and save of the package file (medians)\n%-8s %12s %12s %12s %12s\n", "classes", "open/zip+xml",
                "save/serial", "open CPU", "save CPU");
    // A ratio whose benchmarks were not run (a filter) shows as 0.
    const auto ratio = [](double a, double b) { return a == 0 || b == 0 ? 0.0 : a / b; };
    for (int n : kSizes) {
        const double open = at("BM_OpenDictionary", n), libraries = at("BM_ZipReadAndXmlParse", n);
        const double save = at("BM_SaveDictionary", n), serialize = at("BM_WriteDictionary", n);
        if (ratio(open, libraries) == 0 && ratio(save, serialize) == 0) continue;
        std::printf("%-8d %11.2fx %11.2fx %11.2fx %11.2fx\n", n, ratio(open, libraries), ratio(save, serialize),
                    ratio(at("BM_OpenDictionary", n, cpu), at("BM_ZipReadAndXmlParse", n, cpu)),
                    ratio(at("BM_SaveDictionary", n, cpu), at("BM_WriteDictionary", n, cpu)));
    }
    for (const auto& [name, bySize] : pairedRatios()) {
        std::printf("\n%s, paired in each iteration: the median ratio of each run\n",
                    name == "BM_OpenAgainstLibraries" ? "open ÷ (zip read + XML parse)" : "save ÷ serialisation alone");
        for (const auto& [n, runs] : bySize) {
            std::printf("%-8d", n);
            for (double r : runs) std::printf(" %6.2fx", r);
            std::printf("\n");
        }
    }
    std::printf("\nheap of an open and a save, bytes per storage class\n%-8s %10s %10s %10s %10s %14s %10s\n",
                "classes", "open peak", "model", "text", "part", "peak/(m+text)", "save peak");
    for (int n : kSizes) {
        if (!measureHeap) break;
        const OpenHeap& h = openHeaps()[n];
        // The text once in UTF-8 (as the reader holds it) and as the part holds it (UTF-16).
        const double text = static_cast<double>(dictionary(n).xml.size()) / n;
        const double part = static_cast<double>(bytesOf(dictionary(n).xml)) / n;
        std::printf("%-8d %10.0f %10.0f %10.0f %10.0f %13.2fx %10.0f\n", n, h.peak, h.model, text, part,
                    h.peak / (h.model + text), h.savePeak);
    }
    benchmark::Shutdown();
    return 0;
}
