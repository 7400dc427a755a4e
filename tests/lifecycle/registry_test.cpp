// The model registry: records and their events, lookups by ID, by name and
// by connection, the preparation of package and shipping dictionaries, data
// sources, listeners, the freeze and ignore-business-rule switches, and the
// first getInstance().

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "qe0/Listener.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/ModelRegistry.hpp"

namespace {

using namespace lifecycle_test;

// A listener that notes when the framework drops it.
struct NoteRemoved : qe::zero::Listener {
    // Starts false and is set only by listenerRemoved(), so true means the framework has let go of
    // this listener. The tests read it beside hasListener(): the flag shows that the callback ran,
    // hasListener() shows that the model no longer has the object.
    bool removed = false;
    void listenerRemoved() override { removed = true; }
    void transactionCommitted(const qe::zero::DeepChangeReport<qe::zero::ModelElement>&) {}
};

using Registry = RegistryTest;

// The log is attached before the registration, so both open events land in it. Comparing the whole
// vector also shows that no close event is sent for an ID that had no record before.
TEST_F(Registry, registering_sends_pre_open_with_the_id_then_post_open_with_the_container_bearing_it) {
    AddedEventLog events(&log);
    Dictionary d;
    registry.setContainer(u"/a.krdd", d.model, d.container);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen /a.krdd", u"postOpen /a.krdd"}));
    EXPECT_EQ(d.container->getID(), u"/a.krdd");
    EXPECT_TRUE(registry.hasModelInstance(u"/a.krdd"));
    EXPECT_EQ(registry.getContainer(u"/a.krdd"), d.container);
    EXPECT_EQ(log.size(), 2u) << "a lookup of a registered ID sends nothing";
}

TEST_F(Registry, replacing_a_record_closes_the_old_one_before_opening_the_new_one_and_releases_its_listeners) {
    Dictionary first, second;
    registry.setContainer(u"/a.krdd", first.model, first.container);
    auto listener = std::make_shared<NoteRemoved>();
    // The test puts the listener on the model itself and then names it to the registry. What is
    // checked is the registry's share of the work: taking the listener off the old model when the
    // record that knows its name goes away.
    first.model->addDeepListener(listener);
    registry.registerListener(u"/a.krdd", listener, "mine");

    // Attached only after the first registration, so that the open events of the first record stay
    // out of the log and the comparison below covers the replacement alone.
    AddedEventLog events(&log);
    registry.setContainer(u"/a.krdd", second.model, second.container);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preClose /a.krdd", u"postClose /a.krdd", u"preOpen /a.krdd",
                                                u"postOpen /a.krdd"}));
    EXPECT_EQ(registry.getContainer(u"/a.krdd"), second.container);
    EXPECT_TRUE(listener->removed);
    EXPECT_FALSE(first.model->hasListener(listener.get()));
}

// Both handlers write into one vector, so it shows how their calls interleave. With a added first
// and b second, preOpen reaches B and then A, and both have heard it before postOpen reaches
// either of them. The closing events keep the same reversed order.
TEST_F(Registry, the_handler_added_last_hears_each_event_first) {
    std::vector<std::u16string> order;
    EventLog a(&order, u"A:"), b(&order, u"B:");
    registry.addHandler(&a);
    registry.addHandler(&b);
    Dictionary d;
    registry.setContainer(u"!x", d.model, d.container);
    registry.deleteModelInstance(u"!x");
    // The handlers are locals handed over by address, so they are taken out before the body ends
    // and the pointers would dangle.
    registry.removeHandler(&a);
    registry.removeHandler(&b);
    EXPECT_EQ(order,
              (std::vector<std::u16string>{u"B:preOpen !x", u"A:preOpen !x", u"B:postOpen !x", u"A:postOpen !x",
                                           u"B:preClose !x", u"A:preClose !x", u"B:postClose !x", u"A:postClose !x"}));
}

