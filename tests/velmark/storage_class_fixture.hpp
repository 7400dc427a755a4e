#pragma once
// Storage classes of an initialised in-memory dictionary, made by the entry
// factory (four unstructured implementations with their defaults), and a
// snapshot of everything a storage-class rule may change, to prove that a
// refused operation leaves the storage class as it was.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "qe0/Model.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/GroupImplementation.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "MessageExpectations.hpp"

namespace storage_class_test {

namespace vd = velmark::data;

inline const char* const kData = "CorvennaCoderApp:data";

// The four slots in the order the storage class reads and writes them.
enum Slot { CSI, SSI, CMI, SMI };
inline constexpr std::array<Slot, 4> kSlots{CSI, SSI, CMI, SMI};
inline const char* slotName(Slot slot) {
    static const char* const names[] = {"ComponentSingleInstance", "SubcomponentSingleInstance",
                                        "ComponentMultiInstance", "SubcomponentMultiInstance"};
    return names[slot];
}

inline vd::GroupImplementation slotOf(const vd::StorageClass& sc, Slot slot) {
    switch (slot) {
        case CSI: return sc->getComponentSingleInstance();
        case SSI: return sc->getSubcomponentSingleInstance();
        case CMI: return sc->getComponentMultiInstance();
        default: return sc->getSubcomponentMultiInstance();
    }
}

inline void setSlot(const vd::StorageClass& sc, Slot slot, const vd::GroupImplementation& implementation) {
    switch (slot) {
        case CSI: sc->setComponentSingleInstance(implementation); break;
        case SSI: sc->setSubcomponentSingleInstance(implementation); break;
        case CMI: sc->setComponentMultiInstance(implementation); break;
        default: sc->setSubcomponentMultiInstance(implementation); break;
    }
}

// The eight group properties of one implementation, its identity and kind.
struct ImplementationState {
    vd::GroupImplementation element;
    bool structured = false;
    std::u16string headerFile, definitionFile, qualifier;
    bool isConst = false, isVolatile = false;
    vd::ScopeEnum scope{};
    vd::DataInitEnum dataInit{};
    vd::DataInstantiationEnum dataInstantiation{};
    vd::PlacementEnum placement{};
    std::u16string typeNamingRule, instanceNamingRule;
    bool operator==(const ImplementationState&) const = default;
};

inline ImplementationState stateOf(const vd::GroupImplementation& g) {
    ImplementationState s;
    s.element = g;
    if (!g) return s;
    s.headerFile = g->getHeaderFile();
    s.definitionFile = g->getDefinitionFile();
    s.qualifier = g->getQualifier();
    s.isConst = g->getIsConst();
    s.isVolatile = g->getIsVolatile();
    s.scope = g->getScope();
    s.dataInit = g->getDataInit();
    s.dataInstantiation = g->getDataInstantiation();
    if (const auto structured = qe::zero::handle_cast<vd::StructuredImplementation>(g)) {
        s.structured = true;
        s.placement = structured->getPlacement();
        s.typeNamingRule = structured->getTypeNamingRule();
        s.instanceNamingRule = structured->getInstanceNamingRule();
    }
    return s;
}

// Everything the storage-class rules write: the implementations, the access
// method with its stored values and contexts, the stored flags, the
// categories of the default template that hold the storage class.
struct StorageClassState {
    std::array<ImplementationState, 4> implementations;
    vd::AccessMethod accessMethod;
    bool isMacro = false;
    vd::AccessModeEnum accessMode{};
    std::u16string getRule, setRule;
    vd::DataAccessTypeEnum dataAccessType{};
    bool preserveDimensions = false, isPolymorphic = false;
    std::u16string name, description;
    std::vector<std::string> categories;
    std::size_t propInfoCount = 0;
    bool operator==(const StorageClassState&) const = default;
};

inline std::vector<std::string> categoriesHolding(const vd::StorageClass& sc) {
    std::vector<std::string> names;
    const vd::C_Definitions owner = sc->getOwner();
    if (!owner || !owner->hasSoftwareComponentTemplates()) return names;
    const vd::SoftwareComponentTemplate tmpl = owner->getSoftwareComponentTemplates().front();
    for (const std::string& category : vd::getAllCategoryNames()) {
        const vd::DataConfiguration configuration = vd::getCategoryConfiguration(tmpl, category);
        if (configuration && configuration->getAllowableStorageClasses().contains(sc)) names.push_back(category);
    }
    return names;
}

inline StorageClassState stateOf(const vd::StorageClass& sc) {
    StorageClassState s;
    for (Slot slot : kSlots) s.implementations[slot] = stateOf(slotOf(sc, slot));
    s.accessMethod = sc->getAccessMethod();
    if (s.accessMethod) {
        s.isMacro = s.accessMethod->getIsMacro();
        s.accessMode = s.accessMethod->getAccessMode();
        if (const vd::AccessMethodContext get = s.accessMethod->getGet()) s.getRule = get->getNamingRule();
        if (const vd::AccessMethodContext set = s.accessMethod->getSet()) s.setRule = set->getNamingRule();
    }
    s.dataAccessType = sc->getDataAccessType();
    s.preserveDimensions = sc->getPreserveDimensions();
    s.isPolymorphic = sc->getIsPolymorphic();
    s.name = sc->getName();
    s.description = sc->getDescription();
    s.categories = categoriesHolding(sc);
    s.propInfoCount = sc->getPropInfo().size();
    return s;
}

// Runs `action`, expects the refusal catalog:key (arguments), and that the
// storage class is exactly as before.
inline void expectRefusedUnchanged(const vd::StorageClass& sc, const std::function<void()>& action,
                                   const std::string& key, const std::vector<std::u16string>& arguments = {},
                                   const std::string& catalog = kData) {
    const StorageClassState before = stateOf(sc);
    velmark_test::expectMessage(action, catalog, key, arguments);
    EXPECT_TRUE(stateOf(sc) == before) << "the refused operation changed the storage class";
}

// Non-direct access may keep the Exported scope while this is on.
inline krfeature::ScopedFeatureValue exportedDataAccess(bool on) {
    return krfeature::ScopedFeatureValue(*KRFEAT_SupportExportedDataAccess, on ? 1 : 0);
}

// An initialised dictionary with the storage class "SC" made by the entry factory.
class StorageClassTest : public ::testing::Test {
protected:
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    vd::StorageClass sc;

