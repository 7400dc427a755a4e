// The listeners of a dictionary opened from a package file: the dirty mark
// on the package after committed changes, and the recomputation of
// calculated data while a commit runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LifecycleTestSupport.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/StorageClass.hpp"

namespace {

using namespace lifecycle_test;

// A package dictionary with one storage class, one function class and one
// data configuration made before the listeners were added.
class PackageDictionary : public RegistryTest {
protected:
    // The objects are made and committed first and the container registered afterwards, because
    // registering is what attaches the listeners. Clearing the mark and the counter at the end
    // gives every test the same start: a clean part and no recomputations.
    PackageDictionary() {
        connection = folder.package("dict.krdd");
        {
            qe::zero::Transaction t = d.model->beginTransaction(true);
            storageClass = vd::StorageClass::create(d.model);
            d.definitions->getStorageClassesMutable().add(storageClass);
            functionClass = vd::FunctionClass::create(d.model);
            d.definitions->getFunctionClassesMutable().add(functionClass);
            // Made in the model but not added to a list of the definitions. The edits below show
            // that changes to it are still heard.
            configuration = vd::DataConfiguration::create(d.model);
            t.commit();
        }
        registry.setContainer(connection, d.model, d.container);
        markClean();
        collaborators.calls.recomputations = 0;
    }

    // A void function, as ASSERT needs one to return from, so the constructor can use it too. A
    // failure here leaves only this helper, and the calling test carries on.
    void markClean() {
        krdiag::util::diagnostics diag;
        connection.setHasDirtyCustomParts(false, diag);
        ASSERT_FALSE(diag.hasAny());
    }
    bool partDirty() {
        krdiag::util::diagnostics diag;
        const bool dirty = connection.isPartDirty(kPart, diag);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_FALSE(diag.hasAny());
        return dirty;
    }
    // One transaction on the dictionary.
    void change(const std::function<void()>& edit) {
        // An exception from the edit or from the commit passes through to the caller with the
        // transaction uncommitted. The test of the failing recomputation relies on that.
        qe::zero::Transaction t = d.model->beginTransaction(true);
        edit();
        t.commit();
    }
    // Callers pass a different uuid each time, since the edits run on one dictionary and the
    // records of earlier ones stay in its cache.
    vd::DisplayNameInfo cacheRecord(const std::string& uuid) {
        vd::DisplayNameInfo r;
        r.setUUID(uuid);
        r.setDisplayName(u"shown");
        return r;
    }

