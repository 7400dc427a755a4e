// Value comparison, copy names, grouping texts and the same-definitions test.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/uuid/uuid.hpp>
#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;

// Checks the small value helpers: comparing type-erased values, translating grouping texts,
// finding a free copy name and telling definitions apart. Most tests run a table of inputs and
// expected answers through one function and print the row on failure. The name tests need a real
// dictionary, because the answer depends on the entries already in it. In a compared pair, the
// type stored in each boost::any matters as much as its value.
struct ComparedPair {
    const char* label;
    boost::any a;
    boost::any b;
    bool equal;
};

// Only the last of the 16 bytes is set, so uuidOf(1) and uuidOf(2) agree in the first 15 and a
// comparison that stops early would call them equal.
boost::uuids::uuid uuidOf(std::uint8_t last) {
    boost::uuids::uuid u{};
    u.data[15] = last;
    return u;
}

TEST(CompareValueTest, each_value_form_compares_by_exact_value) {
    // The strings are built explicitly because boost::any keeps the exact type it is given; a bare
    // literal would be stored as a character pointer. The value 1ul << 40 does not fit in 32 bits,
    // so the row needs a 64-bit unsigned long.
    const std::vector<ComparedPair> cases = {
        {"utf16 same", std::u16string(u"abc"), std::u16string(u"abc"), true},
        {"utf16 case differs", std::u16string(u"abc"), std::u16string(u"ABC"), false},
        {"utf16 trailing blank", std::u16string(u"abc"), std::u16string(u"abc "), false},
        {"utf8 same", std::string("Exported"), std::string("Exported"), true},
        {"utf8 length differs", std::string("ab"), std::string("abc"), false},
        {"uuid same", uuidOf(1), uuidOf(1), true},
        {"uuid last byte differs", uuidOf(1), uuidOf(2), false},
        {"bool same", true, true, true},
        {"bool differs", true, false, false},
        {"uint32", 7u, 7u, true},
        {"uint32 differs", 7u, 8u, false},
        {"uint16", static_cast<unsigned short>(8), static_cast<unsigned short>(8), true},
        {"uint16 differs", static_cast<unsigned short>(8), static_cast<unsigned short>(9), false},
        {"uint64", 1ul << 40, 1ul << 40, true},
        {"uint64 differs", 1ul << 40, 1ul, false},
    };
    for (const ComparedPair& c : cases) EXPECT_EQ(velmark::data::compareValue(c.a, c.b), c.equal) << c.label;
}

TEST(CompareValueTest, second_value_of_another_type_is_reported) {
    // The first value's type decides how both are read. The second is not converted, so the same
    // letter in another string type is an error, not a mismatch.
    EXPECT_THROW(velmark::data::compareValue(std::u16string(u"a"), std::string("a")), boost::bad_any_cast);
    // Both hold 7, but as unsigned int and unsigned short.
    EXPECT_THROW(velmark::data::compareValue(7u, static_cast<unsigned short>(7)), boost::bad_any_cast);
}

TEST(CompareValueTest, first_value_outside_the_known_forms_is_reported_not_read_as_unequal) {
    // Two empty values are not treated as equal: there is no type to choose a comparison by.
    EXPECT_THROW(velmark::data::compareValue(boost::any(), boost::any()), std::invalid_argument);
    EXPECT_THROW(velmark::data::compareValue(3.5, 3.5), std::invalid_argument);
    EXPECT_THROW(velmark::data::compareValue(std::vector<std::u16string>{}, std::vector<std::u16string>{}),
                 std::invalid_argument);
}

TEST(MultiInstanceGroupingTest, placement_values_give_their_texts) {
    // Only 0 and 1 have texts of their own. Everything else tried here, including 7 and -1, falls
    // to Standalone, so an out-of-range number raises no error.
    const std::vector<std::pair<int, std::u16string>> cases = {{0, u"InheritedFromParent"},
                                                               {1, u"ModelDataStructure"},
                                                               {2, u"Standalone"},
                                                               {7, u"Standalone"},
                                                               {-1, u"Standalone"}};
    for (const auto& [placement, text] : cases)
        EXPECT_EQ(velmark::data::multiInstanceGroupingToString(placement), text) << placement;
}

