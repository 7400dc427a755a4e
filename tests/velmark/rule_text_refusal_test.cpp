// Naming rules and the function names made from them cannot carry a unit
// without an 8-bit form (a lone surrogate) or a NUL: every setter of such a
// rule refuses it with the catalog message naming its property, in every
// state of the storage class, and leaves the dictionary as it was.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fl/except.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "storage_class_fixture.hpp"

namespace {

using namespace storage_class_test;
using Access = vd::DataAccessEnum;

// Serialises the whole container to text, so two dumps taken around a call compare everything that
// reaches the serialised form, not just the property under test.
std::u16string dump(const vd::Container& container) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    return text;
}

// What `action` raised, as "catalog:key(arguments)"; any other exception by its what().
std::string outcome(const std::function<void()>& action) {
    // Handlers are tried in the order written, so the catalog handler stands ahead of the broader
    // std::exception one. An exception outside both types passes through to the test framework.
    try {
        action();
    } catch (const foundation::core::except::IMsgIDException& e) {
        // Each argument is closed by ";", so a refusal with the single argument NamingRule reads
        // "CorvennaCoderApp:data:CannotSetValueForProperty(NamingRule;)".
        std::string text = e.getMessageId().catalog + ":" + e.getMessageId().key + "(";
        for (const auto& a : e.getArguments()) {
            const std::u16string argument = velmark_test::argumentText(a);
            // Narrows unit by unit, which keeps the text only for ASCII; the property names
            // expected here are ASCII.
            text += std::string(argument.begin(), argument.end()) + ";";
        }
        return text + ")";
    } catch (const std::exception& e) {
        // The prefix keeps such a result from ever matching an expected catalog text or
        // "accepted".
        return std::string("bare exception: ") + e.what();
    }
    return "accepted";
}

// An initialised dictionary with the storage class "SC" made by the entry factory.
struct RuleText {
    // Members are initialised in declaration order and the container is created in this model, so
    // the model has to stay first.
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    vd::StorageClass sc;

    RuleText() {
        container->init();
        // The entry factory returns a more general handle, hence the cast. The container is
        // initialised beforehand because its definitions are dereferenced here.
        sc = qe::zero::handle_cast<vd::StorageClass>(container->getCDefinitions()->create(u"StorageClass", u"SC"));
    }
    // Structures the storage class as a whole through its storage type, whereas
    // structureMultiInstance() fills only two slots with implementations.
    void structureAll() { sc->setStorageType(u"Structured"); }
    void structureMultiInstance() {
        for (Slot slot : {CMI, SMI}) {
            // Created inside the loop, so each slot gets an implementation of its own and a rule
            // set through one is not set on a shared object.
            const vd::StructuredImplementation implementation = vd::StructuredImplementation::create(model);
            implementation->setPlacement(vd::PlacementEnum::InParent);
            setSlot(sc, slot, implementation);
        }
    }
};

// Several cases share a property and differ only in state, so the title tells them apart in a
// failure while the property is what the message must name.
struct RuleCase {
    const char* title;
    const char* property;
    // Brings the storage class into the state the case needs.
    std::function<void(RuleText&)> prepare;
    // Only this step runs inside outcome(); an exception from prepare is not turned into text and
    // fails the test directly.
    std::function<void(RuleText&, const std::u16string&)> set;
    // A rule the setter takes in that state; the bad texts extend it.
    std::u16string rule = u"x_$N";
};

void addFunctionClass(RuleText& t) { t.container->getCDefinitions()->create(u"FunctionClass", u"F"); }
// RuleText keeps no handle to the function class, so it is looked up again under the name "F".
// addFunctionClass() must have run on the same dictionary first.
vd::FunctionClass functionClass(RuleText& t) {
    return qe::zero::handle_cast<vd::FunctionClass>(t.container->getCDefinitions()->findEntry(u"FunctionClass", u"F"));
}

void functionAccess(RuleText& t) { t.sc->setDataAccess(Access::Function); }

