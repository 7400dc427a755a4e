// The generated half of Container, the worked example of the element pattern:
// defaults, composite creation, the display-name cache, containment upkeep,
// roll-back and destruction.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qe0/Listener.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/StorageClass.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace qe::zero;
namespace vd = velmark::data;

const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// Makes a plain datatype value, not a model element. The UUID is the key under which the
// display-name cache finds it, so two records with the same UUID compete for one place.
vd::DisplayNameInfo record(std::string uuid, std::u16string name) {
    vd::DisplayNameInfo r;
    r.setUUID(std::move(uuid));
    r.setDisplayName(std::move(name));
    return r;
}

// Wraps a record in the generic value form that setOrAdd takes together with a property.
Value cacheValue(const vd::DisplayNameInfo& r) { return Value::createDatatypeValue(schema().dt_DisplayNameInfo, r); }

// Counts the transactions that commit at the outermost level and keeps the last report.
struct CommitCounter : Listener {
    int commits = 0;
    DeepChangeReport<ModelElement> last;
    // Each report overwrites the one before, so a test that reads last must do so before another
    // transaction commits.
    void transactionCommitted(const DeepChangeReport<ModelElement>& report) {
        ++commits;
        last = report;
    }
};

// GoogleTest builds a new fixture object for each test, so each starts with a model of its own.
// The element count after destruction relies on this.
class ContainerTest : public ::testing::Test {
protected:
    Model model = Model::create();
};

// These defaults are also what the builder leaves for properties it was not given, and what the
// test on unchanged values sets again.
TEST_F(ContainerTest, new_container_has_the_schema_defaults_and_no_children) {
    const vd::Container c = vd::Container::create(model);
    EXPECT_EQ(c->getContext(), "none");
    EXPECT_EQ(c->getID(), u"");
    EXPECT_FALSE(c->getIsRemoved());
    EXPECT_EQ(c->getStatus(), vd::StatusEnum::Ready);
    EXPECT_FALSE(c->getUseDisplayNameCacheDuringCodegen());
    EXPECT_FALSE(c->hasCDefinitions());
    EXPECT_FALSE(c->hasRTEDefinition());
    EXPECT_FALSE(c->hasReferencedContainers());
    EXPECT_FALSE(c->hasDisplayNameCache());
    EXPECT_TRUE(c->isTopLevel());
}

// setOrAdd answers the stored index of the property it took, and the mask bit with that number is
// set. Here context gives 1, the definitions 8 and the cache 10, so the mask holds exactly those
// three bits.
TEST_F(ContainerTest, composite_creation_sets_the_given_bits_and_creates_the_definitions) {
    vd::Container::Builder builder(model);
    EXPECT_EQ(builder.setOrAdd(schema().prop_Container_context, Value::createPrimitiveValue("dictionary")), 1);
    EXPECT_EQ(builder.setOrAdd(schema().prop_Container_DisplayNameCache, cacheValue(record("u1", u"Shown"))), 10);
    // Held as a pointer to the base builder and passed by name, so the call can take the child or
    // leave it with the caller.
    std::unique_ptr<ModelElement::Builder> child = std::make_unique<vd::C_Definitions::Builder>();
    EXPECT_EQ(builder.setOrAdd(schema().prop_Container_CDefinitions, child), 8);
    std::vector<std::size_t> bits;
    for (std::size_t i = 0; i < builder.getMask().size(); ++i)
        if (builder.getMask().test(i)) bits.push_back(i);
    EXPECT_EQ(bits, (std::vector<std::size_t>{1, 8, 10}));
    EXPECT_EQ(builder.getMask().size(), 12u);

    // Properties whose bit is unset come out with the schema defaults, while the child builder
    // becomes an element in the model that has this container as its owner.
    const vd::Container c = handle_cast<vd::Container>(builder.create());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getContext(), "dictionary");
    EXPECT_EQ(c->getID(), u"");
    EXPECT_FALSE(c->getIsRemoved());
    EXPECT_EQ(c->getStatus(), vd::StatusEnum::Ready);
    EXPECT_FALSE(c->getUseDisplayNameCacheDuringCodegen());
    ASSERT_EQ(c->getDisplayNameCache().size(), 1u);
    EXPECT_EQ(*c->getDisplayNameCache().lookup("u1"), record("u1", u"Shown"));
    const vd::C_Definitions defs = c->getCDefinitions();
    ASSERT_TRUE(defs);
    EXPECT_TRUE(defs->isInModel());
    EXPECT_EQ(defs->getOwner(), c);
    EXPECT_TRUE(defs->hasOwner());
    EXPECT_FALSE(c->hasRTEDefinition());
}

