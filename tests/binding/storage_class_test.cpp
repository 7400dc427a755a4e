// Storage classes through the class system: the 41 properties and their rules,
// refusals that leave the dictionary as it was, the createInto methods, the
// instance-specificity records, copies and comparisons.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "storage_class_binding_fixture.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"

namespace binding_test {
namespace {

namespace sct = storage_class_test;
using StorageClassProperties = StorageClassBindingTest;
using StorageClassRefusals = StorageClassBindingTest;
using StorageClassCreateInto = StorageClassBindingTest;
using StorageClassMethods = StorageClassBindingTest;

using Slots = std::vector<sct::Slot>;

// The cast gives an empty handle for an implementation of another kind, so one such slot makes the
// answer false. An empty slot list answers true.
bool allStructured(const vd::StorageClass& s, const Slots& slots) {
    for (sct::Slot slot : slots)
        if (!qe::zero::handle_cast<vd::StructuredImplementation>(sct::slotOf(s, slot))) return false;
    return true;
}

// The check is a template parameter, so callers can pass any lambda that takes an implementation.
// The loop stops at the first slot that fails.
template <class Check>
bool onEach(const vd::StorageClass& s, const Slots& slots, Check check) {
    for (sct::Slot slot : slots)
        if (!check(sct::slotOf(s, slot))) return false;
    return true;
}

// The rule is a pointer to a const member of the implementation class, so one helper serves both
// the type and the instance naming rule. An implementation that is not structured gives the marker
// text, which equals none of the expected rules, so the comparison fails and no empty handle is
// followed.
std::u16string structuredRule(const vd::GroupImplementation& g,
                              std::u16string (vd::StructuredImplementation::Impl::*rule)() const) {
    const auto s = qe::zero::handle_cast<vd::StructuredImplementation>(g);
    return s ? ((*s.impl()).*rule)() : u"<unstructured>";
}

using Rule = std::u16string (vd::StructuredImplementation::Impl::*)() const;

// The naming rule reads `text` on each of the slots.
std::function<bool(const vd::StorageClass&)> ruleIs(Slots slots, Rule rule, std::u16string text) {
    // Copies the slots, the rule and the text, because these parameters end when ruleIs returns
    // while the result lives on in the table of cases. The inner lambda may use references, as it
    // is finished before the call returns.
    return [=](const vd::StorageClass& s) {
        return onEach(s, slots, [&](const vd::GroupImplementation& g) { return structuredRule(g, rule) == text; });
    };
}

// Lets a case ask for one category, for example that Inports is gone after AccessibleBySignals was
// set to false, whatever else the list contains.
bool holds(const vd::StorageClass& s, const std::string& category) {
    const std::vector<std::string> names = sct::categoriesHolding(s);
    return std::find(names.begin(), names.end(), category) != names.end();
}

// Each writable property: what a write through the class system reads back,
// and the data-model state that shows it reached its own operation.
TEST_F(StorageClassProperties, AWriteReadsBackAndReachesItsOperation) {
    using G = vd::GroupImplementation;
    // A plain property is expected on all four slots. The SingleInstance ones are checked on CSI
    // and SSI, the MultiInstance ones on CMI and SMI.
    const Slots all{sct::CSI, sct::SSI, sct::CMI, sct::SMI}, single{sct::CSI, sct::SSI}, multi{sct::CMI, sct::SMI};
    using SI = vd::StructuredImplementation::Impl;
    const zy::ArrayPtr section = call("create", {defs.get(), zy::utf8("MemorySection").get(), zy::utf8("M").get()});
    const zy::ArrayPtr method = env.construct("velmark.data.AccessMethod", {model.get()});
    // Four separate objects, one for each implementation property, so a write that landed in a
    // neighbouring slot would be noticed by identity.
    const zy::ArrayPtr implementations[] = {env.construct("velmark.data.StructuredImplementation", {model.get()}),
                                            env.construct("velmark.data.StructuredImplementation", {model.get()}),
                                            env.construct("velmark.data.StructuredImplementation", {model.get()}),
                                            env.construct("velmark.data.StructuredImplementation", {model.get()})};
    const auto implementationAt = [&](int i) {
        return qe::zero::ji::extract<vd::GroupImplementation>(*implementations[i]);
    };
    const std::function<void()> none = [] {};
    // The naming rules of structures need a structured storage type first: on an unstructured
    // class, writing StructureTypeName is refused with InvalidPropertyName, as the refusal test
    // below shows.
    const std::function<void()> structuredType = [&] { set("StorageType", zy::text(u"Structured")); };
    // Structures the single-instance slots and leaves the others as they are, which is enough for
    // the single-instance naming rules.
    const std::function<void()> structuredSingle = [&] { set("SingleInstanceStorageType", zy::text(u"Structured")); };
    // The access properties work on an access method, and the checks follow getAccessMethod()
    // without testing it, so it has to exist before the write.
    const std::function<void()> function = [&] { functionAccess(); };
    const struct {
        const char* property;
        // Runs on the new storage class of its own case. The lambdas reach sc through the fixture
        // at the time of the call, so they act on the object made last.
        std::function<void()> prepare;
        // Built once with the table, before the first storage class of the loop exists, so a value
        // cannot depend on what its prepare step does.
        zy::ArrayPtr value;
        // Asks the data model and not the class system. A property that stored and returned its
        // value without passing it on would read back correctly and still fail here.
        std::function<bool(const vd::StorageClass&)> reached;
    } cases[] = {
        {"MemorySection", none, objectOf(qe::zero::ji::extract<vd::MemorySection>(*section)),
         [&](auto& s) { return s->getMemorySection() == qe::zero::ji::extract<vd::MemorySection>(*section); }},
        {"PreserveDimensions", none, zy::logical(true), [](auto& s) { return s->getPreserveDimensions(); }},
        {"AccessMethod", none, objectOf(qe::zero::ji::extract<vd::AccessMethod>(*method)),
         [&](auto& s) { return s->getAccessMethod() == qe::zero::ji::extract<vd::AccessMethod>(*method); }},
        {"IsPolymorphic", none, zy::logical(true), [](auto& s) { return s->getIsPolymorphic(); }},
        {"DataAccessType", none, literal("DataAccessTypeEnum", "Pointer"),
         [](auto& s) { return s->getDataAccessType() == vd::DataAccessTypeEnum::Pointer; }},
        {"ComponentSingleInstance", none, objectOf(implementationAt(0)),
         [&](auto& s) { return s->getComponentSingleInstance() == implementationAt(0); }},
        {"ComponentMultiInstance", none, objectOf(implementationAt(1)),
         [&](auto& s) { return s->getComponentMultiInstance() == implementationAt(1); }},
        {"SubcomponentSingleInstance", none, objectOf(implementationAt(2)),
         [&](auto& s) { return s->getSubcomponentSingleInstance() == implementationAt(2); }},
        {"SubcomponentMultiInstance", none, objectOf(implementationAt(3)),
         [&](auto& s) { return s->getSubcomponentMultiInstance() == implementationAt(3); }},
        {"StorageType", none, zy::text(u"Structured"), [&](auto& s) { return allStructured(s, all); }},
        {"HeaderFile", none, zy::text(u"$N_data.h"),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getHeaderFile() == u"$N_data.h"; }); }},
        {"DefinitionFile", none, zy::text(u"$N_data.c"),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getDefinitionFile() == u"$N_data.c"; }); }},
        {"Const", none, zy::logical(true),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getIsConst(); }); }},
        {"Volatile", none, zy::logical(true),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getIsVolatile(); }); }},
        {"OtherQualifier", none, zy::text(u"far"),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getQualifier() == u"far"; }); }},
        {"DataScope", none, literal("ScopeEnum", "Imported"),
         [&](auto& s) { return onEach(s, all, [](const G& g) { return g->getScope() == vd::ScopeEnum::Imported; }); }},
        {"DataInit", none, literal("DataInitEnum", "Static"),
         [&](auto& s) {
             // Static initialization also takes the class out of Inports. This is the counterpart
             // of the refusal SignalConstraintCannotHaveStaticInit below, where signals cannot be
             // switched on again while the initialization is static.
             return onEach(s, all, [](const G& g) { return g->getDataInit() == vd::DataInitEnum::Static; }) &&
                    !holds(s, "Inports");
         }},
        {"AccessibleByParameters", none, zy::logical(false), [](auto& s) { return !holds(s, "LocalParameters"); }},
        {"AccessibleBySignals", none, zy::logical(false), [](auto& s) { return !holds(s, "Inports"); }},
        {"DataAccess", [&] { set("DataScope", literal("ScopeEnum", "Imported")); },
         literal("DataAccessEnum", "Function"),
         [](auto& s) { return s->getAccessMethod() && !s->getAccessMethod()->getIsMacro(); }},
        {"StructureTypeName", structuredType, zy::text(u"$N_t"), ruleIs(all, &SI::getTypeNamingRule, u"$N_t")},
        {"StructureInstanceName", structuredType, zy::text(u"$N_i"), ruleIs(all, &SI::getInstanceNamingRule, u"$N_i")},
        {"DifferentInstanceDataSettings", none, zy::logical(true),
         [](auto& s) { return s->getIsPolymorphic() && s->getStorageType() == u"Mixed"; }},
        {"SingleInstanceStorageType", none, zy::text(u"Structured"),
         [&](auto& s) { return allStructured(s, single) && !allStructured(s, {sct::CMI}); }},
        {"SingleInstanceStructureTypeName", structuredSingle, zy::text(u"$N_st"),
         ruleIs(single, &SI::getTypeNamingRule, u"$N_st")},
        {"SingleInstanceStructureInstanceName", structuredSingle, zy::text(u"$N_si"),
         ruleIs(single, &SI::getInstanceNamingRule, u"$N_si")},
        {"MultiInstanceStructureTypeName", structuredType, zy::text(u"$N_mt"),
         ruleIs(multi, &SI::getTypeNamingRule, u"$N_mt")},
        {"MultiInstanceStructureInstanceName", structuredType, zy::text(u"$N_mi"),
         ruleIs(multi, &SI::getInstanceNamingRule, u"$N_mi")},
        {"MultiInstanceStructureGrouping", structuredType, zy::text(u"ModelDataStructure"),
         [&](auto& s) {
             return onEach(s, multi, [](const G& g) {
                 const auto structured = qe::zero::handle_cast<vd::StructuredImplementation>(g);
                 // The handle is tested before the placement is read, since a slot that is not
                 // structured gives an empty one. The text ModelDataStructure arrives in the model
                 // as the placement InSelf.
                 return structured && structured->getPlacement() == vd::PlacementEnum::InSelf;
             });
         }},
        {"DirectlyAccessExternalData", function, zy::logical(true),
         [](auto& s) { return s->getAccessMethod()->getAccessMode() == vd::AccessModeEnum::Pointer; }},
        {"AccessFunctionSignatures", function, literal("AccessFunctionSignaturesEnum", "Pointer"),
         [](auto& s) { return s->getAccessMethod()->getAccessMode() == vd::AccessModeEnum::PointerPass; }},
        {"AccessMode", function, literal("AccessModeEnum", "Pointer"),
         [](auto& s) { return s->getAccessMethod()->getAccessMode() == vd::AccessModeEnum::Pointer; }},
        {"AllowedAccess", function, literal("AllowedAccessEnum", "ReadOnly"),
         [](auto& s) { return s->getAccessMethod()->getAllowedAccess() == vd::AllowedAccessEnum::ReadOnly; }},
        {"GetFunctionName", function, zy::text(u"read_$N"),
         [](auto& s) { return s->getAccessMethod()->getGet()->getNamingRule() == u"read_$N"; }},
        {"SetFunctionName", function, zy::text(u"write_$N"),
         [](auto& s) { return s->getAccessMethod()->getSet()->getNamingRule() == u"write_$N"; }},
        {"Scope", none, literal("ScopeEnum", "Imported"),
         [](auto& s) { return s->getDataScope() == vd::ScopeEnum::Imported; }},
        {"DisplayName", none, zy::text(u"Renamed"), [](auto& s) { return s->getName() == u"Renamed"; }},
        {"DataInstantiation", none, literal("DataInstantiationEnum", "Shared"),
         [&](auto& s) {
             // Sharing has to reach each of the four implementations, single-instance ones
             // included.
             return onEach(s, all,
                           [](const G& g) { return g->getDataInstantiation() == vd::DataInstantiationEnum::Shared; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // The storage classes of earlier rounds stay in the dictionary, so each gets a name of its
        // own, such as SC_HeaderFile. Assigning sc redirects set, get and element to the new
        // object.
        sc = call("create", {defs.get(), zy::utf8("StorageClass").get(), zy::text(u"SC_" + u16(c.property)).get()});
        c.prepare();
        set(c.property, c.value);
        // Compares class and content. For objects it is the identity that counts, so a copy with
        // equal values would not pass.
        EXPECT_TRUE(sameValue(get(c.property), c.value));
        EXPECT_TRUE(c.reached(element()));
    }
}

TEST_F(StorageClassProperties, DataScopeAndScopeAreOneValue) {
    set("Scope", literal("ScopeEnum", "Imported"));
    // Written under one name and read under the other, then the other way round, so neither can
    // hold a value of its own.
    EXPECT_EQ(literalOf("DataScope"), "Imported");
    set("DataScope", literal("ScopeEnum", "Exported"));
    EXPECT_EQ(literalOf("Scope"), "Exported");
}

TEST_F(StorageClassProperties, GetOnlyPropertiesReadAndRefuseAWrite) {
    EXPECT_EQ(zy::readUtf16(*get("CSCAttributesSchema")), u"") << "no records";
    EXPECT_EQ(zy::readUtf16(*get("MultiInstanceStorageType")), u"Unstructured");
    set("StorageType", zy::text(u"Mixed"));
    // Mixed gives the multi-instance side a structure. The property reports what StorageType
    // brought about and has no value to be written.
    EXPECT_EQ(zy::readUtf16(*get("MultiInstanceStorageType")), u"Structured");
    // Taken after StorageType was set, so that the refused writes below are compared with the
    // present state.
    const std::u16string before = dump();
    // The same text is written to each, although propInfo holds a collection. The write is still
    // refused as prohibited and not as a wrong type.
    for (const char* property : {"propInfo", "MultiInstanceStorageType", "CSCAttributesSchema"}) {
        SCOPED_TRACE(property);
        expectClass([&] { set(property, zy::text(u"Structured")); }, "SetProhibited",
                    {u16(property), u"velmark.data.StorageClass"});
        EXPECT_EQ(dump(), before);
    }
}

// Each refused transaction setter leaves the implementations, the access
// method and the default template's categories as they were.
TEST_F(StorageClassRefusals, ARefusedSetterLeavesTheDictionaryAsItWas) {
    // Kept in a named local, so what the call returns lasts until the test ends; an unnamed result
    // would be gone before the first case runs.
    const auto feature = sct::exportedDataAccess(false);
    const std::function<void()> none = [] {};
    // Each entry holds functions, not finished values, because expectRefused first brings the
    // storage class into the starting state and builds the value after that.
    const SetterRefusal cases[] = {
        {"MacroRequiresImported",
         [&] {
             set("DataScope", literal("ScopeEnum", "Imported"));
             set("DataAccess", literal("DataAccessEnum", "Macro"));
         },
         "DataScope", [&] { return literal("ScopeEnum", "Exported"); }},
        {"NondirectAccessRequiresImported", [&] { functionAccess(); }, "DataScope",
         [&] { return literal("ScopeEnum", "Exported"); }},
        {"DifferentInstanceDataSettingsRequiresDirectOrFunctionAccess",
         [&] {
             set("DataScope", literal("ScopeEnum", "Imported"));
             set("DataAccess", literal("DataAccessEnum", "Macro"));
         },
         "DifferentInstanceDataSettings", [] { return zy::logical(true); }},
        {"CannotSetAccessSignatures",
         [&] {
             // Function access with direct access switched on puts the access mode at Pointer. In
             // that state a signature can no longer be chosen.
             functionAccess();
             set("DirectlyAccessExternalData", zy::logical(true));
         },
         "AccessFunctionSignatures", [&] { return literal("AccessFunctionSignaturesEnum", "Value"); }},
        {"ParameterConstraintCannotHaveDynamicInit", [&] { set("DataInit", literal("DataInitEnum", "Dynamic")); },
         "AccessibleByParameters", [] { return zy::logical(true); }},
        {"SignalConstraintCannotHaveStaticInit", [&] { set("DataInit", literal("DataInitEnum", "Static")); },
         "AccessibleBySignals", [] { return zy::logical(true); }},
        {"InvalidPropertyName", none, "StructureTypeName", [] { return zy::text(u"$N_t"); }},
        {"InvalidStorageClassConfiguration", none, "SingleInstanceStorageType", [] { return zy::text(u"Packed"); }},
        {"InvalidStorageClassPkgConfiguration", none, "StorageType", [] { return zy::text(u"Packed"); }},
        {"PreserveDimensionsRequiresDirectAccess", [&] { functionAccess(); }, "PreserveDimensions",
         [] { return zy::logical(true); }},
    };
    // Picks the letter in the name: the ten cases make Ra to Rj. The letter is u'a' plus n, so the
    // names stay alphabetic for up to 26 cases.
    int n = 0;
    for (const SetterRefusal& c : cases) {
        // A new class for each case keeps the settings of one prepare step from deciding the
        // refusal of the next.
        makeFresh(u"R", n++);
        // Passed as a function, so the object is looked up through sc at each use: for the value
        // before, for the write, and for the value after.
        expectRefused(c, [&]() -> const zyArray_tag& { return *sc; });
    }
}

TEST_F(StorageClassRefusals, ExportedWithMacroAccessKeepsTheScopeImported) {
    set("DataScope", literal("ScopeEnum", "Imported"));
    set("DataAccess", literal("DataAccessEnum", "Macro"));
    // Filled in the order of kSlots and read below as before[slot]. That works as long as kSlots
    // lists the slots in the order of their numbers, starting at zero.
    std::vector<sct::ImplementationState> before;
    for (sct::Slot slot : sct::kSlots) before.push_back(sct::stateOf(sct::slotOf(element(), slot)));
    expectKey([&] { set("DataScope", literal("ScopeEnum", "Exported")); }, sct::kData, "MacroRequiresImported");
    // Looks at each implementation separately. A setter that changed a few slots and was then
    // refused would leave a mixture that the property alone need not show.
    for (sct::Slot slot : sct::kSlots)
        EXPECT_TRUE(sct::stateOf(sct::slotOf(element(), slot)) == before[slot]) << sct::slotName(slot);
    // Both names are read, since they have to agree after a refusal as well as after a write.
    EXPECT_EQ(literalOf("DataScope"), "Imported");
    EXPECT_EQ(literalOf("Scope"), "Imported");
}

// Without a template the accessibility answers true, on a frozen dictionary
// too, and a read makes no template.
TEST_F(StorageClassProperties, AccessibilityWithoutATemplateIsTrueAndCreatesNothing) {
    // The handles are copied into a vector first, because destroying a template changes the
    // collection, and a loop directly over it would have its iterators pulled away.
    for (const vd::SoftwareComponentTemplate& t : std::vector<vd::SoftwareComponentTemplate>(
             dict.defs()->getSoftwareComponentTemplates().begin(), dict.defs()->getSoftwareComponentTemplates().end()))
        t->destroy();
    // Without this the rest would prove nothing, as a remaining template could supply the answers.
    ASSERT_FALSE(dict.defs()->hasSoftwareComponentTemplates());
    const std::u16string before = dump();
    const std::size_t count = elements();
    // The plain round comes first. If a read did create a template there, the checks at the end of
    // that round would show it before the model is frozen.
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "plain");
        // Owns the frozen state for one round. In the plain round it stays empty, and the reset
        // below does nothing.
        std::unique_ptr<qe::zero::Model::Freezer> freezer;
        if (frozen) freezer = dict.model->freeze();
        for (const char* property : {"AccessibleByParameters", "AccessibleBySignals"})
            EXPECT_EQ(zy::scalarBool(*get(property)), true) << property;
        // Ends the freeze before the template, count and text checks, so these run on an ordinary
        // model in both rounds.
        freezer.reset();
        EXPECT_FALSE(dict.defs()->hasSoftwareComponentTemplates());
        EXPECT_EQ(elements(), count);
        EXPECT_EQ(dump(), before);
    }
}

