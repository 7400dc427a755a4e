// The meta registry: primitives, type names, root packages and their
// replacement, the freezer, roll-back of a build, and the serializer registry.

#include <gtest/gtest.h>

#include <thread>

#include "meta_fixture.hpp"
#include "qe0/meta/Serializers.hpp"

namespace meta_test {
namespace {

// Exercises the process-wide registries through builds that are committed, rolled back or
// destroyed. A test that needs a schema makes one with buildShop under a root identifier of its
// own, changes it inside a MetaBuild, whose transaction it commits or rolls back, and removes it
// with destroyShop so that its names and packages do not reach later tests. Handles are kept
// across destruction and read false once their object is gone, which is how removal and
// restoration are observed. Refusals are compared by message key through messageKeyOf.
TEST(MetaRegistryPrimitives, each_primitive_is_found_by_name_and_value_kind) {
    MetaRegistry& r = MetaRegistry::getInstance();
    struct Case {
        const char* name;
        ValueKind kind;
    };
    // Each row goes round in a circle: name to type, type to value kind, and kind back to the same
    // type object.
    const Case cases[] = {
        {"String", ValueKind::String16},   {"StdString", ValueKind::String8},       {"Boolean", ValueKind::Boolean},
        {"Integer", ValueKind::Int32},     {"UnlimitedNatural", ValueKind::UInt32}, {"UUID", ValueKind::Uuid},
        {"UInteger16", ValueKind::UInt16}, {"UInteger64", ValueKind::UInt64},
    };
    for (const Case& c : cases) {
        const PrimitiveType p = PrimitiveType::cast(r.getType(c.name));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->getName8(), c.name);
        EXPECT_EQ(p->getValueKind(), c.kind);
        EXPECT_EQ(r.getPrimitiveType(c.kind), p);
    }
    // Type names match exactly, so string does not find String, and the Element kind has no
    // primitive type.
    EXPECT_FALSE(r.getType("Float"));
    EXPECT_FALSE(r.getType("string"));
    EXPECT_FALSE(r.getPrimitiveType(ValueKind::Element));
}

TEST(MetaRegistryPrimitives, framework_types_are_known_by_qualified_and_native_name) {
    MetaRegistry& r = MetaRegistry::getInstance();
    EXPECT_EQ(r.getType("qe.zero.ModelElement"), r.getModelElementClass());
    EXPECT_EQ(r.getType("qe::zero::ModelElement"), r.getModelElementClass());
    EXPECT_EQ(r.getType("qe.zero.Model"), r.getModelClass());
    EXPECT_EQ(r.getType("qe.zero.meta.Class"), Class::metaClass());
    EXPECT_EQ(r.getType("qe::zero::meta::Enum"), Enum::metaClass());
    EXPECT_TRUE(r.getModelElementClass()->isAbstract());
    EXPECT_EQ(Model::metaClass(), r.getModelClass());
    EXPECT_EQ(ModelElement::metaClass(), r.getModelElementClass());
}

TEST(MetaRegistryPrimitives, concurrent_first_calls_see_one_registry) {
    MetaRegistry* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &MetaRegistry::getInstance(); });
    std::thread b([&] { seen[1] = &MetaRegistry::getInstance(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &MetaRegistry::getInstance());
}

TEST(MetaRegistryUri, parse_gives_last_segment_as_version_and_the_rest_as_family) {
    struct Case {
        std::u16string uri, version, family;
    };
    // The last slash divides the text. A slash at the very end is dropped first, so the R2018a row
    // gives the same family as the one above it. Without a slash the whole text is the family and
    // the version stays empty, while /v1 has a version but no family.
    const Case cases[] = {
        {u"http://host/qe0/velmark_data/R2021b", u"R2021b", u"http://host/qe0/velmark_data"},
        {u"http://host/qe0/velmark_data/R2018a/", u"R2018a", u"http://host/qe0/velmark_data"},
        {u"R2021b", u"", u"R2021b"},
        {u"", u"", u""},
        {u"/v1", u"v1", u""},
    };
    for (const Case& c : cases) {
        const auto [version, family] = MetaRegistry::parseUri(c.uri);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(family, c.family);
    }
}

TEST(MetaRegistryFreezer, registry_model_refuses_writes_unless_thawed_and_in_a_transaction) {
    MetaRegistry& r = MetaRegistry::getInstance();
    const Class modelElement = r.getModelElementClass();
    EXPECT_TRUE(r.getModel()->isFrozen());
    // The frozen state is checked when a transaction begins, so a write does not get as far as the
    // object.
    EXPECT_EQ(messageKeyOf([&] { r.getModel()->beginTransaction(true); }), "ModelIsFrozen");
    {
        // A scope guard: the model is thawed while thawer lives and frozen again at the closing
        // brace. Thawing alone does not permit a write, which still needs a transaction and is
        // otherwise refused with NoTransaction.
        Model::Thawer thawer = r.getFreezer().thaw();
        EXPECT_FALSE(r.getModel()->isFrozen());
        EXPECT_EQ(messageKeyOf([&] { modelElement->setIsOzalHidden(true); }), "NoTransaction");
    }
    EXPECT_TRUE(r.getModel()->isFrozen());
    EXPECT_FALSE(modelElement->isOzalHidden());
}

TEST(MetaRegistryBuild, uncommitted_build_leaves_nothing_behind) {
    const char* rootId = "0c1d2e3f-4a5b-3c6d-8e7f-000000000002";
    MetaRegistry& r = MetaRegistry::getInstance();
    // Held outside the build so that they outlive it; the checks after it read them to see that
    // the objects are gone.
    Class widget;
    Package root;
    {
        MetaBuild b;
        root = Package::create(r.getModel(), uuidOf(rootId));
        widget = b.mp.createClass(u"Widget", "test.failed.Widget", false, "");
        widget->setOwningPackage(root);
        r.registerTypeNames(widget, "test::failed::Widget", "test.failed.Widget", "");
        EXPECT_TRUE(widget);
        EXPECT_EQ(r.getType("test.failed.Widget"), widget);
    }  // destroyed without commit
    // The roll-back has to clear three places: the handles, the model's identifier lookup and both
    // type names.
    EXPECT_FALSE(widget);
    EXPECT_FALSE(root);
    EXPECT_FALSE(r.getModel()->findElement(uuidOf(rootId)));
    EXPECT_FALSE(r.getType("test.failed.Widget"));
    EXPECT_FALSE(r.getType("test::failed::Widget"));
}

TEST(MetaRegistryBuild, name_taken_by_a_rolled_back_type_falls_back_to_the_earlier_one) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-00000000000a", u"shadow");
    MetaRegistry& r = MetaRegistry::getInstance();
    {
        MetaBuild b;
        const Class usurper = b.mp.createClass(u"Book", "test.shadow.Book", false, "");
        // Takes both names over from the shop's own Book without removing it, so the registry has
        // to remember the earlier holder to fall back on.
        r.registerTypeNames(usurper, "test::Book", "test.shadow.Book", "");
        EXPECT_EQ(r.getType("test.shadow.Book"), usurper);
    }
    EXPECT_EQ(r.getType("test.shadow.Book"), s.book);
    EXPECT_EQ(r.getType("test::Book"), s.book);
    destroyShop(s.root);
}

