// The package "velmark.data": its registration, its classes in package order
// and the facts every element class declares.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "binding/Package.hpp"
#include "binding_fixture.hpp"
#include "ozal/Package.hpp"
#include "qe0ji/Marshalers.hpp"
#include "qe0ji/Packages.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StorageClass.hpp"

namespace binding_test {
namespace {

// The package's classes in the order its initialisation adds them.
const std::vector<std::string> kPackageOrder = {"AbstractDefinitions",
                                                "AbstractMemorySection",
                                                "AbstractStorageClass",
                                                "AccessMethod",
                                                "AccessMethodContext",
                                                "C_Definitions",
                                                "CoderDataEntry",
                                                "CoderDataNamedEntry",
                                                "Container",
                                                "DataConfiguration",
                                                "DataTransferService",
                                                "FunctionClass",
                                                "FunctionConfiguration",
                                                "GroupImplementation",
                                                "LegacyMemorySection",
                                                "LegacyProperty",
                                                "LegacyStorageClass",
                                                "MemorySection",
                                                "MetaPropertyInfo",
                                                "PackageChecksum",
                                                "ReferenceContainerInfo",
                                                "RootIOService",
                                                "RuntimeEnvironment",
                                                "SoftwareComponentTemplate",
                                                "StorageClass",
                                                "StructuredImplementation",
                                                "TimerService",
                                                "UnstructuredImplementation",
                                                "api",
                                                "feature",
                                                "AccessFunctionSignaturesEnum",
                                                "AccessInterfaceEnum",
                                                "AccessModeEnum",
                                                "AllowedAccessEnum",
                                                "DataAccessEnum",
                                                "DataAccessTypeEnum",
                                                "DataInitEnum",
                                                "DataInstantiationEnum",
                                                "LatchingModeEnum",
                                                "PlacementEnum",
                                                "RTEWhenToCallRule",
                                                "ScopeEnum",
                                                "StatementsSurroundEnum",
                                                "StatusEnum",
                                                "DisplayNameInfo"};

std::vector<std::string> elementClasses() {
    return std::vector<std::string>(kPackageOrder.begin(), kPackageOrder.begin() + 30);
}

std::string qualified(const std::string& name) { return "velmark.data." + name; }
std::u16string widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

using PackageTest = BindingTest;

TEST_F(PackageTest, InitialisationAddsTheClassesInPackageOrderAndTheReferenceClassOnce) {
    // The reference class is added when the package is registered, the 45 when it initialises.
    std::vector<std::string> expected{"velmark.data.CoderDataReference"};
    for (const std::string& n : kPackageOrder) expected.push_back(qualified(n));

    QLInitialize_velmark_data();
    QLInitialize_velmark_data();
    const std::vector<std::string> classes = env.classesOf("velmark.data");
    EXPECT_EQ(classes, expected);
    ASSERT_EQ(classes.size(), expected.size());
    EXPECT_EQ(classes[1], "velmark.data.AbstractDefinitions");
    EXPECT_EQ(classes[28], "velmark.data.UnstructuredImplementation");
    EXPECT_EQ(classes[30], "velmark.data.feature");
    EXPECT_EQ(classes[44], "velmark.data.StatusEnum");
    EXPECT_EQ(ozal::COSPackage::registrationCount("velmark.data"), 1) << "a once-guard without USM";
    EXPECT_EQ(ozal::COSPackage::registrationCount("velmark"), 1);
    const std::vector<int> flags = ozal::COSPackage::getPackage(ozal::ClassName::intern("velmark.data"))->classFlags();
    EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](int f) { return f == 2; }));

    QLTerminate_velmark_data();
    EXPECT_EQ(env.classesOf("velmark.data"), expected) << "terminate leaves every registration in place";
}

TEST_F(PackageTest, UnderUsmEveryCallRegistersAgainAndReusesTheParent) {
    const int before = ozal::COSPackage::registrationCount("velmark.data");
    {
        ozal::ScopedUSM usm;
        QLInitialize_velmark_data();
        QLInitialize_velmark_data();
    }
    EXPECT_EQ(ozal::COSPackage::registrationCount("velmark.data"), before + 2);
    EXPECT_EQ(ozal::COSPackage::registrationCount("velmark"), 1) << "the registered parent is reused";
    const std::vector<std::string> names = env.classesOf("velmark.data");
    EXPECT_EQ(std::count(names.begin(), names.end(), "velmark.data.CoderDataReference"), 1);
}