TEST(MultiInstanceGroupingTest, grouping_texts_give_placement_literals_by_exact_match) {
    // Matching is exact: a lower-case initial or a trailing blank finds nothing and gives an empty
    // text. InParent is a result, not an accepted input, so the translation cannot be applied
    // twice.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"InheritedFromParent", u"InParent"},
        {u"ModelDataStructure", u"InSelf"},
        {u"Standalone", u"Standalone"},
        {u"standalone", u""},
        {u"Standalone ", u""},
        {u"", u""},
        {u"InParent", u""},
    };
    for (const auto& [grouping, placement] : cases)
        EXPECT_EQ(velmark::data::multiInstanceGroupingToPlacement(grouping), placement);
}

TEST(UniqueCopyNameTest, empty_target_or_free_name_keeps_the_name) {
    Dictionary d;
    d.add<vd::StorageClass>(u"Other");
    // Without a target there is nothing to clash with, so an empty handle is allowed.
    EXPECT_EQ(velmark::data::getUniqueCopyName(vd::C_Definitions(), u"StorageClass", u"SC"), u"SC");
    EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"StorageClass", u"SC"), u"SC");
}

TEST(UniqueCopyNameTest, taken_names_step_through_copy_then_numbered_copies) {
    // Each row adds one more taken name; the answer is the first free one.
    const std::vector<std::pair<std::u16string, std::u16string>> steps = {
        {u"SC", u"SC_copy"},
        {u"SC_copy", u"SC_copy1"},
        {u"SC_copy1", u"SC_copy2"},
        {u"SC_copy2", u"SC_copy3"},
    };
    // Declared outside the loop so that the taken names add up. In the third row SC, SC_copy and
    // SC_copy1 are all present, and the answer is SC_copy2. The first copy has no number, and
    // counting starts at 1.
    Dictionary d;
    for (const auto& [taken, expected] : steps) {
        d.add<vd::StorageClass>(taken);
        EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"StorageClass", u"SC"), expected)
            << "after taking " << std::string(taken.begin(), taken.end());
    }
}

TEST(UniqueCopyNameTest, a_gap_in_the_counter_is_used) {
    Dictionary d;
    d.add<vd::StorageClass>(u"SC");
    d.add<vd::StorageClass>(u"SC_copy");
    d.add<vd::StorageClass>(u"SC_copy2");
    // The search takes the first free number, 1, and does not go on from the highest one in use.
    EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"StorageClass", u"SC"), u"SC_copy1");
}

TEST(UniqueCopyNameTest, name_counts_as_taken_under_the_class_name_aliases_of_find) {
    Dictionary d;
    // The name is held by a legacy storage class, while the question below is asked for
    // StorageClass.
    d.addLegacy<vd::LegacyStorageClass>(u"SC", u"Pkg");
    d.add<vd::FunctionClass>(u"FC");
    // Storage classes of either kind share the storage-class names.
    EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"StorageClass", u"SC"), u"SC_copy");
    // The class is asked for under another name than the type that was added, and the entry still
    // counts.
    EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"FunctionCustomizationTemplate", u"FC"), u"FC_copy");
    // Another kind's name is free.
    EXPECT_EQ(velmark::data::getUniqueCopyName(d.defs(), u"MemorySection", u"SC"), u"SC");
}

TEST(SameDefinitionsTest, definitions_are_the_same_only_with_the_same_uuid) {
    Dictionary a;
    Dictionary b;
    EXPECT_TRUE(velmark::data::isSameDefinitions(a.defs(), a.defs()));
    // Both dictionaries are freshly made with the same content, so only their identity can tell
    // them apart.
    EXPECT_FALSE(velmark::data::isSameDefinitions(a.defs(), b.defs()));
}

}  // namespace
