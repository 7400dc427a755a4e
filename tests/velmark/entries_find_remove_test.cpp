// Finding and removing entries by class name and entry name, each operation
// with its own table of class names, and the closure lists over the
// referenced dictionaries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qe0/Transaction.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/TimerService.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// The kinds of entry one dictionary of the fixture holds, each named "N".
enum class Kind { None, Storage, Memory, Function, Template, Runtime, Timer };

// A dictionary with one entry of each kind, all named "N", so only the class name can decide which
// entry an operation reaches. The base is constructed before the members, which lets their
// initializers call add. The last two handles start empty and are filled in the constructor.
struct EveryKind : Dictionary {
    vd::StorageClass storage = add<vd::StorageClass>(u"N");
    vd::MemorySection memory = add<vd::MemorySection>(u"N");
    vd::FunctionClass function = add<vd::FunctionClass>(u"N");
    vd::SoftwareComponentTemplate componentTemplate = add<vd::SoftwareComponentTemplate>(u"N");
    vd::RuntimeEnvironment runtime;
    vd::TimerService timer;

    // The environment belongs to the container and the timer to the environment, so neither can go
    // through add like the others. The environment is attached first, then the timer joins its
    // list.
    EveryKind() {
        runtime = named<vd::RuntimeEnvironment>();
        container->setRTEDefinition(runtime);
        timer = named<vd::TimerService>();
        runtime->getTimerServicesMutable().add(timer);
    }

    // Builds an entry named "N" that nothing owns yet. The caller has to attach it, as the
    // constructor does.
    template <class T>
    T named() {
        typename T::Builder builder(model);
        builder.doSetName(u"N");
        return qe::zero::handle_cast<T>(builder.create());
    }

    // Maps a table cell to the fixture's element. None gives a null handle, which compares equal
    // to the null result of a search that finds nothing, so the tests need no special case for it.
    qe::zero::ModelElement of(Kind kind) const {
        switch (kind) {
            case Kind::Storage: return storage;
            case Kind::Memory: return memory;
            case Kind::Function: return function;
            case Kind::Template: return componentTemplate;
            case Kind::Runtime: return runtime;
            case Kind::Timer: return timer;
            case Kind::None: break;
        }
        return {};
    }
};

// One class name with the kind each of the three operations reaches by it. There are three columns
// because the operations do not agree on the names they accept.
struct ClassNameCase {
    std::u16string className;
    Kind found;    // by findEntry
    Kind removed;  // by remove
    Kind listed;   // by findEntriesByClassNameOrName
};

// The rows to watch are "RTEDefinition", which finds but does not remove, and "RTEDefinitions",
// which removes but does not find. The listing operation knows only the storage and memory groups.
// Matching is exact, so a lower-case spelling or a trailing space reaches nothing.
const std::vector<ClassNameCase> kClassNames = {
    {u"StorageClass", Kind::Storage, Kind::Storage, Kind::Storage},
    {u"AbstractStorageClass", Kind::Storage, Kind::Storage, Kind::Storage},
    {u"LegacyStorageClass", Kind::Storage, Kind::Storage, Kind::Storage},
    {u"MemorySection", Kind::Memory, Kind::Memory, Kind::Memory},
    {u"AbstractMemorySection", Kind::Memory, Kind::Memory, Kind::Memory},
    {u"LegacyMemorySection", Kind::Memory, Kind::Memory, Kind::Memory},
    {u"FunctionClass", Kind::Function, Kind::Function, Kind::None},
    {u"FunctionCustomizationTemplate", Kind::Function, Kind::Function, Kind::None},
    {u"SoftwareComponentTemplate", Kind::Template, Kind::Template, Kind::None},
    {u"RuntimeEnvironment", Kind::Runtime, Kind::Runtime, Kind::None},
    {u"RTEDefinition", Kind::Runtime, Kind::None, Kind::None},
    {u"RTEDefinitions", Kind::None, Kind::Runtime, Kind::None},
    {u"Timer", Kind::Timer, Kind::Timer, Kind::None},
    {u"Timers", Kind::Timer, Kind::Timer, Kind::None},
    {u"TimerService", Kind::Timer, Kind::Timer, Kind::None},
    {u"TimerServices", Kind::Timer, Kind::Timer, Kind::None},
    {u"storageclass", Kind::None, Kind::None, Kind::None},
    {u"StorageClass ", Kind::None, Kind::None, Kind::None},
    {u"", Kind::None, Kind::None, Kind::None},
    {u"C_Definitions", Kind::None, Kind::None, Kind::None},
    {u"Container", Kind::None, Kind::None, Kind::None},
    {u"AccessMethod", Kind::None, Kind::None, Kind::None},
    {u"DataConfiguration", Kind::None, Kind::None, Kind::None},
};