TEST_F(PackageTest, AbstractAndHiddenClassesAreExactlyTheSchemasOnes) {
    std::set<std::string> abstract, hidden;
    for (const std::string& n : env.classesOf("velmark.data")) {
        const ozal::ClassView view = env.describe(n);
        if (view.isAbstract) abstract.insert(n);
        if (view.isHidden) hidden.insert(n);
    }
    EXPECT_EQ(abstract,
              (std::set<std::string>{"velmark.data.AbstractDefinitions", "velmark.data.AbstractMemorySection",
                                     "velmark.data.AbstractStorageClass", "velmark.data.CoderDataEntry",
                                     "velmark.data.CoderDataNamedEntry", "velmark.data.GroupImplementation"}));
    EXPECT_EQ(hidden, (std::set<std::string>{"velmark.data.C_Definitions", "velmark.data.Container",
                                             "velmark.data.ReferenceContainerInfo", "velmark.data.DisplayNameInfo"}));
}

const ozal::ClassView::Method* findMethod(const ozal::ClassView& view, const std::string& name) {
    const auto it = std::find_if(view.methods.begin(), view.methods.end(),
                                 [&](const ozal::ClassView::Method& m) { return m.name == name; });
    return it == view.methods.end() ? nullptr : &*it;
}

TEST_F(PackageTest, EveryElementClassDeclaresItsSuperclassConstructorAndStaticMetaClass) {
    const std::set<std::string> rootClasses = {"CoderDataEntry",  "LegacyProperty",         "MetaPropertyInfo",
                                               "PackageChecksum", "ReferenceContainerInfo", "api",
                                               "feature"};
    for (const std::string& n : elementClasses()) {
        SCOPED_TRACE(n);
        const ozal::ClassView view = env.describe(qualified(n));
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(rootClasses.count(n) != 0, view.superclasses[0].name == "qe.zero.ModelElement");
        EXPECT_EQ(std::tie(view.superclasses[0].first, view.superclasses[0].second, view.superclasses[0].third),
                  std::make_tuple(1, 0, 1));
        EXPECT_TRUE(view.isHandle);
        const ozal::ClassView::Method* ctor = findMethod(view, n);
        EXPECT_EQ(ctor != nullptr, !view.isAbstract);
        if (ctor != nullptr) {
            EXPECT_EQ(ctor->attributes, 0u);
            EXPECT_EQ(ctor->argumentNames, "model opt_init opt_uuid");
            EXPECT_EQ(ctor->result, qualified(n));
            EXPECT_EQ(ctor->inputs, (std::vector<std::string>{"qe.zero.Model", "any", "any"}));
            EXPECT_EQ(ctor->optional, 2);
        }
        if (ctor != nullptr) {
            const std::size_t before = elements();
            const zy::ArrayPtr object = env.construct(qualified(n), {model.get()});
            EXPECT_EQ(zy::className(*object), qualified(n));
            EXPECT_EQ(elements(), before + 1);
        }
        const ozal::ClassView::Method* meta = findMethod(view, "StaticMetaClass");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->attributes, 520u);
        EXPECT_TRUE(meta->isStatic);
        EXPECT_EQ(meta->result, "qe.zero.meta.Class");
        EXPECT_EQ(findMethod(view, "destroy"), nullptr);
    }
}

TEST_F(PackageTest, StaticMetaClassGivesTheClassesMetaClassWithoutAnObject) {
    const struct {
        const char* cls;
        qe::zero::meta::Class expected;
    } cases[] = {{"velmark.data.MemorySection", vd::MemorySection::metaClass()},
                 {"velmark.data.StorageClass", vd::StorageClass::metaClass()},
                 {"velmark.data.CoderDataEntry", vd::CoderDataEntry::metaClass()},
                 {"velmark.data.api", vd::MetaPackageVelmark_data::getInstance().cls_api}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        const zy::ArrayPtr meta = std::move(env.callStatic(c.cls, "StaticMetaClass").at(0));
        EXPECT_EQ(zy::className(*meta), "qe.zero.meta.Class");
        EXPECT_EQ(qe::zero::ji::extractMetaClass(*meta), c.expected);
    }
}

TEST_F(PackageTest, NoElementClassOffersDestroy) {
    const zy::ArrayPtr ms = env.construct("velmark.data.MemorySection", {model.get()});
    for (const zyArray_tag* object : {ms.get(), defs.get(), container.get()}) {
        SCOPED_TRACE(zy::className(*object));
        expectClass([&] { env.call("destroy", {object}); }, "UndefinedMethod",
                    {u"destroy", widen(zy::className(*object))});
    }
    EXPECT_EQ(dict.defs()->getMemorySections().size(), 0u);
}

