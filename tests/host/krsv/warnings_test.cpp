/*
 * Drives diagnostics through krsvReportAsWarning and checks which receiver gets them and in what
 * form. A test builds a collection of reports, hands it over, and then reads what arrived as
 * krsv::Warning values. A live WarningRecorder or ScopedWarningSink takes a report first, then the
 * sink set with setWarningSink, and standard error when there is neither. This choice of receiver
 * is shared by all tests in the process, so a test that replaces the host sink must put the
 * previous one back before it ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krsv/messages.hpp"
#include "krsv/warnings.hpp"

namespace ex = foundation::core::except;
using krdiag::except::ExceptionWithCauses;
using krdiag::util::diagnostics;

namespace {

// Wraps a single catalog message, so reporting the result gives one warning with from as argument
// 0 and to as argument 1. The copy's name is not derived here; the caller passes both texts.
diagnostics renaming(const std::u16string& from, const std::u16string& to) {
    auto d = diagnostics::getEmptyInstance();
    d.add(ExceptionWithCauses(CorvennaCoderApp::data::DuplicateNameRenaming(from, to)));
    return d;
}

// A missing index makes at() throw, and an argument stored as another type makes std::get throw,
// so a wrong argument fails the test instead of reading something else.
std::u16string arg(const krsv::Warning& w, std::size_t i) { return std::get<std::u16string>(w.arguments.at(i)); }

}  // namespace

TEST(WarningChannel, recorder_captures_catalog_key_arguments_and_text) {
    krsv::WarningRecorder recorder;
    krsvReportAsWarning(renaming(u"Sig", u"Sig_copy"));
    // Has to be an ASSERT, because the next line indexes the list and an empty one must end the
    // test here.
    ASSERT_EQ(recorder.warnings().size(), 1u);
    const auto& w = recorder.warnings()[0];
    EXPECT_EQ(w.id, (ex::MessageId{"CorvennaCoderApp:data", "DuplicateNameRenaming"}));
    ASSERT_EQ(w.arguments.size(), 2u);
    EXPECT_EQ(arg(w, 0), u"Sig");
    EXPECT_EQ(arg(w, 1), u"Sig_copy");
    EXPECT_EQ(w.text, u"The name 'Sig' is already in use, so the copy is named 'Sig_copy'.");
}

TEST(WarningChannel, each_report_is_one_warning_in_order) {
    krsv::WarningRecorder recorder;
    auto d = renaming(u"a", u"a_copy");
    d.add(ex::MsgIDException(CorvennaCoderApp::data::SinglePackageBefore19a(u"PkgA")));
    // This report carries no message identifier. Its warning is still delivered, with a default
    // MessageId and with its text filled in.
    d.add(ex::bad_alloc());
    krsvReportAsWarning(d);
    ASSERT_EQ(recorder.warnings().size(), 3u);
    EXPECT_EQ(recorder.warnings()[0].id.key, "DuplicateNameRenaming");
    EXPECT_EQ(recorder.warnings()[1].id.key, "SinglePackageBefore19a");
    EXPECT_EQ(recorder.warnings()[2].id, ex::MessageId{}) << "a report without identifier";
    EXPECT_EQ(recorder.warnings()[2].text, u"out of memory");
}

TEST(WarningChannel, empty_collection_reports_nothing) {
    krsv::WarningRecorder recorder;
    krsvReportAsWarning(diagnostics::getEmptyInstance());
    EXPECT_TRUE(recorder.warnings().empty());
}

TEST(WarningChannel, created_diagnostic_is_reported_with_its_arguments) {
    krsv::WarningRecorder recorder;
    // The identifier is split so that the catalog part keeps its inner colon:
    // "CorvennaCoderApp:data" and "SinglePackageBefore19a". The empty narrow string must arrive as
    // a second argument of type std::string, neither dropped nor widened.
    krsvReportAsWarning(krsvCreateDiagnostic("CorvennaCoderApp:data:SinglePackageBefore19a", u"PkgB", std::string()));
    ASSERT_EQ(recorder.warnings().size(), 1u);
    const auto& w = recorder.warnings()[0];
    EXPECT_EQ(w.id, (ex::MessageId{"CorvennaCoderApp:data", "SinglePackageBefore19a"}));
    ASSERT_EQ(w.arguments.size(), 2u);
    EXPECT_EQ(arg(w, 0), u"PkgB");
    EXPECT_EQ(std::get<std::string>(w.arguments[1]), "");
    EXPECT_NE(w.text.find(u"'PkgB'"), std::u16string::npos);
}

TEST(WarningChannel, inner_recorder_hides_the_outer_until_it_ends) {
    krsv::WarningRecorder outer;
    {
        krsv::WarningRecorder inner;
        krsvReportAsWarning(renaming(u"x", u"x_copy"));
        EXPECT_EQ(inner.warnings().size(), 1u);
        // Checked while both recorders are live: a report goes to the innermost scope and is not
        // copied to the ones around it.
        EXPECT_TRUE(outer.warnings().empty());
    }
    krsvReportAsWarning(renaming(u"y", u"y_copy"));
    ASSERT_EQ(outer.warnings().size(), 1u);
    EXPECT_EQ(arg(outer.warnings()[0], 0), u"y");
}

TEST(WarningChannel, scopes_ending_out_of_order_leave_the_live_one_active) {
    std::vector<std::u16string> first, second;
    auto a = std::make_unique<krsv::ScopedWarningSink>([&](const krsv::Warning& w) { first.push_back(w.text); });
    auto b = std::make_unique<krsv::ScopedWarningSink>([&](const krsv::Warning& w) { second.push_back(w.text); });
    // Ending a must take out a's own entry. If it took out the newest one instead, the next report
    // would miss b and reach a callback whose scope has ended.
    a.reset();  // the older scope ends first
    krsvReportAsWarning(renaming(u"p", u"p_copy"));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second.size(), 1u);
    b.reset();
    krsv::WarningRecorder recorder;
    krsvReportAsWarning(renaming(u"q", u"q_copy"));
    EXPECT_EQ(recorder.warnings().size(), 1u);
    // Still the one text from the report of "p"; the ended scope b gets nothing from the report of
    // "q".
    EXPECT_EQ(second.size(), 1u);
}

TEST(WarningChannel, host_sink_receives_warnings_when_no_scope_is_live) {
    std::vector<krsv::Warning> hostSeen;
    krsv::WarningSink previous = krsv::setWarningSink([&](const krsv::Warning& w) { hostSeen.push_back(w); });
    {
        krsv::WarningRecorder recorder;
        krsvReportAsWarning(renaming(u"r", u"r_copy"));
        EXPECT_EQ(recorder.warnings().size(), 1u);
    }
    krsvReportAsWarning(renaming(u"s", u"s_copy"));
    // The host sink refers to the local hostSeen, so it must be replaced before this function
    // returns.
    krsv::setWarningSink(std::move(previous));
    ASSERT_EQ(hostSeen.size(), 1u);
    EXPECT_EQ(arg(hostSeen[0], 0), u"s");
}

TEST(WarningChannel, without_any_sink_warnings_go_to_standard_error) {
    // A null sink stands for no host sink. With no scope live either, the report falls through to
    // standard error as one line with the prefix "Warning: ".
    krsv::WarningSink previous = krsv::setWarningSink(nullptr);
    testing::internal::CaptureStderr();
    krsvReportAsWarning(renaming(u"t", u"t_copy"));
    const std::string err = testing::internal::GetCapturedStderr();
    krsv::setWarningSink(std::move(previous));
    EXPECT_EQ(err, "Warning: The name 't' is already in use, so the copy is named 't_copy'.\n");
}

TEST(WarningChannel, throwing_sink_does_not_interrupt_the_caller) {
    int calls = 0;
    krsv::ScopedWarningSink sink([&](const krsv::Warning&) {
        // Counted before the throw, so calls shows attempted deliveries: two reports give 2
        // although both fail.
        ++calls;
        throw std::runtime_error("sink broken");
    });
    auto d = renaming(u"u", u"u_copy");
    d.add(ex::MsgIDException(CorvennaCoderApp::data::DuplicateName(u"v")));
    EXPECT_NO_THROW(krsvReportAsWarning(d));
    EXPECT_EQ(calls, 2) << "a failed delivery does not stop the next";
}

TEST(WarningChannel, sink_may_report_a_warning_itself) {
    bool reentered = false;
    krsv::ScopedWarningSink forwarding([&](const krsv::Warning& w) {
        if (reentered) return;
        // Set before the nested report. If that report is delivered to this same sink, the flag
        // ends the chain; set afterwards, each delivery would start another without end.
        reentered = true;
        krsvReportAsWarning(krsvCreateDiagnostic("CorvennaCoderApp:data:DuplicateName", w.text));
    });
    EXPECT_NO_THROW(krsvReportAsWarning(renaming(u"w", u"w_copy")));
    EXPECT_TRUE(reentered);
}
