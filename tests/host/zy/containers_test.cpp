#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CountedElement.hpp"
#include "zy/Literals.hpp"

using zy::ArrayPtr;
using zy_test::CountedElement;

namespace {

// Counts the elements a test makes, so each can check what its arrays let go.
class ZyOwnership : public ::testing::Test {
protected:
    int made() const { return CountedElement::live() - m_before; }

private:
    int m_before = CountedElement::live();
};

}  // namespace

TEST_F(ZyOwnership, cell_owns_its_values_and_ends_a_replaced_one) {
    ArrayPtr c = zy::cell({zy_test::objects("pkg.T", 1), zy::utf8("x")});
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(zy::readUtf8(*zyGetCell(c.get(), 1)), "x");

    zySetCell(c.get(), 0, zy_test::objects("pkg.T", 3).release());
    EXPECT_EQ(made(), 3) << "the replaced value is gone";
    EXPECT_EQ(zyGetNumberOfElements(zyGetCell(c.get(), 0)), 3u);

    zySetCell(c.get(), 0, nullptr);
    EXPECT_EQ(made(), 0);
    EXPECT_EQ(zyGetCell(c.get(), 0), nullptr);

    zySetCell(c.get(), 1, zy_test::objects("pkg.T", 2).release());
    c.reset();
    EXPECT_EQ(made(), 0) << "ending the cell ends what it holds";
}

TEST_F(ZyOwnership, refused_set_still_takes_the_value_over) {
    const ArrayPtr c = zy::cell({zy::number(1)});
    ArrayPtr s = zy::structure({{"A", zy::number(1)}});
    const ArrayPtr d = zy::number(1);
    struct Case {
        const char* what;
        std::function<void(zyArray_tag*)> set;
        bool outOfRange;
    };
    const Case cases[] = {
        {"cell index past the end", [&](zyArray_tag* v) { zySetCell(c.get(), 1, v); }, true},
        {"cell of a double", [&](zyArray_tag* v) { zySetCell(d.get(), 0, v); }, false},
        {"cell of no array", [&](zyArray_tag* v) { zySetCell(nullptr, 0, v); }, false},
        {"field of a cell", [&](zyArray_tag* v) { zySetField(c.get(), 0, "A", v); }, false},
        {"unknown field", [&](zyArray_tag* v) { zySetField(s.get(), 0, "B", v); }, false},
        {"null field name", [&](zyArray_tag* v) { zySetField(s.get(), 0, nullptr, v); }, false},
        {"field index past the end", [&](zyArray_tag* v) { zySetField(s.get(), 1, "A", v); }, true},
    };
    for (const auto& k : cases) {
        zyArray_tag* value = zy_test::objects("pkg.T", 1).release();
        if (k.outOfRange) EXPECT_THROW(k.set(value), std::out_of_range) << k.what;
        else EXPECT_THROW(k.set(value), std::invalid_argument) << k.what;
        EXPECT_EQ(made(), 0) << k.what;
    }
    EXPECT_EQ(zy::scalarDouble(*zyGetCell(c.get(), 0)), 1.0);
    EXPECT_EQ(zy::scalarDouble(*zyGetField(s.get(), 0, "A")), 1.0);
}

TEST(ZyCells, unset_and_absent_cells_read_as_null) {
    const std::size_t dims[] = {2, 2};
    const ArrayPtr c = zy::adopt(zyCreateCellArray(2, dims));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(zyGetCell(c.get(), i), nullptr) << i;
    zySetCell(c.get(), 3, zyCreateDoubleScalar(4));
    EXPECT_EQ(zy::scalarDouble(*zyGetCell(c.get(), 3)), 4.0) << "the last cell in column order";
    EXPECT_EQ(zyGetCell(c.get(), 4), nullptr);
    EXPECT_EQ(zyGetCell(zy::number(1).get(), 0), nullptr);
    EXPECT_EQ(zyGetCell(nullptr, 0), nullptr);
}

TEST(ZyCells, literal_row_keeps_member_order) {
    const ArrayPtr c = zy::cell({zy::utf8("a"), zy::number(2), zy::logical(true)});
    EXPECT_EQ(zy::dims(*c), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(zy::readUtf8(*zyGetCell(c.get(), 0)), "a");
    EXPECT_EQ(zy::scalarDouble(*zyGetCell(c.get(), 1)), 2.0);
    EXPECT_EQ(zy::scalarBool(*zyGetCell(c.get(), 2)), true);
}

TEST(ZyStructures, fields_keep_declaration_order_and_elements_are_separate) {
    const ArrayPtr s = zy::adopt(zyCreateStructMatrix(1, 2, {"Name", "Description", "Size"}));
    EXPECT_EQ(zyGetFieldNames(s.get()), (std::vector<std::string>{"Name", "Description", "Size"}));
    zySetField(s.get(), 0, "Size", zyCreateDoubleScalar(1));
    zySetField(s.get(), 1, "Size", zyCreateDoubleScalar(2));
    zySetField(s.get(), 1, "Name", zyCreateString("second"));
    EXPECT_EQ(zy::scalarDouble(*zyGetField(s.get(), 0, "Size")), 1.0);
    EXPECT_EQ(zy::scalarDouble(*zyGetField(s.get(), 1, "Size")), 2.0);
    EXPECT_EQ(zy::readUtf8(*zyGetField(s.get(), 1, "Name")), "second");
    EXPECT_EQ(zyGetField(s.get(), 0, "Name"), nullptr) << "unset";
    EXPECT_EQ(zyGetField(s.get(), 0, "name"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(zyGetField(s.get(), 2, "Size"), nullptr);
    EXPECT_EQ(zyGetField(s.get(), 0, nullptr), nullptr);
    EXPECT_EQ(zyGetField(zy::cell({}).get(), 0, "Size"), nullptr);
    EXPECT_TRUE(zyGetFieldNames(zy::number(1).get()).empty());
}

TEST(ZyStructures, field_names_must_be_distinct_and_non_empty) {
    const std::vector<std::vector<std::string>> refused = {{"A", "A"}, {"A", "B", "A"}, {""}, {"A", ""}};
    for (const auto& names : refused) EXPECT_THROW(zyCreateStructMatrix(1, 1, names), std::invalid_argument);
    const ArrayPtr none = zy::adopt(zyCreateStructMatrix(1, 1, {}));
    EXPECT_TRUE(zyIsClass(none.get(), "struct"));
    EXPECT_TRUE(zyGetFieldNames(none.get()).empty());
}

TEST_F(ZyOwnership, structures_literal_gives_each_element_its_own_copy) {
    ArrayPtr s = zy::structures(3, {{"Name", zy::utf8("x")}, {"O", zy_test::objects("pkg.T", 1)}});
    EXPECT_EQ(zy::dims(*s), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(made(), 1) << "object copies share the element";
    std::vector<const zyArray_tag*> names;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(zyGetField(s.get(), i, "Name"), nullptr) << i;
        EXPECT_EQ(zy::readUtf8(*zyGetField(s.get(), i, "Name")), "x") << i;
        names.push_back(zyGetField(s.get(), i, "Name"));
        EXPECT_EQ(zy::objectAt(*zyGetField(s.get(), i, "O"), 0), zy::objectAt(*zyGetField(s.get(), 0, "O"), 0));
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    s.reset();
    EXPECT_EQ(made(), 0);

    const ArrayPtr none = zy::structures(0, {{"Name", zy::utf8("x")}});
    EXPECT_TRUE(zyIsEmpty(none.get()));
    EXPECT_EQ(zyGetFieldNames(none.get()), (std::vector<std::string>{"Name"}));
}
