// The small records of a dictionary through the class system: package
// checksums keyed by package name, property-information records and the
// records of referenced dictionaries. Their 8-bit texts cross as UTF-8.

#include <functional>
#include <string>
#include <vector>

#include "entry_fixture.hpp"
#include "velmark/data/MetaPropertyInfo.hpp"
#include "velmark/data/PackageChecksum.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"

namespace binding_test {
namespace {

using RecordsTest = EntryTest;

std::string utf8Of(const zy::ArrayPtr& value) { return zy::readUtf8(*value).value_or("?"); }

TEST_F(RecordsTest, TextsCrossAsUtf8BothWays) {
    const zy::ArrayPtr checksum = env.construct("velmark.data.PackageChecksum", {model.get()});
    const zy::ArrayPtr info = env.construct("velmark.data.MetaPropertyInfo", {model.get()});
    const struct {
        const zy::ArrayPtr& object;
        const char* property;
        const char* text;
        std::function<std::string()> stored;
    } cases[] = {
        {checksum, "PackageName", "Paket-Größe",
         [&] { return qe::zero::ji::extract<vd::PackageChecksum>(*checksum)->getPackageName(); }},
        {checksum, "Checksum", "Prüfsumme",
         [&] { return qe::zero::ji::extract<vd::PackageChecksum>(*checksum)->getChecksum(); }},
        {info, "Name", "Größe", [&] { return qe::zero::ji::extract<vd::MetaPropertyInfo>(*info)->getName(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        env.set(*c.object, c.property, *zy::utf8(c.text));
        EXPECT_EQ(utf8Of(env.get(*c.object, c.property)), c.text);
        EXPECT_EQ(c.stored(), c.text) << "stored as the UTF-8 bytes";
    }
}

TEST_F(RecordsTest, WritingTheHeldValueOfARecordCommitsNothing) {
    const zy::ArrayPtr checksum =
        call("createIntoPackageChecksums",
             {defs.get(), zy::structure({{"PackageName", zy::utf8("P")}, {"Checksum", zy::utf8("1")}}).get()});
    const zy::ArrayPtr info = env.construct("velmark.data.MetaPropertyInfo", {model.get()});
    env.set(*info, "Name", *zy::utf8("HeaderFile"));
    env.set(*info, "InstanceSpecific", *zy::logical(true));
    const zy::ArrayPtr reference = env.construct("velmark.data.ReferenceContainerInfo", {model.get()});
    env.set(*reference, "Name", *zy::text(u"Other"));
    const auto commits = countCommits();
    env.set(*checksum, "PackageName", *zy::utf8("P"));
    env.set(*checksum, "Checksum", *zy::utf8("1"));
    env.set(*info, "Name", *zy::utf8("HeaderFile"));
    env.set(*info, "InstanceSpecific", *zy::logical(true));
    env.set(*reference, "Name", *zy::text(u"Other"));
    EXPECT_EQ(commits->commits, 0);
    EXPECT_EQ(zy::scalarBool(*env.get(*info, "InstanceSpecific")), true);
    env.set(*info, "InstanceSpecific", *zy::logical(false));
    EXPECT_EQ(zy::scalarBool(*env.get(*info, "InstanceSpecific")), false);
    EXPECT_EQ(commits->commits, 1);
}

TEST_F(RecordsTest, APackageChecksumIsRenamedUnderItsNewKeyOrRefusedWhenTheKeyIsHeld) {
    const auto make = [&](const char* package, const char* sum) {
        return call(
            "createIntoPackageChecksums",
            {defs.get(), zy::structure({{"PackageName", zy::utf8(package)}, {"Checksum", zy::utf8(sum)}}).get()});
    };
    const zy::ArrayPtr p = make("P", "1");
    make("Q", "2");
    const auto held = [&](const char* package) { return dict.defs()->getPackageChecksums().lookup(package); };
    const vd::PackageChecksum record = qe::zero::ji::extract<vd::PackageChecksum>(*p);

    const std::u16string before = dump();
    velmark_test::expectFramework([&] { env.set(*p, "PackageName", *zy::utf8("Q")); }, "UniquenessConstraint");
    EXPECT_EQ(utf8Of(env.get(*p, "PackageName")), "P");
    EXPECT_EQ(held("P").impl(), record.impl()) << "kept under its key";
    EXPECT_EQ(dump(), before);

    env.set(*p, "PackageName", *zy::utf8("R"));
    EXPECT_EQ(held("R").impl(), record.impl());
    EXPECT_TRUE(held("P").isNull());
    EXPECT_EQ(dict.defs()->getPackageChecksums().size(), 2u);
    make("P", "3");
    EXPECT_EQ(dict.defs()->getPackageChecksums().size(), 3u) << "the old key is free again";
}

TEST_F(RecordsTest, PackageChecksumsOutsideAnyDefinitionsMayShareAPackageName) {
    const zy::ArrayPtr a = env.construct("velmark.data.PackageChecksum", {model.get()});
    const zy::ArrayPtr b = env.construct("velmark.data.PackageChecksum", {model.get()});
    env.set(*a, "PackageName", *zy::utf8("P"));
    env.set(*b, "PackageName", *zy::utf8("P"));
    EXPECT_EQ(utf8Of(env.get(*a, "PackageName")), "P");
    EXPECT_EQ(utf8Of(env.get(*b, "PackageName")), "P");
    EXPECT_TRUE(dict.defs()->getPackageChecksums().lookup("P").isNull());
}

TEST_F(RecordsTest, AReferencedDictionaryRecordHasAnOwnerOnlyInsideAContainer) {
    const zy::ArrayPtr loose = env.construct("velmark.data.ReferenceContainerInfo", {model.get()});
    const zy::ArrayPtr owner = env.get(*loose, "owner");
    EXPECT_TRUE(zyIsEmpty(owner.get()));
    EXPECT_EQ(zy::className(*owner), "velmark.data.Container");
    EXPECT_EQ(text(*loose, "Name"), u"");

    const zy::ArrayPtr held =
        call("createIntoReferencedContainers", {container.get(), zy::structure({{"Name", zy::text(u"Other")}}).get()});
    EXPECT_EQ(zy::className(*held), "velmark.data.ReferenceContainerInfo");
    EXPECT_EQ(zy::objectAt(*env.get(*held, "owner"), 0), zy::objectAt(*container, 0));
    EXPECT_TRUE(dict.container->hasReferencedContainer(u"Other"));
}

TEST_F(RecordsTest, ReferencedDictionaryRecordsAreEqualByTheirExactNames) {
    Dictionary other;
    const zy::ArrayPtr here =
        call("createIntoReferencedContainers", {container.get(), zy::structure({{"Name", zy::text(u"Lib")}}).get()});
    const struct {
        const char16_t* name;
        bool equal;
    } cases[] = {{u"Lib", true}, {u"lib", false}, {u"Li", false}, {u"Library", false}, {u"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const zy::ArrayPtr there =
            env.construct("velmark.data.ReferenceContainerInfo", {qe::zero::ji::toArray(other.model).get()});
        env.set(*there, "Name", *zy::text(c.name));
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {here.get(), there.get()})), c.equal);
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {there.get(), here.get()})), c.equal);
    }
    const zy::ArrayPtr none =
        zy::adopt(omCreateOZALEmpty(ozal::ClassName::intern("velmark.data.ReferenceContainerInfo")));
    expectClass([&] { env.call("isEqual", {here.get(), none.get()}); }, "InvalidHandle");
    expectClass([&] { env.call("isEqual", {none.get(), here.get()}); }, "InvalidHandle");
}

TEST_F(RecordsTest, AProxyRecordRefusesEveryWrite) {
    expectProxyRefuses(*proxyOf(vd::PackageChecksum::metaClass()),
                       {{"PackageName", zy::utf8("P")}, {"Checksum", zy::utf8("")}});
    expectProxyRefuses(*proxyOf(vd::MetaPropertyInfo::metaClass()),
                       {{"Name", zy::utf8("HeaderFile")}, {"InstanceSpecific", zy::logical(true)}});
    expectProxyRefuses(*proxyOf(vd::ReferenceContainerInfo::metaClass()),
                       {{"Name", zy::text(u"Lib")}, {"owner", zy::emptyDouble()}});
    EXPECT_EQ(dict.container->getReferencedContainers().size(), 0u);
}

}  // namespace
}  // namespace binding_test