// One real record is registered so that a deletion hitting the wrong ID would show in the list of
// IDs. The empty ID gets the same treatment as another unknown one: no event, no exception, no
// record.
TEST_F(Registry, closing_an_unregistered_id_sends_nothing_and_changes_nothing) {
    Dictionary d;
    registry.setContainer(u"/kept.krdd", d.model, d.container);
    AddedEventLog events(&log);
    registry.deleteModelInstance(u"/other.krdd");
    registry.deleteModelInstance(u"");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registry.getAllContainerIDs(), std::vector<std::u16string>{u"/kept.krdd"});
    EXPECT_FALSE(registry.hasModelInstance(u"/other.krdd"));
}

TEST_F(Registry, closing_sends_the_container_then_the_id_and_frees_a_dictionary_nobody_else_holds) {
    // Declared outside the block so that it outlives the Dictionary. Once the block ends, the
    // test's own hold on the model is gone and the record alone keeps it alive. A Container handle
    // does not count as a holder: it turns false when the model is freed, which is what the last
    // check reads.
    vd::Container kept;
    {
        Dictionary d;
        registry.setContainer(u"!gone", d.model, d.container);
        kept = d.container;
    }
    AddedEventLog events(&log);
    registry.deleteModelInstance(u"!gone");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preClose !gone", u"postClose !gone"}));
    EXPECT_FALSE(registry.hasModelInstance(u"!gone"));
    EXPECT_FALSE(kept) << "the record still held the model";
}

// The two cases fix the moment at which the record is erased: after preClose has gone out and
// before postClose does. A handler can therefore veto a close by throwing from preClose, while an
// exception from postClose reaches the caller with the record already gone.
TEST_F(Registry, a_throwing_pre_close_handler_keeps_the_record_and_a_throwing_post_close_one_does_not) {
    struct Case {
        const char16_t* throwingEvent;
        bool registeredAfter;
    };
    for (const Case c : {Case{u"preClose", true}, Case{u"postClose", false}}) {
        Dictionary d;
        registry.setContainer(u"!t", d.model, d.container);
        AddedEventLog events(&log);
        // The hook gets the bare event name, without the ID that the log lines carry, so it can be
        // compared directly with the name in the case.
        events.handler.onEvent = [&](const std::u16string& e) {
            if (e == c.throwingEvent) throw std::runtime_error("refused");
        };
        EXPECT_THROW(registry.deleteModelInstance(u"!t"), std::runtime_error);
        // The message takes the first three characters of the event name, "pre" or "pos", which is
        // enough to tell the two cases apart.
        EXPECT_EQ(registry.hasModelInstance(u"!t"), c.registeredAfter)
            << std::string(c.throwingEvent, c.throwingEvent + 3);
        // The hook is cleared before the cleanup, and the record that survives the preClose case
        // is dropped, so the second round registers "!t" afresh instead of replacing a record.
        events.handler.onEvent = nullptr;
        registry.removeAllInstances();
    }
}

// Each refused call aims at an ID that already has a record. That makes the order visible: the
// arguments are checked before the old record is closed, so neither a preClose is sent nor the
// existing dictionary lost.
TEST_F(Registry, an_empty_container_is_refused_and_leaves_the_record_in_place) {
    Dictionary d;
    registry.setContainer(u"/a.krdd", d.model, d.container);
    AddedEventLog events(&log);
    // Default-constructed handles refer to nothing. The registrations below pair one empty handle
    // with one good one, so an empty model and an empty container are each shown to be enough for
    // a refusal.
    qe::zero::Model noModel;
    vd::Container none;
    const std::vector<std::function<void()>> registrations = {
        [&] { registry.setContainer(u"/a.krdd", d.model, none); },
        [&] { registry.setContainer(u"/a.krdd", noModel, d.container); },
        [&] { registry.setBuiltinContainer(u"/a.krdd", d.model, none); },
        [&] { registry.setupContainerStruct(d.model, none, u"/a.krdd"); },
    };
    for (const auto& registration : registrations) expectMessage(registration, "qe0:messages", "InvalidValue", {});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(registry.getContainer(u"/a.krdd"), d.container);
    // An empty container yields a null data source. That differs from a container that exists but
    // was never prepared, which gets the default source of type "none".
    EXPECT_EQ(registry.getDataSource(none), nullptr);
}

