// The container's operations (kind of dictionary, emptiness, reset,
// definition sets by class name, referenced-container records) and the
// records themselves.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using qe::zero::ModelElement;

// Keeps order and repeated names, so a comparison with its result also checks the position and
// number of the records.
std::vector<std::u16string> recordNames(const vd::Container& c) {
    std::vector<std::u16string> out;
    for (const vd::ReferenceContainerInfo& r : c->getReferencedContainers()) out.push_back(r->getName());
    return out;
}

// One row of the table. fill gets a new model and a container in it without definitions, and empty
// is the answer expected afterwards.
struct ContainerEmptiness {
    const char* title;
    std::function<void(const qe::zero::Model&, const vd::Container&)> fill;
    bool empty;
};

// A runtime environment makes the container non-empty. Otherwise the answer is that of its
// definitions, and a container without definitions counts as empty. This is why a record alone
// leaves it empty, while the same record beside definitions does not: the definitions count the
// container's records in their own emptiness test.
TEST(ContainerIsEmpty, looks_at_the_definitions_and_the_runtime_environment_only) {
    const std::vector<ContainerEmptiness> cases = {
        {"no definitions, no runtime environment", [](auto&, auto&) {}, true},
        {"no definitions, but a record",
         [](auto& m, auto& c) {
             // The record goes straight into the sequence, so the container still has no
             // definitions when it is asked.
             const auto r = vd::ReferenceContainerInfo::create(m);
             c->getReferencedContainersMutable().add(r);
         },
         true},
        {"empty definitions", [](auto& m, auto& c) { c->setCDefinitions(vd::C_Definitions::create(m)); }, true},
        {"empty definitions and a runtime environment",
         [](auto& m, auto& c) {
             c->setCDefinitions(vd::C_Definitions::create(m));
             c->setRTEDefinition(vd::RuntimeEnvironment::create(m));
         },
         false},
        {"definitions and one record",
         [](auto& m, auto& c) {
             c->setCDefinitions(vd::C_Definitions::create(m));
             c->addReferencedContainer(u"X");
         },
         false},
        {"a definition set in Definitions",
         [](auto& m, auto& c) {
             // Sets held in Definitions are not looked at, even when they contain an entry as this
             // one does.
             const auto extra = vd::C_Definitions::create(m);
             c->getDefinitionsMutable().add(extra);
             extra->create(u"FunctionClass", u"F");
         },
         true},
    };
    for (const ContainerEmptiness& c : cases) {
        SCOPED_TRACE(c.title);
        const qe::zero::Model model = qe::zero::Model::create();
        const vd::Container container = vd::Container::create(model);
        c.fill(model, container);
        EXPECT_EQ(container->isEmpty(), c.empty);
    }
}

// init replaces the definitions with a new empty set and drops the records and the runtime
// environment. The sets in Definitions, the context and the ID stay, because they belong to the
// container and not to the contents being reset.
TEST(ContainerInit, resets_to_empty_definitions_and_keeps_the_container_state) {
    Dictionary d;
    const vd::C_Definitions first = d.defs();
    first->create(u"SoftwareComponentTemplate", u"T");
    // The runtime environment is created through the definitions but is held by the container,
    // which is why the check after init asks the container for it.
    first->create(u"RuntimeEnvironment", u"R");
    d.container->addReferencedContainer(u"Shipped");
    const auto extra = vd::C_Definitions::create(d.model);
    d.container->getDefinitionsMutable().add(extra);
    d.container->setContext("dictionary");
    d.container->setID(u"file.krdd");
    d.container->init();
    // init destroys the old definitions, unlike setCDefinitions, which would only detach them.
    // Handles kept from before init therefore read false.
    EXPECT_FALSE(first);
    const vd::C_Definitions second = d.defs();
    ASSERT_TRUE(second);
    EXPECT_NE(ModelElement(second), ModelElement(first));
    EXPECT_TRUE(second->isEmpty());
    EXPECT_FALSE(second->hasSoftwareComponentTemplates());
    EXPECT_FALSE(d.container->hasReferencedContainers());
    EXPECT_FALSE(d.container->hasRTEDefinition());
    EXPECT_TRUE(d.container->isEmpty());
    EXPECT_EQ(d.container->getDefinitions().snapshot(), std::vector<ModelElement>{extra});
    EXPECT_EQ(d.container->getContext(), "dictionary");
    EXPECT_EQ(d.container->getID(), u"file.krdd");
    // Definitions that are already empty are replaced as well, so no handle to them may be kept
    // across init.
    d.container->init();
    EXPECT_FALSE(second);
    EXPECT_TRUE(d.defs());
}

