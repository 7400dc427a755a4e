// The schema object: what it registers in the meta registry, under which
// names, identifiers and positions, and how it is built once per process.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Invoker.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StorageClass.hpp"

#include "schema_pins.hpp"

namespace {

using namespace qe::zero;
using velmark::data::MetaPackageVelmark_data;

const MetaPackageVelmark_data& schema() { return MetaPackageVelmark_data::getInstance(); }

// Identifiers are compared as text, so that a failed check prints both of them in the form used by
// the expected strings.
std::string identifierOf(const meta::Object& object) { return uuidToString(object->identifier()); }

// The counters start at zero and are added to across all packages. Some are subsets of others:
// abstractClasses is part of classes, and staticOperations and invokers are parts of operations.
// The properties of classes and of datatypes share one counter.
struct Tally {
    int packages = 0, classes = 0, abstractClasses = 0, datatypes = 0, properties = 0, operations = 0,
        staticOperations = 0, invokers = 0, arguments = 0, enumerations = 0, literals = 0;
};

// Counts the package itself, descends into its sub-packages, and then sorts its types by kind. The
// same Tally is passed by reference through the recursion, so the caller must hand in a fresh one
// to get the totals of one tree.
void tally(const meta::Package& package, Tally& t) {
    ++t.packages;
    for (const meta::Package& sub : package->getSubPackages()) tally(sub, t);
    for (const meta::Type& type : package->getTypes()) {
        // The cast yields an empty handle when the type is of another kind, so the chain falls
        // through to the next test. A type that is none of the three kinds is left uncounted.
        if (meta::Class c = meta::Class::cast(type)) {
            ++t.classes;
            // The boolean adds 0 or 1, as do the two flags counted for operations below.
            t.abstractClasses += c->isAbstract();
            // Own properties are counted, not inherited ones. A property declared on a base class
            // is therefore counted once and not again for each subclass.
            t.properties += static_cast<int>(c->getOwnProperties().size());
            for (const meta::Operation& o : c->getOperations()) {
                ++t.operations;
                t.staticOperations += o->isStatic();
                t.invokers += o->getInvoker() != nullptr;
                t.arguments += static_cast<int>(o->getArguments().size());
            }
        } else if (meta::DataType d = meta::DataType::cast(type)) {
            ++t.datatypes;
            t.properties += static_cast<int>(d->getOwnProperties().size());
        } else if (meta::Enum e = meta::Enum::cast(type)) {
            ++t.enumerations;
            t.literals += static_cast<int>(e->getLiterals().size());
        }
    }
}

TEST(SchemaRegistration, registry_holds_the_whole_meta_model_of_the_dictionary) {
    Tally t;
    // Starting at the root includes the root package itself in the package count.
    tally(schema().pkg_root, t);
    // The counts the schema table is pinned to (kept once, by the table check).
    EXPECT_EQ(t.packages, schema_pins::kPackages);
    EXPECT_EQ(t.classes, schema_pins::kClasses);
    EXPECT_EQ(t.abstractClasses, schema_pins::kAbstractClasses);
    EXPECT_EQ(t.datatypes, schema_pins::kDatatypes);
    EXPECT_EQ(t.properties, schema_pins::kProperties);
    EXPECT_EQ(t.operations, schema_pins::kOperations);
    EXPECT_EQ(t.arguments, schema_pins::kArguments);
    EXPECT_EQ(t.enumerations, schema_pins::kEnumerations);
    EXPECT_EQ(t.literals, schema_pins::kLiterals);
    // Exactly the non-static operations are reachable through an invoker.
    EXPECT_EQ(t.staticOperations, schema_pins::kStaticOperations);
    // The expected number is derived from two other pins, so adding a static operation means
    // raising both of those and leaves this difference unchanged. With 10 operations of which 3
    // are static, it would be 7.
    EXPECT_EQ(t.invokers, schema_pins::kOperations - schema_pins::kStaticOperations);
}

// The root package has an empty name, so it has to be recognized by its identifier or its URI.
TEST(SchemaRegistration, root_package_is_registered_under_its_identifier_and_uri) {
    const meta::Package& root = schema().pkg_root;
    EXPECT_TRUE(meta::MetaRegistry::getInstance().isRootPackage(root));
    EXPECT_EQ(identifierOf(root), "f8bffd8f-8bf7-303c-a05a-9aad1c945baa");
    EXPECT_EQ(root->getName(), u"");
    EXPECT_EQ(root->getUri(), u"http://schema.velmark.invalid/qe0/velmark_data/R2021b");
    EXPECT_EQ(schema().pkg_velmark->getUri(), u"http://schema.velmark.invalid/qe0/velmark_data/R2021b/velmark");
    // A sub-package's URI is the root's URI, a slash and the package's full dotted name. That is
    // why this one ends in "velmark.data" and not in "velmark/data".
    EXPECT_EQ(schema().pkg_data->getUri(), u"http://schema.velmark.invalid/qe0/velmark_data/R2021b/velmark.data");
    EXPECT_EQ(schema().pkg_data->getParentPackage(), schema().pkg_velmark);
    EXPECT_EQ(schema().pkg_velmark->getParentPackage(), root);
    // The version is the last segment of the root's URI. parseUri also returns the family, which
    // is unpacked here but not compared.
    const auto [version, family] = meta::MetaRegistry::parseUri(root->getUri());
    EXPECT_EQ(version, u"R2021b");
}

TEST(SchemaRegistration, container_is_known_by_identifier_position_and_both_names) {
    const meta::Class container = velmark::data::Container::metaClass();
    // The handle obtained through the C++ class must be the same one that the schema table holds
    // at the pinned position. Inserting an object before Container shifts that position and needs
    // a new pin.
    EXPECT_EQ(container, schema().at(schema_pins::kPositionOfContainer));
    EXPECT_EQ(identifierOf(container), "4a75a451-ee0f-3ed8-ae61-2941142ba960");
    EXPECT_EQ(container->getQualifiedName(), "velmark.data.Container");
    EXPECT_EQ(container->getNativeName(), "velmark::data::Container");
    const meta::MetaRegistry& registry = meta::MetaRegistry::getInstance();
    // The dotted model name and the C++ name are both lookup keys, and they must lead to the same
    // class object.
    EXPECT_EQ(registry.getType("velmark.data.Container"), container);
    EXPECT_EQ(registry.getType("velmark::data::Container"), container);
}

// Positions are part of what is tested, so a change in the order of creation fails here even if
// every object is still registered.
TEST(SchemaRegistration, handle_table_follows_the_creation_order) {
    struct Case {
        std::size_t position;
        std::u16string name;
    };
    // The packages come first; a class is followed at once by its first property.
    std::vector<Case> cases = {
        {0, u""}, {1, u"velmark"}, {2, u"data"}, {schema_pins::kPositionOfContainer + 1, u"context"}};
    // The pinned positions are appended to the four fixed cases, so that one loop checks both
    // groups.
    for (const schema_pins::Position& pinned : schema_pins::kPositions) cases.push_back({pinned.position, pinned.name});
    for (const Case& c : cases) {
        // ASSERT ends the test on an empty handle, because the next line dereferences it.
        ASSERT_TRUE(schema().at(c.position)) << c.position;
        EXPECT_EQ(schema().at(c.position)->getName(), c.name) << c.position;
    }
    EXPECT_EQ(MetaPackageVelmark_data::kHandleCount, std::size_t{schema_pins::kHandleTableSize});
    // The table is indexed from zero, so its size is the first position past the end. Asking for
    // it must give an empty handle, while the loop below demands a filled one at each smaller
    // position.
    EXPECT_FALSE(schema().at(schema_pins::kHandleTableSize));
    for (std::size_t i = 0; i < MetaPackageVelmark_data::kHandleCount; ++i) EXPECT_TRUE(schema().at(i)) << i;
}

TEST(SchemaRegistration, identifiers_are_the_published_ones) {
    struct Case {
        // One pointer type can address handles of classes, properties, operations, arguments,
        // enumerations and literals, because each of these handle types converts to meta::Object.
        // The pointers refer to members of the schema object and do not own them.
        const meta::Object* object;
        const char* identifier;
    };
    const MetaPackageVelmark_data& s = schema();
    const std::vector<Case> cases = {
        {&s.cls_CoderDataEntry, "6cadcfa2-4f2e-37a6-a15e-ae556828ecc5"},
        {&s.dt_DisplayNameInfo, "d2ff8ea5-f9a9-3823-959e-fbc1e69c22ef"},
        {&s.prop_Container_ID, "7d7c64d5-417f-3205-a1eb-b4261894ebd3"},
        {&s.prop_CoderDataNamedEntry_Name, "d0f46581-40b0-37d8-8334-fa4812fc9151"},
        {&s.op_CoderDataEntry_getSection, "9410f3d2-5bc3-3ba3-bcaf-83c9077283af"},
        {&s.op_api_getDictionary, "9935ccb6-1ada-368a-8df3-0cb93f1231eb"},
        {&s.arg_AbstractDefinitions_create_CoderDataType, "6803a72a-b338-3005-956f-275f7e48c5a2"},
        {&s.enum_StatusEnum, "61ae3e06-b664-3fd2-8874-ae5a73049032"},
        {&s.lit_StatusEnum_Ready, "486a2fb0-7050-3ef5-8faf-601e4ca9669f"}};
    for (const Case& c : cases) EXPECT_EQ(identifierOf(*c.object), c.identifier) << c.identifier;
}

// Index 0 marks a property that takes no storage slot. Of the 41 own properties ten have an index,
// which leaves 31 without one.
TEST(SchemaRegistration, storage_class_has_forty_one_own_properties_ten_of_them_stored) {
    const meta::Class sc = velmark::data::StorageClass::metaClass();
    const std::vector<meta::Property>& own = sc->getOwnProperties();
    EXPECT_EQ(own.size(), 41u);
    std::vector<std::uint32_t> indices;
    for (const meta::Property& p : own)
        if (p->getIndex() != 0) indices.push_back(p->getIndex());
    // The vectors are compared in order, so the stored properties must also be declared by rising
    // index without gaps. Own slots start at 6 here, and the last of them, 15, must match the
    // highest stored index checked below.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(sc->getHighestStoredIndex(), 15u);
}

TEST(SchemaRegistration, properties_carry_their_flags_defaults_opposites_and_keys) {
    const MetaPackageVelmark_data& s = schema();
    EXPECT_EQ(s.prop_Container_context->getDefaultValue(), std::optional<std::u16string>(u"none"));
    // A default of empty text differs from having no default: here the optional holds "", while on
    // the next line it holds nothing.
    EXPECT_EQ(s.prop_Container_ID->getDefaultValue(), std::optional<std::u16string>(u""));
    EXPECT_FALSE(s.prop_AccessMethod_MemorySection->getDefaultValue().has_value());
    EXPECT_TRUE(s.prop_Container_context->isTransient());
    EXPECT_FALSE(s.prop_Container_CDefinitions->isTransient());
    EXPECT_TRUE(s.prop_Container_CDefinitions->isContainment());
    // An opposite has to be set on both ends. The pair of checks would catch a link that was
    // registered in one direction alone.
    EXPECT_EQ(s.prop_Container_CDefinitions->getOpposite(), s.prop_C_Definitions_owner);
    EXPECT_EQ(s.prop_C_Definitions_owner->getOpposite(), s.prop_Container_CDefinitions);
    // The entries are found by their package name, so the collection is keyed and does not promise
    // an order.
    EXPECT_EQ(s.prop_C_Definitions_packageChecksums->getQualifiedBy(), s.prop_PackageChecksum_PackageName);
    EXPECT_TRUE(s.prop_C_Definitions_packageChecksums->isKeyed());
    EXPECT_FALSE(s.prop_C_Definitions_packageChecksums->isOrdered());
    EXPECT_TRUE(s.prop_CoderDataNamedEntry_isFromShippingContainer->isDerived());
    EXPECT_TRUE(s.prop_CoderDataNamedEntry_isFromShippingContainer->isReadOnly());
    // A derived property is computed and not stored, which is why its index is 0.
    EXPECT_EQ(s.prop_CoderDataNamedEntry_isFromShippingContainer->getIndex(), 0u);
    // Ordered and not unique together describe a list that keeps its sequence and may hold the
    // same entry twice.
    EXPECT_TRUE(s.prop_Container_SoftwarePlatforms->isOrdered());
    EXPECT_FALSE(s.prop_Container_SoftwarePlatforms->isUnique());
    EXPECT_EQ(s.prop_Container_Status->getType(), s.enum_StatusEnum);
    EXPECT_EQ(s.prop_Container_context->getType(), s.prim_StdString);
    EXPECT_EQ(s.cls_StorageClass->getSuperclass(), s.cls_AbstractStorageClass);
    // The superclass comes from the framework and not from this schema, so the link has to resolve
    // across packages.
    EXPECT_EQ(s.cls_CoderDataEntry->getSuperclass(), ModelElement::metaClass());
    EXPECT_TRUE(s.cls_Container->isOzalHidden());
    EXPECT_TRUE(s.dt_DisplayNameInfo->isOzalHidden());
}

TEST(SchemaRegistration, operations_carry_their_flags_arguments_and_bounds) {
    const MetaPackageVelmark_data& s = schema();
    EXPECT_TRUE(s.op_AbstractDefinitions_isEmpty->isAbstract());
    EXPECT_FALSE(s.op_AbstractDefinitions_isEmpty->isStatic());
    EXPECT_TRUE(s.op_api_cut->isStatic());
    // A static operation has no invoker, so code that calls operations through the meta model must
    // expect null here.
    EXPECT_EQ(s.op_api_cut->getInvoker(), nullptr);
    // A lower bound of 0 with an unlimited upper bound describes a list argument that may be
    // empty.
    EXPECT_EQ(s.arg_api_cut_elementVec->getLower(), 0u);
    EXPECT_EQ(s.arg_api_cut_elementVec->getUpper(), meta::kUnlimited);
    EXPECT_TRUE(s.arg_api_cut_elementVec->isOrdered());
    EXPECT_EQ(s.op_api_getNonBuiltinPackageNames->getUpper(), meta::kUnlimited);
    EXPECT_EQ(s.op_api_loadBuiltin->hasResult(), false);
    EXPECT_EQ(s.op_feature_setFeature->getType(), meta::MetaRegistry::getInstance().getType("Integer"));
    const std::vector<meta::Argument>& args = s.op_AbstractDefinitions_create->getArguments();
    // The size is asserted first because the lines below index into the list. The argument order
    // matters as well: the type comes before the name.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0]->getName(), u"CoderDataType");
    EXPECT_EQ(args[1]->getName(), u"CoderDataName");
    EXPECT_TRUE(args[0]->isInput());
}

TEST(SchemaRegistration, enumerations_have_integer_underlying_type_and_three_serializers) {
    const MetaPackageVelmark_data& s = schema();
    EXPECT_EQ(s.enum_StatusEnum->getUnderlyingType(), meta::MetaRegistry::getInstance().getType("Integer"));
    // The list is compared in order, so the keys must come back as "", "ID", "PublicID" and not
    // merely be present.
    EXPECT_EQ(meta::PropertySerializerRegistry::getInstance().getFormatKeys(s.enum_StatusEnum),
              (std::vector<std::string>{"", "ID", "PublicID"}));
    // The values of this enumeration start at 1, so zero has no literal. Code must not assume that
    // the first literal of an enumeration is 0.
    EXPECT_EQ(s.lit_RTEWhenToCallRule_Implicit->getValue(), 1);
    // Two enumerations each have a literal called None, with the values 2 and 0. They are separate
    // objects, so a literal's name has meaning only together with its enumeration.
    EXPECT_EQ(s.lit_DataInitEnum_None->getValue(), 2);
    EXPECT_EQ(s.lit_AccessInterfaceEnum_None->getValue(), 0);
    EXPECT_EQ(s.lit_StatusEnum_Pasting->getParentEnum(), s.enum_StatusEnum);
}

TEST(SchemaRegistration, two_threads_asking_at_once_get_one_object) {
    std::atomic<const MetaPackageVelmark_data*> first{nullptr}, second{nullptr};
    std::thread a([&] { first = &MetaPackageVelmark_data::getInstance(); });
    std::thread b([&] { second = &MetaPackageVelmark_data::getInstance(); });
    // Both threads must have finished before the pointers are read; otherwise a load could still
    // see the initial null.
    a.join();
    b.join();
    EXPECT_EQ(first.load(), second.load());
    // The main thread must see the same object as well, which ties the two results to the one used
    // by the other tests.
    EXPECT_EQ(first.load(), &schema());
}

// Run in a child process: the second build replaces the registration that the
// process's own schema object relies on.
void buildTwiceAndCheckReplacement() {
    // This handle is taken before the second build, so that its state afterwards shows what
    // happened to the first registration.
    const meta::Package firstRoot = schema().pkg_root;
    // Constructing the object directly goes round getInstance() and runs the registration a second
    // time under the same identifiers.
    const MetaPackageVelmark_data second;
    meta::MetaRegistry& registry = meta::MetaRegistry::getInstance();
    int withRootIdentifier = 0;
    for (const meta::Package& p : registry.getRootPackages())
        withRootIdentifier += identifierOf(p) == "f8bffd8f-8bf7-303c-a05a-9aad1c945baa";
    // Four things must hold together: one root carries the identifier, that root is the new one,
    // the old handle has become empty, and the class name resolves to the new class. It follows
    // that handles kept from a replaced schema do not keep their objects alive and must be tested
    // before use.
    const bool replaced = withRootIdentifier == 1 && registry.isRootPackage(second.pkg_root) && !firstRoot &&
                          registry.getType("velmark.data.Container") == second.cls_Container;
    // The exit code is how the child reports its result to the parent. std::exit does not destroy
    // local objects, so the second schema is still intact when the process begins to shut down.
    std::exit(replaced ? 0 : 1);
}

TEST(SchemaRegistrationDeathTest, building_the_schema_again_replaces_the_earlier_registration) {
    // In this style the child starts the test program afresh and runs just this test, so it does
    // not inherit threads from earlier tests. The parent's own registry is left untouched by the
    // replacement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildTwiceAndCheckReplacement(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