// A legacy storage class's accessibility follows its legacy properties: the
// value it reads is accepted and changes nothing, any other is refused.
TEST_F(StorageClassProperties, LegacyAccessibilityTakesOnlyTheValueItReads) {
    // MetaClass chooses the kind of storage class to create; Name is given along with it in the
    // same structure.
    const zy::ArrayPtr legacy = call(
        "createIntoStorageClasses",
        {defs.get(), zy::structure({{"MetaClass", zy::utf8("LegacyStorageClass")}, {"Name", zy::text(u"L1")}}).get()});
    for (const char* property : {"AccessibleByParameters", "AccessibleBySignals"}) {
        SCOPED_TRACE(property);
        const std::optional<bool> current = zy::scalarBool(*env.get(*legacy, property));
        // The value is dereferenced twice below, so an absent one has to end the test here.
        ASSERT_TRUE(current.has_value());
        const std::u16string before = dump();
        // Started before both writes, so the zero at the end covers the accepted one and the
        // refused one alike. Writing the current value is not even an empty commit.
        const auto commits = countCommits();
        env.set(*legacy, property, *zy::logical(*current));
        EXPECT_EQ(dump(), before);
        // The opposite of what was read: if the property answers true, false is written. This way
        // the test needs no knowledge of which value a legacy class starts with.
        velmark_test::expectMessage([&] { env.set(*legacy, property, *zy::logical(!*current)); }, sct::kData,
                                    "CannotSetValueForProperty", {u16(property)});
        EXPECT_EQ(zy::scalarBool(*env.get(*legacy, property)), current);
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(commits->commits, 0);
    }
}

