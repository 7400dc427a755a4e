// Operation invokers: the framework's invoke reaches the member of the
// element's implementation, overrides included, with converted arguments.

#include <gtest/gtest.h>

#include "meta_fixture.hpp"
#include "qe0/meta/Invoker.hpp"

namespace meta_test {
namespace {

// Calls operations through the generic invoke of a model element and checks that the right member
// of its implementation runs, with arguments and results converted. The suite creates the meta
// classes and operations first and binds most operations to a member function of Counter::Impl
// through an invoker. Tests then create elements with make(), which announces them inside a
// transaction, and call them by operation object. The implementations find their meta class
// through g_schema, so the schema must exist before the first element and outlive the last.
enum class Mood { Calm, Busy };

// Here mood is the enumeration, while moodOp is the operation named "mood" that returns it.
struct CounterSchema {
    Package root;
    Class counter, bigCounter, plain;
    Enum mood;
    Operation add, describe, reset, self, names, moodOp, total, noInvoker;
};
// Set before the first test and null again after the last. getMetaClass() dereferences it without
// a check, so no element may be asked for its class outside that span.
CounterSchema* g_schema = nullptr;

class Counter : public ModelElement {
public:
    class Impl;
    Counter() noexcept = default;
    // Only declared here, because Impl is still incomplete. The definition follows the Impl class,
    // where the compiler knows that it derives from ModelElement::Impl and can convert the
    // pointer.
    explicit Counter(Impl* impl) noexcept;
    static meta::Class metaClass() { return g_schema->counter; }
};

class Counter::Impl : public ModelElement::Impl {
public:
    explicit Impl(const Model& model) : ModelElement::Impl(model, {}) {}
    meta::Class getMetaClass() const override { return g_schema->counter; }
    // Makes notifyCreated() callable from the fixture, which does so between the start and the
    // commit of a transaction.
    void announce() { notifyCreated(); }

    // Being virtual is what lets an invoker bound to this member reach an override, since a call
    // through a member pointer still dispatches on the object.
    virtual std::int32_t add(std::int32_t by) { return m_total += by; }
    virtual std::u16string describe(const std::u16string& prefix, bool loud) const {
        return prefix + (loud ? u"COUNTER" : u"counter");
    }
    virtual void reset() { m_total = 0; }
    // The handle takes a non-const Impl, while a const member sees itself as const, hence the
    // cast. The result is a new handle on the same implementation.
    virtual Counter self() const { return Counter(const_cast<Impl*>(this)); }
    virtual std::vector<std::u16string> names() const { return {u"a", u"b"}; }
    // The limit itself is still calm: a total of 10 gives Calm and 11 gives Busy.
    virtual Mood mood() const { return m_total > 10 ? Mood::Busy : Mood::Calm; }
    // Not virtual, unlike the other operations, and unsigned to fit the UnlimitedNatural result
    // declared for it in the schema.
    std::uint32_t total() const { return static_cast<std::uint32_t>(m_total); }

protected:
    std::int32_t m_total = 0;
};

Counter::Counter(Impl* impl) noexcept : ModelElement(impl) {}

class BigCounter : public Counter {
public:
    class Impl;
};

class BigCounter::Impl : public Counter::Impl {
public:
    using Counter::Impl::Impl;
    meta::Class getMetaClass() const override { return g_schema->bigCounter; }
    // Scaled by 100 so that the result tells which member ran: adding 2 gives 200 here and 2 in
    // the base.
    std::int32_t add(std::int32_t by) override { return m_total += 100 * by; }
};

// Derives straight from ModelElement::Impl and its meta class is no subclass of counter, so an
// operation of Counter must be refused on it.
class Plain : public ModelElement::Impl {
public:
    explicit Plain(const Model& model) : ModelElement::Impl(model, {}) {}
    meta::Class getMetaClass() const override { return g_schema->plain; }
    void announce() { notifyCreated(); }
};

class Invokers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_schema = new CounterSchema;
        CounterSchema& s = *g_schema;
        MetaBuild b;
        MetaRegistry& r = b.registry;
        s.root = Package::create(r.getModel(), uuidOf("0c1d2e3f-4a5b-3c6d-8e7f-000000000020"));
        s.root->setName(u"counting");
        auto cls = [&](const char16_t* name, const Class& super) {
            Class c = b.mp.createClass(name, "", false, "");
            c->setOwningPackage(s.root);
            c->setSuperclass(super);
            return c;
        };
        // The order matters: counter has to exist before bigCounter can take it as superclass.
        s.counter = cls(u"Counter", r.getModelElementClass());
        s.bigCounter = cls(u"BigCounter", s.counter);
        s.plain = cls(u"Plain", r.getModelElementClass());
        s.mood = b.mp.createEnum(u"Mood", "");
        s.mood->setOwningPackage(s.root);
        b.mp.createEnumLiteral(u"Calm", 0, "")->setParentEnum(s.mood);
        b.mp.createEnumLiteral(u"Busy", 1, "")->setParentEnum(s.mood);