// Meant for use after structureMultiInstance(), which puts a StructuredImplementation into the
// slot read here.
vd::StructuredImplementation structuredSlot(RuleText& t) {
    return qe::zero::handle_cast<vd::StructuredImplementation>(t.sc->getComponentMultiInstance());
}

// One case per rule of a structured implementation, the implementation in a slot of the storage class.
RuleCase structuredRule(const char* property, void (vd::StructuredImplementation::Impl::*setter)(const std::u16string&),
                        std::u16string rule = u"x_$N") {
    // The property doubles as the title. The setter pointer is captured by value because the
    // lambda outlives this call; a reference to the parameter would dangle. Rules default to
    // "x_$N", and the two Self rules for arguments and types pass "x_$R" instead.
    return {property, property, [](RuleText& t) { t.structureMultiInstance(); },
            [setter](RuleText& t, const std::u16string& v) { (structuredSlot(t).impl()->*setter)(v); },
            std::move(rule)};
}

const std::vector<RuleCase>& cases() {
    using SI = vd::StructuredImplementation::Impl;
    // Built once on first use and shared by both tests, so a case added here is checked with bad
    // texts and with its well-formed rule.
    static const std::vector<RuleCase> all = {
        {"FunctionName", "FunctionName", addFunctionClass,
         [](RuleText& t, const std::u16string& v) { functionClass(t)->setFunctionName(v); }},
        {"GetFunctionName", "GetFunctionName", functionAccess,
         [](RuleText& t, const std::u16string& v) { t.sc->setGetFunctionName(v); }},
        {"SetFunctionName", "SetFunctionName", functionAccess,
         [](RuleText& t, const std::u16string& v) { t.sc->setSetFunctionName(v); }},
        {"GetFunctionName without a get function", "GetFunctionName",
         [](RuleText& t) {
             // Function access is set first, then narrowed to writing. The setter is then called
             // on the access method itself, not on the storage class.
             functionAccess(t);
             t.sc->setAllowedAccess(vd::AllowedAccessEnum::WriteOnly);
         },
         [](RuleText& t, const std::u16string& v) { t.sc->getAccessMethod()->setGetFunctionName(v); }},
        {"SetFunctionName without a set function", "SetFunctionName",
         [](RuleText& t) {
             // Mirror of the case above: access is narrowed to reading, and the name of the set
             // function is the one tried.
             functionAccess(t);
             t.sc->setAllowedAccess(vd::AllowedAccessEnum::ReadOnly);
         },
         [](RuleText& t, const std::u16string& v) { t.sc->getAccessMethod()->setSetFunctionName(v); }},
        {"NamingRule", "NamingRule", functionAccess,
         [](RuleText& t, const std::u16string& v) { t.sc->getAccessMethod()->getGet()->setNamingRule(v); }},
        structuredRule("TypeNamingRule", &SI::setTypeNamingRule),
        structuredRule("InstanceNamingRule", &SI::setInstanceNamingRule),
        structuredRule("ReferenceNamingRule", &SI::setReferenceNamingRule),
        structuredRule("ArgumentNamingRule", &SI::setArgumentNamingRule),
        structuredRule("SelfReferenceNamingRule", &SI::setSelfReferenceNamingRule),
        structuredRule("SelfInstanceNamingRule", &SI::setSelfInstanceNamingRule),
        structuredRule("SelfArgumentNamingRule", &SI::setSelfArgumentNamingRule, u"x_$R"),
        structuredRule("SelfTypeNamingRule", &SI::setSelfTypeNamingRule, u"x_$R"),
        {"MultiInstanceStructureTypeName", "MultiInstanceStructureTypeName",
         [](RuleText& t) { t.structureMultiInstance(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setMultiInstanceStructureTypeName(v); }},
        {"MultiInstanceStructureInstanceName", "MultiInstanceStructureInstanceName",
         [](RuleText& t) { t.structureMultiInstance(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setMultiInstanceStructureInstanceName(v); }},
        {"SingleInstanceStructureTypeName", "SingleInstanceStructureTypeName", [](RuleText& t) { t.structureAll(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setSingleInstanceStructureTypeName(v); }},
        {"SingleInstanceStructureInstanceName", "SingleInstanceStructureInstanceName",
         [](RuleText& t) { t.structureAll(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setSingleInstanceStructureInstanceName(v); }},
        {"StructureTypeName", "StructureTypeName", [](RuleText& t) { t.structureAll(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setStructureTypeName(v); }},
        {"StructureInstanceName", "StructureInstanceName", [](RuleText& t) { t.structureAll(); },
         [](RuleText& t, const std::u16string& v) { t.sc->setStructureInstanceName(v); }},
        {"MultiInstanceStructureTypeName left unstructured", "MultiInstanceStructureTypeName", [](RuleText&) {},
         [](RuleText& t, const std::u16string& v) { t.sc->setMultiInstanceStructureTypeName(v); }},
        {"MultiInstanceStructureInstanceName left unstructured", "MultiInstanceStructureInstanceName", [](RuleText&) {},
         [](RuleText& t, const std::u16string& v) { t.sc->setMultiInstanceStructureInstanceName(v); }},
    };
    return all;
}

// What each bad text adds to a well-formed rule.
struct BadText {
    const char* title;
    // Appended to the case's rule, so the text starts well-formed and only the tail can be the
    // reason for refusal.
    std::u16string tail;
};

const std::vector<BadText>& badTexts() {
    // The count constructor is needed for the NUL, since a plain literal would end at it. With
    // "x_$N" the second text has six units, and the "y" after the NUL shows that the check does
    // not stop at a terminator. 0xD800 ends its text, so no low surrogate can complete the pair.
    static const std::vector<BadText> texts = {
        {"lone surrogate", std::u16string(1, char16_t{0xD800})},
        {"NUL", std::u16string(1, u'\0') + u"y"},
    };
    return texts;
}

TEST(RuleTextRefusal, each_rule_refuses_a_lone_surrogate_or_a_nul_naming_its_property) {
    for (const RuleCase& c : cases()) {
        for (const BadText& text : badTexts()) {
            SCOPED_TRACE(std::string(c.title) + ", " + text.title);
            // A fresh dictionary for each pair of case and text, so no earlier attempt can
            // influence the result.
            RuleText t;
            c.prepare(t);
            // Taken after prepare, which itself changes the dictionary; an earlier dump would
            // differ for that reason alone.
            const std::u16string before = dump(t.container);
            // The same message is expected in the unstructured cases, although there a well-formed
            // rule is refused too.
            EXPECT_EQ(outcome([&] { c.set(t, c.rule + text.tail); }),
                      std::string("CorvennaCoderApp:data:CannotSetValueForProperty(") + c.property + ";)");
            // Comparing inside EXPECT_TRUE keeps a failure from printing two whole dictionaries.
            EXPECT_TRUE(dump(t.container) == before) << "the refused rule changed the dictionary";
        }
    }
}

// The same states take a well-formed rule, so each refusal above is the text's.
TEST(RuleTextRefusal, the_same_setters_take_a_well_formed_rule) {
    for (const RuleCase& c : cases()) {
        SCOPED_TRACE(c.title);
        RuleText t;
        c.prepare(t);
        // For the unstructured cases, rfind from position 0 can match only at the start, so a
        // result of 0 means that the text begins with the data catalog's prefix. Any key of that
        // catalog passes, while "accepted" does not.
        const std::string got = outcome([&] { c.set(t, c.rule); });
        // A storage class left unstructured has no structure names to set.
        if (std::string(c.title).ends_with("left unstructured"))
            EXPECT_EQ(got.rfind("CorvennaCoderApp:data:", 0), 0u) << got;
        else EXPECT_EQ(got, "accepted");
    }
}

}  // namespace