TEST_F(StorageClassCreateInto, AccessMethodAndImplementationsReplaceWhatTheSlotHeld) {
    // Gives the class an access method to begin with, so that the call below replaces one and does
    // not merely fill an empty slot.
    functionAccess();
    const vd::AccessMethod old = element()->getAccessMethod();
    const zy::ArrayPtr created = call("createIntoAccessMethod", {sc.get()});
    EXPECT_EQ(zy::className(*created), "velmark.data.AccessMethod");
    EXPECT_TRUE(sameValue(get("AccessMethod"), created));
    // Handles are compared, so an old method that was reset and handed out again would fail.
    EXPECT_NE(element()->getAccessMethod(), old);

    // The slots accept more than one kind of implementation, and MetaClass says which one to make.
    const zy::ArrayPtr structured = zy::structure({{"MetaClass", zy::utf8("StructuredImplementation")}});
    for (const char* slot : {"ComponentSingleInstance", "ComponentMultiInstance", "SubcomponentSingleInstance",
                             "SubcomponentMultiInstance"}) {
        SCOPED_TRACE(slot);
        // The method name is put together from the slot, for example
        // createIntoComponentSingleInstance. The string is a temporary that lasts until the call
        // is over.
        const zy::ArrayPtr made = call((std::string("createInto") + slot).c_str(), {sc.get(), structured.get()});
        EXPECT_EQ(zy::className(*made), "velmark.data.StructuredImplementation");
        EXPECT_TRUE(sameValue(get(slot), made));
    }
    EXPECT_EQ(zy::readUtf16(*get("MultiInstanceStorageType")), u"Structured");
}

