/*
 * Turns the current dictionary's XML into a model of an older data-model version, and tells the
 * evolution engine how the schema's versions follow each other. One manager per process is made by
 * the factory; its constructor registers the version list and the downgrade operations.
 * applyDevolution then parses the XML, converts what the target release cannot take while the
 * model still has the current schema, and lets the engine carry it to the target. The registry
 * fetches the manager before it loads a dictionary, so the schedule is in place by then.
 */
#include "lifecycle/DataModelVersioningManager.hpp"

#include <stdexcept>

#include "kru/CorvennaRelease.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace velmark::data {

namespace evo = qe::zero::evolution;

namespace {

// The registry's first use creates the versioning manager, which registers the
// schema's family with the evolution engine, so older dictionaries upgrade on load.
[[maybe_unused]] const bool kInstalled = [] {
    // The registry calls this on each getInstance. Only the first call does work, since the
    // factory makes the manager once; the returned handle is not needed there.
    lifecycle::registryCollaborators().fetchVersioningManager = [] {
        static_cast<void>(VelmarkManagerFactory::getVelmarkDataModelVersioningManager());
    };
    return true;
}();

// Which downgrade step runs which operation; upgrades run none.
struct StepRow {
    const char16_t* from;
    const char16_t* to;
    std::vector<std::u16string> operations;
};
// Each row is one step from a version to the next older one listed. By this table, going from
// R2019b to R2018b takes removeShippedStorageClasses in the first step, then reduceToSinglePackage
// and removePolymorphicStorageClass in the second. A step without a row has no operation.
const std::vector<StepRow>& stepTable() {
    static const std::vector<StepRow> rows = {
        {u"R2021b", u"R2021a", {u"explicitDynamicForR2021a"}},
        {u"R2019b", u"R2019a", {u"removeShippedStorageClasses"}},
        {u"R2019a", u"R2018b", {u"reduceToSinglePackage", u"removePolymorphicStorageClass"}},
        {u"R2018b", u"R2018a", {u"removeConstraints"}},
    };
    return rows;
}

// The pair holds the version first and the family second; both constructors unpack it in that
// order.
std::pair<std::u16string, std::u16string> familyOf(const qe::zero::meta::Package& schema) {
    return qe::zero::meta::MetaRegistry::parseUri(schema->getUri());
}

}  // namespace

DataModelVersioningManager::DataModelVersioningManager(const qe::zero::meta::Package& schema,
                                                       const std::vector<DataModelVersionSpecification>& versions) {
    // When two specifications name the same version, the later one in the list wins.
    for (const DataModelVersionSpecification& spec : versions) m_versions.insert_or_assign(spec.getVersion(), spec);
    std::tie(m_version, m_family) = familyOf(schema);
    // Must come after the family is set, because the schedule is registered under it.
    registerSchedule(schema);
}

DataModelVersioningManager::DataModelVersioningManager(const qe::zero::meta::Package& schema,
                                                       std::map<std::u16string, DataModelVersionSpecification> versions)
    : m_versions(std::move(versions)) {
    std::tie(m_version, m_family) = familyOf(schema);
    registerSchedule(schema);
}

// Needs m_versions and m_family filled in. It runs once for each manager constructed.
void DataModelVersioningManager::registerSchedule(const qe::zero::meta::Package& schema) const {
    // The hook makes the operations known to the engine before a schedule names them. It may be
    // empty, and then the schedule is registered without it.
    if (const auto& registerOperations = lifecycle::registryCollaborators().registerEvolutionOperations)
        registerOperations();
    evo::FamilySchedule schedule;
    // Version strings sort in release order, so the map gives them oldest first.
    for (const auto& [version, spec] : m_versions) schedule.versions.push_back(version);
    for (const StepRow& row : stepTable()) schedule.stepOperations[{row.from, row.to}] = row.operations;
    evo::EvolutionEngine::registerFamily(m_family, std::move(schedule), schema);
}

