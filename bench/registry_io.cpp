// Opening and saving dictionaries of 1k, 10k and 100k storage classes
// through the registry (api::getDictionary, api::saveDictionaryToDisk),
// against the package layer and the XML alone on the same file in the same
// run. The summary gives the registry's own share of each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>
#include <zip.h>

#include "PackageBench.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace velmark::data;
using bench::closePackage;
using bench::kContentType;
using bench::kPart;
using bench::kRelationship;
using bench::text16;

// A package file holding a dictionary of `count` storage classes, made once.
const std::u16string& package(int count) {
    // The empty string marks a size whose file is not made yet. Map entries do not move when
    // others are added, so the returned reference stays valid for the benchmarks that hold it.
    static std::map<int, std::u16string> files;
    auto& spec = files[count];
    if (!spec.empty()) return spec;
    spec = bench::freshPackageSpec("velmark_bench_registry", count);
    // The part is written first, so that connectToDD below has a package to connect to.
    krdd::KrDDPackager::writeString(spec, kPart, kRelationship, kContentType, u"");
    krdiag::util::diagnostics diag;
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    const Container container = ModelRegistry::getInstance()->getContainer(connection);
    {
        // The inner scope ends the transaction and drops the model handle before the dictionary is
        // saved.
        const qe::zero::Model model = container->getModel();
        qe::zero::Transaction t = model->beginTransaction(true);
        C_Definitions definitions = container->getCDefinitions();
        // The section is created only if the container has none, so existing definitions are not
        // replaced.
        if (!definitions) {
            definitions = C_Definitions::create(model);
            container->setCDefinitions(definitions);
        }
        auto& classes = definitions->getStorageClassesMutable();
        classes.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            StorageClass sc = StorageClass::create(model);
            sc->setName(text16("Storage_" + std::to_string(i)));  // named before it joins: no dictionary-wide check
            sc->setDescription(u"A storage class for signals & parameters");
            classes.add(sc);
        }
        // Commits all classes at once; the save below then writes the finished dictionary.
        t.commit();
    }
    api::saveDictionaryToDisk(spec);
    closePackage(spec);
    return spec;
}

// Real and CPU time per benchmark name; the CPU time stays readable while
// other work shares the machine.
struct Times {
    // In the unit of the benchmark, here milliseconds. Zero stands for no result, and main tests
    // for it before dividing.
    double real = 0, cpu = 0;
};
// Shared by the reporter, which fills it during the runs, and by at(), which reads it afterwards.
std::map<std::string, Times>& seconds() {
    static std::map<std::string, Times> s;
    return s;
}

void BM_OpenThroughRegistry(benchmark::State& state) {
    // Fetched ahead of the timing, since the first call for a size builds and saves the whole
    // dictionary.
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    bench::timeOpens(state, spec);
}

void BM_OpenPackageAndXmlOnly(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::u16string text;
        // The two steps of an open without the registry: read the part's text from the package,
        // then load a model from it. Main subtracts their time from the open through the registry.
        krdd::KrDDPackager::readString(spec, kPart, kRelationship, kContentType, text);
        qe::zero::Model m = XMLSerializationHelper::loadModelFromUTF16String(text, true);
        benchmark::DoNotOptimize(m);
        state.PauseTiming();
        // The model is taken down while the clock is stopped, so only the opening counts.
        m->destroy();
        state.ResumeTiming();
    }
}

void BM_SaveThroughRegistry(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    // The dictionary is opened once and its handle held over the loop, so the iterations time
    // saves and no open. Nothing is changed in between, so each save has the same content.
    const Container c = api::getDictionary(spec);
    for (auto _ : state) api::saveDictionaryToDisk(spec);
    benchmark::DoNotOptimize(c);
    closePackage(spec);
}

void BM_SavePackageAndXmlOnly(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    const Container c = api::getDictionary(spec);
    for (auto _ : state) {
        std::u16string text;
        // Serialising and writing the part are both timed; the difference to
        // BM_SaveThroughRegistry is what the registry adds.
        XMLSerializationHelper::serializeContainerAsUTF16String(c, text);
        krdd::KrDDPackager::writeString(spec, kPart, kRelationship, kContentType, text);
    }
    closePackage(spec);
}

