/*
 * Answers the facade's calls through the model registry and the data api, keeping no state of its
 * own. getContainer works by file spec, to which a connection is reduced first, and turns most
 * failures to open into a null container that the caller must test for. isDictionaryEmpty calls
 * the api directly instead, so a failure to open reaches its caller.
 */
#include "lifecycle/VelmarkQE0Mgr.hpp"

#include "fl/except.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/api.hpp"

namespace velmark {

using data::Container;
using data::ModelRegistry;

namespace {

ModelRegistry& registry() { return *ModelRegistry::getInstance(); }

// The dictionary of a file spec, or a null container when it cannot be
// opened; only "OneDictionaryPerClosure" passes.
Container dictionaryForFileSpec(const std::u16string& fileSpec) {
    // Only message exceptions become a null container; an exception of another type is not caught
    // here and reaches the caller.
    try {
        return data::api::getDictionary(fileSpec);
    } catch (const foundation::core::except::IMsgIDException& e) {
        if (e.getMessageId().key == "OneDictionaryPerClosure") throw;
        return Container();
    }
}

}  // namespace

VelmarkQE0Mgr::~VelmarkQE0Mgr() = default;

void VelmarkQE0Mgr::getContainer(const std::u16string& fileSpec, data::ConnectionOrContainer& out) {
    // Called for its effect alone: the registry's instance is fetched before any dictionary is
    // opened. It stands outside the try block above, so what it throws passes on.
    registry();
    out = dictionaryForFileSpec(fileSpec);
}

void VelmarkQE0Mgr::getContainer(const krdd::DDConnection& connection, data::ConnectionOrContainer& out) {
    getContainer(connection.filespec(), out);
}

bool VelmarkQE0Mgr::isDictionaryEmpty(data::ConnectionOrContainer& dictionary) {
    ModelRegistry& r = registry();
    Container container;
    if (const auto* connection = boost::get<krdd::DDConnection>(&dictionary)) {
        // A connection with no model yet is first asked whether its closure holds a dictionary
        // part. If none does, the answer is true and nothing is opened; otherwise the question
        // itself opens the dictionary.
        if (!r.hasModelInstance(*connection)) {
            if (!data::lifecycle::packageParts().closureHasPart(*connection)) return true;
            // Opened, the dictionary answers as it will on every later call.
            container = data::api::getDictionary(connection->filespec());
        } else {
            container = r.getContainer(*connection);
        }
    } else {
        // The variant holds no connection here, so it must hold a container.
        container = boost::get<Container>(dictionary);
    }
    // A null container counts as empty, and the test must come first because isEmpty() is called
    // through the handle.
    return !container || container->isEmpty();
}

// This and the calls below only forward: each fetches the registry anew, and what the registry
// throws passes to the caller.
void VelmarkQE0Mgr::unregisterListener(const std::u16string& id, const std::string& name) {
    registry().unregisterListener(id, name);
}

void VelmarkQE0Mgr::unregisterListener(const krdd::DDConnection& connection, const std::string& name) {
    registry().unregisterListener(connection, name);
}

void VelmarkQE0Mgr::registerListener(const std::u16string& id, std::shared_ptr<qe::zero::Listener> listener,
                                     const std::string& name) {
    registry().registerListener(id, std::move(listener), name);
}

void VelmarkQE0Mgr::registerListener(const krdd::DDConnection& connection, std::shared_ptr<qe::zero::Listener> listener,
                                     const std::string& name) {
    registry().registerListener(connection, std::move(listener), name);
}

void VelmarkQE0Mgr::deleteModelInstance(const std::u16string& id) { registry().deleteModelInstance(id); }

void VelmarkQE0Mgr::deleteModelInstance(const krdd::DDConnection& connection) {
    registry().deleteModelInstance(connection);
}

void VelmarkQE0Mgr::addHandler(data::VelmarkEventHandler* handler) { registry().addHandler(handler); }

void VelmarkQE0Mgr::removeHandler(data::VelmarkEventHandler* handler) { registry().removeHandler(handler); }

}  // namespace velmark
