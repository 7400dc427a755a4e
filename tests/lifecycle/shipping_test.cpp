// The shipping dictionaries: where they are found, which file stands for each
// name, their loading at the registry's first use and on demand, and the name
// cache beside them. The four files are the ones the build wrote into the
// build tree, which is the installation root of the tests.

#include <cstdlib>
#include <iostream>

#include "LifecycleTestSupport.hpp"
#include "fl/filesystem.hpp"
#include "krsv/warnings.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"
#include "velmark/data/feature.hpp"

namespace {

using namespace lifecycle_test;
namespace cache = vd::builtin_cache;

// Drives the process-wide registry through BuiltinMgr, the low-level loader, the api switches and
// the cache functions, and checks what is registered under which ID and whether its model is
// frozen. A dictionary loaded from a file is reachable under two IDs, its file spec and "!"
// followed by its name, and both must give the same container. Registry, collaborators and feature
// value outlive a test, so the fixture empties the registry on both sides of each test and scoped
// objects put changed values back. What happens at the first getInstance() can be seen only in a
// new process, so that test runs in a child.
constexpr char kMultiInstance[] = "BuiltinMultiInstance";

// Puts the feature value back at the end of a test.
class ScopedFeature {
public:
    // setFeature hands back the value it replaces, so one call sets the new value and keeps the
    // old one for the destructor. Changes made by other code inside the scope, such as the api
    // switches, are undone as well.
    ScopedFeature(const std::string& name, int value)
        : m_name(name), m_previous(vd::feature::setFeature(name, value)) {}
    ~ScopedFeature() { vd::feature::setFeature(m_name, m_previous); }
    // A copy would put the old value back a second time, at the end of its own life.
    ScopedFeature(const ScopedFeature&) = delete;
    ScopedFeature& operator=(const ScopedFeature&) = delete;

private:
    std::string m_name;
    int m_previous;
};

// These tests are about loading and registering, not the transient data the
// preparation computes: its recomputation is replaced by nothing.
void skipTransients() {
    // The collaborators are one shared object returned by reference, so the replacement stays in
    // force until the old set is assigned back. ScopedNoTransients does that; the child process of
    // the first-use test just exits.
    vd::lifecycle::registryCollaborators().initializeTransients = [](const vd::Container&) {};
}

class ScopedNoTransients {
public:
    // The member initializer copies the whole set before the body replaces one function. In the
    // other order the empty function would be saved and later restored as if it were the real one.
    ScopedNoTransients() : m_saved(vd::lifecycle::registryCollaborators()) { skipTransients(); }
    ~ScopedNoTransients() { vd::lifecycle::registryCollaborators() = m_saved; }
    ScopedNoTransients(const ScopedNoTransients&) = delete;
    ScopedNoTransients& operator=(const ScopedNoTransients&) = delete;

private:
    vd::lifecycle::RegistryCollaborators m_saved;
};

// A null handle and a container without a model both count as not frozen, so a test that expects
// false has to check the handle separately if a container must exist.
bool frozen(const vd::Container& c) { return c && c->getModel() && c->getModel()->getFreezeCount() > 0; }

// The registry emptied for one test and afterwards, with its real collaborators.
class Shipping : public ::testing::Test {
protected:
    // The first use's own loading happens here, not in the middle of a test.
    Shipping() : registry(*vd::ModelRegistry::getInstance()) { registry.removeAllInstances(); }
    ~Shipping() override { registry.removeAllInstances(); }