// Unlike deleteModelInstance(), the bulk removal tells no handler anything. Code that relies on
// close events to release something does not get them on this path, although listeners registered
// with the records are still taken off their models.
TEST_F(Registry, removing_all_instances_sends_no_event) {
    Dictionary a, b;
    registry.setContainer(u"!a", a.model, a.container);
    registry.setContainer(u"!b", b.model, b.container);
    AddedEventLog events(&log);
    registry.removeAllInstances();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(registry.isEmpty());
}

// Three registrations under two IDs: the second "!a" replaces the first one, so the list has two
// entries and not three.
TEST_F(Registry, every_registered_id_is_listed_once) {
    Dictionary a, b, c;
    registry.setContainer(u"!a", a.model, a.container);
    registry.setContainer(u"/b.krdd", b.model, b.container);
    registry.setContainer(u"!a", c.model, c.container);
    std::vector<std::u16string> ids = registry.getAllContainerIDs();
    // Sorted before comparing, because the test sets no rule for the order in which the registry
    // lists its IDs.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"!a", u"/b.krdd"}));
    EXPECT_FALSE(registry.isEmpty());
}

// Looking up an ID through getContainer() is not a plain read. For an unknown ID it creates a
// dictionary, registers it and sends the open events; the second lookup then finds that record and
// sends nothing. Code that only wants to ask uses hasModelInstance().
TEST_F(Registry, an_unregistered_id_gets_one_empty_initialised_dictionary_on_first_lookup) {
    AddedEventLog events(&log);
    vd::Container first;
    first = registry.getContainer(u"!fresh");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getID(), u"!fresh");
    EXPECT_TRUE(first->hasCDefinitions()) << "the container was not initialised";
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen !fresh", u"postOpen !fresh"}));
    EXPECT_EQ(registry.getContainer(u"!fresh"), first);
    EXPECT_EQ(log.size(), 2u);
}

// The handler closes the dictionary while getContainer() is still opening it. The lookup must
// notice after postOpen that the record has gone and throw, since the caller would otherwise get a
// container that is no longer registered. The log also shows that the handler notes an event
// before it runs its hook, as postOpen precedes the nested preClose.
TEST_F(Registry, a_dictionary_closed_by_its_own_post_open_handler_is_reported_not_returned) {
    AddedEventLog events(&log);
    events.handler.onEvent = [&](const std::u16string& e) {
        if (e == u"postOpen") registry.deleteModelInstance(u"!brief");
    };
    EXPECT_THROW(registry.getContainer(u"!brief"), std::logic_error);
    EXPECT_FALSE(registry.hasModelInstance(u"!brief"));
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen !brief", u"postOpen !brief", u"preClose !brief",
                                                u"postClose !brief"}));
}

// The clipboard is an ordinary record under a fixed ID, created on first use. getClipboard() and a
// lookup by that ID lead to the same container.
TEST_F(Registry, the_clipboard_is_one_container_under_its_own_id) {
    vd::Container clipboard;
    clipboard = registry.getClipboard();
    EXPECT_EQ(clipboard->getID(), u"!%clipboard");
    EXPECT_EQ(registry.getClipboard(), clipboard);
    EXPECT_EQ(registry.getContainer(u"!%clipboard"), clipboard);
}

// A public name is looked up with "!" put before it: "Corvenna" finds the record "!Corvenna",
// while "!Corvenna" itself finds nothing. "%clipboard" would lead to a registered ID in the same
// way and is still refused. The comparison is case-sensitive, and a miss returns an empty
// container without creating a record, unlike getContainer().
TEST_F(Registry, a_name_read_from_a_file_finds_only_a_registered_public_dictionary) {
    Dictionary corvenna, clipboard;
    registry.setContainer(u"!Corvenna", corvenna.model, corvenna.container);
    registry.setContainer(u"!%clipboard", clipboard.model, clipboard.container);
    struct Case {
        const char16_t* name;
        bool found;
    };
    const std::vector<Case> cases = {
        {u"Corvenna", true}, {u"%clipboard", false}, {u"corvenna", false},
        {u"Unknown", false}, {u"", false},           {u"!Corvenna", false},
    };
    for (const Case& c : cases) {
        const vd::Container found = registry.findNamedContainer(c.name);
        EXPECT_EQ(static_cast<bool>(found), c.found) << fl::i18n::to_string(c.name);
        if (c.found) {
            EXPECT_EQ(found, corvenna.container);
        }
    }
    std::vector<std::u16string> ids = registry.getAllContainerIDs();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"!%clipboard", u"!Corvenna"})) << "a lookup registered a dictionary";
}

