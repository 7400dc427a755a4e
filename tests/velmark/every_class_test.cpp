// The generated pattern on every concrete class of the schema, driven by the
// meta registry: creation with the schema defaults, reflective writes of every
// stored attribute with roll-back and commit, builders with children, and the
// refusal of read-only derived properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/uuid/uuid_io.hpp>

#include "fl/i18n.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "MessageExpectations.hpp"

namespace {

using namespace qe::zero;
using velmark::data::MetaPackageVelmark_data;

const MetaPackageVelmark_data& schema() { return MetaPackageVelmark_data::getInstance(); }

// Lists the classes that can be instantiated, in the order of the package's types. The cast gives
// a null handle for enumerations and primitives, which the condition drops together with abstract
// classes.
std::vector<meta::Class> concreteClasses() {
    std::vector<meta::Class> out;
    for (const meta::Type& t : schema().pkg_data->getTypes())
        if (meta::Class c = meta::Class::cast(t); c && !c->isAbstract()) out.push_back(c);
    return out;
}

// The first concrete class of the schema that may stand where `type` is expected.
meta::Class concreteFor(const meta::Type& type) {
    // Containments may be typed with an abstract class. The first match in schema order is taken,
    // so the choice is the same on each run.
    for (const meta::Class& c : concreteClasses())
        if (c->conformsTo(type)) return c;
    // A null handle when nothing conforms; `fill` asserts on it.
    return {};
}

// Selects the properties that the write and builder tests can treat alike: single values with a
// slot of their own and of enumeration or primitive type. Index 0 marks a derived property without
// a slot, and class-typed properties are references or children, tested separately.
bool isStoredAttribute(const meta::Property& p) {
    const meta::Type& t = p->getType();
    return p->getIndex() != 0 && !p->isMany() && !t->isClass();
}

// ASCII names of the schema, for messages.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string nameOf(const meta::Object& o) { return narrow(o->getName()); }

// The value that the schema's default text stands for (no default: false, 0, empty).
Value schemaDefault(const meta::Property& p) {
    // A missing default and an empty one are treated alike; the branches below turn the empty text
    // into the zero value of the type.
    const std::u16string text = p->getDefaultValue().value_or(u"");
    const meta::Type& t = p->getType();
    if (meta::Enum e = meta::Enum::cast(t)) {
        // Text that names no literal falls back to the value 0.
        const meta::EnumLiteral lit = e->getLiteral(text);
        return Value::createEnumValue(e, lit ? lit->getValue() : 0);
    }
    // Enumerations have returned by now, so what remains of the stored attributes is primitive. A
    // class-typed property must not be passed in, since the cast would give null and the switch
    // dereferences it.
    const meta::PrimitiveType prim = meta::PrimitiveType::cast(t);
    switch (prim->getValueKind()) {
        case ValueKind::String16: return Value::createPrimitiveValue(text);
        case ValueKind::String8: return Value::createPrimitiveValue(narrow(text));
        case ValueKind::Boolean: return Value::createPrimitiveValue(text == u"true");
        case ValueKind::Int32:
            // The test for empty text is needed because std::stoi throws on an empty string.
            return Value::createPrimitiveValue(static_cast<std::int32_t>(text.empty() ? 0 : std::stoi(narrow(text))));
        case ValueKind::UInt32:
            return Value::createPrimitiveValue(static_cast<std::uint32_t>(text.empty() ? 0 : std::stoul(narrow(text))));
        // Records the failure without stopping the test; the empty Value returned then fails the
        // caller's comparison too.
        default: ADD_FAILURE() << "unexpected primitive " << nameOf(prim); return Value();
    }
}

// A value of the property's type that differs from `current`.
Value otherValue(const meta::Property& p, const Value& current) {
    const meta::Type& t = p->getType();
    // Built from the property's index, so two text attributes of one class get different values:
    // index 3 gives `v3`. A swapped slot would show up in the comparisons.
    const std::string tag = "v" + std::to_string(p->getIndex());
    if (meta::Enum e = meta::Enum::cast(t)) {
        // Takes the first literal whose value is not the current one. With current value 0 and
        // literals 0, 1 and 2 the result is 1.
        for (const meta::EnumLiteral& lit : e->getLiterals())
            if (lit->getValue() != current.getEnumValue()) return Value::createEnumValue(lit);
        // Reached when no literal differs from the current value, for instance with a single
        // literal.
        return Value();
    }
    // Dispatches on the kind of the current value and not on the declared type, so `current` must
    // already hold a value of the property's kind.
    switch (current.kind()) {
        case ValueKind::String16: return Value::createPrimitiveValue(std::u16string(tag.begin(), tag.end()));
        case ValueKind::String8: return Value::createPrimitiveValue(tag);
        case ValueKind::Boolean: return Value::createPrimitiveValue(!current.getValue<bool>());
        case ValueKind::Int32: return Value::createPrimitiveValue(current.getValue<std::int32_t>() + 1);
        // Stays unsigned, so the addition is well defined for any current value; a default of 0
        // becomes 8.
        case ValueKind::UInt32: return Value::createPrimitiveValue(current.getValue<std::uint32_t>() + 8u);
        default: ADD_FAILURE() << "unexpected value of " << nameOf(p); return Value();
    }
}

// Uses all properties, inherited ones included, so attributes declared in an abstract base are
// tested again on each concrete class.
std::vector<meta::Property> storedAttributes(const meta::Class& c) {
    std::vector<meta::Property> out;
    for (const meta::Property& p : c->getAllProperties())
        if (isStoredAttribute(p)) out.push_back(p);
    return out;
}

TEST(EveryClass, is_created_with_the_schema_defaults) {
    for (const meta::Class& c : concreteClasses()) {
        Model model = Model::create();
        const ModelElement e = createReflective(c, model);
        ASSERT_TRUE(e) << c->getQualifiedName();
        EXPECT_EQ(e->getMetaClass(), c);
        EXPECT_TRUE(e->isInModel());
        for (const meta::Property& p : storedAttributes(c)) {
            // A stored attribute counts as having a value even while it still holds its default.
            EXPECT_TRUE(e->hasPropertyValue(p)) << c->getQualifiedName() << "." << nameOf(p);
            EXPECT_EQ(e->getPropertyValue(p), schemaDefault(p)) << c->getQualifiedName() << "." << nameOf(p);
        }
        for (const meta::Property& p : c->getAllProperties()) {
            // Looks at the class-typed slots left out above; a new element must have no children
            // and no references in them.
            if (p->getIndex() == 0 || !p->getType()->isClass()) continue;
            EXPECT_FALSE(e->hasPropertyValue(p)) << c->getQualifiedName() << "." << nameOf(p);
        }
    }
}

TEST(EveryClass, reflective_writes_of_stored_attributes_roll_back_to_the_defaults_and_commit) {
    for (const meta::Class& c : concreteClasses()) {
        Model model = Model::create();
        const ModelElement e = createReflective(c, model);
        // Holds the accepted writes only, because the two later rounds must not repeat a value
        // that a rule has refused.
        std::vector<std::pair<meta::Property, Value>> written;
        {
            Transaction t = model->beginTransaction();
            for (const meta::Property& p : storedAttributes(c)) {
                const Value before = e->getPropertyValue(p);
                // Derived from the value read just before, so the write is a real change and the
                // roll-back below has something to undo.
                const Value v = otherValue(p, before);
                try {
                    e->setPropertyValue(p, v);
                } catch (const foundation::core::except::IMsgIDException&) {
                    // A rule of the class refuses this value: the write goes through
                    // the same setter, so the element keeps what it had.
                    EXPECT_EQ(e->getPropertyValue(p), before)
                        << "refused: " << c->getQualifiedName() << "." << nameOf(p);
                    // Leaves the refused pair out of `written` and goes on in the same transaction
                    // with the next attribute.
                    continue;
                }
                EXPECT_EQ(e->getPropertyValue(p), v) << c->getQualifiedName() << "." << nameOf(p);
                written.emplace_back(p, v);
            }
            // The new values were visible inside the transaction; after this the element must show
            // the schema defaults again.
            t.rollBack();
        }
        for (const auto& [p, v] : written)
            EXPECT_EQ(e->getPropertyValue(p), schemaDefault(p))
                << "after roll-back: " << c->getQualifiedName() << "." << nameOf(p);
        {
            Transaction t = model->beginTransaction();
            // Repeats the accepted writes in their first order, starting again from the defaults,
            // so that rules which look at other attributes meet the same state as before.
            for (const auto& [p, v] : written) e->setPropertyValue(p, v);
            t.commit();
        }
        for (const auto& [p, v] : written)
            EXPECT_EQ(e->getPropertyValue(p), v) << "after commit: " << c->getQualifiedName() << "." << nameOf(p);
    }
}

// Notes what `fill` put into one containment, so that the tests can compare the created element
// with it.
struct Child {
    meta::Property property;
    meta::Class type;
    // The number of children handed over: 2 for a collection, 1 for a single slot.
    std::size_t count;
};

// A builder of the class with a value other than the default for every
// stored attribute and children for every containment.
struct FilledBuilder {
    std::unique_ptr<ModelElement::Builder> builder;
    std::vector<std::pair<meta::Property, Value>> values;
    std::vector<Child> children;
};

// Returns its result through `f` because the ASSERT macros work only in functions returning void.
// A failed ASSERT leaves this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void fill(const meta::Class& c, const Model& model, FilledBuilder& f) {
    f.builder = c->instantiateBuilder(model);
    ASSERT_TRUE(f.builder) << c->getQualifiedName();
    ModelElement::Builder& builder = *f.builder;
    std::vector<std::pair<meta::Property, Value>>& values = f.values;
    std::vector<Child>& children = f.children;
    for (const meta::Property& p : storedAttributes(c)) {
        // No element exists yet to read from, so the schema default stands in for the current
        // value.
        const Value v = otherValue(p, schemaDefault(p));
        // setOrAdd answers the index of the property it has set, which shows that the value went
        // to the right slot.
        EXPECT_EQ(builder.setOrAdd(p, v), static_cast<int>(p->getIndex())) << c->getQualifiedName() << "." << nameOf(p);
        values.emplace_back(p, v);
    }
    for (const meta::Property& p : c->getAllProperties()) {
        if (p->getIndex() == 0 || !p->isContainment()) continue;
        const meta::Class type = concreteFor(p->getType());
        ASSERT_TRUE(type) << nameOf(p);
        // Two children in a collection show that the second call adds to the first and does not
        // replace it.
        const std::size_t count = p->isMany() ? 2 : 1;
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<ModelElement::Builder> child = type->instantiateBuilder(model);
            // Keyed collections refuse a key twice, so the children get `key0` and `key1`. Without
            // this both would arrive with the same default key.
            if (const meta::Property& key = p->getQualifiedBy())
                child->setOrAdd(key, Value::createPrimitiveValue("key" + std::to_string(i)));
            // The child builder is passed as a reference to its unique_ptr, which the parent
            // empties when it takes ownership; the check after this one relies on that.
            EXPECT_EQ(builder.setOrAdd(p, child), static_cast<int>(p->getIndex()))
                << c->getQualifiedName() << "." << nameOf(p);
            EXPECT_FALSE(child) << "the builder takes the child builder";
        }
        children.push_back({p, type, count});
    }
}

