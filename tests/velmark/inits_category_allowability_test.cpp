// The category lists, finding a template's configuration by category, adding
// a storage class to and removing it from one category of the default
// template, and carrying allowability over to a copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/any.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/CategoryAllowability.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "inits_fixture.hpp"

namespace {

using namespace qe::zero;
using namespace inits_test;

using Names = std::vector<std::string>;

// The comparison is element by element, so swapping two names fails as surely as a missing one.
// "ModelData" belongs to both groups and stands last in each.
TEST(CategoryNames, signal_and_parameter_lists_keep_their_fixed_orders) {
    EXPECT_EQ(vd::getSignalCategoryNames(), (Names{"Inports", "Outports", "InternalData", "SharedLocalDataStores",
                                                   "GlobalDataStores", "DataTransfers", "Constants", "ModelData"}));
    EXPECT_EQ(vd::getParameterCategoryNames(),
              (Names{"LocalParameters", "GlobalParameters", "ParameterArguments", "ModelData"}));
}

// Eight signal names and four parameter names make twelve, and dropping the second "ModelData"
// leaves eleven. The shared name keeps its place from the signal list, index 7, and the three
// remaining parameter names start at index 8.
TEST(CategoryNames, all_names_are_the_signal_list_then_the_new_parameter_names_with_model_data_once) {
    const Names& all = vd::getAllCategoryNames();
    // Fatal on purpose: the index 7 and the iterator begin() + 8 below would run past the end of a
    // shorter list.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "ModelData"), 1);
    EXPECT_EQ(all[7], "ModelData");
    const Names& signals = vd::getSignalCategoryNames();
    // This form of std::equal takes its length from the signal list, so it checks a prefix of the
    // full list and relies on the size assertion above.
    EXPECT_TRUE(std::equal(signals.begin(), signals.end(), all.begin()));
    EXPECT_EQ(Names(all.begin() + 8, all.end()), (Names{"LocalParameters", "GlobalParameters", "ParameterArguments"}));
}

TEST(CategoryNames, all_names_are_exactly_the_templates_data_configuration_properties) {
    // Sets are compared because the two orders differ: "Constants" is third in the schema order
    // but seventh among the signal names. A set hides repeats, which the size and count checks of
    // the previous test cover.
    std::set<std::string> fromSchema;
    for (const meta::Property& p : dataCategoryProperties()) fromSchema.insert(propertyName(p));
    const Names& all = vd::getAllCategoryNames();
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), fromSchema);
}

class CategoryConfiguration : public Dictionary {};

TEST_F(CategoryConfiguration, each_category_name_finds_the_configuration_of_its_own_slot) {
    const vd::SoftwareComponentTemplate tmpl = addTemplate();
    for (const meta::Property& property : dataCategoryProperties()) {
        const vd::DataConfiguration found = vd::getCategoryConfiguration(tmpl, propertyName(property));
        ASSERT_TRUE(found) << propertyName(property);
        // Equal handles mean the very configuration in that slot, so a lookup that returned a
        // neighbouring slot's configuration would fail here.
        EXPECT_EQ(found, configurationOf(tmpl, property)) << propertyName(property);
    }
}

TEST_F(CategoryConfiguration, other_names_give_the_empty_handle) {
    const vd::SoftwareComponentTemplate tmpl = addTemplate();
    // The match is exact: other letter case, a trailing space and the empty string all miss.
    // "Execution", "InitializeTerminate" and "SharedUtility" are real slots of the template, but
    // they hold function configurations, so this lookup has to refuse them too.
    for (const char* name : {"inports", "INPORTS", "Inports ", "", "Execution", "InitializeTerminate", "SharedUtility",
                             "Name", "owner", "TimerService"}) {
        EXPECT_TRUE(vd::getCategoryConfiguration(tmpl, name).isNull()) << '"' << name << '"';
    }
}

// Unpacks the entry a reference carries and widens it to ModelElement, so it can be compared with
// a configuration handle of another static type. boost::any_cast throws if the reference holds
// something other than a CoderDataEntry.
ModelElement entryOf(const velmark::CoderDataReference& ref) {
    return boost::any_cast<vd::CoderDataEntry>(ref.getCoderDataEntry());
}