TEST_F(StorageClassCreateInto, ASecondRecordUnderTheSameNameIsRefusedAndLeavesNothing) {
    const zy::ArrayPtr fields =
        zy::structure({{"Name", zy::utf8("HeaderFile")}, {"InstanceSpecific", zy::logical(true)}});
    // This record is the one that has to remain. It is kept in a variable so that it can be
    // compared by identity at the end.
    const zy::ArrayPtr first = call("createIntoPropInfo", {sc.get(), fields.get()});
    EXPECT_EQ(zy::className(*first), "velmark.data.MetaPropertyInfo");
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("HeaderFile").get()})), true);
    const std::u16string before = dump();
    // Counted as well as dumped: a rejected record that was still in the model but had no owner
    // might not appear in the text.
    const std::size_t count = elements();
    expectKey([&] { call("createIntoPropInfo", {sc.get(), fields.get()}); }, "qe0:messages", "UniquenessConstraint");
    EXPECT_EQ(elements(), count) << "the second record is not in the model";
    EXPECT_EQ(dump(), before);
    // Size one is asserted before the lookup, which then shows which of the two records stayed.
    ASSERT_EQ(element()->getPropInfo().size(), 1u);
    // Compares the implementation pointers, so the entry must be the first record itself. A second
    // one with the same fields would not do.
    EXPECT_EQ(element()->getPropInfo().lookup("HeaderFile").impl(),
              qe::zero::ji::extract<vd::MetaPropertyInfo>(*first).impl());
}