TEST(MetaRegistryBuild, rebuild_under_the_same_identifier_replaces_the_registration) {
    const char* rootId = "0c1d2e3f-4a5b-3c6d-8e7f-000000000003";
    MetaRegistry& r = MetaRegistry::getInstance();
    const Shop first = buildShop(rootId, u"again");
    ASSERT_TRUE(r.isRootPackage(first.root));

    // As a schema rebuild does: find the earlier registration, take it out, destroy it.
    const Package earlier = Package::fromElement(r.getModel()->findElement(uuidOf(rootId)));
    ASSERT_EQ(earlier, first.root);
    destroyShop(earlier);
    EXPECT_FALSE(first.root);
    EXPECT_FALSE(first.book);
    EXPECT_FALSE(first.pages);
    EXPECT_FALSE(first.green);
    EXPECT_FALSE(r.getType("test.again.Book"));

    const Shop second = buildShop(rootId, u"again");
    // Counted instead of searched, so that an entry left over from the first build would show as a
    // count of 2 or as a package unequal to second.root.
    int withId = 0;
    for (const Package& p : r.getRootPackages())
        if (p->identifier() == uuidOf(rootId)) {
            ++withId;
            EXPECT_EQ(p, second.root);
        }
    EXPECT_EQ(withId, 1);
    EXPECT_EQ(r.getType("test.again.Book"), second.book);
    // The native name has no schema segment, so shops with different names share test::Book; it
    // has to lead to the newest one.
    EXPECT_EQ(r.getType("test::Book"), second.book);
    EXPECT_EQ(r.getModel()->findElement(uuidOf(rootId)).impl(), second.root.impl());
    destroyShop(second.root);
}

