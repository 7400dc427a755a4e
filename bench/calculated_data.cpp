// The cost that a dictionary opened from a package file adds to each commit
// for its calculated allowable storage classes, at 1k, 10k and 100k storage
// classes, in dictionaries whose template lists none of them ("plain") and in
// those whose template lists every one in all eleven categories ("allowable").
// Measured per commit: one new storage class, one setter, and 10k description
// edits (edits and commit timed apart); and filling an empty dictionary.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <malloc.h>
#include <unistd.h>

#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CoderDataFactory.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"

namespace {

using namespace velmark::data;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 10000, 100000};

std::u16string text16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A storage class as the entry factory makes it, named before it joins the
// definitions; listed in every category of the template when asked.
StorageClass addStorageClass(const qe::zero::Model& model, const C_Definitions& definitions,
                             const SoftwareComponentTemplate& tmpl, const std::string& name, bool allowable) {
    StorageClass sc = StorageClass::create(model);
    sc->setName(text16(name));
    sc->setComponentSingleInstance(UnstructuredImplementation::create(model));
    sc->setComponentMultiInstance(UnstructuredImplementation::create(model));
    sc->setSubcomponentSingleInstance(UnstructuredImplementation::create(model));
    sc->setSubcomponentMultiInstance(UnstructuredImplementation::create(model));
    definitions->getStorageClassesMutable().add(sc);
    if (allowable) makeAllowableInDefaultCategories(tmpl, sc);
    return sc;
}

// A dictionary registered from a package file of its own, so that its change
// listener runs on every commit.
struct Registered {
    qe::zero::Model model = qe::zero::Model::create();
    Container container;
    C_Definitions definitions;
    SoftwareComponentTemplate tmpl;
    std::vector<StorageClass> classes;
    std::u16string spec;
    bool allowable;
    bool listened;
    int made = 0;

    // Without `listen` the model is not registered: the same edits without the listeners.
    Registered(int count, bool allowableInTemplate, bool listen) : allowable(allowableInTemplate), listened(listen) {
        static int serial = 0;
        const fs::path folder = fs::temp_directory_path() / ("velmark-bench-calculated-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        spec = text16((folder / ("d" + std::to_string(serial++) + ".krdd")).string());
        {
            qe::zero::Transaction t = model->beginTransaction(true);
            container = Container::create(model);
            container->init();
            definitions = container->getCDefinitions();
            tmpl = qe::zero::handle_cast<SoftwareComponentTemplate>(
                definitions->create(u"SoftwareComponentTemplate", u"VELMARK"));
            for (int i = 0; i < count; ++i)
                classes.push_back(addStorageClass(model, definitions, tmpl, "Storage_" + std::to_string(i), allowable));
            t.commit();
        }
        if (!listened) return;
        krdd::KrDDPackager::writeString(spec, u"/coderData/velmark.xml", u"urn:velmark-bench", u"application/xml", u"");
        krdiag::util::diagnostics diag;
        const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
        ModelRegistry::getInstance()->setContainer(connection, model, container);
        // The first commit after opening judges every candidate once.
        qe::zero::Transaction t = model->beginTransaction(true);
        addStorageClass(model, definitions, tmpl, "Warm", allowable);
        t.commit();
    }
    ~Registered() {
        if (!listened) return;
        ModelRegistry::getInstance()->deleteModelInstance(spec);
        krdiag::util::diagnostics diag;
        krdd::theKRDDMgr()->closeDD(spec, diag);
        fs::remove(fs::path(std::string(spec.begin(), spec.end())));
    }
};

// Arguments: storage classes, listed in the template, registered (listened to).
Registered& registered(const benchmark::State& state) {
    static std::map<std::tuple<int, bool, bool>, std::unique_ptr<Registered>> cache;
    const std::tuple<int, bool, bool> key{static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0};
    const auto it = cache.find(key);
    if (it != cache.end()) return *it->second;
    cache.clear();  // one at a time: the big ones are large
    auto& d = cache[key];
    d = std::make_unique<Registered>(std::get<0>(key), std::get<1>(key), std::get<2>(key));
    return *d;
}

void BM_CreateOne(benchmark::State& state) {
    Registered& d = registered(state);
    for (auto _ : state) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        addStorageClass(d.model, d.definitions, d.tmpl, "Made_" + std::to_string(d.made++), d.allowable);
        t.commit();
    }
}

