// Costs of the framework's XML form: writing and reading models of 1k, 10k
// and 100k storage-class-like elements (a dozen attributes, two contained
// parts, a reference), against the XML library's own parse of the same bytes
// into a DOM and its own save of an equivalent DOM, all in one run. After the
// run a table gives the ratios, the growth from 10k to 100k and the speeds.
//
// The element classes are those generated from the framework tests' schema
// table (tests/host/qe0_model/qe0_test_schema.py):
//   Dict   Name (String), Stores (Store*, containment, opposite Store.owner)
//   Store  Name, Note (StdString), Description, HeaderFile, Definition (String),
//          Access, Scope (enumerations), Active, Exported (Boolean), Alignment
//          (Integer), Width (UnlimitedNatural), Key (UUID), First, Second (Part,
//          containments), Peer (Store, reference), owner
//   Part   Name, Header (String), Count (Integer)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "qe0test/model/Dict.hpp"
#include "qe0test/model/MetaPackageQe0test_model.hpp"
#include "qe0test/model/Part.hpp"
#include "qe0test/model/Store.hpp"

namespace benchxml {

using namespace qe::zero;
using qe0test::model::Dict;
using qe0test::model::Part;
using qe0test::model::Store;

namespace {

// Bytes 12 to 15 take n with the highest byte first, so n = 258 ends in 00 00 01 02. The same n
// gives the same id on each call and different n give different ids, which lets makeDictionary
// produce the same document for the same count. Bytes 6 and 8 carry the version 4 and variant bits
// of a standard UUID.
boost::uuids::uuid idOf(std::uint32_t n) {
    boost::uuids::uuid u{};
    u.data[0] = 0x7b;
    u.data[6] = 0x40;
    u.data[8] = 0x80;
    for (int k = 0; k < 4; ++k) u.data[12 + k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
    return u;
}

// The part is created in the model but not yet contained anywhere; the caller has to pass it to
// setFirst or setSecond. No transaction is opened here, so the setters run in the one
// makeDictionary holds open.
Part makePart(const Model& model, std::uint32_t n, const char16_t* name) {
    const Part part = Part::create(model, idOf(n));
    part->setName(name);
    part->setHeader(u"part.h");
    part->setCount(3);
    return part;
}

}  // namespace

// All elements are made in a single transaction that is committed before the root is handed out.
// The content depends on count alone, so documents of different sizes differ in length and not in
// kind.
ModelElement makeDictionary(const Model& model, int count) {
    Transaction t = model->beginTransaction(true);
    const Dict dict = Dict::create(model, idOf(1));
    dict->setName(u"bench");
    Store previous;
    for (int i = 0; i < count; ++i) {
        // Each store takes three consecutive numbers, n for itself and n + 1 and n + 2 for its
        // parts: store 0 uses 10, 11 and 12, store 1 uses 13, 14 and 15. The dictionary has 1, so
        // no two elements share an id.
        const auto n = static_cast<std::uint32_t>(10 + 3 * i);
        const Store store = Store::create(model, idOf(n));
        std::u16string name = u"Store_";
        // std::to_string yields only ASCII digits here, so widening each char gives correct
        // UTF-16.
        for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        store->setName(name);
        store->setNote("note");
        // The ampersand has to be escaped in XML, so writing and reading both pass through their
        // escape handling.
        store->setDescription(u"A storage class for data & signals");
        store->setHeaderFile(u"$R_$N.h");
        store->setDefinition(u"$R_$N.c");
        store->setAccess(qe0test::model::Access::Function);
        store->setScope(qe0test::model::Scope::Exported);
        store->setActive(true);
        store->setExported(i % 2 == 0);
        store->setAlignment(8);
        store->setWidth(std::uint32_t(32 + i % 7));
        // The large offset keeps the keys apart from the element ids, which reach only 300009 with
        // 100000 stores.
        store->setKey(idOf(n + 1000000000u));
        store->setFirst(makePart(model, n + 1, u"First"));
        store->setSecond(makePart(model, n + 2, u"Second"));
        // Store 0 has no predecessor and stays without a peer; store 5, for example, refers to
        // store 4.
        if (previous) store->setPeer(previous);
        dict->getStoresMutable().add(store);
        previous = store;
    }
    t.commit();
    return dict;
}

}  // namespace benchxml

namespace {

using namespace qe::zero;

// The sizes are used both to register the runs and to print the table. The growth lines of table()
// name 10000 and 100000 themselves, so they disappear if one of these is taken out.
constexpr int kSizes[] = {1000, 10000, 100000};

// A dictionary of `count` stores and its XML text.
struct Fixture {
    // Must stay declared before root: members are initialised in declaration order, and root is
    // built from this model.
    Model model = Model::create();
    ModelElement root;
    std::string utf8;
    std::u16string utf16;

