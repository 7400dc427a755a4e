// The entry factory: its class-name table, the defaults of each kind of new
// entry, the default access method, and creation that leaves nothing behind
// when the new entry's name is refused.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/AccessMethodContext.hpp"
#include "velmark/data/CoderDataFactory.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionConfiguration.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "velmark/data/UnstructuredImplementation.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using qe::zero::ModelElement;
using TemplateImpl = vd::SoftwareComponentTemplate::Impl;

// Copies each UTF-16 unit into one char, which is enough for the ASCII class names, slots and
// entry names passed here. The result only labels failures through SCOPED_TRACE, so no expectation
// depends on it.
std::string text(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The template's data configurations by slot, in the schema's property order.
const std::vector<std::pair<std::u16string, vd::DataConfiguration (TemplateImpl::*)() const>> kSlots = {
    {u"Inports", &TemplateImpl::getInports},
    {u"Outports", &TemplateImpl::getOutports},
    {u"Constants", &TemplateImpl::getConstants},
    {u"InternalData", &TemplateImpl::getInternalData},
    {u"DataTransfers", &TemplateImpl::getDataTransfers},
    {u"LocalParameters", &TemplateImpl::getLocalParameters},
    {u"ParameterArguments", &TemplateImpl::getParameterArguments},
    {u"ModelData", &TemplateImpl::getModelData},
    {u"SharedLocalDataStores", &TemplateImpl::getSharedLocalDataStores},
    {u"GlobalParameters", &TemplateImpl::getGlobalParameters},
    {u"GlobalDataStores", &TemplateImpl::getGlobalDataStores},
};

// Calls each getter of kSlots on the template, so the result has one handle per slot in table
// order. A slot added to the table is thereby covered by the tests that loop over this result. The
// template must not be null, since its impl() is used directly.
std::vector<vd::DataConfiguration> configurations(const vd::SoftwareComponentTemplate& t) {
    std::vector<vd::DataConfiguration> out;
    // The table stores pointers to members of the implementation class, so they are applied to
    // impl() and not to the handle.
    for (const auto& slot : kSlots) out.push_back((t.impl()->*slot.second)());
    return out;
}

// Takes a sequence whose elements offer getName() through ->. Order and duplicates are kept, so
// comparing the result with a literal list checks position as well as content.
std::vector<std::u16string> names(const auto& sequence) {
    std::vector<std::u16string> out;
    for (const auto& entry : sequence) out.push_back(entry->getName());
    return out;
}

// Runs the factory on the dictionary inside one transaction, as create does.
vd::CoderDataEntry make(const Dictionary& d, const std::u16string& className, const std::u16string& name) {
    // If the factory throws, commit is never reached and the transaction goes out of scope
    // uncommitted. The factory therefore has to run between these two steps.
    qe::zero::Transaction transaction = d.model->beginTransaction(true);
    vd::CoderDataFactory factory(*d.defs().impl());
    vd::CoderDataEntry made = factory(className, name);
    // Reached for an unknown class name too: the factory then returns a null entry instead of
    // throwing, and the commit has nothing to add to the model.
    transaction.commit();
    return made;
}

// One row of the class-name table. The metaclass doubles as the flag for "nothing is made", so a
// row needs no separate boolean.
struct FactoryCase {
    std::u16string className;
    qe::zero::meta::Class made;  // empty: nothing is made
};

// Calls the factory directly through make, not through create, so the lookup that create does
// first cannot hide what the factory's own table accepts.
TEST(EntryFactory, creates_by_its_own_class_name_table) {
    // Names match exactly and follow no plural rule: "Timers" makes a timer service but
    // "TimerServices" makes nothing, and "RTEDefinitions" works while "RTEDefinition" does not.
    // Abstract kinds and a lower-case spelling make nothing either. findEntry has a different
    // table, in which "TimerServices" and "RTEDefinition" are known.
    const std::vector<FactoryCase> cases = {
        {u"StorageClass", vd::StorageClass::metaClass()},
        {u"MemorySection", vd::MemorySection::metaClass()},
        {u"LegacyStorageClass", vd::LegacyStorageClass::metaClass()},
        {u"LegacyMemorySection", vd::LegacyMemorySection::metaClass()},
        {u"FunctionClass", vd::FunctionClass::metaClass()},
        {u"SoftwareComponentTemplate", vd::SoftwareComponentTemplate::metaClass()},
        {u"RuntimeEnvironment", vd::RuntimeEnvironment::metaClass()},
        {u"RTEDefinitions", vd::RuntimeEnvironment::metaClass()},
        {u"Timer", vd::TimerService::metaClass()},
        {u"Timers", vd::TimerService::metaClass()},
        {u"TimerService", vd::TimerService::metaClass()},
        {u"TimerServices", {}},
        {u"RTEDefinition", {}},
        {u"AbstractStorageClass", {}},
        {u"AbstractMemorySection", {}},
        {u"FunctionCustomizationTemplate", {}},
        {u"storageclass", {}},
        {u"Container", {}},
        {u"", {}},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(text(c.className));
        Dictionary d;
        // Counts the elements of the whole model, so an element made but attached to no list would
        // still show up in the comparison below.
        const std::size_t before = d.model->elementCount();
        const vd::CoderDataEntry made = make(d, c.className, u"N");
        if (!c.made) {
            EXPECT_TRUE(made.isNull());
            EXPECT_EQ(d.model->elementCount(), before);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getMetaClass(), c.made);
        EXPECT_EQ(qe::zero::handle_cast<vd::CoderDataNamedEntry>(made)->getName(), u"N");
        // create finds the new entry afterwards under the same class name.
        if (c.className != u"RTEDefinitions") {
            // "RTEDefinitions" is left out because findEntry does not know that name and would
            // return null, although the factory makes an entry for it.
            EXPECT_EQ(ModelElement(d.defs()->findEntry(c.className, u"N")), made);
        }
    }
}

// Starts from an empty dictionary, so one create call has to produce the storage class, its four
// implementations and a default template whose configurations list the new class.
TEST(EntryFactory, new_storage_class_has_four_unstructured_implementations_and_the_default_categories) {
    Dictionary d;
    const auto sc = qe::zero::handle_cast<vd::StorageClass>(d.defs()->create(u"StorageClass", u"SC"));
    ASSERT_TRUE(sc);
    const std::vector<vd::GroupImplementation> impls = {
        sc->getComponentSingleInstance(), sc->getComponentMultiInstance(), sc->getSubcomponentSingleInstance(),
        sc->getSubcomponentMultiInstance()};
    // Compares each implementation with those before it, six pairs for four slots. One element
    // shared by two slots would pass the metaclass check and then fail here. Equality is by
    // element, since fresh implementations of the same class must still differ.
    for (std::size_t i = 0; i < impls.size(); ++i) {
        EXPECT_EQ(impls[i]->getMetaClass(), vd::UnstructuredImplementation::metaClass()) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ModelElement(impls[i]), ModelElement(impls[j]));
    }
    EXPECT_FALSE(sc->hasAccessMethod());
    // No template existed before, so this one was made along with the storage class, under the
    // default name.
    EXPECT_EQ(names(d.defs()->getSoftwareComponentTemplates()), std::vector<std::u16string>{u"VELMARK"});
    const auto tmpl = d.defs()->getSoftwareComponentTemplates().front();
    // The new class has to be allowed in all the slots. Being listed under "Inports" but not under
    // "ModelData", for example, would fail, with the category in the trace naming the slot.
    for (const vd::DataConfiguration& configuration : configurations(tmpl)) {
        SCOPED_TRACE(text(configuration->getCategory()));
        EXPECT_TRUE(configuration->getAllowableStorageClasses().contains(sc));
    }
    EXPECT_EQ(sc->getDataInit(), vd::DataInitEnum::Auto);
    EXPECT_TRUE(sc->getAccessibleBySignals());
    EXPECT_TRUE(sc->getAccessibleByParameters());
}

