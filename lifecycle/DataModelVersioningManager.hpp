#pragma once
// Devolution: the current dictionary's XML made a model of an older
// data-model version, for an export to an older release. Everything is done
// on a private copy; the open dictionary is never touched.
//
// The five model-evolution operations run after the engine's steps (which
// step runs which is documented in "qe0/evolution/EvolutionEngine.hpp"; the
// schedule is registered by the manager's constructor). They read entries
// through the query interface, which defines them and registers them with the
// engine when the manager asks (coderdata/evolution/EvolutionOperations.hpp).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/data/VelmarkVersions.hpp"

namespace velmark::data {

class DataModelVersioningManager {
public:
    // Family and version from the package's namespace URI (MetaRegistry::parseUri).
    DataModelVersioningManager(const qe::zero::meta::Package& schema,
                               const std::vector<DataModelVersionSpecification>& versions);
    DataModelVersioningManager(const qe::zero::meta::Package& schema,
                               std::map<std::u16string, DataModelVersionSpecification> versions);
    virtual ~DataModelVersioningManager() = default;

    // A new model of `targetVersion` made from the XML: parsed without
    // upgrade, converted for the target release (Pointer to Direct before
    // R2021b, Auto to Dynamic before R2021a, referenced containers replaced
    // before R2020b), then carried by the engine from the own version to the
    // target. An unknown target (or own) version throws std::out_of_range
    // before anything is parsed; other failures pass unchanged.
    virtual qe::zero::Model applyDevolution(const std::u16string& xml, const std::u16string& parserType,
                                            const std::u16string& targetVersion);

    // True when the class or one of its superclasses has exactly that qualified name.
    bool isA(const qe::zero::meta::Class& cls, const std::u16string& qualifiedName) const;

    const std::u16string& getFamily() const noexcept { return m_family; }
    const std::u16string& getVersion() const noexcept { return m_version; }

    static std::shared_ptr<DataModelVersioningManager> getVelmarkDataModelVersioningManager();

private:
    void registerSchedule(const qe::zero::meta::Package& schema) const;

    std::u16string m_family;
    std::u16string m_version;
    std::map<std::u16string, DataModelVersionSpecification> m_versions;
};

class VelmarkManagerFactory {
public:
    static std::shared_ptr<DataModelVersioningManager> getVelmarkDataModelVersioningManager();

private:
    static void init();
    static std::once_flag initialized;
    static std::shared_ptr<DataModelVersioningManager> m_VelmarkVersioningManager;
};

}  // namespace velmark::data