    explicit Fixture(int count) : root(benchxml::makeDictionary(model, count)) {
        const io::XmlSerializer s = Fixture::serializer();
        s.serialize(root, io::SerializationOutput::forUTF8String(utf8));
        s.serialize(root, io::SerializationOutput::forUTF16String(utf16));
        // What is measured must be a true round trip.
        io::XmlParser parser;
        parser.parseString(utf8);
        std::string again;
        // The comparison is between texts: the first top-level element of the parsed model is
        // written with the same serializer and must give the same bytes.
        s.serialize(parser.getResultingModel()->getTopLevelElements().front(),
                    io::SerializationOutput::forUTF8String(again));
        if (again != utf8) {
            std::fprintf(stderr, "the benchmark's document does not read back as it was written\n");
            std::abort();
        }
    }
    // The fixture and the timed loops share these settings, so a timed write produces the text
    // whose length the byte rates are based on.
    static io::XmlSerializer serializer() {
        io::XmlSerializer s;
        s.getCustomizer().registerPackage(qe0test::model::MetaPackageQe0test_model::getInstance().pkg_model, u"");
        s.getCustomizer().setUnqualifiedPackage("qe0test.model");
        s.setShouldSerializeAssociations(true);
        return s;
    }
};

// Builds a fixture on the first request for its size and keeps it for later benchmarks. Callers
// ask for it before their timing loop, so neither building nor the round-trip check is measured.
// The reference stays valid while other sizes are added, as each fixture has its own heap block.
Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[count];
    if (!f) f = std::make_unique<Fixture>(count);
    return *f;
}

// pugixml hands over the document in several pieces, so each call appends to what is already
// there.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The output function wraps the string in the serializer's target, which lets one loop serve both
// encodings. The string is new in each iteration, so its growth and release are part of the
// measured time.
template <class Text, class Output>
void writeLoop(benchmark::State& state, Output (*output)(Text&)) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    const io::XmlSerializer s = Fixture::serializer();
    for (auto _ : state) {
        Text text;
        s.serialize(f.root, output(text));
        benchmark::DoNotOptimize(text.data());
    }
    // The UTF-8 size is used for both encodings, so that speeds refer to the same document and not
    // to its width in memory.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

void BM_XmlWrite(benchmark::State& state) { writeLoop<std::string>(state, &io::SerializationOutput::forUTF8String); }

void BM_XmlWriteUtf16(benchmark::State& state) {
    writeLoop<std::u16string>(state, &io::SerializationOutput::forUTF16String);
}

void BM_PugiSave(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    pugi::xml_document dom;  // the same elements and attributes as the model's XML
    // Parsed once ahead of the loop, so only the save is timed. load_buffer works on a copy and
    // leaves the shared text unchanged.
    dom.load_buffer(f.utf8.data(), f.utf8.size());
    for (auto _ : state) {
        StringWriter w;
        w.out.reserve(4096);
        dom.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(w.out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

template <class Text>
void readLoop(benchmark::State& state, const Text& text, std::size_t bytes) {
    for (auto _ : state) {
        io::XmlParser parser;
        parser.parseString(text);
        state.PauseTiming();
        // The model handle is taken before the parser is replaced, so the model can still be
        // destroyed explicitly afterwards. All of this happens while the clock is stopped; only
        // constructing the parser, parsing and dropping the emptied parser count.
        Model m = parser.getResultingModel();
        parser = io::XmlParser();
        m->destroy();
        m.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_XmlRead(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    readLoop(state, f.utf8, f.utf8.size());
}

void BM_XmlReadUtf16(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    readLoop(state, f.utf16, f.utf8.size());
}

void BM_PugiParse(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // On the heap so that reset() can free the tree inside the pause; a local object would be
        // destroyed after timing resumes.
        auto dom = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(dom->load_buffer(f.utf8.data(), f.utf8.size()));
        state.PauseTiming();
        dom.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.utf8.size()));
}

// UseRealTime adds "/real_time" to the run names, which table() relies on, and the millisecond
// unit is what Collector divides by 1e3.
void sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_XmlWrite)->Apply(sizes);
BENCHMARK(BM_XmlWriteUtf16)->Apply(sizes);
BENCHMARK(BM_PugiSave)->Apply(sizes);
BENCHMARK(BM_XmlRead)->Apply(sizes);
BENCHMARK(BM_XmlReadUtf16)->Apply(sizes);
BENCHMARK(BM_PugiParse)->Apply(sizes);

// Keeps each run's time per iteration for the closing table.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregates and failed runs are left out, so a failed benchmark looks to table() like
            // one that never ran.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;  // unit: ms
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) bytesPerSecond[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void table(const Collector& c) {
    // Gives 0 for a run that is not there, for instance when a command-line filter excluded it. A
    // full key reads "BM_XmlRead/1000/real_time".
    auto time = [&](const std::string& name, int n) {
        auto it = c.seconds.find(name + "/" + std::to_string(n) + "/real_time");
        return it == c.seconds.end() ? 0.0 : it->second;
    };
    auto speed = [&](const std::string& name, int n) {
        auto it = c.bytesPerSecond.find(name + "/" + std::to_string(n) + "/real_time");
        return it == c.bytesPerSecond.end() ? 0.0 : it->second / 1e6;
    };
    std::printf("\n%-8s %12s %12s %12s %12s %10s %10s %10s %10s\n", "elements", "read/parse", "read16/parse",
                "write/save", "write16/save", "read MB/s", "write MB/s", "parse MB/s", "save MB/s");
    for (int n : kSizes) {
        const double parse = time("BM_PugiParse", n), save = time("BM_PugiSave", n);
        // Both baselines are divisors below, so a size lacking either gets no row. A missing
        // framework run merely prints 0.00.
        if (parse <= 0 || save <= 0) continue;
        // A read of 30 ms against a parse of 10 ms prints 3.00, meaning three times the library's
        // time.
        std::printf("%-8d %12.2f %12.2f %12.2f %12.2f %10.1f %10.1f %10.1f %10.1f\n", n, time("BM_XmlRead", n) / parse,
                    time("BM_XmlReadUtf16", n) / parse, time("BM_XmlWrite", n) / save,
                    time("BM_XmlWriteUtf16", n) / save, speed("BM_XmlRead", n), speed("BM_XmlWrite", n),
                    speed("BM_PugiParse", n), speed("BM_PugiSave", n));
    }
    for (const char* name : {"BM_XmlRead", "BM_XmlWrite", "BM_PugiParse", "BM_PugiSave"}) {
        const double small = time(name, 10000), large = time(name, 100000);
        // Ten times the elements in ten times the time prints 10.00; a clearly larger value means
        // the cost grows faster than the model.
        if (small > 0 && large > 0) std::printf("growth 100k/10k %-14s %.2f\n", name, large / small);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    table(collector);
    benchmark::Shutdown();
    return 0;
}