// Leaves out None, so the removal test can go through the real entries and check the survivors as
// well as the removed one.
const std::vector<Kind> kAllKinds = {Kind::Storage,  Kind::Memory,  Kind::Function,
                                     Kind::Template, Kind::Runtime, Kind::Timer};

// Gives one char per UTF-16 unit, enough for the ASCII class names in the traces.
std::string text(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FindEntry, follows_its_own_class_name_table) {
    for (const ClassNameCase& c : kClassNames) {
        SCOPED_TRACE(text(c.className));
        EveryKind d;
        const vd::CoderDataEntry found = d.defs()->findEntry(c.className, u"N");
        EXPECT_EQ(qe::zero::ModelElement(found), d.of(c.found));
        // Entry names are case-sensitive as well: "n" must not find "N" under any class name of
        // the table.
        EXPECT_TRUE(d.defs()->findEntry(c.className, u"n").isNull());
    }
}

// Each row starts with a full dictionary, because removal changes it and a later row would
// otherwise find entries already gone.
TEST(RemoveEntry, follows_its_own_class_name_table) {
    for (const ClassNameCase& c : kClassNames) {
        SCOPED_TRACE(text(c.className));
        EveryKind d;
        d.defs()->remove(c.className, u"N");
        // A timer service goes with the runtime environment that holds it.
        for (Kind kind : kAllKinds) {
            // For "RTEDefinitions" the row says Runtime, so both the environment and its timer
            // must be gone while the other four entries stay. For a None row nothing is gone.
            const bool gone = kind == c.removed || (kind == Kind::Timer && c.removed == Kind::Runtime);
            // A handle turns false once its element is removed, so the fixture's own handles show
            // what happened without another search.
            EXPECT_EQ(static_cast<bool>(d.of(kind)), !gone) << int(kind);
        }
    }
}

TEST(FindEntriesByClassNameOrName, follows_its_own_class_name_table) {
    for (const ClassNameCase& c : kClassNames) {
        SCOPED_TRACE(text(c.className));
        EveryKind d;
        const std::vector<vd::CoderDataEntry> found = d.defs()->findEntriesByClassNameOrName(c.className, u"N");
        std::vector<qe::zero::ModelElement> expected;
        // For a None row the expected list stays empty: an unknown class name gives no entries and
        // no error.
        if (c.listed != Kind::None) expected.push_back(d.of(c.listed));
        EXPECT_EQ(std::vector<qe::zero::ModelElement>(found.begin(), found.end()), expected);
    }
}