    // Must stay the first member: members are initialized in declaration order, so the empty
    // function is in place before the constructor calls getInstance(), which may load the start-up
    // files. It also goes last, after the destructor has emptied the registry.
    ScopedNoTransients noTransients;
    vd::BuiltinMgr mgr;
    vd::ModelRegistry& registry;
};

TEST(ShippingFolder, is_the_install_path_followed_by_the_five_components) {
    fl::filesystem::ScopedInstallPath root(u"/opt/product");
    vd::BuiltinMgr mgr;
    EXPECT_EQ(mgr.getShippingKrddPath(), u"/opt/product/toolbox/shared/corvennacoder/velmark/shipping_dict");
    EXPECT_EQ(mgr.getShippingKrddFileSpec("hwn.krdd"),
              u"/opt/product/toolbox/shared/corvennacoder/velmark/shipping_dict/hwn.krdd");
    // The bytes C3 A9 are the UTF-8 form of U+00E9. The narrow name must be decoded as UTF-8;
    // widening it byte by byte would give two characters instead of one.
    EXPECT_EQ(mgr.getShippingKrddFileSpec("\xC3\xA9.krdd"),
              u"/opt/product/toolbox/shared/corvennacoder/velmark/shipping_dict/\u00E9.krdd");
}

TEST(ShippingTable, names_the_file_of_Corvenna_by_the_multi_instance_value) {
    struct Case {
        int value;
        const char* corvennaFile;
    };
    // Values 1 and 2 both expect the multi-instance file, so the choice is between zero and
    // nonzero, not between 0 and 1.
    for (const Case& c :
         {Case{0, "Corvenna.krdd"}, Case{1, "CorvennaMultiInstance.krdd"}, Case{2, "CorvennaMultiInstance.krdd"}}) {
        ScopedFeature feature(kMultiInstance, c.value);
        // Made after the feature is set, so the result does not depend on whether the value is
        // read at construction or at each call.
        vd::BuiltinMgr mgr;
        const auto rows = mgr.getBuiltinContainerInfo();
        ASSERT_EQ(rows.size(), 3u);
        // The comparison covers the order of the rows too. The last field marks the rows loaded at
        // the registry's first use; hwn has false and is loaded when asked for.
        const std::vector<vd::BuiltinMgr::BuiltinContainerInfo> expected{
            {u"CorvennaBuiltin", mgr.getShippingKrddFileSpec("CorvennaBuiltin.krdd"), true},
            {u"Corvenna", mgr.getShippingKrddFileSpec(c.corvennaFile), true},
            {u"hwn", mgr.getShippingKrddFileSpec("hwn.krdd"), false},
        };
        EXPECT_EQ(rows, expected) << "value " << c.value;
    }
}

TEST_F(Shipping, every_file_of_the_build_opens_as_a_frozen_shipping_dictionary) {
    for (const char* file : {"CorvennaBuiltin.krdd", "Corvenna.krdd", "CorvennaMultiInstance.krdd", "hwn.krdd"}) {
        SCOPED_TRACE(file);
        const std::u16string spec = mgr.getShippingKrddFileSpec(file);
        // Checked first because the loader registers nothing for a file without this part, and the
        // failure would then show only as a missing record.
        ASSERT_TRUE(krdd::KrDDPackager::hasPart(spec, kPart, velmark::data::kDictionaryPartRelationshipType));
        // The name "probe" is free to choose: the low-level call takes spec and name from its
        // caller, so even the file that the current feature value does not select can be opened.
        mgr.loadShippingDictionaryUsingLowLevelAPIs(spec, u"probe", false);
        ASSERT_TRUE(registry.hasModelInstance(spec));
        ASSERT_TRUE(registry.hasModelInstance(u"!probe"));
        const vd::Container c = registry.getContainer(u"!probe");
        EXPECT_EQ(c, registry.getContainer(spec));
        EXPECT_EQ(c->getContext(), "shipping_dictionary");
        EXPECT_EQ(c->getID(), u"!probe");
        // Freezing goes through the named ID, but the count belongs to the model, so the handle
        // fetched earlier shows it.
        registry.freezeContainer(u"!probe");
        EXPECT_TRUE(frozen(c));
        // Each file reuses "!probe"; without this the next one would meet the record of the file
        // before it.
        registry.removeAllInstances();
    }
}

TEST_F(Shipping, the_builtin_file_holds_the_three_builtin_legacy_storage_classes) {
    const vd::Container c = mgr.getShippingKrddContainer(u"CorvennaBuiltin");
    ASSERT_TRUE(c);
    std::vector<std::u16string> names;
    for (vd::AbstractStorageClass entry : c->getCDefinitions()->getStorageClasses()) {
        const auto legacy = qe::zero::handle_cast<vd::LegacyStorageClass>(entry);
        // The cast gives a null handle for another kind of storage class, and the lines below
        // would then go through it.
        ASSERT_TRUE(legacy);
        EXPECT_TRUE(legacy->getIsBuiltin());
        EXPECT_EQ(legacy->getPackage(), u"CorvennaBuiltin");
        EXPECT_TRUE(legacy->getIsFromShippingContainer());
        names.push_back(legacy->getName());
    }
    // Names are compared in the order of the collection, so a file with the same three classes in
    // another order fails.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"CorvennaBuiltin_BuiltinExportedGlobal",
                                                  u"CorvennaBuiltin_BuiltinImportedExtern",
                                                  u"CorvennaBuiltin_BuiltinImportedExternPointer"}));
}