TEST(MetaRegistryBuild, registering_a_package_twice_keeps_one_entry) {
    MetaRegistry& r = MetaRegistry::getInstance();
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000004", u"twice");
    // buildShop has registered this root already, so this is the second registration.
    r.registerRootPackage(s.root);
    int count = 0;
    for (const Package& p : r.getRootPackages()) count += p == s.root;
    EXPECT_EQ(count, 1);
    r.unregisterRootPackage(s.root);
    EXPECT_FALSE(r.isRootPackage(s.root));
    r.unregisterRootPackage(s.root);  // not registered: nothing
    destroyShop(s.root);
}

TEST(MetaRegistryBuild, rollback_restores_changed_attributes_and_links) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000005", u"undo");
    {
        MetaBuild b;
        // One change of each sort: flags, an owner, an index, an optional text, a literal's
        // enumeration and a superclass. Moving an owner or a superclass also alters name lookup
        // and order on the types concerned, which the roll-back has to restore as well.
        s.book->setIsAbstract(true);
        s.pages->setIsReadOnly(true);
        s.pages->setOwningType(s.shelf);
        s.pages->setPropertyIndex(9);
        s.color->setDefaultValue(std::nullopt);
        s.green->setParentEnum(s.ruleEnum);
        s.book->setSuperclass(MetaRegistry::getInstance().getModelElementClass());
        b.transaction.rollBack();
    }
    EXPECT_FALSE(s.book->isAbstract());
    EXPECT_FALSE(s.pages->isReadOnly());
    EXPECT_EQ(s.pages->getOwningType(), s.book);
    EXPECT_EQ(s.book->getProperty(u"Pages"), s.pages);
    // Shelf held Pages during the build; a roll-back that reset just the property's owner would
    // leave it findable here.
    EXPECT_FALSE(s.shelf->getProperty(u"Pages").impl());
    EXPECT_EQ(s.pages->getIndex(), 3u);
    EXPECT_EQ(s.color->getDefaultValue(), std::optional<std::u16string>(u"Green"));
    // Green returns to its middle place and is not appended after Blue.
    EXPECT_EQ(s.colorEnum->getLiterals(), (std::vector<EnumLiteral>{s.red, s.green, s.blue}));
    EXPECT_FALSE(s.ruleEnum->getLiteral(u"Green").impl());
    EXPECT_EQ(s.book->getSuperclass(), s.item);
    destroyShop(s.root);
}

TEST(MetaRegistryBuild, destroying_a_property_takes_it_out_of_its_class_until_rolled_back) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000006", u"drop");
    {
        MetaBuild b;
        // Destruction takes effect at once within the transaction: the handle reads false and the
        // class forgets the property, while the remaining two keep their order.
        s.pages.toElement()->destroy();
        EXPECT_FALSE(s.pages);
        EXPECT_FALSE(s.book->getProperty(u"Pages").impl());
        EXPECT_EQ(s.book->getOwnProperties(), (std::vector<Property>{s.bookShelf, s.color}));
        b.transaction.rollBack();
    }
    // The handle taken before the destruction is valid again, so the roll-back revives the same
    // object and puts it back in first place.
    EXPECT_TRUE(s.pages);
    EXPECT_EQ(s.book->getProperty(u"Pages"), s.pages);
    EXPECT_EQ(s.book->getOwnProperties(), (std::vector<Property>{s.pages, s.bookShelf, s.color}));
    destroyShop(s.root);
}

TEST(MetaRegistryBuild, broken_links_are_refused_and_change_nothing) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000007", u"refuse");
    MetaBuild b;
    EXPECT_EQ(messageKeyOf([&] { s.item->setSuperclass(s.book); }), "CircularInheritance");
    EXPECT_EQ(messageKeyOf([&] { s.book->setSuperclass(s.book); }), "CircularInheritance");
    EXPECT_EQ(s.item->getSuperclass(), MetaRegistry::getInstance().getModelElementClass());

    const Property twin = b.mp.createProperty(u"Pages", VALUE_SINGLE, false, "");
    EXPECT_EQ(messageKeyOf([&] { twin->setOwningType(s.book); }), "DuplicateMemberName");
    // A refused link has to leave both ends alone: the twin without an owner, and Book still
    // answering with its first Pages.
    EXPECT_FALSE(twin->getOwningType());
    EXPECT_EQ(s.book->getProperty(u"Pages"), s.pages);

    EXPECT_EQ(messageKeyOf([&] { s.root->setParentPackage(s.shop); }), "CircularContainment");
    EXPECT_FALSE(s.root->getParentPackage());
    // Ends the open build before the schema is destroyed, and takes the unowned twin with it.
    b.transaction.rollBack();
    destroyShop(s.root);
}