// Starts from a container without definitions, so init has nothing to destroy. One commit means
// that the steps inside init belong to a single outer transaction.
TEST(ContainerInit, gives_a_new_container_its_definitions_in_one_transaction) {
    const qe::zero::Model model = qe::zero::Model::create();
    const vd::Container container = vd::Container::create(model);
    const auto commits = countCommits(model);
    container->init();
    EXPECT_EQ(commits->commits, 1);
    EXPECT_TRUE(container->hasCDefinitions());
    EXPECT_EQ(ModelElement(container->getCDefinitions()->getOwner()), ModelElement(container));
}

TEST(ContainerInit, undone_with_its_caller_keeps_everything) {
    Dictionary d;
    const vd::C_Definitions first = d.defs();
    const auto tmpl = first->create(u"SoftwareComponentTemplate", u"T");
    d.container->addReferencedContainer(u"Shipped");
    {
        // Not committed, so the end of the scope undoes it together with everything init did
        // inside. The same definitions, template and record are then back, not copies of them.
        qe::zero::Transaction outer = d.model->beginTransaction(true);
        d.container->init();
    }
    EXPECT_EQ(ModelElement(d.defs()), ModelElement(first));
    EXPECT_TRUE(tmpl);
    EXPECT_EQ(recordNames(d.container), std::vector<std::u16string>{u"Shipped"});
}

// The context is compared as a whole string. Another case, a trailing space or an empty text makes
// the answer false.
TEST(ContainerIsShippingDictionary, needs_the_exact_context) {
    const std::vector<std::pair<std::string, bool>> contexts = {
        {"shipping_dictionary", true},   {"none", false}, {"dictionary", false}, {"SHIPPING_DICTIONARY", false},
        {"shipping_dictionary ", false}, {"", false}};
    for (const auto& [context, shipping] : contexts) {
        SCOPED_TRACE(context);
        Dictionary d;
        d.container->setContext(context);
        EXPECT_EQ(d.container->isShippingDictionary(), shipping);
    }
    Dictionary d;
    // The context was left at its default here, so the section does not depend on being a shipping
    // dictionary.
    EXPECT_EQ(d.container->getSection(), "Coder_Data");
}

TEST(ContainerDefinitionByType, answers_the_definitions_or_searches_the_definition_sets) {
    const qe::zero::Model model = qe::zero::Model::create();
    const vd::Container container = vd::Container::create(model);
    // With no definitions set, the exact class name gives a null handle and no error. The names
    // below raise a message instead, so callers have to handle two kinds of failure.
    EXPECT_TRUE(container->getDefinitionByType("C_Definitions").isNull());
    for (const std::string name : {"c_definitions", "", "Container", "velmark.data.C_Definitions"}) {
        SCOPED_TRACE(name);
        // The message carries the requested name. Copying it character by character into UTF-16 is
        // enough because the names used are plain ASCII.
        velmark_test::expectMessage([&] { container->getDefinitionByType(name); }, "CorvennaCoderApp:data",
                                    "InvalidDefinitionType", {std::u16string(name.begin(), name.end())});
    }
    container->init();
    EXPECT_EQ(ModelElement(container->getDefinitionByType("C_Definitions")),
              ModelElement(container->getCDefinitions()));
    // "C_Definitions" never searches the sets; other names find the first set of that class.
    const auto first = vd::C_Definitions::create(model);
    const auto second = vd::C_Definitions::create(model);
    container->getDefinitionsMutable().add(first);
    container->getDefinitionsMutable().add(second);
    // Two sets of this class are still in Definitions at this point, yet the lookup below gives
    // null because it asks for the CDefinitions property alone.
    container->setCDefinitions(vd::C_Definitions());
    EXPECT_TRUE(container->getDefinitionByType("C_Definitions").isNull());
    // Class names are matched with their case: sets of C_Definitions are present, and a small
    // first letter still ends in the message.
    velmark_test::expectMessage([&] { container->getDefinitionByType("c_Definitions"); }, "CorvennaCoderApp:data",
                                "InvalidDefinitionType", {u"c_Definitions"});
}

// Five calls leave three records. Names that differ in case are different names, and the empty
// name is treated like the others, so it is stored once and can be found.
TEST(ContainerReferencedContainers, adds_each_name_once_and_compares_exactly) {
    Dictionary d;
    d.container->addReferencedContainer(u"Corvenna");
    d.container->addReferencedContainer(u"corvenna");
    d.container->addReferencedContainer(u"Corvenna");
    d.container->addReferencedContainer(u"");
    d.container->addReferencedContainer(u"");
    EXPECT_EQ(recordNames(d.container), (std::vector<std::u16string>{u"Corvenna", u"corvenna", u""}));
    EXPECT_TRUE(d.container->hasReferencedContainer(u"Corvenna"));
    EXPECT_TRUE(d.container->hasReferencedContainer(u""));
    // A leading mark is not stripped before the comparison, so it makes a different name.
    EXPECT_FALSE(d.container->hasReferencedContainer(u"!Corvenna"));
    EXPECT_FALSE(d.container->hasReferencedContainer(u"CORVENNA"));
    for (const vd::ReferenceContainerInfo& r : d.container->getReferencedContainers())
        EXPECT_EQ(ModelElement(r->getOwner()), ModelElement(d.container));
}