// A template made by name starts with its configurations in place but with empty allowable lists.
// Those fill up only when storage classes or memory sections are created afterwards.
TEST(EntryFactory, new_template_has_a_configuration_per_slot_carrying_its_category) {
    Dictionary d;
    const auto tmpl =
        qe::zero::handle_cast<vd::SoftwareComponentTemplate>(d.defs()->create(u"SoftwareComponentTemplate", u"T"));
    ASSERT_TRUE(tmpl);
    for (const auto& [slot, get] : kSlots) {
        SCOPED_TRACE(text(slot));
        const vd::DataConfiguration configuration = (tmpl.impl()->*get)();
        ASSERT_TRUE(configuration);
        // The category must equal the slot's own key, so the element from getInports() carries
        // "Inports". Two configurations stored in each other's slots would be caught here.
        EXPECT_EQ(configuration->getCategory(), slot);
        EXPECT_TRUE(configuration->getAllowableStorageClasses().empty());
        EXPECT_TRUE(configuration->getAllowableMemorySections().empty());
    }
    const std::vector<vd::FunctionConfiguration> functions = {tmpl->getInitializeTerminate(), tmpl->getExecution(),
                                                              tmpl->getSharedUtility()};
    for (const vd::FunctionConfiguration& f : functions) {
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->getInitialMemorySection().isNull());
        EXPECT_TRUE(f->getInitialFunctionClass().isNull());
    }
    // The checks above would also pass if neighbouring slots shared one configuration, so the
    // elements themselves are compared.
    EXPECT_NE(ModelElement(functions[0]), ModelElement(functions[1]));
    EXPECT_NE(ModelElement(functions[1]), ModelElement(functions[2]));
}