        // Makes counter the owner in each case, so BigCounter gets the operations only by
        // inheritance. An upper bound above one marks a result with many values.
        auto op = [&](const char16_t* name, const Type& result, std::uint32_t upper = 1) {
            Operation o = b.mp.createOperation(name, {});
            o->setOwningType(s.counter);
            o->setType(result);
            o->setUpper(upper);
            return o;
        };
        s.add = op(u"add", r.getType("Integer"));
        // The template arguments are the result, the handle class and then the parameter types,
        // and they must agree with the member pointer. The operation is passed along as well, and
        // the results carry its declared type.
        s.add->setInvoker(std::make_shared<Invoker<std::int32_t, Counter, std::int32_t>>(s.add, &Counter::Impl::add));
        s.describe = op(u"describe", r.getType("String"));
        // Const members need ConstInvoker, because a pointer to a const member function is a
        // different type from a pointer to a non-const one.
        s.describe->setInvoker(std::make_shared<ConstInvoker<std::u16string, Counter, const std::u16string&, bool>>(
            s.describe, &Counter::Impl::describe));
        // An empty type stands for no result, and invoking the operation then gives an empty
        // value.
        s.reset = op(u"reset", Type());
        s.reset->setInvoker(std::make_shared<Invoker<void, Counter>>(s.reset, &Counter::Impl::reset));
        s.self = op(u"self", s.counter);
        s.self->setInvoker(std::make_shared<ConstInvoker<Counter, Counter>>(s.self, &Counter::Impl::self));
        s.names = op(u"names", r.getType("String"), kUnlimited);
        s.names->setInvoker(
            std::make_shared<ConstInvoker<std::vector<std::u16string>, Counter>>(s.names, &Counter::Impl::names));
        s.moodOp = op(u"mood", s.mood);
        s.moodOp->setInvoker(std::make_shared<ConstInvoker<Mood, Counter>>(s.moodOp, &Counter::Impl::mood));
        s.total = op(u"total", r.getType("UnlimitedNatural"));
        s.total->setInvoker(std::make_shared<ConstInvoker<std::uint32_t, Counter>>(s.total, &Counter::Impl::total));
        // Left without an invoker, so invoking it must be refused although the operation belongs
        // to the class.
        s.noInvoker = op(u"noInvoker", Type());
        b.transaction.commit();
    }
    static void TearDownTestSuite() {
        // Must run while g_schema is still valid, because the root package is read from it.
        destroyShop(g_schema->root);
        delete g_schema;
        g_schema = nullptr;
    }

    // Builds the element in the order handle, transaction, announcement, commit. The transaction
    // is closed on return, so the invocations in the tests run outside it.
    template <class I>
    ModelElement make() {
        auto* impl = new I(m_model);
        ModelElement e(impl);
        Transaction t = m_model->beginTransaction(false);
        impl->announce();
        t.commit();
        return e;
    }