TEST_F(Registry, lookups_by_connection_use_the_part_holder_of_the_closure) {
    TempFolder folder;
    const krdd::DDConnection a = folder.package("a.krdd");
    const krdd::DDConnection b = folder.package("b.krdd");
    // From here on the file b belongs to the closure whose dictionary part lies in a, so b's
    // container ID is a's file spec. The file a has no entry in the map and answers with its own
    // spec.
    collaborators.parts->holderOf[b.filespec()] = a.filespec();
    EXPECT_EQ(registry.getContainerID(b), a.filespec());
    EXPECT_EQ(registry.getContainerID(a), a.filespec());

    Dictionary d;
    registry.setContainer(a.filespec(), d.model, d.container);
    EXPECT_TRUE(registry.hasModelInstance(b));
    EXPECT_TRUE(registry.hasModelInstance(a));
    // The deletion goes through b, yet the record it closes is the one under a's ID. Closing by
    // one member of a closure thus closes the dictionary for the other members too.
    registry.deleteModelInstance(b);
    EXPECT_FALSE(registry.hasModelInstance(a.filespec()));
}

// A default-constructed connection names no file. The scan counter staying at 0 shows that the
// empty ID is returned before the part lookup is asked.
TEST_F(Registry, a_connection_without_a_file_spec_has_the_empty_id_without_a_scan) {
    const krdd::DDConnection none;
    EXPECT_EQ(registry.getContainerID(none), u"");
    EXPECT_EQ(collaborators.parts->scans, 0);
}

// The connection is checked first, so an empty one throws instead of creating a dictionary under
// the empty ID.
TEST_F(Registry, opening_through_an_empty_connection_is_refused_before_anything_is_registered) {
    AddedEventLog events(&log);
    expectMessage([&] { registry.getContainer(krdd::DDConnection()); }, "krdd:messages", "ConnectionIsEmpty", {});
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Registry, a_package_dictionary_is_prepared_in_one_transaction_with_listeners_and_a_part_handler) {
    TempFolder folder;
    const krdd::DDConnection member = folder.package("member.krdd");
    const std::u16string holder = folder.spec("holder.krdd");
    // Member and holder are made different so that the checks can tell them apart. Events,
    // container ID and transients go by the holder's file spec, while the part handler is
    // registered for the member, the package that was opened.
    collaborators.parts->holderOf[member.filespec()] = holder;
    Dictionary d;
    AddedEventLog events(&log);
    registry.setContainer(member, d.model, d.container);

    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen " + holder, u"postOpen " + holder}));
    EXPECT_EQ(d.container->getContext(), "dictionary");
    EXPECT_EQ(d.container->getID(), holder);
    EXPECT_EQ(collaborators.calls.transients, std::vector<std::u16string>{holder});
    // The recorder adds one entry for each call, so a vector holding a single true means one call,
    // made while a transaction was open. The next check shows that the transaction has ended by
    // the time setContainer() returns.
    EXPECT_EQ(collaborators.calls.transientsInTransaction, std::vector<bool>{true});
    EXPECT_FALSE(d.model->isInTransaction());
    EXPECT_EQ(collaborators.parts->registered, std::vector<std::u16string>{member.filespec()});
    ASSERT_TRUE(registry.hasDataSource("dictionary"));
    EXPECT_EQ(registry.getDataSource(d.container)->getDataSourceType(), "dictionary");

    // Both listener names are taken: a newcomer under either is dropped from the model.
    for (const std::string name : {"dictionary_dirty_listener", "velmark_data_listener"}) {
        auto newcomer = std::make_shared<NoteRemoved>();
        d.model->addDeepListener(newcomer);
        registry.registerListener(holder, newcomer, name);
        EXPECT_FALSE(d.model->hasListener(newcomer.get())) << name;
        EXPECT_TRUE(newcomer->removed) << name;
    }
}