TEST_F(CategoryConfiguration, references_list_the_signal_then_the_parameter_configurations) {
    const vd::SoftwareComponentTemplate tmpl = addTemplate();
    const std::vector<velmark::CoderDataReference> refs =
        vd::getCategoryConfigurationReferences(velmark::CoderDataReference(tmpl));
    // The expected order is built from the two lists and not from getAllCategoryNames(), which has
    // "ModelData" once. Here 8 + 4 gives twelve references, against eleven distinct names.
    Names expected = vd::getSignalCategoryNames();
    for (const std::string& name : vd::getParameterCategoryNames()) expected.push_back(name);
    ASSERT_EQ(refs.size(), expected.size());
    for (std::size_t i = 0; i < refs.size(); ++i)
        EXPECT_EQ(entryOf(refs[i]), ModelElement(vd::getCategoryConfiguration(tmpl, expected[i]))) << expected[i];
    // "ModelData" closes both lists, so its configuration is listed twice.
    EXPECT_EQ(entryOf(refs[7]), entryOf(refs[11]));
}

TEST_F(CategoryConfiguration, an_empty_template_handle_gives_the_empty_handle) {
    EXPECT_TRUE(vd::getCategoryConfiguration(vd::SoftwareComponentTemplate(), "Inports").isNull());
}

// The Dictionary base is built first, so the definitions already exist when these members are
// initialised. The template made here is thereby the first one in the dictionary, which is the one
// the add and remove functions edit. A test that needs another template must add it afterwards.
class AllowableStorageClasses : public Dictionary {
protected:
    vd::SoftwareComponentTemplate tmpl = addTemplate();
    vd::StorageClass sc = addStorageClass();

    // Looks in the fixture's own template, so a test that adds a second template still gets the
    // first one's configuration.
    vd::DataConfiguration category(const std::string& name) const { return vd::getCategoryConfiguration(tmpl, name); }
};

// The two ends are the category's list of allowable storage classes and the storage class's own
// list of configurations. Both must show a single link after a repeated add.
TEST_F(AllowableStorageClasses, adding_twice_leaves_the_storage_class_once_on_both_ends) {
    vd::addToAllowableStorageClasses(sc, "ModelData");
    vd::addToAllowableStorageClasses(sc, "ModelData");
    const vd::DataConfiguration modelData = category("ModelData");
    EXPECT_EQ(modelData->getAllowableStorageClasses().size(), 1u);
    EXPECT_EQ(modelData->getAllowableStorageClasses().front(), sc);
    EXPECT_EQ(sc->getConfiguration().size(), 1u);
    // The helper walks all eleven categories, so this also shows that no other category took the
    // storage class in.
    EXPECT_EQ(categoriesHolding(tmpl, sc), Names{"ModelData"});
}

// Order matters here, so the test compares positions: the class that was allowed first stays at
// index 0 and the new one goes to index 1.
TEST_F(AllowableStorageClasses, adding_appends_after_the_storage_classes_already_allowed) {
    const vd::StorageClass other = addStorageClass();
    vd::addToAllowableStorageClasses(other, "Inports");
    vd::addToAllowableStorageClasses(sc, "Inports");
    const auto& list = category("Inports")->getAllowableStorageClasses();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], other);
    EXPECT_EQ(list[1], sc);
}

TEST_F(AllowableStorageClasses, only_the_first_template_is_edited) {
    // Appended behind the fixture's template, so it is second in the definitions and must stay
    // untouched.
    const vd::SoftwareComponentTemplate second = addTemplate();
    vd::addToAllowableStorageClasses(sc, "Outports");
    EXPECT_EQ(categoriesHolding(tmpl, sc), Names{"Outports"});
    EXPECT_TRUE(categoriesHolding(second, sc).empty());
}