TEST_F(StorageClassMethods, InstanceSpecificityRecords) {
    EXPECT_EQ(zy::readUtf16(*get("CSCAttributesSchema")), u"");
    // There is no record for HeaderFile yet, and setting its specificity makes one.
    call0("setPropertyInstanceSpecificity", {sc.get(), zy::utf8("HeaderFile").get(), zy::logical(true).get()});
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("HeaderFile").get()})), true);
    // A name without a record answers false, and asking does not create a record: the count after
    // this line is still one.
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("DefinitionFile").get()})),
              false);
    EXPECT_EQ(element()->getPropInfo().size(), 1u);
    // Setting false keeps the record and changes its flag, so the number of records does not fall
    // back to zero.
    call0("setPropertyInstanceSpecificity", {sc.get(), zy::utf8("HeaderFile").get(), zy::logical(false).get()});
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("HeaderFile").get()})), false);
    EXPECT_EQ(element()->getPropInfo().size(), 1u) << "the record is reused";
}

// The records are objects of their own class; a write on one is what the
// storage class answers.
TEST_F(StorageClassMethods, ARecordIsAnObjectWhoseValuesTheStorageClassAnswers) {
    // Made without an owner to show the starting values: an empty name and a flag that is false.
    const zy::ArrayPtr loose = env.construct("velmark.data.MetaPropertyInfo", {model.get()});
    EXPECT_EQ(zy::readUtf8(*env.get(*loose, "Name")), "");
    EXPECT_EQ(zy::scalarBool(*env.get(*loose, "InstanceSpecific")), false);

    // Only the name is given, so the flag keeps its starting value, and the storage class answers
    // false for Const until the record is written.
    const zy::ArrayPtr record =
        call("createIntoPropInfo", {sc.get(), zy::structure({{"Name", zy::utf8("Const")}}).get()});
    EXPECT_EQ(zy::className(*get("propInfo")), "qe.zero.Map") << "a keyed collection";
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("Const").get()})), false);
    // The change is made on the record and read through the storage class. The next step goes the
    // opposite way, so both must be using one stored flag.
    env.set(*record, "InstanceSpecific", *zy::logical(true));
    EXPECT_EQ(zy::scalarBool(*call("getPropertyInstanceSpecificity", {sc.get(), zy::utf8("Const").get()})), true);
    call0("setPropertyInstanceSpecificity", {sc.get(), zy::utf8("Const").get(), zy::logical(false).get()});
    EXPECT_EQ(zy::scalarBool(*env.get(*record, "InstanceSpecific")), false) << "the same record";
}