// The elements a containment holds.
std::vector<ModelElement> containedBy(const ModelElement& e, const meta::Property& p) {
    // Flattens both shapes of containment into one list: a collection gives its items, a filled
    // single slot gives one element, and an empty slot gives an empty list. Callers can then
    // compare sizes without asking which shape they have.
    const Value held = e->getPropertyValue(p);
    std::vector<ModelElement> elements;
    if (AbstractOwnedCollection* coll = held.getCollection()) {
        for (const Value& item : coll->getValues()) elements.push_back(item.getElement());
    } else if (ModelElement k = held.getElement()) {
        elements.push_back(k);
    }
    return elements;
}

TEST(EveryClass, builder_creates_the_element_with_its_values_and_children) {
    for (const meta::Class& c : concreteClasses()) {
        Model model = Model::create();
        FilledBuilder f;
        ASSERT_NO_FATAL_FAILURE(fill(c, model, f));
        // A plain view of the builder; ownership stays with `f`, which must live until the element
        // has been created.
        ModelElement::Builder* builder = f.builder.get();
        const ModelElement e = builder->create();
        ASSERT_TRUE(e) << c->getQualifiedName();
        EXPECT_EQ(e->getMetaClass(), c);
        for (const auto& [p, v] : f.values)
            EXPECT_EQ(e->getPropertyValue(p), v) << c->getQualifiedName() << "." << nameOf(p);
        for (const Child& child : f.children) {
            const std::vector<ModelElement> elements = containedBy(e, child.property);
            // Has to stop on a mismatch, since the loop below would otherwise pass over missing
            // children without a word.
            ASSERT_EQ(elements.size(), child.count) << c->getQualifiedName() << "." << nameOf(child.property);
            for (const ModelElement& k : elements) {
                ASSERT_TRUE(k) << c->getQualifiedName() << "." << nameOf(child.property);
                EXPECT_EQ(k->getMetaClass(), child.type);
                // Checks the link upwards as well: the child must know its parent and the property
                // that holds it, not merely appear in the parent's list.
                EXPECT_EQ(k->container(), e);
                EXPECT_EQ(k->containmentFeature(), child.property);
                EXPECT_TRUE(k->isInModel());
            }
        }
    }
}

