#pragma once
// Dictionaries and step parameters for the tests of the model-evolution operations.

#include <memory>
#include <stdexcept>
#include <string>

#include "LifecycleTestSupport.hpp"
#include "fl/i18n.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/evolution/EvolutionEngine.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StorageClass.hpp"

namespace evolution_test {

namespace vd = velmark::data;
using lifecycle_test::Dictionary;

inline qe::zero::evolution::pathfinder::LinkedMetamodel currentSchema() {
    return qe::zero::evolution::pathfinder::LinkedMetamodel(vd::MetaPackageVelmark_data::getInstance().pkg_root);
}

// The parameters of a step into the current schema version, whose meta-model
// gives the enumerations and classes.
inline qe::zero::evolution::ActionParameters currentStep() {
    return qe::zero::evolution::ActionParameters({}, currentSchema());
}

// The model-evolution operation of that name, as the versioning manager has
// the engine make it.
inline std::unique_ptr<qe::zero::evolution::OperationNativeImplementation> operation(const std::u16string& name) {
    vd::lifecycle::registryCollaborators().registerEvolutionOperations();
    std::unique_ptr<qe::zero::evolution::OperationNativeImplementation> op =
        qe::zero::evolution::EvolutionEngine::createOperation(name);
    if (!op) throw std::logic_error("no model-evolution operation " + fl::i18n::to_string(name));
    return op;
}

// A storage class made by the dictionary's entry factory.
inline vd::StorageClass storageClass(Dictionary& d, const std::u16string& name) {
    return qe::zero::handle_cast<vd::StorageClass>(d.definitions->create(u"StorageClass", name));
}

// A legacy storage class of that package held by the definitions.
inline vd::LegacyStorageClass legacyStorageClass(Dictionary& d, const std::u16string& package) {
    qe::zero::Transaction t = d.model->beginTransaction(true);
    const vd::LegacyStorageClass legacy = vd::LegacyStorageClass::create(d.model);
    d.definitions->getStorageClassesMutable().add(legacy);
    legacy->setName(u"L");
    legacy->setPackage(package);
    t.commit();
    return legacy;
}

}  // namespace evolution_test