// Three values with two keys give two entries. A later value with a known key is dropped rather
// than written over the first, so the lookup still answers First.
TEST_F(ContainerTest, of_two_cache_values_with_one_key_the_first_is_kept) {
    vd::Container::Builder builder(model);
    builder.setOrAdd(schema().prop_Container_DisplayNameCache, cacheValue(record("same", u"First")));
    builder.setOrAdd(schema().prop_Container_DisplayNameCache, cacheValue(record("same", u"Second")));
    builder.setOrAdd(schema().prop_Container_DisplayNameCache, cacheValue(record("other", u"Third")));
    const vd::Container c = handle_cast<vd::Container>(builder.create());
    ASSERT_EQ(c->getDisplayNameCache().size(), 2u);
    EXPECT_EQ(c->getDisplayNameCache().lookup("same")->getDisplayName(), u"First");
}

// A refusal is reported as -1 and not by an exception. The caller keeps the child builder, and no
// mask bit is set, so the builder can go on being used.
TEST_F(ContainerTest, child_builder_of_another_class_is_taken_by_no_level) {
    vd::Container::Builder builder(model);
    std::unique_ptr<ModelElement::Builder> child = std::make_unique<vd::StorageClass::Builder>();
    EXPECT_EQ(builder.setOrAdd(schema().prop_Container_CDefinitions, child), -1);
    EXPECT_TRUE(child);
    EXPECT_TRUE(builder.getMask().none());
    // A property that belongs to another class gives -1 as well, here even with an empty value.
    EXPECT_EQ(builder.setOrAdd(schema().prop_StorageClass_MemorySection, Value()), -1);
}

// The type check has to come before the store: after the exception both the mask bit and the value
// are as they were, so a later create would not see a half-set property.
TEST_F(ContainerTest, builder_value_of_the_wrong_type_is_refused_before_it_is_stored) {
    vd::Container::Builder builder(model);
    // The message argument is the qualified name of the wanted type. It is read from the registry,
    // so the expectation follows the registered name.
    velmark_test::expectFramework(
        [&] { builder.setOrAdd(schema().prop_Container_isRemoved, Value::createPrimitiveValue(u"yes")); },
        "CannotCastIncompatibleTypes", {meta::MetaRegistry::getInstance().getType("Boolean")->getQualifiedName16()});
    EXPECT_TRUE(builder.getMask().none());
    EXPECT_FALSE(builder.getIsRemoved());
}

TEST_F(ContainerTest, children_of_a_builder_are_created_in_order_and_one_element_per_builder) {
    vd::Container::Builder builder(model);
    for (const char16_t* name : {u"Corvenna", u"CorvennaBuiltin"}) {
        // Ownership of the child builder moves into the container's builder, which leaves this
        // pointer null, so each child needs a new one.
        auto info = std::make_unique<vd::ReferenceContainerInfo::Builder>();
        info->doSetName(name);
        builder.doAddReferencedContainers(std::move(info));
    }
    const vd::Container c = handle_cast<vd::Container>(builder.create());
    // The sequence keeps the order in which the builders were added, so positions 0 and 1 match
    // the order of the loop.
    const auto& records = c->getReferencedContainers();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->getName(), u"Corvenna");
    EXPECT_EQ(records[1]->getName(), u"CorvennaBuiltin");
    EXPECT_EQ(records[0]->getOwner(), c);
}

TEST_F(ContainerTest, setting_the_current_value_opens_no_transaction) {
    const vd::Container c = vd::Container::create(model);
    auto counter = std::make_shared<CommitCounter>();
    // The listener is added after the container exists, so creating it is not counted.
    model->addDeepListener(counter);
    c->setContext("none");
    c->setStatus(vd::StatusEnum::Ready);
    // A null handle equals the current state of a container without definitions, so this counts as
    // unchanged too.
    c->setCDefinitions(vd::C_Definitions());
    EXPECT_EQ(counter->commits, 0);
    c->setContext("dictionary");
    EXPECT_EQ(counter->commits, 1);
}

// Setting another child detaches the old one but does not destroy it. The handle first still reads
// true and its element becomes top level. Code that wants the old definitions gone has to destroy
// them itself, as the container's init does.
TEST_F(ContainerTest, a_second_definitions_leaves_the_first_undestroyed_without_owner) {
    const vd::Container c = vd::Container::create(model);
    const vd::C_Definitions first = vd::C_Definitions::create(model);
    const vd::C_Definitions second = vd::C_Definitions::create(model);
    c->setCDefinitions(first);
    EXPECT_EQ(first->getOwner(), c);
    c->setCDefinitions(second);
    EXPECT_TRUE(first);
    EXPECT_FALSE(first->getOwner());
    EXPECT_TRUE(first->isTopLevel());
    EXPECT_EQ(second->getOwner(), c);
    EXPECT_EQ(c->getCDefinitions(), second);
}

