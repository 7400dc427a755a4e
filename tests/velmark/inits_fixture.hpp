#pragma once
// A dictionary made by hand for the tests of the default contents: a model,
// its container with definitions, templates with all fourteen configurations
// and storage classes with their four implementations, built from the
// generated classes alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"

namespace inits_test {

namespace vd = velmark::data;

inline const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// The eleven data-configuration properties of a template, in schema order.
inline std::vector<qe::zero::meta::Property> dataCategoryProperties() {
    const vd::MetaPackageVelmark_data& s = schema();
    return {s.prop_SoftwareComponentTemplate_Inports,
            s.prop_SoftwareComponentTemplate_Outports,
            s.prop_SoftwareComponentTemplate_Constants,
            s.prop_SoftwareComponentTemplate_InternalData,
            s.prop_SoftwareComponentTemplate_DataTransfers,
            s.prop_SoftwareComponentTemplate_LocalParameters,
            s.prop_SoftwareComponentTemplate_ParameterArguments,
            s.prop_SoftwareComponentTemplate_ModelData,
            s.prop_SoftwareComponentTemplate_SharedLocalDataStores,
            s.prop_SoftwareComponentTemplate_GlobalParameters,
            s.prop_SoftwareComponentTemplate_GlobalDataStores};
}

inline std::string propertyName(const qe::zero::meta::Property& property) { return property->getName8(); }

// The template's configuration held under the property.
inline vd::DataConfiguration configurationOf(const vd::SoftwareComponentTemplate& tmpl,
                                             const qe::zero::meta::Property& property) {
    return qe::zero::handle_cast<vd::DataConfiguration>(tmpl->getPropertyValue(property).getElement());
}

class Dictionary : public ::testing::Test {
protected:
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    vd::C_Definitions definitions = vd::C_Definitions::create(model);

    Dictionary() { container->setCDefinitions(definitions); }

    // A template holding all fourteen configurations, appended to `defs`.
    vd::SoftwareComponentTemplate addTemplate(const vd::C_Definitions& defs) {
        const qe::zero::Model m = defs->getModel();
        const vd::SoftwareComponentTemplate tmpl = vd::SoftwareComponentTemplate::create(m);
        for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
            const vd::DataConfiguration configuration = vd::DataConfiguration::create(m);
            configuration->setCategory(property->getName());
            tmpl->setPropertyValue(property, qe::zero::Value::createElementValue(configuration));
        }
        tmpl->setInitializeTerminate(vd::FunctionConfiguration::create(m));
        tmpl->setExecution(vd::FunctionConfiguration::create(m));
        tmpl->setSharedUtility(vd::FunctionConfiguration::create(m));
        defs->getSoftwareComponentTemplatesMutable().add(tmpl);
        return tmpl;
    }
    vd::SoftwareComponentTemplate addTemplate() { return addTemplate(definitions); }

    // A storage class with four unstructured implementations, appended to `defs`
    // and allowable nowhere. A name is given before it has an owner.
    vd::StorageClass addStorageClass(const vd::C_Definitions& defs, const std::u16string& name = {}) {
        const qe::zero::Model m = defs->getModel();
        const vd::StorageClass sc = vd::StorageClass::create(m);
        if (!name.empty()) sc->setName(name);
        sc->setComponentSingleInstance(vd::UnstructuredImplementation::create(m));
        sc->setComponentMultiInstance(vd::UnstructuredImplementation::create(m));
        sc->setSubcomponentSingleInstance(vd::UnstructuredImplementation::create(m));
        sc->setSubcomponentMultiInstance(vd::UnstructuredImplementation::create(m));
        defs->getStorageClassesMutable().add(sc);
        return sc;
    }
    vd::StorageClass addStorageClass(const std::u16string& name = {}) { return addStorageClass(definitions, name); }

    // The names of the categories of the template whose AllowableStorageClasses
    // (or AllowableMemorySections) hold the entry, in schema order.
    static std::vector<std::string> categoriesHolding(const vd::SoftwareComponentTemplate& tmpl,
                                                      const qe::zero::ModelElement& entry) {
        std::vector<std::string> names;
        for (const qe::zero::meta::Property& property : dataCategoryProperties()) {
            const vd::DataConfiguration configuration = configurationOf(tmpl, property);
            if (configuration->getAllowableStorageClasses().contains(entry) ||
                configuration->getAllowableMemorySections().contains(entry))
                names.push_back(propertyName(property));
        }
        return names;
    }
};

}  // namespace inits_test