TEST_F(StorageClassMethods, ComponentInstancePropertyWritesOneGroupOrNothing) {
    // SingleInstance stands for two slots: CSI and SSI both take the qualifier, while CMI keeps
    // its empty one.
    call0("setComponentInstanceProperty",
          {sc.get(), zy::utf8("SingleInstance").get(), zy::utf8("Qualifier").get(), zy::utf8("near").get()});
    EXPECT_EQ(sct::slotOf(element(), sct::CSI)->getQualifier(), u"near");
    EXPECT_EQ(sct::slotOf(element(), sct::SSI)->getQualifier(), u"near");
    EXPECT_EQ(sct::slotOf(element(), sct::CMI)->getQualifier(), u"");
    const std::u16string before = dump();
    // AllInstances is not accepted as a group. The refusal comes before any slot is written, so
    // the near set above is still in the text.
    expectKey(
        [&] {
            call0("setComponentInstanceProperty",
                  {sc.get(), zy::utf8("AllInstances").get(), zy::utf8("Qualifier").get(), zy::utf8("far").get()});
        },
        sct::kData, "InvalidStorageClassConfiguration");
    EXPECT_EQ(dump(), before);
}

TEST_F(StorageClassMethods, CopiesAndComparisons) {
    const zy::ArrayPtr legacy = call(
        "createIntoStorageClasses",
        {defs.get(), zy::structure({{"MetaClass", zy::utf8("LegacyStorageClass")}, {"Name", zy::text(u"L1")}}).get()});
    // Comparing storage classes of different kinds gives false and is not an error.
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {sc.get(), legacy.get()})), false);
    EXPECT_EQ(zy::scalarBool(*call("isEqual", {sc.get(), sc.get()})), true);
    EXPECT_EQ(zy::readUtf8(*call("getSection", {sc.get()})), "Coder_Data.StorageClasses");

    const std::u16string source = dump();
    const zy::ArrayPtr clone = call("clone", {sc.get()});
    EXPECT_EQ(zy::className(*clone), "velmark.data.StorageClass");
    EXPECT_NE(zy::objectAt(*clone, 0), zy::objectAt(*sc, 0));
    // The clone does not take the name SC, and the source keeps its own. The exact new name is
    // left open here.
    EXPECT_NE(zy::readUtf16(*env.get(*clone, "Name")), u"SC");
    EXPECT_EQ(zy::readUtf16(*get("Name")), u"SC");

    // Declared ahead of the arrays that refer to its elements. Locals are destroyed in reverse
    // order, so those arrays are released before the dictionary.
    Dictionary other;
    const zy::ArrayPtr otherDefs = objectOf(other.defs());
    const zy::ArrayPtr copy = call("copyTo", {sc.get(), otherDefs.get()});
    EXPECT_EQ(zy::className(*copy), "velmark.data.StorageClass");
    const vd::StorageClass copied = qe::zero::ji::extract<vd::StorageClass>(*copy);
    EXPECT_EQ(copied->getOwner(), other.defs());
    // The owner and the model are both checked: the copy has to belong to the other dictionary's
    // model and not just point to its owner.
    EXPECT_EQ(copied->getModel(), other.model);
    // Goes into a dictionary that already holds the copy made above, so the call has to cope with
    // a storage class that came from the same source.
    const zy::ArrayPtr cloned = call("cloneTo", {sc.get(), otherDefs.get()});
    EXPECT_EQ(qe::zero::ji::extract<vd::StorageClass>(*cloned)->getOwner(), other.defs());
}

