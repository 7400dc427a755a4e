// The property copy through the query interface, with the target dictionary's
// business rules off for its duration, and the implementation clones built on it.

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;

// Checks how implementation values and legacy records travel from one dictionary to another. A
// source and a target dictionary are put into the shared model registry, which also holds the
// switch that turns a dictionary's business rules off. The tests build an object in the source
// model, copy or clone it, and then compare values, identity, owning model and the state of that
// switch. Registry entries outlive a single test unless they are removed, so the registering
// fixture takes its own entry out again on destruction.
vd::ModelRegistry& registry() { return *vd::ModelRegistry::getInstance(); }

// A dictionary registered under its own ID, so that its switches exist.
struct RegisteredDictionary : Dictionary {
    std::u16string id;
    // The base class has already built model and container when this runs, so complete objects are
    // registered. The ID must not be in use by another live fixture, since the destructor removes
    // whatever is held under it.
    explicit RegisteredDictionary(std::u16string dictionaryId) : id(std::move(dictionaryId)) {
        registry().setContainer(id, model, container);
    }
    // Runs before the base class gives up its model, so the registry entry goes first. The IDs are
    // fixed texts that recur from test to test, and a leftover entry would meet the next fixture.
    ~RegisteredDictionary() { registry().deleteModelInstance(id); }
    // A copy would hold the same ID, and its destructor would unregister the dictionary while the
    // first object still needs it.
    RegisteredDictionary(const RegisteredDictionary&) = delete;
    RegisteredDictionary& operator=(const RegisteredDictionary&) = delete;

    bool rulesIgnored() const { return registry().getIgnoreBusinessRule(id); }
    // Writes while the dictionary's rules are off, as a loaded file would hold them.
    template <class F>
    void withoutRules(F&& write) {
        // Only this dictionary's switch is touched. It ends up off, not at its earlier value, so
        // call this on a dictionary whose rules are in force.
        registry().setIgnoreBusinessRule(id, true);
        write();
        registry().setIgnoreBusinessRule(id, false);
    }
};

struct Sources {
    // The two IDs must differ: the switch is kept per ID, and the tests turn rules off in one
    // dictionary while expecting them to hold in the other.
    RegisteredDictionary from{u"/utils-copy/source.krdd"};
    RegisteredDictionary to{u"/utils-copy/target.krdd"};

    // Makes a new object in the source model at each call, so two calls give equal values under
    // different identities; the checksum and comparison tests rely on that. Placement is the one
    // value set here that does not belong to the group properties.
    vd::StructuredImplementation structured() {
        const auto impl = vd::StructuredImplementation::create(from.model);
        impl->setHeaderFile(u"src_$N.h");
        impl->setDefinitionFile(u"src_$N.c");
        impl->setQualifier(u"far");
        impl->setIsVolatile(true);
        impl->setDataInit(vd::DataInitEnum::Static);
        impl->setDataInstantiation(vd::DataInstantiationEnum::Shared);
        impl->setPlacement(vd::PlacementEnum::InSelf);
        return impl;
    }
    // Leaves the definition file, scope, instantiation and the const and volatile flags as
    // creation set them. Comparisons through valuesOf still cover those, so a clone must match
    // them too.
    vd::UnstructuredImplementation unstructured() {
        const auto impl = vd::UnstructuredImplementation::create(from.model);
        impl->setHeaderFile(u"plain_$N.h");
        impl->setQualifier(u"near");
        impl->setDataInit(vd::DataInitEnum::None);
        return impl;
    }
};

// The GroupImplementation values of an implementation, for comparison.
struct GroupValues {
    std::u16string header, definition, qualifier;
    bool isConst, isVolatile;
    vd::ScopeEnum scope;
    vd::DataInitEnum dataInit;
    vd::DataInstantiationEnum instantiation;
    // Compares all eight members, so one differing value makes two objects unequal.
    bool operator==(const GroupValues&) const = default;
};
// Takes the base handle, so structured and unstructured objects can be compared with each other.
// The values are matched to the members by position: header, definition and qualifier share one
// type, and swapping two of them would still compile.
GroupValues valuesOf(const vd::GroupImplementation& g) {
    return {g->getHeaderFile(), g->getDefinitionFile(), g->getQualifier(), g->getIsConst(),
            g->getIsVolatile(), g->getScope(),          g->getDataInit(),  g->getDataInstantiation()};
}

