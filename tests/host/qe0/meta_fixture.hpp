#pragma once
// A small schema built by hand in the meta registry, as a generated schema
// builds its own: lock, thaw, one transaction, create, link, commit, register.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include <boost/uuid/string_generator.hpp>

#include "fl/except.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace meta_test {

using namespace qe::zero;
using namespace qe::zero::meta;

inline boost::uuids::uuid uuidOf(const char* text) { return boost::uuids::string_generator()(text); }

// Holds what a build of the registry needs for its whole duration.
struct MetaBuild {
    MetaRegistry& registry = MetaRegistry::getInstance();
    std::unique_lock<std::recursive_mutex> lock{registry.getMutex()};
    Model::Thawer thawer = registry.getFreezer().thaw();
    Transaction transaction = registry.getModel()->beginTransaction(true);
    AbstractMetaPackage mp{registry};
};

// "shop": Item (abstract) <- Book, Shelf; a datatype Size; enumerations Color and Rule.
//   Item:  Name (String, 1), Price (Integer, 2), isOnSale (Boolean, derived, read-only, transient)
//   Book:  Pages (UnlimitedNatural, 3), shelf (reference to Shelf, opposite Shelf.Books, 4),
//          Color (Color, default "Green", 5)
//   Shelf: Books (many, ordered, unique, opposite Book.shelf, 3), Labels (keyed by Label.Key, containment, 4)
//   Label: Key (StdString, 1)
struct Shop {
    Package root, shop;
    Class item, book, shelf, label;
    Property name, price, isOnSale, pages, bookShelf, color, books, labels, labelKey;
    DataType size;
    Property width, height;
    Enum colorEnum, ruleEnum;
    EnumLiteral red, green, blue, implicitRule, explicitRule;
    Operation describe;
    Argument describePrefix;
};

inline constexpr const char* kShopRootId = "5b7f1c2e-8d3a-3f4b-9c6d-1e2f3a4b5c6d";