// An empty self is refused before any argument is read or anything changes.
TEST_F(StorageClassMethods, AnEmptySelfIsAnInvalidHandle) {
    // An empty array that has the class but no object. adopt takes over the raw result, which is
    // then released with the variable.
    const zy::ArrayPtr none = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.StorageClass")));
    // One text serves for every further argument, even where a method wants a structure or an
    // object. InvalidHandle is still expected, which shows that self is examined first.
    const zy::ArrayPtr filler = zy::utf8("HeaderFile");
    const std::u16string before = dump();
    const std::size_t count = elements();
    // The methods come from the class description, so one added later is tested without a change
    // here.
    for (const ozal::ClassView::Method& m : env.describe("velmark.data.StorageClass").methods) {
        // The constructor and static methods are skipped because they are not called on an
        // existing object.
        if (m.isStatic || m.name == "StorageClass") continue;
        SCOPED_TRACE(m.name);
        // Optional input is left out of the call. A method with three inputs of which one is
        // optional is called with two: the empty self and one filler.
        const std::size_t inputs = m.inputs.size() - static_cast<std::size_t>(m.optional);
        const zyArray_tag* const s = none.get();
        const zyArray_tag* const f = filler.get();
        expectClass(
            [&] {
                // The count includes self, so case 1 passes nothing else. Four or more inputs end
                // in the default branch with three fillers.
                switch (inputs) {
                    case 1: env.call(m.name, {s}); break;
                    case 2: env.call(m.name, {s, f}); break;
                    case 3: env.call(m.name, {s, f, f}); break;
                    default: env.call(m.name, {s, f, f, f}); break;
                }
            },
            "InvalidHandle");
        // Checked after each method and not once at the end, so a change is reported under the
        // name of the method that made it.
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(elements(), count);
    }
}

}  // namespace
}  // namespace binding_test