// The owner of the definitions and the container's CDefinitions are two ends of one link. Setting
// or clearing the owner updates the container, and the generic property access gives the same
// answer as the typed getter.
TEST_F(ContainerTest, definitions_owner_is_set_from_either_end) {
    const vd::Container c = vd::Container::create(model);
    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    defs->setOwner(c);
    EXPECT_EQ(c->getCDefinitions(), defs);
    EXPECT_EQ(defs->getPropertyValue(schema().prop_C_Definitions_owner).getElement(), c);
    defs->setOwner(vd::Container());
    EXPECT_FALSE(c->hasCDefinitions());
    EXPECT_FALSE(defs->hasOwner());
    // In Definitions the definitions are owned but have no owner.
    c->getDefinitionsMutable().add(defs);
    // container() answers whichever element holds the definitions, through any property. The owner
    // property is tied to CDefinitions alone, so here it is null and counts as having no value.
    EXPECT_EQ(defs->container(), c);
    EXPECT_FALSE(defs->hasOwner());
    EXPECT_FALSE(defs->getOwner());
    EXPECT_FALSE(defs->hasPropertyValue(schema().prop_C_Definitions_owner));
}

// Adding an element that is already there changes nothing. Removal through the sequence takes the
// record out without destroying it, and that is why its name can still be read at the end.
TEST_F(ContainerTest, the_same_record_twice_stays_once_in_the_unique_sequence) {
    const vd::Container c = vd::Container::create(model);
    const vd::ReferenceContainerInfo r = vd::ReferenceContainerInfo::create(model);
    c->getReferencedContainersMutable().add(r);
    c->getReferencedContainersMutable().add(r);
    EXPECT_EQ(c->getReferencedContainers().size(), 1u);
    EXPECT_EQ(r->getOwner(), c);
    c->getReferencedContainersMutable().remove(r);
    EXPECT_FALSE(r->hasOwner());
    EXPECT_EQ(r->getName(), u"");
}

TEST_F(ContainerTest, roll_back_restores_the_recorded_properties_only) {
    const vd::Container c = vd::Container::create(model);
    // Set outside the transaction below, so it is committed on its own and must survive the
    // roll-back.
    c->setID(u"kept");
    {
        Transaction t = model->beginTransaction();
        // The four changes cover a plain value, a map entry, a child in a sequence and a single
        // child, since each kind has to be restored.
        c->setContext("dictionary");
        c->getDisplayNameCacheMutable().insert(record("u", u"x"));
        c->getReferencedContainersMutable().add(vd::ReferenceContainerInfo::create(model));
        c->setCDefinitions(vd::C_Definitions::create(model));
        t.rollBack();
    }
    EXPECT_EQ(c->getContext(), "none");
    EXPECT_EQ(c->getID(), u"kept");
    EXPECT_TRUE(c->getDisplayNameCache().empty());
    EXPECT_TRUE(c->getReferencedContainers().empty());
    EXPECT_FALSE(c->hasCDefinitions());
}

TEST_F(ContainerTest, destroying_destroys_every_child_and_the_handle_reads_false) {
    vd::Container::Builder builder(model);
    builder.doSetCDefinitions(std::make_unique<vd::C_Definitions::Builder>());
    builder.doSetRTEDefinition(std::make_unique<vd::RuntimeEnvironment::Builder>());
    builder.doAddReferencedContainers(std::make_unique<vd::ReferenceContainerInfo::Builder>());
    builder.doAddDefinitions(std::make_unique<vd::C_Definitions::Builder>());
    const vd::Container c = handle_cast<vd::Container>(builder.create());
    // Emptying the builder after create must not reach the created element. The record at position
    // 0 is still read from the container below.
    builder.doClearReferencedContainers();
    c->getDisplayNameCacheMutable().insert(record("u", u"x"));
    // The child handles are taken while the container is alive, so that each can be tested after
    // the destruction.
    const vd::C_Definitions defs = c->getCDefinitions();
    const vd::RuntimeEnvironment rte = c->getRTEDefinition();
    const vd::ReferenceContainerInfo ref = c->getReferencedContainers()[0];
    const vd::AbstractDefinitions extra = c->getDefinitions()[0];
    c->destroy();
    EXPECT_FALSE(c);
    // A destroyed element leaves a handle that reads false but is not null. isNull therefore tells
    // a handle that never pointed anywhere from one whose element is gone.
    EXPECT_FALSE(c.isNull());
    // Wrapping the handles as ModelElement gives the four different types one common type for the
    // list.
    for (const ModelElement& child : {ModelElement(defs), ModelElement(rte), ModelElement(ref), ModelElement(extra)})
        EXPECT_FALSE(child);
    EXPECT_EQ(model->elementCount(), 0u);
}

