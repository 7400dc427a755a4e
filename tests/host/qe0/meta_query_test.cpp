// Query accessors: constrainables bound to property meta-objects and
// attached to a query or to a class.

#include <gtest/gtest.h>

#include "meta_fixture.hpp"
#include "qe0/query/Query.hpp"

namespace meta_test {
namespace {

// Checks that query accessors carry the right property meta-object and the right attachment,
// either to a query or to a class. BookConstrainables builds its members from the shop's
// properties, and the query notes each property as its member is attached. The shop is reached
// through this function, declared ahead because the two helper types use it before the suite that
// holds the shop is defined.
const Shop& shop();

// Supplies the static metaClass() through which MetaclassAttachment names its class.
struct BookHandle {
    static meta::Class metaClass() { return shop().book; }
};

// As a generated class's accessors would be: one member per stored property.
class BookConstrainables : public ModelElement::Constrainables {
public:
    // Members are initialised in the order they are declared, after the base that provides
    // attachment(). Swapping the declarations would swap the order the query records.
    BookConstrainables(query::AbstractQuery& q, const meta::Class& c, query::SearchClassMatchMode m)
        : Constrainables(q, c, m), pages(shop().pages, attachment()), shelf(shop().bookShelf, attachment()) {}
    query::ConstrainableWithAttachment<std::uint32_t> pages;
    query::ConstrainableRelationWithAttachment<ModelElement> shelf;
};

class QueryAccessors : public ShopSuite<QueryAccessors> {
public:
    static constexpr const char* kRootId = "0c1d2e3f-4a5b-3c6d-8e7f-000000000030";
    static constexpr const char16_t* kName = u"query";
};

const Shop& shop() { return QueryAccessors::shop(); }

TEST_F(QueryAccessors, members_are_bound_to_their_property_and_attached_in_order) {
    query::AbstractQuery q;
    const BookConstrainables c(q, shop().book, query::SearchClassMatchMode::IncludeSubclasses);
    EXPECT_EQ(c.pages.property(), shop().pages);
    EXPECT_EQ(c.shelf.property(), shop().bookShelf);
    EXPECT_EQ(q.attachedProperties(), (std::vector<meta::Property>{shop().pages, shop().bookShelf}));
    EXPECT_EQ(c.pages.attachment().query(), &q);
    // An attachment names a query or a class, not both; the class-wide test below shows the
    // opposite case.
    EXPECT_FALSE(c.pages.attachment().metaClass());
    EXPECT_EQ(c.getMetaClass(), shop().book);
    EXPECT_EQ(c.getMatchMode(), query::SearchClassMatchMode::IncludeSubclasses);
}

TEST_F(QueryAccessors, class_wide_accessor_names_the_class_and_no_query) {
    const query::ConstrainableWithAttachment<std::u16string> name(shop().name,
                                                                  query::MetaclassAttachment<BookHandle>());
    EXPECT_EQ(name.attachment().query(), nullptr);
    EXPECT_EQ(name.attachment().metaClass(), shop().book);
    EXPECT_EQ(name.property(), shop().name);
}

TEST_F(QueryAccessors, root_constrainables_from_a_context_search_model_elements) {
    query::AbstractQuery q;
    const ModelElement::Constrainables c(query::QueryContext(&q, query::SearchClassMatchMode::ExactClass));
    EXPECT_EQ(c.getMetaClass(), ModelElement::metaClass());
    EXPECT_EQ(&c.getQuery(), &q);
    EXPECT_TRUE(q.attachedProperties().empty());
}

}  // namespace
}  // namespace meta_test
