// The static class "velmark.data.api" through the class system: dictionaries
// of package files opened, saved and removed; the container cache; the
// clipboard with the numeric environment's paste function; change tracking
// and freezing; and the refusal of inputs that are no element.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding_fixture.hpp"
#include "krdiag/except.hpp"
#include "krsv/feval.hpp"
#include "tests/lifecycle/LifecycleTestSupport.hpp"
#include "velmark/coderdata/CoderDataCheckSum.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/Clipboard.hpp"
#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"
#include "velmark/data/feature.hpp"
#include "zy/Containers.hpp"

namespace binding_test {
namespace {

// The class name as scripts write it; the helpers of the fixture call through it.
constexpr char kApi[] = "velmark.data.api";
using Names = std::vector<std::u16string>;

using lifecycle_test::xmlOf;

// The names of the definitions' function classes, in order.
Names functionClassNames(const vd::Container& c) {
    // The container must have definitions, since the handle is used without a check.
    Names names;
    for (const vd::FunctionClass& f : c->getCDefinitions()->getFunctionClasses()) names.push_back(f->getName());
    return names;
}

// The registry emptied around each test; package files in a private folder.
class ApiTest : public BindingTest {
protected:
    // The registry is a singleton and outlives each fixture, so dictionaries left by earlier tests
    // are dropped before the first step.
    ApiTest() : registry(*vd::ModelRegistry::getInstance()) { registry.removeAllInstances(); }
    // The body runs before the members are destroyed, so the registry has let go of the
    // dictionaries while the folder still exists.
    ~ApiTest() override { registry.removeAllInstances(); }

    // A static method of the class with its one result.
    zy::ArrayPtr api(const char* method, ozal::Args args = {}) {
        // With no result at all, at(0) throws, so a method declared without a result has to go
        // through run.
        return std::move(env.callStatic(kApi, method, args).at(0));
    }
    // A static method whose result is not asked for.
    void run(const char* method, ozal::Args args = {}) { env.callStatic(kApi, method, args, 0); }

    // A new function class of the container's definitions, through the class system.
    zy::ArrayPtr addFunctionClass(const zyArray_tag& containerObject, const std::u16string& name) {
        // The definitions are read through the class system as well, so the edit takes the same
        // route as one made by a script.
        const zy::ArrayPtr definitions = env.get(containerObject, "CDefinitions");
        return call("createIntoFunctionClasses", {definitions.get(), zy::structure({{"Name", zy::text(name)}}).get()});
    }

    // Asked of the registry on each use, so a test does not hold on to a container that an
    // operation may have replaced.
    vd::Container clipboard() { return registry.getClipboard(); }

    vd::ModelRegistry& registry;
    // Declared after the registry reference and destroyed before it, but in both cases outside the
    // constructor and destructor bodies that empty the registry.
    lifecycle_test::TempFolder folder;
};

// ---- the declared methods ----

TEST_F(ApiTest, TheClassDeclaresTheConstructorStaticMetaClassAndTheStaticMethodsInOrder) {
    constexpr char kText[] = "OzalFactoryString scalar", kContainer[] = "velmark.data.Container";
    constexpr char kEntries[] = "velmark.data.CoderDataNamedEntry";
    // The order of this list is part of the check. Each entry gives the name, the input types and
    // the result type as the class declares them.
    const std::vector<StaticMethod> expected{{"getDictionary", {kText}, kContainer},
                                             {"loadDictionaryFromDisk", {kText}, kContainer},
                                             {"loadBuiltin", {}, "void"},
                                             {"saveDictionaryToDisk", {kText}, "void"},
                                             {"hasDictionary", {kText}, "logical scalar"},
                                             {"remove", {kContainer}, "void"},
                                             {"removeSharedVelmark", {kText}, "void"},
                                             {"getNonBuiltinPackageNames", {kContainer}, "OzalFactoryString vector"},
                                             {"hasNonLegacyCoderData", {kContainer}, "logical scalar"},
                                             {"initializeTransients", {kContainer}, "void"},
                                             {"updateCalculatedCoderData", {kContainer}, "void"},
                                             {"startChangeTracking", {kContainer}, "void"},
                                             {"stopChangeTracking", {kContainer}, "void"},
                                             {"undo", {kContainer}, "void"},
                                             {"redo", {kContainer}, "void"},
                                             {"cacheInstance", {kText, kContainer}, "void"},
                                             {"getCachedInstance", {kText}, kContainer},
                                             {"clearCache", {}, "void"},
                                             {"clearPackageInCache", {kText}, "void"},
                                             {"clearBuiltin", {}, "void"},
                                             {"getMetaModelVersion", {kText}, kText, 1},
                                             {"getSharedVelmarkChecksum", {kText}, kText},
                                             {"clearClipboard", {}, "void"},
                                             {"cut", {kEntries}, "void"},
                                             {"copy", {kEntries}, "void"},
                                             {"paste", {kContainer}, "void"},
                                             {"freeze", {kContainer}, "void"},
                                             {"thaw", {kContainer}, "void"},
                                             {"isFrozen", {kContainer}, "logical scalar"},
                                             {"enableDisplayNameCacheDuringCodegen", {kContainer}, "void"},
                                             {"disableDisplayNameCacheDuringCodegen", {kContainer}, "void"},
                                             {"enableBuiltinMultiInstance", {}, "void"},
                                             {"disableBuiltinMultiInstance", {}, "void"},
                                             {"enableKRRTPageSwitchingForExternalParameters", {}, "void"},
                                             {"disableKRRTPageSwitchingForExternalParameters", {}, "void"}};
    const ozal::ClassView view = env.describe(kApi);
    // Stops the test here if there are fewer than two methods, because the next lines index the
    // first two.
    ASSERT_GE(view.methods.size(), 2u);
    EXPECT_EQ(view.methods[0].name, "api");
    EXPECT_EQ(view.methods[0].result, kApi);
    EXPECT_EQ(view.methods[1].name, "StaticMetaClass");
    EXPECT_EQ(view.methods[1].attributes, 520u);
    // Comparison starts at index 2, behind the constructor and StaticMetaClass checked above.
    expectStaticMethods(view.methods, 2, expected);
    EXPECT_TRUE(view.properties.empty());
    EXPECT_FALSE(view.isAbstract);
    EXPECT_FALSE(view.isHidden);
}

// ---- dictionaries of package files ----

TEST_F(ApiTest, APackageDictionaryIsOpenedEditedSavedAndOpenedAgain) {
    // The package file exists but holds no dictionary part, which is why the first query answers
    // false although the path can be connected.
    const std::u16string spec = folder.package("round.krdd").filespec();
    const zy::ArrayPtr path = zy::text(spec);
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {path.get()})), false) << "no dictionary part yet";

    const zy::ArrayPtr opened = api("getDictionary", {path.get()});
    EXPECT_EQ(zy::className(*opened), "velmark.data.Container");
    // The data model's handle behind the script object, used to look at the content without going
    // through the binding.
    const vd::Container container = qe::zero::ji::extract<vd::Container>(*opened);
    ASSERT_TRUE(container);
    // A dictionary opened from a package has the file's path as its ID, which is how the registry
    // is asked for it later.
    EXPECT_EQ(container->getID(), spec);
    // Compares the objects inside the two arrays, not their content, so an equal copy read a
    // second time would fail.
    EXPECT_EQ(zy::objectAt(*api("getDictionary", {path.get()}), 0), zy::objectAt(*opened, 0))
        << "a registered dictionary is not read again";

    addFunctionClass(*opened, u"Saved");
    run("saveDictionaryToDisk", {path.get()});
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {path.get()})), true);
    // Taken right after the save, so it describes what the file holds.
    const std::u16string saved = xmlOf(container);

    addFunctionClass(*opened, u"Unsaved");
    // The dictionary is still registered with the entry Unsaved. Loading from disk reads the part
    // all the same, so that entry must be gone.
    const zy::ArrayPtr reloaded = api("loadDictionaryFromDisk", {path.get()});
    const vd::Container again = qe::zero::ji::extract<vd::Container>(*reloaded);
    ASSERT_TRUE(again);
    EXPECT_EQ(functionClassNames(again), Names{u"Saved"}) << "the part as saved";
    // The whole text is compared, so a loss outside the function classes would be noticed too.
    EXPECT_EQ(xmlOf(again), saved);
    EXPECT_EQ(zy::scalarBool(*api("isFrozen", {reloaded.get()})), false) << "not a shipping folder";
}

