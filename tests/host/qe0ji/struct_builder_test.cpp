// Initial values from structures and identities from text.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <boost/uuid/string_generator.hpp>

#include "MessageExpectations.hpp"
#include "bridge_package.hpp"
#include "ozal/Environment.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/StructBuilder.hpp"
#include "zy/Literals.hpp"

namespace {

namespace ji = qe::zero::ji;
namespace jd = qe::zero::ji::detail;
using qe0test::Item;
using qe0test::Root;
using qe0test::S;

// Every test gets a model of its own, so elements made by one test do not show up in the element
// count of another.
class BridgeStructBuilder : public ::testing::Test {
protected:
    void SetUp() override { bridge_test::ensureRegistered(); }
    qe::zero::Model model = qe::zero::Model::create();
};

TEST_F(BridgeStructBuilder, fields_become_the_new_elements_values) {
    const zy::ArrayPtr s = zy::structure({{"Name", zy::text(u"n")}, {"Count", zy::number(3)}});
    std::unique_ptr<qe::zero::ModelElement::Builder> builder = jd::createBuilderFromStruct(*s, 0, model, S().root);
    ASSERT_NE(builder, nullptr);
    // The builder only holds the values; the element comes into being with create. The handle is
    // asserted before it is followed, since a cast to the wrong class would leave nothing to read
    // from.
    const Root root = qe::zero::handle_cast<Root>(builder->create());
    ASSERT_TRUE(static_cast<bool>(root));
    EXPECT_EQ(root->getName(), u"n");
    EXPECT_EQ(root->getCount(), 3);
    EXPECT_EQ(root->getModel(), model);
}

TEST_F(BridgeStructBuilder, meta_class_field_chooses_a_conforming_class_by_short_or_qualified_name) {
    const qe::zero::meta::Class element = qe::zero::meta::MetaRegistry::getInstance().getModelElementClass();
    // Without a class field the given class itself is used. It is abstract, which is answered with
    // a null builder and not with an exception, so callers have to check the pointer.
    EXPECT_EQ(jd::createBuilderFromStruct(*zy::structure({}), 0, model, element), nullptr) << "abstract: no builder";
    for (const char* name : {"Item", "qe0test.core.Item"}) {
        SCOPED_TRACE(name);
        // The field that names the class is taken out of the ordinary values, and Label then ends
        // up on the Item it chose.
        const auto builder = jd::createBuilderFromStruct(
            *zy::structure({{jd::kMetaClassField, zy::utf8(name)}, {"Label", zy::text(u"l")}}), 0, model, element);
        ASSERT_NE(builder, nullptr);
        const Item item = qe::zero::handle_cast<Item>(builder->create());
        ASSERT_TRUE(static_cast<bool>(item));
        EXPECT_EQ(item->getLabel(), u"l");
    }
}

TEST_F(BridgeStructBuilder, bad_structures_are_refused_before_anything_is_created) {
    struct Case {
        const char* what;
        std::function<zy::ArrayPtr()> value;
        const char* key;
        // Expected arguments of the message: for an unknown property its name and the class, for a
        // wrong value the wanted type.
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {"no structure", [] { return zy::utf8("x"); }, "InvalidValue", {}},
        {"two elements",
         [] {
             // Here more than one element is an error; createBuilderFromStructFirst, tested below,
             // accepts the same shape.
             return zy::structures(2, {{"Name", zy::text(u"n")}});
         },
         "InvalidValue",
         {}},
        {"unknown field",
         [] {
             return zy::structure({{"Nope", zy::text(u"n")}});
         },
         "NoSuchProperty",
         {u"Nope", u"qe0test.core.Root"}},
        {"derived field",
         [] {
             // A derived property is reported exactly like one that does not exist.
             return zy::structure({{"Summary", zy::text(u"n")}});
         },
         "NoSuchProperty",
         {u"Summary", u"qe0test.core.Root"}},
        {"text for a number",
         [] {
             // The text is not parsed: "3" is refused although it spells a valid Count.
             return zy::structure({{"Count", zy::utf8("3")}});
         },
         "CannotCastIncompatibleTypes",
         {u"qe.zero.Integer"}},
        {"fraction for a number",
         [] {
             // 2.5 is neither rounded nor cut down to fit the integer property.
             return zy::structure({{"Count", zy::number(2.5)}});
         },
         "CannotCastIncompatibleTypes",
         {u"qe.zero.Integer"}},
        {"number for text",
         [] {
             return zy::structure({{"Name", zy::number(1)}});
         },
         "CannotCastIncompatibleTypes",
         {u"qe.zero.String"}},
        {"non-conforming class",
         [] {
             // Item is a known class, as the test above shows, but the class asked for here is
             // Root and Item does not conform to it.
             return zy::structure({{jd::kMetaClassField, zy::utf8("Item")}});
         },
         "InvalidValue",
         {}},
        {"unknown class",
         [] {
             return zy::structure({{jd::kMetaClassField, zy::utf8("Nope")}});
         },
         "InvalidValue",
         {}},
    };
    // Taken before the loop, so an element left behind by any of the refused structures would make
    // the final comparison fail.
    const std::size_t before = model->elementCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made outside the checked call, so an error in building the input cannot pass for the
        // expected refusal.
        const zy::ArrayPtr value = c.value();
        velmark_test::expectFramework([&] { jd::createBuilderFromStruct(*value, 0, model, S().root); }, c.key,
                                      c.arguments);
    }
    EXPECT_EQ(model->elementCount(), before);
}

TEST_F(BridgeStructBuilder, first_element_of_a_longer_structure_array_is_taken) {
    // The array has two elements, the shape that createBuilderFromStruct refuses above.
    const zy::ArrayPtr s = zy::structures(2, {{"Name", zy::text(u"first")}});
    const auto builder = jd::createBuilderFromStructFirst(*s, 0, model, S().root);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(qe::zero::handle_cast<Root>(builder->create())->getName(), u"first");
}

TEST(BridgeUuid, only_text_of_the_uuid_form_gives_an_identity) {
    const boost::uuids::uuid expected = boost::uuids::string_generator()("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    struct Case {
        zy::ArrayPtr value;
        bool gives;
    };
    // Hexadecimal digits count in either case. Refused are 32 digits without hyphens, a last group
    // of 11 digits instead of 12, a g among the digits and an underscore in place of a hyphen.
    // Boost's string_generator also reads the form without hyphens, so extractUuid is the stricter
    // of the two.
    Case cases[] = {
        {zy::utf8("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), true},
        {zy::text(u"6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), true},
        {zy::utf8("6ba7b8109dad11d180b400c04fd430c8"), false},
        {zy::utf8("6ba7b810-9dad-11d1-80b4-00c04fd430c"), false},
        {zy::utf8("6ba7b810-9dad-11d1-80b4-00c04fd430cg"), false},
        {zy::utf8("6ba7b810-9dad-11d1_80b4-00c04fd430c8"), false},
        {zy::utf8("abc"), false},
        {zy::number(5), false},
        {zy::emptyDouble(), false},
    };
    for (const Case& c : cases) {
        const std::optional<boost::uuids::uuid> uuid = jd::extractUuid(*c.value);
        EXPECT_EQ(uuid.has_value(), c.gives) << zy::readUtf8(*c.value).value_or("(no text)");
        // EXPECT_EQ does not end the test, so the optional is checked again before it is
        // dereferenced.
        if (c.gives && uuid) {
            EXPECT_EQ(*uuid, expected);
        }
    }
}

}  // namespace