TEST_F(Registry, a_failing_preparation_rolls_its_transaction_back) {
    TempFolder folder;
    const krdd::DDConnection c = folder.package("p.krdd");
    // Replaces the step that computes transients with one that throws in the middle of the
    // preparation transaction. The context reads "none" afterwards, so what the transaction had
    // changed is undone, and no part handler is left for a dictionary that was not prepared.
    vd::lifecycle::registryCollaborators().initializeTransients = [](const vd::Container&) {
        throw std::runtime_error("cannot compute");
    };
    Dictionary d;
    EXPECT_THROW(registry.setContainer(c, d.model, d.container), std::runtime_error);
    EXPECT_EQ(d.container->getContext(), "none");
    EXPECT_TRUE(collaborators.parts->registered.empty());
    // The registration itself happened before the preparation and stays.
    EXPECT_TRUE(registry.hasModelInstance(c.filespec()));
    // The ID is still set because it comes from the registration, which ran before the transaction
    // that was rolled back.
    EXPECT_EQ(d.container->getID(), c.filespec());
}

TEST_F(Registry, opening_a_registered_package_dictionary_again_registers_a_new_part_handler_only) {
    TempFolder folder;
    const krdd::DDConnection c = folder.package("p.krdd");
    Dictionary d;
    registry.setContainer(c, d.model, d.container);
    AddedEventLog events(&log);
    EXPECT_EQ(registry.getContainer(c), d.container);
    EXPECT_EQ(registry.getContainer(c), d.container);
    EXPECT_TRUE(log.empty());
    // Three handlers: one from setContainer() and one from each of the two getContainer() calls.
    // The transients stay at one call, since preparation is not repeated for a dictionary that is
    // already registered.
    EXPECT_EQ(collaborators.parts->registered.size(), 3u);
    EXPECT_EQ(collaborators.calls.transients.size(), 1u);
}

// With one function class in the definitions, opening the dictionary again clears the removed
// mark. With none, the mark stays, as there is nothing in the dictionary to bring back.
TEST_F(Registry, opening_a_removed_package_dictionary_again_clears_the_mark_only_when_it_holds_entries) {
    struct Case {
        bool withEntry;
        bool removedAfter;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        TempFolder folder;
        const krdd::DDConnection connection = folder.package("p.krdd");
        Dictionary d;
        registry.setContainer(connection, d.model, d.container);
        {
            // The block commits the setup and ends the transaction before the lookup below, which
            // may change the mark on the same model.
            qe::zero::Transaction t = d.model->beginTransaction(true);
            if (c.withEntry) d.definitions->getFunctionClassesMutable().add(vd::FunctionClass::create(d.model));
            d.container->setIsRemoved(true);
            t.commit();
        }
        registry.getContainer(connection);
        EXPECT_EQ(d.container->getIsRemoved(), c.removedAfter) << c.withEntry;
        registry.removeAllInstances();
    }
}

TEST_F(Registry, a_package_file_without_a_registered_dictionary_gets_an_empty_prepared_one) {
    TempFolder folder;
    const krdd::DDConnection c = folder.package("new.krdd");
    AddedEventLog events(&log);
    vd::Container container;
    container = registry.getContainer(c);
    EXPECT_EQ(container->getContext(), "dictionary");
    EXPECT_EQ(container->getID(), c.filespec());
    EXPECT_EQ(log, (std::vector<std::u16string>{u"preOpen " + c.filespec(), u"postOpen " + c.filespec()}));
    // Exactly one entry: creating the dictionary and opening it through the connection together
    // register one part handler, not two.
    EXPECT_EQ(collaborators.parts->registered, std::vector<std::u16string>{c.filespec()});
}