// The objects of a closed dictionary keep its model alive; an edit through
// them would be taken and never saved. Each is refused, and reads go on.
TEST_F(ApiTest, TheObjectsOfAClosedDictionaryRefuseEveryEditAndStillRead) {
    const std::u16string spec = folder.package("closed.krdd").filespec();
    const zy::ArrayPtr path = zy::text(spec);
    const zy::ArrayPtr opened = api("getDictionary", {path.get()});
    // This entry's script object is kept for the time after closing, when it serves for one edit
    // and one read.
    const zy::ArrayPtr saved = addFunctionClass(*opened, u"Saved");
    run("saveDictionaryToDisk", {path.get()});
    const vd::Container container = qe::zero::ji::extract<vd::Container>(*opened);
    // Made while the dictionary is open, because the constructor case below needs a model object
    // of the closed dictionary.
    const zy::ArrayPtr modelObject = qe::zero::ji::toArray(container->getModel());
    const std::u16string text = xmlOf(container);
    krdiag::util::diagnostics diag;
    // Closing the package takes the model out of the registry, while the handles held here keep it
    // in memory.
    krdd::theKRDDMgr()->closeDD(spec, diag);
    ASSERT_FALSE(diag.hasAny());
    // A precondition of the test: were the model still registered, the edits below would be
    // ordinary ones.
    ASSERT_FALSE(registry.hasModelInstance(spec));

    // Four routes to a change are tried: a property write, a creation in a slot, a constructor
    // given the model, and an operation of the static class.
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"set", [&] { env.set(*saved, "Name", *zy::text(u"Renamed")); }},
        {"create into", [&] { addFunctionClass(*opened, u"Late"); }},
        {"constructor", [&] { env.construct("velmark.data.StorageClass", {modelObject.get()}); }},
        {"remove", [&] { run("remove", {opened.get()}); }},
    };
    for (const auto& [label, edit] : edits) {
        SCOPED_TRACE(label);
        expectKey(edit, "qe0:messages", "ModelDestroyed");
        // Compared after each edit, so a partial change is put down to the route that made it.
        EXPECT_EQ(xmlOf(container), text);
    }
    // Reading must go on both through the script object and through the data model's handle.
    EXPECT_EQ(zy::readUtf16(*env.get(*saved, "Name")), u"Saved");
    EXPECT_EQ(functionClassNames(container), Names{u"Saved"});
}