// A reset builder makes what a new one makes: nothing of the values and
// children it held before reaches the next element.
TEST(EveryClass, reset_builder_creates_an_element_with_the_schema_defaults_and_no_children) {
    for (const meta::Class& c : concreteClasses()) {
        Model model = Model::create();
        FilledBuilder f;
        // The builder is filled completely before the first create, so anything that survives the
        // reset is visible in `second`.
        ASSERT_NO_FATAL_FAILURE(fill(c, model, f));
        ModelElement::Builder* builder = f.builder.get();
        const ModelElement first = builder->create();
        ASSERT_TRUE(first) << c->getQualifiedName();
        ASSERT_TRUE(builder->reset()) << c->getQualifiedName();
        // The mask has one bit for each property set; with a bit left over, the builder would
        // still regard that property as set.
        EXPECT_TRUE(builder->getMask().none()) << c->getQualifiedName();
        const ModelElement second = builder->create();
        ASSERT_TRUE(second) << c->getQualifiedName();
        // Guards against the builder handing out its first element again.
        EXPECT_FALSE(second == first) << c->getQualifiedName();
        for (const meta::Property& p : storedAttributes(c))
            EXPECT_EQ(second->getPropertyValue(p), schemaDefault(p)) << c->getQualifiedName() << "." << nameOf(p);
        for (const Child& child : f.children) {
            EXPECT_TRUE(containedBy(second, child.property).empty())
                << c->getQualifiedName() << "." << nameOf(child.property);
            // The reset must not reach back into what was already created: `first` keeps the
            // children it was given.
            EXPECT_EQ(containedBy(first, child.property).size(), child.count)
                << c->getQualifiedName() << "." << nameOf(child.property);
        }
    }
}

