// The element classes generated from the framework tests' own schema table,
// driven through the framework: defaults, typed and reflective access,
// transactions and their undo records, containment, opposites, keyed maps,
// builders, the hand-written halves, and the XML form.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LabelRules.hpp"
#include "fl/i18n.hpp"
#include "ModelXml.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0test/model/Dict.hpp"
#include "qe0test/model/Item.hpp"
#include "qe0test/model/MetaPackageQe0test_model.hpp"
#include "qe0test/model/Node.hpp"
#include "qe0test/model/Record.hpp"
#include "qe0test/model/Root.hpp"
#include "qe0test/model/Size.hpp"
#include "qe0test/model/Store.hpp"

namespace qe0test::model {
namespace {

using namespace qe::zero;

// Each prop_ and enum_ handle used below comes from this one package instance, so the reflective
// calls and the typed accessors speak of the same schema.
const MetaPackageQe0test_model& S() { return MetaPackageQe0test_model::getInstance(); }

// The key of the message exception that f throws; empty when it throws none.
std::string refusal(const std::function<void()>& f) {
    // Exceptions of any other type are not caught here: they leave the function and fail the
    // calling test. An empty result therefore means that f returned normally.
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

// A fresh model with two roots and two items in the first root's Items.
struct Tree {
    // Declared before the handles so that it is constructed first and destroyed last; the elements
    // are released while their model is still held.
    Model m = Model::create();
    // Empty handles until the constructor assigns them inside its transaction.
    Root a, b;
    Item x, y;
    Tree() {
        Transaction t = m->beginTransaction(true);
        a = Root::create(m);
        b = Root::create(m);
        a->setName(u"a");
        b->setName(u"b");
        x = Item::create(m);
        y = Item::create(m);
        x->setLabel(u"x");
        y->setLabel(u"y");
        // The order of these two calls matters: describe() prints the items in sequence, so the
        // first root reads "items=x,y,".
        a->getItemsMutable().add(x);
        a->getItemsMutable().add(y);
        t.commit();
    }
};

// Everything a root holds, as text, to compare states before and after.
std::u16string describe(const Root& r) {
    // The count becomes one character by adding it to '0', so 3 prints as "3". This holds for 0 to
    // 9 only, and the counts set in this file stay in that range.
    std::u16string out = r->getName() + u"|" + std::u16string(1, char16_t(u'0' + r->getCount())) + u"|" +
                         (r->getEnabled() ? u"on" : u"off") + u"|child=" +
                         (r->getChild() ? r->getChild()->getLabel() : u"-") + u"|items=";
    for (const Item& i : r->getItems()) out += i->getLabel() + u",";
    out += u"|records=";
    r->getRecords().forEach([&](const std::string& key, const Record& rec) {
        // The key is widened character by character, which is exact for the plain ASCII keys used
        // here, such as "k1".
        out += std::u16string(key.begin(), key.end()) + u"=" + rec->getText() + u",";
    });
    out += u"|favorites=";
    for (const Item& i : r->getFavorites()) out += i->getLabel() + u",";
    return out;
}

// Creates the elements without writing to them, commits, then reads each property by reflection
// and some again through the typed getters, so both ways must agree on the default.
TEST(GeneratedModel, new_elements_start_from_the_table_defaults) {
    Model m = Model::create();
    Transaction t = m->beginTransaction(true);
    const Root r = Root::create(m);
    const Item i = Item::create(m);
    const Node n = Node::create(m);
    t.commit();
    struct Case {
        const char* name;
        // Held as the base handle so that roots, items and nodes fit in one table.
        ModelElement element;
        meta::Property property;
        Value expected;
    };
    const Case cases[] = {
        {"inherited String without default", r, S().prop_NamedThing_Name,
         Value::createPrimitiveValue(std::u16string())},
        {"inherited enumeration default", i, S().prop_NamedThing_Color,
         Value::createEnumValue(S().enum_Color, static_cast<std::int32_t>(Color::Green))},
        {"Integer without default", r, S().prop_Root_Count, Value::createPrimitiveValue(0)},
        {"Boolean default", r, S().prop_Root_Enabled, Value::createPrimitiveValue(true)},
        {"Integer default", i, S().prop_Item_Weight, Value::createPrimitiveValue(1)},
        {"Integer of another root class", n, S().prop_Node_Value, Value::createPrimitiveValue(0)},
    };
    // The prop_NamedThing_ handles are used directly on a Root and an Item: an inherited property
    // is addressed through the class that declares it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.element->getPropertyValue(c.property), c.expected);
    }
    EXPECT_EQ(i->getColor(), Color::Green);
    EXPECT_TRUE(r->getEnabled());
    EXPECT_EQ(i->getWeight(), 1);
    // References have no default element: a new root has no child, and a new item belongs to
    // nobody until it is added somewhere.
    EXPECT_FALSE(r->hasChild());
    EXPECT_FALSE(i->hasOwner());
}

// First writes four properties by reflection and reads them through the typed getters, then tries
// two writes that must be refused with a known message key.
TEST(GeneratedModel, reflection_writes_reach_the_typed_fields_and_refuse_what_does_not_fit) {
    Tree f;
    Transaction t = f.m->beginTransaction(true);
    f.a->setPropertyValue(S().prop_NamedThing_Name, Value::createPrimitiveValue(std::u16string(u"renamed")));
    f.a->setPropertyValue(S().prop_Root_Count, Value::createPrimitiveValue(4));
    // The enumeration is written by number: 2 must arrive as Color::Blue, which the typed getter
    // confirms below.
    f.x->setPropertyValue(S().prop_NamedThing_Color, Value::createEnumValue(S().enum_Color, 2));
    f.x->setPropertyValue(S().prop_Item_Buddy, Value::createElementValue(f.y));
    t.commit();
    EXPECT_EQ(f.a->getName(), u"renamed");
    EXPECT_EQ(f.a->getCount(), 4);
    EXPECT_EQ(f.x->getColor(), Color::Blue);
    EXPECT_EQ(f.x->getBuddy(), f.y);
    EXPECT_EQ(f.x->getPropertyValue(S().prop_Item_Buddy), Value::createElementValue(f.y));

    struct Case {
        const char* name;
        // Stored as a function so that the write runs later, inside the loop's own transaction and
        // under refusal().
        std::function<void()> write;
        std::string key;
    };
    const Case cases[] = {
        {"a read-only derived property",
         [&] { f.a->setPropertyValue(S().prop_Root_Summary, Value::createPrimitiveValue(std::u16string(u"s"))); },
         "CannotSetReadOnlyProperty"},
        {"an enumeration value no literal carries", [&] { f.x->setColor(static_cast<Color>(7)); }, "InvalidValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refused write has its own transaction. refusal() swallows the exception, so the
        // commit still runs, and the checks after the loop read the state that a commit leaves
        // behind.
        Transaction inner = f.m->beginTransaction(true);
        EXPECT_EQ(refusal(c.write), c.key);
        inner.commit();
    }
    // Still the 2 written earlier; the refused 7 has not reached the field.
    EXPECT_EQ(f.x->getColor(), Color::Blue);
    // The derived text follows the current state: the new name, "#" and one "i" for each of the
    // two items.
    EXPECT_EQ(f.a->getSummary(), u"renamed#ii");
}

// Takes a committed state as baseline, applies one kind of change per case, rolls it back and
// compares. The cases share the same tree, so each one starts from what the rollback before it
// restored.
TEST(GeneratedModel, a_rollback_restores_every_kind_of_property) {
    Tree f;
    Transaction setup = f.m->beginTransaction(true);
    Record r = Record::create(f.m);
    r->setKey("k");
    r->setText(u"kept");
    // Gives the rollbacks something to restore: a record filed under "k" and a favorite whose
    // other end is y's Fans.
    f.a->getRecordsMutable().insert(r);
    f.a->getFavoritesMutable().add(f.y);
    setup.commit();
    // Taken after the commit. For the first root this is
    // "a|0|on|child=-|items=x,y,|records=k=kept,|favorites=y,"; the second root has empty lists.
    const std::u16string beforeA = describe(f.a), beforeB = describe(f.b);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"attributes",
         [&] {
             f.a->setName(u"other");
             f.a->setCount(9);
             f.a->setEnabled(false);
         }},
        {"single containment", [&] { f.a->setChild(f.x); }},
        {"a move between containments", [&] { f.b->getItemsMutable().add(f.y); }},
        {"a keyed map and its key", [&] { r->setKey("renamed"); }},
        {"a new record",
         [&] {
             // The record is created inside the transaction as well, so the rollback has to undo
             // both its creation and its place in the map.
             Record extra = Record::create(f.m);
             extra->setKey("new");
             f.b->getRecordsMutable().insert(extra);
         }},
        {"references and their opposites",
         [&] {
             // Changes both directions at once: x gains a fan and y loses its only one. The Fans
             // checks in the loop cover the far ends.
             f.b->getFavoritesMutable().add(f.x);
             f.a->getFavoritesMutable().remove(f.y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Lives in a block of its own, so the transaction object is gone before the state is
            // compared.
            Transaction t = f.m->beginTransaction(true);
            c.change();
            t.rollBack();
        }
        EXPECT_EQ(describe(f.a), beforeA);
        EXPECT_EQ(describe(f.b), beforeB);
        // describe() walks the map but does not look anything up, so the lookup by key is checked
        // on its own. The same goes for the owner and the fans below, which the text does not
        // show.
        EXPECT_EQ(f.a->getRecords().lookup("k"), r);
        EXPECT_EQ(f.y->getOwner(), f.a);
        ASSERT_EQ(f.y->getFans().size(), 1u);
        EXPECT_EQ(f.y->getFans().front(), f.a);
        EXPECT_TRUE(f.x->getFans().empty());
    }
}

// The checks between the changes run before the commit: the other end of a relation is already up
// to date inside the open transaction.
TEST(GeneratedModel, containment_and_opposites_keep_both_ends) {
    Tree f;
    Transaction t = f.m->beginTransaction(true);
    // Moving an item takes it out of its former owner.
    f.b->getItemsMutable().add(f.x);
    // One add on the new owner changes three places: b's items, a's items and the item's own
    // Owner.
    EXPECT_EQ(f.x->getOwner(), f.b);
    EXPECT_EQ(f.a->getItems().size(), 1u);
    // A single containment replaces its former child.
    f.a->setChild(f.y);
    EXPECT_EQ(f.y->container(), f.a);
    // x went to b above and y has just moved from Items to Child, so nothing is left in the list.
    EXPECT_TRUE(f.a->getItems().empty());
    const Item z = Item::create(f.m);
    f.a->setChild(z);
    // The displaced child is left without a container; it does not go back to the Items it came
    // from.
    EXPECT_TRUE(f.y->container().isNull());
    // A reference is seen from its other end, and leaves it when removed.
    f.a->getFavoritesMutable().add(f.x);
    f.b->getFavoritesMutable().add(f.x);
    EXPECT_EQ(f.x->getFans().size(), 2u);
    // Removed from the item's side this time. Only the link to a goes: b keeps its favorite, as
    // the size of 1 below shows.
    f.x->getFansMutable().remove(f.a);
    EXPECT_TRUE(f.a->getFavorites().empty());
    EXPECT_EQ(f.b->getFavorites().size(), 1u);
    // A single reference without opposite is held on one end only.
    f.x->setBuddy(z);
    t.commit();
    // Being someone's buddy does not move an element: z is still contained in a, where setChild
    // put it.
    EXPECT_EQ(z->container(), f.a);
    EXPECT_EQ(f.x->getBuddy(), z);
}

// The first root contains x and y, so both go with it. The second root survives and shows what
// becomes of the two kinds of reference to a destroyed item: one with an opposite, one without.
TEST(GeneratedModel, destroying_an_element_takes_its_children_and_its_references_with_opposites) {
    Tree f;
    Transaction t = f.m->beginTransaction(true);
    f.b->getFavoritesMutable().add(f.x);
    const Item keeper = Item::create(f.m);
    // Contained in the root that survives, so that its Buddy can still be read after the
    // destruction.
    f.b->setChild(keeper);
    keeper->setBuddy(f.x);
    f.a->destroy();
    t.commit();
    EXPECT_FALSE(f.x);
    EXPECT_FALSE(f.y);
    // The favorite pointed at x; because Fans is its opposite, the link is taken out of the
    // surviving root too.
    EXPECT_TRUE(f.b->getFavorites().empty());
    // A reference without opposite keeps the destroyed element, which reads as invalid.
    ASSERT_FALSE(keeper->getBuddy().isNull());
    // Not null, yet false as a condition: the two tests together tell a handle of a destroyed
    // element from one that was never set.
    EXPECT_FALSE(keeper->getBuddy());
}

// Renames a record while it sits in the map. The map must file it anew without a remove and insert
// by the caller, and the record must stay with its owner.
TEST(GeneratedModel, keyed_records_follow_their_key) {
    Tree f;
    Transaction t = f.m->beginTransaction(true);
    Record r = Record::create(f.m);
    r->setKey("one");
    f.a->getRecordsMutable().insert(r);
    EXPECT_EQ(f.a->getRecords().lookup("one"), r);
    r->setKey("two");
    // A lookup of a key that is not there gives a null handle and does not throw.
    EXPECT_TRUE(f.a->getRecords().lookup("one").isNull());
    EXPECT_EQ(f.a->getRecords().lookup("two"), r);
    EXPECT_EQ(r->getOwner(), f.a);
    t.commit();
}

// The builders collect values and child builders first; elements come into being in create(),
// which is the only step that runs inside the transaction.
TEST(GeneratedModel, builders_create_the_element_with_its_values_and_children) {
    Model m = Model::create();
    Root::Builder builder(m);
    builder.doSetName(u"built");
    builder.doSetCount(3);
    // A child builder takes no model; the outer one holds it. Ownership passes with std::move, so
    // the values have to be set before that and the pointer is empty afterwards.
    auto child = std::make_unique<Item::Builder>();
    child->doSetLabel(u"only child");
    builder.doSetChild(std::move(child));
    for (const char16_t* label : {u"first", u"second"}) {
        auto item = std::make_unique<Item::Builder>();
        item->doSetLabel(label);
        builder.doAddItems(std::move(item));
    }
    auto record = std::make_unique<Record::Builder>();
    record->doSetKey("k");
    record->doSetText(u"text");
    builder.doAddRecords(std::move(record));
    Transaction t = m->beginTransaction(true);
    // The result is narrowed to Root with a cast, and the handle is checked before anything is
    // read through it.
    const Root r = handle_cast<Root>(builder.create());
    t.commit();
    ASSERT_TRUE(r);
    // Enabled was not set on the builder, so "on" is the table default; the two items keep the
    // order in which they were added.
    EXPECT_EQ(describe(r), u"built|3|on|child=only child|items=first,second,|records=k=text,|favorites=");
    // Children made through builders must be linked to their parent just like those added by hand,
    // for the single child, the list and the keyed map.
    EXPECT_EQ(r->getChild()->container(), r);
    EXPECT_EQ(r->getItems().front()->getOwner(), r);
    EXPECT_EQ(r->getRecords().lookup("k")->getOwner(), r);
}

TEST(GeneratedModel, the_hand_written_label_rules_run_around_the_generated_setter) {
    Tree f;
    // Declared after the tree: the labels set while building it come before the rules are
    // installed and are not recorded.
    std::vector<std::u16string> seen;
    // Runs before the value is stored, so throwing here keeps the old label.
    labelRules().aboutToSet = [](const Item::Impl&, const std::u16string& value) {
        if (value.empty()) throw std::invalid_argument("a label is never empty");
    };
    // Runs after the value is stored: the old one comes as an argument, the new one is read from
    // the item. It refers to the local vector, so the rule must be removed before this function
    // ends.
    labelRules().didSet = [&](const Item::Impl& item, const std::u16string& old) {
        seen.push_back(old + u"->" + item.getLabel());
    };
    Transaction t = f.m->beginTransaction(true);
    // The exception passes through the setter with its type unchanged. The refused write leaves no
    // entry, and the next entry still starts from "x".
    EXPECT_THROW(f.x->setLabel(u""), std::invalid_argument);
    f.x->setLabel(u"x2");
    // The reflective write goes through the same two rules, which is why "x2->x3" is expected in
    // the record.
    f.x->setPropertyValue(S().prop_Item_Label, Value::createPrimitiveValue(std::u16string(u"x3")));
    t.commit();
    // Puts empty rules back, so later tests set labels without them.
    labelRules() = {};
    EXPECT_EQ(f.x->getLabel(), u"x3");
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"x->x2", u"x2->x3"}));
}

