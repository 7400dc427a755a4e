// Meta-objects of a hand-built schema: names, kinds, conformance, property
// lookup, stored indices, flags and links.

#include <gtest/gtest.h>

#include "meta_fixture.hpp"

namespace meta_test {
namespace {

// Compares names, kinds, links, order and indices of one hand-built schema with fixed
// expectations. The handles in s come from the ShopSuite base, which takes this class as its
// parameter; the two constants below belong to this suite. The tests read the schema and change
// nothing in it, so they do not depend on the order in which they run. A lookup that finds nothing
// gives an empty handle, which is tested by its truth value or through impl().
class MetaModel : public ShopSuite<MetaModel> {
public:
    // Lookups in the registry's model go by identifier, and other suites put schemas into the same
    // model, so each schema needs a root identifier of its own.
    static constexpr const char* kRootId = "0c1d2e3f-4a5b-3c6d-8e7f-000000000001";
    static constexpr const char16_t* kName = u"model";
};

TEST_F(MetaModel, qualified_names_join_package_path_and_name) {
    struct Case {
        std::string actual;
        std::string expected;
    };
    // The root package adds no segment, so the shop reads test.model without a leading dot. Green
    // hangs below its enumeration and describe below Item, the class that declares it, though Book
    // inherits it. The native name test::Book does not follow this path.
    const Case cases[] = {
        {s.root->getQualifiedName(), ""},
        {s.shop->getQualifiedName(), "test.model"},
        {s.book->getQualifiedName(), "test.model.Book"},
        {s.colorEnum->getQualifiedName(), "test.model.Color"},
        {s.green->getQualifiedName(), "test.model.Color.Green"},
        {s.pages->getQualifiedName(), "test.model.Book.Pages"},
        {s.width->getQualifiedName(), "test.model.Size.Width"},
        {s.describe->getQualifiedName(), "test.model.Item.describe"},
        {s.book->getNativeName(), "test::Book"},
        {MetaRegistry::getInstance().getModelElementClass()->getQualifiedName(), "qe.zero.ModelElement"},
        {Class::metaClass()->getQualifiedName(), "qe.zero.meta.Class"},
        {Property::metaClass()->getQualifiedName(), "qe.zero.meta.Property"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
    EXPECT_EQ(s.pages->getQualifiedName16(), u"test.model.Book.Pages");
}

TEST_F(MetaModel, kind_tests_and_cast_follow_the_meta_object_kind) {
    EXPECT_TRUE(s.book->isClass());
    EXPECT_TRUE(s.colorEnum->isEnumeration());
    EXPECT_TRUE(s.size->isDataType());
    EXPECT_TRUE(MetaRegistry::getInstance().getType("String")->isPrimitive());

    // cast narrows a type handle and gives an empty one when the kind differs. Size has properties
    // like a class but is a StructuredType, so Class::cast has to refuse it. fromElement does the
    // same for an untyped element, and an empty element comes back as an empty handle.
    EXPECT_TRUE(Class::cast(s.book));
    EXPECT_FALSE(Class::cast(s.colorEnum));
    EXPECT_FALSE(Enum::cast(s.book));
    EXPECT_TRUE(StructuredType::cast(s.size));
    EXPECT_FALSE(Class::cast(s.size));
    EXPECT_TRUE(Property::fromElement(s.pages.toElement()));
    EXPECT_FALSE(Operation::fromElement(s.pages.toElement()));
    EXPECT_FALSE(Class::fromElement(ModelElement()));
}

TEST_F(MetaModel, meta_objects_answer_their_framework_meta_class) {
    EXPECT_EQ(s.book->getMetaClass(), Class::metaClass());
    EXPECT_EQ(s.pages->getMetaClass(), Property::metaClass());
    EXPECT_EQ(s.shop->getMetaClass(), Package::metaClass());
    EXPECT_EQ(s.green->getMetaClass(), EnumLiteral::metaClass());
    EXPECT_EQ(s.describePrefix->getMetaClass(), Argument::metaClass());
    // The meta-class of a meta-class is the meta-class of classes.
    EXPECT_EQ(Class::metaClass()->getMetaClass(), Class::metaClass());
    EXPECT_TRUE(Property::metaClass()->conformsTo(TypedElement::metaClass()));
    EXPECT_TRUE(Class::metaClass()->conformsTo(MetaRegistry::getInstance().getModelElementClass()));
}

TEST_F(MetaModel, conformance_is_the_class_or_a_subclass) {
    const Class modelElement = MetaRegistry::getInstance().getModelElementClass();
    struct Case {
        Class cls;
        Type target;
        bool conforms;
    };
    // Conformance goes upward and not sideways: Book conforms to Item but Item not to Book, and
    // Book does not conform to Shelf though both inherit from Item. An empty target gives false
    // instead of an error.
    const Case cases[] = {
        {s.book, s.book, true},   {s.book, s.item, true},   {s.book, modelElement, true}, {s.item, s.book, false},
        {s.book, s.shelf, false}, {s.label, s.item, false}, {s.book, s.colorEnum, false}, {s.book, Type(), false},
    };
    // The failure text tests the target before reading its name, because the last row has an empty
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(c.cls->conformsTo(c.target), c.conforms)
            << c.cls->getName8() << " to " << (c.target ? c.target->getName8() : "empty");
    EXPECT_TRUE(s.colorEnum->conformsTo(s.colorEnum));
    EXPECT_FALSE(s.colorEnum->conformsTo(s.ruleEnum));
}

TEST_F(MetaModel, property_lookup_finds_own_then_inherited_by_exact_name) {
    // Name and Price are declared on Item and found through Book and Shelf. Matching is
    // case-sensitive, so name finds nothing, and the search climbs but does not descend: Item
    // knows nothing of Pages.
    EXPECT_EQ(s.book->getProperty(u"Pages"), s.pages);
    EXPECT_EQ(s.book->getProperty(u"Name"), s.name);
    EXPECT_EQ(s.shelf->getProperty(u"Price"), s.price);
    EXPECT_FALSE(s.book->getProperty(u"name").impl());
    EXPECT_FALSE(s.book->getProperty(u"Books").impl());
    EXPECT_FALSE(s.item->getProperty(u"Pages").impl());
    EXPECT_EQ(s.size->getProperty(u"Height"), s.height);
}

TEST_F(MetaModel, own_properties_keep_declaration_order_and_a_name_order) {
    const std::vector<Property> declared{s.pages, s.bookShelf, s.color};
    EXPECT_EQ(s.book->getOwnProperties(), declared);
    // The map by name is ordered by UTF-16 code unit, capitals before small letters, so shelf
    // comes last here though it was declared between Pages and Color.
    std::vector<std::u16string> byName;
    for (const auto& [n, p] : s.book->getOwnPropertiesByName()) byName.push_back(n);
    EXPECT_EQ(byName, (std::vector<std::u16string>{u"Color", u"Pages", u"shelf"}));
    const std::vector<Property> all{s.name, s.price, s.isOnSale, s.pages, s.bookShelf, s.color};
    EXPECT_EQ(s.book->getAllProperties(), all);
}

TEST_F(MetaModel, stored_indices_count_the_superclass_chain_first) {
    // Stored properties are numbered from 1 along the superclass chain. Item takes 1 and 2 for
    // Name and Price; the derived isOnSale occupies no slot and reads 0; Book goes on with Pages
    // at 3 and ends at 5 after its three properties.
    EXPECT_EQ(s.name->getIndex(), 1u);
    EXPECT_EQ(s.price->getIndex(), 2u);
    EXPECT_EQ(s.isOnSale->getIndex(), 0u);
    EXPECT_EQ(s.pages->getIndex(), 3u);
    EXPECT_EQ(s.book->getHighestStoredIndex(), 5u);
    EXPECT_EQ(s.shelf->getHighestStoredIndex(), 4u);
    EXPECT_EQ(s.item->getHighestStoredIndex(), 2u);
}

TEST_F(MetaModel, property_flags_and_bounds_follow_the_setters) {
    EXPECT_TRUE(s.isOnSale->isDerived());
    EXPECT_TRUE(s.isOnSale->isReadOnly());
    EXPECT_TRUE(s.isOnSale->isTransient());
    EXPECT_FALSE(s.name->isDerived() || s.name->isReadOnly() || s.name->isTransient());

    EXPECT_FALSE(s.name->isMany());
    EXPECT_EQ(s.name->getUpper(), 1u);
    EXPECT_TRUE(s.books->isMany());
    EXPECT_EQ(s.books->getUpper(), kUnlimited);
    EXPECT_TRUE(s.books->isOrdered());
    EXPECT_TRUE(s.books->isUnique());
    EXPECT_FALSE(s.books->isKeyed());
    EXPECT_TRUE(s.labels->isMany());
    EXPECT_TRUE(s.labels->isKeyed());
    EXPECT_TRUE(s.labels->isContainment());
    EXPECT_FALSE(s.books->isContainment());
    EXPECT_EQ(s.labels->getQualifiedBy(), s.labelKey);
    EXPECT_TRUE(s.labels->isQualificationUnique());

    EXPECT_EQ(s.bookShelf->getOpposite(), s.books);
    EXPECT_EQ(s.books->getOpposite(), s.bookShelf);
    EXPECT_EQ(s.pages->getOwningClass(), s.book);
    // Size is a structured type and no class, so the owner of Width shows through getOwningType
    // while getOwningClass stays empty.
    EXPECT_FALSE(s.width->getOwningClass());
    EXPECT_EQ(s.width->getOwningType(), s.size);
    EXPECT_EQ(s.color->getType(), s.colorEnum);
}

TEST_F(MetaModel, default_text_distinguishes_none_from_empty) {
    EXPECT_EQ(s.name->getDefaultValue(), std::optional<std::u16string>(u""));
    EXPECT_EQ(s.color->getDefaultValue(), std::optional<std::u16string>(u"Green"));
    EXPECT_EQ(s.price->getDefaultValue(), std::nullopt);
}

TEST_F(MetaModel, enumeration_finds_literals_by_name_and_value_or_nothing) {
    EXPECT_EQ(s.colorEnum->getLiteral(u"Blue"), s.blue);
    EXPECT_FALSE(s.colorEnum->getLiteral(u"blue").impl());
    EXPECT_FALSE(s.colorEnum->getLiteral(u"Implicit").impl());
    // The search goes by the literal's value and not by its position: ruleEnum has literals, yet 0
    // finds none and 2 finds explicitRule.
    EXPECT_EQ(s.colorEnum->getLiteralByValue(1), s.green);
    EXPECT_FALSE(s.ruleEnum->getLiteralByValue(0).impl());
    EXPECT_EQ(s.ruleEnum->getLiteralByValue(2), s.explicitRule);
    EXPECT_EQ(s.green->getParentEnum(), s.colorEnum);
    EXPECT_EQ(s.colorEnum->getLiterals(), (std::vector<EnumLiteral>{s.red, s.green, s.blue}));
    EXPECT_EQ(s.green->getPublicIdentifier(), std::nullopt);
    EXPECT_EQ(s.colorEnum->getUnderlyingType(), MetaRegistry::getInstance().getType("Integer"));
}

TEST_F(MetaModel, operations_hold_their_arguments_and_result_type) {
    EXPECT_EQ(s.item->getOperations(), std::vector<Operation>{s.describe});
    EXPECT_EQ(s.book->getOperation(u"describe"), s.describe);
    EXPECT_FALSE(s.book->getOperation(u"Describe").impl());
    EXPECT_EQ(s.describe->getArguments(), std::vector<Argument>{s.describePrefix});
    EXPECT_EQ(s.describePrefix->getOperation(), s.describe);
    EXPECT_TRUE(s.describePrefix->isInput());
    EXPECT_TRUE(s.describe->hasResult());
    EXPECT_EQ(s.describe->getInvoker(), nullptr);
}

TEST_F(MetaModel, packages_own_their_types_in_placement_order) {
    EXPECT_EQ(s.shop->getTypes(),
              (std::vector<Type>{s.item, s.book, s.shelf, s.label, s.colorEnum, s.ruleEnum, s.size}));
    EXPECT_EQ(s.book->getOwningPackage(), s.shop);
    EXPECT_EQ(s.shop->getParentPackage()->getParentPackage(), s.root);
}

TEST_F(MetaModel, abstract_class_or_class_without_factory_gives_no_builder) {
    const Model model = Model::create();
    // Two separate reasons give the same null: Item is abstract, and Book has no builder factory
    // registered.
    EXPECT_EQ(s.item->instantiateBuilder(model), nullptr);
    EXPECT_EQ(s.book->instantiateBuilder(model), nullptr);
}

TEST_F(MetaModel, empty_handles_read_false_and_compare_equal) {
    Class none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none, Class());
    EXPECT_EQ(none.impl(), nullptr);
    EXPECT_FALSE(none.toElement());
    EXPECT_NE(Type(s.book), Type(s.shelf));
    // Equal handles need equal hashes across handle types, or a Class could not be found in a
    // hashed container filled through Type.
    EXPECT_EQ(std::hash<Class>()(s.book), std::hash<Type>()(s.book));
}

}  // namespace
}  // namespace meta_test
