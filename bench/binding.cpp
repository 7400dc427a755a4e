// The class-system binding's own costs: property reads through the numeric
// environment against the same reads in C++, a write through a transaction
// setter against the same write in the caller's transaction, records created
// into a storage class with few and with many records there, and the
// announcement of an element that is bound already with few and with many
// live objects (the registry answers by identity, so the count must not
// show). The summary prints the ratios the binding is held to.

#include <benchmark/benchmark.h>

#include <any>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Summary.hpp"
#include "ozal/Binding.hpp"
#include "ozal/Environment.hpp"
#include "ozal/Names.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0ji/FrameworkClasses.hpp"
#include "velmark/binding/Package.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/StorageClass.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Literals.hpp"

namespace {

using velmark::data::MemorySection;
using velmark::data::ScopeEnum;
using velmark::data::StorageClass;

struct Section {
    qe::zero::Model model = qe::zero::Model::create();
    MemorySection section = MemorySection::create(model);
    zy::ArrayPtr object;

    Section() {
        QLInitialize_velmark_data();
        section->setComment(u"/* placed */");
        object = ozal::Environment::get().construct("velmark.data.MemorySection", {qe::zero::ji::toArray(model).get()});
        ozal::Environment::get().set(*object, "Comment", *zy::text(u"/* placed */"));
    }
};

Section& section() {
    static Section s;
    return s;
}

void BM_CommentInCpp(benchmark::State& state) {
    const MemorySection& s = section().section;
    for (auto _ : state) benchmark::DoNotOptimize(s->getComment());
}
BENCHMARK(BM_CommentInCpp);

void BM_CommentThroughEnvironment(benchmark::State& state) {
    const zy::ArrayPtr& object = section().object;
    ozal::Environment& env = ozal::Environment::get();
    for (auto _ : state) benchmark::DoNotOptimize(env.get(*object, "Comment"));
}
BENCHMARK(BM_CommentThroughEnvironment);

// An initialised dictionary with a storage class made by the entry factory.
struct Dictionary {
    qe::zero::Model model = qe::zero::Model::create();
    velmark::data::Container container = velmark::data::Container::create(model);
    StorageClass storageClass;
    zy::ArrayPtr object;

    Dictionary() {
        QLInitialize_velmark_data();
        container->init();
        storageClass =
            qe::zero::handle_cast<StorageClass>(container->getCDefinitions()->create(u"StorageClass", u"SC"));
        object = ozal::factory::Marshal<StorageClass>::toArray(storageClass);
    }
};

Dictionary& dictionary() {
    static Dictionary d;
    return d;
}

void BM_HeaderFileInCpp(benchmark::State& state) {
    const StorageClass& sc = dictionary().storageClass;
    for (auto _ : state) benchmark::DoNotOptimize(sc.impl()->getHeaderFile());
}
BENCHMARK(BM_HeaderFileInCpp);

void BM_HeaderFileThroughEnvironment(benchmark::State& state) {
    const zy::ArrayPtr& object = dictionary().object;
    ozal::Environment& env = ozal::Environment::get();
    for (auto _ : state) benchmark::DoNotOptimize(env.get(*object, "HeaderFile"));
}
BENCHMARK(BM_HeaderFileThroughEnvironment);

// Both alternate between the two scopes, so that every write changes the storage class.
void BM_DataScopeInCallersTransaction(benchmark::State& state) {
    const Dictionary& d = dictionary();
    bool exported = false;
    for (auto _ : state) {
        exported = !exported;
        qe::zero::Transaction transaction = d.model->beginTransaction(true);
        d.storageClass.impl()->setDataScope(exported ? ScopeEnum::Exported : ScopeEnum::Imported);
        transaction.commit();
    }
}
BENCHMARK(BM_DataScopeInCallersTransaction);

void BM_DataScopeThroughEnvironment(benchmark::State& state) {
    const zy::ArrayPtr& object = dictionary().object;
    ozal::Environment& env = ozal::Environment::get();
    const zy::ArrayPtr scopes[] = {env.literal("velmark.data.ScopeEnum", "Imported"),
                                   env.literal("velmark.data.ScopeEnum", "Exported")};
    bool exported = false;
    for (auto _ : state) {
        exported = !exported;
        env.set(*object, "DataScope", *scopes[exported ? 1 : 0]);
    }
}
BENCHMARK(BM_DataScopeThroughEnvironment);

// `records` instance-specificity records created one by one through the
// binding into a fresh storage class; the time is that of all of them.
void BM_CreateIntoPropInfo(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    ozal::Environment& env = ozal::Environment::get();
    std::vector<zy::ArrayPtr> inits;
    inits.reserve(records);
    for (std::size_t i = 0; i < records; ++i)
        inits.push_back(zy::structure({{"Name", zy::utf8("Property" + std::to_string(i))}}));
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Dictionary>();
        state.ResumeTiming();
        for (const zy::ArrayPtr& init : inits)
            benchmark::DoNotOptimize(env.call("createIntoPropInfo", {fresh->object.get(), init.get()}));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
}
BENCHMARK(BM_CreateIntoPropInfo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// `live` objects bound to as many identities; one of them announced again.
void BM_AnnounceBound(benchmark::State& state) {
    const auto live = static_cast<std::size_t>(state.range(0));
    ozal::BindingRegistry& registry = ozal::BindingRegistry::getInstance();
    const ozal::ClassName cls = ozal::ClassName::intern("velmark.bench.Bound");
    std::vector<int> natives(live);
    std::vector<ozal::ObjectRef> held;
    held.reserve(live);
    for (int& n : natives) {
        bool isNew = false;
        held.push_back(registry.announce(&n, cls, std::any(&n), isNew));
    }
    const void* again = &natives[live / 2];
    for (auto _ : state) {
        bool isNew = false;
        benchmark::DoNotOptimize(registry.announce(again, cls, std::any(), isNew));
    }
}
BENCHMARK(BM_AnnounceBound)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nratios (medians)\n");
    reporter.ratio("Comment: environment / C++ (at most 6)", "BM_CommentThroughEnvironment", "BM_CommentInCpp");
    reporter.ratio("HeaderFile: environment / C++ (at most 2.5)", "BM_HeaderFileThroughEnvironment",
                   "BM_HeaderFileInCpp");
    reporter.ratio("DataScope: transaction setter / caller's (at most 1.2)", "BM_DataScopeThroughEnvironment",
                   "BM_DataScopeInCallersTransaction");
    reporter.ratio("createIntoPropInfo per record, 10k / 1k (at most 1.3)", "BM_CreateIntoPropInfo/10000",
                   "BM_CreateIntoPropInfo/1000", 1000.0 / 10000.0);
    reporter.ratio("announce, 1k / 10 live", "BM_AnnounceBound/1000", "BM_AnnounceBound/10");
    reporter.ratio("announce, 100k / 10 live (at most 1.5)", "BM_AnnounceBound/100000", "BM_AnnounceBound/10");
    return 0;
}