TEST(GeneratedModel, the_xml_form_reads_back_as_the_same_model) {
    Tree f;
    Transaction t = f.m->beginTransaction(true);
    // The values differ from the defaults (Enabled true, Color Green, Weight 1), because a default
    // that was lost in the XML would look the same after reading.
    f.a->setCount(5);
    f.a->setEnabled(false);
    f.x->setColor(Color::Red);
    f.x->setWeight(8);
    f.x->setBuddy(f.y);
    Record r = Record::create(f.m);
    r->setKey("k1");
    r->setText(u"text of k1");
    f.a->getRecordsMutable().insert(r);
    f.a->getFavoritesMutable().add(f.y);
    t.commit();

    const std::string xml = writeXml(f.a, true);
    const ReadXml read = readXml(xml);
    // Refers into the result held by the line above, which has to stay alive as long as the list
    // is used.
    const std::vector<ModelElement>& top = read.top;
    ASSERT_EQ(top.size(), 1u);
    const Root back = handle_cast<Root>(top.front());
    ASSERT_TRUE(back);
    // Covers name, count, flag, items, records and favorites in one comparison; color, weight and
    // buddy are not part of that text and are checked separately.
    EXPECT_EQ(describe(back), describe(f.a));
    const Item x = back->getItems().front();
    EXPECT_EQ(x->getColor(), Color::Red);
    EXPECT_EQ(x->getWeight(), 8);
    // The buddy must be the new model's own second item, not merely an item with the same label.
    EXPECT_EQ(x->getBuddy(), back->getItems().back());
    EXPECT_EQ(back->getRecords().lookup("k1")->getText(), u"text of k1");
    // Writing the read model must give the same text again, which also catches differences that no
    // getter above looks at.
    EXPECT_EQ(writeXml(back, true), xml);
}

