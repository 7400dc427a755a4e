// The evolution engine: steps between neighbouring versions, the operations
// each step names, the new model it returns and its refusals.

#include <gtest/gtest.h>

#include "qe0/evolution/EvolutionEngine.hpp"
#include "xml_fixture.hpp"

namespace {

using namespace xmltest;
using namespace qe::zero::evolution;

// Evolves a small model through a family with versions A to D and checks which operations ran, in
// what order, and what they left in the new model. The fixture registers the operations and the
// schedule, then builds a model with one library named "-"; run() evolves whatever the fixture's
// model member holds at that moment. A recording operation leaves two traces, an entry in calls()
// and a letter in the library's Name. The record is static and outlives a run, so it has to be
// cleared before a run whose entries are compared.
constexpr const char16_t* kFamily = u"http://xmltest.invalid/qe0/evolving";

// Every call of a recording operation, as "name:from>to".
std::vector<std::u16string>& calls() {
    // The engine makes the operation objects itself from registered factories, so a test holds no
    // instance to ask. The record therefore lives outside them, shared by the instantiations of
    // Recording.
    static std::vector<std::u16string> c;
    return c;
}

// Records its call and appends its letter to the library's Name in the new model.
template <char16_t Letter>
class Recording : public OperationNativeImplementation {
public:
    // The letter completes the name under which the schedule finds the operation: Recording<u'x'>
    // is "opx".
    std::u16string getName() const override { return std::u16string(u"op") + Letter; }
    void postProcess(const ActionParameters& p, Model& before, Model& after) const override {
        calls().push_back(getName() + u":" + p.getStep().oldVersion + u">" + p.getStep().newVersion);
        // With NewModel the operation must be handed two different models; a non-fatal check lets
        // the run go on to the comparisons in the test.
        EXPECT_FALSE(before == after);
        // Relies on the library being the first top-level element. front() needs a non-empty list,
        // which holds here because an empty model is refused before any operation runs.
        Node lib(after->getTopLevelElements().front());
        const std::u16string note = lib.get(u"Name").getValue<std::u16string>();
        // The change needs its own transaction on the new model. Committing it here lets the next
        // operation read the longer text, so "-" grows to "-x", then "-xy", and the order can be
        // read from the Name.
        Transaction t = after->beginTransaction(true);
        lib.set(u"Name", Value::createPrimitiveValue(note + Letter));
        t.commit();
    }
};

// Throws before recording or changing anything, so a run that reaches it can be recognised only by
// the exception.
class Failing : public OperationNativeImplementation {
public:
    std::u16string getName() const override { return u"fails"; }
    void postProcess(const ActionParameters&, Model&, Model&) const override {
        throw std::runtime_error("step failed");
    }
};

class EvolutionEngineTest : public ::testing::Test {
protected:
    // Runs before each test, while TearDown takes back only the family. Registering an operation
    // name again must therefore be accepted.
    void SetUp() override {
        calls().clear();
        EvolutionEngine::registerOperation([] { return std::make_unique<Recording<u'x'>>(); });
        EvolutionEngine::registerOperation([] { return std::make_unique<Recording<u'y'>>(); });
        EvolutionEngine::registerOperation([] { return std::make_unique<Recording<u'z'>>(); });
        EvolutionEngine::registerOperation([] { return std::make_unique<Failing>(); });
        FamilySchedule schedule;
        schedule.versions = {u"A", u"B", u"C", u"D"};
        // The key is the pair of old and new version, so a direction has its own entry. The
        // downward steps D to A carry the recording operations; the upward ones serve the
        // failures, and B to C has no entry.
        schedule.stepOperations[{u"D", u"C"}] = {u"opx"};
        schedule.stepOperations[{u"C", u"B"}] = {u"opy", u"opz"};
        schedule.stepOperations[{u"B", u"A"}] = {u"opx"};
        schedule.stepOperations[{u"A", u"B"}] = {u"fails"};
        // No factory is registered under this name. Registering the family accepts that, and the
        // refusal comes only when a run needs the step.
        schedule.stepOperations[{u"C", u"D"}] = {u"missing"};
        EvolutionEngine::registerFamily(kFamily, schedule, S().root);
        model = Model::create();
        Transaction t = model->beginTransaction(true);
        lib = make(model, S().library);
        lib.set(u"Name", Value::createPrimitiveValue(std::u16string(u"-")));
        t.commit();
    }
    void TearDown() override { EvolutionEngine::unregisterFamily(kFamily); }

    // Engine and options get fresh empty work models, separate from the model being evolved.
    // initialize() has to come before evolve(), which otherwise refuses with
    // "EvolutionEngineNotReady".
    Model run(const std::u16string& from, const std::u16string& to) {
        EvolutionEngine engine = EvolutionEngine::create(Model::create());
        engine.initialize();
        const EngineOptions options = EngineOptions::Builder(Model::create())
                                          .setParserType(u"XML")
                                          .setMode(EvolutionResult::NewModel)
                                          .setFamilyEvolutions({FamilyEvolution{kFamily, from, to}})
                                          .build();
        return engine.evolve(model, options);
    }

