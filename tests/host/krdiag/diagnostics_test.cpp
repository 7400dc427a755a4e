/*
 * Checks a collection of error reports and the two ways its content reaches a user: thrown as one
 * exception, or turned into text item by item. The first tests cover the container, which starts
 * empty, clones what is added, keeps order and type, and copies by value. The next ones fill a
 * collection, pass it to throwDiagnosticsAsMException and inspect the identifier, causes and text
 * of what is caught. The last runs a table of report kinds through getMessageFromDiagnosticItem.
 * Small helpers build reports and read their message data, among them an exception without a
 * message identifier.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"

namespace ex = foundation::core::except;
using krdiag::except::ExceptionWithCauses;
using krdiag::util::diagnostics;

namespace {

ex::Exception<CorvennaCoderApp::data::DuplicateName> duplicate(const std::u16string& name) {
    return ex::Exception<CorvennaCoderApp::data::DuplicateName>(CorvennaCoderApp::data::DuplicateName(name));
}

// The reference points into the report passed in, so it is valid only as long as the collection
// that holds it. A report without a message throws here, which fails the test with a clear text
// instead of using a null pointer.
const ex::IMsgIDException& asMessage(const ex::IException& e) {
    const auto* m = dynamic_cast<const ex::IMsgIDException*>(&e);
    if (m == nullptr) throw std::logic_error("report carries no message");
    return *m;
}

// Returns a copy, so the result may outlive the report. A message without arguments, or whose
// first one is not a string, throws and fails the test.
std::u16string firstArgument(const ex::IMsgIDException& e) { return std::get<std::u16string>(e.getArguments().at(0)); }

// A host exception that carries no message identifier.
class PlainFailure : public ex::IException {
public:
    explicit PlainFailure(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }
    // Copies the full object, so a stored clone keeps its text and type after the original is
    // gone.
    std::unique_ptr<ex::IException> clone() const override { return std::make_unique<PlainFailure>(*this); }
    // `throw *this` throws a copy of the static type, so a class derived from this one would need
    // its own override to be caught as itself.
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    std::string m_text;
};

}  // namespace

TEST(Diagnostics, empty_instance_holds_no_report) {
    diagnostics d = diagnostics::getEmptyInstance();
    EXPECT_FALSE(d.hasAny());
    EXPECT_EQ(d.count(), 0u);
    EXPECT_THROW(d.item(0), std::out_of_range);
}

TEST(Diagnostics, every_empty_instance_is_fresh) {
    diagnostics a = diagnostics::getEmptyInstance();
    // Filled before the second instance is fetched: if both shared one store, the report would
    // show up in `b`.
    a.add(duplicate(u"x"));
    diagnostics b = diagnostics::getEmptyInstance();
    EXPECT_FALSE(b.hasAny());
    EXPECT_TRUE(a.hasAny());
}

TEST(Diagnostics, added_reports_keep_order_and_outlive_the_original) {
    diagnostics d = diagnostics::getEmptyInstance();
    {
        auto first = duplicate(u"first");
        d.add(first);
    }  // the original is gone; the collection holds its own copy
    d.add(duplicate(u"second"));
    ASSERT_EQ(d.count(), 2u);
    EXPECT_TRUE(d.hasAny());
    EXPECT_EQ(firstArgument(asMessage(d.item(0))), u"first");
    EXPECT_EQ(firstArgument(asMessage(d.item(1))), u"second");
    EXPECT_THROW(d.item(2), std::out_of_range);
}

TEST(Diagnostics, stored_report_keeps_its_dynamic_type) {
    diagnostics d = diagnostics::getEmptyInstance();
    d.add(duplicate(u"n"));
    d.add(ExceptionWithCauses(CorvennaCoderApp::data::DuplicateNameRenaming(u"a", u"a_copy")));
    // rethrow() throws by the stored object's real type, so a collection that sliced its reports
    // to a base class would fail here.
    EXPECT_THROW(d.item(0).rethrow(), ex::Exception<CorvennaCoderApp::data::DuplicateName>);
    EXPECT_THROW(d.item(1).rethrow(), ExceptionWithCauses);
}

TEST(Diagnostics, clear_empties_the_collection) {
    diagnostics d = diagnostics::getEmptyInstance();
    d.add(duplicate(u"x"));
    d.add(duplicate(u"y"));
    d.clear();
    EXPECT_FALSE(d.hasAny());
    EXPECT_EQ(d.count(), 0u);
}

TEST(Diagnostics, copy_is_independent_of_the_original) {
    diagnostics original = diagnostics::getEmptyInstance();
    original.add(duplicate(u"x"));
    diagnostics copy = original;
    // Independence is tested both ways: clearing the original must not empty the copy, and adding
    // to the copy must not show in the original.
    original.clear();
    ASSERT_EQ(copy.count(), 1u);
    EXPECT_EQ(firstArgument(asMessage(copy.item(0))), u"x");
    copy.add(duplicate(u"y"));
    EXPECT_EQ(original.count(), 0u);
}

TEST(Diagnostics, assignment_replaces_the_content) {
    diagnostics caller = diagnostics::getEmptyInstance();
    caller.add(duplicate(u"old1"));
    caller.add(duplicate(u"old2"));
    diagnostics failure = diagnostics::getEmptyInstance();
    failure.add(duplicate(u"new"));
    // The two old reports must go, leaving one. Appending instead would give three.
    caller = failure;
    ASSERT_EQ(caller.count(), 1u);
    EXPECT_EQ(firstArgument(asMessage(caller.item(0))), u"new");
}

TEST(ThrowDiagnostics, empty_collection_throws_nothing) {
    EXPECT_NO_THROW(krdiag::util::throwDiagnosticsAsMException(diagnostics::getEmptyInstance()));
}

TEST(ThrowDiagnostics, one_message_is_thrown_with_its_identifier_and_arguments) {
    diagnostics d = diagnostics::getEmptyInstance();
    d.add(duplicate(u"Alpha"));
    try {
        krdiag::util::throwDiagnosticsAsMException(d);
        FAIL() << "nothing thrown";
    } catch (const ExceptionWithCauses& e) {
        EXPECT_EQ(e.getMessageId(), (ex::MessageId{"CorvennaCoderApp:data", "DuplicateName"}));
        EXPECT_EQ(firstArgument(e), u"Alpha");
        // Even a single report is wrapped: it becomes the only cause, and the outer exception
        // takes over its identifier and arguments.
        ASSERT_EQ(e.getCauses().size(), 1u);
        EXPECT_NE(std::string(e.what()).find("Alpha"), std::string::npos);
    }
}

TEST(ThrowDiagnostics, several_reports_become_causes_in_order) {
    diagnostics d = diagnostics::getEmptyInstance();
    // Placed first on purpose: it has no identifier, so the thrown exception must take its own
    // from the second report while this one still comes first among the causes.
    d.add(PlainFailure("disk unreadable"));
    d.add(duplicate(u"B"));
    d.add(ex::Exception<CorvennaCoderApp::data::InvalidVarName>(CorvennaCoderApp::data::InvalidVarName(u"9x")));
    try {
        krdiag::util::throwDiagnosticsAsMException(d);
        FAIL() << "nothing thrown";
    } catch (const ex::IMsgIDException& caught) {
        // Caught through the base interface and then narrowed, which shows that a handler knowing
        // only IMsgIDException receives it too.
        const auto* e = dynamic_cast<const ExceptionWithCauses*>(&caught);
        ASSERT_NE(e, nullptr);
        // Identified by the first report that carries a message.
        EXPECT_EQ(e->getMessageId().key, "DuplicateName");
        EXPECT_FALSE(e->hasOwnMessage());
        ASSERT_EQ(e->getCauses().size(), 3u);
        EXPECT_STREQ(e->getCauses()[0]->what(), "disk unreadable");
        EXPECT_EQ(asMessage(*e->getCauses()[2]).getMessageId().key, "InvalidVarName");
        // The joined text must name every report in the order of adding, so the three positions
        // found have to rise.
        const std::string text = e->what();
        const auto disk = text.find("disk unreadable"), b = text.find("'B'"), nine = text.find("9x");
        ASSERT_NE(disk, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        ASSERT_NE(nine, std::string::npos);
        EXPECT_LT(disk, b);
        EXPECT_LT(b, nine);
    }
}

TEST(ThrowDiagnostics, lone_exception_with_causes_is_thrown_unchanged) {
    // Has its own message and a cause already. Wrapping it again would make this exception the
    // single cause and lose hasOwnMessage(); passed on as it is, its cause is still "first cause".
    ExceptionWithCauses inner(CorvennaCoderApp::data::OneDictionaryPerClosure(u"a.krdd", u"b.krdd"),
                              {std::make_shared<PlainFailure>("first cause")});
    diagnostics d = diagnostics::getEmptyInstance();
    d.add(inner);
    try {
        krdiag::util::throwDiagnosticsAsMException(d);
        FAIL() << "nothing thrown";
    } catch (const ExceptionWithCauses& e) {
        EXPECT_TRUE(e.hasOwnMessage());
        EXPECT_EQ(e.getMessageId().key, "OneDictionaryPerClosure");
        ASSERT_EQ(e.getCauses().size(), 1u);
        EXPECT_STREQ(e.getCauses()[0]->what(), "first cause");
    }
}

TEST(ThrowDiagnostics, collection_is_unchanged_after_the_throw) {
    diagnostics d = diagnostics::getEmptyInstance();
    d.add(duplicate(u"x"));
    EXPECT_THROW(krdiag::util::throwDiagnosticsAsMException(d), ExceptionWithCauses);
    // Throwing must work on copies or shared reports, so the caller can still list the collection
    // afterwards.
    EXPECT_EQ(d.count(), 1u);
}

TEST(DiagnosticItemText, gives_a_readable_text_for_every_kind_of_report) {
    struct Case {
        const char* name;
        std::shared_ptr<const ex::IException> item;
        std::u16string expected;
    };
    // The items are held through the base type, so the function has to find out the kind itself:
    // message exceptions give their message text, others their what(). The byte FF cannot occur in
    // UTF-8 and must come out as one U+FFFD with the text around it kept.
    const Case cases[] = {
        {"message exception",
         std::make_shared<ex::Exception<CorvennaCoderApp::data::DuplicateName>>(
             CorvennaCoderApp::data::DuplicateName(u"Sig")),
         u"The name 'Sig' is already used by another entry of the dictionary."},
        {"exception with causes",
         std::make_shared<ExceptionWithCauses>(CorvennaCoderApp::data::CannotSetValueForProperty(u"DisplayName")),
         u"The value of the property 'DisplayName' cannot be set."},
        {"plain host exception", std::make_shared<PlainFailure>("connection lost"), u"connection lost"},
        {"out of memory", std::make_shared<ex::bad_alloc>(), u"out of memory"},
        {"what() that is not UTF-8", std::make_shared<PlainFailure>("bad \xff byte"), u"bad \uFFFD byte"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(krdiag::util::getMessageFromDiagnosticItem(*c.item), c.expected) << c.name;
    }
}