    TempFolder folder;
    krdd::DDConnection connection;
    Dictionary d;
    vd::StorageClass storageClass;
    vd::FunctionClass functionClass;
    vd::DataConfiguration configuration;
};

struct Edit {
    const char* what;
    std::function<void()> edit;
    // Expected result after the commit: whether the part carries the dirty mark, and in the next
    // field how many recomputations ran, 0 or 1 in the table below.
    bool dirty;
    int recomputations;
};

TEST_F(PackageDictionary, a_committed_change_marks_the_part_dirty_and_recomputes_once_when_an_entry_asks_for_it) {
    // A commit marks the part unless it touched only the two cache properties or left nothing
    // changed. It recomputes once, however many entries qualify: storage classes, function
    // classes, the definitions, and the container outside its cache properties do, while data
    // configurations do not. So two new storage classes give 1 and a new data configuration gives
    // 0, but adding an allowable storage class to a configuration gives 1, because the storage
    // class's opposite list changes with it.
    const std::vector<Edit> edits = {
        {"a new storage class alone", [&] { vd::StorageClass::create(d.model); }, true, 1},
        {"two new storage classes",
         [&] {
             vd::StorageClass::create(d.model);
             vd::StorageClass::create(d.model);
         },
         true, 1},
        {"a new data configuration", [&] { vd::DataConfiguration::create(d.model); }, true, 0},
        {"a function class added to the definitions (it and the definitions)",
         [&] { d.definitions->getFunctionClassesMutable().add(vd::FunctionClass::create(d.model)); }, true, 1},
        {"the container's status", [&] { d.container->setStatus(vd::StatusEnum::Pasting); }, true, 1},
        {"only the display-name cache switch",
         [&] { d.container->setUseDisplayNameCacheDuringCodegen(!d.container->getUseDisplayNameCacheDuringCodegen()); },
         false, 0},
        {"only the display-name cache",
         [&] { d.container->getDisplayNameCacheMutable().insert(cacheRecord("0f8fad5b-d9cb-469f-a165-70867728950e")); },
         false, 0},
        {"both cache properties",
         [&] {
             d.container->getDisplayNameCacheMutable().insert(cacheRecord("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
             d.container->setUseDisplayNameCacheDuringCodegen(!d.container->getUseDisplayNameCacheDuringCodegen());
         },
         false, 0},
        {"the cache and the status (recomputed once for the container)",
         [&] {
             d.container->getDisplayNameCacheMutable().insert(cacheRecord("16fd2706-8baf-433b-82eb-8c7fada847da"));
             // An earlier edit left the status at Pasting. Setting that again would change nothing
             // and would turn this into a cache-only edit, so another value is used.
             d.container->setStatus(vd::StatusEnum::Initializing);
         },
         true, 1},
        {"a storage class property", [&] { storageClass->setIsPolymorphic(!storageClass->getIsPolymorphic()); }, true,
         1},
        {"a data configuration's category", [&] { configuration->setCategory(u"Inports"); }, true, 0},
        {"a data configuration's allowable storage classes (it and the storage class's opposite list)",
         [&] { configuration->getAllowableStorageClassesMutable().add(storageClass); }, true, 1},
        {"a data configuration made and destroyed in one transaction",
         [&] { vd::DataConfiguration::create(d.model)->destroy(); }, false, 0},
        {"a destroyed function class (it and the definitions)", [&] { functionClass->destroy(); }, true, 1},
    };
    for (const Edit& e : edits) {
        // The edits share one dictionary and run in order, so mark and counter are reset before
        // each. Without this, the mark left by one edit would fail the next one that expects a
        // clean part. The function class is destroyed last, as no later edit can use it.
        markClean();
        collaborators.calls.recomputations = 0;
        change(e.edit);
        EXPECT_EQ(partDirty(), e.dirty) << e.what;
        EXPECT_EQ(collaborators.calls.recomputations, e.recomputations) << e.what;
    }
}

TEST_F(PackageDictionary, a_rolled_back_or_reverted_change_leaves_the_part_clean) {
    {
        // First way to end without a change: the listeners must not act on an edit that is rolled
        // back.
        qe::zero::Transaction t = d.model->beginTransaction(true);
        d.container->setStatus(vd::StatusEnum::Pasting);
        t.rollBack();
    }
    // Second way: this transaction does commit, but the status ends where it began. The listeners
    // go by the net result, not by the number of set calls.
    change([&] {
        const vd::StatusEnum before = d.container->getStatus();
        d.container->setStatus(vd::StatusEnum::Pasting);
        d.container->setStatus(before);
    });
    // Checked once after both cases, so a failure here may come from either of them.
    EXPECT_FALSE(partDirty());
    EXPECT_EQ(collaborators.calls.recomputations, 0);
}

TEST_F(PackageDictionary, a_failing_recomputation_rolls_the_commit_back) {
    // Replaces the recomputation with one that throws. As it runs while the commit is under way,
    // its exception comes out of commit and the edit is undone with it.
    vd::lifecycle::registryCollaborators().updateCalculatedCoderData =
        [](const vd::Container&, vd::CalculatedStorageClasses&) { throw std::runtime_error("cannot compute"); };
    const bool before = storageClass->getIsPolymorphic();
    EXPECT_THROW(change([&] { storageClass->setIsPolymorphic(!before); }), std::runtime_error);
    EXPECT_EQ(storageClass->getIsPolymorphic(), before);
    // The mark is set only after a commit has succeeded, so a failed one leaves the part clean.
    EXPECT_FALSE(partDirty());
}

TEST_F(PackageDictionary, a_package_that_cannot_be_reached_loses_the_mark_and_the_change_stays) {
    krdiag::util::diagnostics ignored;
    // The package is closed in the manager before its file is deleted, so the listener finds
    // neither an open package nor a file to open.
    krdd::theKRDDMgr()->closeDD(connection.filespec(), ignored);
    std::filesystem::remove(fl::i18n::to_string(connection.filespec()));
    const bool before = storageClass->getIsPolymorphic();
    // Marking comes after the commit, when the change is already final. The failure to mark is
    // therefore not passed on to the caller, and the new value stays.
    EXPECT_NO_THROW(change([&] { storageClass->setIsPolymorphic(!before); }));
    EXPECT_EQ(storageClass->getIsPolymorphic(), !before);
}

TEST_F(PackageDictionary, closing_the_dictionary_takes_its_listeners_off_the_model) {
    registry.deleteModelInstance(connection.filespec());
    // Closed, the dictionary takes no edits; registered again without a
    // package, it takes them, and the closed record's listeners hear none.
    velmark_test::expectFramework([&] { d.container->setStatus(vd::StatusEnum::Pasting); }, "ModelDestroyed");
    // Same model and container under a name that is no package file. If the first registration had
    // left its listeners on the model, the edit below would mark the package and raise the
    // counter.
    registry.setContainer(u"!again", d.model, d.container);
    change([&] { d.container->setStatus(vd::StatusEnum::Pasting); });
    EXPECT_EQ(d.container->getStatus(), vd::StatusEnum::Pasting);
    EXPECT_FALSE(partDirty());
    // Zero also shows that this second registration brings no recomputation of its own, since a
    // status change counts 1 for a dictionary opened from a package.
    EXPECT_EQ(collaborators.calls.recomputations, 0);
}

TEST_F(PackageDictionary, unregistering_the_dirty_listener_stops_only_the_dirty_mark) {
    // The two listeners are registered under separate names and can be removed one at a time. The
    // recomputation still counts 1 here, and the next test shows the reverse.
    registry.unregisterListener(connection, "dictionary_dirty_listener");
    change([&] { d.container->setStatus(vd::StatusEnum::Pasting); });
    EXPECT_FALSE(partDirty());
    EXPECT_EQ(collaborators.calls.recomputations, 1);
}

TEST_F(PackageDictionary, unregistering_the_change_listener_stops_only_the_recomputation) {
    registry.unregisterListener(connection, "velmark_data_listener");
    change([&] { d.container->setStatus(vd::StatusEnum::Pasting); });
    EXPECT_TRUE(partDirty());
    EXPECT_EQ(collaborators.calls.recomputations, 0);
}

}  // namespace