TEST_F(AllowableStorageClasses, a_name_that_is_no_data_category_changes_nothing) {
    for (const char* name : {"Execution", "inports", ""}) vd::addToAllowableStorageClasses(sc, name);
    // The storage class's own end of the link is enough to check: an entry in whichever category
    // would show up in this list.
    EXPECT_TRUE(sc->getConfiguration().empty());
}

TEST_F(AllowableStorageClasses, a_storage_class_outside_any_definitions_changes_nothing) {
    // The element lives in the same model but is added to no definitions. The functions receive
    // just the storage class and a name, so without an owner there is no way from it to a
    // template.
    const vd::StorageClass loose = vd::StorageClass::create(model);
    vd::addToAllowableStorageClasses(loose, "Inports");
    vd::removeFromAllowableStorageClasses(loose, "Inports");
    EXPECT_TRUE(loose->getConfiguration().empty());
    EXPECT_TRUE(category("Inports")->getAllowableStorageClasses().empty());
}

// The initial choices of one configuration, as the removal may leave them.
struct Initials {
    // The handles are held as plain ModelElement, and a default-made Initials has two empty
    // handles and an empty string. That is exactly the cleared state, so tests compare with
    // Initials{}.
    ModelElement storageClass;
    ModelElement memorySection;
    std::u16string schema;
    bool operator==(const Initials&) const = default;
};

// Takes the values at the moment of the call. A result stored before an edit therefore stays as it
// was and can be compared with a later one.
Initials initialsOf(const vd::DataConfiguration& c) {
    return {c->getInitialStorageClass(), c->getInitialMemorySection(), c->getInitialCSCAttributesSchema()};
}