TEST_F(ApiTest, HasDictionaryLooksThroughTheReferencedPackages) {
    // Not constant, because the reference to the other package is added through this connection.
    krdd::DDConnection referring = folder.package("referring.krdd");
    const std::u16string held = folder.package("held.krdd").filespec();
    krdiag::util::diagnostics diag;
    referring.addReference(held, diag);
    ASSERT_FALSE(diag.hasAny());
    const zy::ArrayPtr referringPath = zy::text(referring.filespec()), heldPath = zy::text(held);
    // Neither package has a part yet, so the reference alone does not make the answer true.
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {referringPath.get()})), false);

    addFunctionClass(*api("getDictionary", {heldPath.get()}), u"F");
    // The save goes to the referenced file, and no call writes to the referring one. The true
    // answer for the referring path can therefore come only through the reference.
    run("saveDictionaryToDisk", {heldPath.get()});
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {heldPath.get()})), true);
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {referringPath.get()})), true) << "the part of a referenced file";
    // Opening by either path must lead to one object, so an edit made through one path is seen
    // through the other.
    EXPECT_EQ(zy::objectAt(*api("getDictionary", {referringPath.get()}), 0),
              zy::objectAt(*api("getDictionary", {heldPath.get()}), 0))
        << "the dictionary of the closure";
}

TEST_F(ApiTest, APathThatCannotBeConnectedThrowsTheConnectionsDiagnostics) {
    const std::u16string spec = folder.spec("missing.krdd");
    krdiag::util::diagnostics direct;
    // The same connection is tried directly first, so the expected message comes from the manager
    // itself and is not written into the test.
    krdd::theKRDDMgr()->connectToDD(spec, 0, direct);
    ASSERT_TRUE(direct.hasAny());
    // The diagnostic is read through its message interface; the pointer is checked, since a null
    // one would break the comparisons below.
    const auto* expected = dynamic_cast<const foundation::core::except::IMsgIDException*>(&direct.item(0));
    ASSERT_NE(expected, nullptr);

    const zy::ArrayPtr path = zy::text(spec);
    // These are the six methods that take a package path, and each has to stop at the connection.
    for (const char* method : {"getDictionary", "loadDictionaryFromDisk", "saveDictionaryToDisk", "hasDictionary",
                               "removeSharedVelmark", "getSharedVelmarkChecksum"}) {
        SCOPED_TRACE(method);
        try {
            env.callStatic(kApi, method, {path.get()});
            // Without this line a method that returned normally would pass the test unnoticed.
            ADD_FAILURE() << "nothing was thrown";
        } catch (const krdiag::except::ExceptionWithCauses& e) {
            // The exception carries one cause for each diagnostic, so none of them is lost on the
            // way. The first is then compared by identifier and by text.
            ASSERT_EQ(e.getCauses().size(), direct.count());
            const auto* cause = dynamic_cast<const foundation::core::except::IMsgIDException*>(e.getCauses()[0].get());
            ASSERT_NE(cause, nullptr);
            EXPECT_EQ(cause->getMessageId().toString(), expected->getMessageId().toString());
            EXPECT_EQ(cause->getMessageText(), expected->getMessageText());
        }
        // Checked after each method, since a failed connection must not leave an empty dictionary
        // registered.
        EXPECT_TRUE(registry.isEmpty());
    }
}

TEST_F(ApiTest, APathIsPassedAsUtf16TextAndAnythingElseIsRefused) {
    // The name holds letters outside ASCII, so a conversion through a narrower encoding on the way
    // would change the ID compared below.
    const std::u16string spec = folder.package("Gr\u00f6\u00dfe-\u6587.krdd").filespec();
    const zy::ArrayPtr opened = api("getDictionary", {zy::text(spec).get()});
    EXPECT_EQ(qe::zero::ji::extract<vd::Container>(*opened)->getID(), spec);
    EXPECT_EQ(zy::scalarBool(*api("hasDictionary", {zy::text(spec).get()})), false);

    // The structure contains a valid path, which must not be dug out of it; just a text counts.
    const zy::ArrayPtr number = zy::number(1), structure = zy::structure({{"path", zy::text(spec)}});
    // The list goes beyond the package paths: cache names and release labels are texts as well and
    // are refused in the same manner.
    for (const char* method :
         {"getDictionary", "loadDictionaryFromDisk", "saveDictionaryToDisk", "hasDictionary", "removeSharedVelmark",
          "getSharedVelmarkChecksum", "getCachedInstance", "clearPackageInCache", "getMetaModelVersion"}) {
        for (const zyArray_tag* notText : {number.get(), structure.get()}) {
            SCOPED_TRACE(method);
            velmark_test::expectFramework([&] { env.callStatic(kApi, method, {notText}); }, "InvalidValue");
        }
    }
    // Tested apart because it takes two inputs. The container is valid, so the refusal is due to
    // the number.
    velmark_test::expectFramework([&] { run("cacheInstance", {number.get(), container.get()}); }, "InvalidValue");
    // Caching would have given the container an ID, so the empty one shows that the call did not
    // get that far.
    EXPECT_EQ(dict.container->getID(), u"") << "not cached";
    EXPECT_FALSE(qe::zero::ji::extract<vd::Container>(*opened)->getIsRemoved());
}