TEST(UtilsCopyableNamesTest, storage_class_names_leave_out_name_derived_and_association_properties) {
    Dictionary d;
    const vd::StorageClass sc = d.add<vd::StorageClass>(u"SC");
    const std::vector<std::string> names = vd::getCopyablePropertyNames(sc);
    ASSERT_FALSE(names.empty());
    // None of these may be offered for copying. The message names the offending property, because
    // the loop checks seven of them with the same line.
    for (const char* left :
         {"Name", "DataSource", "HeaderFile", "MemorySection", "AccessMethod", "ComponentSingleInstance", "propInfo"})
        EXPECT_EQ(std::count(names.begin(), names.end(), left), 0) << left;
    // An ordinary property has to be present exactly once, so a list that leaves out too much
    // fails as well.
    EXPECT_EQ(std::count(names.begin(), names.end(), "IsPolymorphic"), 1);
    // Asks the type information about the names actually returned, which also catches an
    // unsuitable property that the fixed list above does not mention.
    const velmark::CoderDataReference reference(sc);
    for (const std::string& name : names) {
        EXPECT_FALSE(reference.isTypeReadOnly(name) || reference.isTypeDerived(name) ||
                     reference.isTypeSingleAssociation(name) || reference.isTypeMultiAssociation(name))
            << name;
    }
}

TEST(UtilsCopyableNamesTest, group_implementation_class_name_selects_only_its_own_properties) {
    Dictionary d;
    const auto impl = vd::StructuredImplementation::create(d.model);
    // The class name narrows the result to what that class declares, although the object itself is
    // of a derived class.
    const std::vector<std::string> names = vd::getCopyablePropertyNames(impl, "velmark.data.GroupImplementation");
    // Compared as a set, so the order of the names does not matter here.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"DataInit", "DataInstantiation", "DefinitionFile", "HeaderFile", "IsConst",
                                     "IsVolatile", "Qualifier", "Scope"}));
    const std::vector<std::string> own = vd::getCopyablePropertyNames(impl);
    EXPECT_EQ(std::count(own.begin(), own.end(), "Placement"), 1);
    // The group class gives 8 names, so the whole object must give 17, Placement among them.
    // Adding or removing a copyable property outside the group class changes this number.
    EXPECT_EQ(own.size(), names.size() + 9);
}

TEST(UtilsPropertyCopyTest, every_copyable_value_is_taken_over) {
    Sources s;
    const auto source = s.structured();
    const auto target = vd::StructuredImplementation::create(s.to.model);
    vd::copyImplementationProperties(source, target);
    EXPECT_EQ(valuesOf(target), valuesOf(source));
    // Placement is not part of GroupValues, so it needs a check of its own.
    EXPECT_EQ(target->getPlacement(), vd::PlacementEnum::InSelf);
    EXPECT_FALSE(s.to.rulesIgnored());
}

TEST(UtilsPropertyCopyTest, value_a_rule_refuses_is_copied_and_the_rule_holds_again_afterwards) {
    Sources s;
    const auto source = vd::StructuredImplementation::create(s.from.model);
    // The source has to hold a value that its own rule would refuse, so only the source's rules
    // are lifted. The target's switch stays untouched, and the copy itself must deal with it.
    s.from.withoutRules([&] { source->setHeaderFile(u"$R.h"); });
    const auto target = vd::StructuredImplementation::create(s.to.model);
    vd::copyImplementationProperties(source, target);
    EXPECT_EQ(target->getHeaderFile(), u"$R.h");
    EXPECT_FALSE(s.to.rulesIgnored());
    const auto other = vd::StructuredImplementation::create(s.to.model);
    // The same text on a fresh object in the same target is refused. This proves both that the
    // value really breaks a rule and that the copy left the rule in force.
    EXPECT_EQ(refusalOf([&] { other->setHeaderFile(u"$R.h"); }), data("InvalidHeaderFileNameRdotH", {u"$R.h"}));
}