struct RemovalCase {
    const char* name;
    bool allowable;  // the storage class is in the list before the removal
    bool initial;    // and it is the configuration's initial storage class
    // Expected outcome, true just for the row where both flags above are true.
    bool clearsInitials;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class RemovalFromOneCategory : public AllowableStorageClasses, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalFromOneCategory, clears_the_initial_choices_only_for_an_allowable_initial_storage_class) {
    const RemovalCase& c = GetParam();
    // This class stays in the list throughout. It shows that removal takes out one entry and not
    // the whole list, and it serves as the initial choice in the rows where sc is not initial.
    const vd::StorageClass other = addStorageClass();
    const vd::DataConfiguration configuration = category("GlobalParameters");
    const vd::MemorySection section = vd::MemorySection::create(model);
    vd::addToAllowableStorageClasses(other, "GlobalParameters");
    if (c.allowable) vd::addToAllowableStorageClasses(sc, "GlobalParameters");
    // Set independently of the list, which makes the row "not_allowable_but_initial" possible: the
    // list holds just the other class while sc is the initial choice.
    configuration->setInitialStorageClass(c.initial ? vd::AbstractStorageClass(sc) : vd::AbstractStorageClass(other));
    configuration->setInitialMemorySection(section);
    configuration->setInitialCSCAttributesSchema(u"{\"a\":1}");
    // Taken after all three setters, so the unchanged rows compare against filled values and
    // cannot pass merely because everything was empty.
    const Initials before = initialsOf(configuration);

    vd::removeFromAllowableStorageClasses(sc, "GlobalParameters");

    EXPECT_FALSE(configuration->getAllowableStorageClasses().contains(sc));
    EXPECT_TRUE(configuration->getAllowableStorageClasses().contains(other));
    EXPECT_TRUE(sc->getConfiguration().empty());
    if (c.clearsInitials) {
        // All three choices go together: the memory section and the attribute schema are dropped
        // along with the storage class they were chosen with.
        EXPECT_EQ(initialsOf(configuration), (Initials{}));
    } else {
        // For "not_allowable_but_initial" this means sc remains the initial storage class, since
        // removing an entry that is not in the list has no further effect.
        EXPECT_EQ(initialsOf(configuration), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalFromOneCategory,
                         ::testing::Values(RemovalCase{"allowable_and_initial", true, true, true},
                                           RemovalCase{"allowable_not_initial", true, false, false},
                                           RemovalCase{"not_allowable_but_initial", false, true, false},
                                           RemovalCase{"neither", false, false, false}),
                         [](const ::testing::TestParamInfo<RemovalCase>& param) {
                             // GoogleTest appends this to the test name, so each row needs a name
                             // of its own.
                             return std::string(param.param.name);
                         });

// The initial memory section is never set here, so the clearing has to cope with an empty one and
// still reset the storage class and the schema.
TEST_F(AllowableStorageClasses, removal_without_initial_memory_section_still_clears_the_rest) {
    const vd::DataConfiguration configuration = category("Inports");
    vd::addToAllowableStorageClasses(sc, "Inports");
    configuration->setInitialStorageClass(sc);
    configuration->setInitialCSCAttributesSchema(u"x");
    vd::removeFromAllowableStorageClasses(sc, "Inports");
    EXPECT_EQ(initialsOf(configuration), (Initials{}));
}

TEST_F(AllowableStorageClasses, removal_leaves_the_other_categories_alone) {
    vd::addToAllowableStorageClasses(sc, "Inports");
    vd::addToAllowableStorageClasses(sc, "Outports");
    vd::removeFromAllowableStorageClasses(sc, "Inports");
    EXPECT_EQ(categoriesHolding(tmpl, sc), Names{"Outports"});
}

TEST_F(AllowableStorageClasses, edits_open_no_transaction_of_their_own) {
    // The fixture's template was made before this transaction, so the roll-back has just the new
    // link to undo. Both ends are checked afterwards, since a link left on one side would break
    // the pairing.
    Transaction t = model->beginTransaction(true);
    vd::addToAllowableStorageClasses(sc, "Constants");
    t.rollBack();
    EXPECT_TRUE(category("Constants")->getAllowableStorageClasses().empty());
    EXPECT_TRUE(sc->getConfiguration().empty());
}

// ---- carrying allowability over to a copy ----

// One entry kind whose allowability a copy takes over: storage classes sit in
// StorageClasses and AllowableStorageClasses, memory sections in
// MemorySections and AllowableMemorySections.
template <class E>
struct Kind {
    // True for the two storage class types and false for the two memory section types. It picks
    // the list at compile time, and the branch not taken is discarded, so an entry is never
    // offered to a list of the wrong kind.
    static constexpr bool kStorageClass = std::is_base_of_v<vd::AbstractStorageClass, E>;
    static E make(const vd::C_Definitions& d) {
        // Created in the model of the given definitions, because source and target dictionaries in
        // these tests can belong to different models.
        const E e = E::create(d->getModel());
        if constexpr (kStorageClass) d->getStorageClassesMutable().add(e);
        else d->getMemorySectionsMutable().add(e);
        return e;
    }
    // Writes to the list directly instead of calling addToAllowableStorageClasses. The set-up thus
    // works for memory sections too and does not depend on the functions under test.
    static void allow(const vd::DataConfiguration& c, const E& e) {
        if constexpr (kStorageClass) c->getAllowableStorageClassesMutable().add(e);
        else c->getAllowableMemorySectionsMutable().add(e);
    }
};

template <class E>
class CopyAllowability : public Dictionary {
protected:
    // The target dictionary, in a model of its own.
    Model targetModel = Model::create();
    vd::Container targetContainer = vd::Container::create(targetModel);
    vd::C_Definitions target = vd::C_Definitions::create(targetModel);
    vd::SoftwareComponentTemplate sourceTemplate = addTemplate();
    vd::SoftwareComponentTemplate targetTemplate;

    // The target template starts as an empty handle and is filled here, once the target
    // definitions hang in their container.
    CopyAllowability() {
        targetContainer->setCDefinitions(target);
        targetTemplate = addTemplate(target);
    }
};

using EntryKinds =
    ::testing::Types<vd::StorageClass, vd::LegacyStorageClass, vd::MemorySection, vd::LegacyMemorySection>;
// Runs each typed test below once per entry kind. Inside them fixture members need "this->",
// because the base class depends on the type parameter.
TYPED_TEST_SUITE(CopyAllowability, EntryKinds);

TYPED_TEST(CopyAllowability, copy_becomes_allowable_in_the_sources_categories_appended_at_the_end) {
    const TypeParam source = Kind<TypeParam>::make(this->definitions);
    // Occupies the target lists beforehand, so that the copy's place behind existing entries can
    // be seen.
    const TypeParam already = Kind<TypeParam>::make(this->target);
    const TypeParam copy = Kind<TypeParam>::make(this->target);
    for (const char* name : {"Inports", "GlobalParameters"}) {
        Kind<TypeParam>::allow(vd::getCategoryConfiguration(this->sourceTemplate, name), source);
        Kind<TypeParam>::allow(vd::getCategoryConfiguration(this->targetTemplate, name), already);
    }

    vd::copyCategoryAllowability(*source.impl(), copy);

    EXPECT_EQ(Dictionary::categoriesHolding(this->targetTemplate, copy), (Names{"Inports", "GlobalParameters"}));
    for (const char* name : {"Inports", "GlobalParameters"}) {
        const vd::DataConfiguration c = vd::getCategoryConfiguration(this->targetTemplate, name);
        // Each run allows entries of one kind, so one of the two lists is empty and the other is
        // the one to compare. If both were empty, the comparison below would fail.
        const std::vector<ModelElement> list = c->getAllowableStorageClasses().empty()
                                                   ? c->getAllowableMemorySections().snapshot()
                                                   : c->getAllowableStorageClasses().snapshot();
        EXPECT_EQ(list, (std::vector<ModelElement>{already, copy})) << name;
    }
    // The source keeps its own allowability.
    EXPECT_EQ(Dictionary::categoriesHolding(this->sourceTemplate, source), (Names{"Inports", "GlobalParameters"}));
}

TYPED_TEST(CopyAllowability, configurations_of_a_second_template_give_the_copy_nothing) {
    const vd::SoftwareComponentTemplate second = this->addTemplate();
    const TypeParam source = Kind<TypeParam>::make(this->definitions);
    const TypeParam copy = Kind<TypeParam>::make(this->target);
    // The source is allowable in the second template alone, and the copy must come out with no
    // configuration at all.
    Kind<TypeParam>::allow(vd::getCategoryConfiguration(second, "Inports"), source);
    vd::copyCategoryAllowability(*source.impl(), copy);
    EXPECT_TRUE(copy->getConfiguration().empty());
}

TYPED_TEST(CopyAllowability, categories_the_copy_already_had_stay) {
    const TypeParam source = Kind<TypeParam>::make(this->definitions);
    const TypeParam copy = Kind<TypeParam>::make(this->target);
    Kind<TypeParam>::allow(vd::getCategoryConfiguration(this->sourceTemplate, "ModelData"), source);
    Kind<TypeParam>::allow(vd::getCategoryConfiguration(this->targetTemplate, "Constants"), copy);
    vd::copyCategoryAllowability(*source.impl(), copy);
    // The names come back in schema order, where "Constants" precedes "ModelData", so this says
    // nothing about which link was made first.
    EXPECT_EQ(Dictionary::categoriesHolding(this->targetTemplate, copy), (Names{"Constants", "ModelData"}));
}

TYPED_TEST(CopyAllowability, a_copy_within_the_same_dictionary_follows_the_source) {
    const TypeParam source = Kind<TypeParam>::make(this->definitions);
    // Source and copy share the definitions, so the same template is both read for the source's
    // categories and extended with the copy.
    const TypeParam copy = Kind<TypeParam>::make(this->definitions);
    for (const char* name : {"DataTransfers", "SharedLocalDataStores", "GlobalDataStores"})
        Kind<TypeParam>::allow(vd::getCategoryConfiguration(this->sourceTemplate, name), source);
    vd::copyCategoryAllowability(*source.impl(), copy);
    EXPECT_EQ(Dictionary::categoriesHolding(this->sourceTemplate, copy),
              (Names{"DataTransfers", "SharedLocalDataStores", "GlobalDataStores"}));
}

}  // namespace
