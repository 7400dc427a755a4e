// The definitions through the class system: entries as objects of their own
// classes, list results, and createInto into the definitions' containments.

#include <string>
#include <vector>

#include "binding_fixture.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

using DefinitionsTest = BindingTest;

TEST_F(DefinitionsTest, AnEntryIsOneObjectOfItsOwnClass) {
    const zy::ArrayPtr created =
        std::move(env.call("create", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("X").get()}).at(0));
    const std::size_t before = elements();
    const zy::ArrayPtr again =
        std::move(env.call("create", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("X").get()}).at(0));
    EXPECT_EQ(elements(), before) << "the existing entry; nothing created";
    const zy::ArrayPtr first = call("findEntry", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("X").get()});
    const zy::ArrayPtr second = call("findEntry", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("X").get()});
    EXPECT_EQ(zy::className(*first), "velmark.data.StorageClass");
    EXPECT_EQ(zy::objectAt(*first, 0), zy::objectAt(*second, 0));
    EXPECT_EQ(zy::objectAt(*first, 0), zy::objectAt(*created, 0));
    EXPECT_EQ(zy::objectAt(*again, 0), zy::objectAt(*created, 0));
}

TEST_F(DefinitionsTest, EmptyResultsAreEmptyArraysOfTheDeclaredClass) {
    const zy::ArrayPtr storageClass = zy::utf8("StorageClass"), nope = zy::utf8("Nope");
    const zy::ArrayPtr functionClass = zy::utf8("FunctionClass"), x = zy::utf8("X");
    const struct {
        const char* method;
        std::vector<zy::ArrayPtr> results;
        const char* cls;
    } cases[] = {{"findEntry", env.call("findEntry", {defs.get(), storageClass.get(), nope.get()}),
                  "velmark.data.CoderDataEntry"},
                 {"findEntriesByClassNameOrName",
                  env.call("findEntriesByClassNameOrName", {defs.get(), functionClass.get(), x.get()}),
                  "velmark.data.CoderDataEntry"},
                 {"getStorageClassesWithClosure", env.call("getStorageClassesWithClosure", {defs.get()}),
                  "velmark.data.AbstractStorageClass"},
                 {"getMemorySectionsWithClosure", env.call("getMemorySectionsWithClosure", {defs.get()}),
                  "velmark.data.AbstractMemorySection"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(c.results.size(), 1u);
        EXPECT_TRUE(zyIsEmpty(c.results[0].get()));
        EXPECT_EQ(zy::className(*c.results[0]), c.cls);
    }
}

TEST_F(DefinitionsTest, AListOfEntriesOfTwoClassesIsARowOfTheirObjects) {
    const zy::ArrayPtr sc =
        call("createIntoStorageClasses",
             {defs.get(), zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S1")}}).get()});
    const zy::ArrayPtr legacy = call(
        "createIntoStorageClasses",
        {defs.get(), zy::structure({{"MetaClass", zy::utf8("LegacyStorageClass")}, {"Name", zy::text(u"L1")}}).get()});
    const zy::ArrayPtr all = call("getStorageClassesWithClosure", {defs.get()});
    EXPECT_EQ(zy::dims(*all), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(zy::objectAt(*all, 0), zy::objectAt(*sc, 0));
    EXPECT_EQ(zy::objectAt(*all, 1), zy::objectAt(*legacy, 0));
    EXPECT_EQ(zy::objectAt(*sc, 0)->className(), "velmark.data.StorageClass");
    EXPECT_EQ(zy::objectAt(*legacy, 0)->className(), "velmark.data.LegacyStorageClass");
}

TEST_F(DefinitionsTest, CreateIntoAddsANewEntryAfterTheExistingOnes) {
    const zy::ArrayPtr s1 =
        call("createIntoStorageClasses",
             {defs.get(), zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S1")}}).get()});
    EXPECT_EQ(zy::className(*s1), "velmark.data.StorageClass");
    EXPECT_EQ(zy::readUtf16(*env.get(*s1, "Name")), u"S1");
    const auto& storageClasses = dict.defs()->getStorageClasses();
    ASSERT_FALSE(storageClasses.empty());
    EXPECT_EQ(storageClasses.at(storageClasses.size() - 1).impl(), qe::zero::ji::extract<vd::StorageClass>(*s1).impl());
    EXPECT_EQ(zy::className(*env.get(*defs, "StorageClasses")), "qe.zero.Sequence");

    const std::size_t existing = dict.defs()->getFunctionClasses().size();
    const zy::ArrayPtr f1 = call("createIntoFunctionClasses", {defs.get()});
    const zy::ArrayPtr f2 = call("createIntoFunctionClasses", {defs.get()});
    const auto& functionClasses = dict.defs()->getFunctionClasses();
    ASSERT_EQ(functionClasses.size(), existing + 2);
    EXPECT_EQ(functionClasses.at(existing).impl(), qe::zero::ji::extract<vd::FunctionClass>(*f1).impl());
    EXPECT_EQ(functionClasses.at(existing + 1).impl(), qe::zero::ji::extract<vd::FunctionClass>(*f2).impl());
    EXPECT_EQ(qe::zero::ji::extract<vd::FunctionClass>(*f1)->getHeaderFile(),
              vd::FunctionClass::create(dict.model)->getHeaderFile())
        << "the class defaults";
}

TEST_F(DefinitionsTest, ARefusedCreateIntoLeavesNothingBehind) {
    const zy::ArrayPtr notUuid = zy::utf8("not-a-uuid");
    const zy::ArrayPtr checksum = zy::structure({{"PackageName", zy::utf8("P")}, {"Checksum", zy::utf8("1")}});
    call("createIntoPackageChecksums", {defs.get(), checksum.get()});
    const zy::ArrayPtr noSuchField = zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Nope", zy::text(u"x")}});
    const zy::ArrayPtr notConforming = zy::structure({{"MetaClass", zy::utf8("FunctionClass")}});
    const zy::ArrayPtr wrongKind = zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::number(3)}});
    const struct {
        const char* name;
        std::function<void()> action;
        const char* key;
    } cases[] = {{"abstract declared class without a structure",
                  [&] { env.call("createIntoStorageClasses", {defs.get()}); }, "InvalidValue"},
                 {"not a uuid",
                  [&] {
                      env.call("createIntoFunctionClasses", {defs.get(), notUuid.get()});
                  },
                  "InvalidValue"},
                 {"structure then not a uuid",
                  [&] {
                      env.call("createIntoPackageChecksums", {defs.get(), checksum.get(), notUuid.get()});
                  },
                  "InvalidValue"},
                 {"two inputs without a structure",
                  [&] {
                      env.call("createIntoFunctionClasses", {defs.get(), notUuid.get(), notUuid.get()});
                  },
                  "InvalidValue"},
                 {"a key another record holds",
                  [&] {
                      env.call("createIntoPackageChecksums", {defs.get(), checksum.get()});
                  },
                  "UniquenessConstraint"},
                 {"a field naming no property",
                  [&] {
                      env.call("createIntoStorageClasses", {defs.get(), noSuchField.get()});
                  },
                  "NoSuchProperty"},
                 {"a class that does not conform",
                  [&] {
                      env.call("createIntoStorageClasses", {defs.get(), notConforming.get()});
                  },
                  "InvalidValue"},
                 {"a field value of the wrong kind",
                  [&] {
                      env.call("createIntoStorageClasses", {defs.get(), wrongKind.get()});
                  },
                  "CannotCastIncompatibleTypes"}};
    const std::size_t before = elements();
    const std::size_t storageClasses = dict.defs()->getStorageClasses().size();
    const std::size_t checksums = dict.defs()->getPackageChecksums().size();
    const std::size_t bound = ozal::BindingRegistry::getInstance().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectKey(c.action, "qe0:messages", c.key);
        EXPECT_EQ(elements(), before);
        EXPECT_EQ(dict.defs()->getStorageClasses().size(), storageClasses);
        EXPECT_EQ(dict.defs()->getPackageChecksums().size(), checksums);
        EXPECT_EQ(ozal::BindingRegistry::getInstance().size(), bound);
    }
}

TEST_F(DefinitionsTest, AComparandMustBeALiveElement) {
    const zy::ArrayPtr none = zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.C_Definitions")));
    expectClass([&] { env.call("isEqual", {defs.get(), none.get()}); }, "InvalidHandle");
    Dictionary other;
    const zy::ArrayPtr otherDefs = objectOf(other.defs());
    EXPECT_TRUE(zy::scalarBool(*call("isEqual", {defs.get(), otherDefs.get()})).has_value());
    other.container->destroy();
    expectClass([&] { env.call("isEqual", {defs.get(), otherDefs.get()}); }, "InvalidHandle");
    expectClass([&] { env.call("getSection", {otherDefs.get()}); }, "InvalidHandle");
}

TEST_F(DefinitionsTest, QueriesOfTheDefinitions) {
    EXPECT_EQ(zy::readUtf8(*call("getSection", {defs.get()})), "Coder_Data");
    const zy::ArrayPtr names = call("getLegacyPackageNames", {defs.get()});
    EXPECT_EQ(zyGetClassID(names.get()), zy::ClassId::Cell);
    EXPECT_EQ(zy::dims(*names), (std::vector<std::size_t>{1, 0}));

    call("createIntoStorageClasses",
         {defs.get(), zy::structure({{"MetaClass", zy::utf8("StorageClass")}, {"Name", zy::text(u"S1")}}).get()});
    const std::size_t before = elements();
    const std::vector<zy::ArrayPtr> none =
        env.call("remove", {defs.get(), zy::utf8("Nope").get(), zy::utf8("X").get()}, 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(elements(), before) << "no change, no error";
}

}  // namespace
}  // namespace binding_test
