/*
 * Moves a model between versions of a schema family by walking the family's ordered version list
 * one neighbour at a time and running the operations named for each step. Families and operation
 * factories are kept in one process-wide registry behind a mutex. An engine copies that registry
 * in initialize, which has to run before evolve. evolve plans all steps first, then applies them
 * to a copy of the model made through XML. Registering a family also installs a parser hook that
 * evolves a parsed model the same way and then destroys the parsed one.
 */
#include "qe0/evolution/EvolutionEngine.hpp"

#include <algorithm>
#include <mutex>

#include "fl/messages.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::evolution {

namespace msg = ::qe0::messages;

namespace {

// The mutex guards both maps, so take it before touching either one.
struct Registry {
    std::mutex mutex;
    std::map<std::u16string, std::pair<FamilySchedule, meta::Package>> families;
    std::map<std::u16string, NativeFactory> operations;
};

Registry& registry() {
    // Built on first use, so registrations made during static initialisation of other units find
    // it ready.
    static Registry r;
    return r;
}

// Searches depth first: a package's own types come before those of its sub-packages, and the first
// match wins.
meta::Type findTypeIn(const meta::Package& package, std::string_view qualifiedName) {
    if (!package) return {};
    for (const meta::Type& t : package->getTypes())
        if (t && t->getQualifiedName() == qualifiedName) return t;
    for (const meta::Package& sub : package->getSubPackages())
        if (meta::Type t = findTypeIn(sub, qualifiedName)) return t;
    return {};
}

// A version's position in the schedule is what makes it older or newer; the version text itself is
// not ordered. A version not in the list is reported.
std::size_t versionIndex(const std::u16string& family, const FamilySchedule& schedule, const std::u16string& version) {
    const auto it = std::find(schedule.versions.begin(), schedule.versions.end(), version);
    if (it == schedule.versions.end()) reportException<msg::EvolutionUnknownVersion>(family, version);
    return static_cast<std::size_t>(it - schedule.versions.begin());
}

// The steps between neighbouring versions from `from` to `to`, each with its operation names.
std::vector<std::pair<FamilyEvolution, std::vector<std::u16string>>> stepsOf(const std::u16string& family,
                                                                             const FamilySchedule& schedule,
                                                                             const FamilyEvolution& evolution) {
    std::size_t at = versionIndex(family, schedule, evolution.oldVersion);
    const std::size_t to = versionIndex(family, schedule, evolution.newVersion);
    std::vector<std::pair<FamilyEvolution, std::vector<std::u16string>>> steps;
    // Walks up or down one position at a time. With three versions, going from index 2 to index 0
    // yields the steps 2 to 1 and 1 to 0; equal versions yield no steps.
    while (at != to) {
        const std::size_t next = at < to ? at + 1 : at - 1;
        FamilyEvolution step{family, schedule.versions[at], schedule.versions[next]};
        // The key is a directed pair, so a downward step needs its own entry. A pair without an
        // entry still becomes a step, with no operations. The lookup has to come before step is
        // moved from.
        const auto ops = schedule.stepOperations.find({step.oldVersion, step.newVersion});
        steps.emplace_back(std::move(step),
                           ops == schedule.stepOperations.end() ? std::vector<std::u16string>{} : ops->second);
        at = next;
    }
    return steps;
}

// A new model holding a copy of the model's first top-level element, through the XML form.
Model copyOf(const Model& model) {
    ModelElement root;
    for (const ModelElement& e : model->getTopLevelElements())
        if (e && !e.impl()->isProxy()) {
            root = e;
            break;
        }
    if (!root) reportException<msg::EvolutionEmptyModel>();
    io::XmlSerializer serializer;
    serializer.setShouldSerializeAssociations(true);
    std::string text;
    serializer.serialize(root, io::SerializationOutput::forUTF8String(text));
    io::XmlParser parser;
    parser.parseString(text);
    return parser.getResultingModel();
}

}  // namespace

EngineOptions::Builder& EngineOptions::Builder::setParserType(std::u16string parserType) {
    m_options.m_parserType = std::move(parserType);
    return *this;
}

EngineOptions::Builder& EngineOptions::Builder::setMode(EvolutionResult mode) {
    m_options.m_mode = mode;
    return *this;
}

EngineOptions::Builder& EngineOptions::Builder::setFamilyEvolutions(std::vector<FamilyEvolution> evolutions) {
    m_options.m_evolutions = std::move(evolutions);
    return *this;
}

EngineOptions EngineOptions::Builder::build() const {
    if (!m_workModel) reportException<msg::CannotCreateWithoutModel>();
    return m_options;
}

namespace pathfinder {

meta::Type LinkedMetamodel::findType(std::string_view qualifiedName) const { return findTypeIn(m_root, qualifiedName); }

meta::Enum LinkedMetamodel::findEnum(std::string_view qualifiedName) const {
    return meta::Enum::cast(findType(qualifiedName));
}

}  // namespace pathfinder

// Any kind other than 2 gives an empty class without a search.
meta::Class ActionParameters::findClass(std::string_view qualifiedName, int kind) const {
    if (kind != 2) return {};
    return meta::Class::cast(m_linked.findType(qualifiedName));
}

EvolutionEngine::EvolutionEngine(Model workModel, const boost::uuids::uuid& uuid)
    : m_workModel(std::move(workModel)), m_uuid(uuid) {}

