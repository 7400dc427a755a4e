// The dictionary's XML form: a dictionary holding every concrete class of the
// schema, each stored attribute and reference away from its default, written
// as UTF-16 and UTF-8 text and into a package file, reads back equal element
// by element, UUIDs included; transient properties stay out of the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "krdd/KrDDPackager.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "LifecycleTestSupport.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace {

using namespace qe::zero;
using velmark::data::Container;
using velmark::data::XMLSerializationHelper;

// Fills a dictionary by walking the schema's metadata, writes it, reads it back and compares the
// two trees. FullDictionary builds the containment tree with builders first and sets the
// references in a second pass, when their targets exist. The same predicates decide what is filled
// and what expectSameTree compares, so a new attribute, reference or containment in the schema is
// picked up without a list to maintain. The fixture builds a fresh dictionary for each test.
const velmark::data::MetaPackageVelmark_data& schema() { return velmark::data::MetaPackageVelmark_data::getInstance(); }

// The package also lists types that are not classes. The cast gives null for those, and the
// condition drops them together with abstract classes, which cannot be instantiated.
std::vector<meta::Class> concreteClasses() {
    std::vector<meta::Class> out;
    for (const meta::Type& t : schema().pkg_data->getTypes())
        if (meta::Class c = meta::Class::cast(t); c && !c->isAbstract()) out.push_back(c);
    return out;
}

std::string nameOf(const meta::Object& o) { return o->getName8(); }

// The common base of the predicates for attributes, references and containments: what fails here
// is neither filled through them nor compared.
bool isStored(const meta::Property& p) { return p->getIndex() != 0 && !p->isDerived() && !p->isTransient(); }

bool isSingleAttribute(const meta::Property& p) {
    const meta::Type& t = p->getType();
    return isStored(p) && !p->isMany() && (t->isPrimitive() || t->isEnumeration());
}

// Set too, so that its absence from the text means something.
bool isSingleTransient(const meta::Property& p) {
    const meta::Type& t = p->getType();
    // Repeats the conditions of isSingleAttribute instead of calling it, because isStored rejects
    // transient properties.
    return p->getIndex() != 0 && p->isTransient() && !p->isDerived() && !p->isMany() &&
           (t->isPrimitive() || t->isEnumeration());
}

// The container side of a containment is implied by the nesting.
bool isReference(const meta::Property& p) {
    // A reference may have no opposite, so the handle is tested before it is asked about
    // containment.
    const meta::Property& opposite = p->getOpposite();
    return isStored(p) && p->getType()->isClass() && !p->isContainment() && !(opposite && opposite->isContainment());
}

// A value unlike the default, distinct per element so that names do not collide.
Value otherValue(const meta::Property& p, const Value& current, int serial) {
    // Enumerations come first because the switch below has no case for them. The first literal
    // with another value is taken; if there is none, the current value stays.
    if (meta::Enum e = meta::Enum::cast(p->getType())) {
        for (const meta::EnumLiteral& lit : e->getLiterals())
            if (lit->getValue() != current.getEnumValue()) return Value::createEnumValue(lit);
        return current;
    }
    // For a property x of the element with serial 7 the text is x_7, so the same property differs
    // from element to element.
    const std::string tag = nameOf(p) + "_" + std::to_string(serial);
    switch (current.kind()) {
        // Each char becomes one UTF-16 unit, which is correct as long as the schema's names are
        // ASCII.
        case ValueKind::String16: return Value::createPrimitiveValue(std::u16string(tag.begin(), tag.end()));
        case ValueKind::String8: return Value::createPrimitiveValue(tag);
        case ValueKind::Boolean: return Value::createPrimitiveValue(!current.getValue<bool>());
        // Added to the default, so 0 becomes 3. A default within 3 of the type's maximum would
        // overflow.
        case ValueKind::Int32: return Value::createPrimitiveValue(current.getValue<std::int32_t>() + 3);
        case ValueKind::UInt32: return Value::createPrimitiveValue(current.getValue<std::uint32_t>() + 5u);
        // A kind without a case above keeps its current value.
        default: return current;
    }
}

