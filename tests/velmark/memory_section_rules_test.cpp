// The about-to-set rules of memory sections: alignment, comment, the two
// statements under the current StatementsSurround, the mode switch that
// empties statements it would refuse; comparison and the display name.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qe0/Value.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "entries_fixture.hpp"

namespace {

using namespace entries_test;
using vd::StatementsSurroundEnum;

// Gives the property identifiers that the reflection test passes to setPropertyValue.
const vd::MetaPackageVelmark_data& schema() { return vd::MetaPackageVelmark_data::getInstance(); }

// The settings a memory section holds, compared as one value.
struct Settings {
    // Name and built-in flag are left out. A new setting has to be added here and in settingsOf,
    // or the tests for unchanged sections will not notice it.
    std::u16string comment, pre, post;
    StatementsSurroundEnum surround;
    std::uint32_t alignment, size;
    std::u16string description;
    // The defaulted comparison goes through all members, so a single differing setting makes two
    // values unequal.
    bool operator==(const Settings&) const = default;
};
Settings settingsOf(const vd::MemorySection& s) {
    // The values are matched to the members by position, so this order must follow the
    // declaration. Swapping the pre- and the post-statement would still compile.
    return {s->getComment(),   s->getPreStatement(), s->getPostStatement(), s->getStatementsSurround(),
            s->getAlignment(), s->getSize(),         s->getDescription()};
}

// One edit under a given mode, with the refusal it must give; nullopt means that the edit is
// accepted.
struct SetCase {
    const char* title;
    StatementsSurroundEnum mode;  // set before the edit
    std::function<void(vd::MemorySection&)> edit;
    std::optional<Refusal> expected;
};

std::function<void(vd::MemorySection&)> comment(std::u16string v) {
    // The text is captured by value because the returned function runs long after the parameter is
    // gone.
    return [v](vd::MemorySection& s) { s->setComment(v); };
}
std::function<void(vd::MemorySection&)> pre(std::u16string v) {
    return [v](vd::MemorySection& s) { s->setPreStatement(v); };
}
std::function<void(vd::MemorySection&)> post(std::u16string v) {
    return [v](vd::MemorySection& s) { s->setPostStatement(v); };
}
std::function<void(vd::MemorySection&)> alignment(std::uint32_t v) {
    return [v](vd::MemorySection& s) { s->setAlignment(v); };
}

// Texts with a UTF-16 unit that has no 8-bit form.
const std::u16string kLoneComment = u"/* " + std::u16string(1, char16_t{0xD800}) + u" */";
// 0xDC00 is the second half of a surrogate pair without its first; the comment text above has the
// opposite, a first half without its second.
const std::u16string kLoneStatement = u"#pragma " + std::u16string(1, char16_t{0xDC00});

// The whole dictionary as its file would hold it.
std::u16string dump(const Dictionary& d) {
    // Comparing this text before and after an edit also catches changes that Settings does not
    // hold, such as a changed name.
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(d.container, text);
    return text;
}

constexpr auto kEach = StatementsSurroundEnum::EachVariable;
constexpr auto kAll = StatementsSurroundEnum::AllVariables;

const std::vector<SetCase>& setCases() {
    static const std::vector<SetCase> cases = {
        {"alignment 8", kEach, alignment(8), std::nullopt},
        {"alignment 4096", kEach, alignment(4096), std::nullopt},
        {"alignment 4", kEach, alignment(4), data("PropNotMultipleOfEight", {u"Alignment", u"4"})},
        {"alignment 12", kEach, alignment(12), data("PropNotMultipleOfEight", {u"Alignment", u"12"})},
        {"size 3 has no rule", kEach, [](vd::MemorySection& s) { s->setSize(3); }, std::nullopt},
        {"comment of the two marks alone", kEach, comment(u"/**/"), std::nullopt},
        {"comment with text inside", kEach, comment(u"/* data */"), std::nullopt},
        {"two comments with blanks between", kEach, comment(u"/* a */\n /* b */"), std::nullopt},
        // Text between two comments would reach the generated source as code.
        {"two comments with text between", kEach, comment(u"/* a */ int x; /* b */"),
         data("PropNotCStyleComment", {u"Comment", u"/* a */ int x; /* b */"})},
        {"a closing mark after the comment", kEach, comment(u"/* a */ */"),
         data("PropNotCStyleComment", {u"Comment", u"/* a */ */"})},
        {"comment with a lone surrogate", kEach, comment(kLoneComment),
         data("PropNotCStyleComment", {u"Comment", kLoneComment})},
        {"pre-statement with a lone surrogate", kEach, pre(kLoneStatement),
         data("CannotSetValueForProperty", {u"PreStatement"})},
        {"post-statement with a lone surrogate", kAll, post(kLoneStatement),
         data("CannotSetValueForProperty", {u"PostStatement"})},
        // No literal carries 7: the section could not be saved any more.
        {"statements surround without a literal", kEach,
         [](vd::MemorySection& s) { s->setStatementsSurround(static_cast<StatementsSurroundEnum>(7)); },
         Refusal{"qe0:messages:InvalidValue", {}}},
        {"comment over lines", kEach, comment(u"/* a\n b */"), std::nullopt},
        {"comment whose closing mark shares the star", kEach, comment(u"/*/"),
         data("PropNotCStyleComment", {u"Comment", u"/*/"})},
        {"line comment", kEach, comment(u"// data"), data("PropNotCStyleComment", {u"Comment", u"// data"})},
        {"blank before the comment", kEach, comment(u" /* a */"),
         data("PropNotCStyleComment", {u"Comment", u" /* a */"})},
        {"blank after the comment", kEach, comment(u"/* a */ "),
         data("PropNotCStyleComment", {u"Comment", u"/* a */ "})},
        {"each variable: $R and $N once each", kEach, pre(u"#pragma $R begin $N"), std::nullopt},
        {"each variable: $R twice", kEach, pre(u"$R x $R"), data("RepeatedToken", {u"$R", u"PreStatement"})},
        {"each variable: $M", kEach, post(u"x $M"), data("InvalidToken", {u"$M", u"PostStatement"})},
        {"two $ in a row are one token", kEach, pre(u"a $$ b"), data("InvalidToken", {u"$$", u"PreStatement"})},
        {"a lone $ at the end is no token", kEach, post(u"end $"), std::nullopt},
        {"the first offending token decides", kEach, pre(u"$M $R $R"), data("InvalidToken", {u"$M", u"PreStatement"})},
        {"all variables: $N in the pre-statement", kAll, pre(u"$N"), data("InvalidToken", {u"$N", u"PreStatement"})},
        {"all variables: $N in the post-statement", kAll, post(u"$N"), data("InvalidToken", {u"$N", u"PostStatement"})},
        {"all variables: $R once", kAll, pre(u"#pragma $R"), std::nullopt},
        {"text without $", kAll, pre(u"#pragma section"), std::nullopt},
    };
    return cases;
}

TEST(MemorySectionRules, setters_refuse_by_rule_and_leave_the_section_unchanged) {
    for (const SetCase& c : setCases()) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
        // The mode is set before the snapshots, so that they differ from the later state by the
        // edit alone.
        section->setStatementsSurround(c.mode);
        const Settings before = settingsOf(section);
        // The saved form is taken as well, because a refused edit must leave no trace in the file
        // either.
        const std::u16string saved = dump(d);
        const std::optional<Refusal> got = refusalOf([&] { c.edit(section); });
        EXPECT_EQ(got, c.expected);
        if (c.expected) {
            EXPECT_EQ(settingsOf(section), before);
            EXPECT_EQ(dump(d), saved);
        } else {
            // An accepted edit must be visible, so an accepting case has to set something other
            // than the default. Size 3 differs from 0, while a case that set the size to 0 would
            // fail here.
            EXPECT_NE(settingsOf(section), before);
        }
    }
}