// The name "S" exists in all three dictionaries. findEntry must return the one from the dictionary
// recorded first, and the own entry comes last.
TEST(FindEntry, searches_referenced_dictionaries_first_in_record_order) {
    ShippingStandIn registry;
    Dictionary own, first, second;
    own.container->addReferencedContainer(u"First");
    own.container->addReferencedContainer(u"Second");
    registry.add(u"First", first);
    registry.add(u"Second", second);
    // The three entries are added in the order own, second, first, the reverse of the expected
    // search order, so the order of creation cannot explain the result.
    const auto mine = own.add<vd::StorageClass>(u"S");
    const auto fromSecond = second.add<vd::StorageClass>(u"S");
    const auto fromFirst = first.add<vd::StorageClass>(u"S");
    // "First" holds no "M", so the search has to go on to "Second", and it still gets there before
    // the own entry.
    const auto section = second.add<vd::MemorySection>(u"M");
    own.add<vd::MemorySection>(u"M");

    EXPECT_EQ(qe::zero::ModelElement(own.defs()->findEntry(u"StorageClass", u"S")), fromFirst);
    EXPECT_EQ(qe::zero::ModelElement(own.defs()->findEntry(u"MemorySection", u"M")), section);
    // create hands back the own entry, not the referenced one findEntry sees first.
    EXPECT_EQ(qe::zero::ModelElement(own.defs()->create(u"StorageClass", u"S")), mine);
    EXPECT_EQ(own.defs()->getStorageClasses().size(), 1u);

    // Unlike findEntry, the closure list does not stop at the first match: all three entries named
    // "S" appear, in search order.
    const std::vector<vd::AbstractStorageClass> closure = own.defs()->getStorageClassesWithClosure();
    EXPECT_EQ(std::vector<qe::zero::ModelElement>(closure.begin(), closure.end()),
              (std::vector<qe::zero::ModelElement>{fromFirst, fromSecond, mine}));
}

// A name that only a referenced dictionary holds is taken: create refuses it
// and leaves both dictionaries as they were, instead of handing out the
// other dictionary's entry for the caller to edit.
TEST(CreateEntry, a_name_held_only_by_a_referenced_dictionary_is_refused) {
    // Covers the plain and legacy kinds of both groups. The referenced dictionary gets "S" as a
    // storage class and as a memory section, so each of the four kinds meets a taken name.
    const std::vector<std::u16string> kinds = {u"StorageClass", u"LegacyStorageClass", u"MemorySection",
                                               u"LegacyMemorySection"};
    for (const std::u16string& kind : kinds) {
        SCOPED_TRACE(narrow(kind));
        ShippingStandIn registry;
        Dictionary own, shipped;
        own.container->addReferencedContainer(u"Shipped");
        registry.add(u"Shipped", shipped);
        shipped.add<vd::StorageClass>(u"S");
        shipped.add<vd::MemorySection>(u"S");
        // Dumps of both containers are taken before the attempt and compared afterwards, so a
        // change would show even where no single check looks for it.
        const std::u16string ownBefore = dumpOf(own.container);
        const std::u16string shippedBefore = dumpOf(shipped.container);
        EXPECT_EQ(refusalOf([&] { own.defs()->create(kind, u"S"); }), data("DuplicateName", {u"S"}));
        EXPECT_EQ(dumpOf(own.container), ownBefore);
        EXPECT_EQ(dumpOf(shipped.container), shippedBefore);
    }
}

TEST(FindEntry, closure_is_one_level_deep_and_keeps_duplicates) {
    ShippingStandIn registry;
    Dictionary own, shipped, deeper;
    own.container->addReferencedContainer(u"Shipped");
    // Nothing is registered under this name. Such a record adds nothing to the closure and raises
    // no error.
    own.container->addReferencedContainer(u"Missing");
    // A reference held by the referenced dictionary itself. The closure stops after one level, so
    // "Deep" must appear neither in the list nor in the search.
    shipped.container->addReferencedContainer(u"Deeper");
    registry.add(u"Shipped", shipped);
    registry.add(u"Deeper", deeper);
    deeper.add<vd::StorageClass>(u"Deep");
    const auto a = shipped.add<vd::StorageClass>(u"A");
    // A second entry with the same name in the same dictionary. The closure returns both, so
    // callers cannot take its names as unique.
    const auto twin = shipped.add<vd::StorageClass>(u"A");
    const auto sec = shipped.add<vd::MemorySection>(u"Sec");

    const auto storage = own.defs()->getStorageClassesWithClosure();
    EXPECT_EQ(std::vector<qe::zero::ModelElement>(storage.begin(), storage.end()),
              (std::vector<qe::zero::ModelElement>{a, twin}));
    const auto memory = own.defs()->getMemorySectionsWithClosure();
    EXPECT_EQ(std::vector<qe::zero::ModelElement>(memory.begin(), memory.end()),
              (std::vector<qe::zero::ModelElement>{sec}));
    EXPECT_TRUE(own.defs()->findEntry(u"StorageClass", u"Deep").isNull());
}

