// Recomputing a data configuration's calculated storage-class lists: the
// candidates and their order, the judgement per level, the category filled in
// once, the initial choice dropped or kept, proxies, referenced dictionaries,
// and refusals that leave the configuration as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fl/i18n.hpp"
#include "krsv/warnings.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/api.hpp"
#include "entries_fixture.hpp"
#include "inits_fixture.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace inits_test;
using qe::zero::ModelElement;

using Settings = std::vector<std::pair<std::string, std::u16string>>;

// Common ground for the recomputation tests: a test fills the allowable list and the initial
// choices of inports, calls updateCalculatedStorageClasses and compares the two calculated lists.
// The base class supplies the model, the definitions and the container.
class CalculatedLists : public Dictionary {
protected:
    // Must stay declared before inports, since members are initialised in declaration order and
    // inports is built from tmpl.
    vd::SoftwareComponentTemplate tmpl = addTemplate();
    vd::DataConfiguration inports = configurationOf(tmpl, schema().prop_SoftwareComponentTemplate_Inports);

    // A legacy storage class of the definitions with these legacy settings.
    vd::LegacyStorageClass legacy(const std::u16string& className, const Settings& settings = {},
                                  const vd::C_Definitions& defs = {}) {
        // An empty handle falls back to the fixture's own definitions. The class is created in the
        // model of the chosen owner, so one made for a referenced dictionary belongs to that
        // dictionary's model.
        const vd::C_Definitions owner = defs ? defs : definitions;
        const vd::LegacyStorageClass sc = vd::LegacyStorageClass::create(owner->getModel());
        sc->setPackage(u"Pkg");
        sc->setClassName(className);
        for (const auto& [name, value] : settings) sc->addNonInstanceSpecificProp(name, value);
        // This makes the class part of the definitions but not a candidate. A test that wants it
        // offered must also add it to an allowable list.
        owner->getStorageClassesMutable().add(sc);
        return sc;
    }
    // Returns a vector by value, so a result taken before a call can be compared with one taken
    // after it. Comparing vectors checks order and repeats as well as membership.
    static std::vector<ModelElement> modelLevel(const vd::DataConfiguration& c) {
        return c->getCalculatedAllowableStorageClassesForModelLevel().snapshot();
    }
    static std::vector<ModelElement> individualLevel(const vd::DataConfiguration& c) {
        return c->getCalculatedAllowableStorageClassesForIndividualLevel().snapshot();
    }
    // A stale entry in both lists, which a recomputation must not keep.
    void stale(const vd::DataConfiguration& c) {
        // The class is in the definitions but in no allowable list, so it can appear after a
        // recomputation only if old list contents survived.
        const vd::LegacyStorageClass old = legacy(u"Stale");
        c->getCalculatedAllowableStorageClassesForModelLevelMutable().add(old);
        c->getCalculatedAllowableStorageClassesForIndividualLevelMutable().add(old);
    }
};

// A class with this setting is offered at the individual level but not at the model level.
const Settings kGrouped = {{"IsGrouped", u"true"}};
// A class with this setting is offered at neither level.
const Settings kFileScope = {{"Scope", u"File"}};

TEST_F(CalculatedLists, nothing_to_offer_empties_both_lists_and_drops_the_initial_choice) {
    stale(inports);
    inports->setCategory(u"");
    // Being defined in the same dictionary is not enough to be offered: this class is in the
    // definitions, but the allowable list is empty.
    inports->setInitialStorageClass(legacy(u"NotAllowed"));
    inports->setInitialMemorySection(vd::MemorySection::create(model));
    inports->setInitialCSCAttributesSchema(u"schema");

    // The argument is a usable category name, so the category staying empty below is due to the
    // missing candidates and not to the argument.
    inports->updateCalculatedStorageClasses(u"Inports");

    EXPECT_TRUE(modelLevel(inports).empty());
    EXPECT_TRUE(individualLevel(inports).empty());
    EXPECT_EQ(inports->getCategory(), u"") << "no candidate, so the category stays empty";
    // The memory section and the schema go together with the storage class they were chosen for.
    EXPECT_FALSE(inports->hasInitialStorageClass());
    EXPECT_FALSE(inports->hasInitialMemorySection());
    EXPECT_EQ(inports->getInitialCSCAttributesSchema(), u"");
}