TEST(GeneratedModel, every_primitive_kind_reads_back_from_the_xml_form) {
    Model m = Model::create();
    Transaction t = m->beginTransaction(true);
    const Dict dict = Dict::create(m);
    const Store store = Store::create(m);
    dict->getStoresMutable().add(store);
    boost::uuids::uuid key{};
    // The first and the last byte differ, so a key read back in reverse order would not compare
    // equal.
    key.data[0] = 0x7b;
    key.data[15] = 0x2a;
    struct Case {
        meta::Property property;
        Value value;
    };
    // Chosen at the edges: 4000000000 is above the largest int32 (2147483647), 65535 and
    // 18446744073709551615 are the largest uint16 and uint64, and Name has characters that XML
    // must escape.
    const Case cases[] = {
        {S().prop_Store_Name, Value::createPrimitiveValue(std::u16string(u"n\u00e4me <&> \"q\""))},
        {S().prop_Store_Note, Value::createPrimitiveValue(std::string("eight-bit"))},
        {S().prop_Store_Access, Value::createEnumValue(S().enum_Access, 2)},
        {S().prop_Store_Scope, Value::createEnumValue(S().enum_Scope, 1)},
        {S().prop_Store_Active, Value::createPrimitiveValue(true)},
        {S().prop_Store_Alignment, Value::createPrimitiveValue(-8)},
        {S().prop_Store_Width, Value::createPrimitiveValue(std::uint32_t{4000000000u})},
        {S().prop_Store_Key, Value::createPrimitiveValue(key)},
        {S().prop_Store_Small, Value::createPrimitiveValue(std::uint16_t{65535})},
        {S().prop_Store_Big, Value::createPrimitiveValue(std::uint64_t{18446744073709551615ull})},
    };
    for (const Case& c : cases) store->setPropertyValue(c.property, c.value);
    t.commit();
    // The typed getters show that the large values arrived whole before the XML comes into play.
    EXPECT_EQ(store->getWidth(), 4000000000u);
    EXPECT_EQ(store->getKey(), key);
    EXPECT_EQ(store->getSmall(), 65535u);
    EXPECT_EQ(store->getBig(), 18446744073709551615ull);

    const ReadXml read = readXml(writeXml(dict, true));
    ASSERT_EQ(read.top.size(), 1u);
    const Dict back = handle_cast<Dict>(read.top.front());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getStores().size(), 1u);
    const Store again = back->getStores().front();
    // The table that supplied the input is also the expectation, so a new row is written and
    // checked without further code.
    for (const Case& c : cases) {
        SCOPED_TRACE(fl::i18n::to_string(c.property->getName()));
        EXPECT_EQ(again->getPropertyValue(c.property), c.value);
    }
    EXPECT_EQ(again->getOwner(), back);
}