TEST(FindEntry, record_names_from_files_reach_neither_the_clipboard_nor_new_dictionaries) {
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    const vd::Container clipboard = registry.getClipboard();
    if (!clipboard->hasCDefinitions()) clipboard->init();
    // Puts an entry on the clipboard, so that reaching it through the record would make the
    // closure list below non-empty.
    clipboard->getCDefinitions()->getStorageClassesMutable().add(vd::StorageClass::create(clipboard->getModel()));
    Dictionary d;
    d.container->addReferencedContainer(u"%clipboard");
    d.container->addReferencedContainer(u"NobodyOpenedThis");
    EXPECT_TRUE(d.defs()->getStorageClassesWithClosure().empty());
    EXPECT_TRUE(d.defs()->getMemorySectionsWithClosure().empty());
    // Following a record must not create an instance as a side effect of looking for it.
    EXPECT_FALSE(registry.hasModelInstance(u"!NobodyOpenedThis"));
    // The registry is a single shared instance, so the clipboard content made here is dropped
    // before other tests run.
    registry.deleteModelInstance(u"!%clipboard");
}

// The class name selects a group, not an exact type: the legacy name finds a plain entry and the
// plain name finds a legacy one. Callers have to check the type of what they get.
TEST(FindEntry, group_names_do_not_restrict_the_kind_found) {
    Dictionary d;
    const auto plain = d.add<vd::StorageClass>(u"Plain");
    const auto legacy = d.addLegacy<vd::LegacyStorageClass>(u"Pkg_Old", u"Pkg", u"Old");
    EXPECT_EQ(qe::zero::ModelElement(d.defs()->findEntry(u"LegacyStorageClass", u"Plain")), plain);
    EXPECT_EQ(qe::zero::ModelElement(d.defs()->findEntry(u"StorageClass", u"Pkg_Old")), legacy);
}

TEST(FindEntriesByClassNameOrName, legacy_entries_answer_to_their_class_name) {
    ShippingStandIn registry;
    Dictionary own, shipped;
    own.container->addReferencedContainer(u"Shipped");
    registry.add(u"Shipped", shipped);
    const auto legacy = own.addLegacy<vd::LegacyStorageClass>(u"CorvennaBuiltin_BuiltinExportedGlobal",
                                                              u"CorvennaBuiltin", u"BuiltinExportedGlobal");
    const auto shippedPlain = shipped.add<vd::StorageClass>(u"BuiltinExportedGlobal");
    const auto legacySection = own.addLegacy<vd::LegacyMemorySection>(u"P_Sec", u"P", u"Sec");
    const auto section = own.add<vd::MemorySection>(u"Sec");

    // findEntry compares the full entry name, package prefix included.
    EXPECT_EQ(qe::zero::ModelElement(own.defs()->findEntry(u"StorageClass", u"CorvennaBuiltin_BuiltinExportedGlobal")),
              legacy);
    // The listing compares a legacy entry's class name instead, so "BuiltinExportedGlobal" matches
    // the legacy entry here as well as the plain one of that name. The referenced dictionary's
    // entry comes first.
    const auto byClassName = own.defs()->findEntriesByClassNameOrName(u"StorageClass", u"BuiltinExportedGlobal");
    EXPECT_EQ(std::vector<qe::zero::ModelElement>(byClassName.begin(), byClassName.end()),
              (std::vector<qe::zero::ModelElement>{shippedPlain, legacy}));
    // The reverse case: the full name that findEntry accepts gives nothing in the listing.
    EXPECT_TRUE(
        own.defs()->findEntriesByClassNameOrName(u"StorageClass", u"CorvennaBuiltin_BuiltinExportedGlobal").empty());
    // "LegacyMemorySection" selects the whole group too, so the plain section named "Sec" is
    // listed after the legacy one.
    const auto sections = own.defs()->findEntriesByClassNameOrName(u"LegacyMemorySection", u"Sec");
    EXPECT_EQ(std::vector<qe::zero::ModelElement>(sections.begin(), sections.end()),
              (std::vector<qe::zero::ModelElement>{legacySection, section}));
}