// Builds the shop schema under the root identifier `rootId` and package name
// `shopName`; registers it unless `registerIt` is false.
inline Shop buildShop(const char* rootId = kShopRootId, std::u16string shopName = u"shop", bool registerIt = true) {
    Shop s;
    MetaBuild b;
    MetaRegistry& r = b.registry;
    const std::string q = "test." + std::string(shopName.begin(), shopName.end()) + ".";
    s.root = Package::create(r.getModel(), uuidOf(rootId));
    s.root->setName(u"");
    s.root->setUri(u"http://example.test/qe0/" + shopName + u"/R2021b");
    s.shop = b.mp.createPackage(shopName, s.root->getUri() + u"/" + shopName);
    Package test = b.mp.createPackage(u"test", s.root->getUri() + u"/test");
    test->setParentPackage(s.root);
    s.shop->setParentPackage(test);

    s.item = b.mp.createClass(u"Item", q + "Item", true, "");
    s.book = b.mp.createClass(u"Book", q + "Book", false, "");
    s.shelf = b.mp.createClass(u"Shelf", q + "Shelf", false, "");
    s.label = b.mp.createClass(u"Label", q + "Label", false, "");
    s.item->setSuperclass(r.getModelElementClass());
    s.book->setSuperclass(s.item);
    s.shelf->setSuperclass(s.item);
    s.label->setSuperclass(r.getModelElementClass());
    for (const Class& c : {s.item, s.book, s.shelf, s.label}) {
        c->setOwningPackage(s.shop);
        r.registerTypeNames(c, "test::" + c->getName8(), c->getQualifiedName(), "");
    }

    auto prop = [&](const Class& owner, const char16_t* n, std::uint32_t kind, bool containment, const Type& type,
                    std::uint32_t index) {
        Property p = b.mp.createProperty(n, kind, containment, "");
        p->setOwningType(owner);
        p->setType(type);
        if (index) p->setPropertyIndex(index);
        return p;
    };
    s.name = prop(s.item, u"Name", VALUE_SINGLE, false, r.getType("String"), 1);
    s.name->setDefaultValue(u"");
    s.price = prop(s.item, u"Price", VALUE_SINGLE, false, r.getType("Integer"), 2);
    s.isOnSale = prop(s.item, u"isOnSale", VALUE_SINGLE, false, r.getType("Boolean"), 0);
    s.isOnSale->setIsDerived(true);
    s.isOnSale->setIsReadOnly(true);
    s.isOnSale->setIsTransient(true);
    s.pages = prop(s.book, u"Pages", VALUE_SINGLE, false, r.getType("UnlimitedNatural"), 3);
    s.bookShelf = prop(s.book, u"shelf", VALUE_SINGLE, false, s.shelf, 4);
    s.bookShelf->setIsTransient(true);
    s.books = prop(s.shelf, u"Books", VALUE_MANY, false, s.book, 3);
    s.books->setIsOrdered(true);
    s.books->setIsUnique(true);
    s.bookShelf->setOpposite(s.books);
    s.books->setOpposite(s.bookShelf);
    s.labelKey = prop(s.label, u"Key", VALUE_SINGLE, false, r.getType("StdString"), 1);
    s.labels = prop(s.shelf, u"Labels", VALUE_KEYED, true, s.label, 4);
    s.labels->setQualifiedBy(s.labelKey);
    s.labels->setIsQualificationUnique(true);

    s.colorEnum = b.mp.createEnum(u"Color", "");
    s.red = b.mp.createEnumLiteral(u"Red", 0, "");
    s.green = b.mp.createEnumLiteral(u"Green", 1, "");
    s.blue = b.mp.createEnumLiteral(u"Blue", 2, "");
    s.ruleEnum = b.mp.createEnum(u"Rule", "");
    s.implicitRule = b.mp.createEnumLiteral(u"Implicit", 1, "");
    s.explicitRule = b.mp.createEnumLiteral(u"Explicit", 2, "");
    for (const EnumLiteral& l : {s.red, s.green, s.blue}) l->setParentEnum(s.colorEnum);
    for (const EnumLiteral& l : {s.implicitRule, s.explicitRule}) l->setParentEnum(s.ruleEnum);
    for (const Enum& e : {s.colorEnum, s.ruleEnum}) {
        e->setOwningPackage(s.shop);
        e->setUnderlyingType(r.getType("Integer"));
        r.registerTypeNames(e, "test::" + e->getName8(), e->getQualifiedName(), "");
    }
    s.color = prop(s.book, u"Color", VALUE_SINGLE, false, s.colorEnum, 5);
    s.color->setDefaultValue(u"Green");

    s.size = b.mp.createDataType(u"Size", q + "Size", "");
    s.size->setOwningPackage(s.shop);
    s.width = b.mp.createProperty(u"Width", VALUE_SINGLE, false, "");
    s.width->setOwningType(s.size);
    s.height = b.mp.createProperty(u"Height", VALUE_SINGLE, false, "");
    s.height->setOwningType(s.size);

    s.describe = b.mp.createOperation(u"describe", {});
    s.describe->setOwningType(s.item);
    s.describe->setType(r.getType("String"));
    s.describe->setLower(1);
    s.describe->setUpper(1);
    s.describePrefix = b.mp.createArgument(u"prefix", {});
    s.describePrefix->setOperation(s.describe);
    s.describePrefix->setType(r.getType("String"));
    s.describePrefix->setIsInput(true);

    b.transaction.commit();
    if (registerIt) r.registerRootPackage(s.root);
    return s;
}

// Destroys a registration made by buildShop, as a rebuild does first.
inline void destroyShop(const Package& root) {
    MetaBuild b;
    b.registry.unregisterRootPackage(root);
    root.toElement()->destroy();
    b.transaction.commit();
}

// A test suite sharing one shop schema: Derived names its kRootId and kName;
// the schema is built before the suite's first test and destroyed after its last.
template <class Derived>
class ShopSuite : public ::testing::Test {
public:
    static const Shop& shop() { return *s_shop; }

protected:
    static void SetUpTestSuite() { s_shop = new Shop(buildShop(Derived::kRootId, Derived::kName)); }
    static void TearDownTestSuite() {
        destroyShop(s_shop->root);
        delete s_shop;
        s_shop = nullptr;
    }
    const Shop& s = *s_shop;

private:
    inline static Shop* s_shop = nullptr;
};

// The key of the message that `f` throws, or "" when it throws none.
template <class F>
std::string messageKeyOf(F&& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

}  // namespace meta_test