TEST_F(Registry, a_shipping_dictionary_is_prepared_without_listeners_or_part_handler) {
    Dictionary d;
    registry.setBuiltinContainer(u"/ship/Corvenna.krdd", d.model, d.container);
    EXPECT_TRUE(registry.hasModelInstance(u"/ship/Corvenna.krdd"));
    EXPECT_EQ(d.container->getContext(), "shipping_dictionary");
    // The record is kept under the plain path, while the container's own ID has a "!" in front of
    // it. Lookups therefore use the path without the mark, as the other calls in this test do.
    EXPECT_EQ(d.container->getID(), u"!/ship/Corvenna.krdd");
    EXPECT_EQ(collaborators.calls.transientsInTransaction, std::vector<bool>{true});
    EXPECT_TRUE(collaborators.parts->registered.empty());
    EXPECT_EQ(registry.getDataSource(d.container)->getDataSourceType(), "shipping_dictionary");
    auto mine = std::make_shared<NoteRemoved>();
    d.model->addDeepListener(mine);
    // A name that is taken would make the registry drop the newcomer from the model. That the
    // listener stays shows that preparing a shipping dictionary left this name free.
    registry.registerListener(u"/ship/Corvenna.krdd", mine, "dictionary_dirty_listener");
    EXPECT_TRUE(d.model->hasListener(mine.get())) << "the name was taken already";
    registry.removeAllInstances();
    EXPECT_TRUE(mine->removed) << "the record kept the listener on the model";
}

TEST_F(Registry, data_sources_are_kept_one_per_type) {
    EXPECT_TRUE(registry.hasDataSource("none"));
    EXPECT_EQ(registry.getDataSource("none")->getDataSourceType(), "none");
    EXPECT_EQ(registry.getDataSource("model"), nullptr);
    EXPECT_FALSE(registry.hasDataSource("model"));

    // The registry takes the raw pointer and later hands out a smart pointer to the same object,
    // so the test deletes neither source. After the second source is added, the first is compared
    // no more, because its place under "dictionary" has been taken.
    auto* first = new vd::KrddInterface;
    auto* second = new vd::KrddInterface;
    registry.addDataSource(first);
    EXPECT_EQ(registry.getDataSource("dictionary").get(), first);
    registry.addDataSource(second);
    EXPECT_EQ(registry.getDataSource("dictionary").get(), second);

    // This dictionary was never registered or prepared, so its context is still "none" and the
    // default source answers for it.
    Dictionary d;
    EXPECT_EQ(registry.getDataSource(d.container)->getDataSourceType(), "none");
}

TEST_F(Registry, every_data_source_names_an_id_by_the_id_itself) {
    const vd::DataSourceInterface none;
    const vd::KrddInterface krdd;
    const vd::BuiltinInterface builtin;
    // The casts give the elements of the braced list one common pointer type, without which the
    // loop could not deduce the list's type.
    for (const vd::DataSourceInterface* source : {&none, static_cast<const vd::DataSourceInterface*>(&krdd),
                                                  static_cast<const vd::DataSourceInterface*>(&builtin)}) {
        // IDs come in as UTF-8 and leave as UTF-16: the two bytes C3 BC become the single unit
        // U+00FC. The byte FF cannot occur in UTF-8, so the conversion throws rather than putting
        // in a replacement character.
        EXPECT_EQ(source->getDataSourceNameFromID("/pkg/d\xC3\xBC.krdd"), u"/pkg/d\u00FC.krdd");
        EXPECT_EQ(source->getDataSourceNameFromID("!Corvenna"), u"!Corvenna");
        EXPECT_THROW(source->getDataSourceNameFromID("\xFF"), fl::i18n::conversion_error);
    }
    EXPECT_EQ(none.getDataSourceType(), "none");
    EXPECT_EQ(krdd.getDataSourceType(), "dictionary");
    EXPECT_EQ(builtin.getDataSourceType(), "shipping_dictionary");
}

TEST_F(Registry, the_ignore_business_rule_switch_is_per_record_and_reading_it_creates_nothing) {
    Dictionary a, b;
    registry.setContainer(u"!a", a.model, a.container);
    registry.setContainer(u"!b", b.model, b.container);
    registry.setIgnoreBusinessRule(u"!a", true);
    EXPECT_TRUE(registry.getIgnoreBusinessRule(u"!a"));
    EXPECT_FALSE(registry.getIgnoreBusinessRule(u"!b"));
    // Reading the switch for an unknown or empty ID answers false. The two checks below make sure
    // that asking did not create a record, as getContainer() would.
    EXPECT_FALSE(registry.getIgnoreBusinessRule(u"!unregistered"));
    EXPECT_FALSE(registry.getIgnoreBusinessRule(u""));
    EXPECT_FALSE(registry.hasModelInstance(u"!unregistered"));
    EXPECT_FALSE(registry.hasModelInstance(u""));
    registry.setIgnoreBusinessRule(u"!a", false);
    EXPECT_FALSE(registry.getIgnoreBusinessRule(u"!a"));
}

