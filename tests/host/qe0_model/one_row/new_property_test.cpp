// The property Item.Rating exists only as the one row add_row.py adds to the
// table: it gets its default, typed and reflective access, an undo record, a
// builder slot and the XML form without any other change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelXml.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0test/model/Item.hpp"
#include "qe0test/model/MetaPackageQe0test_model.hpp"
#include "qe0test/model/Root.hpp"

namespace qe0test::model {
namespace {

using namespace qe::zero;

const MetaPackageQe0test_model& S() { return MetaPackageQe0test_model::getInstance(); }

TEST(OneRowMore, the_new_property_is_registered_after_the_existing_ones) {
    const meta::Property rating = Item::metaClass()->getProperty(u"Rating");
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating, S().prop_Item_Rating);
    // The row goes last in its class, so every stored index before it stays.
    EXPECT_EQ(rating->getIndex(), S().prop_Item_Buddy->getIndex() + 1);
}

TEST(OneRowMore, the_new_property_is_set_read_rolled_back_and_built) {
    Model m = Model::create();
    Transaction t = m->beginTransaction(true);
    const Item item = Item::create(m);
    EXPECT_EQ(item->getRating(), 3);
    item->setRating(7);
    t.commit();
    EXPECT_EQ(item->getPropertyValue(S().prop_Item_Rating), Value::createPrimitiveValue(7));
    {
        Transaction undone = m->beginTransaction(true);
        item->setPropertyValue(S().prop_Item_Rating, Value::createPrimitiveValue(9));
        EXPECT_EQ(item->getRating(), 9);
        undone.rollBack();
    }
    EXPECT_EQ(item->getRating(), 7);

    Item::Builder builder(m);
    builder.doSetRating(5);
    Transaction created = m->beginTransaction(true);
    const Item built = handle_cast<Item>(builder.create());
    created.commit();
    EXPECT_EQ(built->getRating(), 5);
}

TEST(OneRowMore, the_new_property_travels_through_the_xml_form) {
    Model m = Model::create();
    Transaction t = m->beginTransaction(true);
    const Root root = Root::create(m);
    const Item item = Item::create(m);
    item->setRating(11);
    root->getItemsMutable().add(item);
    t.commit();

    const std::string xml = writeXml(root, false);
    EXPECT_NE(xml.find("Rating=\"11\""), std::string::npos) << xml;
    const ReadXml read = readXml(xml);
    const std::vector<ModelElement>& top = read.top;
    ASSERT_EQ(top.size(), 1u);
    const Root back = handle_cast<Root>(top.front());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getItems().size(), 1u);
    EXPECT_EQ(back->getItems().front()->getRating(), 11);
}

}  // namespace
}  // namespace qe0test::model