TEST(ContainerReferencedContainers, removes_every_record_of_a_name_and_keeps_the_others_in_order) {
    Dictionary d;
    d.container->addReferencedContainer(u"a");
    d.container->addReferencedContainer(u"b");
    d.container->addReferencedContainer(u"c");
    // addReferencedContainer would ignore a second b. The twin is therefore made by hand and put
    // into the sequence, which tells elements apart and not names.
    const auto twin = vd::ReferenceContainerInfo::create(d.model);
    twin->setName(u"b");
    d.container->getReferencedContainersMutable().add(twin);
    d.container->addReferencedContainer(u"d");
    // Counting starts after the set-up, so the zero below shows that removing an unknown name
    // opens no transaction.
    const auto commits = countCommits(d.model);
    d.container->removeReferencedContainer(u"nothing");
    EXPECT_EQ(commits->commits, 0);
    d.container->removeReferencedContainer(u"b");
    EXPECT_EQ(recordNames(d.container), (std::vector<std::u16string>{u"a", u"c", u"d"}));
    // Removal by name destroys the records, whereas removal through the sequence leaves them alive
    // without an owner.
    EXPECT_FALSE(twin);
    d.container->removeReferencedContainer(u"B");
    EXPECT_EQ(recordNames(d.container), (std::vector<std::u16string>{u"a", u"c", u"d"}));
}

// a and b live in different models and loose has no owner, yet they are equal because their names
// are. Two records that were never named are equal too.
TEST(ReferenceContainerRecord, equality_compares_names_exactly_and_nothing_else) {
    Dictionary one, two;
    one.container->addReferencedContainer(u"Corvenna");
    two.container->addReferencedContainer(u"Corvenna");
    two.container->addReferencedContainer(u"corvenna");
    const auto loose = vd::ReferenceContainerInfo::create(one.model);
    loose->setName(u"Corvenna");
    const auto blank1 = vd::ReferenceContainerInfo::create(one.model);
    const auto blank2 = vd::ReferenceContainerInfo::create(two.model);
    const vd::ReferenceContainerInfo a = one.container->getReferencedContainers()[0];
    const vd::ReferenceContainerInfo b = two.container->getReferencedContainers()[0];
    const vd::ReferenceContainerInfo lower = two.container->getReferencedContainers()[1];
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_TRUE(a->isEqual(loose));
    EXPECT_FALSE(a->isEqual(lower));
    EXPECT_TRUE(blank1->isEqual(blank2));
    EXPECT_FALSE(a->isEqual(blank1));
    // A null handle is an accepted argument and gives false rather than an error.
    EXPECT_FALSE(a->isEqual(vd::ReferenceContainerInfo()));
}

// The owner follows membership: it is null before the record is added, set while the record is in
// the sequence, and null again after removal. The name does not depend on it.
TEST(ReferenceContainerRecord, has_an_owner_only_inside_the_referenced_containers) {
    Dictionary d;
    const auto record = vd::ReferenceContainerInfo::create(d.model);
    EXPECT_TRUE(record->getOwner().isNull());
    EXPECT_FALSE(record->hasOwner());
    EXPECT_FALSE(
        record->hasPropertyValue(vd::MetaPackageVelmark_data::getInstance().prop_ReferenceContainerInfo_owner));
    record->setName(u"Kept");
    d.container->getReferencedContainersMutable().add(record);
    EXPECT_TRUE(record->hasOwner());
    // Taken out without being destroyed, it keeps its name and has no owner.
    d.container->getReferencedContainersMutable().remove(record);
    EXPECT_TRUE(record);
    EXPECT_FALSE(record->hasOwner());
    EXPECT_TRUE(record->getOwner().isNull());
    EXPECT_EQ(record->getName(), u"Kept");
}

// Both setters compare with the current value first. Setting the owner to the container that
// already holds the record is therefore no change, while a new name is one commit.
TEST(ReferenceContainerRecord, unchanged_name_or_owner_opens_no_transaction) {
    Dictionary d;
    d.container->addReferencedContainer(u"Same");
    const vd::ReferenceContainerInfo record = d.container->getReferencedContainers()[0];
    const auto commits = countCommits(d.model);
    record->setName(u"Same");
    record->setOwner(d.container);
    EXPECT_EQ(commits->commits, 0);
    record->setName(u"Other");
    EXPECT_EQ(commits->commits, 1);
}

}  // namespace