TEST_F(ApiTest, RemoveEmptiesTheDictionaryAndKeepsItRegistered) {
    const struct {
        const char* method;
        bool byPath;
    } cases[] = {{"remove", false}, {"removeSharedVelmark", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Each round has its own package file, so the second does not start from the dictionary
        // emptied by the first.
        const std::u16string spec = folder.package(std::string(c.method) + ".krdd").filespec();
        const zy::ArrayPtr path = zy::text(spec);
        const zy::ArrayPtr opened = api("getDictionary", {path.get()});
        addFunctionClass(*opened, u"Gone");
        // One method takes the container and the other the path; both must leave the same state.
        run(c.method, {c.byPath ? path.get() : opened.get()});
        const vd::Container container = qe::zero::ji::extract<vd::Container>(*opened);
        EXPECT_TRUE(container->getIsRemoved());
        EXPECT_TRUE(container->getCDefinitions()->getFunctionClasses().empty());
        // Staying registered is what lets a later save find the emptied dictionary.
        EXPECT_TRUE(registry.hasModelInstance(spec));
        EXPECT_EQ(zy::scalarBool(*api("hasNonLegacyCoderData", {opened.get()})), false);
    }
}

TEST_F(ApiTest, TheChecksumOfAPackageDictionaryFollowsItsContent) {
    const zy::ArrayPtr path = zy::text(folder.package("sum.krdd").filespec());
    const zy::ArrayPtr opened = api("getDictionary", {path.get()});
    const vd::Container container = qe::zero::ji::extract<vd::Container>(*opened);
    // Asks the checksum service directly about the same container, so no fixed checksum has to be
    // written here.
    const auto serviceText = [&] {
        krdiag::util::diagnostics diag;
        return fl::i18n::to_ustring(velmark::CoderDataCheckSum::getInstance().getCoderDataCheckSum(container, diag));
    };
    const zy::ArrayPtr empty = api("getSharedVelmarkChecksum", {path.get()});
    EXPECT_EQ(zy::className(*empty), "char");
    EXPECT_EQ(zy::readUtf16(*empty), serviceText());
    // The entry is not saved, so the changed checksum below shows that the registered dictionary
    // is measured and not the file.
    addFunctionClass(*opened, u"F");
    const std::optional<std::u16string> filled = zy::readUtf16(*api("getSharedVelmarkChecksum", {path.get()}));
    EXPECT_EQ(filled, serviceText());
    // Guards against a service that answers the same text for any content, which the two
    // equalities alone would let through.
    EXPECT_NE(filled, zy::readUtf16(*empty));
}

// ---- queries of a dictionary ----

TEST_F(ApiTest, NonBuiltinPackageNamesAreACellRowOfTexts) {
    const zy::ArrayPtr none = api("getNonBuiltinPackageNames", {container.get()});
    EXPECT_EQ(zy::className(*none), "cell");
    // With no names the result is still a cell row, of size 1 by 0, so scripts can loop over it
    // without a special case.
    EXPECT_EQ(zy::dims(*none), (std::vector<std::size_t>{1, 0}));

    for (const char16_t* name : {u"Zeta", u"CorvennaBuiltin", u"Alpha"})
        env.call("addReferencedContainer", {container.get(), zy::text(name).get()}, 0);
    const zy::ArrayPtr names = api("getNonBuiltinPackageNames", {container.get()});
    // Three names were added and two come back, because the built-in package is left out. They are
    // sorted: Alpha precedes Zeta although it was added later.
    ASSERT_EQ(zy::dims(*names), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(zy::readUtf16(*zyGetCell(names.get(), 0)), u"Alpha");
    EXPECT_EQ(zy::readUtf16(*zyGetCell(names.get(), 1)), u"Zeta");
}

TEST_F(ApiTest, NonLegacyContentAndMetaModelVersions) {
    // A dictionary with definitions but no entries counts as having no such content; one function
    // class is enough to change the answer.
    EXPECT_EQ(zy::scalarBool(*api("hasNonLegacyCoderData", {container.get()})), false);
    addFunctionClass(*container, u"F");
    EXPECT_EQ(zy::scalarBool(*api("hasNonLegacyCoderData", {container.get()})), true);

    // Called without an input, which must mean the same as the empty text tried below.
    const zy::ArrayPtr current = api("getMetaModelVersion");
    EXPECT_EQ(zy::className(*current), "char");
    EXPECT_EQ(zy::readUtf16(*current), vd::api::getMetaModelVersion(u""));
    EXPECT_FALSE(zy::readUtf16(*current)->empty());
    EXPECT_EQ(zy::readUtf16(*api("getMetaModelVersion", {zy::text(u"").get()})), zy::readUtf16(*current));
    EXPECT_EQ(zy::readUtf16(*api("getMetaModelVersion", {zy::text(u"R2019a").get()})), u"R2019a");
    // An unknown label is answered with an empty text and not with an exception.
    EXPECT_EQ(zy::readUtf16(*api("getMetaModelVersion", {zy::text(u"no label").get()})), u"");
}

TEST_F(ApiTest, TheDisplayNameCacheSwitch) {
    // Puts one entry into the cache, so the clearing further down has something to remove.
    lifecycle_test::cacheDisplayName(dict.container, "0b7d5e3c-0000-4000-8000-000000000003");
    run("enableDisplayNameCacheDuringCodegen", {container.get()});
    EXPECT_TRUE(dict.container->getUseDisplayNameCacheDuringCodegen());
    // Switching the cache on keeps the entries it already has.
    EXPECT_EQ(dict.container->getDisplayNameCache().size(), 1u);
    run("disableDisplayNameCacheDuringCodegen", {container.get()});
    EXPECT_FALSE(dict.container->getUseDisplayNameCacheDuringCodegen());
    // Switching it off also drops the entries, so the next use starts with an empty cache.
    EXPECT_TRUE(dict.container->getDisplayNameCache().empty());
}

TEST_F(ApiTest, RecomputationRecomputesTheFirstTemplateInOneTransaction) {
    // Both methods must give the same visible result, so they share one body.
    for (const char* method : {"initializeTransients", "updateCalculatedCoderData"}) {
        SCOPED_TRACE(method);
        // A new dictionary for each method, because the categories filled by the first would hide
        // a second that did nothing.
        Dictionary d;
        const zy::ArrayPtr target = objectOf(d.container);
        const zy::ArrayPtr definitions = objectOf(d.defs());
        const zy::ArrayPtr first = call("createIntoSoftwareComponentTemplates", {definitions.get()});
        const zy::ArrayPtr second = call("createIntoSoftwareComponentTemplates", {definitions.get()});
        const zy::ArrayPtr inports = call("createIntoInports", {first.get()});
        const zy::ArrayPtr later = call("createIntoInports", {second.get()});
        const zy::ArrayPtr candidate =
            call("createIntoStorageClasses",
                 {definitions.get(),
                  zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S")}}).get()});
        // Both templates get the same preparation, so the difference found at the end cannot come
        // from the input.
        for (const zy::ArrayPtr* configuration : {&inports, &later}) {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            qe::zero::ji::extract<vd::DataConfiguration>(**configuration)
                ->getAllowableStorageClassesMutable()
                .add(qe::zero::ji::extract<vd::StorageClass>(*candidate));
            t.commit();
        }
        ASSERT_EQ(zy::readUtf8(*env.get(*inports, "category")), "");
        // Counting starts after the preparation, whose own transactions would otherwise be
        // included.
        const auto commits = velmark_test::countCommits(d.model);
        run(method, {target.get()});
        EXPECT_EQ(commits->commits, 1);
        EXPECT_EQ(zy::readUtf8(*env.get(*inports, "category")), "Inports");
        // The second template was set up like the first and must still have an empty category.
        EXPECT_EQ(zy::readUtf8(*env.get(*later, "category")), "") << "only the first template";
    }
}

// ---- the shipping dictionaries ----

// Puts the feature values the switches change back at the end of a test.
struct KeptFeatures {
    // The current values are read as the object is created, so it has to stand before the first
    // switch in a test.
    const int multiInstance = vd::feature::getFeature("BuiltinMultiInstance");
    const int pageSwitching = vd::feature::getFeature("KRRTPageSwitchingForExternalParameters");
    // A destructor also runs when a failed assertion leaves the test early, so later tests find
    // the values unchanged.
    ~KeptFeatures() {
        vd::feature::setFeature("BuiltinMultiInstance", multiInstance);
        vd::feature::setFeature("KRRTPageSwitchingForExternalParameters", pageSwitching);
    }
};

TEST_F(ApiTest, TheShippingDictionariesAreLoadedFrozenAndCleared) {
    run("loadBuiltin");
    // Both dictionaries must be in the cache and frozen after the one call.
    for (const char16_t* name : {u"CorvennaBuiltin", u"Corvenna"}) {
        const zy::ArrayPtr shipped = api("getCachedInstance", {zy::text(name).get()});
        ASSERT_FALSE(zyIsEmpty(shipped.get()));
        EXPECT_EQ(zy::scalarBool(*api("isFrozen", {shipped.get()})), true);
    }
    EXPECT_TRUE(zyIsEmpty(api("getCachedInstance", {zy::text(u"hwn").get()}).get())) << "not loaded at start-up";
    // Clears the cache of ordinary containers; the shipping dictionary asked for next must survive
    // it.
    run("clearCache");
    EXPECT_FALSE(zyIsEmpty(api("getCachedInstance", {zy::text(u"Corvenna").get()}).get()))
        << "the cache keeps the shipping dictionaries";
    // This second clearing is the one that takes the shipping dictionaries out, and the lookups
    // then come back empty.
    run("clearBuiltin");
    for (const char16_t* name : {u"CorvennaBuiltin", u"Corvenna"})
        EXPECT_TRUE(zyIsEmpty(api("getCachedInstance", {zy::text(name).get()}).get()));
}

TEST_F(ApiTest, TheMultiInstanceSwitchSetsTheFeatureAndReloadsCorvennaFromItsFile) {
    // Restores both feature values when the test ends.
    const KeptFeatures kept;
    const struct {
        const char* method;
        int value;
        const char* file;
    } cases[] = {{"disableBuiltinMultiInstance", 0, "Corvenna.krdd"},
                 {"enableBuiltinMultiInstance", 1, "CorvennaMultiInstance.krdd"}};
    // The two rounds run one after the other in one registry, so the second also shows that an
    // already loaded Corvenna is replaced by the one from the other file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        run(c.method);
        EXPECT_EQ(vd::feature::getFeature("BuiltinMultiInstance"), c.value);
        const zy::ArrayPtr corvenna = api("getCachedInstance", {zy::text(u"Corvenna").get()});
        ASSERT_FALSE(zyIsEmpty(corvenna.get()));
        // The container found by name must be the one registered for the file of this value. This
        // tells the two files apart without looking at their content.
        EXPECT_EQ(qe::zero::ji::extract<vd::Container>(*corvenna),
                  registry.getContainer(vd::BuiltinMgr().getShippingKrddFileSpec(c.file)));
        // The dictionary was just loaded anew, so it must have been frozen anew as well.
        EXPECT_EQ(zy::scalarBool(*api("isFrozen", {corvenna.get()})), true);
    }
}

TEST_F(ApiTest, ThePageSwitchingSwitchSetsTheFeature) {
    const KeptFeatures kept;
    // Off and then on: whatever the value was at the start, at least one of the two calls has to
    // change it.
    run("disableKRRTPageSwitchingForExternalParameters");
    EXPECT_EQ(vd::feature::getFeature("KRRTPageSwitchingForExternalParameters"), 0);
    run("enableKRRTPageSwitchingForExternalParameters");
    EXPECT_EQ(vd::feature::getFeature("KRRTPageSwitchingForExternalParameters"), 1);
}

// ---- the cache ----

TEST_F(ApiTest, ACachedContainerIsFoundUnderItsNameUntilCleared) {
    const zy::ArrayPtr name = zy::text(u"x");
    const zy::ArrayPtr before = api("getCachedInstance", {name.get()});
    EXPECT_TRUE(zyIsEmpty(before.get()));
    // A miss is an empty array of the container class, so scripts can test it as they would any
    // container.
    EXPECT_EQ(zy::className(*before), "velmark.data.Container");

    run("cacheInstance", {name.get(), container.get()});
    const zy::ArrayPtr cached = api("getCachedInstance", {name.get()});
    ASSERT_FALSE(zyIsEmpty(cached.get()));
    // The cache must give back the very object that was put in, not a copy.
    EXPECT_EQ(zy::objectAt(*cached, 0), zy::objectAt(*container, 0));
    // The ID is the cache name with an exclamation mark in front, so "x" becomes "!x".
    EXPECT_EQ(dict.container->getID(), u"!x");

    // Removes the one name; clearing everything is tried further down.
    run("clearPackageInCache", {name.get()});
    EXPECT_TRUE(zyIsEmpty(api("getCachedInstance", {name.get()}).get()));

    // A second dictionary is needed because each cached container carries the ID of a single name.
    Dictionary other;
    const zy::ArrayPtr second = objectOf(other.container);
    run("cacheInstance", {name.get(), container.get()});
    run("cacheInstance", {zy::text(u"y").get(), second.get()});
    run("clearCache");
    // Both names must be gone, so clearCache does not stop at the first entry.
    for (const char16_t* n : {u"x", u"y"}) EXPECT_TRUE(zyIsEmpty(api("getCachedInstance", {zy::text(n).get()}).get()));
}

TEST_F(ApiTest, AFrozenContainerIsCachedAndStaysFrozen) {
    // Freezing goes by container ID, and the fixture's container starts with an empty one.
    // Registering it under "frozen" gives the call something to find.
    registry.setContainer(u"frozen", dict.model, dict.container);
    run("freeze", {container.get()});
    EXPECT_EQ(zy::scalarBool(*api("isFrozen", {container.get()})), true);
    // Caching must work although the model is frozen at this point.
    run("cacheInstance", {zy::text(u"cold").get(), container.get()});
    EXPECT_EQ(zy::objectAt(*api("getCachedInstance", {zy::text(u"cold").get()}), 0), zy::objectAt(*container, 0));
    EXPECT_EQ(zy::scalarBool(*api("isFrozen", {container.get()})), true);
    // The thaw again goes by the container's current ID, so this shows that the freeze can still
    // be lifted after caching.
    run("thaw", {container.get()});
    EXPECT_EQ(zy::scalarBool(*api("isFrozen", {container.get()})), false);
}

// ---- change tracking ----

TEST_F(ApiTest, UndoAndRedoStepThroughTheTrackedChanges) {
    // A dictionary opened from a package is registered, which tracking needs because it goes by
    // container ID.
    const zy::ArrayPtr opened = api("getDictionary", {zy::text(folder.package("undo.krdd").filespec()).get()});
    const vd::Container c = qe::zero::ji::extract<vd::Container>(*opened);
    // Added before tracking starts, so no number of undo steps may take it away.
    addFunctionClass(*opened, u"Base");
    run("startChangeTracking", {opened.get()});
    addFunctionClass(*opened, u"One");
    addFunctionClass(*opened, u"Two");

    // One step takes back one edit: Two goes and One stays.
    run("undo", {opened.get()});
    EXPECT_EQ(functionClassNames(c), (Names{u"Base", u"One"}));
    run("undo", {opened.get()});
    // The first of these two calls takes back One; the next finds nothing left and must do
    // nothing.
    run("undo", {opened.get()});
    EXPECT_EQ(functionClassNames(c), Names{u"Base"}) << "never before tracking started";
    // Redo repeats the change undone last that had an effect, so One returns and Two does not.
    run("redo", {opened.get()});
    EXPECT_EQ(functionClassNames(c), (Names{u"Base", u"One"}));

    // After this the step that redo brought back can no longer be undone.
    run("stopChangeTracking", {opened.get()});
    run("undo", {opened.get()});
    EXPECT_EQ(functionClassNames(c), (Names{u"Base", u"One"})) << "nothing without tracking";
}

// ---- the clipboard ----

TEST_F(ApiTest, CopyAndCutFillTheClipboard) {
    const zy::ArrayPtr a = addFunctionClass(*container, u"A");
    const zy::ArrayPtr b = addFunctionClass(*container, u"B");
    // The array is typed with the base class that the methods declare, while its elements are
    // function classes.
    const zy::ArrayPtr both = qe::zero::ji::elementsToArray(
        {qe::zero::ji::extract<vd::FunctionClass>(*a), qe::zero::ji::extract<vd::FunctionClass>(*b)},
        qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());

    run("copy", {both.get()});
    EXPECT_EQ(functionClassNames(clipboard()), (Names{u"A", u"B"}));
    // The source keeps both entries, and their order is unchanged.
    EXPECT_EQ(functionClassNames(dict.container), (Names{u"A", u"B"})) << "copy leaves the source";

    // The entry is passed as a single object and not as an array, which is accepted too. The
    // clipboard then holds A alone, since a new cut replaces A and B.
    run("cut", {a.get()});
    EXPECT_EQ(functionClassNames(clipboard()), Names{u"A"}) << "the clipboard's content replaced";
    EXPECT_EQ(functionClassNames(dict.container), Names{u"B"});

    run("clearClipboard");
    EXPECT_TRUE(clipboard()->isEmpty());
}

TEST_F(ApiTest, CutAndCopyOfAnEmptyArrayLeaveTheClipboardAsItWas) {
    const zy::ArrayPtr a = addFunctionClass(*container, u"A");
    // The clipboard is filled first, so that being left alone can be told from being cleared.
    run("copy", {a.get()});
    const std::u16string held = xmlOf(clipboard());
    const std::u16string source = xmlOf(dict.container);
    // Two kinds of empty input are tried: one typed with the entry class, and the plain empty
    // double that a script gets from [].
    const zy::ArrayPtr emptyEntries =
        qe::zero::ji::elementsToArray({}, qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());
    const zy::ArrayPtr emptyDouble = zy::emptyDouble();
    for (const char* method : {"cut", "copy"}) {
        for (const zyArray_tag* empty : {emptyEntries.get(), emptyDouble.get()}) {
            SCOPED_TRACE(method);
            run(method, {empty});
            // Compared as full text, since an empty selection must not count as a new, empty
            // clipboard content.
            EXPECT_EQ(xmlOf(clipboard()), held);
            EXPECT_EQ(xmlOf(dict.container), source);
        }
    }
}

TEST_F(ApiTest, CutAndCopyCheckEveryElementBeforeTouchingAnything) {
    const zy::ArrayPtr held = addFunctionClass(*container, u"Held");
    run("copy", {held.get()});
    const vd::FunctionClass kept = qe::zero::ji::extract<vd::FunctionClass>(*addFunctionClass(*container, u"Kept"));
    const vd::FunctionClass gone = qe::zero::ji::extract<vd::FunctionClass>(*addFunctionClass(*container, u"Gone"));
    // The array is built while the entry still exists, so it goes on holding an element that is
    // destroyed on the next line.
    const zy::ArrayPtr withDestroyed =
        qe::zero::ji::elementsToArray({kept, gone}, qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());
    gone->destroy();
    // A container is an element of the model but no named entry, although the array carries that
    // class name. The elements themselves have to be checked.
    const zy::ArrayPtr withContainer =
        qe::zero::ji::elementsToArray({kept, dict.container}, qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());
    const zy::ArrayPtr withDefinitions =
        qe::zero::ji::elementsToArray({kept, dict.defs()}, qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());
    // Here the gap comes first and the good entry second, so a check that looks at just the last
    // element would miss it.
    const zy::ArrayPtr withEmptySlot = qe::zero::ji::elementsToArray(
        {vd::CoderDataNamedEntry(), kept}, qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());

    const zy::ArrayPtr number = zy::number(1), text = zy::text(u"Kept");
    // Taken after all the preparation, so the comparisons below concern the refused calls alone.
    const std::u16string clipboardBefore = xmlOf(clipboard());
    const std::u16string sourceBefore = xmlOf(dict.container);
    const struct {
        const char* name;
        const zyArray_tag* entries;
    } cases[] = {{"a destroyed entry last", withDestroyed.get()},
                 {"a container last", withContainer.get()},
                 {"definitions last", withDefinitions.get()},
                 {"an empty slot first", withEmptySlot.get()},
                 {"a container alone", container.get()},
                 {"a number", number.get()},
                 {"a text", text.get()}};
    // In the cases with the bad element last, a good entry stands before it. Handling the elements
    // one by one would already have moved or copied Kept when the refusal comes.
    for (const char* method : {"cut", "copy"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(method) + ": " + c.name);
            expectClass([&] { run(method, {c.entries}); }, "InvalidHandle");
            EXPECT_EQ(xmlOf(clipboard()), clipboardBefore);
            // Matters most for cut, which would have taken Kept out of the source.
            EXPECT_EQ(xmlOf(dict.container), sourceBefore);
        }
    }
}

TEST_F(ApiTest, ACutRefusedForAShippingEntryLeavesTheClipboardAndEveryDictionaryAsTheyWere) {
    run("copy", {addFunctionClass(*container, u"Held").get()});
    const zy::ArrayPtr local = addFunctionClass(*container, u"Local");
    Dictionary shipped;
    const zy::ArrayPtr shippedObject = objectOf(shipped.container);
    // The storage class is made before the dictionary is marked as shipping, so its creation is
    // not what gets refused.
    const zy::ArrayPtr guarded =
        call("createIntoStorageClasses",
             {objectOf(shipped.defs()).get(),
              zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S")}}).get()});
    // From here on the dictionary counts as a shipping one, whose entry may not be cut.
    env.set(*shippedObject, "context", *zy::utf8("shipping_dictionary"));
    // The free entry comes first and the guarded one second, so a cut made step by step would have
    // removed Local before failing.
    const zy::ArrayPtr both = qe::zero::ji::elementsToArray(
        {qe::zero::ji::extract<vd::FunctionClass>(*local), qe::zero::ji::extract<vd::StorageClass>(*guarded)},
        qe::zero::ji::classNameOf<vd::CoderDataNamedEntry>());

    const std::u16string clipboardBefore = xmlOf(clipboard());
    const std::u16string localBefore = xmlOf(dict.container);
    const std::u16string shippedBefore = xmlOf(shipped.container);
    // The whole cut is refused for the one guarded entry.
    expectKey([&] { run("cut", {both.get()}); }, "CorvennaCoderApp:data", "CannotDeleteLegacyCoderData");
    EXPECT_EQ(xmlOf(clipboard()), clipboardBefore);
    // Local could have been cut on its own, yet it must still be in its dictionary.
    EXPECT_EQ(xmlOf(dict.container), localBefore);
    EXPECT_EQ(xmlOf(shipped.container), shippedBefore);
}

// The paste function of the numeric environment, faked: what it was given,
// and an edit of the target it makes before it fails, if told to.
struct FakePaste {
    // Counts each call, also one with an unexpected number of inputs, which leaves the other
    // fields empty.
    int calls = 0;
    // Held, so the objects the function was given outlive the call.
    ozal::ObjectRef source;
    ozal::ObjectRef target;
    // Stays unset until a call with three inputs arrives, so a missing mode is not mistaken for an
    // empty text.
    std::optional<std::u16string> mode;
    std::function<void()> onCall;
    // Declared last, so the function is installed when the other fields are ready and removed
    // before they are destroyed. It captures this object's address, so the object must not be
    // moved or copied while installed.
    krsv::ScopedFunction installed{vd::Clipboard::kPasteFunction, [this](const std::vector<krsv::Value>& in, int) {
                                       ++calls;
                                       if (in.size() == 3) {
                                           // The cast gives a null pointer for an input that is no
                                           // object, and the field then stays empty.
                                           if (const auto* s = in[0].objectAs<ozal::ObjectRef>()) source = *s;
                                           if (const auto* t = in[1].objectAs<ozal::ObjectRef>()) target = *t;
                                           mode = in[2].text();
                                       }
                                       // Runs after the inputs are recorded, so they can still be
                                       // inspected if this throws.
                                       if (onCall) onCall();
                                       return std::vector<krsv::Value>{};
                                   }};
};

TEST_F(ApiTest, PasteHandsTheClipboardAndTheTargetToThePasteFunction) {
    FakePaste paste;
    Dictionary target;
    const zy::ArrayPtr targetObject = objectOf(target.container);
    // The registry was emptied before the test, so the clipboard has no content yet and the paste
    // function must not be called.
    run("paste", {targetObject.get()});
    EXPECT_EQ(paste.calls, 0) << "an empty clipboard pastes nothing";

    run("copy", {addFunctionClass(*container, u"A").get()});
    run("paste", {targetObject.get()});
    ASSERT_EQ(paste.calls, 1);
    // Object identity is compared, so edits that the paste function makes reach the container the
    // script holds.
    EXPECT_EQ(paste.target.get(), zy::objectAt(*targetObject, 0)) << "the script's own object of the target";
    ASSERT_NE(paste.source, nullptr);
    // The source must be the clipboard's own container, handed over as an object and not as a copy
    // of its entries.
    EXPECT_EQ(paste.source.get(), zy::objectAt(*objectOf(clipboard()), 0));
    EXPECT_EQ(paste.source->className(), "velmark.data.Container");
    EXPECT_EQ(paste.mode, u"paste");
}

TEST_F(ApiTest, AFailingPasteFunctionThrowsAndLeavesTheTargetAsItWas) {
    FakePaste paste;
    Dictionary target;
    const zy::ArrayPtr targetObject = objectOf(target.container);
    run("copy", {addFunctionClass(*container, u"A").get()});
    // The function first makes an edit and then throws, so there is a half-finished change in the
    // target that has to be taken back.
    paste.onCall = [&] {
        addFunctionClass(*targetObject, u"Half");
        foundation::core::except::throwMessage(qe0::messages::InvalidValue());
    };
    // Both texts are taken after the copy and before the paste, so they show the state that must
    // return.
    const std::u16string before = xmlOf(target.container);
    const std::u16string held = xmlOf(clipboard());
    velmark_test::expectFramework([&] { run("paste", {targetObject.get()}); }, "InvalidValue");
    // Proves that the function really ran; otherwise the unchanged target would say nothing about
    // taking edits back.
    EXPECT_EQ(paste.calls, 1);
    EXPECT_EQ(xmlOf(target.container), before);
    // A failed paste does not use up the clipboard, so it can be tried again.
    EXPECT_EQ(xmlOf(clipboard()), held);
}

// ---- inputs that are no element ----

TEST_F(ApiTest, AnEmptyContainerArgumentIsRefusedBeforeTheCall) {
    // Installed so that a paste that got past the check would be counted.
    FakePaste paste;
    // An empty clipboard would keep the paste function from being called in any case, so it is
    // filled first.
    run("copy", {addFunctionClass(*container, u"Held").get()});
    const std::u16string clipboardBefore = xmlOf(clipboard());
    Dictionary gone;
    const zy::ArrayPtr destroyed = objectOf(gone.container);
    // The script object was made before the container was destroyed, so it now refers to an
    // element that is gone.
    gone.container->destroy();
    const zy::ArrayPtr emptyContainer = qe::zero::ji::elementToArray({}, qe::zero::ji::classNameOf<vd::Container>());
    // A living element of another class, which must not pass for a container either.
    const zy::ArrayPtr function = addFunctionClass(*container, u"NotAContainer");
    const zy::ArrayPtr emptyDouble = zy::emptyDouble();
    // The list of IDs would show a container registered by one of the refused calls.
    const std::vector<std::u16string> idsBefore = registry.getAllContainerIDs();

    for (const char* method :
         {"remove", "getNonBuiltinPackageNames", "hasNonLegacyCoderData", "initializeTransients",
          "updateCalculatedCoderData", "startChangeTracking", "stopChangeTracking", "undo", "redo", "paste", "freeze",
          "thaw", "isFrozen", "enableDisplayNameCacheDuringCodegen", "disableDisplayNameCacheDuringCodegen"}) {
        // Each method meets four kinds of input: a typed empty, a plain empty double, a destroyed
        // container and an element of the wrong class.
        for (const zyArray_tag* none : {emptyContainer.get(), emptyDouble.get(), destroyed.get(), function.get()}) {
            SCOPED_TRACE(method);
            expectClass([&] { env.callStatic(kApi, method, {none}); }, "InvalidHandle");
        }
    }
    // The name in front is valid here, so the refusal must come from the second input.
    for (const zyArray_tag* none : {emptyContainer.get(), destroyed.get(), function.get()}) {
        expectClass([&] { run("cacheInstance", {zy::text(u"x").get(), none}); }, "InvalidHandle");
    }
    EXPECT_EQ(paste.calls, 0);
    EXPECT_EQ(xmlOf(clipboard()), clipboardBefore);
    // Taken together with the earlier list, this shows that nothing was cached under "x".
    EXPECT_EQ(registry.getAllContainerIDs(), idsBefore);
    // The fixture's own dictionary was no argument of any call and must not have been marked by
    // remove.
    EXPECT_FALSE(dict.container->getIsRemoved());
}

}  // namespace
}  // namespace binding_test