// With several templates present, only the one at the front of the list gets the new memory
// section. "First" is created before "Second", and the creation order decides which one is at the
// front.
TEST(EntryFactory, new_memory_section_is_allowable_in_the_first_template_only) {
    Dictionary d;
    const auto first =
        qe::zero::handle_cast<vd::SoftwareComponentTemplate>(d.defs()->create(u"SoftwareComponentTemplate", u"First"));
    const auto second =
        qe::zero::handle_cast<vd::SoftwareComponentTemplate>(d.defs()->create(u"SoftwareComponentTemplate", u"Second"));
    const auto earlier = d.add<vd::MemorySection>(u"Earlier");
    // Puts an entry into the lists by hand, so the check below can tell appending from replacing
    // or from inserting at the front.
    for (const vd::DataConfiguration& c : configurations(first)) c->getAllowableMemorySectionsMutable().add(earlier);
    const auto ms = qe::zero::handle_cast<vd::MemorySection>(d.defs()->create(u"MemorySection", u"MS"));
    ASSERT_TRUE(ms);
    // The list goes from {earlier} to {earlier, ms}: the new section comes last and the old
    // content stays.
    for (const vd::DataConfiguration& c : configurations(first))
        EXPECT_EQ(c->getAllowableMemorySections().snapshot(), (std::vector<ModelElement>{earlier, ms}));
    for (const vd::DataConfiguration& c : configurations(second)) EXPECT_TRUE(c->getAllowableMemorySections().empty());
    // Since a template already exists, no default "VELMARK" one is added.
    EXPECT_EQ(names(d.defs()->getSoftwareComponentTemplates()), (std::vector<std::u16string>{u"First", u"Second"}));
}

// Counterpart of the storage class case: in a dictionary without a template, creating a memory
// section makes the default template too, and the section is the only one in each of its lists.
TEST(EntryFactory, new_memory_section_without_template_makes_the_default_one) {
    Dictionary d;
    const auto ms = d.defs()->create(u"MemorySection", u"MS");
    EXPECT_EQ(names(d.defs()->getSoftwareComponentTemplates()), std::vector<std::u16string>{u"VELMARK"});
    for (const vd::DataConfiguration& c : configurations(d.defs()->getSoftwareComponentTemplates().front()))
        EXPECT_EQ(c->getAllowableMemorySections().snapshot(), std::vector<ModelElement>{ms});
}

TEST(EntryFactory, legacy_entries_and_function_classes_keep_their_schema_defaults) {
    Dictionary d;
    const auto lsc = qe::zero::handle_cast<vd::LegacyStorageClass>(d.defs()->create(u"LegacyStorageClass", u"P_L"));
    const auto lms = qe::zero::handle_cast<vd::LegacyMemorySection>(d.defs()->create(u"LegacyMemorySection", u"P_M"));
    const auto fc = qe::zero::handle_cast<vd::FunctionClass>(d.defs()->create(u"FunctionClass", u"F"));
    // These two serve as the reference for the defaults, so the test repeats no literal values.
    // They belong to the same model but are not put into the dictionary, which is why the lists
    // below hold only the created entries.
    const auto freshSc = vd::LegacyStorageClass::create(d.model);
    const auto freshMs = vd::LegacyMemorySection::create(d.model);
    EXPECT_EQ(lsc->getPackage(), freshSc->getPackage());
    EXPECT_EQ(lsc->getClassName(), freshSc->getClassName());
    EXPECT_EQ(lms->getPackage(), freshMs->getPackage());
    EXPECT_EQ(lms->getClassName(), freshMs->getClassName());
    // Legacy storage classes share one list with the plain ones, and legacy memory sections do the
    // same in theirs.
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), std::vector<ModelElement>{lsc});
    EXPECT_EQ(d.defs()->getMemorySections().snapshot(), std::vector<ModelElement>{lms});
    EXPECT_EQ(d.defs()->getFunctionClasses().snapshot(), std::vector<ModelElement>{fc});
    // None of them needs a template.
    EXPECT_FALSE(d.defs()->hasSoftwareComponentTemplates());
}