TEST(UtilsPropertyCopyTest, switch_is_put_back_as_it_was_whether_the_copy_failed_or_not) {
    struct Case {
        bool onBefore;
        bool failing;
    };
    // The four rows cross the earlier state of the switch with the outcome. Rows that start with
    // it on catch a copy that simply turns it off at the end; failing rows catch one that restores
    // it only on success.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        Sources s;
        const auto source = s.structured();
        // An unstructured target lacks the structured class's own properties.
        const vd::GroupImplementation target =
            c.failing ? vd::GroupImplementation(vd::UnstructuredImplementation::create(s.to.model))
                      : vd::GroupImplementation(vd::StructuredImplementation::create(s.to.model));
        // Set after the target exists and directly before the copy, so the value compared below is
        // the one the copy found.
        registry().setIgnoreBusinessRule(s.to.id, c.onBefore);
        krdiag::util::diagnostics diag;
        // The refusal is caught and kept, so the switch can be examined after a failed copy too.
        const std::optional<Refusal> refusal = refusalOf([&] { vd::copyProperties(source, target, diag); });
        // Confirms that the row took the path it was meant to take; otherwise the check of the
        // switch would prove nothing about failure.
        EXPECT_EQ(refusal.has_value(), c.failing) << c.onBefore << c.failing;
        EXPECT_EQ(s.to.rulesIgnored(), c.onBefore) << c.onBefore << c.failing;
    }
}

// The target's dictionary is not registered: the copy registers nothing under
// its ID, and its rules still stand aside for the copy.
TEST(UtilsPropertyCopyTest, target_dictionary_that_is_not_registered_stays_so) {
    Sources s;
    const auto source = vd::StructuredImplementation::create(s.from.model);
    s.from.withoutRules([&] { source->setHeaderFile(u"$R.h"); });
    Dictionary unregistered;
    // The container gets an ID but is never passed to setContainer, so the registry does not know
    // it.
    unregistered.container->setID(u"/utils-copy/never-opened.krdd");
    // Taken before the copy, so that an entry added under some other ID would show up in the later
    // count as well.
    const std::size_t registered = registry().getAllContainerIDs().size();
    const auto target = vd::StructuredImplementation::create(unregistered.model);
    vd::copyImplementationProperties(source, target);
    // The value breaks a rule, so its arrival shows that the rules stood aside even without a
    // registry entry to hold the switch.
    EXPECT_EQ(target->getHeaderFile(), u"$R.h");
    EXPECT_FALSE(registry().hasModelInstance(u"/utils-copy/never-opened.krdd"));
    EXPECT_EQ(registry().getAllContainerIDs().size(), registered);
    EXPECT_FALSE(registry().getIgnoreBusinessRule(u"/utils-copy/never-opened.krdd"));
}

TEST(UtilsPropertyCopyTest, target_outside_any_dictionary_model_is_refused_before_writing) {
    Sources s;
    const auto source = s.structured();
    // A bare model with no dictionary container in it, so there is no dictionary whose rules could
    // be switched.
    qe::zero::Model loose = qe::zero::Model::create();
    const auto target = vd::StructuredImplementation::create(loose);
    EXPECT_THROW(vd::copyImplementationProperties(source, target), std::invalid_argument);
    // The source's qualifier is "far", so this fails if the copy writes first and looks for the
    // dictionary afterwards.
    EXPECT_EQ(target->getQualifier(), u"");
}

