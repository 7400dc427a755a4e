#include "velmark/data/SoftwareComponentTemplate.hpp"

#include <cstddef>
#include <utility>

#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/EntryEquality.hpp"
#include "velmark/data/FunctionConfiguration.hpp"

// The hand-written half of SoftwareComponentTemplate: its rules, derived properties and model operations.

namespace velmark::data {

std::string SoftwareComponentTemplate::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

namespace {

// Pairs of one kind in order, up to the first unequal one; a missing
// configuration equals only a missing one.
template <class C, std::size_t N>
bool sameConfigurations(const SoftwareComponentTemplate::Impl& self, const SoftwareComponentTemplate& other,
                        C (SoftwareComponentTemplate::Impl::*const (&getters)[N])() const) {
    for (const auto getter : getters)
        if (!isEqualOrBothMissing((self.*getter)(), (other.impl()->*getter)())) return false;
    return true;
}

}  // namespace

// Nine of the eleven data configurations take part (not GlobalParameters and
// GlobalDataStores), then the three function configurations, whatever the data
// found; names, isBuiltin and owners do not. An empty handle equals no template.
bool SoftwareComponentTemplate::Impl::isEqual(const ::velmark::data::SoftwareComponentTemplate& other) const {
    if (!other) return false;
    static constexpr DataConfiguration (Impl::*const kData[])() const = {
        &Impl::getInports,
        &Impl::getOutports,
        &Impl::getConstants,
        &Impl::getInternalData,
        &Impl::getDataTransfers,
        &Impl::getLocalParameters,
        &Impl::getParameterArguments,
        &Impl::getModelData,
        &Impl::getSharedLocalDataStores,
    };
    static constexpr FunctionConfiguration (Impl::*const kFunctions[])()
        const = {&Impl::getInitializeTerminate, &Impl::getExecution, &Impl::getSharedUtility};
    const bool data = sameConfigurations(*this, other, kData);
    const bool functions = sameConfigurations(*this, other, kFunctions);
    return data && functions;
}

// Each configuration recomputes in a transaction of its own; the first failure
// ends the loop, leaving the later configurations as they were.
void SoftwareComponentTemplate::Impl::updateCalculatedCoderData() {
    const std::pair<DataConfiguration (Impl::*)() const, const char16_t*> categories[] = {
        {&Impl::getInports, u"Inports"},
        {&Impl::getOutports, u"Outports"},
        {&Impl::getConstants, u"Constants"},
        {&Impl::getInternalData, u"InternalData"},
        {&Impl::getDataTransfers, u"DataTransfers"},
        {&Impl::getLocalParameters, u"LocalParameters"},
        {&Impl::getParameterArguments, u"ParameterArguments"},
        {&Impl::getModelData, u"ModelData"},
        {&Impl::getSharedLocalDataStores, u"SharedLocalDataStores"},
        {&Impl::getGlobalParameters, u"GlobalParameters"},
        {&Impl::getGlobalDataStores, u"GlobalDataStores"},
    };
    for (const auto& [getter, category] : categories) {
        // A template that lost a configuration has nothing to recompute there.
        if (const DataConfiguration configuration = (this->*getter)()) {
            configuration->updateCalculatedStorageClasses(category);
        }
    }
}

}  // namespace velmark::data
