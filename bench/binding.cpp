// The class-system binding's own costs: a property read through the
// numeric environment against the same read in C++, and the announcement of
// an element that is bound already with few and with many live objects (the
// registry answers by identity, so the count must not show). The summary
// prints the ratios the binding is held to.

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
#include "qe0ji/FrameworkClasses.hpp"
#include "velmark/binding/Package.hpp"
#include "velmark/data/MemorySection.hpp"
#include "zy/Literals.hpp"

namespace {

using velmark::data::MemorySection;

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
    reporter.ratio("announce, 1k / 10 live", "BM_AnnounceBound/1000", "BM_AnnounceBound/10");
    reporter.ratio("announce, 100k / 10 live (at most 1.5)", "BM_AnnounceBound/100000", "BM_AnnounceBound/10");
    return 0;
}
