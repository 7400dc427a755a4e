// Elements: identity, validity, creation, destruction, containment, reflection.

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

[[maybe_unused]] std::string keyOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IMsgIDException& e) {
        return e.getMessageId().key;
    }
    return "";
}

TEST(Element, nil_uuid_gives_fresh_lower_case_identity) {
    Model m = Model::create();
    Root a = Root::create(m);
    Root b = Root::create(m);
    EXPECT_FALSE(a->identifier().is_nil());
    EXPECT_NE(a->identifier(), b->identifier());
    const std::string t = a->_getPersistentProxyId().getElementIdentifierText();
    EXPECT_EQ(t.size(), 36u);
    EXPECT_EQ(t, uuidToString(a->identifier()));
    for (char c : t) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << t;
}

TEST(Element, given_uuid_is_kept_and_found) {
    Model m = Model::create();
    const auto id = boost::uuids::string_generator()("0f8fad5b-d9cb-469f-a165-70867728950e");
    Root r = Root::create(m, id);
    EXPECT_EQ(r->identifier(), id);
    EXPECT_EQ(m->findElement(id), r);
}

TEST(Element, destroyed_handle_reads_false_and_uuid_is_no_longer_found) {
    Model m = Model::create();
    Root r = Root::create(m);
    const auto id = r->identifier();
    r->destroy();
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.isNull());
    EXPECT_TRUE(m->findElement(id).isNull());
}

}  // namespace
}  // namespace qe0test
