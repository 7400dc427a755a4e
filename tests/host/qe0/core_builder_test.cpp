// Builders: masks, nested creation, orchestrator, reflective creation.

#include <gtest/gtest.h>

#include "core_fixture.hpp"

namespace qe0test {
namespace {

using foundation::core::except::IMsgIDException;

// Reaches doCreate directly, as the framework's create does.
struct OpenRootBuilder : Root::Builder {
    using Root::Builder::Builder;
    using Root::Builder::doCreate;
};

// Finding the element by its identifier at the end shows that create also made it known to the
// model, not just allocated it.
TEST(Builder, nothing_set_gives_defaults_and_no_children) {
    Model m = Model::create();
    Root::Builder b(m);
    Root r = handle_cast<Root>(b.create());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getName(), u"");
    EXPECT_EQ(r->getCount(), 0);
    EXPECT_FALSE(r->hasChild());
    EXPECT_TRUE(r->getItemsMutable().empty());
    EXPECT_EQ(m->findElement(r->identifier()), r);
}

// The index that setOrAdd returns is also the bit it sets in the mask; -1 means that no level took
// the property. All cases work on one builder, so the mask grows from case to case.
TEST(Builder, set_or_add_answers_the_index_and_marks_it) {
    Model m = Model::create();
    Root::Builder b(m);
    struct Case {
        const char* name;
        std::function<int()> call;
        int index;
    };
    auto itemBuilder = [] { return std::unique_ptr<ModelElement::Builder>(new Item::Builder()); };
    auto rootBuilder = [] { return std::unique_ptr<ModelElement::Builder>(new Root::Builder()); };
    // Kept outside the table so that the last check can look at it: setOrAdd empties the pointer
    // only when it accepts the child.
    std::unique_ptr<ModelElement::Builder> wrongClass = rootBuilder();
    const Case cases[] = {
        {"attribute", [&] { return b.setOrAdd(S().rName, Value::createPrimitiveValue(u"n")); }, 1},
        {"second attribute", [&] { return b.setOrAdd(S().rCount, Value::createPrimitiveValue(std::int32_t{3})); }, 2},
        {"single containment",
         [&] {
             auto c = itemBuilder();
             return b.setOrAdd(S().rChild, c);
         },
         3},
        {"many containment",
         [&] {
             auto c = itemBuilder();
             return b.setOrAdd(S().rItems, c);
         },
         4},
        {"child of the wrong class", [&] { return b.setOrAdd(S().rItems, wrongClass); }, -1},
        {"property no level knows", [&] { return b.setOrAdd(S().iLabel, Value::createPrimitiveValue(u"x")); }, -1},
    };
    for (const Case& c : cases) {
        // A refused call is compared against the whole mask from before it, so a stray bit
        // anywhere would show.
        const auto maskBefore = b.getMask();
        EXPECT_EQ(c.call(), c.index) << c.name;
        if (c.index > 0) {
            EXPECT_TRUE(b.getMask().test(static_cast<std::size_t>(c.index))) << c.name;
        } else {
            EXPECT_EQ(b.getMask(), maskBefore) << c.name;
        }
    }
    EXPECT_TRUE(wrongClass) << "a child no level took stays with the caller";
}

// A known property with a value of the wrong type throws, whereas an unknown property just answers
// -1.
TEST(Builder, wrong_value_type_is_refused_and_the_builder_unchanged) {
    Model m = Model::create();
    Root::Builder b(m);
    EXPECT_EQ(refusal([&] { b.setOrAdd(S().rName, Value::createPrimitiveValue(true)); }),
              "CannotCastIncompatibleTypes");
    // Bit 1 belongs to the name, the property whose value was refused.
    EXPECT_FALSE(b.getMask().test(1));
    EXPECT_EQ(b.getName(), u"");
}

TEST(Builder, nested_builders_create_the_children_in_one_step) {
    Model m = Model::create();
    Root::Builder b(m);
    b.setOrAdd(S().rName, Value::createPrimitiveValue(u"top"));
    std::unique_ptr<ModelElement::Builder> child(new Item::Builder());
    child->setOrAdd(S().iLabel, Value::createPrimitiveValue(u"child"));
    b.setOrAdd(S().rChild, child);
    for (const char16_t* label : {u"one", u"two"}) {
        // A new pointer is needed in each round, because setOrAdd takes over the builder it
        // accepts.
        std::unique_ptr<ModelElement::Builder> item(new Item::Builder());
        item->setOrAdd(S().iLabel, Value::createPrimitiveValue(label));
        b.setOrAdd(S().rItems, item);
    }
    Root r = handle_cast<Root>(b.create());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getName(), u"top");
    ASSERT_TRUE(r->hasChild());
    EXPECT_EQ(r->getChild()->getLabel(), u"child");
    EXPECT_EQ(r->getChild()->container(), r);
    ASSERT_EQ(r->getItemsMutable().size(), 2u);
    EXPECT_EQ(r->getItemsMutable()[1]->getLabel(), u"two");
    EXPECT_EQ(r->getItemsMutable()[1]->getOwner(), r);
    // Root, child and two items make four elements, of which only the root is top-level because
    // the others are contained in it.
    EXPECT_EQ(m->getAllElements().size(), 4u);
    EXPECT_EQ(m->getTopLevelElements(), (std::vector<ModelElement>{r}));
}