    // Bound when the fixture object is made for a test, which is after the suite setup has filled
    // g_schema. Each test also gets its own model.
    const CounterSchema& s = *g_schema;
    Model m_model = Model::create();
};

Value integer(std::int32_t v) { return Value::createPrimitiveValue(v); }

TEST_F(Invokers, invoke_calls_the_member_with_converted_arguments) {
    const ModelElement c = make<Counter::Impl>();
    EXPECT_EQ(c->invoke(s.add, {integer(2)}).getValue<std::int32_t>(), 2);
    // The element keeps its state between calls: 2 from the first call plus 3 gives 5.
    EXPECT_EQ(c->invoke(s.add, {integer(3)}).getValue<std::int32_t>(), 5);
    EXPECT_EQ(c->invoke(s.total, {}).getValue<std::uint32_t>(), 5u);
    const Value text = c->invoke(s.describe, {Value::createPrimitiveValue(u"a "), Value::createPrimitiveValue(true)});
    EXPECT_EQ(text.getValue<std::u16string>(), u"a COUNTER");
    EXPECT_FALSE(c->invoke(s.reset, {}));
    EXPECT_EQ(c->invoke(s.total, {}).getValue<std::uint32_t>(), 0u);
}

TEST_F(Invokers, override_in_a_subclass_implementation_is_reached) {
    const ModelElement big = make<BigCounter::Impl>();
    // The invoker was bound to the member of Counter::Impl, yet 100 * 2 = 200 shows that the
    // override ran.
    EXPECT_EQ(big->invoke(s.add, {integer(2)}).getValue<std::int32_t>(), 200);
    // BigCounter inherits this member unchanged; it reads the total of 200 left by the call above,
    // which is over 10.
    EXPECT_EQ(big->invoke(s.moodOp, {}).getEnumValue(), static_cast<int>(Mood::Busy));
}

TEST_F(Invokers, results_are_typed_by_the_operation) {
    const ModelElement c = make<Counter::Impl>();
    const Value self = c->invoke(s.self, {});
    // The handle inside the value is a new one, so equality here means that both refer to the same
    // element.
    EXPECT_EQ(self.getElement(), c);
    EXPECT_EQ(self.getType(), s.counter);

    const Value mood = c->invoke(s.moodOp, {});
    EXPECT_EQ(mood.getType(), s.mood);
    EXPECT_EQ(mood.getEnumValue(), static_cast<int>(Mood::Calm));

    const Value names = c->invoke(s.names, {});
    // Stops the test if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(names.getValues().size(), 2u);
    EXPECT_EQ(names.getValues()[0].getValue<std::u16string>(), u"a");
    EXPECT_EQ(names.getValues()[1].getValue<std::u16string>(), u"b");
}

TEST_F(Invokers, refusals_leave_the_element_unchanged) {
    const ModelElement c = make<Counter::Impl>();
    const ModelElement plain = make<Plain>();
    struct Case {
        const char* what;
        ModelElement target;
        Operation operation;
        std::vector<Value> arguments;
        const char* key;
    };
    // The text "1" is not parsed into a number. An element of another class and an operation
    // without an invoker are refused with the same key.
    const Case cases[] = {
        {"too few arguments", c, s.add, {}, "InvalidArgumentCount"},
        {"too many arguments", c, s.add, {integer(1), integer(2)}, "InvalidArgumentCount"},
        {"argument of the wrong type", c, s.add, {Value::createPrimitiveValue(u"1")}, "CannotCastIncompatibleTypes"},
        {"element of another class", plain, s.add, {integer(1)}, "NoSuchOperation"},
        {"operation without invoker", c, s.noInvoker, {}, "NoSuchOperation"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(messageKeyOf([&] { k.target->invoke(k.operation, k.arguments); }), k.key) << k.what;
    // The refused calls carried 1 and 2 as arguments, so a total of 0 shows that none of them
    // reached add().
    EXPECT_EQ(c->invoke(s.total, {}).getValue<std::uint32_t>(), 0u);
}

}  // namespace
}  // namespace meta_test