std::vector<ModelElement> elementsOf(const Value& held) {
    std::vector<ModelElement> out;
    // Puts a collection and a single slot into the same form. An unset slot gives an empty list,
    // so callers can compare sizes without a null check.
    if (AbstractOwnedCollection* coll = held.getCollection()) {
        for (const Value& item : coll->getValues()) out.push_back(item.getElement());
    } else if (ModelElement e = held.getElement()) {
        out.push_back(e);
    }
    return out;
}

// Builds a dictionary reaching every concrete class that a containment of
// Container's tree can hold, with every stored attribute and reference set.
class FullDictionary {
public:
    FullDictionary() {
        // Only the root builder is asked to create; the nested builders have been handed to their
        // parents by then.
        std::unique_ptr<ModelElement::Builder> root = build(Container::metaClass(), {});
        container = handle_cast<Container>(root->create());
        Transaction t = model->beginTransaction(true);
        // A separate pass over the finished tree, since a reference may point to an element
        // anywhere in it, including one that is built later than its owner.
        setReferences(container);
        t.commit();
    }

    Model model = Model::create();
    Container container;
    // Qualified names. build() reads it to prefer kinds not made yet, and the coverage test reads
    // it at the end.
    std::set<std::string> classesMade;
    // One entry of the form class.property for each accepted reference, so an entry can repeat
    // when several elements share a class.
    std::vector<std::string> referencesSet;

private:
    // The path holds the classes from the root down to this element and is passed by value, so one
    // branch does not affect its siblings. A class already on the path is not used again below it,
    // which ends the recursion even where the schema lets a class contain itself indirectly.
    std::unique_ptr<ModelElement::Builder> build(const meta::Class& c, std::vector<meta::Class> path) {
        classesMade.insert(c->getQualifiedName());
        path.push_back(c);
        std::unique_ptr<ModelElement::Builder> b = c->instantiateBuilder(model);
        // A throwaway element that supplies the defaults. It lives in a model of its own, so it
        // does not turn up beside the dictionary.
        const ModelElement defaults = createReflective(c, Model::create());
        // Taken before the children are built, because the recursion raises the counter: the root
        // gets 1 and its first child 2.
        const int serial = ++m_serial;
        for (const meta::Property& p : c->getAllProperties())
            if (isSingleAttribute(p) || isSingleTransient(p))
                b->setOrAdd(p, otherValue(p, defaults->getPropertyValue(p), serial));
        for (const meta::Property& p : c->getAllProperties()) {
            if (!isStored(p) || !p->isContainment()) continue;
            std::vector<meta::Class> kinds;
            for (const meta::Class& k : concreteClasses())
                if (k->conformsTo(p->getType()) && std::find(path.begin(), path.end(), k) == path.end())
                    kinds.push_back(k);
            if (kinds.empty()) continue;
            // A slot for many gets one element of each kind; a single slot has room for one and
            // must choose.
            if (!p->isMany()) {
                // One slot: the first kind not made yet, so that every kind turns up somewhere.
                const auto fresh = std::find_if(kinds.begin(), kinds.end(), [this](const meta::Class& k) {
                    return !classesMade.count(k->getQualifiedName());
                });
                // When every kind has been made already, the first one fills the slot, so that it
                // is not left empty.
                kinds = {fresh == kinds.end() ? kinds.front() : *fresh};
            }
            for (const meta::Class& k : kinds) {
                std::unique_ptr<ModelElement::Builder> kb = build(k, path);
                // Some containments look their elements up by a key property, which has to differ
                // between siblings. Each build() raises the counter at least once, so keys do not
                // repeat: after serial 7, two childless siblings get key8 and key9.
                if (const meta::Property& key = p->getQualifiedBy())
                    kb->setOrAdd(key, Value::createPrimitiveValue("key" + std::to_string(m_serial)));
                b->setOrAdd(p, kb);
            }
        }
        return b;
    }