// Writing by property identifier must not be a way around the rules: it gives the same refusals,
// with the same arguments, as the typed setters.
TEST(MemorySectionRules, reflection_writes_run_the_same_rules) {
    Dictionary d;
    vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
    const std::optional<Refusal> alignment = refusalOf([&] {
        // The value must carry the property's own type, here an unsigned 32-bit number, for the
        // refusal to come from the rule on multiples of eight.
        section->setPropertyValue(schema().prop_MemorySection_Alignment,
                                  qe::zero::Value::createPrimitiveValue(std::uint32_t{3}));
    });
    EXPECT_EQ(alignment, data("PropNotMultipleOfEight", {u"Alignment", u"3"}));
    const std::optional<Refusal> comment = refusalOf([&] {
        section->setPropertyValue(schema().prop_MemorySection_Comment,
                                  qe::zero::Value::createPrimitiveValue(std::u16string(u"x")));
    });
    EXPECT_EQ(comment, data("PropNotCStyleComment", {u"Comment", u"x"}));
    // Both properties still hold their defaults, so neither refused write was stored.
    EXPECT_EQ(section->getAlignment(), 0u);
    EXPECT_EQ(section->getComment(), u"");
}

// The sentence of a refusal survives an argument without an 8-bit form.
TEST(MemorySectionRules, refusals_of_malformed_text_keep_a_sentence_naming_the_property) {
    Dictionary d;
    vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
    // The functions refer to the section by reference, so it has to outlive this list.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { section->setComment(kLoneComment); }, "'Comment'"},
        {[&] { section->setPreStatement(kLoneStatement); }, "'PreStatement'"},
    };
    for (const auto& [edit, property] : cases) {
        try {
            edit();
            // Reached only when the setter did not throw. The failure is recorded without ending
            // the test, so the other property is still tried.
            ADD_FAILURE() << property << " was accepted";
        } catch (const foundation::core::except::IMsgIDException& e) {
            // The property name is searched together with its quotes, as in "property 'Comment'",
            // so a message reduced to a bare key does not pass.
            EXPECT_NE(std::string(e.what()).find("property " + property), std::string::npos) << e.what();
        }
    }
}