// The candidate list is empty here too, but no storage class is dropped. The section and the
// schema are therefore cleared as companions of a dropped class, not because nothing is offered.
TEST_F(CalculatedLists, without_an_initial_storage_class_the_memory_section_and_schema_stay) {
    const vd::MemorySection section = vd::MemorySection::create(model);
    inports->setInitialMemorySection(section);
    inports->setInitialCSCAttributesSchema(u"schema");
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(inports->getInitialMemorySection(), section);
    EXPECT_EQ(inports->getInitialCSCAttributesSchema(), u"schema");
}

TEST_F(CalculatedLists, each_candidate_is_judged_per_level_in_list_order) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    const vd::LegacyStorageClass grouped = legacy(u"Grouped", kGrouped);
    const vd::LegacyStorageClass fileScope = legacy(u"File", kFileScope);
    const vd::LegacyStorageClass second = legacy(u"Second");
    // The list order (grouped, plain, fileScope, second) differs from the order of creation, where
    // plain comes before grouped. A result that followed the definitions would give plain,
    // grouped, second at the individual level and fail.
    for (const auto& sc : {vd::AbstractStorageClass(grouped), vd::AbstractStorageClass(plain),
                           vd::AbstractStorageClass(fileScope), vd::AbstractStorageClass(second)})
        inports->getAllowableStorageClassesMutable().add(sc);
    stale(inports);

    inports->updateCalculatedStorageClasses(u"Inports");

    // Of the four candidates the model level loses grouped and fileScope, while the individual
    // level loses just fileScope. The stale entries are gone from both.
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{plain, second}));
    EXPECT_EQ(individualLevel(inports), (std::vector<ModelElement>{grouped, plain, second}));
}

// The model level list decides about the initial choice: a grouped class is in the individual list
// and is dropped all the same.
TEST_F(CalculatedLists, an_initial_storage_class_offered_only_individually_is_dropped) {
    struct Case {
        const char* title;
        Settings settings;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"offered at both levels", {}, true},
        {"offered at the individual level only", kGrouped, false},
        {"offered nowhere", kFileScope, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh template per case gives empty lists and no initial choices. With the shared
        // inports, the class allowed by one case would still be a candidate in the next.
        const vd::DataConfiguration conf =
            configurationOf(addTemplate(), schema().prop_SoftwareComponentTemplate_Inports);
        const vd::LegacyStorageClass sc = legacy(u"Sc", c.settings);
        const vd::MemorySection section = vd::MemorySection::create(model);
        conf->getAllowableStorageClassesMutable().add(sc);
        conf->setInitialStorageClass(sc);
        conf->setInitialMemorySection(section);
        conf->setInitialCSCAttributesSchema(u"schema");
        conf->updateCalculatedStorageClasses(u"Inports");
        // One flag covers all three values, because they are kept or dropped together.
        EXPECT_EQ(conf->getInitialStorageClass() == sc, c.kept);
        EXPECT_EQ(conf->getInitialMemorySection() == section, c.kept);
        EXPECT_EQ(conf->getInitialCSCAttributesSchema(), c.kept ? u"schema" : u"");
    }
}

TEST_F(CalculatedLists, the_category_is_filled_once_and_then_judges) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    // Emptied so that there is something to fill in. With Plain as a candidate the argument
    // becomes the category, unlike in the first test, where no candidate exists and it stays
    // empty.
    inports->setCategory(u"");
    inports->getAllowableStorageClassesMutable().add(plain);
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(inports->getCategory(), u"Inports");
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{plain}));

    // A stored category is never overwritten, and it is the one that judges:
    // ModelData offers no legacy storage class.
    inports->setCategory(u"ModelData");
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(inports->getCategory(), u"ModelData");
    EXPECT_TRUE(modelLevel(inports).empty());
    EXPECT_TRUE(individualLevel(inports).empty());
}

TEST_F(CalculatedLists, an_unknown_stored_category_is_refused_and_changes_nothing) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    const vd::MemorySection section = vd::MemorySection::create(model);
    inports->getAllowableStorageClassesMutable().add(plain);
    inports->setInitialStorageClass(legacy(u"NotAllowed"));
    inports->setInitialMemorySection(section);
    inports->setInitialCSCAttributesSchema(u"schema");
    // Differs from the valid name Inports in letter case alone, so this also shows that categories
    // are matched exactly.
    inports->setCategory(u"inports");
    stale(inports);
    // Copies taken before the call, to be compared with the lists after the refusal.
    const std::vector<ModelElement> staleModel = modelLevel(inports);
    const std::vector<ModelElement> staleIndividual = individualLevel(inports);
    const vd::AbstractStorageClass initial = inports->getInitialStorageClass();

    // The message names the stored category, not the argument, which is valid here.
    velmark_test::expectMessage([&] { inports->updateCalculatedStorageClasses(u"Inports"); }, "CorvennaCoderApp:data",
                                "InvalidConstraintCategory", {u"inports"});

    // A call that went through would replace the stale entries by Plain and drop NotAllowed with
    // its section and schema. Each check below would therefore notice a write made before the
    // category was refused.
    EXPECT_EQ(modelLevel(inports), staleModel);
    EXPECT_EQ(individualLevel(inports), staleIndividual);
    EXPECT_EQ(inports->getCategory(), u"inports");
    EXPECT_EQ(inports->getInitialStorageClass(), initial);
    EXPECT_EQ(inports->getInitialMemorySection(), section);
    EXPECT_EQ(inports->getInitialCSCAttributesSchema(), u"schema");
}

