// Legacy memory sections: comparison by package and class, the display name
// that shows the package only where class names clash, the refused display
// name write, and adding legacy settings.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qe0/Value.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;

// The two sections start with different entry names, so even the unchanged pair shows that the
// name takes no part in isEqual. The cases that must stay equal change name, description or legacy
// settings. The cases that must differ change package or class name, and "cls" against "Cls" shows
// that letter case counts.
TEST(LegacyMemorySectionCompare, sections_compare_by_class_name_and_package) {
    struct Case {
        const char* title;
        std::function<void(vd::LegacyMemorySection&)> changeSecond;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same package and class", [](vd::LegacyMemorySection&) {}, true},
        {"other name", [](vd::LegacyMemorySection& s) { s->setName(u"Other"); }, true},
        {"other description", [](vd::LegacyMemorySection& s) { s->setDescription(u"d"); }, true},
        {"other legacy settings", [](vd::LegacyMemorySection& s) { s->addNonInstanceSpecificProp("K", u"v"); }, true},
        {"other package", [](vd::LegacyMemorySection& s) { s->setPackage(u"Pkg2"); }, false},
        {"class name differs in case", [](vd::LegacyMemorySection& s) { s->setClassName(u"cls"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh dictionary per case keeps one case's sections out of the next, since the same
        // names First and Second are added again.
        Dictionary d;
        const vd::LegacyMemorySection first = d.addLegacy<vd::LegacyMemorySection>(u"First", u"Pkg", u"Cls");
        vd::LegacyMemorySection second = d.addLegacy<vd::LegacyMemorySection>(u"Second", u"Pkg", u"Cls");
        c.changeSecond(second);
        // Equality is asked from both sides, so a comparison that gives a different answer when
        // the operands are swapped fails here.
        EXPECT_EQ(first->isEqual(second), c.equal);
        EXPECT_EQ(second->isEqual(first), c.equal);
    }
}

TEST(LegacyMemorySectionDisplayName, shows_the_package_only_where_class_names_clash) {
    struct Case {
        const char* title;
        bool multiplePackages;
        std::function<vd::LegacyMemorySection(Dictionary&)> setup;
        std::u16string expected;
    };
    // Two rules are crossed here. A section of the built-in package shows its entry name,
    // BuiltinSec, with the flag on or off. Any other section shows its class name, and the package
    // is added in brackets when the flag is on and another entry of the definitions would show the
    // same text.
    const std::vector<Case> cases = {
        {"built-in package, flag on", true,
         [](Dictionary& d) { return d.addLegacy<vd::LegacyMemorySection>(u"BuiltinSec", u"CorvennaBuiltin", u"Cls"); },
         u"BuiltinSec"},
        {"built-in package, flag off", false,
         [](Dictionary& d) { return d.addLegacy<vd::LegacyMemorySection>(u"BuiltinSec", u"CorvennaBuiltin", u"Cls"); },
         u"BuiltinSec"},
        {"flag off, two packages share the class", false,
         [](Dictionary& d) {
             // With the flag off, both sections would show the same "Cls". The clash is accepted
             // and no package is added.
             d.addLegacy<vd::LegacyMemorySection>(u"B_Cls", u"B", u"Cls");
             return d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
         },
         u"Cls"},
        {"flag on, two packages share the class", true,
         [](Dictionary& d) {
             // The rival from package B goes in first and its handle is dropped; the section
             // returned is the one under test. Its class "Cls" is now shared, so with the flag on
             // it reads "Cls (A)".
             d.addLegacy<vd::LegacyMemorySection>(u"B_Cls", u"B", u"Cls");
             return d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
         },
         u"Cls (A)"},
        {"flag on, one section of the class", true,
         [](Dictionary& d) { return d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls"); }, u"Cls"},
        {"flag on, a memory section named like the class", true,
         [](Dictionary& d) {
             // The rival is an ordinary memory section whose own name is "Cls". It clashes with
             // the legacy section's class name, so the search has to weigh what ordinary sections
             // are called and not just the class names of legacy ones.
             d.add<vd::MemorySection>(u"Cls");
             return d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
         },
         u"Cls (A)"},
        {"flag on, a section no definitions hold", true,
         [](Dictionary& d) {
             // The builder makes the section in the model without putting it into any definitions.
             // There are then no neighbours to clash with, so the name falls back to the bare
             // class name even with the flag on, and reading it must not fail for lack of an
             // owner.
             typename vd::LegacyMemorySection::Builder builder(d.model);
             builder.doSetName(u"A_Cls");
             builder.doSetPackage(u"A");
             builder.doSetClassName(u"Cls");
             return qe::zero::handle_cast<vd::LegacyMemorySection>(builder.create());
         },
         u"Cls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The flag is kept in a named local for the whole iteration, so that it covers both the
        // setup and the reading of the display name.
        const auto flag = multiplePackages(c.multiplePackages);
        Dictionary d;
        const vd::LegacyMemorySection section = c.setup(d);
        EXPECT_EQ(section->getDisplayName(), c.expected);
    }
}

TEST(LegacyMemorySectionDisplayName, every_write_is_refused_and_changes_nothing) {
    Dictionary d;
    vd::LegacyMemorySection section = d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
    // Counting starts after the section was added, so its own creation does not show up in the
    // total and the expected count is zero.
    const auto commits = countCommits(d.model);
    // The second value is what the section already shows, "Cls". It is refused like any other
    // text, so a caller that copies property by property has to leave the display name out.
    for (const std::u16string& value : {std::u16string(u"Other"), section->getDisplayName()}) {
        EXPECT_EQ(refusalOf([&] { section->setDisplayName(value); }),
                  data("CannotSetValueForProperty", {u"DisplayName"}));
        // The same write through reflection must meet the same refusal, with the property's name
        // as its argument, so that the generic path is no way round the setter.
        EXPECT_EQ(refusalOf([&] {
                      section->setPropertyValue(
                          vd::MetaPackageVelmark_data::getInstance().prop_LegacyMemorySection_DisplayName,
                          qe::zero::Value::createPrimitiveValue(value));
                  }),
                  data("CannotSetValueForProperty", {u"DisplayName"}));
    }
    EXPECT_EQ(section->getName(), u"A_Cls");
    EXPECT_EQ(commits->commits, 0);
}

TEST(LegacyMemorySectionSettings, adding_a_known_name_changes_only_its_value) {
    Dictionary d;
    vd::LegacyMemorySection section = d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
    section->addNonInstanceSpecificProp("PragmaPerVar", u"true");
    section->addNonInstanceSpecificProp("Comment", u"/* x */");
    ASSERT_EQ(section->getLegacyProps().size(), 2u);
    // The record is held before the second write. Comparing it with a later lookup tells a changed
    // value from a record that was dropped and made anew, which would leave such handles stale.
    const vd::LegacyProperty held = section->getLegacyProps().lookup("PragmaPerVar");

    section->addNonInstanceSpecificProp("PragmaPerVar", u"false");
    EXPECT_EQ(section->getLegacyProps().size(), 2u);
    EXPECT_EQ(section->getLegacyProps().lookup("PragmaPerVar"), held);
    EXPECT_EQ(held->getValue(), u"false");
    EXPECT_EQ(section->getLegacyProps().lookup("Comment")->getValue(), u"/* x */");
    EXPECT_EQ(held->getName(), "PragmaPerVar");
}

TEST(LegacyMemorySectionSettings, adding_rolls_back_with_the_callers_transaction) {
    Dictionary d;
    vd::LegacyMemorySection section = d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls");
    // This record is written before the transaction opens, so the rollback below must bring back
    // its value "1" and not remove it.
    section->addNonInstanceSpecificProp("Kept", u"1");
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        // One call changes a held record and the other adds a new one, so both paths of the method
        // are covered. Each has to join the transaction already open. If either committed on its
        // own, the value "2" or the key "New" would outlive the rollback.
        section->addNonInstanceSpecificProp("Kept", u"2");
        section->addNonInstanceSpecificProp("New", u"3");
        t.rollBack();
    }
    EXPECT_EQ(section->getLegacyProps().keys(), std::vector<std::string>{"Kept"});
    EXPECT_EQ(section->getLegacyProps().lookup("Kept")->getValue(), u"1");
}

TEST(LegacyMemorySectionSettings, the_section_is_legacy) {
    Dictionary d;
    EXPECT_TRUE(d.addLegacy<vd::LegacyMemorySection>(u"A_Cls", u"A", u"Cls")->isLegacy());
    // An ordinary section is the counterpart: the answer depends on the kind of the section and is
    // not a constant shared by both.
    EXPECT_FALSE(d.add<vd::MemorySection>(u"Plain")->isLegacy());
}

}  // namespace