TEST_F(Shipping, a_write_to_a_shipping_dictionary_is_refused_and_changes_nothing) {
    const vd::Container c = mgr.getShippingKrddContainer(u"CorvennaBuiltin");
    ASSERT_TRUE(frozen(c));
    const auto legacy = qe::zero::handle_cast<vd::LegacyStorageClass>(c->getCDefinitions()->getStorageClasses()[0]);
    // Kept for the comparison at the end: the error ID alone would not show that the old value
    // survived the refused write.
    const std::u16string before = legacy->getName();
    velmark_test::expectFramework([&] { legacy->setName(u"Renamed"); }, "ModelIsFrozen");
    velmark_test::expectFramework([&] { c->setIsRemoved(true); }, "ModelIsFrozen");
    EXPECT_EQ(legacy->getName(), before);
    EXPECT_FALSE(c->getIsRemoved());
}

// A write to the reloaded dictionary is refused as to one loaded at start-up.
TEST_F(Shipping, the_multi_instance_switch_reloads_Corvenna_from_the_file_of_the_value_frozen) {
    // Starts from 1, so the first case really switches to 0 and the second back to 1. The scope
    // also undoes what the api calls leave in the feature.
    ScopedFeature kept(kMultiInstance, 1);
    const struct {
        void (*load)();
        int value;
        const char* file;
    } cases[] = {{&vd::api::disableBuiltinMultiInstance, 0, "Corvenna.krdd"},
                 {&vd::api::enableBuiltinMultiInstance, 1, "CorvennaMultiInstance.krdd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.load();
        EXPECT_EQ(vd::feature::getFeature(kMultiInstance), c.value);
        // The second case runs with the first one's "!Corvenna" already registered. Equality with
        // the record under this case's file spec shows that the name was moved to the new file.
        const vd::Container corvenna = registry.getContainer(u"!Corvenna");
        EXPECT_EQ(corvenna, registry.getContainer(mgr.getShippingKrddFileSpec(c.file)));
        EXPECT_TRUE(frozen(corvenna));
        velmark_test::expectFramework([&] { corvenna->setIsRemoved(true); }, "ModelIsFrozen");
        EXPECT_FALSE(corvenna->getIsRemoved());
    }
}

TEST_F(Shipping, a_name_outside_the_table_gets_an_empty_unfrozen_dictionary) {
    const vd::Container c = mgr.getShippingKrddContainer(u"elsewhere");
    ASSERT_TRUE(c);
    EXPECT_TRUE(registry.hasModelInstance(u"!elsewhere"));
    // The handle is asserted above because frozen() would be false for null as well.
    EXPECT_FALSE(frozen(c));
    EXPECT_TRUE(c->isEmpty());
}

TEST_F(Shipping, the_clipboard_name_never_reaches_the_clipboard) {
    const vd::Container clipboard = registry.getClipboard();
    // Gives a null handle, unlike "elsewhere", which is also outside the table but gets an empty
    // dictionary.
    EXPECT_FALSE(mgr.getShippingKrddContainer(u"%clipboard"));
    EXPECT_FALSE(frozen(clipboard));
    EXPECT_EQ(registry.getClipboard(), clipboard);
}

TEST_F(Shipping, a_file_without_the_part_closes_the_record_under_its_spec_and_loads_nothing) {
    TempFolder folder;
    const std::u16string spec = folder.spec("bare.krdd");
    // A part of the right name exists, but with a relationship type other than the dictionary's,
    // so the loader must not take it for a dictionary.
    krdd::KrDDPackager::writeString(spec, kPart, kTestRelType, kContentType, u"");
    Dictionary earlier;
    // Puts a record under the spec beforehand: a load that finds nothing must still close it, or
    // the old dictionary would pass for the content of the file.
    registry.setContainer(spec, earlier.model, earlier.container);
    mgr.loadShippingDictionaryUsingLowLevelAPIs(spec, u"bare", false);
    EXPECT_FALSE(registry.hasModelInstance(spec));
    EXPECT_FALSE(registry.hasModelInstance(u"!bare"));
}

TEST_F(Shipping, clearBuiltinCache_closes_the_named_records_and_keeps_those_under_file_specs) {
    mgr.loadBuiltin();
    const auto rows = mgr.getBuiltinContainerInfo();
    mgr.clearBuiltinCache();
    for (const char16_t* id : {u"!CorvennaBuiltin", u"!Corvenna", u"!hwn"}) EXPECT_FALSE(registry.hasModelInstance(id));
    // Field 1 of a row is its file spec. Only the two start-up rows are checked here.
    EXPECT_TRUE(registry.hasModelInstance(std::get<1>(rows[0])));
    EXPECT_TRUE(registry.hasModelInstance(std::get<1>(rows[1])));
}

TEST_F(Shipping, clearCache_closes_only_named_records_outside_the_table) {
    Dictionary a, b, c, d;
    registry.setContainer(u"!CorvennaBuiltin", a.model, a.container);
    registry.setContainer(u"!Corvenna", b.model, b.container);
    // What else is open (the shipping files under their own specs) stays open too.
    std::vector<std::u16string> expected = registry.getAllContainerIDs();
    // Added after the list of survivors was taken. "!cached" is named and outside the table, so it
    // must go; the package spec does not begin with "!", so it must stay and is added to the list
    // by hand.
    registry.setContainer(u"!cached", c.model, c.container);
    registry.setContainer(u"/packages/p.krdd", d.model, d.container);
    expected.push_back(u"/packages/p.krdd");
    // Opened but not added to the expected list, so the clipboard must not appear among the IDs
    // afterwards.
    registry.getClipboard();
    cache::clearCache();
    std::vector<std::u16string> ids = registry.getAllContainerIDs();
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(registry.hasModelInstance(u"!cached"));
}

TEST_F(Shipping, clearPackageInCache_spares_table_names_and_closes_other_names) {
    struct Case {
        const char16_t* name;
        bool closed;
    };
    // The comparison with the table is case-sensitive: "Corvenna" is spared, "corvenna" is closed.
    // hwn is spared although it is not a start-up row.
    for (const Case& k : {Case{u"Corvenna", false}, Case{u"CorvennaBuiltin", false}, Case{u"hwn", false},
                          Case{u"corvenna", true}, Case{u"mine", true}}) {
        Dictionary d;
        const std::u16string id = cache::getBuiltinContainerID(k.name);
        registry.setContainer(id, d.model, d.container);
        cache::clearPackageInCache(k.name);
        EXPECT_EQ(registry.hasModelInstance(id), !k.closed) << fl::i18n::to_string(k.name);
    }
}

TEST_F(Shipping, getCachedContainer_finds_without_registering) {
    // An unknown name gives null and leaves no record, whereas getShippingKrddContainer would
    // register an empty dictionary for it.
    EXPECT_FALSE(cache::getCachedContainer(u"absent"));
    EXPECT_FALSE(registry.hasModelInstance(u"!absent"));
    Dictionary d;
    cache::cacheContainerInstance(u"present", d.model, d.container);
    EXPECT_EQ(cache::getCachedContainer(u"present"), d.container);
    EXPECT_EQ(d.container->getID(), u"!present");
}

TEST_F(Shipping, caching_a_frozen_container_moves_its_freezer_to_the_named_record) {
    Dictionary d;
    registry.setContainer(u"/packages/q.krdd", d.model, d.container);
    registry.freezeContainer(u"/packages/q.krdd");
    // The same model is now registered a second time. The container's ID changes from the package
    // spec to "!q", and it must not become writable on the way.
    cache::cacheContainerInstance(u"q", d.model, d.container);
    EXPECT_EQ(d.container->getID(), u"!q");
    EXPECT_TRUE(frozen(d.container));
    // The freezer now lives in the named record: closing it thaws the model.
    registry.deleteModelInstance(u"!q");
    EXPECT_FALSE(frozen(d.container));
}

TEST(ShippingIDs, isBuiltinContainerID_by_first_character) {
    struct Case {
        const char16_t* id;
        bool named;
    };
    // Only the first character counts: "!" alone is a named ID, "x!" and "/a/!b.krdd" are not, and
    // an empty ID has no first character and gives false.
    for (const Case& c :
         {Case{u"", false}, Case{u"!", true}, Case{u"!hwn", true}, Case{u"/a/!b.krdd", false}, Case{u"x!", false}}) {
        EXPECT_EQ(cache::isBuiltinContainerID(c.id), c.named) << fl::i18n::to_string(c.id);
    }
    EXPECT_EQ(cache::getBuiltinContainerID(u"hwn"), u"!hwn");
}

// The first getInstance() of a process, in a process of its own: the start-up
// rows are registered under both IDs and frozen; "hwn" waits until asked for.
// The multi-instance value picks the file behind "Corvenna".
TEST(ShippingFirstUse, loads_the_start_up_rows_frozen_and_hwn_only_when_asked_for) {
    // In this style the child starts the test program anew and goes to this test, so its registry
    // does not exist yet, whatever earlier tests did in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int value;
        const char* corvennaFile;
        const char* otherFile;
    };
    for (const Case& c : {Case{0, "Corvenna.krdd", "CorvennaMultiInstance.krdd"},
                          Case{1, "CorvennaMultiInstance.krdd", "Corvenna.krdd"}}) {
        // The child sets the feature and the empty transient step before getInstance(), because
        // that call already loads the start-up rows. Failed expectations in a child do not reach
        // the parent, so the checks are gathered in one bool and reported as exit code 0 or 1. hwn
        // is checked twice: absent under both IDs after start-up, then present under both and
        // frozen once requested.
        EXPECT_EXIT(
            {
                vd::feature::setFeature(kMultiInstance, c.value);
                skipTransients();
                vd::ModelRegistry& r = *vd::ModelRegistry::getInstance();
                vd::BuiltinMgr mgr;
                const std::u16string builtinSpec = mgr.getShippingKrddFileSpec("CorvennaBuiltin.krdd");
                const std::u16string corvennaSpec = mgr.getShippingKrddFileSpec(c.corvennaFile);
                const std::u16string hwnSpec = mgr.getShippingKrddFileSpec("hwn.krdd");
                bool ok = r.hasModelInstance(u"!CorvennaBuiltin") && r.hasModelInstance(u"!Corvenna") &&
                          r.hasModelInstance(builtinSpec) && r.hasModelInstance(corvennaSpec) &&
                          !r.hasModelInstance(mgr.getShippingKrddFileSpec(c.otherFile)) &&
                          !r.hasModelInstance(u"!hwn") && !r.hasModelInstance(hwnSpec);
                ok = ok && frozen(r.getContainer(u"!CorvennaBuiltin")) && frozen(r.getContainer(u"!Corvenna")) &&
                     r.getContainer(u"!Corvenna") == r.getContainer(corvennaSpec);
                const vd::Container hwn = mgr.getShippingKrddContainer(u"hwn");
                ok = ok && frozen(hwn) && r.hasModelInstance(u"!hwn") && r.hasModelInstance(hwnSpec) &&
                     hwn->getContext() == "shipping_dictionary";
                std::exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "value " << c.value;
    }
}

}  // namespace

namespace {

TEST_F(Shipping, a_missing_shipping_dictionary_is_said_once_through_the_warning_channel) {
    TempFolder empty;
    // The fixture made mgr before this line, so the test also needs the folder to be worked out at
    // the time of the call, not kept from construction.
    fl::filesystem::ScopedInstallPath install{empty.spec("install")};
    std::vector<krsv::Warning> warnings;
    // The sink writes into the vector by reference, so the vector is declared first and outlives
    // it.
    krsv::ScopedWarningSink sink([&](const krsv::Warning& w) { warnings.push_back(w); });
    const std::u16string spec = mgr.getShippingKrddFileSpec("hwn.krdd");
    // Three requests and one warning: the later two must stay silent.
    for (int look = 0; look < 3; ++look) mgr.getShippingKrddContainer(u"hwn");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].id.key, "ShippingDictionaryMissing");
    EXPECT_NE(warnings[0].text.find(spec), std::u16string::npos);
    EXPECT_FALSE(registry.hasModelInstance(spec));
}

}  // namespace