    Model model;
    Node lib;
};

TEST_F(EvolutionEngineTest, each_step_between_neighbours_runs_its_operations_in_order) {
    struct Case {
        std::u16string from, to;
        std::vector<std::u16string> calls;
        std::u16string note;
    };
    // D to A passes D>C, C>B and B>A. These run opx, then opy and opz, then opx again, so "-"
    // becomes "-xyzx". D to D has no step, yet still returns a copy.
    const std::vector<Case> cases = {
        {u"D", u"D", {}, u"-"},
        {u"D", u"C", {u"opx:D>C"}, u"-x"},
        {u"D", u"A", {u"opx:D>C", u"opy:C>B", u"opz:C>B", u"opx:B>A"}, u"-xyzx"},
        {u"C", u"B", {u"opy:C>B", u"opz:C>B"}, u"-yz"},
        {u"B", u"C", {}, u"-"},  // a step without an entry runs nothing
    };
    for (const Case& c : cases) {
        calls().clear();
        const Model out = run(c.from, c.to);
        EXPECT_EQ(calls(), c.calls);
        const Node copy(out->getTopLevelElements().front());
        EXPECT_EQ(copy.get(u"Name").getValue<std::u16string>(), c.note);
        // The copied library keeps its identifier although it lives in another model.
        EXPECT_EQ(copy->identifier(), lib->identifier());
        EXPECT_EQ(lib.get(u"Name").getValue<std::u16string>(), u"-");  // the input is left alone
    }
    // The plan lists names without running anything and keeps repeats: opx appears twice because
    // two steps name it.
    EXPECT_EQ(EvolutionEngine::plannedOperations({kFamily, u"D", u"A"}),
              (std::vector<std::u16string>{u"opx", u"opy", u"opz", u"opx"}));
}

// Transient content (the drafts) is not part of the copy, as it is not part of the XML form.
TEST_F(EvolutionEngineTest, the_copy_keeps_contained_elements_and_references) {
    Model source = Model::create();
    const Node full = fullLibrary(source);
    // run() reads the member, so the full library has to replace the fixture's model first. From D
    // to D no operation runs, and a difference in the written form can come only from the copying.
    model = source;
    const Model out = run(u"D", u"D");
    ASSERT_EQ(out->getTopLevelElements().size(), 1u);
    EXPECT_EQ(write8(out->getTopLevelElements().front()), write8(full));
}

TEST_F(EvolutionEngineTest, refusals_name_the_fault_and_leave_the_input_alone) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string key;
    };
    // The order matters for the last case: it replaces the member with an empty model, and a later
    // case that calls run() would meet that model instead of the library.
    const std::vector<Case> cases = {
        {"not initialised",
         [&] {
             EvolutionEngine e = EvolutionEngine::create(Model::create());
             e.evolve(model, EngineOptions::Builder(Model::create()).build());
         },
         "EvolutionEngineNotReady"},
        {"unknown version", [&] { run(u"D", u"Q"); }, "EvolutionUnknownVersion"},
        {"unknown family",
         [&] {
             EvolutionEngine e = EvolutionEngine::create(Model::create());
             e.initialize();
             e.evolve(model, EngineOptions::Builder(Model::create())
                                 .setFamilyEvolutions({{u"no-such-family", u"A", u"B"}})
                                 .build());
         },
         "EvolutionUnknownVersion"},
        {"unknown operation", [&] { run(u"C", u"D"); }, "EvolutionUnknownOperation"},
        {"empty work model", [&] { EvolutionEngine::create(Model()); }, "CannotCreateWithoutModel"},
        {"options without work model", [&] { EngineOptions::Builder(Model()).build(); }, "CannotCreateWithoutModel"},
        {"empty model",
         [&] {
             model = Model::create();
             run(u"D", u"C");
         },
         "EvolutionEmptyModel"},
    };
    for (const Case& c : cases) {
        calls().clear();
        EXPECT_EQ(keyOf(c.call), c.key) << c.name;
        // A refusal must come before the first operation runs, not halfway through the steps.
        EXPECT_TRUE(calls().empty()) << c.name;
    }
}

TEST_F(EvolutionEngineTest, a_failing_operation_fails_the_evolution_and_the_input_stays) {
    // The exception of the operation leaves evolve() still catchable as std::runtime_error, not as
    // one of the keyed refusals.
    EXPECT_THROW(run(u"A", u"B"), std::runtime_error);
    EXPECT_EQ(lib.get(u"Name").getValue<std::u16string>(), u"-");
}

TEST_F(EvolutionEngineTest, parameters_find_types_of_the_linked_metamodel) {
    const ActionParameters p({kFamily, u"D", u"C"}, pathfinder::LinkedMetamodel(S().root));
    const std::string libName = S().library->getQualifiedName();
    EXPECT_EQ(p.findClass(libName, 2), S().library);
    // The same name is found with 2 but not with 1, so the second argument takes part in the
    // lookup and is no mere hint.
    EXPECT_FALSE(p.findClass(libName, 1));
    EXPECT_FALSE(p.findClass("lib.NoSuchClass", 2));
    EXPECT_EQ(p.getLinkedMetamodel().findEnum(S().color->getQualifiedName()), S().color);
    EXPECT_FALSE(p.getLinkedMetamodel().findEnum(libName));  // a class is no enumeration
}

TEST_F(EvolutionEngineTest, operations_are_found_by_name) {
    EXPECT_EQ(EvolutionEngine::createOperation(u"opy")->getName(), u"opy");
    // An unknown name gives a null pointer here, whereas a run that needs such an operation
    // refuses with "EvolutionUnknownOperation".
    EXPECT_EQ(EvolutionEngine::createOperation(u"unknown"), nullptr);
}

}  // namespace