TEST_F(ContainerTest, children_are_destroyed_in_the_order_of_their_stored_indices) {
    vd::Container::Builder builder(model);
    builder.doAddReferencedContainers(std::make_unique<vd::ReferenceContainerInfo::Builder>());
    builder.doSetRTEDefinition(std::make_unique<vd::RuntimeEnvironment::Builder>());
    builder.doAddSoftwarePlatforms(std::make_unique<vd::C_Definitions::Builder>());
    builder.doSetCDefinitions(std::make_unique<vd::C_Definitions::Builder>());
    builder.doAddDefinitions(std::make_unique<vd::C_Definitions::Builder>());
    const vd::Container c = handle_cast<vd::Container>(builder.create());
    // Lists the children by the stored index of the property that holds them. CDefinitions has
    // index 8, as the builder test shows, and its place here is after SoftwarePlatforms and before
    // Definitions.
    const std::vector<ModelElement> expected = {c->getReferencedContainers()[0], c->getRTEDefinition(),
                                                c->getSoftwarePlatforms()[0], c->getCDefinitions(),
                                                c->getDefinitions()[0]};
    // Added after creation, so the last report is the one for the destruction.
    auto counter = std::make_shared<CommitCounter>();
    model->addDeepListener(counter);
    c->destroy();
    std::vector<ModelElement> children;
    // The report lists the container among the destroyed elements too. It is filtered out, so this
    // test fixes the order of the children but not the container's own place.
    for (const ModelElement& e : counter->last.getDestroyedElements())
        if (!(e == c)) children.push_back(e);
    EXPECT_EQ(children, expected);
}

// Roll-back revives the same elements instead of making new ones, so handles taken earlier read
// true again and the link between owner and definitions is back at both ends.
TEST_F(ContainerTest, destruction_is_undone_with_its_transaction) {
    const vd::Container c = vd::Container::create(model);
    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    c->setCDefinitions(defs);
    {
        Transaction t = model->beginTransaction();
        c->destroy();
        EXPECT_FALSE(defs);
        t.rollBack();
    }
    EXPECT_TRUE(c);
    EXPECT_TRUE(defs);
    EXPECT_EQ(c->getCDefinitions(), defs);
    EXPECT_EQ(defs->getOwner(), c);
}

TEST_F(ContainerTest, stored_indices_name_the_properties) {
    const vd::C_Definitions defs = vd::C_Definitions::create(model);
    const std::vector<const meta::Property*> expected = {
        &schema().prop_C_Definitions_owner,           &schema().prop_C_Definitions_SoftwareComponentTemplates,
        &schema().prop_C_Definitions_StorageClasses,  &schema().prop_C_Definitions_MemorySections,
        &schema().prop_C_Definitions_FunctionClasses, &schema().prop_C_Definitions_packageChecksums};
    // Stored indices start at 1 while the vector starts at 0, so position 0 is compared with index
    // 1 and position 5 with index 6. Index 7 lies past the last property and gives one that reads
    // false.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(defs->getPropertyByIndex(static_cast<std::uint32_t>(i + 1)), *expected[i]) << i + 1;
    EXPECT_FALSE(defs->getPropertyByIndex(7));
    const vd::Container c = vd::Container::create(model);
    // The same 10 is what the builder returns for the cache, so the element and its builder number
    // the property alike.
    EXPECT_EQ(c->getPropertyByIndex(10), schema().prop_Container_DisplayNameCache);
    EXPECT_EQ(c->getPropertyByIndex(11), schema().prop_Container_useDisplayNameCacheDuringCodegen);
}

// The proxy check comes before the comparison with the current value: "none" is the default
// context, which on a real container would simply be unchanged. Reading ReferencedContainers is
// refused as well, whereas the display-name cache reads as empty.
TEST_F(ContainerTest, proxy_container_refuses_every_change) {
    const ModelElement proxy = model->createProxy(schema().cls_Container, ModelElement::Impl::generateNewUuid());
    const vd::Container c = handle_cast<vd::Container>(proxy);
    ASSERT_TRUE(c);
    velmark_test::expectFramework([&] { c->setContext("none"); }, "CannotModifyProxy");
    velmark_test::expectFramework([&] { c->getReferencedContainers(); }, "CannotModifyProxy");
    velmark_test::expectFramework(
        [&] { c->setPropertyValue(schema().prop_Container_ID, Value::createPrimitiveValue(u"x")); },
        "CannotModifyProxy");
    EXPECT_TRUE(c->getDisplayNameCache().empty());
}

}  // namespace
