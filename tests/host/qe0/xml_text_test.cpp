// The transcoding of whole documents and the document check: every case
// at every position of the sixteen-, eight- and four-unit fast paths, and
// unpaired surrogates wherever they fall.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "io/XmlText.hpp"

namespace {

using namespace qe::zero::io;

// UTF-8 of one code point, written out by hand so the test does not lean on
// the code under test.
struct Sample {
    std::u16string wide;
    std::string utf8;
};

const Sample kSamples[] = {
    {u"a", "a"},
    {u"\u00e9", "\xC3\xA9"},
    {u"\u07ff", "\xDF\xBF"},
    {u"\u0800", "\xE0\xA0\x80"},
    {u"\u20ac", "\xE2\x82\xAC"},
    {u"\uffee", "\xEF\xBF\xAE"},
    {u"\U00010000", "\xF0\x90\x80\x80"},
    {u"\U0001F600", "\xF0\x9F\x98\x80"},
    {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
};

TEST(XmlText, document_to_utf8_converts_every_length_at_every_offset) {
    for (const Sample& s : kSamples) {
        for (std::size_t before = 0; before < 34; ++before) {
            for (std::size_t after : {0, 1, 3, 4, 7, 15, 16, 17}) {
                const std::u16string wide = std::u16string(before, u'x') + s.wide + std::u16string(after, u'y');
                const std::string expected = std::string(before, 'x') + s.utf8 + std::string(after, 'y');
                std::string out = "stale";
                EXPECT_EQ(text::documentToUtf8(wide, out), std::u16string_view::npos) << s.utf8 << " at " << before;
                EXPECT_EQ(out, expected) << s.utf8 << " at " << before;
            }
        }
    }
}

TEST(XmlText, document_to_utf8_grows_past_its_first_guess_for_text_without_ascii) {
    // Three bytes for each unit: far more than a mostly ASCII document needs.
    const std::u16string wide(5000, u'\u20ac');
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "\xE2\x82\xAC";
    std::string out;
    EXPECT_EQ(text::documentToUtf8(wide, out), std::u16string_view::npos);
    EXPECT_EQ(out, expected);
}

TEST(XmlText, document_to_utf8_of_a_large_document_grows_without_losing_what_was_written) {
    // Nine megabytes of output: the growths pass the size from which the
    // buffer is asked for in large pages.
    const std::size_t units = 3'000'000;
    std::u16string wide(units, u'\u20ac');
    wide[units / 2] = u'a';
    std::string out;
    EXPECT_EQ(text::documentToUtf8(wide, out), std::u16string_view::npos);
    ASSERT_EQ(out.size(), 3 * units - 2);
    EXPECT_EQ(out.substr(0, 3), "\xE2\x82\xAC");
    EXPECT_EQ(out[3 * (units / 2)], 'a');
    EXPECT_EQ(out.substr(out.size() - 3), "\xE2\x82\xAC");
}

TEST(XmlText, resizing_for_writing_keeps_the_text_before_and_gives_the_size_asked) {
    struct Case {
        std::size_t before;
        std::size_t size;
    };
    const Case cases[] = {{0, 16}, {5, 100}, {1000, 10}, {0, 5'000'000}, {123'457, 9'000'001}, {9'000'001, 9'500'000}};
    for (const Case& c : cases) {
        std::string narrow(c.before, 'n');
        std::u16string wide(c.before, u'w');
        text::resizeForWriting(narrow, c.size);
        text::resizeForWriting(wide, c.size);
        ASSERT_EQ(narrow.size(), c.size);
        ASSERT_EQ(wide.size(), c.size);
        const std::size_t kept = std::min(c.before, c.size);
        EXPECT_EQ(narrow.find_first_not_of('n'), kept < c.size ? kept : std::string::npos) << c.before << " " << c.size;
        EXPECT_EQ(wide.find_first_not_of(u'w'), kept < c.size ? kept : std::u16string::npos)
            << c.before << " " << c.size;
        // All of it can be written.
        narrow.back() = 'z';
        wide.back() = u'z';
    }
}

TEST(XmlText, document_to_utf8_reports_the_first_unpaired_surrogate_with_the_text_before_it) {
    struct Case {
        std::u16string wide;
        std::size_t position;
        std::string before;
    };
    const Case cases[] = {
        {u"abcdefg" + std::u16string(1, u'\xD800'), 7, "abcdefg"},              // high at the end
        {u"abcd" + std::u16string(1, u'\xD83D') + u"xyz", 4, "abcd"},           // high before a non-low
        {u"ab" + std::u16string(1, u'\xDC00') + u"cdefgh", 2, "ab"},            // lone low
        {u"\u00e9" + std::u16string(1, u'\xDE00'), 1, "\xC3\xA9"},              // low after a non-high
        {u"\U0001F600" + std::u16string(2, u'\xDBFF'), 2, "\xF0\x9F\x98\x80"},  // two highs after a pair
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(text::documentToUtf8(c.wide, out), c.position);
        EXPECT_EQ(out, c.before);
    }
}

}  // namespace

namespace {

// Where a piece of text is put: in character data, in a quoted value, and in
// a value after one that holds '>' and the other quote (which must neither
// end the tag nor open a value).
struct Place {
    std::string open, close;
    bool markup;  // '<' starts markup here
};
const Place kPlaces[] = {
    {"", "", true},
    {"<e v=\"", "\"/>", false},
    {"<e v=\"a>'b\" w='", "'/>", false},
};

TEST(XmlText, document_check_finds_a_fault_at_every_offset_of_its_fast_paths) {
    struct Fault {
        std::string text;
        std::size_t at;  // within the text
        bool markup;     // a fault only where '<' starts markup
    };
    const Fault faults[] = {
        {"\x01", 0, false},           {"\x1f", 0, false}, {"\xff", 0, false},
        {"\xC3", 0, false},            // truncated sequence
        {"ok\xEF\xBF\xBE", 2, false},  // U+FFFE
        {"&bogus;", 0, false},        {"&#1;", 0, false}, {"<!DOCTYPE x>", 0, true},
    };
    for (const Place& place : kPlaces) {
        for (const Fault& f : faults) {
            if (f.markup && !place.markup) continue;
            for (std::size_t before = 0; before < 40; ++before) {
                const std::string doc =
                    place.open + std::string(before, 'a') + f.text + std::string(20, 'b') + place.close;
                const auto problem = text::checkDocument(doc);
                ASSERT_TRUE(problem.has_value()) << place.open << " " << before << " " << f.text;
                EXPECT_EQ(problem->offset, place.open.size() + before + f.at) << place.open << " " << f.text;
            }
        }
    }
}

TEST(XmlText, document_check_lets_allowed_text_pass_at_every_offset) {
    enum Where { Anywhere, InMarkup, InValues };
    struct Allowed {
        std::string text;
        Where where;
    };
    // "<!x" in a value is a character; outside one it would start a declaration.
    const Allowed allowed[] = {{"\t", Anywhere},
                               {"\n", Anywhere},
                               {"\r", Anywhere},
                               {"\xC3\xA9", Anywhere},
                               {"\xF0\x9F\x98\x80", Anywhere},
                               {"&amp;", Anywhere},
                               {"&#x20AC;", Anywhere},
                               {"<a/>", InMarkup},
                               {"<!-- note -->", InMarkup},
                               {"<?pi x?>", InMarkup},
                               {"<!x", InValues}};
    for (const Place& place : kPlaces) {
        for (const Allowed& a : allowed) {
            if (a.where != Anywhere && (a.where == InMarkup) != place.markup) continue;
            for (std::size_t before = 0; before < 40; ++before) {
                const std::string doc =
                    place.open + std::string(before, 'a') + a.text + std::string(20, 'b') + place.close;
                EXPECT_FALSE(text::checkDocument(doc).has_value()) << place.open << " " << before << " " << a.text;
            }
        }
    }
}

}  // namespace

namespace {

// The text grown `step` bytes at a time with the check made ahead after each growth.
std::optional<text::Problem> checkedAhead(const std::string& doc, std::size_t step) {
    text::DocumentCheck check;
    for (std::size_t size = 0; size < doc.size(); size += step) check.grown(std::string_view(doc).substr(0, size));
    return check.finish(doc);
}

TEST(XmlText, document_check_made_ahead_as_the_text_grows_gives_what_the_whole_text_gives) {
    const std::string longText(300, 'v');
    // Faults and allowed text, among them constructs longer than a growth
    // and faults in their last bytes, where a cut could pass for one.
    const std::string pieces[] = {
        "\x01",
        "\xC3",
        "ok\xEF\xBF\xBE",
        "\xF0\x9F\x98\x80",
        "&bogus;",
        "&#1;",
        "&#x20AC;",
        "&#x110000;",
        "&amp;",
        "<!DOCTYPE x>",
        "<a/>",
        "<e v=\"" + longText + "\"/>",
        "<e v=\"" + longText + "&#x1;\"/>",
        "<e v=\"a > b\" w='<!-- no comment -->' x=\"" + longText + "\xC3\">",
        // Cut inside the tag, its rest would read as a comment, where references are not checked.
        "<e v=\"" + longText + "\" w='<!-- &bogus; -->'/>",
        "<!-- " + longText + " -->",
        "<!-- " + longText + "\x02 -->",
        "<![CDATA[" + longText + "<&]]>",
        "<?pi " + longText + "?>",
        "<?pi " + longText + "\x7F?>",
        "<!-- never closed " + longText,
        "<e v=\"never closed " + longText,
        "&#" + std::string(9, '1') + ";",
    };
    const std::size_t steps[] = {1, 2, 3, 7, 16, 63, 64, 65, 200};
    for (const std::string& piece : pieces) {
        for (std::size_t before = 0; before < 140; before += 13) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{5}, std::size_t{90}}) {
                const std::string doc = "<r>" + std::string(before, 'a') + piece + std::string(after, 'b') + "</r>";
                const std::optional<text::Problem> whole = text::checkDocument(doc);
                for (const std::size_t step : steps) {
                    const std::optional<text::Problem> ahead = checkedAhead(doc, step);
                    ASSERT_EQ(ahead.has_value(), whole.has_value()) << piece << " " << before << " " << step;
                    if (!whole) continue;
                    EXPECT_EQ(ahead->offset, whole->offset) << piece << " " << before << " " << step;
                    EXPECT_STREQ(ahead->what, whole->what) << piece << " " << before << " " << step;
                }
            }
        }
    }
}

}  // namespace