TEST(EntryFactory, timer_service_without_runtime_environment_makes_a_default_one) {
    Dictionary d;
    const auto timer = qe::zero::handle_cast<vd::TimerService>(d.defs()->create(u"Timers", u"Tick"));
    ASSERT_TRUE(timer);
    // The runtime environment hangs on the container and not on the definitions, so it is read
    // from there.
    const vd::RuntimeEnvironment runtime = d.container->getRTEDefinition();
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime->getName(), u"DefaultRTE");
    // The default environment brings its own "TimerService1", so the requested timer comes second.
    EXPECT_EQ(names(runtime->getTimerServices()), (std::vector<std::u16string>{u"TimerService1", u"Tick"}));
    // A second one joins the same runtime environment.
    d.defs()->create(u"Timer", u"Tock");
    // Same element as before: only the first timer makes an environment, and later ones are
    // appended to it.
    EXPECT_EQ(ModelElement(d.container->getRTEDefinition()), runtime);
    EXPECT_EQ(names(runtime->getTimerServices()), (std::vector<std::u16string>{u"TimerService1", u"Tick", u"Tock"}));
}

TEST(EntryFactory, runtime_environment_replaces_the_one_the_container_held) {
    Dictionary d;
    const auto old = qe::zero::handle_cast<vd::RuntimeEnvironment>(d.defs()->create(u"RuntimeEnvironment", u"R"));
    // Marks the first environment. "Extra" is gone from the list checked after the replacement,
    // which proves that timers are not carried over to the new environment.
    d.defs()->create(u"Timer", u"Extra");
    // Under its name, create finds the present one; the plural name always creates.
    EXPECT_EQ(ModelElement(d.defs()->create(u"RuntimeEnvironment", u"R")), old);
    const auto renewed = qe::zero::handle_cast<vd::RuntimeEnvironment>(d.defs()->create(u"RTEDefinitions", u"R"));
    ASSERT_TRUE(renewed);
    EXPECT_NE(ModelElement(renewed), old);
    EXPECT_EQ(ModelElement(d.container->getRTEDefinition()), renewed);
    EXPECT_EQ(names(renewed->getTimerServices()), std::vector<std::u16string>{u"TimerService1"});
    // The replaced environment can still be reached through the old handle, but nothing owns it
    // any more.
    EXPECT_TRUE(old->getOwner().isNull());
    // No environment is called "S", so the lookup in create fails and even the singular class name
    // replaces the held one.
    const auto other = qe::zero::handle_cast<vd::RuntimeEnvironment>(d.defs()->create(u"RuntimeEnvironment", u"S"));
    EXPECT_EQ(ModelElement(d.container->getRTEDefinition()), other);
    EXPECT_EQ(other->getName(), u"S");
}

// These definitions are created directly in a model and have no container to hold an environment.
// The result is a null entry and not an exception, and the timer must not remain as an unattached
// element.
TEST(EntryFactory, runtime_environment_and_timer_need_a_container) {
    const qe::zero::Model model = qe::zero::Model::create();
    const auto loose = vd::C_Definitions::create(model);
    const std::size_t before = model->elementCount();
    EXPECT_TRUE(loose->create(u"RuntimeEnvironment", u"R").isNull());
    EXPECT_TRUE(loose->create(u"Timer", u"T").isNull());
    EXPECT_EQ(model->elementCount(), before);
}