    // Depth first, with an element ahead of its children. setReferences tries targets in this
    // order, so the result is the same on each run.
    void collect(const ModelElement& e, std::vector<ModelElement>& all) {
        all.push_back(e);
        for (const meta::Property& p : e->getMetaClass()->getAllProperties())
            if (isStored(p) && p->isContainment())
                for (const ModelElement& k : elementsOf(e->getPropertyValue(p))) collect(k, all);
    }

    void setReferences(const ModelElement& root) {
        std::vector<ModelElement> all;
        collect(root, all);
        for (const ModelElement& e : all) {
            for (const meta::Property& p : e->getMetaClass()->getAllProperties()) {
                if (!isReference(p)) continue;
                for (const ModelElement& target : all) {
                    // An element is not offered to itself, and the type test saves attempts that
                    // could not succeed.
                    if (target == e || !target->getMetaClass()->conformsTo(p->getType())) continue;
                    // The schema's rules are not known here, so each candidate is simply tried.
                    // The first one accepted ends the search through the break below, so each
                    // reference of an element gets at most one target from it.
                    try {
                        if (p->isMany()) {
                            e->getPropertyValue(p).getCollection()->addValue(Value::createElementValue(target));
                        } else {
                            e->setPropertyValue(p, Value::createElementValue(target));
                        }
                        // Reached only when the write did not throw, so a refused target leaves no
                        // entry.
                        referencesSet.push_back(e->getMetaClass()->getQualifiedName() + "." + nameOf(p));
                    } catch (const foundation::core::except::IMsgIDException&) {
                        continue;  // a rule refuses this target; try the next one
                    }
                    break;
                }
            }
        }
    }

    int m_serial = 0;
};

// Equal class, UUID, stored attributes and references (by target UUID), and
// contained elements in order.
void expectSameTree(const ModelElement& a, const ModelElement& b, const std::string& where) {
    // A failed ASSERT leaves only this call; the caller goes on with the next sibling, so one bad
    // element does not hide differences elsewhere.
    ASSERT_TRUE(a) << where;
    ASSERT_TRUE(b) << where;
    // Must hold before the loop, which takes the properties from a's class and reads them from b
    // too.
    ASSERT_EQ(a->getMetaClass(), b->getMetaClass()) << where;
    EXPECT_EQ(a->identifier(), b->identifier()) << where;
    // Grows with the depth into a path such as utf16/Container, so a failure message tells where
    // in the tree it happened.
    const std::string here = where + "/" + a->getMetaClass()->getName8();
    for (const meta::Property& p : a->getMetaClass()->getAllProperties()) {
        if (isSingleAttribute(p)) {
            EXPECT_EQ(a->getPropertyValue(p), b->getPropertyValue(p)) << here << "." << nameOf(p);
        } else if (isReference(p)) {
            // The two trees live in different models, so targets are matched by UUID and not by
            // handle. The order within a collection counts too.
            const auto ta = elementsOf(a->getPropertyValue(p));
            const auto tb = elementsOf(b->getPropertyValue(p));
            // Has to stop here on a mismatch, because the loop runs to the size of the first list
            // and indexes both.
            ASSERT_EQ(ta.size(), tb.size()) << here << "." << nameOf(p);
            for (std::size_t i = 0; i < ta.size(); ++i)
                EXPECT_EQ(ta[i]->identifier(), tb[i]->identifier()) << here << "." << nameOf(p);
        } else if (isStored(p) && p->isContainment()) {
            const auto ka = elementsOf(a->getPropertyValue(p));
            const auto kb = elementsOf(b->getPropertyValue(p));
            ASSERT_EQ(ka.size(), kb.size()) << here << "." << nameOf(p);
            // Recurses only through containments. References are not followed, so a cycle among
            // them cannot make the walk endless.
            for (std::size_t i = 0; i < ka.size(); ++i) expectSameTree(ka[i], kb[i], here + "." + nameOf(p));
        }
    }
}

class XmlRoundTrip : public ::testing::Test {
protected:
    FullDictionary dictionary;
};

