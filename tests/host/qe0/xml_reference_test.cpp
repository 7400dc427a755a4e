// References that leave the document come back as proxies by UUID and are
// resolved lazily through the model's proxy resolver.

#include <gtest/gtest.h>

#include "xml_fixture.hpp"

namespace xmltest {
namespace {

Node asNode(const ModelElement& e) { return Node(e); }

// Books in a model of their own, and a library whose references reach them by proxies.
struct TwoModels {
    Model other = Model::create();
    Model model = Model::create();
    // The two books b1 and b2 belong to the other model; lib, outside and draft belong to the
    // model that gets written. Of these, only lib is the root of the document.
    Node b1, b2, lib, outside, draft;

    TwoModels() {
        {
            // The inner block ends this transaction before the one on the second model begins.
            // Both books must exist by then, because the proxies below are made from their
            // identifiers.
            Transaction t = other->beginTransaction(true);
            b1 = make(other, S().book);
            b2 = make(other, S().book);
            b1.set(u"Name", Value::createPrimitiveValue(std::u16string(u"far one")));
            t.commit();
        }
        Transaction t = model->beginTransaction(true);
        lib = make(model, S().library);
        lib.set(u"Favorite", Value::createElementValue(model->createProxy(S().book, b1->identifier())));
        // A reference collection takes a proxy without touching its opposite end.
        lib.elements(u"Featured").basicAdd(model->createProxy(S().book, b2->identifier()));
        // The order is b2 and then b1, the reverse of their creation, so tests can tell kept order
        // from creation order. b1 is also the Favorite, which gives two references to one UUID.
        lib.elements(u"Featured").basicAdd(model->createProxy(S().book, b1->identifier()));
        // Elements of the same model that the document does not hold.
        outside = make(model, S().book);
        draft = make(model, S().book);
        add(lib, u"Drafts", draft);
        Node shelf = make(model, S().shelf);
        add(lib, u"Shelves", shelf);
        Node book = make(model, S().book);
        add(shelf, u"Books", book);
        // The two shelf books cover two ways to lie outside the document: the first points at a
        // top-level book beside the library, the second at a draft held by a containment that is
        // not written.
        book.set(u"Sequel", Value::createElementValue(outside));
        Node second = make(model, S().book);
        add(shelf, u"Books", second);
        second.set(u"Sequel", Value::createElementValue(draft));
        t.commit();
    }
    // Takes the root as an argument so that the same path, first shelf and then book i, works on
    // the written library as well as on the one read back.
    Node shelfBook(std::size_t i, const Node& root) const {
        return asNode(asNode(root.elements(u"Shelves").rawAt(0)).elements(u"Books").rawAt(i));
    }
};

std::string idText(const ModelElement& e) { return uuidToString(e->identifier()); }

// Covers a single reference and a collection entry; both must carry the target's class next to its
// UUID, since the reader cannot look up the target to learn it.
TEST(XmlReferences, references_into_another_model_are_written_as_proxies_with_their_class) {
    TwoModels m;
    const std::string xml = write8(m.lib);
    EXPECT_NE(xml.find("<Favorite qe:proxy=\"" + idText(m.b1) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Featured qe:proxy=\"" + idText(m.b2) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
}

TEST(XmlReferences, elements_outside_the_written_tree_are_referenced_as_proxies) {
    TwoModels m;
    const std::string xml = write8(m.lib);
    // Top-level in the same model, and inside a transient containment.
    EXPECT_NE(xml.find("<Sequel qe:proxy=\"" + idText(m.outside) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Sequel qe:proxy=\"" + idText(m.draft) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
    const Doc back = read(xml);
    // Reads the value with IN_MEMORY_ONLY to see what is stored in the property, without asking
    // for the proxy to be resolved.
    const ModelElement sequel =
        m.shelfBook(0, back)->getPropertyValue(prop(S().book, u"Sequel"), Tag::IN_MEMORY_ONLY).getElement();
    ASSERT_FALSE(sequel.isNull());
    EXPECT_TRUE(sequel->isProxy());
    EXPECT_EQ(sequel->identifier(), m.outside->identifier());
}

TEST(XmlReferences, proxies_come_back_by_uuid_unresolved_until_read) {
    TwoModels m;
    const Doc back = read(write8(m.lib));
    const ModelElement favorite =
        back->getPropertyValue(prop(S().library, u"Favorite"), Tag::IN_MEMORY_ONLY).getElement();
    ASSERT_FALSE(favorite.isNull());
    EXPECT_TRUE(favorite->isProxy());
    EXPECT_EQ(favorite->identifier(), m.b1->identifier());
    EXPECT_EQ(favorite->getMetaClass(), S().book);
    // A proxy carries the UUID but is not registered as an element of the read model, so looking
    // up that UUID finds nothing.
    EXPECT_TRUE(back.model->findElement(m.b1->identifier()).isNull());
    // Without a resolver the proxy stays what it is.
    EXPECT_TRUE(back.get(u"Favorite").getElement()->isProxy());
}

TEST(XmlReferences, proxies_resolve_through_the_models_resolver) {
    TwoModels m;
    const Doc back = read(write8(m.lib));
    int asked = 0;
    // The resolver answers from the other model, where the real books live, and counts how often
    // it is asked.
    back.model->setProxyResolver([&](const ModelElement&, const ModelElement& proxy) {
        ++asked;
        return m.other->findElement(proxy->identifier());
    });
    EXPECT_EQ(asked, 0) << "reading resolves nothing by itself";
    const ModelElement favorite = back.get(u"Favorite").getElement();
    EXPECT_TRUE(favorite == m.b1);
    EXPECT_EQ(asNode(favorite).get(u"Name").getValue<std::u16string>(), u"far one");
    // Access through at resolves an entry, unlike the raw access used elsewhere in these tests, so
    // the comparisons below meet the real books.
    AbstractElementCollection& featured = back.elements(u"Featured");
    ASSERT_EQ(featured.size(), 2u);
    EXPECT_TRUE(featured.at(0) == m.b2);
    EXPECT_TRUE(featured.at(1) == m.b1);
    // At least one question for Favorite and one for each of the two Featured entries. Having
    // resolved b1 through Favorite does not spare the question for the same book in Featured. More
    // calls are allowed, as repeated reads may ask again.
    EXPECT_GE(asked, 3);
}

TEST(XmlReferences, references_to_one_uuid_share_one_proxy) {
    TwoModels m;
    const Doc back = read(write8(m.lib));
    const ModelElement favorite =
        back->getPropertyValue(prop(S().library, u"Favorite"), Tag::IN_MEMORY_ONLY).getElement();
    // Index 1 is where the fixture put b1, the book that Favorite also names. Both places must
    // hold the very same proxy, not two with equal UUIDs.
    EXPECT_TRUE(back.elements(u"Featured").rawAt(1) == favorite);
}

TEST(XmlReferences, rewriting_a_read_model_writes_the_same_proxies) {
    TwoModels m;
    const std::string xml = write8(m.lib);
    // The comparison is of the whole text, so classes, UUIDs and the order of the proxies must all
    // survive the read.
    EXPECT_EQ(write8(read(xml)), xml);
}

TEST(XmlReferences, a_resolved_reference_into_another_model_is_written_as_a_proxy_again) {
    TwoModels m;
    m.model->setProxyResolver(
        [&](const ModelElement&, const ModelElement& proxy) { return m.other->findElement(proxy->identifier()); });
    // Reading the property swaps the proxy for the real book of the other model. The serializer
    // then has to see for itself that the target lies outside the document, as no proxy is left to
    // tell it so.
    ASSERT_TRUE(m.lib.get(u"Favorite").getElement() == m.b1);  // resolved in place
    const std::string xml = write8(m.lib);
    EXPECT_NE(xml.find("<Favorite qe:proxy=\"" + idText(m.b1) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
}

TEST(XmlReferences, a_contained_proxy_is_written_and_read_as_a_proxy) {
    TwoModels m;
    {
        Transaction t = m.model->beginTransaction(true);
        // Main is a containment, where an element would normally be written in full as a child. A
        // proxy there must stay a reference and must not turn into an empty book.
        m.lib.set(u"Main", Value::createElementValue(m.model->createProxy(S().book, m.b2->identifier())));
        t.commit();
    }
    const std::string xml = write8(m.lib);
    EXPECT_NE(xml.find("<Main qe:proxy=\"" + idText(m.b2) + "\" qe:class=\"Book\"/>"), std::string::npos) << xml;
    const Doc back = read(xml);
    const ModelElement main = back.get(u"Main").getElement();
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isProxy());
    EXPECT_EQ(main->identifier(), m.b2->identifier());
}

TEST(XmlReferences, forward_references_are_set_once_every_element_exists) {
    // The first book names the second, which the text holds only after it.
    TwoModels m;
    {
        Transaction t = m.model->beginTransaction(true);
        // Replaces the reference to the outside book that the fixture set, so the first shelf book
        // now points at its later sibling within the document.
        m.shelfBook(0, m.lib).set(u"Sequel", Value::createElementValue(m.shelfBook(1, m.lib)));
        t.commit();
    }
    const Doc back = read(write8(m.lib));
    // The reference has to lead to the second book of the read model itself, not to a proxy with
    // its UUID.
    EXPECT_TRUE(m.shelfBook(0, back).get(u"Sequel").getElement() == m.shelfBook(1, back));
}

}  // namespace
}  // namespace xmltest