// Creation that the name rule refuses leaves the dictionary as it was; the
// empty name, which equals a new entry's default, is refused like any other.
TEST(EntryFactory, refused_name_leaves_nothing_behind) {
    const std::vector<std::u16string> kinds = {u"StorageClass",        u"MemorySection",  u"LegacyStorageClass",
                                               u"LegacyMemorySection", u"FunctionClass",  u"SoftwareComponentTemplate",
                                               u"RuntimeEnvironment",  u"RTEDefinitions", u"Timer"};
    const std::vector<std::pair<std::u16string, Refusal>> refusedNames = {
        {u"1bad", data("InvalidVarName", {u"1bad"})},
        {u"", data("PropCannotBeEmpty", {u"Name"})},
    };
    // Each pair of name and kind gets a fresh dictionary, 2 x 9 = 18 runs, so one refusal cannot
    // influence the next.
    for (const auto& [name, refusal] : refusedNames) {
        for (const std::u16string& kind : kinds) {
            SCOPED_TRACE(text(kind) + " named '" + text(name) + "'");
            Dictionary d;
            const std::size_t before = d.model->elementCount();
            const auto commits = countCommits(d.model);
            EXPECT_EQ(refusalOf([&] { d.defs()->create(kind, name); }), refusal);
            // Catches elements that belong to no list, which the has... checks below cannot see.
            EXPECT_EQ(d.model->elementCount(), before);
            EXPECT_FALSE(d.defs()->hasStorageClasses());
            EXPECT_FALSE(d.defs()->hasMemorySections());
            EXPECT_FALSE(d.defs()->hasFunctionClasses());
            // For a storage class or memory section in an empty dictionary, creation also involves
            // a default template. It must not survive the refusal of the entry's name.
            EXPECT_FALSE(d.defs()->hasSoftwareComponentTemplates());
            // The same holds for the default environment that a timer would bring along.
            EXPECT_FALSE(d.container->hasRTEDefinition());
            EXPECT_EQ(commits->commits, 0);
        }
    }
}

TEST(EntryFactory, refused_name_keeps_the_runtime_environment_it_would_replace) {
    Dictionary d;
    const auto held = d.defs()->create(u"RuntimeEnvironment", u"R");
    // "RTEDefinitions" is used because create finds nothing under that name and so takes the path
    // that replaces the held environment. Only the fact of a refusal is checked, not its message.
    EXPECT_TRUE(refusalOf([&] { d.defs()->create(u"RTEDefinitions", u"Auto"); }));
    EXPECT_EQ(ModelElement(d.container->getRTEDefinition()), held);
    EXPECT_EQ(names(d.container->getRTEDefinition()->getTimerServices()),
              std::vector<std::u16string>{u"TimerService1"});
}

// The legacy entry is named "Pkg_X" but its class name is "X". With multiplePackages(false) in
// effect, a new entry called "X" collides with that class name, though no entry has "X" as its own
// name.
TEST(EntryFactory, refused_duplicate_leaves_neither_the_storage_class_nor_the_template_it_made) {
    Dictionary d;
    d.addLegacy<vd::LegacyStorageClass>(u"Pkg_X", u"Pkg", u"X");
    auto flag = multiplePackages(false);
    const std::size_t before = d.model->elementCount();
    EXPECT_EQ(refusalOf([&] { d.defs()->create(u"StorageClass", u"X"); }), data("DuplicateName", {u"X"}));
    EXPECT_EQ(d.model->elementCount(), before);
    // The one remaining entry is the legacy one added above.
    EXPECT_EQ(d.defs()->getStorageClasses().size(), 1u);
    EXPECT_FALSE(d.defs()->hasSoftwareComponentTemplates());
}

// The storage class, its implementations and the default template arrive in a single commit. A
// second call that finds the entry, and a call with an unknown class name, commit nothing, so the
// counter stays at 1.
TEST(EntryFactory, create_is_one_transaction) {
    Dictionary d;
    const auto commits = countCommits(d.model);
    d.defs()->create(u"StorageClass", u"SC");
    EXPECT_EQ(commits->commits, 1);
    d.defs()->create(u"StorageClass", u"SC");
    EXPECT_EQ(commits->commits, 1);
    d.defs()->create(u"NoSuchClass", u"SC");
    EXPECT_EQ(commits->commits, 1);
}

TEST(DefaultAccessMethod, has_get_and_set_rules_and_replaces_the_one_held) {
    Dictionary d;
    const auto sc = qe::zero::handle_cast<vd::StorageClass>(d.defs()->create(u"StorageClass", u"SC"));
    // The function both returns the new access method and installs it on the storage class, which
    // has none after creation.
    const vd::AccessMethod first = vd::createDefaultAccessMethod(sc);
    EXPECT_EQ(ModelElement(sc->getAccessMethod()), first);
    EXPECT_EQ(first->getGet()->getNamingRule(), u"get_$N$M");
    EXPECT_EQ(first->getSet()->getNamingRule(), u"set_$N$M");
    EXPECT_NE(ModelElement(first->getGet()), ModelElement(first->getSet()));
    // A second call does not reuse what is there: it makes another access method, and the storage
    // class then holds that one.
    const vd::AccessMethod second = vd::createDefaultAccessMethod(sc);
    EXPECT_NE(ModelElement(second), ModelElement(first));
    EXPECT_EQ(ModelElement(sc->getAccessMethod()), second);
}

}  // namespace