// The list starts as abc, x, ABC, x, y, with the second x a legacy entry. Removing "x" drops both
// matches, not only the first, and leaves abc, ABC, y in that order.
TEST(RemoveEntry, removes_every_match_and_keeps_the_order_of_the_rest) {
    Dictionary d;
    const auto a = d.add<vd::StorageClass>(u"abc");
    d.add<vd::StorageClass>(u"x");
    const auto b = d.add<vd::StorageClass>(u"ABC");
    d.addLegacy<vd::LegacyStorageClass>(u"x", u"P");
    const auto c = d.add<vd::StorageClass>(u"y");
    d.defs()->remove(u"AbstractStorageClass", u"x");
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), (std::vector<qe::zero::ModelElement>{a, b, c}));
    // Removal is case-sensitive: "abc" goes and "ABC" stays.
    d.defs()->remove(u"StorageClass", u"abc");
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), (std::vector<qe::zero::ModelElement>{b, c}));
    EXPECT_FALSE(a);
}

// findEntry would return the referenced entry for this name, but removal looks only at the own
// dictionary, where "S" does not exist.
TEST(RemoveEntry, never_touches_a_referenced_dictionary) {
    ShippingStandIn registry;
    Dictionary own, shipped;
    own.container->addReferencedContainer(u"Shipped");
    registry.add(u"Shipped", shipped);
    const auto theirs = shipped.add<vd::StorageClass>(u"S");
    own.defs()->remove(u"StorageClass", u"S");
    EXPECT_TRUE(theirs);
    EXPECT_EQ(shipped.defs()->getStorageClasses().size(), 1u);
}

TEST(RemoveEntry, runtime_environment_goes_only_under_its_own_name) {
    EveryKind d;
    // Another name names no entry: nothing is removed.
    d.defs()->remove(u"RuntimeEnvironment", u"not its name");
    d.defs()->remove(u"RTEDefinitions", u"not its name");
    EXPECT_TRUE(d.runtime);
    EXPECT_TRUE(d.timer);
    // After the calls with the wrong name the container must still hold the same environment, not
    // a renewed one.
    EXPECT_EQ(d.container->getRTEDefinition(), d.runtime);
    // With the right name the environment goes, its timer goes with it, and the container no
    // longer reports one.
    d.defs()->remove(u"RuntimeEnvironment", u"N");
    EXPECT_FALSE(d.runtime);
    EXPECT_FALSE(d.timer);
    EXPECT_FALSE(d.container->hasRTEDefinition());
    // With no runtime environment left, the runtime and timer groups change nothing.
    const auto commits = countCommits(d.model);
    d.defs()->remove(u"RTEDefinitions", u"N");
    d.defs()->remove(u"Timer", u"N");
    EXPECT_TRUE(d.storage);
    // Calls that find nothing to remove must not commit, so the counter stays at 0.
    EXPECT_EQ(commits->commits, 0);
}