// Both at() calls serve only as checks that throw for an unknown version. The XML must be of the
// manager's own version, because the engine is told m_version as the starting point whatever the
// text says.
qe::zero::Model DataModelVersioningManager::applyDevolution(const std::u16string& xml, const std::u16string& parserType,
                                                            const std::u16string& targetVersion) {
    (void)m_versions.at(targetVersion);
    (void)m_versions.at(m_version);

    qe::zero::io::XmlParser parser;
    // With evolution left on, the parser could change the model's version on load, and the
    // conversions and the engine below would no longer start from what the XML holds.
    parser.getCustomizer().setEvolveIfNeeded(false);
    parser.parseString(xml);
    qe::zero::Model parsed = parser.getResultingModel();
    const Container container = XMLSerializationHelper::getContainerFromModel(parsed);

    // The conversions compare releases, not version strings. A target release of R2021a is before
    // R2021b only, so just the pointer access is converted; for R2020a all three conditions on the
    // release hold.
    const kru::CorvennaRelease target =
        kru::CorvennaRelease::fromString(VelmarkVersions::getInstance()->getTargetReleaseVersion(targetVersion));
    // A part without a container skips the conversions, but the engine still runs on the parsed
    // model.
    if (container) {
        const C_Definitions definitions = container->getCDefinitions();
        if (definitions && target < kru::CorvennaRelease(2021, kru::ReleaseLetter::b))
            definitions->convertDataAccessFromPointerToDirect();
        if (definitions && target < kru::CorvennaRelease(2021, kru::ReleaseLetter::a))
            definitions->convertDataInitFromAutoToDynamic();
        // Without records there is nothing to replace.
        if (target < kru::CorvennaRelease(2020, kru::ReleaseLetter::b) && !container->getReferencedContainers().empty())
            container->replaceReferencedContainers();
    }

    // The engine is created on a work model of its own, apart from the parsed model and from the
    // result.
    const qe::zero::Model workModel = qe::zero::Model::create();
    evo::EvolutionEngine engine = evo::EvolutionEngine::create(workModel);
    engine.initialize();
    const evo::EngineOptions options =
        evo::EngineOptions::Builder(workModel)
            .setParserType(parserType)
            .setMode(evo::EvolutionResult::NewModel)
            .setFamilyEvolutions({evo::FamilyEvolution{m_family, m_version, targetVersion}})
            .build();
    // NewModel mode gives the result as a model of its own, so the parsed one is needed only until
    // evolve returns and is destroyed right after.
    qe::zero::Model result = engine.evolve(parsed, options);
    parsed->destroy();
    return result;
}

// Starts with the class itself and climbs until there is no superclass. An empty class gives
// false.
bool DataModelVersioningManager::isA(const qe::zero::meta::Class& cls, const std::u16string& qualifiedName) const {
    for (qe::zero::meta::Class c = cls; c; c = c->getSuperclass())
        if (c->getQualifiedName16() == qualifiedName) return true;
    return false;
}

std::shared_ptr<DataModelVersioningManager> DataModelVersioningManager::getVelmarkDataModelVersioningManager() {
    return VelmarkManagerFactory::getVelmarkDataModelVersioningManager();
}

// If init throws, call_once leaves the flag unset and the next caller tries again.
std::once_flag VelmarkManagerFactory::initialized;
std::shared_ptr<DataModelVersioningManager> VelmarkManagerFactory::m_VelmarkVersioningManager;

std::shared_ptr<DataModelVersioningManager> VelmarkManagerFactory::getVelmarkDataModelVersioningManager() {
    std::call_once(initialized, &VelmarkManagerFactory::init);
    return m_VelmarkVersioningManager;
}

// Building the manager also registers the family with the engine, so fetching it has an effect
// even when the result is dropped.
void VelmarkManagerFactory::init() {
    m_VelmarkVersioningManager =
        std::make_shared<DataModelVersioningManager>(MetaPackageVelmark_data::getInstance().pkg_root,
                                                     VelmarkVersions::getInstance()->getVelmarkVersionSpecifications());
}

}  // namespace velmark::data