    StorageClassTest() {
        container->init();
        sc = make(u"SC");
    }

    vd::C_Definitions defs() const { return container->getCDefinitions(); }
    vd::StorageClass make(const std::u16string& name) const {
        return qe::zero::handle_cast<vd::StorageClass>(defs()->create(u"StorageClass", name));
    }
    vd::GroupImplementation slot(Slot s) const { return slotOf(sc, s); }
    // Sets the scope on each implementation directly, past the storage class's rules.
    void setScopeOfEach(vd::ScopeEnum scope) const {
        for (Slot s : kSlots) slot(s)->setScope(scope);
    }
};

// A storage class whose implementations a test replaces by structured ones.
class PackagingTest : public StorageClassTest {
protected:
    // Puts a new structured implementation with that placement into the slot.
    vd::StructuredImplementation structure(Slot s, vd::PlacementEnum placement) {
        const vd::StructuredImplementation implementation = vd::StructuredImplementation::create(model);
        implementation->setPlacement(placement);
        setSlot(sc, s, implementation);
        return implementation;
    }
    void structureMultiInstance(vd::PlacementEnum placement = vd::PlacementEnum::InParent) {
        structure(CMI, placement);
        structure(SMI, placement);
    }
    static void expectInvalid(const std::function<void()>& read, const char16_t* property) {
        velmark_test::expectMessage(read, kData, "InvalidStorageClassConfiguration", {u"SC", property});
    }
};

}  // namespace storage_class_test
