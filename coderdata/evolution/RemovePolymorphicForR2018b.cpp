/*
 * Turns each polymorphic storage class of the new model into a plain one. The walk picks the
 * entries; for each, the flag is cleared, the two single-instance implementations are replaced by
 * structured ones if needed, and the settings of the component multi-instance implementation are
 * copied into them. Replacement works on model elements through the meta-model, while the copying
 * works on references by property name. The order matters: references to the implementations may
 * be taken only after the replacement.
 */
#include <boost/any.hpp>

#include "fl/i18n.hpp"
#include "coderdata/evolution/EvolutionOperations.hpp"
#include "coderdata/evolution/EvolutionWalk.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Value.hpp"
#include "velmark/data/Utils.hpp"

namespace velmark::data {

namespace {

namespace meta = qe::zero::meta;
using qe::zero::evolution::pathfinder::LinkedMetamodel;

constexpr char kStorageClass[] = "velmark.data.StorageClass";
constexpr char kStructured[] = "velmark.data.StructuredImplementation";
constexpr int kNewVersionClass = 2;

// Carried from the component multi-instance implementation into both single-instance ones.
constexpr const char* kInstanceSettings[] = {"HeaderFile",        "Scope",          "DataInit",
                                             "DataInstantiation", "DefinitionFile", "IsConst"};
// Kept apart from the settings above because they are copied last, after the placements are
// written.
constexpr const char* kNamingRules[] = {"TypeNamingRule", "InstanceNamingRule"};

// Looked up once per run and shared by all entries. Either may be empty; that is tested only when
// an implementation has to be replaced, so a model that needs no replacement passes without them.
struct Classes {
    meta::Class storageClass;
    meta::Class structured;
};

// The storage class's implementation `slot` replaced by a new structured one.
// Classes the step's meta-model lacks are refused before anything changes.
void replaceByStructured(CoderDataReference& storageClass, const char* slot, const Classes& classes,
                         const qe::zero::Model& model, krdiag::util::diagnostics& diag) {
    if (!classes.storageClass) qe::zero::reportException<::qe0::messages::NoSuchType>(std::string(kStorageClass));
    if (!classes.structured) qe::zero::reportException<::qe0::messages::NoSuchType>(std::string(kStructured));
    // Resolved before the old implementation is destroyed, so an unknown slot name leaves the
    // storage class with the implementation it had.
    const meta::Property property = classes.storageClass->getProperty(fl::i18n::to_ustring(slot));
    if (!property)
        qe::zero::reportException<::qe0::messages::NoSuchProperty>(std::string(slot), std::string(kStorageClass));
    // The slot may be unset: the null reference then gives an empty element and there is nothing
    // to destroy.
    if (const qe::zero::ModelElement old =
            evolution_walk::elementOf(evolution_walk::referenceOf(storageClass, slot, diag)))
        old->destroy();
    // Created in the same model as the storage class, then attached to the slot below. It starts
    // without the old implementation's values; makePlain fills in the settings afterwards.
    const qe::zero::ModelElement fresh = qe::zero::createReflective(classes.structured, model);
    evolution_walk::elementOf(storageClass)
        ->setPropertyValue(property, qe::zero::Value::createElementValue(fresh, classes.structured),
                           qe::zero::ModelElement::Impl::PUBLIC_ACCESS);
}

// Enumerations go by literal name, other values as they are. A copy that the
// target's rules refuse (a definition file for imported data) is reported into
// the diagnostics and the remaining copies still run.
void copySetting(CoderDataReference& from, const char* setting, std::initializer_list<CoderDataReference*> to,
                 const LinkedMetamodel& linked, krdiag::util::diagnostics& diag) {
    // Read once and written to each target, so all targets get the same value even if one write is
    // refused. The target pointers must not be null.
    const boost::any value = getEnumPropertyLiteral(from, setting, linked, diag);
    for (CoderDataReference* target : to) setEnumPropertyByLiteral(*target, setting, value, linked, diag);
}

// The diagnostics are not consulted: every step runs.
void makePlain(CoderDataReference& s, const Classes& classes, const LinkedMetamodel& linked,
               const qe::zero::Model& model, krdiag::util::diagnostics& diag) {
    s.setProperty("IsPolymorphic", false, diag);
    // Only the component single-instance implementation's class decides.
    if (evolution_walk::referenceOf(s, "ComponentSingleInstance", diag).getCoderDataReferenceClass() !=
        "StructuredImplementation") {
        // Both slots are replaced together. If the component one is not structured but the
        // subcomponent one is, the latter is still destroyed and rebuilt; if the component one is
        // structured, neither is touched, whatever the other's class.
        replaceByStructured(s, "ComponentSingleInstance", classes, model, diag);
        replaceByStructured(s, "SubcomponentSingleInstance", classes, model, diag);
    }
    // Fetched after the replacement on purpose: references taken earlier would stand for the
    // destroyed implementations, and the copies below would miss the new ones.
    CoderDataReference m = evolution_walk::referenceOf(s, "ComponentMultiInstance", diag);
    CoderDataReference n = evolution_walk::referenceOf(s, "SubcomponentMultiInstance", diag);
    CoderDataReference a = evolution_walk::referenceOf(s, "ComponentSingleInstance", diag);
    CoderDataReference b = evolution_walk::referenceOf(s, "SubcomponentSingleInstance", diag);
    // Six settings to two targets make twelve writes. The source is the component multi-instance
    // implementation only; the subcomponent one neither gives nor receives settings here and has
    // just its placement changed below.
    for (const char* setting : kInstanceSettings) copySetting(m, setting, {&a, &b}, linked, diag);
    // Placement is set outright instead of copied, since the two kinds differ: single-instance
    // data stands alone, multi-instance data sits in its parent.
    for (auto [target, placement] : {std::pair{&a, "Standalone"}, std::pair{&b, "Standalone"},
                                     std::pair{&m, "InParent"}, std::pair{&n, "InParent"}})
        setEnumPropertyByLiteral(*target, "Placement", std::string(placement), linked, diag);
    for (const char* rule : kNamingRules) copySetting(m, rule, {&a, &b}, linked, diag);
}

}  // namespace

std::u16string RemovePolymorphicForR2018b::getName() const { return u"removePolymorphicStorageClass"; }

void RemovePolymorphicForR2018b::postProcess(const qe::zero::evolution::ActionParameters& parameters, qe::zero::Model&,
                                             qe::zero::Model& after) const {
    const Classes classes{parameters.findClass(kStorageClass, kNewVersionClass),
                          parameters.findClass(kStructured, kNewVersionClass)};
    const LinkedMetamodel& linked = parameters.getLinkedMetamodel();
    // The class test comes first because reading IsPolymorphic from an entry whose class lacks
    // that property throws, which would end the walk with earlier entries already converted.
    evolution_walk::forEachEntry(after, [&](CoderDataReference& entry, krdiag::util::diagnostics& diag) {
        if (entry.getCoderDataReferenceClass() == "StorageClass" &&
            boost::any_cast<bool>(entry.getProperty("IsPolymorphic", diag)))
            makePlain(entry, classes, linked, after, diag);
    });
}

}  // namespace velmark::data
