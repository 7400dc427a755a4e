// Writing and reading a dictionary of 1k, 10k and 100k storage classes as the
// package part's XML, against the XML library's own parse of the same bytes
// into a DOM and its own save of that DOM, in one run. After the run a table
// gives the ratios, the growth from 10k to 100k and the speeds.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace {

using namespace velmark::data;

constexpr int kSizes[] = {1000, 10000, 100000};

std::u16string text16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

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

#define VELMARK_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_WriteDictionary) VELMARK_SIZES;
BENCHMARK(BM_ReadDictionary) VELMARK_SIZES;
BENCHMARK(BM_XmlLibraryParse) VELMARK_SIZES;
BENCHMARK(BM_XmlLibrarySave) VELMARK_SIZES;

// Collects per-run mean times so the summary can compare within this run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the median of them; otherwise the one run (reported in ms).
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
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
    benchmark::Initialize(&argc, argv);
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
    benchmark::Shutdown();
    return 0;
}
