// Costs of the modelling framework's core: setters inside transactions,
// commit and roll-back of many changes, bulk creation, and the cost of one
// change as the model grows.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <vector>

#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0test/model/MetaPackageQe0test_model.hpp"
#include "qe0test/model/Node.hpp"

namespace {

using namespace qe::zero;
// The element class generated from the framework tests' schema table:
// 1 Value (Integer), 2 Children (ordered containment of Node without opposite).
using qe0test::model::Node;

std::vector<Node> populate(const Model& m, std::size_t n) {
    std::vector<Node> nodes;
    nodes.reserve(n);
    Transaction t = m->beginTransaction(true);
    for (std::size_t i = 0; i < n; ++i) nodes.push_back(Node::create(m));
    t.commit();
    return nodes;
}

// The cost of one change must not depend on the size of the model.
void BM_ChangeOneElementInModelOf(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // Heap in use, including the large blocks the allocator maps on its own.
    auto inUse = [] {
        const struct mallinfo2 mi = mallinfo2();
        return mi.uordblks + mi.hblkhd;
    };
    // Measured on the first run of each size only: element memory freed by
    // a run stays with the framework for the elements of the next one, so
    // later runs would not show it as new heap. This benchmark is also
    // registered first, before others leave such memory behind.
    static std::map<std::size_t, double> bytesPerElement;
    qe0test::model::MetaPackageQe0test_model::getInstance();  // the meta-objects are not the model's
    const std::size_t before = inUse();
    Model m = Model::create();
    std::vector<Node> nodes = populate(m, n);
    const std::size_t after = inUse();
    // The handles held by the benchmark itself are 8 bytes each.
    if (!bytesPerElement.count(n))
        bytesPerElement[n] =
            static_cast<double>(after - before - nodes.capacity() * sizeof(Node)) / static_cast<double>(n);
    state.counters["bytes_per_element"] = bytesPerElement[n];
    Node target = nodes[n / 2];
    std::int32_t v = 0;
    for (auto _ : state) {
        Transaction t = m->beginTransaction(false);
        target->setValue(++v);
        t.commit();
    }
}
BENCHMARK(BM_ChangeOneElementInModelOf)->Arg(1000)->Arg(1000000);

void BM_SetterInsideTransaction(benchmark::State& state) {
    Model m = Model::create();
    Node n = Node::create(m);
    Transaction outer = m->beginTransaction(true);
    std::int32_t v = 0;
    for (auto _ : state) n->setValue(++v);
    outer.commit();
}
BENCHMARK(BM_SetterInsideTransaction);

void BM_CommitOfOneChange(benchmark::State& state) {
    Model m = Model::create();
    Node n = Node::create(m);
    std::int32_t v = 0;
    for (auto _ : state) {
        Transaction t = m->beginTransaction(true);
        n->setValue(++v);
        t.commit();
    }
}
BENCHMARK(BM_CommitOfOneChange);

template <bool kCommit>
void changeAllThenEnd(benchmark::State& state) {
    Model m = Model::create();
    std::vector<Node> nodes = populate(m, static_cast<std::size_t>(state.range(0)));
    std::int32_t v = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Transaction t = m->beginTransaction(true);
        ++v;
        for (const Node& n : nodes) n->setValue(v);
        state.ResumeTiming();
        if (kCommit) t.commit();
        else t.rollBack();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_CommitOf100kChanges(benchmark::State& state) { changeAllThenEnd<true>(state); }
void BM_RollbackOf100kChanges(benchmark::State& state) { changeAllThenEnd<false>(state); }
BENCHMARK(BM_CommitOf100kChanges)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RollbackOf100kChanges)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Make100kChangesAndCommit(benchmark::State& state) {
    Model m = Model::create();
    std::vector<Node> nodes = populate(m, 100000);
    std::int32_t v = 0;
    for (auto _ : state) {
        Transaction t = m->beginTransaction(true);
        ++v;
        for (const Node& n : nodes) n->setValue(v);
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Make100kChangesAndCommit)->Unit(benchmark::kMillisecond);

void BM_Create100kInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Model m = Model::create();
        Node root = Node::create(m);
        state.ResumeTiming();
        Transaction t = m->beginTransaction(true);
        auto& children = root->getChildrenMutable();
        children.reserve(100000);
        for (int i = 0; i < 100000; ++i) children.add(Node::create(m));
        t.commit();
        state.PauseTiming();
        m.reset();  // teardown is not part of the creation
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Create100kInOneTransaction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
