/*
 * Checks the message catalog in two ways: by walking every listed message id, and by comparing
 * hand-written tables of message classes with the texts they lead to. The walks test the form of
 * each text, its placeholders and the result of formatting it with marker arguments. The tables
 * test that the number and order of a message class's arguments fit its text. The placeholder
 * scanner below underlies most of these checks and reports a stray brace as number 0, so a
 * malformed text fails a check on numbers instead of being passed over.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"

namespace ex = foundation::core::except;

namespace {

// The numbers n of the {n} placeholders of a text; a '{' or '}' that does not
// form a placeholder is recorded as 0 so that the checks below see it.
std::multiset<int> placeholders(const std::u16string& text) {
    // A multiset keeps repeated uses: "{1} {2} {1}" gives 1, 1, 2. Callers that need the numbers
    // once pass the result through distinct.
    std::multiset<int> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The closing brace of a well-formed placeholder is skipped below, so one met here has no
        // partner.
        if (text[i] == u'}') {
            found.insert(0);
            continue;
        }
        if (text[i] != u'{') continue;
        // Reading stops once n reaches 1000, which keeps it from overflowing: in "{12345}" it ends
        // at 1234 with the 5 unread, so the text counts as no placeholder.
        std::size_t j = i + 1;
        int n = 0;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && n < 1000) n = n * 10 + (text[j++] - u'0');
        // Covers no digits, the end of the text and a wrong character after the digits. The scan
        // goes on right after the '{', so "{1a}" records 0 twice, once for each brace.
        if (j == i + 1 || j >= text.size() || text[j] != u'}') {
            found.insert(0);
            continue;
        }
        // "{0}" lands here with n = 0 and so counts as malformed too, since numbering starts at 1.
        found.insert(n);
        // Leaves i on the closing brace, and the loop's own step then passes it.
        i = j;
    }
    return found;
}

std::set<int> distinct(const std::multiset<int>& numbers) { return {numbers.begin(), numbers.end()}; }

// Texts that are labels shown as a value, not sentences.
bool isLabel(const ex::MessageId& id) { return id == ex::MessageId{"CorvennaCoderApp:core", "BuiltinSource"}; }

// ASCII capitals only, so a text starting with an accented capital would fail the checks.
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

}  // namespace

TEST(MessageCatalog, every_sentence_starts_capitalised_ends_with_a_full_stop_and_has_words) {
    for (const auto& id : fl::messages::allMessageIds()) {
        if (isLabel(id)) continue;
        const std::u16string text = *fl::messages::lookupText(id.catalog, id.key);
        // Must end the test and not merely record a failure, because front() and back() below are
        // undefined on an empty string.
        ASSERT_FALSE(text.empty()) << id.toString();
        // This also keeps a sentence from opening with a placeholder or a quotation mark.
        EXPECT_TRUE(isUpper(text.front())) << id.toString();
        EXPECT_EQ(text.back(), u'.') << id.toString();
        EXPECT_NE(text.find(u' '), std::u16string::npos) << id.toString();
        EXPECT_EQ(text.find(u"  "), std::u16string::npos) << id.toString();
    }
}

TEST(MessageCatalog, labels_are_short_capitalised_texts_without_placeholders) {
    for (const auto& id : fl::messages::allMessageIds()) {
        if (!isLabel(id)) continue;
        const std::u16string text = *fl::messages::lookupText(id.catalog, id.key);
        ASSERT_FALSE(text.empty()) << id.toString();
        EXPECT_TRUE(isUpper(text.front())) << id.toString();
        // Stray braces are recorded as 0, so an empty result rules them out as well.
        EXPECT_TRUE(placeholders(text).empty()) << id.toString();
    }
}

TEST(MessageCatalog, placeholders_are_exactly_one_to_n_without_gaps) {
    for (const auto& id : fl::messages::allMessageIds()) {
        const std::u16string text = *fl::messages::lookupText(id.catalog, id.key);
        const auto numbers = placeholders(text);
        EXPECT_EQ(numbers.count(0), 0u) << id.toString() << ": a brace that is no placeholder";
        const auto set = distinct(numbers);
        // The set runs in ascending order, so the numbers must match a plain count from 1: with
        // {1} and {3}, the 3 meets an expected 2 and fails. A text without placeholders passes.
        int expected = 1;
        for (int n : set) EXPECT_EQ(n, expected++) << id.toString();
    }
}

TEST(MessageCatalog, every_key_is_listed_once) {
    std::set<std::string> seen;
    for (const auto& id : fl::messages::allMessageIds()) {
        // insert reports false when the identifier is already in the set, so a duplicate fails at
        // its second listing, with its name.
        EXPECT_TRUE(seen.insert(id.toString()).second) << id.toString();
    }
}

TEST(MessageCatalog, formatted_text_holds_every_argument_and_no_placeholder) {
    for (const auto& id : fl::messages::allMessageIds()) {
        const std::u16string pattern = *fl::messages::lookupText(id.catalog, id.key);
        const auto numbers = distinct(placeholders(pattern));
        std::vector<ex::MessageArgument> args;
        // Arguments are appended in ascending order, so marker n stands at position n only while
        // the numbers run from 1 without gaps, which the test on gaps checks.
        for (int n : numbers) args.emplace_back("<arg" + std::to_string(n) + ">");
        const std::u16string text = ex::Message(id, args).text();
        for (int n : numbers) {
            const std::string arg = "<arg" + std::to_string(n) + ">";
            // The closing '>' keeps the markers apart: "<arg1>" is not found inside "<arg10>".
            EXPECT_NE(text.find(fl::i18n::to_ustring(arg)), std::u16string::npos) << id.toString() << " " << arg;
        }
        // The markers hold no braces, so a '{' found here can only come from the pattern.
        EXPECT_EQ(text.find(u'{'), std::u16string::npos) << id.toString();
    }
}

TEST(MessageCatalog, keys_take_the_number_of_arguments_their_callers_pass) {
    // Pairs a message built without arguments with the number its text must ask for. A new message
    // class needs a row here to be covered.
    struct Case {
        ex::Message message;  // constructed from its message class: the class must exist
        std::size_t arguments;
    };
    namespace data = CorvennaCoderApp::data;
    const Case cases[] = {
        {data::LengthExceedsMaximumLength(), 2},
        {data::InvalidVarName(), 1},
        {data::InvalidUseOfReservedWord(), 1},
        {data::PropCannotBeEmpty(), 1},
        {data::PropValueCannotBeEmpty(), 0},
        {data::InvalidToken(), 2},
        {data::InvalidDecorator(), 1},
        {data::InvalidCustomStr(), 2},
        {data::ValueInvalidCustomStr(), 1},
        {data::RepeatedToken(), 2},
        {data::ValueRepeatedToken(), 1},
        {data::MissingRequiredToken(), 2},
        {data::ValueMissingRequiredToken(), 1},
        {data::PropNotMultipleOfEight(), 2},
        {data::PropNotCStyleComment(), 2},
        {data::InvalidHeaderFileName(), 1},
        {data::InvalidHeaderExtension(), 1},
        {data::InvalidSourceFileName(), 1},
        {data::InvalidSourceExtension(), 1},
        {data::OneDictionaryPerClosure(), 2},
        {data::OneDictionaryPerClosureDuringRemove(), 2},
        {data::DictionaryCreatedInANewerRelease(), 1},
        {data::SinglePackageBefore19a(), 1},
        {data::DuplicateName(), 1},
        {data::DuplicateNameRenaming(), 2},
        {data::InvalidStorageClassConfiguration(), 2},
        {data::InvalidStorageClassPkgConfiguration(), 2},
        {data::InvalidPropertyName(), 1},
        {data::CannotSetValueForProperty(), 1},
        {data::CoderDataEntryIsNull(), 0},
        {data::CoderDataEntryPropertyDoesNotExist(), 2},
        {data::CoderDataTypeDoesNotExist(), 1},
        {data::VelmarkTypeDoesNotExist(), 1},
        {data::InvalidDefinitionType(), 1},
        {data::InvalidConstraintCategory(), 1},
        {data::InvalidHeaderFileNameRdotH(), 1},
        {data::InvalidHeaderFileNameWhenImported(), 1},
        {data::CannotDeleteLegacyCoderData(), 0},
        {data::MacroRequiresImported(), 0},
        {data::CannotSetAccessSignatures(), 0},
        {data::GetSetCannotBeSame(), 0},
        {CorvennaCoderApp::core::BuiltinSource(), 0},
        {qe0::messages::CannotModifyProxy(), 0},
        {qe0::messages::CannotSetReadOnlyProperty(), 1},
        {qe0::messages::UniquenessConstraint(), 0},
        {qe0::messages::CannotCastIncompatibleTypes(), 1},
        {qe0::messages::NoSuchProperty(), 2},
        {qe0::messages::NoSuchType(), 1},
        {qe0::messages::CannotCreateWithoutModel(), 0},
        {Quillon::class_::InvalidHandle(), 0},
    };
    for (const auto& c : cases) {
        const auto& id = c.message.id();
        const auto text = fl::messages::lookupText(id.catalog, id.key);
        // Guards the dereference below, and catches a message class whose key has no text in the
        // catalog.
        ASSERT_TRUE(text.has_value()) << id.toString();
        // Counts different numbers, not uses, so a placeholder that occurs twice still stands for
        // one argument.
        EXPECT_EQ(distinct(placeholders(*text)).size(), c.arguments) << id.toString();
    }
}

TEST(MessageCatalog, argument_order_follows_the_message_class) {
    struct Case {
        ex::Message message;
        std::u16string expected;
    };
    namespace data = CorvennaCoderApp::data;
    // The order of the constructor's arguments need not be that of the sentence:
    // MissingRequiredToken takes the tokens first, yet its text names the property first. The two
    // values differ in each row, so swapped arguments would show.
    const Case cases[] = {
        {data::LengthExceedsMaximumLength(u"Name", u"64"),
         u"The length of Name exceeds the maximum length of 64 characters."},
        {data::PropNotMultipleOfEight(u"Alignment", "12"),
         u"The value 12 of the property 'Alignment' is not a multiple of 8."},
        {data::MissingRequiredToken(u"$N, $R", u"HeaderFile"),
         u"The property 'HeaderFile' must hold at least one of the tokens $N, $R."},
        {data::CoderDataEntryPropertyDoesNotExist(u"Foo", u"StorageClass"),
         u"The property 'Foo' does not exist for the class 'StorageClass'."},
        {data::InvalidStorageClassPkgConfiguration(u"Packed", u"SC1"),
         u"The storage type 'Packed' is not valid for the storage class 'SC1'."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.message.text(), c.expected) << c.message.id().toString();
}

TEST(MessageCatalog, unknown_key_shows_identifier_and_arguments_instead_of_a_blank) {
    // Mixes a narrow and a UTF-16 argument, and both must appear in the fallback text, separated
    // by spaces.
    const ex::Message m({"CorvennaCoderApp:data", "NoSuchKeyAnywhere"}, {std::string("a"), std::u16string(u"b")});
    EXPECT_EQ(m.text(), u"CorvennaCoderApp:data:NoSuchKeyAnywhere a b");
}

TEST(MessageCatalog, oversized_placeholder_number_is_left_as_text) {
    const std::vector<ex::MessageArgument> args{std::string("x")};
    // The number is 2 to the power of 64 plus 1, which would wrap to 1 in 64-bit arithmetic and
    // wrongly pick the argument x.
    EXPECT_EQ(fl::messages::format(u"{18446744073709551617} {1}", args), u"{18446744073709551617} x");
}

TEST(MessageClass, copies_from_a_mutable_lvalue_instead_of_taking_it_as_an_argument) {
    // Deliberately not const: for such an object a constructor template taking any argument
    // matches better than the copy constructor's const reference, and would wrap the message as an
    // argument of a new one.
    CorvennaCoderApp::data::DuplicateName original(u"x");
    CorvennaCoderApp::data::DuplicateName copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.arguments().size(), 1u);
}