// A storage class at the middle of the dictionary removed (and, untimed, one
// of its name made again at the end): in an allowable dictionary it leaves
// the template's lists from their middle.
void BM_RemoveOne(benchmark::State& state) {
    Registered& d = registered(state);
    for (auto _ : state) {
        state.PauseTiming();
        // Not the storage class the other benchmarks edit.
        const auto& classes = d.definitions->getStorageClasses();
        std::size_t middle = classes.size() / 2;
        if (classes.rawAt(middle) == d.classes[d.classes.size() / 2]) ++middle;
        const std::u16string name = qe::zero::handle_cast<AbstractStorageClass>(classes.at(middle))->getName();
        state.ResumeTiming();
        {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            d.definitions->remove(u"StorageClass", name);
            t.commit();
        }
        state.PauseTiming();
        qe::zero::Transaction t = d.model->beginTransaction(true);
        addStorageClass(d.model, d.definitions, d.tmpl, std::string(name.begin(), name.end()), d.allowable);
        t.commit();
        state.ResumeTiming();
    }
}

void BM_SetterOne(benchmark::State& state) {
    Registered& d = registered(state);
    const StorageClass sc = d.classes[d.classes.size() / 2];
    bool on = false;
    for (auto _ : state) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        sc->setConst(on = !on);
        t.commit();
    }
}

void BM_DescriptionOne(benchmark::State& state) {
    Registered& d = registered(state);
    const StorageClass sc = d.classes[d.classes.size() / 2];
    int n = 0;
    for (auto _ : state) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        sc->setDescription(text16("d" + std::to_string(n++ % 7)));
        t.commit();
    }
}

// One setter committed, then the dictionary's checksum (counter checksum_us):
// in an allowable dictionary every storage class is read by the template too.
void BM_ChecksumAfterSetter(benchmark::State& state) {
    Registered& d = registered(state);
    const StorageClass sc = d.classes[d.classes.size() / 2];
    // What the kept checksums hold, per storage class, once the first one is
    // taken (0 where the registry took one before).
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    // Measured at the first run of each kind of dictionary; the benchmark
    // runs again, and a dictionary made again may take the same address.
    static std::map<std::tuple<int, bool, bool>, double> kept;
    const std::tuple<int, bool, bool> kind{static_cast<int>(state.range(0)), d.allowable, d.listened};
    const double before = heap();
    krdiag::util::diagnostics warm;
    velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(d.container, warm);
    const double bytes = (heap() - before) / static_cast<double>(d.classes.size());
    state.counters["kept_bytes_per_sc"] = kept.try_emplace(kind, bytes).first->second;
    bool on = false;
    double checksum = 0;
    for (auto _ : state) {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        sc->setConst(on = !on);
        t.commit();
        const auto t0 = Clock::now();
        krdiag::util::diagnostics diag;
        benchmark::DoNotOptimize(velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(d.container, diag));
        checksum += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    state.counters["checksum_us"] = benchmark::Counter(checksum / static_cast<double>(state.iterations()));
}

// 10k description edits in one transaction: the edits and the commit timed
// apart.
void BM_Commit10kDescriptions(benchmark::State& state) {
    Registered& d = registered(state);
    double edits = 0;
    double commit = 0;
    int round = 0;
    for (auto _ : state) {
        const std::u16string text = text16("round " + std::to_string(round++));
        const auto t0 = Clock::now();
        qe::zero::Transaction t = d.model->beginTransaction(true);
        for (int k = 0; k < 10000; ++k) d.classes[static_cast<std::size_t>(k) % d.classes.size()]->setDescription(text);
        const auto t1 = Clock::now();
        t.commit();
        const auto t2 = Clock::now();
        edits += std::chrono::duration<double>(t1 - t0).count();
        commit += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["edits_ms"] = benchmark::Counter(edits * 1e3 / static_cast<double>(state.iterations()));
    state.counters["commit_ms"] = benchmark::Counter(commit * 1e3 / static_cast<double>(state.iterations()));
    state.counters["commit_per_edits"] = benchmark::Counter(commit / edits);
}

// An empty registered dictionary filled one commit per storage class.
void BM_Fill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Registered>(0, state.range(1) != 0, true);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            qe::zero::Transaction t = d->model->beginTransaction(true);
            addStorageClass(d->model, d->definitions, d->tmpl, "Fill_" + std::to_string(i), d->allowable);
            t.commit();
        }
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const int allowable : {0, 1})
        for (const int listened : {1, 0})
            for (const int n : kSizes) b->Args({n, allowable, listened});
}

BENCHMARK(BM_DescriptionOne)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetterOne)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateOne)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveOne)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Commit10kDescriptions)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChecksumAfterSetter)
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill)
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
