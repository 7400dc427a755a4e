// Costs of the modelling framework's core: setters inside transactions,
// commit and roll-back of many changes, bulk creation, and the cost of one
// change as the model grows.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <mutex>

#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace {

using namespace qe::zero;

struct Schema {
    meta::Class node;
    meta::Property value, children;
};
const Schema& schema();

// One element class in the generated pattern: 1 Value (Integer), 2 Children
// (ordered containment of Node without opposite).
class Node : public ModelElement {
public:
    class Impl;
    Node() noexcept = default;
    explicit Node(Impl* impl) noexcept;
    Impl* impl() const noexcept;
    Impl* operator->() const noexcept { return impl(); }
    static meta::Class metaClass() { return schema().node; }
    static Node create(const Model& model) { return createElement<Node>(model); }
};

class Node::Impl : public ModelElement::Impl {
public:
    Impl(const Model& model, const boost::uuids::uuid& uuid)
        : ModelElement::Impl(model, uuid), m_children(this, schema().children, true) {}
    void setValue(std::int32_t v) {
        if (isProxy()) reportException<::qe0::messages::CannotModifyProxy>();
        if (v == m_value) return;
        Transaction t = getModel()->beginTransaction(false);
        notifyModifying(1);
        m_value = v;
        t.commit();
    }
    std::int32_t getValue() const { return m_value; }
    ElementSequence<Node>& getChildrenMutable() { return m_children; }

    meta::Class getMetaClass() const override { return schema().node; }
    struct Storage : ModelElement::Impl::Storage {
        using ModelElement::Impl::Storage::Storage;
        std::int32_t value = 0;
        std::unique_ptr<AbstractElementCollection> children;
        void revertUnchanged(const ModelElement::Impl& element) override {
            if (hasMark(1) && value == static_cast<const Node::Impl&>(element).m_value) clearMark(1);
        }
    };
    std::unique_ptr<ModelElement::Impl::Storage> createStorage() const override {
        return std::make_unique<Storage>(identifier(), getModel(), getMetaClass(), 3);
    }
    void copyValue(ModelElement::Impl::Storage& s, std::uint32_t index) const override {
        auto& st = static_cast<Storage&>(s);
        if (index == 1) st.value = m_value;
        if (index == 2 && !m_children.empty()) {
            st.children = m_children.createDetached();
            _basicCopyValues(*st.children, &m_children);
        }
    }
    void copyStateFromStorage(const ModelElement::Impl::Storage& s) override {
        const auto& st = static_cast<const Storage&>(s);
        if (st.hasMark(1)) m_value = st.value;
        if (st.hasMark(2)) _basicCopyValues(m_children, st.children.get());
    }
    void basicDisassociateAll() override { _basicClear(m_children); }
    void inverseRemove(const ModelElement& other, const meta::Property& p) override {
        if (p == schema().children) _basicRemove(m_children, other);
        else ModelElement::Impl::inverseRemove(other, p);
    }
    meta::Property getPropertyByIndex(std::uint32_t i) const override {
        return i == 1 ? schema().value : i == 2 ? schema().children : meta::Property();
    }

private:
    std::int32_t m_value = 0;
    ElementSequence<Node> m_children;
};

Node::Node(Impl* impl) noexcept : ModelElement(impl) {}
Node::Impl* Node::impl() const noexcept { return static_cast<Impl*>(m_impl); }

const Schema& schema() {
    static const Schema s = [] {
        Schema out;
        meta::MetaRegistry& reg = meta::MetaRegistry::getInstance();
        std::lock_guard lock(reg.getMutex());
        Model::Thawer thawer = reg.getFreezer().thaw();
        Transaction t = reg.getModel()->beginTransaction(true);
        meta::AbstractMetaPackage mp(reg);
        meta::Package pkg = mp.createPackage(u"bench", u"http://bench/1");
        out.node = mp.createClass(u"Node", "bench.Node", false, "");
        out.node->setOwningPackage(pkg);
        out.node->setSuperclass(reg.getModelElementClass());
        out.value = mp.createProperty(u"Value", VALUE_SINGLE, false, "");
        out.value->setOwningType(out.node);
        out.value->setPropertyIndex(1);
        out.value->setType(reg.getType("Integer"));
        out.children = mp.createProperty(u"Children", VALUE_MANY, true, "");
        out.children->setOwningType(out.node);
        out.children->setPropertyIndex(2);
        out.children->setType(out.node);
        t.commit();
        reg.registerRootPackage(pkg);
        return out;
    }();
    return s;
}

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
    schema();  // the meta-objects are not the model's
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
