#include "velmark/data/SoftwareComponentTemplate.hpp"

#include <utility>

#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/ElementSupport.hpp"

// The hand-written half of SoftwareComponentTemplate: its rules, derived properties and model operations.
// A body whose behaviour a later change of the library supplies refuses with
// NotAvailableYet; an about-to-set rule that is still to come accepts every value.

namespace velmark::data {

std::string SoftwareComponentTemplate::Impl::getSection() const { return "Coder_Data.SoftwareComponentTemplates"; }

bool SoftwareComponentTemplate::Impl::isEqual(const ::velmark::data::SoftwareComponentTemplate& other) const {
    notAvailableYet("SoftwareComponentTemplate::Impl::isEqual");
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