TEST(MetaRegistryBuild, identifier_text_must_be_8_4_4_4_12_hex) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Both letter cases pass. The refused rows lack dashes, add braces, end in 11 digits instead
    // of 12, hold the letter g, or have a plus sign where a dash belongs.
    const Case cases[] = {
        {"6cadcfa2-4f2e-37a6-a15e-ae556828ecc5", true},  {"6CADCFA2-4F2E-37A6-A15E-AE556828ECC5", true},
        {"6cadcfa24f2e37a6a15eae556828ecc5", false},     {"{6cadcfa2-4f2e-37a6-a15e-ae556828ecc5}", false},
        {"6cadcfa2-4f2e-37a6-a15e-ae556828ecc", false},  {"6cadcfa2-4f2e-37a6-a15e-ae556828ecg5", false},
        {"6cadcfa2+4f2e-37a6-a15e-ae556828ecc5", false},
    };
    for (const Case& c : cases) {
        const std::string key = messageKeyOf([&] { AbstractMetaPackage::parseIdentifier(c.text); });
        EXPECT_EQ(key, c.valid ? "" : "InvalidIdentifier") << c.text;
    }
    EXPECT_TRUE(AbstractMetaPackage::parseIdentifier("").is_nil());
    EXPECT_EQ(AbstractMetaPackage::parseIdentifier("6cadcfa2-4f2e-37a6-a15e-ae556828ecc5"),
              uuidOf("6cadcfa2-4f2e-37a6-a15e-ae556828ecc5"));
}

TEST(MetaRegistryBuild, created_meta_objects_carry_the_given_identifier) {
    MetaBuild b;
    const Class c = b.mp.createClass(u"Tagged", "test.ids.Tagged", false, "4a75a451-ee0f-3ed8-ae61-2941142ba960");
    const Operation o = b.mp.createOperation(u"op", uuidOf("9410f3d2-5bc3-3ba3-bcaf-83c9077283af"));
    const Operation fresh = b.mp.createOperation(u"op2", {});
    EXPECT_EQ(c->identifier(), uuidOf("4a75a451-ee0f-3ed8-ae61-2941142ba960"));
    EXPECT_EQ(o->identifier(), uuidOf("9410f3d2-5bc3-3ba3-bcaf-83c9077283af"));
    EXPECT_FALSE(fresh->identifier().is_nil());
    EXPECT_EQ(b.registry.getModel()->findElement(c->identifier()).impl(), c.impl());
    b.transaction.rollBack();
}

// ---- factories ----

struct FactoryCall {
    const ModelElement::Impl* owner = nullptr;
    const Property::Impl* property = nullptr;
    int calls = 0;
};
// Factories are registered as plain function pointers and cannot carry state, so the record is
// global. One test uses it, which lets that test expect absolute counts.
FactoryCall g_collectionCall;

AbstractOwnedCollection* recordingCollectionFactory(const ModelElement& owner, const Property& property) {
    g_collectionCall.owner = owner.impl();
    g_collectionCall.property = property.impl();
    ++g_collectionCall.calls;
    return nullptr;
}

// The least a Builder needs to be instantiated; the test asks it just for its model, so the empty
// meta-class and element are not used.
class PlainBuilder : public ModelElement::Builder {
public:
    explicit PlainBuilder(const Model& model) : Builder(model, 1) {}
    meta::Class getMetaClass() const override { return {}; }

protected:
    ModelElement doCreate(bool, const boost::uuids::uuid&) override { return {}; }
};

std::unique_ptr<ModelElement::Builder> plainBuilderFactory(const Model& model) {
    return std::make_unique<PlainBuilder>(model);
}

TEST(MetaRegistryFactories, registered_factories_make_builders_and_collections) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000008", u"factories");
    MetaRegistry& r = MetaRegistry::getInstance();
    {
        MetaBuild b;
        r.registerType(s.book, &recordingCollectionFactory, &plainBuilderFactory);
        // Item gets a factory too, so that its null builder below can be due just to its being
        // abstract.
        r.registerType(s.item, &recordingCollectionFactory, &plainBuilderFactory);
        b.transaction.commit();
    }
    const Model model = Model::create();
    const std::unique_ptr<ModelElement::Builder> builder = s.book->instantiateBuilder(model);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->getModel(), model);
    EXPECT_EQ(s.item->instantiateBuilder(model), nullptr) << "abstract classes have no builder";
    EXPECT_EQ(s.shelf->instantiateBuilder(model), nullptr) << "no factory registered";

    // Null comes back both from the recording factory and when there is no factory, so the result
    // alone proves nothing. The call count tells the two apart: it rises to 1 for Book and stays
    // there for Shelf.
    EXPECT_EQ(s.book->createCollection(s.shelf.toElement(), s.books), nullptr);
    EXPECT_EQ(g_collectionCall.calls, 1);
    EXPECT_EQ(g_collectionCall.owner, s.shelf.impl());
    EXPECT_EQ(g_collectionCall.property, s.books.impl());
    EXPECT_EQ(s.shelf->createCollection(s.shelf.toElement(), s.books), nullptr);
    EXPECT_EQ(g_collectionCall.calls, 1) << "a type without factory makes no collection";
    destroyShop(s.root);
}

