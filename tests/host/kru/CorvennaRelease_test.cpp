/*
 * Checks CorvennaRelease, a year from 0 to 9999 with the letter a or b, as a label, an ordered
 * value, a counter and a current setting. Labels and values convert both ways, and whatever lies
 * outside the range collapses into one invalid value that has an empty label and sorts below all
 * releases. Most tests walk a table of cases and touch no shared state. The current release is
 * shared by the whole process, so the last test restores it by scopes and finally by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "kru/CorvennaRelease.hpp"

using kru::CorvennaRelease;
using kru::ReleaseLetter;

namespace {

// Names a release in failure messages. A label holds just ASCII units, so the cast loses nothing,
// and the empty label of an invalid release becomes "<invalid>" to stay visible.
std::string label(const CorvennaRelease& r) {
    std::string out;
    for (char16_t c : r.toString()) out += static_cast<char>(c);
    return out.empty() ? "<invalid>" : out;
}

}  // namespace

// One text with its expected parse. When year is negative the letter is not looked at, so those
// rows carry a as a filler.
struct LabelCase {
    std::u16string text;
    std::int32_t year;  // negative: no release
    ReleaseLetter letter;
};

TEST(CorvennaReleaseLabel, only_exact_labels_are_releases) {
    // "R+019b" and "R-019b" have the right length of six units, so a check of each digit has to
    // reject them; a number parser that accepts signs would read 19 and -19.
    const LabelCase cases[] = {
        {u"R2019b", 2019, ReleaseLetter::b},   {u"R2018a", 2018, ReleaseLetter::a},
        {u"R0000a", 0, ReleaseLetter::a},      {u"R9999b", 9999, ReleaseLetter::b},
        {u"r2019b", -1, ReleaseLetter::a},     {u"R2019B", -1, ReleaseLetter::a},
        {u"R2019c", -1, ReleaseLetter::a},     {u"R2019", -1, ReleaseLetter::a},
        {u"R19b", -1, ReleaseLetter::a},       {u"R02019b", -1, ReleaseLetter::a},
        {u" R2019b", -1, ReleaseLetter::a},    {u"R2019b ", -1, ReleaseLetter::a},
        {u"R+019b", -1, ReleaseLetter::a},     {u"R-019b", -1, ReleaseLetter::a},
        {u"R２０１９b", -1, ReleaseLetter::a},  // full-width digits are no digits here
        {u"", -1, ReleaseLetter::a},           {u"2019b", -1, ReleaseLetter::a},
    };
    for (const auto& c : cases) {
        CorvennaRelease r = CorvennaRelease::fromString(c.text);
        // Used in failure messages alone. Each unit is narrowed to one char, so the full-width
        // digits do not print as themselves.
        std::string shown(c.text.begin(), c.text.end());
        if (c.year < 0) {
            EXPECT_FALSE(r.isValid()) << shown;
            EXPECT_LT(r.getYear(), 0) << shown;
            EXPECT_EQ(r.toString(), u"") << shown;
        } else {
            ASSERT_TRUE(r.isValid()) << shown;
            EXPECT_EQ(r.getYear(), c.year) << shown;
            EXPECT_EQ(r.getLetter(), c.letter) << shown;
            EXPECT_EQ(r.toString(), c.text) << shown;
        }
    }
}

TEST(CorvennaReleaseLabel, constructed_release_prints_with_four_digits) {
    EXPECT_EQ(CorvennaRelease(2017, ReleaseLetter::b).toString(), u"R2017b");
    // The year is padded with zeros, 7 becoming "0007", because fromString requires four digits.
    // Without the padding the round trip below would fail just as "R19b" does.
    EXPECT_EQ(CorvennaRelease(7, ReleaseLetter::a).toString(), u"R0007a");
    EXPECT_EQ(CorvennaRelease::fromString(CorvennaRelease(7, ReleaseLetter::a).toString()),
              CorvennaRelease(7, ReleaseLetter::a));
}

TEST(CorvennaReleaseLabel, out_of_range_values_are_invalid) {
    // Covers both ends of the year range, with -1 and 10000 just outside it, and a letter value of
    // 2, which lies past a and b and can be made by a cast alone.
    const CorvennaRelease invalid[] = {
        CorvennaRelease(),
        CorvennaRelease(-1, ReleaseLetter::a),
        CorvennaRelease(-2019, ReleaseLetter::b),
        CorvennaRelease(10000, ReleaseLetter::a),
        CorvennaRelease(2019, static_cast<ReleaseLetter>(2)),
    };
    for (const auto& r : invalid) {
        EXPECT_FALSE(r.isValid());
        // Equality with the default value means a rejected year or letter leaves no trace;
        // otherwise -1 with a and -2019 with b would be two different invalid values.
        EXPECT_EQ(r, CorvennaRelease());
        EXPECT_EQ(r.toString(), u"");
    }
}

TEST(CorvennaReleaseOrder, releases_order_by_year_then_letter) {
    // Strictly increasing.
    const CorvennaRelease ordered[] = {
        CorvennaRelease(),
        CorvennaRelease(0, ReleaseLetter::a),
        CorvennaRelease(2017, ReleaseLetter::b),
        CorvennaRelease::fromString(u"R2018a"),
        CorvennaRelease::fromString(u"R2018b"),
        CorvennaRelease::fromString(u"R2019a"),
        CorvennaRelease(2021, ReleaseLetter::b),
        CorvennaRelease(9999, ReleaseLetter::b),
    };
    const std::size_t n = std::size(ordered);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // Compares all 64 pairs in both directions, each entry with itself included, so a
            // missing or doubled relation shows up. The list must stay strictly increasing, since
            // the expected result is taken from the indexes alone.
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << label(ordered[i]) << " < " << label(ordered[j]);
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << label(ordered[i]) << " == " << label(ordered[j]);
        }
    }
}

struct IncrementCase {
    CorvennaRelease before;
    CorvennaRelease after;
};

TEST(CorvennaReleaseIncrement, advances_letter_then_year_and_returns_old_value) {
    // The letter moves first and the year follows: R2018a, R2018b, R2019a. R9999b has no successor
    // and becomes invalid, and an invalid release stays invalid instead of starting again at year
    // 0.
    const IncrementCase cases[] = {
        {CorvennaRelease(2018, ReleaseLetter::a), CorvennaRelease(2018, ReleaseLetter::b)},
        {CorvennaRelease(2018, ReleaseLetter::b), CorvennaRelease(2019, ReleaseLetter::a)},
        {CorvennaRelease(1999, ReleaseLetter::b), CorvennaRelease(2000, ReleaseLetter::a)},
        {CorvennaRelease(9999, ReleaseLetter::a), CorvennaRelease(9999, ReleaseLetter::b)},
        {CorvennaRelease(9999, ReleaseLetter::b), CorvennaRelease()},
        {CorvennaRelease(), CorvennaRelease()},
    };
    for (const auto& c : cases) {
        CorvennaRelease r = c.before;
        CorvennaRelease old = r++;
        EXPECT_EQ(old, c.before) << label(c.before);
        EXPECT_EQ(r, c.after) << label(c.before) << " became " << label(r);
    }
}

TEST(CorvennaReleaseIncrement, walks_from_r2018a_up_to_a_running_release) {
    std::u16string seen;
    CorvennaRelease stop = CorvennaRelease::fromString(u"R2020a");
    // The two comparisons together mean "up to and including stop". With stop at R9999b this loop
    // would not end: the step past it gives the invalid release, which sorts below stop and no
    // longer advances.
    for (CorvennaRelease r(2018, ReleaseLetter::a); r < stop || r == stop; r++) seen += r.toString() + u" ";
    EXPECT_EQ(seen, u"R2018a R2018b R2019a R2019b R2020a ");
}

TEST(CorvennaReleaseCurrent, defaults_to_r2021b_and_scopes_restore_in_reverse_order) {
    // Holds as long as each test that ran earlier in this process has restored the current
    // release.
    EXPECT_EQ(CorvennaRelease::getCurrent(), CorvennaRelease(2021, ReleaseLetter::b));
    {
        kru::ScopedCurrentRelease outer(CorvennaRelease::fromString(u"R2023a"));
        EXPECT_EQ(CorvennaRelease::getCurrent().toString(), u"R2023a");
        {
            // Braces are needed here. With parentheses the line would declare a function named
            // inner, and no scope would be opened.
            kru::ScopedCurrentRelease inner{CorvennaRelease()};
            // The invalid release is accepted as the current one; it is not replaced by the
            // default.
            EXPECT_FALSE(CorvennaRelease::getCurrent().isValid());
        }
        // The inner scope brings back the value it found, R2023a, and not the default R2021b.
        EXPECT_EQ(CorvennaRelease::getCurrent().toString(), u"R2023a");
    }
    EXPECT_EQ(CorvennaRelease::getCurrent().toString(), u"R2021b");

    CorvennaRelease::setCurrent(CorvennaRelease(2020, ReleaseLetter::a));
    EXPECT_EQ(CorvennaRelease::getCurrent().toString(), u"R2020a");
    // setCurrent has no scope that undoes it, so the default goes back by hand for the tests that
    // follow.
    CorvennaRelease::setCurrent(CorvennaRelease(2021, ReleaseLetter::b));
}