TEST_F(XmlRoundTrip, dictionary_reaches_every_concrete_class_and_sets_references) {
    // Every concrete class that some containment of the schema can hold.
    std::set<std::string> all;
    // Worked out from the schema alone, without FullDictionary, so that a class it misses is
    // noticed. A class counts when some concrete owner has a stored containment that accepts it.
    for (const meta::Class& owner : concreteClasses())
        for (const meta::Property& p : owner->getAllProperties())
            if (isStored(p) && p->isContainment())
                for (const meta::Class& c : concreteClasses())
                    if (c->conformsTo(p->getType())) all.insert(c->getQualifiedName());
    // With an empty set the loop below would find nothing missing and the test would pass without
    // checking anything.
    ASSERT_FALSE(all.empty());
    std::vector<std::string> missing;
    for (const std::string& name : all)
        if (!dictionary.classesMade.count(name)) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "not reachable from a Container: " << ::testing::PrintToString(missing);
    // Guards the round-trip tests: if no reference had been accepted, they would compare only
    // empty references.
    EXPECT_FALSE(dictionary.referencesSet.empty());
}

TEST_F(XmlRoundTrip, utf16_and_utf8_texts_read_back_equal_with_uuids) {
    std::u16string wide;
    XMLSerializationHelper::serializeContainerAsUTF16String(dictionary.container, wide);
    Model fromWide = XMLSerializationHelper::loadModelFromUTF16String(wide, false);
    expectSameTree(dictionary.container, XMLSerializationHelper::getContainerFromModel(fromWide), "utf16");

    std::string narrow;
    XMLSerializationHelper::serializeContainerAsUTF8String(dictionary.container, narrow);
    // This load passes true where the UTF-16 one passes false; the tree read back must be equal
    // either way.
    Model fromNarrow = XMLSerializationHelper::loadModelFromUTF8String(narrow, true);
    expectSameTree(dictionary.container, XMLSerializationHelper::getContainerFromModel(fromNarrow), "utf8");
}

TEST_F(XmlRoundTrip, package_file_through_the_packager_reads_back_equal) {
    lifecycle_test::TempFolder folder;
    const std::u16string spec = folder.spec("full.krdd");
    std::u16string text;
    XMLSerializationHelper::serializeContainerAsUTF16String(dictionary.container, text);
    krdd::KrDDPackager::writeString(spec, lifecycle_test::kPart, velmark::data::kDictionaryPartRelationshipType,
                                    velmark::data::kDictionaryPartContentType, text);
    std::u16string back;
    krdd::KrDDPackager::readString(spec, lifecycle_test::kPart, velmark::data::kDictionaryPartRelationshipType,
                                   velmark::data::kDictionaryPartContentType, back);
    // Compared before parsing, so a change made by the packager is told apart from one made by the
    // XML reader.
    ASSERT_EQ(back, text);
    Model model = XMLSerializationHelper::loadModelFromUTF16String(back, true);
    expectSameTree(dictionary.container, XMLSerializationHelper::getContainerFromModel(model), "package");
}

TEST_F(XmlRoundTrip, transient_properties_are_not_written) {
    std::string text;
    XMLSerializationHelper::serializeContainerAsUTF8String(dictionary.container, text);
    // Names only, gathered from all concrete classes. The search covers the whole text, so it
    // relies on no stored property having the name of a transient one.
    std::vector<std::string> transients;
    for (const meta::Class& c : concreteClasses())
        for (const meta::Property& p : c->getAllProperties())
            if (p->isTransient() && !p->isDerived()) transients.push_back(nameOf(p));
    // An empty list would make the loop below pass without looking at the text.
    ASSERT_FALSE(transients.empty());
    for (const std::string& name : transients) {
        // The three searches cover the name as an attribute and as an element without and with
        // attributes. The leading blank keeps a longer attribute name that merely ends in this one
        // from matching.
        EXPECT_EQ(text.find(" " + name + "=\""), std::string::npos) << name;
        EXPECT_EQ(text.find("<" + name + ">"), std::string::npos) << name;
        EXPECT_EQ(text.find("<" + name + " "), std::string::npos) << name;
    }
}

}  // namespace