// The switch can be set ahead of the dictionary. The value is then held for the ID without a
// record, so getIgnoreBusinessRule() is true while hasModelInstance() is false, and the record
// registered later starts with it.
TEST_F(Registry, setting_the_switch_of_an_unregistered_id_registers_nothing_and_a_later_record_takes_it) {
    registry.setIgnoreBusinessRule(u"!later", true);
    EXPECT_FALSE(registry.hasModelInstance(u"!later"));
    EXPECT_TRUE(registry.getIgnoreBusinessRule(u"!later"));
    Dictionary d;
    registry.setContainer(u"!later", d.model, d.container);
    EXPECT_TRUE(registry.getIgnoreBusinessRule(u"!later"));
    registry.setIgnoreBusinessRule(u"!later", false);
    registry.deleteModelInstance(u"!later");
    // Turned off again before any record came, it leaves nothing behind.
    registry.setIgnoreBusinessRule(u"!never", true);
    registry.setIgnoreBusinessRule(u"!never", false);
    EXPECT_FALSE(registry.getIgnoreBusinessRule(u"!never"));
    EXPECT_FALSE(registry.hasModelInstance(u"!never"));
}

TEST_F(Registry, a_listener_name_keeps_its_first_listener_until_it_is_unregistered) {
    Dictionary d;
    registry.setContainer(u"!l", d.model, d.container);
    auto first = std::make_shared<NoteRemoved>();
    auto second = std::make_shared<NoteRemoved>();
    d.model->addDeepListener(first);
    d.model->addDeepListener(second);
    registry.registerListener(u"!l", first, "n");
    // The name already has a listener, so the second one is not queued or swapped in; it is taken
    // off the model at once.
    registry.registerListener(u"!l", second, "n");
    EXPECT_TRUE(d.model->hasListener(first.get()));
    EXPECT_FALSE(d.model->hasListener(second.get()));

    registry.unregisterListener(u"!l", "n");
    EXPECT_TRUE(first->removed);
    EXPECT_FALSE(d.model->hasListener(first.get()));
    // The name is free by now and the next ID has no record. Both calls do nothing, and neither
    // creates a record.
    registry.unregisterListener(u"!l", "n");
    registry.unregisterListener(u"!unregistered", "n");
    EXPECT_FALSE(registry.hasModelInstance(u"!unregistered"));

    // A third listener under the same name is accepted, which shows that unregistering freed the
    // name and did not merely detach the first listener.
    auto third = std::make_shared<NoteRemoved>();
    d.model->addDeepListener(third);
    registry.registerListener(u"!l", third, "n");
    EXPECT_TRUE(d.model->hasListener(third.get()));
    registry.unregisterAllListeners(u"!l");
    EXPECT_TRUE(third->removed);
}

TEST_F(Registry, freezing_holds_one_freezer_and_thawing_makes_the_model_writable) {
    Dictionary d;
    registry.setContainer(u"!f", d.model, d.container);
    registry.freezeContainer(u"!f");
    registry.freezeContainer(u"!f");
    // Freezing twice leaves the count at 1, so freezes do not nest: a single thaw makes the model
    // writable however often the container was frozen.
    EXPECT_EQ(d.model->getFreezeCount(), 1);
    EXPECT_THROW(d.container->setStatus(vd::StatusEnum::Pasting), foundation::core::except::IMsgIDException);
    registry.thawContainer(u"!f");
    EXPECT_EQ(d.model->getFreezeCount(), 0);
    d.container->setStatus(vd::StatusEnum::Pasting);
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
    // Thawing a record that is no longer frozen, or an ID without a record, has no effect. In
    // particular the count does not drop below 0.
    registry.thawContainer(u"!f");
    registry.thawContainer(u"!unregistered");
    EXPECT_FALSE(registry.hasModelInstance(u"!unregistered"));
}

