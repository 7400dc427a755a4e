#pragma once
// The seam between the registry and the lifecycle pieces that live in other
// source files: the package part handler (closure scan, handler
// registration), the versioning manager, the model-evolution operations, the
// shipping dictionaries and the recomputation of calculated data. Each
// provider installs itself here from its own file at load time; tests install
// fakes. Only the registry, its listeners, the data-dictionary event handler,
// the versioning manager, the facade and the api read it.

#include <functional>
#include <memory>
#include <string>

#include "krdd/DDConnection.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "velmark/data/Handles.hpp"

namespace velmark::data {
class CalculatedStorageClasses;
}
#include "velmark/export.hpp"

namespace velmark::data::lifecycle {

using ::velmark::data::kDictionaryPartName;

// What the package part handler's source provides. Failures of the host's
// closure queries are thrown as message exceptions; two different
// dictionaries in one closure as "OneDictionaryPerClosure".
class VELMARK_API PackagePartAccess {
public:
    virtual ~PackagePartAccess();
    // The file spec of the closure member that holds the dictionary part;
    // the connection's own file spec when no member holds it.
    virtual std::u16string getPartHolderFileSpec(const krdd::DDConnection& connection) = 0;
    // Whether any member of the connection's closure holds the part.
    virtual bool closureHasPart(const krdd::DDConnection& connection) = 0;
    // False only when both closures hold a dictionary and they differ.
    virtual bool isOneDictionaryPerClosure(const krdd::DDConnection& first, const krdd::DDConnection& second) = 0;
    // A new part handler for the connection's part holder, registered with the connection.
    virtual void registerPartHandler(const krdd::DDConnection& connection) = 0;
};

struct VELMARK_API RegistryCollaborators {
    // Null until the part handler's source installs it; packageParts() refuses then.
    std::shared_ptr<PackagePartAccess> packageParts;
    // Run by every ModelRegistry::getInstance(); nothing while not installed.
    std::function<void()> fetchVersioningManager;
    // Run by each versioning manager before it registers its schedule: puts
    // the model-evolution operations into the evolution engine. Installed by
    // coderdata/evolution/EvolutionOperations.cpp; nothing while not installed.
    std::function<void()> registerEvolutionOperations;
    // Run by the first ModelRegistry::getInstance(); nothing while not installed.
    std::function<void()> loadShippingDictionaries;
    // Run inside the registry's preparing transaction (api::initializeTransients).
    std::function<void(const Container&)> initializeTransients;
    // Run by the change listener while a commit runs that asks for it: brings
    // the container's calculated data in line, as api::updateCalculatedCoderData
    // would, through the listener's keeper of it.
    std::function<void(const Container&, CalculatedStorageClasses&)> updateCalculatedCoderData;
    // The query interface's checksum of the dictionary, which api::getCoderDataCheckSum
    // answers; installed by coderdata/CoderDataCheckSum.cpp.
    std::function<std::string(const Container&, krdiag::util::diagnostics&)> coderDataCheckSum;
};

// The process-wide set, built on first use with the api defaults.
VELMARK_API RegistryCollaborators& registryCollaborators();

// The installed part access; NotAvailableYet while none is installed.
VELMARK_API PackagePartAccess& packageParts();

}  // namespace velmark::data::lifecycle