// ---- property serializers ----

enum class Color { Red, Green, Blue };

int g_destroyedSerializers = 0;

class CountingSerializer : public EnumPropertySerializerAsName<Color> {
public:
    using EnumPropertySerializerAsName::EnumPropertySerializerAsName;
    ~CountingSerializer() override { ++g_destroyedSerializers; }
};

// Carries one recognisable result, the default of 7, by which the test sees that
// createDefaultValue was called.
class NullDatatypeSerializer : public DatatypeSerializer {
public:
    Value getPropertyValue(const Value&, const Property&) const override { return {}; }
    Value setPropertyValue(const Value& v, const Property&, const Value&) const override { return v; }
    Value createEmptyOptionalValue() const override { return {}; }
    Value createDefaultValue() const override { return Value::createPrimitiveValue(std::int32_t(7)); }
    Value combineAsUnmanagedSequenceValue(const Type&, const std::vector<Value>&) const override { return {}; }
    Value combineAsUnmanagedSetValue(const Type&, const std::vector<Value>&) const override { return {}; }
};

TEST(PropertySerializers, registry_keeps_one_serializer_per_type_and_key) {
    const Shop s = buildShop("0c1d2e3f-4a5b-3c6d-8e7f-000000000009", u"serializers");
    PropertySerializerRegistry& r = PropertySerializerRegistry::getInstance();
    // Ownership passes to the registry with the unique_ptr. This serializer counts its
    // destruction; the later one under the same key does not.
    r.registerPropertySerializer(s.colorEnum, std::make_unique<CountingSerializer>(s.colorEnum), "");
    r.registerPropertySerializer(s.colorEnum, std::make_unique<EnumPropertySerializerAsValue<Color>>(s.colorEnum),
                                 "ID");
    r.registerPropertySerializer(s.colorEnum, std::make_unique<EnumPropertySerializerAsPublicId<Color>>(s.colorEnum),
                                 "PublicID");
    EXPECT_EQ(r.getFormatKeys(s.colorEnum), (std::vector<std::string>{"", "ID", "PublicID"}));
    ASSERT_NE(r.getPropertySerializer(s.colorEnum, "ID"), nullptr);
    // Green has the value 1, and this serializer writes the value and not the name.
    EXPECT_EQ(r.getPropertySerializer(s.colorEnum, "ID")->toString(Value::createEnumValue(s.green)), u"1");
    EXPECT_EQ(r.getPropertySerializer(s.colorEnum, "")->getType(), s.colorEnum);
    EXPECT_EQ(r.getPropertySerializer(s.colorEnum, "Other"), nullptr);
    EXPECT_EQ(r.getPropertySerializer(s.ruleEnum, ""), nullptr);

    const int before = g_destroyedSerializers;
    r.registerPropertySerializer(s.colorEnum, std::make_unique<EnumPropertySerializerAsName<Color>>(s.colorEnum), "");
    EXPECT_EQ(g_destroyedSerializers, before + 1) << "a replaced serializer is released";
    EXPECT_EQ(r.getFormatKeys(s.colorEnum), (std::vector<std::string>{"", "ID", "PublicID"}));

    r.registerDatatypeSerializer(s.size, std::make_unique<NullDatatypeSerializer>());
    const DatatypeSerializer* d = r.getDatatypeSerializer(s.size);
    ASSERT_NE(d, nullptr);
    // An absent value becomes the default, here 7. In the other direction an empty value becomes
    // nullopt and a present one passes unchanged.
    EXPECT_EQ(d->fromOptionalValue(Value()).getValue<std::int32_t>(), 7);
    EXPECT_EQ(d->toOptionalValue(Value()), std::nullopt);
    EXPECT_EQ(d->toOptionalValue(Value::createPrimitiveValue(true)), Value::createPrimitiveValue(true));

    // Destroying the types also ends the serializers kept for them, so d must not be used from
    // here on. The lookups below pass handles of destroyed types and have to answer null.
    destroyShop(s.root);
    EXPECT_EQ(r.getPropertySerializer(s.colorEnum, ""), nullptr) << "serializers of a destroyed type are gone";
    EXPECT_EQ(r.getDatatypeSerializer(s.size), nullptr);
}

}  // namespace
}  // namespace meta_test