// The freezer belongs to the record through which the model was frozen. Traced by the count: 1
// after freezing by path, still 1 after freezing and thawing through "!x", and 0 only once the
// path's record is thawed.
TEST_F(Registry, a_model_frozen_through_one_record_stays_frozen_through_another) {
    Dictionary d;
    registry.setContainer(u"/ship/x.krdd", d.model, d.container);
    registry.freezeContainer(u"/ship/x.krdd");
    {
        // The same dictionary under its name too, as the shipping dictionaries
        // are kept; registering sets its ID, so the model is thawed meanwhile.
        qe::zero::Model::Thawer thawer = registry.getContainerStruct(u"/ship/x.krdd").freezer->thaw();
        registry.setContainer(u"!x", d.model, d.container);
    }
    registry.freezeContainer(u"!x");
    EXPECT_EQ(d.model->getFreezeCount(), 1) << "freezing through the second ID froze again";
    registry.thawContainer(u"!x");
    EXPECT_EQ(d.model->getFreezeCount(), 1) << "the second record held no freezer to release";
    registry.thawContainer(u"/ship/x.krdd");
    EXPECT_EQ(d.model->getFreezeCount(), 0);
}

// The record owns the freezer, so closing the record releases it. The Dictionary still holds the
// model, which is why the count can be read after the deletion.
TEST_F(Registry, closing_a_frozen_dictionary_thaws_its_model) {
    Dictionary d;
    registry.setContainer(u"!f", d.model, d.container);
    registry.freezeContainer(u"!f");
    registry.deleteModelInstance(u"!f");
    EXPECT_EQ(d.model->getFreezeCount(), 0);
}

// The first getInstance() of a process; run in a process of its own.
TEST(RegistryFirstUse, loads_the_shipping_dictionaries_once_and_fetches_the_versioning_manager_every_time) {
    // The threadsafe style starts the test program anew for the child instead of merely forking.
    // The child therefore begins with a registry that no earlier test has touched, which a first
    // call to getInstance() needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's checks are folded into its exit code, because test failures recorded there would
    // not reach the parent. The line written to stderr shows the counters when the code is not 0.
    EXPECT_EXIT(
        {
            int loads = 0;
            int fetches = 0;
            int nestedLoads = -1;
            auto& c = vd::lifecycle::registryCollaborators();
            c.fetchVersioningManager = [&] { ++fetches; };
            c.loadShippingDictionaries = [&] {
                ++loads;
                vd::ModelRegistry::getInstance();  // returns at once: the flag is set before loading
                nestedLoads = loads;
                throw std::runtime_error("shipping folder unreadable");
            };
            bool threw = false;
            try {
                // Four fetches in all: this call, the nested one made while loading, and the two
                // getInstance() calls below. This call counts although its load throws, so the
                // fetch comes before the load. The load count stays at 1 because a failed load is
                // not tried again.
                vd::ModelRegistry::getInstance();
            } catch (const std::runtime_error&) {
                threw = true;
            }
            vd::ModelRegistry* r = vd::ModelRegistry::getInstance();
            const bool same = r == vd::ModelRegistry::getInstance() && r == vd::ModelRegistry::getInstanceNoInit();
            std::cerr << "threw=" << threw << " loads=" << loads << " nested=" << nestedLoads << " fetches=" << fetches
                      << " same=" << same << "\n";
            std::exit(threw && loads == 1 && nestedLoads == 1 && fetches == 4 && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The plain accessor returns a registry that is empty but usable: the default source "none" is
// there although neither collaborator was called.
TEST(RegistryFirstUse, getInstanceNoInit_neither_loads_nor_fetches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int calls = 0;
            auto& c = vd::lifecycle::registryCollaborators();
            c.fetchVersioningManager = [&] { ++calls; };
            c.loadShippingDictionaries = [&] { ++calls; };
            vd::ModelRegistry* r = vd::ModelRegistry::getInstanceNoInit();
            const bool emptyWithDefaultSource = r->isEmpty() && r->hasDataSource("none");
            std::exit(calls == 0 && emptyWithDefaultSource ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