TEST(UtilsImplementationCloneTest, clones_carry_the_group_values_and_their_own_class_defaults) {
    Sources s;
    const auto structured = s.structured();
    const auto unstructured = s.unstructured();
    // A fresh object supplies the class defaults, so the expectations below follow them if they
    // change.
    const auto defaults = vd::StructuredImplementation::create(s.from.model);

    const vd::StructuredImplementation fromUnstructured = vd::cloneStructuredImplementation(*unstructured.impl());
    EXPECT_EQ(valuesOf(fromUnstructured), valuesOf(unstructured));
    // An unstructured source has no placement or type naming rule to give, so the clone must keep
    // what its own class starts with.
    EXPECT_EQ(fromUnstructured->getPlacement(), defaults->getPlacement());
    EXPECT_EQ(fromUnstructured->getTypeNamingRule(), defaults->getTypeNamingRule());

    const vd::StructuredImplementation fromStructured = vd::cloneStructuredImplementation(*structured.impl());
    EXPECT_EQ(valuesOf(fromStructured), valuesOf(structured));
    // Even a structured source passes on only its group values here: its InSelf placement is not
    // taken over. cloneGroupImplementation behaves differently in this respect.
    EXPECT_EQ(fromStructured->getPlacement(), defaults->getPlacement());

    const vd::UnstructuredImplementation flat = vd::cloneUnstructuredImplementation(*structured.impl());
    EXPECT_EQ(valuesOf(flat), valuesOf(structured));

    for (const vd::GroupImplementation& clone :
         {vd::GroupImplementation(fromUnstructured), vd::GroupImplementation(flat)}) {
        // A clone is an object of its own, not a second handle to the source.
        EXPECT_FALSE(clone->identifier() == structured->identifier());
        // No target is passed to these two functions, so the clone lands in the model of its
        // source.
        EXPECT_TRUE(clone->getModel() == s.from.model);
    }
}

TEST(UtilsImplementationCloneTest, group_clone_keeps_the_concrete_class_in_the_target_model) {
    Sources s;
    const auto structured = s.structured();
    const auto unstructured = s.unstructured();
    // Serves only to name the model in which the clones are to be made; its own values play no
    // part in the checks.
    const auto anchor = vd::StructuredImplementation::create(s.to.model);

    const vd::GroupImplementation a = vd::cloneGroupImplementation(structured, anchor);
    const auto asStructured = qe::zero::handle_cast<vd::StructuredImplementation>(a);
    // The cast gives an empty handle when the class does not match. This has to stop the test,
    // because the handle is dereferenced below.
    ASSERT_TRUE(static_cast<bool>(asStructured));
    EXPECT_EQ(valuesOf(a), valuesOf(structured));
    // Here the structured class's own properties travel too, since the clone has the same concrete
    // class as its source.
    EXPECT_EQ(asStructured->getPlacement(), vd::PlacementEnum::InSelf);
    EXPECT_TRUE(a->getModel() == s.to.model);

    const vd::GroupImplementation b = vd::cloneGroupImplementation(unstructured, anchor);
    EXPECT_TRUE(static_cast<bool>(qe::zero::handle_cast<vd::UnstructuredImplementation>(b)));
    EXPECT_EQ(valuesOf(b), valuesOf(unstructured));
    EXPECT_TRUE(b->getModel() == s.to.model);

    // An empty source gives an empty result instead of an error, so callers may pass an
    // implementation that is not set.
    EXPECT_TRUE(vd::cloneGroupImplementation(vd::GroupImplementation(), anchor).isNull());
}

TEST(UtilsImplementationCloneTest, access_method_context_clone_lies_in_the_target_model_with_the_source_values) {
    Sources s;
    const auto source = vd::AccessMethodContext::create(s.from.model);
    source->setNamingRule(u"get_$N");
    source->setLatchingMode(vd::LatchingModeEnum::TaskEdge);
    const auto anchor = vd::StructuredImplementation::create(s.to.model);
    const vd::AccessMethodContext clone = vd::cloneAccessMethodContext(source, anchor);
    EXPECT_TRUE(clone->getModel() == s.to.model);
    EXPECT_EQ(clone->getNamingRule(), u"get_$N");
    EXPECT_EQ(clone->getLatchingMode(), vd::LatchingModeEnum::TaskEdge);
}

TEST(UtilsSameImplementationTest, placement_counts_only_when_asked_for) {
    struct Case {
        const char* label;
        std::function<void(const vd::StructuredImplementation&)> change;
        bool withoutPlacement;
        bool withPlacement;
    };
    // The placement row is the one whose two answers differ: InSelf against Standalone is equal
    // with the flag off and unequal with it on. The naming rule is not a group property, yet it
    // counts in both modes.
    const std::vector<Case> cases = {
        {"same", [](const vd::StructuredImplementation&) {}, true, true},
        {"placement", [](const vd::StructuredImplementation& o) { o->setPlacement(vd::PlacementEnum::Standalone); },
         true, false},
        {"qualifier", [](const vd::StructuredImplementation& o) { o->setQualifier(u"other"); }, false, false},
        {"naming rule", [](const vd::StructuredImplementation& o) { o->setTypeNamingRule(u"$N_t"); }, false, false},
    };
    for (const Case& c : cases) {
        // New dictionaries and objects for each row, so a change made for one row cannot reach the
        // next.
        Sources s;
        const auto self = s.structured();
        const auto other = s.structured();
        c.change(other);
        EXPECT_EQ(vd::haveSameImplementationProperties(*self.impl(), other, false), c.withoutPlacement) << c.label;
        EXPECT_EQ(vd::haveSameImplementationProperties(*self.impl(), other, true), c.withPlacement) << c.label;
    }
}

