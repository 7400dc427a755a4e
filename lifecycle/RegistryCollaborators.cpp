/*
 * Holds the process-wide set of replaceable lifecycle hooks and gives checked access to the part
 * handler in it. As a function-local static, the set is ready for whichever source file installs
 * its provider first at load time.
 */
#include "lifecycle/RegistryCollaborators.hpp"

#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/api.hpp"

namespace velmark::data::lifecycle {

PackagePartAccess::~PackagePartAccess() = default;

RegistryCollaborators& registryCollaborators() {
    // The values are matched to the struct's fields by position, so a field added or moved there
    // must be added or moved here too.
    static RegistryCollaborators collaborators{
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        [](const Container& c) { api::initializeTransients(c); },
        [](const Container&, CalculatedStorageClasses& calculated) { calculated.update(); },
        nullptr,
    };
    return collaborators;
}

PackagePartAccess& packageParts() {
    const std::shared_ptr<PackagePartAccess>& parts = registryCollaborators().packageParts;
    if (!parts) notAvailableYet("the package part handler");
    return *parts;
}

}  // namespace velmark::data::lifecycle