TEST_F(CalculatedLists, an_unresolved_initial_storage_class_matching_nothing_is_cleared_with_a_warning) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    // A proxy is a non-empty handle for an element that is not loaded. No element with this
    // identifier is created here, so it matches no candidate.
    const auto proxy = qe::zero::handle_cast<vd::AbstractStorageClass>(
        model->createProxy(schema().cls_LegacyStorageClass, boost::uuids::uuid{{1, 2, 3}}));
    ASSERT_TRUE(proxy->isProxy());
    inports->setInitialStorageClass(proxy);
    inports->setInitialMemorySection(vd::MemorySection::create(model));
    inports->setInitialCSCAttributesSchema(u"schema");
    // The template gets a name because the warning text is searched for it below.
    tmpl->setName(u"Components");
    // Has to exist before the call, so that the warning is recorded.
    krsv::WarningRecorder warnings;
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_FALSE(inports->hasInitialStorageClass());
    EXPECT_FALSE(inports->hasInitialMemorySection());
    EXPECT_EQ(inports->getInitialCSCAttributesSchema(), u"");

    // An assertion rather than an expectation, since the next line reads the first entry.
    ASSERT_EQ(warnings.warnings().size(), 1u);
    const krsv::Warning& w = warnings.warnings()[0];
    EXPECT_EQ(w.id, (foundation::core::except::MessageId{"CorvennaCoderApp:data", "UnresolvedReferenceCleared"}));
    // The text must tell a user where the reference was and what it pointed to: the template, the
    // configuration, the property and the identifier. The identifier is converted because the text
    // is UTF-16.
    for (const std::u16string& part :
         {tmpl->getName(), std::u16string(u"Inports"), std::u16string(u"InitialStorageClass"),
          fl::i18n::to_ustring(qe::zero::uuidToString(boost::uuids::uuid{{1, 2, 3}}))})
        EXPECT_NE(w.text.find(part), std::u16string::npos) << fl::i18n::to_string(w.text);

    // Nothing unresolved is left, so a later recomputation says nothing.
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(warnings.warnings().size(), 1u);
}

TEST_F(CalculatedLists,
       an_initial_storage_class_of_the_dictionary_itself_that_is_not_offered_is_cleared_without_a_warning) {
    inports->getAllowableStorageClassesMutable().add(legacy(u"Plain"));
    // A resolved element of the same dictionary. It is dropped just like the proxy in the test
    // above, but silently, since no unresolved reference is lost.
    inports->setInitialStorageClass(legacy(u"NotAllowed"));
    krsv::WarningRecorder warnings;
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_FALSE(inports->hasInitialStorageClass());
    EXPECT_TRUE(warnings.warnings().empty());
}

TEST_F(CalculatedLists, an_unresolved_initial_memory_section_matching_nothing_is_kept) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    inports->setInitialStorageClass(plain);
    // The section is not checked against anything on its own. Its storage class is offered and
    // stays, so the section stays too, even though it is unresolved.
    const auto proxy = qe::zero::handle_cast<vd::AbstractMemorySection>(
        model->createProxy(schema().cls_MemorySection, boost::uuids::uuid{{4, 5, 6}}));
    inports->setInitialMemorySection(proxy);
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(inports->getInitialStorageClass(), plain);
    EXPECT_EQ(inports->getInitialMemorySection(), proxy);
}