// A store's many-valued attributes and its datatype map, as text.
std::u16string collections(const Store& s) {
    std::u16string out = u"tags=";
    for (const std::u16string& tag : s->getTags()) out += tag + u",";
    out += u"|shades=";
    // Each color is one digit, its number: Red, Blue, Red gives "020".
    for (Color c : s->getShades()) out += char16_t(u'0' + static_cast<int>(c));
    out += u"|sizes=";
    for (const auto& [unit, size] : s->getSizes()) out += unit + u":" + char16_t(u'0' + size.getWidth()) + u",";
    return out;
}

TEST(GeneratedModel, many_valued_attributes_and_datatype_maps_keep_order_duplicates_and_keys) {
    Model m = Model::create();
    Transaction t = m->beginTransaction(true);
    const Dict dict = Dict::create(m);
    const Store store = Store::create(m);
    dict->getStoresMutable().add(store);
    for (const char16_t* tag : {u"b", u"a", u"b"}) store->getTagsMutable().add(tag);
    for (Color c : {Color::Red, Color::Blue, Color::Red}) store->getShadesMutable().add(c);
    // Reflection adds to the same collections.
    store->getPropertyValue(S().prop_Store_Tags)
        .getCollection()
        ->addValue(Value::createPrimitiveValue(std::u16string(u"c")));
    store->getPropertyValue(S().prop_Store_Shades).getCollection()->addValue(Value::createEnumValue(S().enum_Color, 1));
    store->getSizesMutable().insert(Size(u"in", 2));
    store->getSizesMutable().insert(Size(u"cm", 5));
    store->getSizesMutable().insert(Size(u"in", 7));  // the key is taken: the first value stays
    t.commit();
    // Tags keep their order and the second "b"; shades are 0, 2, 0 and the 1 added by reflection.
    // The sizes come out by key, "cm" before "in", though "in" went in first.
    const std::u16string filled = u"tags=b,a,b,c,|shades=0201|sizes=cm:5,in:2,";
    ASSERT_EQ(collections(store), filled);
    EXPECT_TRUE(store->hasTags());
    EXPECT_EQ(store->getPropertyValue(S().prop_Store_Sizes).getCollection()->size(), 2u);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Each change runs in a transaction that is rolled back. The text depends on order, so a
    // removed value has to return to its old position, not just to the collection.
    const Case rolledBack[] = {
        {"values added", [&] { store->getTagsMutable().add(u"d"); }},
        {"values removed", [&] { store->getShadesMutable().remove(Color::Blue); }},
        {"a collection cleared", [&] { store->getTagsMutable().clear(); }},
        {"a key taken out and another put in",
         [&] {
             // Leaves the number of sizes at two, so only a comparison of the keys can notice the
             // change.
             store->getSizesMutable().erase(u"cm");
             store->getSizesMutable().insert(Size(u"mm", 1));
         }},
        {"a keyed value replaced",
         [&] { store->getSizesMutable().insert(Size(u"in", 9), CollisionResolution::REPLACE_EXISTING); }},
    };
    for (const Case& c : rolledBack) {
        SCOPED_TRACE(c.name);
        Transaction edit = m->beginTransaction(true);
        c.change();
        // Makes sure that the change took effect; otherwise the comparison after the rollback
        // would prove nothing.
        EXPECT_NE(collections(store), filled);
        edit.rollBack();
        EXPECT_EQ(collections(store), filled);
    }

    Store::Builder builder(m);
    builder.doAddTags(u"x");
    // The list form appends to what is there: "x" followed by "y", "x" gives three tags.
    builder.doAddTags(std::vector<std::u16string>{u"y", u"x"});
    builder.doAddShades(Color::Blue);
    builder.doAddSizes(Size(u"mm", 3));
    Transaction build = m->beginTransaction(true);
    const Store built = handle_cast<Store>(builder.create());
    build.commit();
    ASSERT_TRUE(built);
    EXPECT_EQ(collections(built), u"tags=x,y,x,|shades=2|sizes=mm:3,");

    // The store made by the builder was not added to the dict, so exactly one store is expected in
    // what is read back.
    const ReadXml read = readXml(writeXml(dict, true));
    ASSERT_EQ(read.top.size(), 1u);
    const Dict back = handle_cast<Dict>(read.top.front());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getStores().size(), 1u);
    EXPECT_EQ(collections(back->getStores().front()), filled);
}

}  // namespace
}  // namespace qe0test::model