// Files written before the comment rule grew stricter still open with
// their comments as they were; only a new edit is held to the rule.
TEST(MemorySectionRules, a_stored_comment_that_the_rule_now_refuses_is_read_back_unchanged) {
    const std::u16string stored = u"/* a */ int x; /* b */";
    Dictionary d;
    // setComment would refuse this text, so the builder puts it into the model the way an older
    // file would have it.
    vd::MemorySection::Builder builder(d.model);
    builder.doSetName(u"Sec");
    builder.doSetComment(stored);
    d.defs()->getMemorySectionsMutable().add(qe::zero::handle_cast<vd::MemorySection>(builder.create()));
    // The dictionary is written out and loaded into a second model, so the comment passes through
    // both saving and reading.
    qe::zero::Model model = vd::XMLSerializationHelper::loadModelFromUTF16String(dump(d), true);
    const vd::Container read = vd::XMLSerializationHelper::getContainerFromModel(model);
    const vd::MemorySection section =
        qe::zero::handle_cast<vd::MemorySection>(read->getCDefinitions()->findEntry(u"MemorySection", u"Sec"));
    // A lookup that finds nothing gives an empty handle, and the calls below would then have no
    // section to work on.
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getComment(), stored);
    // The new text must differ from the stored one: setting a value that is already current runs
    // no rule, so repeating the stored comment would be accepted.
    EXPECT_EQ(refusalOf([&] { section->setComment(u"/* a */ y /* b */"); }),
              data("PropNotCStyleComment", {u"Comment", u"/* a */ y /* b */"}));
}

TEST(MemorySectionRules, a_new_section_has_the_class_defaults) {
    qe::zero::Model model = qe::zero::Model::create();
    const vd::MemorySection section = vd::MemorySection::create(model);
    // The values stand in the order of Settings: comment, both statements, mode, alignment, size,
    // description. The mode defaults to EachVariable, which other tests rely on when they set "$N"
    // without choosing a mode.
    EXPECT_EQ(settingsOf(section), (Settings{u"", u"", u"", kEach, 0, 0, u""}));
}

// Statements before a switch of mode and what must be left of them afterwards.
struct SwitchCase {
    const char* title;
    std::u16string pre, post;  // set under EachVariable
    StatementsSurroundEnum to;
    std::u16string expectedPre, expectedPost;
};