TEST(UtilsSameChecksumTest, entries_of_equal_values_share_a_checksum_and_a_change_breaks_it) {
    Sources s;
    const auto a = s.structured();
    const auto b = s.structured();
    EXPECT_TRUE(vd::haveSameChecksum(a, b));
    // The change comes after a first comparison, so an answer remembered from that call would fail
    // the next check.
    b->setQualifier(u"other");
    EXPECT_FALSE(vd::haveSameChecksum(a, b));
}

TEST(UtilsLegacyCopyTest, records_are_new_with_the_same_names_and_values_and_the_name_is_free) {
    Sources s;
    const vd::LegacyStorageClass source = s.from.addLegacy<vd::LegacyStorageClass>(u"LSC", u"Pkg", u"Cls");
    // Added as b, then a, while the expected key lists read a, b: the keys come back sorted, not
    // in order of insertion.
    for (const auto& [key, value] : {std::pair<std::string, std::u16string>{"b", u"2"}, {"a", u"1"}}) {
        const auto record = vd::LegacyProperty::create(s.from.model);
        record->setName(key);
        record->setValue(value);
        source->getLegacyPropsMutable().add(record);
    }
    // Occupies the source's name in the target, which forces the copy to become LSC_copy.
    s.to.addLegacy<vd::LegacyStorageClass>(u"LSC", u"Pkg", u"Other");
    const vd::LegacyStorageClass copy = s.to.addLegacy<vd::LegacyStorageClass>(u"Fresh", u"", u"");
    vd::copyLegacyProperties(*source.impl(), copy);
    EXPECT_EQ(copy->getLegacyProps().keys(), (std::vector<std::string>{"a", "b"}));
    for (const std::string& key : {std::string("a"), std::string("b")}) {
        const vd::LegacyProperty copied = copy->getLegacyProps().lookup(key);
        const vd::LegacyProperty original = source->getLegacyProps().lookup(key);
        EXPECT_EQ(copied->getValue(), original->getValue());
        // Equal values are not enough: the copy must own separate records, or a later edit on one
        // side would show on the other.
        EXPECT_FALSE(copied == original);
        EXPECT_FALSE(copied->identifier() == original->identifier());
    }
    EXPECT_EQ(copy->getPackage(), u"Pkg");
    EXPECT_EQ(copy->getClassName(), u"Cls");
    EXPECT_EQ(copy->getName(), u"LSC_copy");
    // The source still has both records, so they were copied and not moved.
    EXPECT_EQ(source->getLegacyProps().keys(), (std::vector<std::string>{"a", "b"}));
}

TEST(UtilsLegacyCopyTest, key_the_copy_already_holds_is_refused) {
    Sources s;
    const vd::LegacyStorageClass source = s.from.addLegacy<vd::LegacyStorageClass>(u"LSC", u"Pkg");
    const vd::LegacyStorageClass copy = s.to.addLegacy<vd::LegacyStorageClass>(u"Copy", u"Pkg");
    // Both sides get a record named k, each created in the model of its holder. The copy then
    // meets a key that is already taken and must refuse it, neither replacing nor skipping the
    // record.
    for (const vd::LegacyStorageClass& holder : {source, copy}) {
        const auto record = vd::LegacyProperty::create(holder->getModel());
        record->setName("k");
        holder->getLegacyPropsMutable().add(record);
    }
    EXPECT_EQ(refusalOf([&] { vd::copyLegacyProperties(*source.impl(), copy); }),
              (Refusal{"qe0:messages:UniquenessConstraint", {}}));
}

}  // namespace
