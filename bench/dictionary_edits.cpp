// Edits, look-ups, queries and checksums on registered dictionaries of 1k,
// 10k and 100k storage classes (four implementations each, one memory
// section and one function class for every ten storage classes), opened
// through their package files as a user would. One setDescription in a
// transaction is the unit the single-entry operations are compared with; the
// summary prints the ratios the operations are held to.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <malloc.h>
#include <vector>

#include <boost/crc.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "PackageBench.hpp"
#include "Summary.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"

namespace {

using namespace velmark::data;
using bench::closePackage;
using bench::kContentType;
using bench::kPart;
using bench::kRelationship;
using bench::text16;

std::u16string storageName(int i) { return text16("Storage_" + std::to_string(i)); }

std::filesystem::path folder() {
    const auto path = std::filesystem::temp_directory_path() / "velmark_bench_edits";
    std::filesystem::create_directories(path);
    return path;
}

std::u16string emptyPackage(const std::string& name) {
    const auto file = folder() / (name + ".krdd");
    std::filesystem::remove(file);
    const std::u16string spec = fl::i18n::to_ustring(file.string());
    krdd::KrDDPackager::writeString(spec, kPart, kRelationship, kContentType, u"");
    return spec;
}

// Heap bytes in use: unlike the resident size, memory freed by earlier
// dictionaries and taken again does not hide what an open or an index takes.
std::size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap bytes per storage class once the dictionary is open, and what the
// definitions' index adds to them when the first look-up builds it.
struct Resident {
    double open = 0, index = 0;
};
std::map<int, Resident>& bytesPerStorageClass() {
    static std::map<int, Resident> bytes;
    return bytes;
}

// Fills the registered dictionary of an empty package file with `count`
// storage classes (added straight to the collections, which is quick before
// any change), and as many memory sections and function classes as a tenth.
// A storage class as the fill makes it, at the end of the definitions' list
// (not listed in any configuration, as a create through the factory would).
void appendStorageClass(const C_Definitions& definitions, const std::u16string& name) {
    const qe::zero::Model model = definitions->getModel();
    const StorageClass sc = StorageClass::create(model);
    sc->setName(name);
    sc->setDescription(u"A storage class for signals & parameters");
    sc->setComponentSingleInstance(UnstructuredImplementation::create(model));
    sc->setComponentMultiInstance(UnstructuredImplementation::create(model));
    sc->setSubcomponentSingleInstance(UnstructuredImplementation::create(model));
    sc->setSubcomponentMultiInstance(UnstructuredImplementation::create(model));
    definitions->getStorageClassesMutable().add(sc);
}

Container filled(const std::u16string& spec, int count) {
    const Container container = api::getDictionary(spec);
    const qe::zero::Model model = container->getModel();
    qe::zero::Transaction t = model->beginTransaction(true);
    C_Definitions definitions = container->getCDefinitions();
    if (!definitions) {
        definitions = C_Definitions::create(model);
        container->setCDefinitions(definitions);
    }
    for (int i = 0; i < count; ++i) appendStorageClass(definitions, storageName(i));
    for (int i = 0; i < count / 10; ++i) {
        const MemorySection ms = MemorySection::create(model);
        ms->setName(text16("Section_" + std::to_string(i)));
        definitions->getMemorySectionsMutable().add(ms);
        const FunctionClass fc = FunctionClass::create(model);
        fc->setName(text16("Function_" + std::to_string(i)));
        definitions->getFunctionClassesMutable().add(fc);
    }
    t.commit();
    return container;
}

// The dictionary of `count` storage classes, saved to its package file and
// opened from it, and kept open. Should the package layer refuse to open a
// part that large, the dictionary is filled in place again (still registered
// under its package file) and the summary says so.
// `tag` names a dictionary of its own, for a benchmark that must start from
// one that no other benchmark edited.
Container dictionary(int count, const std::string& tag = "dict") {
    static std::map<std::pair<std::string, int>, Container> open;
    if (const auto it = open.find({tag, count}); it != open.end()) return it->second;
    const std::u16string spec = emptyPackage(tag + "_" + std::to_string(count));
    filled(spec, count);
    api::saveDictionaryToDisk(spec);
    closePackage(spec);
    const std::size_t before = heapBytes();
    Container container;
    try {
        container = api::getDictionary(spec);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dictionary of %d storage classes not reopened (%s); filled in place\n", count, e.what());
        closePackage(spec);
        container = filled(emptyPackage(tag + "_" + std::to_string(count)), count);
    }
    const std::size_t opened = heapBytes();
    container->getCDefinitions()->findEntry(u"StorageClass", storageName(0));
    if (tag == "dict")
        bytesPerStorageClass()[count] = {static_cast<double>(opened - before) / count,
                                         static_cast<double>(heapBytes() - opened) / count};
    open.emplace(std::make_pair(tag, count), container);
    return container;
}

StorageClass storageClass(const Container& container, int i) {
    return qe::zero::handle_cast<StorageClass>(
        container->getCDefinitions()->findEntry(u"StorageClass", storageName(i)));
}

int size(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_SetDescription(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const StorageClass sc = storageClass(c, size(state) / 2);
    const qe::zero::Model model = c->getModel();
    bool flip = false;
    for (auto _ : state) {
        qe::zero::Transaction t = model->beginTransaction(true);
        sc->setDescription((flip = !flip) ? u"one" : u"two");
        t.commit();
    }
}

void BM_Create(benchmark::State& state) {
    const C_Definitions definitions = dictionary(size(state))->getCDefinitions();
    for (auto _ : state) {
        benchmark::DoNotOptimize(definitions->create(u"StorageClass", u"Bench_New"));
        state.PauseTiming();
        definitions->remove(u"StorageClass", u"Bench_New");
        state.ResumeTiming();
    }
}

void BM_Remove(benchmark::State& state) {
    const C_Definitions definitions = dictionary(size(state))->getCDefinitions();
    for (auto _ : state) {
        state.PauseTiming();
        definitions->create(u"StorageClass", u"Bench_New");
        state.ResumeTiming();
        definitions->remove(u"StorageClass", u"Bench_New");
    }
}

// The storage class at the middle of the collection taken out (and, untimed,
// one of its name made again at the end as the fill made it): a remove that
// has to find its entry among many, where BM_Remove takes out the newest.
void BM_RemoveOfMiddle(benchmark::State& state) {
    const C_Definitions definitions = dictionary(size(state))->getCDefinitions();
    for (auto _ : state) {
        state.PauseTiming();
        const auto& classes = definitions->getStorageClasses();
        const std::u16string name =
            qe::zero::handle_cast<AbstractStorageClass>(classes.at(classes.size() / 2))->getName();
        state.ResumeTiming();
        definitions->remove(u"StorageClass", name);
        state.PauseTiming();
        qe::zero::Transaction t = definitions->getModel()->beginTransaction(true);
        appendStorageClass(definitions, name);
        t.commit();
        state.ResumeTiming();
    }
}

void BM_Rename(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const StorageClass sc = storageClass(c, size(state) / 2);
    const std::u16string names[] = {u"Bench_Renamed", sc->getName()};
    int i = 0;
    for (auto _ : state) sc->setName(names[i++ & 1]);
    if (i & 1) sc->setName(names[1]);
}

void BM_FindEntry(benchmark::State& state) {
    const C_Definitions definitions = dictionary(size(state))->getCDefinitions();
    const std::u16string name = storageName(size(state) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(definitions->findEntry(u"StorageClass", name));
}

void BM_QueryByName(benchmark::State& state) {
    velmark::DataModelConnection connection = dictionary(size(state));
    const std::string name = "Storage_" + std::to_string(size(state) / 2);
    for (auto _ : state) {
        krdiag::util::diagnostics diag;
        std::vector<velmark::CoderDataReference> out;
        velmark::CoderDataClient::getInstance()->getElementByNameOfCoderDataType(connection, CoderKinds::StorageClass,
                                                                                 name, out, diag);
        if (out.size() != 1) state.SkipWithError("not found");
    }
}

// Every entry of a kind with a name (one here), as the name-conflict check asks.
void BM_ReferencesByName(benchmark::State& state) {
    velmark::DataModelConnection connection = dictionary(size(state));
    const std::string name = "Storage_" + std::to_string(size(state) / 2);
    for (auto _ : state) {
        krdiag::util::diagnostics diag;
        std::vector<velmark::CoderDataReference> out;
        velmark::CoderDataClient::getInstance()->getCoderDataReferences(connection, "StorageClasses", name, out, true,
                                                                        diag);
        if (out.size() != 1) state.SkipWithError("not found");
    }
}

std::u16string uuidOf(const StorageClass& sc) { return text16(boost::uuids::to_string(sc->identifier())); }

velmark::CoderDataReference byUuid(velmark::DataModelConnection& connection, const std::u16string& uuid,
                                   krdiag::util::diagnostics& diag) {
    velmark::CoderDataReference out;
    velmark::CoderDataClient::getInstance()->getElementByUUIDOfCoderDataType(connection, CoderKinds::StorageClass, uuid,
                                                                             out, diag);
    return out;
}

// The entry found by UUID; with `displayName`, also the display name the query interface gives it.
void lookUpByUuid(benchmark::State& state, bool displayName) {
    const Container c = dictionary(size(state));
    velmark::DataModelConnection connection = c;
    const std::u16string uuid = uuidOf(storageClass(c, size(state) / 2));
    for (auto _ : state) {
        krdiag::util::diagnostics diag;
        velmark::CoderDataReference found = byUuid(connection, uuid, diag);
        if (found.isNull()) state.SkipWithError("not found");
        if (displayName)
            benchmark::DoNotOptimize(
                velmark::CoderDataClient::getInstance()->getStringProperty(found, "DisplayName", diag));
    }
}

void BM_QueryByUUID(benchmark::State& state) { lookUpByUuid(state, false); }
void BM_DisplayName(benchmark::State& state) { lookUpByUuid(state, true); }

void BM_QueryAllOfKind(benchmark::State& state) {
    velmark::DataModelConnection connection = dictionary(size(state));
    for (auto _ : state) {
        krdiag::util::diagnostics diag;
        std::vector<velmark::CoderDataReference> out;
        velmark::CoderDataClient::getInstance()->getAllElementsOfCoderDataType(connection, CoderKinds::StorageClass,
                                                                               out, diag);
        benchmark::DoNotOptimize(out.data());
    }
}

// The whole computation: inside a transaction nothing kept from an earlier
// checksum is used (and nothing is kept).
void BM_Checksum(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const qe::zero::Model model = c->getModel();
    for (auto _ : state) {
        qe::zero::Transaction t = model->beginTransaction(true);
        krdiag::util::diagnostics diag;
        benchmark::DoNotOptimize(velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, diag));
        state.PauseTiming();
        t.rollBack();
        state.ResumeTiming();
    }
}

// The baseline of the checksum: CRC-32 over the dictionary's saved XML text.
void BM_Crc32OverSavedXml(benchmark::State& state) {
    const Container c = dictionary(size(state));
    std::u16string text;
    XMLSerializationHelper::serializeContainerAsUTF16String(c, text);
    for (auto _ : state) {
        boost::crc_32_type crc;
        crc.process_bytes(text.data(), text.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(crc.checksum());
    }
}

// The dictionary's checksum, timed on its own: its microseconds are added to
// `us`. The checksum after an edit is held to the edit both alone
// (checksum_us) and with the edit (the benchmark's time).
void timedChecksum(const Container& c, double& us) {
    const auto start = std::chrono::steady_clock::now();
    krdiag::util::diagnostics diag;
    benchmark::DoNotOptimize(velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, diag));
    us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void reportChecksum(benchmark::State& state, double us) {
    state.counters["checksum_us"] =
        us / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// One setDescription committed (the unit of BM_SetDescription), then the
// dictionary's checksum: the edited entry's kept checksum is dropped.
void BM_ChecksumAfterEdit(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const StorageClass sc = storageClass(c, size(state) / 2);
    const qe::zero::Model model = c->getModel();
    krdiag::util::diagnostics warm;
    velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
    bool flip = false;
    double us = 0;
    for (auto _ : state) {
        qe::zero::Transaction t = model->beginTransaction(true);
        sc->setDescription((flip = !flip) ? u"one" : u"two");
        t.commit();
        timedChecksum(c, us);
    }
    reportChecksum(state, us);
}

// One rename (the name enters the checksum), then the dictionary's checksum.
void BM_ChecksumAfterRename(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const StorageClass sc = storageClass(c, size(state) / 2);
    krdiag::util::diagnostics warm;
    velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
    const std::u16string names[] = {u"Bench_Renamed", sc->getName()};
    int i = 0;
    double us = 0;
    for (auto _ : state) {
        sc->setName(names[i++ & 1]);
        timedChecksum(c, us);
    }
    if (i & 1) sc->setName(names[1]);
    reportChecksum(state, us);
}

// One create (the storage classes' list changes), then the dictionary's
// checksum; the remove between rounds is not timed.
void BM_ChecksumAfterCreate(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const C_Definitions definitions = c->getCDefinitions();
    krdiag::util::diagnostics warm;
    velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
    double us = 0;
    for (auto _ : state) {
        definitions->create(u"StorageClass", u"Bench_New");
        timedChecksum(c, us);
        state.PauseTiming();
        definitions->remove(u"StorageClass", u"Bench_New");
        velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
        state.ResumeTiming();
    }
    reportChecksum(state, us);
}

// One remove (the storage classes' list loses an entry), then the
// dictionary's checksum; the create between rounds is not timed.
void BM_ChecksumAfterRemove(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const C_Definitions definitions = c->getCDefinitions();
    krdiag::util::diagnostics warm;
    velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
    double us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        definitions->create(u"StorageClass", u"Bench_New");
        velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(c, warm);
        state.ResumeTiming();
        definitions->remove(u"StorageClass", u"Bench_New");
        timedChecksum(c, us);
    }
    reportChecksum(state, us);
}

// 10k setDescription edits in one transaction: the edits and the commit
// timed apart (counters edits_ms, commit_ms; the reported time is both).
void BM_Commit10kEdits(benchmark::State& state) {
    const Container c = dictionary(size(state));
    const qe::zero::Model model = c->getModel();
    std::vector<AbstractStorageClass> targets;
    for (const AbstractStorageClass& entry : c->getCDefinitions()->getStorageClasses()) targets.push_back(entry);
    double edits = 0, commits = 0;
    static int round = 0;  // new texts in every repetition too: an unchanged text edits nothing
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qe::zero::Transaction t = model->beginTransaction(true);
        const std::u16string text = text16("round " + std::to_string(++round));
        for (int i = 0; i < 10000; ++i)
            targets[static_cast<std::size_t>(i) % targets.size()]->setDescription(text + text16(std::to_string(i)));
        const auto edited = std::chrono::steady_clock::now();
        t.commit();
        const auto done = std::chrono::steady_clock::now();
        edits += std::chrono::duration<double, std::milli>(edited - start).count();
        commits += std::chrono::duration<double, std::milli>(done - edited).count();
    }
    state.counters["edits_ms"] = edits / static_cast<double>(state.iterations());
    state.counters["commit_ms"] = commits / static_cast<double>(state.iterations());
}

// One setDescription in a transaction (the unit of BM_SetDescription) on a
// dictionary of its own after 2,000 rounds of a create and a remove, against
// the same edit on that dictionary before the rounds (fresh_us, the median of
// 2,000): what the rounds leave behind must not make the edit dearer.
void BM_SetDescriptionAfterCreates(benchmark::State& state) {
    static std::map<int, double> fresh;
    const Container c = dictionary(size(state), "rounds");
    const StorageClass sc = storageClass(c, size(state) / 2);
    const qe::zero::Model model = c->getModel();
    bool flip = false;
    const auto edit = [&] {
        qe::zero::Transaction t = model->beginTransaction(true);
        sc->setDescription((flip = !flip) ? u"one" : u"two");
        t.commit();
    };
    if (!fresh.contains(size(state))) {
        std::vector<double> us(2000);
        for (double& u : us) {
            const auto start = std::chrono::steady_clock::now();
            edit();
            u = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        std::nth_element(us.begin(), us.begin() + 1000, us.end());
        fresh[size(state)] = us[1000];
        const C_Definitions definitions = c->getCDefinitions();
        for (int i = 0; i < 2000; ++i) {
            definitions->create(u"StorageClass", u"Bench_New");
            definitions->remove(u"StorageClass", u"Bench_New");
        }
    }
    for (auto _ : state) edit();
    state.counters["fresh_us"] = fresh[size(state)];
}

// An empty registered dictionary filled with one create after another.
void BM_Fill(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::u16string spec = emptyPackage("fill_" + std::to_string(++round));
        const Container container = api::getDictionary(spec);
        C_Definitions definitions = container->getCDefinitions();
        if (!definitions) {
            qe::zero::Transaction t = container->getModel()->beginTransaction(true);
            definitions = C_Definitions::create(container->getModel());
            container->setCDefinitions(definitions);
            t.commit();
        }
        state.ResumeTiming();
        for (int i = 0; i < size(state); ++i) definitions->create(u"StorageClass", storageName(i));
        state.PauseTiming();
        closePackage(spec);
        state.ResumeTiming();
    }
}

#define VELMARK_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_SetDescription) VELMARK_SIZES;
BENCHMARK(BM_Create) VELMARK_SIZES;
BENCHMARK(BM_Remove) VELMARK_SIZES;
BENCHMARK(BM_RemoveOfMiddle) VELMARK_SIZES;
BENCHMARK(BM_Rename) VELMARK_SIZES;
BENCHMARK(BM_FindEntry) VELMARK_SIZES;
BENCHMARK(BM_QueryByName) VELMARK_SIZES;
BENCHMARK(BM_ReferencesByName) VELMARK_SIZES;
BENCHMARK(BM_QueryByUUID) VELMARK_SIZES;
BENCHMARK(BM_DisplayName) VELMARK_SIZES;
BENCHMARK(BM_QueryAllOfKind) VELMARK_SIZES;
BENCHMARK(BM_Checksum) VELMARK_SIZES;
BENCHMARK(BM_Crc32OverSavedXml) VELMARK_SIZES;
BENCHMARK(BM_ChecksumAfterEdit) VELMARK_SIZES;
BENCHMARK(BM_ChecksumAfterRename) VELMARK_SIZES;
BENCHMARK(BM_ChecksumAfterCreate) VELMARK_SIZES;
BENCHMARK(BM_ChecksumAfterRemove) VELMARK_SIZES;
BENCHMARK(BM_Commit10kEdits) VELMARK_SIZES;
BENCHMARK(BM_SetDescriptionAfterCreates) VELMARK_SIZES;
BENCHMARK(BM_Fill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Medians (or the one run) per benchmark name, for the summary.
bench::SummaryReporter& reporter() {
    static bench::SummaryReporter r;
    return r;
}

double at(const std::string& bench, int n) { return reporter().at(bench + "/" + std::to_string(n)); }

void ratio(const char* what, double a, double b) {
    if (a > 0 && b > 0) std::printf("  %-44s %8.2f\n", what, a / b);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter());
    std::printf("\nratios (medians)\n");
    for (const char* op : {"BM_Create", "BM_Remove", "BM_RemoveOfMiddle", "BM_Rename", "BM_FindEntry", "BM_QueryByName",
                           "BM_ReferencesByName", "BM_QueryByUUID", "BM_DisplayName"}) {
        ratio((std::string(op) + " 100k / 1k").c_str(), at(op, 100000), at(op, 1000));
        for (int n : {1000, 10000, 100000})
            ratio((std::string(op) + " / setDescription at " + std::to_string(n)).c_str(), at(op, n),
                  at("BM_SetDescription", n));
    }
    ratio("BM_QueryAllOfKind 10k / 1k", at("BM_QueryAllOfKind", 10000), at("BM_QueryAllOfKind", 1000));
    for (int n : {1000, 10000, 100000}) {
        ratio(("BM_Checksum / CRC-32 of the XML at " + std::to_string(n)).c_str(), at("BM_Checksum", n),
              at("BM_Crc32OverSavedXml", n));
        ratio(("BM_ChecksumAfterEdit / setDescription at " + std::to_string(n)).c_str(), at("BM_ChecksumAfterEdit", n),
              at("BM_SetDescription", n));
        ratio(("BM_ChecksumAfterRename / rename at " + std::to_string(n)).c_str(), at("BM_ChecksumAfterRename", n),
              at("BM_Rename", n));
        ratio(("BM_ChecksumAfterCreate / create at " + std::to_string(n)).c_str(), at("BM_ChecksumAfterCreate", n),
              at("BM_Create", n));
        ratio(("BM_ChecksumAfterRemove / remove at " + std::to_string(n)).c_str(), at("BM_ChecksumAfterRemove", n),
              at("BM_Remove", n));
        for (const auto& [bench, edit, what] :
             {std::tuple{"BM_ChecksumAfterEdit", "BM_SetDescription", "setDescription"},
              std::tuple{"BM_ChecksumAfterRename", "BM_Rename", "rename"},
              std::tuple{"BM_ChecksumAfterCreate", "BM_Create", "create"},
              std::tuple{"BM_ChecksumAfterRemove", "BM_Remove", "remove"}})
            ratio(("checksum alone after " + std::string(what) + " / " + what + " at " + std::to_string(n)).c_str(),
                  reporter().counter(std::string(bench) + "/" + std::to_string(n), "checksum_us"), at(edit, n));
        ratio(("BM_SetDescriptionAfterCreates / setDescription at " + std::to_string(n)).c_str(),
              at("BM_SetDescriptionAfterCreates", n), at("BM_SetDescription", n));
    }
    // Run once per repetition, so its names carry the iteration count.
    ratio("BM_Fill 10k / 1k", reporter().at("BM_Fill/10000/iterations:1"), reporter().at("BM_Fill/1000/iterations:1"));
    for (const auto& [n, bytes] : bytesPerStorageClass())
        std::printf("  heap bytes per storage class at %d: %.0f open, %.0f more with the index (%.1f%%)\n", n,
                    bytes.open, bytes.index, 100.0 * bytes.index / bytes.open);
    benchmark::Shutdown();
    return 0;
}