// One refused statement costs both: with "a $N" and "b $R", switching to AllVariables refuses only
// the first, yet the second is emptied too. Setting the mode that is already in force leaves "$N"
// alone.
TEST(MemorySectionRules, switching_the_mode_empties_both_statements_when_one_is_refused) {
    const std::vector<SwitchCase> cases = {
        {"$N in the pre-statement", u"a $N", u"b $R", kAll, u"", u""},
        {"$N in the post-statement", u"a $R", u"$N", kAll, u"", u""},
        {"only $R in both", u"a $R", u"b $R", kAll, u"a $R", u"b $R"},
        {"the same mode again", u"a $N", u"b", kEach, u"a $N", u"b"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.title);
        Dictionary d;
        vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
        // A new section is in EachVariable, so "$N" is accepted here and the conflict arises only
        // at the switch.
        section->setPreStatement(c.pre);
        section->setPostStatement(c.post);
        // The switch itself is not refused; it gives way by emptying the statements.
        EXPECT_EQ(refusalOf([&] { section->setStatementsSurround(c.to); }), std::nullopt);
        EXPECT_EQ(section->getStatementsSurround(), c.to);
        EXPECT_EQ(section->getPreStatement(), c.expectedPre);
        EXPECT_EQ(section->getPostStatement(), c.expectedPost);
    }
}

// "$R" is accepted in both modes, so switching there and back finds nothing to empty.
TEST(MemorySectionRules, only_r_statements_survive_a_round_trip_of_modes) {
    Dictionary d;
    vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
    section->setPreStatement(u"$R");
    section->setStatementsSurround(kAll);
    section->setStatementsSurround(kEach);
    EXPECT_EQ(section->getPreStatement(), u"$R");
    // Under AllVariables a "$N" is refused; switching first allows it.
    section->setStatementsSurround(kAll);
    // The setter refuses "$N" under this mode and does not change the mode to suit the text.
    EXPECT_TRUE(refusalOf([&] { section->setPostStatement(u"$N"); }).has_value());
    section->setStatementsSurround(kEach);
    EXPECT_EQ(refusalOf([&] { section->setPostStatement(u"$N"); }), std::nullopt);
}

// The switch changes the mode and empties the statement; both changes belong to the transaction
// that the caller has open.
TEST(MemorySectionRules, clearing_statements_rolls_back_with_the_callers_transaction) {
    Dictionary d;
    vd::MemorySection section = d.add<vd::MemorySection>(u"Sec");
    section->setPreStatement(u"$N");
    {
        qe::zero::Transaction t = d.model->beginTransaction(true);
        section->setStatementsSurround(kAll);
        // Inside the transaction the emptied statement can already be read, so the rollback has
        // something to bring back.
        EXPECT_EQ(section->getPreStatement(), u"");
        t.rollBack();
    }
    // Both values return together. If only the mode came back, the statement would be lost; if
    // only the statement did, "$N" would stand under a mode that refuses it.
    EXPECT_EQ(section->getStatementsSurround(), kEach);
    EXPECT_EQ(section->getPreStatement(), u"$N");
}

TEST(MemorySectionRules, setting_the_current_value_runs_no_rule_and_announces_nothing) {
    // A builder stores values without rules: a statement the mode refuses.
    qe::zero::Model model = qe::zero::Model::create();
    vd::MemorySection::Builder builder(model);
    // The builder gives values that the setters would refuse: "$N" under AllVariables, and an
    // alignment of 3.
    builder.doSetStatementsSurround(kAll);
    builder.doSetPreStatement(u"$N");
    builder.doSetAlignment(3);
    const vd::MemorySection section = qe::zero::handle_cast<vd::MemorySection>(builder.create());
    // Counting starts after the section is built, so the count covers the two setter calls only.
    const auto commits = countCommits(model);
    // The new value is compared with the current one before any rule runs. Otherwise "$N" and the
    // alignment 3 would both be refused.
    EXPECT_EQ(refusalOf([&] { section->setPreStatement(u"$N"); }), std::nullopt);
    EXPECT_EQ(refusalOf([&] { section->setAlignment(3); }), std::nullopt);
    // Nothing changed, so there is no commit for listeners to hear of.
    EXPECT_EQ(commits->commits, 0);
}

}  // namespace