TEST(Builder, one_builder_creates_one_element_within_a_composite_creation) {
    Model m = Model::create();
    Root::Builder b(m);
    std::unique_ptr<ModelElement::Builder> child(new Item::Builder());
    // setOrAdd empties the unique pointer, so the address is noted first. It stays good because b
    // now owns the nested builder, and it serves as the key for the orchestrator's lookup.
    const ModelElement::Builder* nested = child.get();
    b.setOrAdd(S().rChild, child);
    ModelElement::Builder::Orchestrator o(b);
    Transaction t = m->beginTransaction(true);
    // The first call creates the child and the second one has to find it again through the
    // orchestrator; two different items here would mean a duplicate child.
    Item first = b.getChild();
    Item second = b.getChild();
    EXPECT_EQ(first, second);
    EXPECT_EQ(o.getCreatedElement(*nested), first);
    t.commit();
    o.commit();
}

TEST(Builder, flagged_creation_skips_announcement_and_children) {
    Model m = Model::create();
    OpenRootBuilder b(m);
    std::unique_ptr<ModelElement::Builder> child(new Item::Builder());
    b.setOrAdd(S().rChild, child);
    Transaction t = m->beginTransaction(true);
    // With the flag set, a handle to a Root comes back, but the model does not know the element
    // and the pending child builder is not run.
    Root r = handle_cast<Root>(b.doCreate(true, {}));
    t.commit();
    ASSERT_FALSE(r.isNull());
    EXPECT_FALSE(r->isInModel());
    EXPECT_TRUE(m->findElement(r->identifier()).isNull());
    EXPECT_FALSE(r->hasChild());
}

// The builder that was refused is used again once it has a model, so the failed create must not
// have spoiled it.
TEST(Builder, creation_needs_a_model) {
    Root::Builder b;
    EXPECT_EQ(refusal([&] { b.create(); }), "CannotCreateWithoutModel");
    EXPECT_EQ(refusal([&] { Root::create(Model()); }), "CannotCreateWithoutModel");
    Model m = Model::create();
    b.setModel(m);
    EXPECT_TRUE(b.create());
}

TEST(Builder, create_into_gives_the_wrapped_builder_the_model) {
    Model m = Model::create();
    Root r = Root::create(m);
    Item::Builder child;
    child.setOrAdd(S().iLabel, Value::createPrimitiveValue(u"wrapped"));
    // The wrapper refers to a builder that the caller keeps, which is why child can still be asked
    // for its model after the creation.
    Item made = r->createIntoChild(BuilderWrapper<Item>(child));
    EXPECT_EQ(r->getChild(), made);
    EXPECT_EQ(made->getLabel(), u"wrapped");
    EXPECT_EQ(child.getModel(), m);
}

TEST(Builder, meta_class_factories_instantiate_builders_and_elements) {
    Model m = Model::create();
    std::unique_ptr<ModelElement::Builder> b = S().root->instantiateBuilder(m);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getMetaClass(), S().root);
    EXPECT_TRUE(handle_cast<Root>(b->create()));
    ModelElement e = createReflective(S().item, m);
    EXPECT_TRUE(handle_cast<Item>(e));
    EXPECT_EQ(m->findElement(e->identifier()), e);
    // The metaclass of ModelElement itself cannot be instantiated, so the factory refuses it by
    // name of the error and not with a null element.
    EXPECT_EQ(refusal([&] { createReflective(ModelElement::metaClass(), m); }), "NoSuchType");
}

// The same builder goes through all failed attempts and then the good one, so a failure must leave
// both the model and the builder as they were.
TEST(Builder, failing_child_leaves_nothing_behind) {
    Model m = Model::create();
    Root::Builder b(m);
    for (int k = 0; k < 3; ++k) {
        std::unique_ptr<ModelElement::Builder> item(new Item::Builder());
        b.setOrAdd(S().rItems, item);
    }
    failCountdown() = 0;
    int steps = 0;
    // Count the steps of a successful creation, then fail at each of them.
    for (int n = 1;; ++n) {
        // Round n fails at step n. If creation takes five steps, rounds 1 to 5 throw and round 6
        // gets through and ends the loop.
        failCountdown() = n;
        try {
            ModelElement made = b.create();
            // Switches the injection off, so that the checks and later tests do not run into it.
            failCountdown() = 0;
            steps = n;
            EXPECT_EQ(m->getAllElements().size(), 4u);
            break;
        } catch (const InjectedFailure&) {
            EXPECT_TRUE(m->getAllElements().empty()) << "failure at step " << n;
            EXPECT_FALSE(m->isInTransaction());
        }
    }
    // If the first round already succeeded, steps would be 1 and the checks in the catch block
    // would never have run.
    EXPECT_GT(steps, 1) << "no step was failed";
}

TEST(Builder, values_for_a_sequence_and_a_keyed_map_reach_the_element) {
    Model m = Model::create();
    Root::Builder b(m);
    for (const char16_t* v : {u"beta", u"alpha", u"bravo"}) {
        EXPECT_EQ(b.setOrAdd(S().rNotes, Value::createPrimitiveValue(v)), 7);
        // "bravo" still answers 8 although its key "b" is already taken by "beta"; the value is
        // dropped later without an error.
        EXPECT_EQ(b.setOrAdd(S().rLabels, Value::createPrimitiveValue(v)), 8);
    }
    EXPECT_EQ(refusal([&] { b.setOrAdd(S().rNotes, Value::createPrimitiveValue(true)); }),
              "CannotCastIncompatibleTypes");
    Root r = handle_cast<Root>(b.create());
    ASSERT_TRUE(r);
    // The sequence keeps the order in which values were given, while the labels below come out by
    // key.
    EXPECT_EQ(r->getNotes().values(), (std::vector<std::u16string>{u"beta", u"alpha", u"bravo"}));
    // One value per key: the first one given for a key stays.
    const std::vector<std::pair<const std::string, std::u16string>> labels(r->getLabels().begin(),
                                                                           r->getLabels().end());
    EXPECT_EQ(labels, (std::vector<std::pair<const std::string, std::u16string>>{{"a", u"alpha"}, {"b", u"beta"}}));
}

}  // namespace
}  // namespace qe0test