// The baselines an open and a save are held to: the ZIP library's read of the
// part's bytes plus the XML library's parse of the same bytes; the
// serialisation of the dictionary alone.
void BM_OpenZipAndXmlLibrary(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A null result means success. SkipWithError does not leave the loop by itself, hence the
        // break; the failed run is then ignored by the reporter and its row is missing from the
        // second table.
        if (const char* failure = bench::zipReadAndXmlParse(spec)) {
            state.SkipWithError(failure);
            break;
        }
    }
}

void BM_SerializeOnly(benchmark::State& state) {
    const std::u16string& spec = package(static_cast<int>(state.range(0)));
    // Opening is outside the loop; only turning the dictionary into text is measured, without
    // writing a package.
    const Container c = api::getDictionary(spec);
    for (auto _ : state) {
        std::u16string text;
        XMLSerializationHelper::serializeContainerAsUTF16String(c, text);
        benchmark::DoNotOptimize(text.data());
    }
    closePackage(spec);
}

// Follows BENCHMARK(...) directly and continues its expression; the semicolon comes from the place
// of use. Without UseRealTime the run names have no suffix, for example "BM_SerializeOnly/1000",
// which is how at() builds them.
#define VELMARK_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenZipAndXmlLibrary) VELMARK_SIZES;
BENCHMARK(BM_SerializeOnly) VELMARK_SIZES;
BENCHMARK(BM_OpenThroughRegistry) VELMARK_SIZES;
BENCHMARK(BM_OpenPackageAndXmlOnly) VELMARK_SIZES;
BENCHMARK(BM_SaveThroughRegistry) VELMARK_SIZES;
BENCHMARK(BM_SavePackageAndXmlOnly) VELMARK_SIZES;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the median of them; otherwise the one run.
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const Times t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            // The plain run name is the key here because benchmark_name() of an aggregate also
            // carries the aggregate's name, and at() would not find it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") seconds()[run.run_name.str()] = t;
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) seconds()[run.benchmark_name()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// A benchmark that was filtered out or failed gives zero times instead of an error.
Times at(const char* bench, int size) {
    auto it = seconds().find(std::string(bench) + "/" + std::to_string(size));
    return it == seconds().end() ? Times{} : it->second;
}

// The registry's own part of the total, in percent.
double share(double total, double base) { return 100.0 * (total - base) / total; }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nregistry's own share (through the registry minus package layer and XML alone, medians)\n");
    std::printf("%-8s %12s %12s %12s %12s\n", "classes", "open real", "open CPU", "save real", "save CPU");
    // These sizes have to match VELMARK_SIZES; one that was not run yields zeros and is skipped.
    for (int n : {1000, 10000, 100000}) {
        const Times open = at("BM_OpenThroughRegistry", n), openBase = at("BM_OpenPackageAndXmlOnly", n);
        const Times save = at("BM_SaveThroughRegistry", n), saveBase = at("BM_SavePackageAndXmlOnly", n);
        if (open.real == 0 || openBase.real == 0 || save.real == 0 || saveBase.real == 0) continue;
        // With 50 ms through the registry and 40 ms for the base, share gives 100 * (50 - 40) / 50
        // = 20.0%. A base that happened to run slower than the total gives a negative share.
        std::printf("%-8d %11.1f%% %11.1f%% %11.1f%% %11.1f%%\n", n, share(open.real, openBase.real),
                    share(open.cpu, openBase.cpu), share(save.real, saveBase.real), share(save.cpu, saveBase.cpu));
    }
    std::printf("\nopen against the ZIP and XML libraries, save against the serialisation alone (CPU, medians)\n");
    std::printf("%-8s %12s %12s\n", "classes", "open", "save");
    for (int n : {1000, 10000, 100000}) {
        const Times open = at("BM_OpenThroughRegistry", n), libraries = at("BM_OpenZipAndXmlLibrary", n);
        const Times save = at("BM_SaveThroughRegistry", n), serialize = at("BM_SerializeOnly", n);
        // Only the two divisors are tested; a missing open or save prints as 0.00x.
        if (libraries.cpu == 0 || serialize.cpu == 0) continue;
        // An open of 30 ms CPU against 20 ms for the libraries prints 1.50x.
        std::printf("%-8d %11.2fx %11.2fx\n", n, open.cpu / libraries.cpu, save.cpu / serialize.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