TEST_F(CalculatedLists, the_recomputation_is_one_undoable_step) {
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    inports->setCategory(u"");
    {
        qe::zero::Transaction t = model->beginTransaction(true);
        inports->updateCalculatedStorageClasses(u"Inports");
        // Makes sure that the recomputation did write something, as the checks after the rollback
        // would otherwise prove nothing.
        ASSERT_EQ(modelLevel(inports).size(), 1u);
        // The calculated lists and the filled-in category must be undone together, which holds
        // only while both are written inside the surrounding transaction.
        t.rollBack();
    }
    EXPECT_TRUE(modelLevel(inports).empty());
    EXPECT_EQ(inports->getCategory(), u"");
}

// ---- referenced dictionaries ----

class ReferencedCalculatedLists : public CalculatedLists {
protected:
    entries_test::ShippingStandIn shipping;
    // Held by pointer so that a dictionary keeps its address when the vector grows and references
    // to it stay valid.
    std::vector<std::unique_ptr<entries_test::Dictionary>> referenced;

    // Adds just the record. Whether a dictionary can be found under that name depends on what was
    // added to shipping.
    void reference(const std::u16string& name) {
        const vd::ReferenceContainerInfo record = vd::ReferenceContainerInfo::create(model);
        record->setName(name);
        container->getReferencedContainersMutable().add(record);
    }
    // A referenced dictionary whose default template allows one legacy storage class in Inports.
    void referenceDictionaryAllowingInInports(const std::u16string& name) {
        entries_test::Dictionary& other = *referenced.emplace_back(std::make_unique<entries_test::Dictionary>());
        // The template and the class are both made from the other dictionary's definitions, so the
        // offered class belongs to its model and not to the fixture's.
        configurationOf(addTemplate(other.defs()), schema().prop_SoftwareComponentTemplate_Inports)
            ->getAllowableStorageClassesMutable()
            .add(legacy(u"Theirs", {}, other.defs()));
        // The same name goes to both calls, as it is the link between record and dictionary.
        shipping.add(name, other);
        reference(name);
    }
};

TEST_F(ReferencedCalculatedLists, a_referenced_dictionary_without_a_template_contributes_nothing) {
    entries_test::Dictionary empty;  // definitions without a template
    shipping.add(u"EmptyRef", empty);
    // The name leads to an open dictionary, so what is tested is the lack of a template and not a
    // failed lookup.
    reference(u"EmptyRef");
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    inports->updateCalculatedStorageClasses(u"Inports");
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{plain}));
}

// A record read from a file may name a dictionary that is not open: it
// contributes nothing, and no empty dictionary is registered under its name.
TEST_F(ReferencedCalculatedLists, a_record_naming_no_open_dictionary_contributes_and_registers_nothing) {
    reference(u"NotOpenAnywhere");
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    // Comparing the count before and after catches a registration under any name, while the lookup
    // below checks just the one expected name.
    const std::size_t registered = registry.getAllContainerIDs().size();
    // Goes through the call for the whole container, which must reach inports as well and still
    // offer Plain.
    vd::api::updateCalculatedCoderData(container);
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{plain}));
    EXPECT_FALSE(registry.hasModelInstance(u"!NotOpenAnywhere"));
    EXPECT_EQ(registry.getAllContainerIDs().size(), registered);
}

TEST_F(ReferencedCalculatedLists, an_unknown_category_argument_takes_nothing_from_referenced_templates) {
    referenceDictionaryAllowingInInports(u"Other");
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    // The argument selects the configuration to read in the referenced templates, and this one
    // selects none, so Theirs is missing. The configuration's own allowable list does not depend
    // on it.
    inports->updateCalculatedStorageClasses(u"NoSuchCategory");
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{plain}));
}

TEST_F(ReferencedCalculatedLists, referenced_dictionaries_offer_their_storage_classes_first_in_record_order) {
    referenceDictionaryAllowingInInports(u"First");
    referenceDictionaryAllowingInInports(u"Second");
    const vd::LegacyStorageClass plain = legacy(u"Plain");
    inports->getAllowableStorageClassesMutable().add(plain);
    stale(inports);

    inports->updateCalculatedStorageClasses(u"Inports");

    // Both classes have the same package and class name, and both are expected in the lists:
    // candidates from different dictionaries are not merged by name.
    const ModelElement first = referenced[0]->defs()->getStorageClasses().front();
    const ModelElement second = referenced[1]->defs()->getStorageClasses().front();
    // The lists are transient, so they may hold entries of the other dictionaries' models.
    EXPECT_EQ(modelLevel(inports), (std::vector<ModelElement>{first, second, plain}));
    EXPECT_EQ(individualLevel(inports), (std::vector<ModelElement>{first, second, plain}));
    EXPECT_EQ(inports->getCategory(), u"Inports");
}

}  // namespace