TEST(RemoveEntry, is_undone_with_the_enclosing_transaction) {
    EveryKind d;
    {
        // Never committed, so leaving the block undoes the removals made inside it.
        qe::zero::Transaction outer = d.model->beginTransaction(true);
        d.defs()->remove(u"StorageClass", u"N");
        d.defs()->remove(u"Timers", u"N");
        // The removal takes effect at once inside the open transaction; it does not wait for the
        // commit.
        EXPECT_FALSE(d.storage);
    }
    // The handles taken before the removal become valid again, so the rollback restores the same
    // elements rather than making new ones.
    EXPECT_TRUE(d.storage);
    EXPECT_TRUE(d.timer);
    EXPECT_EQ(d.defs()->getStorageClasses().snapshot(), (std::vector<qe::zero::ModelElement>{d.storage}));
    EXPECT_EQ(qe::zero::ModelElement(d.defs()->findEntry(u"Timer", u"N")), d.timer);
}

// removeAll clears the four lists of the definitions and also the container's references and
// display name cache. Package checksums and the runtime environment with its timer stay.
TEST(RemoveAll, keeps_checksums_and_the_runtime_environment) {
    EveryKind d;
    d.container->addReferencedContainer(u"Shipped");
    vd::DisplayNameInfo shown;
    shown.setUUID("u1");
    // Fills the cache first, since the check for an absent cache below would prove nothing if it
    // had been empty from the start.
    d.container->getDisplayNameCacheMutable().insert(shown);
    d.defs()->addLegacyPackageChecksum("pkg", "1");
    d.defs()->removeAll();
    // isEmpty is true although a checksum is still recorded, so checksums do not count as content.
    EXPECT_TRUE(d.defs()->isEmpty());
    EXPECT_FALSE(d.storage);
    EXPECT_FALSE(d.memory);
    EXPECT_FALSE(d.function);
    EXPECT_FALSE(d.componentTemplate);
    EXPECT_FALSE(d.container->hasReferencedContainers());
    EXPECT_FALSE(d.container->hasDisplayNameCache());
    EXPECT_EQ(d.defs()->getPackageChecksums().keys(), std::vector<std::string>{"pkg"});
    EXPECT_TRUE(d.runtime);
    EXPECT_TRUE(d.timer);
}

TEST(RemoveAll, refused_work_leaves_everything_in_place) {
    EveryKind d;
    d.container->addReferencedContainer(u"Shipped");
    {
        qe::zero::Transaction outer = d.model->beginTransaction(true);
        // The transaction around this call is never committed, so the whole removal is undone when
        // the block ends.
        d.defs()->removeAll();
    }
    EXPECT_TRUE(d.storage);
    EXPECT_TRUE(d.componentTemplate);
    // The reference is kept by the container, not the definitions, and it comes back as well: both
    // are changed within the same transaction.
    EXPECT_TRUE(d.container->hasReferencedContainer(u"Shipped"));
}

}  // namespace

namespace {

TEST(FindEntry, a_shipping_dictionary_of_the_table_is_loaded_when_a_record_names_it) {
    using namespace entries_test;
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    // Drops an instance that an earlier test may have loaded, so finding one below proves that
    // this lookup loaded it.
    registry.deleteModelInstance(u"!hwn");
    Dictionary d;
    d.container->addReferencedContainer(u"hwn");
    // The returned list is ignored: the call is made for its side effect of following the record.
    // The record says "hwn", while the registry keeps the instance under "!hwn".
    d.defs()->getStorageClassesWithClosure();
    // Loaded through the shipping table (read-only), unlike a name outside it.
    ASSERT_TRUE(registry.hasModelInstance(u"!hwn"));
    EXPECT_TRUE(registry.getContainer(u"!hwn")->getModel()->isFrozen());
    // Leaves the shared registry without the loaded dictionary, so later tests do not depend on
    // this one having run.
    registry.deleteModelInstance(u"!hwn");
}

}  // namespace