TEST_F(PackageTest, HiddenClassesHideTheirOperationsButNotTheirConstructorOrCreateInto) {
    const ozal::ClassView view = env.describe("velmark.data.C_Definitions");
    std::vector<std::string> operations, createInto;
    for (const ozal::ClassView::Method& m : view.methods) {
        if (m.name == "C_Definitions" || m.name == "StaticMetaClass") continue;
        if (m.name.rfind("createInto", 0) == 0) {
            createInto.push_back(m.name);
            EXPECT_EQ(m.attributes, 0u) << m.name;
            EXPECT_EQ(m.inputs, (std::vector<std::string>{"velmark.data.C_Definitions", "any", "char"})) << m.name;
            EXPECT_EQ(m.optional, 2) << m.name;
        } else {
            operations.push_back(m.name);
            EXPECT_EQ(m.attributes, 2u) << m.name;
            EXPECT_FALSE(m.isVisible) << m.name;
        }
    }
    EXPECT_EQ(operations, (std::vector<std::string>{
                              "init", "create", "remove", "removeAll", "findEntry", "findEntriesByClassNameOrName",
                              "isEqual", "isEmpty", "getSection", "getUUID", "isDefault", "getLegacyPackageNames",
                              "getNonBuiltinLegacyPackageNames", "addLegacyPackageChecksum",
                              "convertDataInitFromAutoToDynamic", "convertDataAccessFromPointerToDirect",
                              "getStorageClassesWithClosure", "getMemorySectionsWithClosure"}));
    EXPECT_EQ(createInto, (std::vector<std::string>{"createIntoSoftwareComponentTemplates", "createIntoStorageClasses",
                                                    "createIntoMemorySections", "createIntoFunctionClasses",
                                                    "createIntoPackageChecksums"}));
    const ozal::ClassView ms = env.describe("velmark.data.MemorySection");
    for (const ozal::ClassView::Method& m : ms.methods) {
        if (m.name == "StaticMetaClass") continue;
        EXPECT_EQ(m.attributes, 0u) << m.name;
    }
}

TEST_F(PackageTest, TheOperationsOfApiAndFeatureAreStatic) {
    for (const char* cls : {"velmark.data.api", "velmark.data.feature"}) {
        for (const ozal::ClassView::Method& m : env.describe(cls).methods) {
            if (m.name == "api" || m.name == "feature") continue;
            SCOPED_TRACE(m.name);
            EXPECT_TRUE(m.isStatic);
            EXPECT_EQ(m.attributes, m.name == "StaticMetaClass" ? 520u : 8u);
            EXPECT_EQ(m.optional, m.name == "getMetaModelVersion" ? 1 : 0);
        }
    }
    const zy::ArrayPtr value =
        std::move(env.callStatic("velmark.data.feature", "getFeature", {zy::utf8("Nope").get()}).at(0));
    EXPECT_EQ(zy::className(*value), "int32");
    const std::optional<std::int32_t> before = zy::scalarInt32(*value);
    for (const double refused : {2.5, 4294967296.0}) {
        velmark_test::expectFramework(
            [&] {
                env.callStatic("velmark.data.feature", "setFeature",
                               {zy::utf8("Nope").get(), zy::number(refused).get()});
            },
            "InvalidValue");
    }
    EXPECT_EQ(zy::scalarInt32(*env.callStatic("velmark.data.feature", "getFeature", {zy::utf8("Nope").get()}).at(0)),
              before);
    expectClass(
        [&] {
            env.callStatic("velmark.data.feature", "getFeature",
                           {zy::number(1).get(), zy::number(2).get(), zy::number(3).get()});
        },
        "TooManyInputs", {u"getFeature"});
}

TEST_F(PackageTest, TheFifteenMarshalersAreRegisteredAtLoad) {
    QLInitialize_velmark_data();
    const vd::MetaPackageVelmark_data& schema = vd::MetaPackageVelmark_data::getInstance();
    using Registrar = qe::zero::ji::EmptyParentPackage::Registrar;
    const struct {
        qe::zero::meta::Type type;
        const char* className;
    } cases[] = {{schema.enum_AccessFunctionSignaturesEnum, "velmark.data.AccessFunctionSignaturesEnum"},
                 {schema.enum_AccessModeEnum, "velmark.data.AccessModeEnum"},
                 {schema.enum_RTEWhenToCallRule, "velmark.data.RTEWhenToCallRule"},
                 {schema.enum_StatusEnum, "velmark.data.StatusEnum"},
                 {schema.dt_DisplayNameInfo, "velmark.data.DisplayNameInfo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        const qe::zero::ji::ValueMarshaler* marshaler = Registrar::getTypeMarshaler(c.type);
        ASSERT_NE(marshaler, nullptr);
        EXPECT_EQ(marshaler->getClassName(), c.className);
        EXPECT_EQ(marshaler->getType(), c.type);
    }
}

TEST(KeptFailureTest, AFailureAtLoadIsKeptAndThrownOnDemand) {
    const velmark::data::ji::KeptFailure ok([] {});
    EXPECT_NO_THROW(ok.rethrow());
    bool ran = false;
    const velmark::data::ji::KeptFailure failed([&] {
        ran = true;
        throw std::runtime_error("registrar refused");
    });
    EXPECT_TRUE(ran);
    try {
        failed.rethrow();
        ADD_FAILURE() << "the kept failure was not thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "registrar refused");
    }
}

}  // namespace
}  // namespace binding_test
