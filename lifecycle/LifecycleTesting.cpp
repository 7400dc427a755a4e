/*
 * Passes each test entry point on to the lifecycle's internal functions or to the process's
 * versioning manager, and adds no behaviour of its own. Tests thereby run the same code as the
 * registry and the api.
 */
#include "velmark/testing/LifecycleTesting.hpp"

#include "lifecycle/DataModelVersioningManager.hpp"
#include "lifecycle/KrddVelmarkPartHandler.hpp"

namespace velmark::testing {

std::shared_ptr<krdd::KrDDCustomPart> dictionaryPartHandler(const std::u16string& fileSpec) {
    // The handler carries only the file spec; it looks for the dictionary when one of its slots is
    // called.
    return std::make_shared<data::KrddVelmarkPartHandler>(fileSpec);
}

void loadDictionaryPart(const krdd::DDConnection& connection) { data::lifecycle::loadDictionaryPart(connection); }

void saveDictionaryPart(const krdd::DDConnection& connection) { data::lifecycle::saveDictionaryPart(connection); }

std::vector<std::u16string> furtherPartHolders(const krdd::DDConnection& connection) {
    return data::lifecycle::getFurtherPartHolders(connection);
}

qe::zero::Model applyDevolution(const std::u16string& xml, const std::u16string& parserType,
                                const std::u16string& targetVersion) {
    // The first call makes the manager, which registers the schema's family with the engine as a
    // side effect.
    return data::VelmarkManagerFactory::getVelmarkDataModelVersioningManager()->applyDevolution(xml, parserType,
                                                                                                targetVersion);
}

bool isA(const qe::zero::meta::Class& cls, const std::u16string& qualifiedName) {
    return data::VelmarkManagerFactory::getVelmarkDataModelVersioningManager()->isA(cls, qualifiedName);
}

}  // namespace velmark::testing