TEST(EveryClass, reflective_write_of_a_read_only_derived_property_is_refused_with_its_qualified_name) {
    // Counts the refusals, because the loop would pass without testing anything if no class had a
    // read-only property.
    int refused = 0;
    for (const meta::Class& c : concreteClasses()) {
        Model model = Model::create();
        const ModelElement e = createReflective(c, model);
        for (const meta::Property& p : c->getAllProperties()) {
            if (!p->isReadOnly()) continue;
            // Built from the owning class and not from `c`: an inherited property is reported
            // under the class that declares it.
            const std::u16string qualified = u"velmark.data." + p->getOwningClass()->getName() + u"." + p->getName();
            // An empty Value is enough, since the refusal must come before the value itself is
            // looked at.
            velmark_test::expectFramework([&] { e->setPropertyValue(p, Value()); }, "CannotSetReadOnlyProperty",
                                          {qualified});
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// A value that no literal carries could be neither saved nor shown: the
// setter behind a reflective write and the builder refuse it, and the
// element keeps what it had.
TEST(EveryClass, enumeration_values_without_a_literal_are_refused_by_writes_and_builders) {
    int refused = 0;
    for (const meta::Class& c : concreteClasses()) {
        for (const meta::Property& p : c->getAllProperties()) {
            const meta::Enum e = meta::Enum::cast(p->getType());
            // Read-only properties are refused with a different message and collections take no
            // single value, so both are left to other tests.
            if (!e || p->isReadOnly() || p->isMany()) continue;
            std::int32_t unused = 0;
            // Ends one above the highest literal: literals 0, 1 and 2 give 3. Starting from 0
            // keeps the result at 0 or more.
            for (const meta::EnumLiteral& lit : e->getLiterals()) unused = std::max(unused, lit->getValue() + 1);
            const Value bad = Value::createEnumValue(e, unused);
            const std::string what = c->getQualifiedName() + "." + nameOf(p);

            Model model = Model::create();
            const ModelElement element = createReflective(c, model);
            // Derived properties have no slot, so there is no earlier value to compare and no
            // builder bit to test.
            if (p->getIndex() == 0) {
                // Derived: the class's own setter is not reached (a bare element
                // may not even answer the property).
                velmark_test::expectFramework([&] { element->setPropertyValue(p, bad); }, "InvalidValue");
            } else {
                const Value before = element->getPropertyValue(p);
                velmark_test::expectFramework([&] { element->setPropertyValue(p, bad); }, "InvalidValue");
                EXPECT_EQ(element->getPropertyValue(p), before) << what;
                std::unique_ptr<ModelElement::Builder> builder = c->instantiateBuilder(model);
                velmark_test::expectFramework([&] { builder->setOrAdd(p, bad); }, "InvalidValue");
                // The refused value must not count as set, or the builder would go on to create an
                // element with it.
                EXPECT_FALSE(builder->getMask().test(p->getIndex())) << what;
            }
            // Counts derived and stored properties together; the final check fails if the schema
            // offered neither.
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// A text longer than a saved value can hold would be taken and then refuse
// every save: each stored text attribute refuses it, through the setter and
// the builder, naming the entry (its name, else its UUID) and the property,
// and the element keeps every value it had. A text at the limit is taken.
TEST(EveryClass, stored_texts_over_the_saved_limit_are_refused_by_writes_and_builders) {
    // The limit as text, because the refusal carries it as its last message argument.
    const std::u16string limit = fl::i18n::to_ustring(std::to_string(io::kMaxValueBytes));
    // The limit is in bytes of UTF-8, and this character takes two. With a limit of 10 the text
    // has 6 units, which is below 10, but 12 bytes, which is above. A check that counted units
    // would let it through.
    const Value over16 = Value::createPrimitiveValue(std::u16string(io::kMaxValueBytes / 2 + 1, u'\u00e9'));
    // One byte for each character, so a single one too many is enough here.
    const Value over8 = Value::createPrimitiveValue(std::string(io::kMaxValueBytes + 1, 'x'));
    // With a limit of 10 this gives 5 units and exactly 10 bytes, the longest such text that must
    // be accepted.
    const Value at16 = Value::createPrimitiveValue(std::u16string(io::kMaxValueBytes / 2, u'\u00e9'));
    const meta::Property name = schema().prop_CoderDataNamedEntry_Name;
    int refused = 0;
    for (const meta::Class& c : concreteClasses()) {
        for (const meta::Property& p : storedAttributes(c)) {
            // The kind is taken from the default value, which saves a second look at the primitive
            // type; other kinds have no length to test.
            const ValueKind kind = schemaDefault(p).kind();
            if (kind != ValueKind::String16 && kind != ValueKind::String8) continue;
            const std::string what = c->getQualifiedName() + "." + nameOf(p);
            SCOPED_TRACE(what);
            Model model = Model::create();
            const ModelElement element = createReflective(c, model);
            // Gives named entries a name so that the message can use it. When Name itself is under
            // test it stays at its default, and the expected text follows from whatever the
            // element then holds.
            if (c->conformsTo(schema().cls_CoderDataNamedEntry) && p != name) {
                Transaction t = model->beginTransaction();
                element->setPropertyValue(name, Value::createPrimitiveValue(std::u16string(u"Named")));
                t.commit();
            }
            // Looked up on the class by name, so it also finds a Name property on classes that are
            // not named entries.
            const meta::Property own = c->getProperty(u"Name");
            const Value named = own ? element->getPropertyValue(own) : Value();
            // Mirrors how the message picks its subject: a Name that is 16-bit text and not empty,
            // else the UUID. The kind is tested first, so the text is read only from a value that
            // holds one.
            const std::u16string entry = named.kind() == ValueKind::String16 && !named.getText16().empty()
                                             ? named.getText16()
                                             : fl::i18n::to_ustring(boost::uuids::to_string(element->identifier()));
            // All stored attributes are recorded, not just `p`, so that a side effect of the
            // refused write on another attribute shows.
            std::vector<Value> before;
            for (const meta::Property& q : storedAttributes(c)) before.push_back(element->getPropertyValue(q));
            const Value& over = kind == ValueKind::String16 ? over16 : over8;
            {
                // The refusal happens inside an open transaction that is then committed, which
                // would make any partial write permanent and visible in `after`.
                Transaction t = model->beginTransaction();
                velmark_test::expectFramework([&] { element->setPropertyValue(p, over); }, "ValueTooLarge",
                                              {entry, p->getQualifiedName16(), limit});
                t.commit();
            }
            std::vector<Value> after;
            for (const meta::Property& q : storedAttributes(c)) after.push_back(element->getPropertyValue(q));
            EXPECT_EQ(after, before);
            std::unique_ptr<ModelElement::Builder> builder = c->instantiateBuilder(model);
            // A builder has no element yet, and so neither a name nor a UUID to report; the
            // message names the class in that place.
            velmark_test::expectFramework([&] { builder->setOrAdd(p, over); }, "ValueTooLarge",
                                          {c->getQualifiedName16(), p->getQualifiedName16(), limit});
            EXPECT_FALSE(builder->getMask().test(p->getIndex()));
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    // At the limit: two bytes of UTF-8 for each of half the limit's units.
    Model model = Model::create();
    // One attribute is enough for the accepting side; the refusals above already covered each
    // stored text.
    const ModelElement element = createReflective(schema().cls_FunctionClass, model);
    Transaction t = model->beginTransaction();
    element->setPropertyValue(schema().prop_FunctionClass_Description, at16);
    t.commit();
    EXPECT_EQ(element->getPropertyValue(schema().prop_FunctionClass_Description), at16);
}

// Spells out the names by hand, where the general test above computes them from the schema, so a
// mistake in that computation cannot hide here.
TEST(EveryClass, read_only_refusals_name_the_declaring_class) {
    Model model = Model::create();
    const ModelElement sc = createReflective(schema().cls_StorageClass, model);
    const ModelElement ms = createReflective(schema().cls_MemorySection, model);
    struct Case {
        ModelElement element;
        // Points into the schema object, which is fetched through its shared instance and outlives
        // the table.
        const meta::Property* property;
        std::u16string name;
    };
    // `DataSource` appears twice, once for each abstract base that declares it; the concrete
    // classes `StorageClass` and `MemorySection` must not be named in its place.
    const std::vector<Case> cases = {
        {sc, &schema().prop_CoderDataNamedEntry_isFromShippingContainer,
         u"velmark.data.CoderDataNamedEntry.isFromShippingContainer"},
        {sc, &schema().prop_AbstractStorageClass_DataSource, u"velmark.data.AbstractStorageClass.DataSource"},
        {sc, &schema().prop_StorageClass_MultiInstanceStorageType,
         u"velmark.data.StorageClass.MultiInstanceStorageType"},
        {sc, &schema().prop_StorageClass_CSCAttributesSchema, u"velmark.data.StorageClass.CSCAttributesSchema"},
        {ms, &schema().prop_AbstractMemorySection_DataSource, u"velmark.data.AbstractMemorySection.DataSource"},
    };
    for (const Case& c : cases)
        velmark_test::expectFramework(
            [&] { c.element->setPropertyValue(*c.property, Value::createPrimitiveValue(u"x")); },
            "CannotSetReadOnlyProperty", {c.name});
}

TEST(EveryClass, every_concrete_entry_answers_the_section_it_belongs_to) {
    // Keyed by the bare class name. A new concrete entry class needs a row here, or the lookup
    // below fails.
    const std::map<std::u16string, std::string> sections = {
        {u"AccessMethod", "Coder_Data.AccessMethods"},
        {u"AccessMethodContext", "Coder_Data.AccessMethods"},
        {u"C_Definitions", "Coder_Data"},
        {u"Container", "Coder_Data"},
        {u"DataConfiguration", "Coder_Data.SoftwareComponentTemplates"},
        {u"DataTransferService", "Coder_Data.RTEDefinitions"},
        {u"FunctionClass", "Coder_Data.FunctionClasses"},
        {u"FunctionConfiguration", "Coder_Data.SoftwareComponentTemplates"},
        {u"LegacyMemorySection", "Coder_Data.MemorySections"},
        {u"LegacyStorageClass", "Coder_Data.StorageClasses"},
        {u"MemorySection", "Coder_Data.MemorySections"},
        {u"RootIOService", "Coder_Data.RTEDefinitions"},
        {u"RuntimeEnvironment", "Coder_Data.RTEDefinitions"},
        {u"SoftwareComponentTemplate", "Coder_Data.SoftwareComponentTemplates"},
        {u"StorageClass", "Coder_Data.StorageClasses"},
        {u"StructuredImplementation", "Coder_Data.StorageClasses"},
        {u"TimerService", "Coder_Data.RTEDefinitions"},
        {u"UnstructuredImplementation", "Coder_Data.StorageClasses"},
    };
    std::size_t entries = 0;
    for (const meta::Class& c : concreteClasses()) {
        if (!c->conformsTo(schema().cls_CoderDataEntry)) continue;
        ++entries;
        Model model = Model::create();
        // The element is created without an owner, so the section must follow from its class and
        // not from where it is filed.
        const ModelElement e = createReflective(c, model);
        const auto expected = sections.find(c->getName());
        // Stops before the iterator is used, since dereferencing end() in the next check would be
        // undefined.
        ASSERT_NE(expected, sections.end()) << c->getQualifiedName();
        // Calls the operation through the meta layer with no arguments, which tests its dispatch
        // to the concrete class as well as the answer.
        EXPECT_EQ(e->invoke(schema().op_CoderDataEntry_getSection, {}).getValue<std::string>(), expected->second)
            << c->getQualifiedName();
    }
    // Catches the opposite gap: a row whose class is gone or no longer an entry makes the table
    // larger than the count.
    EXPECT_EQ(entries, sections.size());
}

}  // namespace