EvolutionEngine EvolutionEngine::create(const Model& workModel, const boost::uuids::uuid& uuid) {
    if (!workModel) reportException<msg::CannotCreateWithoutModel>();
    return EvolutionEngine(workModel, uuid);
}

// Copies the registry under the lock, so evolve can run without it. Registrations made later are
// not seen until this is called again; clearing first also drops families that have since been
// unregistered.
void EvolutionEngine::initialize() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    m_families.clear();
    for (const auto& [name, entry] : r.families) m_families.emplace(name, Family{entry.first, entry.second});
    m_operations = r.operations;
    m_ready = true;
}

Model EvolutionEngine::evolve(const Model& model, const EngineOptions& options) const {
    if (!m_ready) reportException<msg::EvolutionEngineNotReady>();
    if (options.getMode() != EvolutionResult::NewModel)
        reportException<msg::EvolutionUnsupportedMode>(std::to_string(static_cast<int>(options.getMode())));
    // Check every step before any work, so a refusal leaves nothing half done.
    struct Planned {
        FamilyEvolution step;
        std::vector<std::unique_ptr<OperationNativeImplementation>> operations;
        meta::Package schema;
    };
    std::vector<Planned> plan;
    // Evolutions are planned, and later run, in the order the options give them.
    for (const FamilyEvolution& evolution : options.getFamilyEvolutions()) {
        const auto family = m_families.find(evolution.family);
        if (family == m_families.end())
            reportException<msg::EvolutionUnknownVersion>(evolution.family, evolution.oldVersion);
        for (auto& [step, names] : stepsOf(evolution.family, family->second.schedule, evolution)) {
            // Copies the step instead of moving it, because the error below still reads its
            // versions.
            Planned p{step, {}, family->second.schema};
            for (const std::u16string& name : names) {
                const auto factory = m_operations.find(name);
                if (factory == m_operations.end())
                    reportException<msg::EvolutionUnknownOperation>(step.oldVersion, step.newVersion, name);
                // Every use of an operation gets its own instance, so no state carries over from
                // one step to the next.
                p.operations.push_back(factory->second());
            }
            plan.push_back(std::move(p));
        }
    }
    Model before = model;
    // Copied even when the plan is empty, so a successful call hands back a separate model.
    Model after = copyOf(model);
    try {
        for (const Planned& p : plan) {
            const ActionParameters parameters(p.step, pathfinder::LinkedMetamodel(p.schema));
            // All steps change the same after model, so each one sees the results of those before
            // it. before remains the model passed in, not the state left by the previous step.
            for (const auto& operation : p.operations) operation->postProcess(parameters, before, after);
        }
    } catch (...) {
        // The caller never receives the half-evolved copy, so it is destroyed here before the
        // error goes on.
        after->destroy();
        throw;
    }
    return after;
}

void EvolutionEngine::registerFamily(std::u16string family, FamilySchedule schedule, meta::Package schema) {
    // Read before the schedule is moved into the registry below.
    const std::u16string newest = schedule.versions.empty() ? std::u16string() : schedule.versions.back();
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Registering a family again replaces its earlier entry. The enclosing block releases the
        // lock before the hook is registered.
        r.families[family] = {std::move(schedule), schema};
    }
    io::EvolutionHooks::registerHook(family, newest, [](const Model& parsed, const io::EvolutionRequest& request) {
        EvolutionEngine engine = create(Model::create());
        // Each call of the hook takes a new copy of the registry, so operations registered after
        // the family are found too.
        engine.initialize();
        const EngineOptions options =
            EngineOptions::Builder(engine.m_workModel)
                .setMode(EvolutionResult::NewModel)
                .setFamilyEvolutions({FamilyEvolution{request.family, request.fromVersion, request.toVersion}})
                .build();
        Model evolved = engine.evolve(parsed, options);
        // Reached only if evolve succeeded; when it throws, the parsed model is left as it was.
        parsed->destroy();
        return evolved;
    });
}

// Engines already initialised keep their own copy of the family and can still evolve it.
void EvolutionEngine::unregisterFamily(const std::u16string& family) {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.families.erase(family);
    }
    io::EvolutionHooks::unregisterHook(family);
}

void EvolutionEngine::registerOperation(NativeFactory factory) {
    if (!factory) return;
    // Builds a throwaway instance just to learn the name, and does so before locking, so the
    // factory does not run under the mutex here. A later factory with the same name replaces the
    // earlier one.
    const std::u16string name = factory()->getName();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.operations[name] = std::move(factory);
}

std::unique_ptr<OperationNativeImplementation> EvolutionEngine::createOperation(const std::u16string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.operations.find(name);
    // The factory runs while the lock is held, so it must not call back into the registry. An
    // unknown name gives null rather than an error.
    return it == r.operations.end() ? nullptr : it->second();
}

// Lists the operation names in running order without touching a model. It reads the live registry,
// not an engine's copy, and does not check that the names have factories; a name used by two steps
// appears twice.
std::vector<std::u16string> EvolutionEngine::plannedOperations(const FamilyEvolution& evolution) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto family = r.families.find(evolution.family);
    if (family == r.families.end())
        reportException<msg::EvolutionUnknownVersion>(evolution.family, evolution.oldVersion);
    std::vector<std::u16string> names;
    for (auto& [step, ops] : stepsOf(evolution.family, family->second.first, evolution))
        names.insert(names.end(), ops.begin(), ops.end());
    return names;
}

}  // namespace qe::zero::evolution
