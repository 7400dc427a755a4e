/*
 * Checks the array layer from creation to destruction: shapes and class names, scalar readers,
 * object arrays, duplication, and the reuse of freed arrays across threads. Most tests run a table
 * of cases through the functions under test, with the inputs built by the helpers of
 * zy/Literals.hpp or by the raw zyCreate functions, whose results zy::adopt puts under an owning
 * ArrayPtr. Tests about sharing compare CountedElement's process-wide live count with a value
 * taken at their start. The last test depends on thread joins, because its threads share a vector
 * without a lock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CountedElement.hpp"
#include "zy/Literals.hpp"

using zy::ArrayPtr;
using zy::ClassId;

namespace {

// One creator with the class and shape it must give; make is a function so that each array exists
// only during its own turn of the loop.
struct ShapeCase {
    const char* what;
    std::function<ArrayPtr()> make;
    ClassId id;
    std::string className;
    std::vector<std::size_t> dims;
};

}  // namespace

TEST(ZyArrayCreation, each_creator_gives_its_class_and_dimensions) {
    const std::size_t dims3[] = {2, 3, 4};
    // Dimensions of 1 after the second are dropped, so 2x3x1x1 is reported as 2x3.
    const std::size_t trailing[] = {2, 3, 1, 1};
    // A single dimension is filled up to two, so 5 becomes a 5x1 column; no dimension at all gives
    // 1x1.
    const std::size_t one[] = {5};
    const ShapeCase cases[] = {
        {"double matrix",
         [] { return zy::adopt(zyCreateNumericMatrix(2, 3, ClassId::Double)); },
         ClassId::Double,
         "double",
         {2, 3}},
        {"single matrix",
         [] { return zy::adopt(zyCreateNumericMatrix(1, 1, ClassId::Single)); },
         ClassId::Single,
         "single",
         {1, 1}},
        {"int32 row",
         [] { return zy::adopt(zyCreateNumericMatrix(1, 4, ClassId::Int32)); },
         ClassId::Int32,
         "int32",
         {1, 4}},
        {"uint32 empty",
         [] { return zy::adopt(zyCreateNumericMatrix(0, 3, ClassId::UInt32)); },
         ClassId::UInt32,
         "uint32",
         {0, 3}},
        {"logical column",
         [] { return zy::adopt(zyCreateNumericMatrix(3, 1, ClassId::Logical)); },
         ClassId::Logical,
         "logical",
         {3, 1}},
        {"char matrix",
         [] { return zy::adopt(zyCreateNumericMatrix(2, 2, ClassId::Char)); },
         ClassId::Char,
         "char",
         {2, 2}},
        {"double scalar", [] { return zy::number(2.5); }, ClassId::Double, "double", {1, 1}},
        {"logical scalar", [] { return zy::logical(true); }, ClassId::Logical, "logical", {1, 1}},
        {"int32 scalar", [] { return zy::int32(-7); }, ClassId::Int32, "int32", {1, 1}},
        {"uint32 scalar", [] { return zy::uint32(7); }, ClassId::UInt32, "uint32", {1, 1}},
        {"empty double", [] { return zy::emptyDouble(); }, ClassId::Double, "double", {0, 0}},
        {"text", [] { return zy::text(u"abc"); }, ClassId::Char, "char", {1, 3}},
        {"empty text", [] { return zy::utf8(""); }, ClassId::Char, "char", {1, 0}},
        {"cell of three dimensions",
         [&] { return zy::adopt(zyCreateCellArray(3, dims3)); },
         ClassId::Cell,
         "cell",
         {2, 3, 4}},
        {"cell, trailing 1s dropped",
         [&] { return zy::adopt(zyCreateCellArray(4, trailing)); },
         ClassId::Cell,
         "cell",
         {2, 3}},
        {"cell of one dimension", [&] { return zy::adopt(zyCreateCellArray(1, one)); }, ClassId::Cell, "cell", {5, 1}},
        {"cell of no dimension",
         [] { return zy::adopt(zyCreateCellArray(0, nullptr)); },
         ClassId::Cell,
         "cell",
         {1, 1}},
        {"empty cell row", [] { return zy::cell({}); }, ClassId::Cell, "cell", {1, 0}},
        {"structure",
         [] {
             return zy::structure({{"Name", zy::utf8("x")}});
         },
         ClassId::Struct,
         "struct",
         {1, 1}},
        {"structure matrix",
         [] {
             return zy::adopt(zyCreateStructMatrix(3, 2, {"A", "B"}));
         },
         ClassId::Struct,
         "struct",
         {3, 2}},
        {"object row", [] { return zy_test::objects("pkg.Thing", 2); }, ClassId::Object, "pkg.Thing", {1, 2}},
    };
    for (const auto& c : cases) {
        const ArrayPtr a = c.make();
        ASSERT_TRUE(a) << c.what;
        // The element count is the product of the dimensions: 24 for 2x3x4, and 0 for 0x3, which
        // must then be reported as empty although one dimension is not 0.
        std::size_t count = 1;
        for (std::size_t d : c.dims) count *= d;
        EXPECT_EQ(zyGetClassID(a.get()), c.id) << c.what;
        EXPECT_EQ(zy::className(*a), c.className) << c.what;
        EXPECT_TRUE(zyIsClass(a.get(), c.className.c_str())) << c.what;
        EXPECT_EQ(zy::dims(*a), c.dims) << c.what;
        // Asserted before the next check, which reads that many entries from the raw dimension
        // pointer.
        ASSERT_EQ(zyGetNumberOfDimensions(a.get()), c.dims.size()) << c.what;
        EXPECT_EQ(std::vector<std::size_t>(zyGetDimensions(a.get()), zyGetDimensions(a.get()) + c.dims.size()), c.dims)
            << c.what;
        EXPECT_EQ(zyGetNumberOfElements(a.get()), count) << c.what;
        EXPECT_EQ(zyIsEmpty(a.get()), count == 0) << c.what;
    }
}

TEST(ZyArrayCreation, container_classes_are_no_numeric_matrix) {
    // The creator answers an unsuitable class with null and not with an exception, so a caller has
    // to check the result.
    for (ClassId id : {ClassId::Cell, ClassId::Struct, ClassId::Object, ClassId::Unknown})
        EXPECT_EQ(zyCreateNumericMatrix(1, 1, id), nullptr) << static_cast<int>(id);
}

TEST(ZyArrayCreation, object_id_without_bit_16_is_that_of_a_structure) {
    // Code that masks this bit off treats object arrays like structures, so the numeric values of
    // the two ids depend on each other and cannot be changed separately.
    EXPECT_EQ(static_cast<int>(ClassId::Object) & ~16, static_cast<int>(ClassId::Struct));
}

TEST(ZyArrayCreation, numeric_scalar_holds_only_exactly_representable_values) {
    struct Case {
        ClassId id;
        double value;
        bool made;
    };
    // The range ends are tried on both sides: 2147483647 fits an int32 and 2147483648 does not. A
    // single holds 0.5 exactly but not 0.1. Logical and Char are refused even for 1 and 65, which
    // they could hold, because this creator does not make those classes.
    const Case cases[] = {
        {ClassId::Double, 2.5, true},          {ClassId::Double, -1e300, true},
        {ClassId::Single, 0.5, true},          {ClassId::Single, 0.1, false},
        {ClassId::Single, 1e300, false},       {ClassId::Int32, -2147483648.0, true},
        {ClassId::Int32, 2147483647.0, true},  {ClassId::Int32, 2147483648.0, false},
        {ClassId::Int32, 2.5, false},          {ClassId::Int32, std::nan(""), false},
        {ClassId::UInt32, 4294967295.0, true}, {ClassId::UInt32, 4294967296.0, false},
        {ClassId::UInt32, -1.0, false},        {ClassId::Logical, 1.0, false},
        {ClassId::Char, 65.0, false},          {ClassId::Cell, 0.0, false},
    };
    for (const auto& c : cases) {
        const ArrayPtr a = zy::adopt(zyCreateNumericScalar(c.id, c.value));
        ASSERT_EQ(a != nullptr, c.made) << static_cast<int>(c.id) << " " << c.value;
        // A refused value leaves nothing further to check; the assertion above has already
        // confirmed that null was expected.
        if (!a) continue;
        EXPECT_EQ(zyGetClassID(a.get()), c.id);
        EXPECT_EQ(zy::dims(*a), (std::vector<std::size_t>{1, 1}));
        EXPECT_EQ(zy::scalarDouble(*a), c.value);
    }
}

// Each reader has a defined answer for null: no class, no dimensions, no elements. Null therefore
// counts as empty, and destroying it does nothing.
TEST(ZyArrayCreation, readers_take_null_as_no_array) {
    EXPECT_EQ(zyGetClassID(nullptr), ClassId::Unknown);
    EXPECT_EQ(zyGetNumberOfDimensions(nullptr), 0u);
    EXPECT_EQ(zyGetDimensions(nullptr), nullptr);
    EXPECT_EQ(zyGetNumberOfElements(nullptr), 0u);
    EXPECT_TRUE(zyIsEmpty(nullptr));
    EXPECT_FALSE(zyIsClass(nullptr, "double"));
    EXPECT_EQ(zyDuplicateArray(nullptr), nullptr);
    zyDestroyArray(nullptr);
}

TEST(ZyArrayCreation, int32_elements_are_reachable_in_column_order_and_only_in_int32_arrays) {
    ArrayPtr m = zy::adopt(zyCreateNumericMatrix(2, 2, ClassId::Int32));
    std::int32_t* values = zyGetInt32s(m.get());
    ASSERT_NE(values, nullptr);
    // Elements lie column by column, so in this 2x2 matrix 1 and 2 form the first column and 3 and
    // 4 the second.
    for (std::int32_t i = 0; i < 4; ++i) values[i] = i + 1;
    ArrayPtr copy = zy::adopt(zyDuplicateArray(m.get()));
    // Reading through a pointer to const selects the const overload of zyGetInt32s, so both
    // overloads are covered.
    const zyArray_tag* constCopy = copy.get();
    EXPECT_EQ(std::vector<std::int32_t>(zyGetInt32s(constCopy), zyGetInt32s(constCopy) + 4),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
    // uint32 elements have the same width, but the class has to match exactly; null is returned
    // instead of a reinterpreted pointer.
    EXPECT_EQ(zyGetInt32s(zy::uint32(1).get()), nullptr);
    EXPECT_EQ(zyGetInt32s(zy::number(1).get()), nullptr);
    // The cast picks one of the two overloads; a bare nullptr would be ambiguous.
    EXPECT_EQ(zyGetInt32s(static_cast<zyArray_tag*>(nullptr)), nullptr);
}

TEST(ZyClassNames, is_class_matches_the_exact_name_only) {
    const ArrayPtr d = zy::number(1);
    const ArrayPtr o = zy_test::objects("pkg.Derived", 1);
    struct Case {
        // Plain pointers borrowed from the two arrays above, which live until the end of the test.
        const zyArray_tag* array;
        const char* name;
        bool is;
    };
    // Case matters, and neither a leading part of a name nor a longer name matches. An object
    // array answers to its own class name and not to "struct", and a null name matches nothing.
    const Case cases[] = {
        {d.get(), "double", true}, {d.get(), "Double", false},        {d.get(), "single", false},
        {d.get(), "", false},      {d.get(), nullptr, false},         {o.get(), "pkg.Derived", true},
        {o.get(), "pkg", false},   {o.get(), "pkg.Derived.X", false}, {o.get(), "struct", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zyIsClass(c.array, c.name), c.is) << zy::className(*c.array) << " as " << (c.name ? c.name : "null");
}

TEST(ZyScalarReaders, refuse_what_is_not_one_exact_value) {
    // For each input, what the four readers give; nullopt means that the reader refuses it.
    struct Case {
        const char* what;
        std::function<ArrayPtr()> make;
        std::optional<bool> asBool;
        std::optional<std::int32_t> asInt32;
        std::optional<std::uint32_t> asUInt32;
        std::optional<double> asDouble;
    };
    const auto none = std::nullopt;
    // A value is given only if the target type holds it exactly. The number 2 is no bool but a
    // valid int32; -0.5 is not rounded to 0; 2^31 is too large for int32 yet fits uint32, and 2^32
    // fits neither. Text, cells, structures and objects give no number even when they have one
    // element.
    const Case cases[] = {
        {"true", [] { return zy::logical(true); }, true, 1, 1u, 1.0},
        {"false", [] { return zy::logical(false); }, false, 0, 0u, 0.0},
        {"double 0", [] { return zy::number(0); }, false, 0, 0u, 0.0},
        {"double 1", [] { return zy::number(1); }, true, 1, 1u, 1.0},
        {"double 2", [] { return zy::number(2); }, none, 2, 2u, 2.0},
        {"double -1", [] { return zy::number(-1); }, none, -1, none, -1.0},
        {"double 2.5", [] { return zy::number(2.5); }, none, none, none, 2.5},
        {"double -0.5", [] { return zy::number(-0.5); }, none, none, none, -0.5},
        {"double infinity", [] { return zy::number(std::numeric_limits<double>::infinity()); }, none, none, none,
         std::numeric_limits<double>::infinity()},
        {"double 2^31", [] { return zy::number(2147483648.0); }, none, none, 2147483648u, 2147483648.0},
        {"double -2^31", [] { return zy::number(-2147483648.0); }, none, std::numeric_limits<std::int32_t>::min(), none,
         -2147483648.0},
        {"double 2^32", [] { return zy::number(4294967296.0); }, none, none, none, 4294967296.0},
        {"int32 -5", [] { return zy::int32(-5); }, none, -5, none, -5.0},
        {"uint32 max", [] { return zy::uint32(4294967295u); }, none, none, 4294967295u, 4294967295.0},
        {"single 1.5", [] { return zy::adopt(zyCreateNumericScalar(ClassId::Single, 1.5)); }, none, none, none, 1.5},
        {"empty double", [] { return zy::emptyDouble(); }, none, none, none, none},
        {"1x2 double", [] { return zy::adopt(zyCreateNumericMatrix(1, 2, ClassId::Double)); }, none, none, none, none},
        {"1x1 char", [] { return zy::text(u"1"); }, none, none, none, none},
        {"1x1 cell", [] { return zy::cell({zy::number(1)}); }, none, none, none, none},
        {"1x1 structure",
         [] {
             return zy::structure({{"V", zy::number(1)}});
         },
         none, none, none, none},
        {"1x1 object", [] { return zy_test::objects("pkg.Thing", 1); }, none, none, none, none},
    };
    for (const auto& c : cases) {
        const ArrayPtr a = c.make();
        // Comparing optionals checks both things at once: whether the reader answered and, if it
        // did, with which value.
        EXPECT_EQ(zy::scalarBool(*a), c.asBool) << c.what;
        EXPECT_EQ(zy::scalarInt32(*a), c.asInt32) << c.what;
        EXPECT_EQ(zy::scalarUInt32(*a), c.asUInt32) << c.what;
        EXPECT_EQ(zy::scalarDouble(*a), c.asDouble) << c.what;
    }
}

TEST(ZyScalarReaders, not_a_number_is_a_double_and_nothing_else) {
    // Kept out of the table above because NaN is not equal to itself, so comparing it with an
    // expected value would fail even for a correct reader.
    const ArrayPtr a = zy::number(std::nan(""));
    EXPECT_EQ(zy::scalarBool(*a), std::nullopt);
    EXPECT_EQ(zy::scalarInt32(*a), std::nullopt);
    EXPECT_EQ(zy::scalarUInt32(*a), std::nullopt);
    const std::optional<double> d = zy::scalarDouble(*a);
    ASSERT_TRUE(d);
    EXPECT_TRUE(std::isnan(*d));
}

TEST(ZyObjectArrays, payload_must_give_every_element) {
    using zy::ObjectPayload;
    // One slot is given for two elements; an empty slot still counts as given, so it is the number
    // that is wrong and not the null.
    EXPECT_THROW(zy::makeObjectArray({1, 2}, ObjectPayload{"pkg.Thing", {nullptr}, nullptr, false}),
                 std::invalid_argument);
    EXPECT_THROW(zy::makeObjectArray({1, 1}, ObjectPayload{"pkg.Thing", {}, nullptr, false}), std::invalid_argument);
    // The underlying array is held to the same rule: one int32 cannot serve two elements.
    EXPECT_THROW(zy::makeObjectArray({1, 2}, ObjectPayload{"pkg.E", {}, zy::int32(1), false}), std::invalid_argument);

    // With no elements there is nothing to supply, and the array still keeps its class name.
    const ArrayPtr empty = zy::makeObjectArray({0, 0}, ObjectPayload{"pkg.Thing", {}, nullptr, false});
    EXPECT_TRUE(zyIsEmpty(empty.get()));
    EXPECT_TRUE(zyIsClass(empty.get(), "pkg.Thing"));

    // A builtin-based array: the values live in the underlying int32 array.
    ArrayPtr values = zy::adopt(zyCreateNumericMatrix(1, 3, ClassId::Int32));
    // The payload takes over the int32 array, so values is null after this line.
    const ArrayPtr e = zy::makeObjectArray({1, 3}, ObjectPayload{"pkg.E", {}, std::move(values), false});
    EXPECT_EQ(zyGetNumberOfElements(e.get()), 3u);
    EXPECT_TRUE(zyIsClass(e.get(), "pkg.E"));
    // A builtin-based array has no element objects, so a null here does not mean that the element
    // is missing; its value has to be read from the underlying array.
    EXPECT_EQ(zy::objectAt(*e, 0), nullptr);
    ASSERT_NE(zy::objectPayload(e.get()), nullptr);
    EXPECT_TRUE(zyIsClass(zy::objectPayload(e.get())->underlying.get(), "int32"));
    EXPECT_EQ(zy::objectPayload(zy::number(1).get()), nullptr);
}

TEST(ZyObjectArrays, slots_give_their_elements_and_null_for_empty_entries) {
    auto first = std::make_shared<zy_test::CountedElement>("pkg.A");
    // The same element fills two slots and the middle one is empty. The array's class name differs
    // from that of its elements, and each element goes on reporting its own.
    const ArrayPtr a = zy::makeObjectArray(
        {1, 3}, zy::ObjectPayload{"quillon.mixin.Heterogeneous", {first, nullptr, first}, nullptr, true});
    EXPECT_EQ(zy::objectAt(*a, 0), first.get());
    EXPECT_EQ(zy::objectAt(*a, 1), nullptr);
    EXPECT_EQ(zy::objectAt(*a, 2), first.get());
    // An index past the end gives null, the same answer as an empty slot, so a caller cannot tell
    // the two apart by the pointer.
    EXPECT_EQ(zy::objectAt(*a, 3), nullptr);
    EXPECT_EQ(zy::objectAt(*zy::number(1), 0), nullptr);
    EXPECT_EQ(zy::objectAt(*a, 0)->className(), "pkg.A");
    EXPECT_TRUE(zy::objectPayload(a.get())->heterogeneousUnsettled);
}

TEST(ZyDuplicate, copies_values_and_shares_objects) {
    // Elements still alive from elsewhere are part of this number, so only differences from it are
    // compared.
    const int before = zy_test::CountedElement::live();
    // The objects sit two levels down, in a structure inside a cell, which makes the duplicate go
    // through every container on the way.
    ArrayPtr original = zy::cell({zy::utf8("a"), zy::structure({{"O", zy_test::objects("pkg.T", 2)}})});
    ASSERT_EQ(zy_test::CountedElement::live(), before + 2);
    ArrayPtr copy = zy::adopt(zyDuplicateArray(original.get()));
    EXPECT_EQ(zy_test::CountedElement::live(), before + 2) << "objects are handles, not copied";

    const zyArray_tag* originalObjects = zyGetField(zyGetCell(original.get(), 1), 0, "O");
    const zyArray_tag* copiedObjects = zyGetField(zyGetCell(copy.get(), 1), 0, "O");
    ASSERT_NE(copiedObjects, nullptr);
    // The object array itself is copied while the elements in it are shared: different arrays,
    // same element addresses.
    EXPECT_NE(copiedObjects, originalObjects);
    EXPECT_EQ(zy::objectAt(*copiedObjects, 1), zy::objectAt(*originalObjects, 1));

    // Changing a cell of the copy shows that the containers are independent: the original still
    // reads "a".
    zySetCell(copy.get(), 0, zyCreateString("b"));
    EXPECT_EQ(zy::readUtf8(*zyGetCell(original.get(), 0)), "a");
    EXPECT_EQ(zy::readUtf8(*zyGetCell(copy.get(), 0)), "b");

    // Elements are held by shared pointers, so they end with the last array that holds them and
    // not with the array they were created in.
    original.reset();
    EXPECT_EQ(zy_test::CountedElement::live(), before + 2) << "the copy still holds them";
    copy.reset();
    EXPECT_EQ(zy_test::CountedElement::live(), before);
}

// An element that stands for a value of its own: a duplicate of its array
// holds a copy, so that a change of the copy leaves the original as it was.
class ValueElement : public zy_test::CountedElement {
public:
    explicit ValueElement(int value) : CountedElement("pkg.V"), value(value) {}
    // Returning a new element is what marks this class as a value. CountedElement does not
    // override this function, and its instances are shared between duplicates.
    std::shared_ptr<const zy::ObjectElement> duplicateValue() const override {
        return std::make_shared<ValueElement>(value);
    }
    // Mutable because objectAt gives elements as const, and the test has to change the copy
    // through such a pointer.
    mutable int value;
};

TEST(ZyDuplicate, copies_value_objects_and_shares_the_others) {
    const int before = zy_test::CountedElement::live();
    const auto handle = std::make_shared<zy_test::CountedElement>("pkg.V");
    // Both elements have the same class name, so whether one is copied can depend only on the
    // element itself. The null slot checks that the duplication passes over it.
    zy::ObjectPayload payload{"pkg.V", {std::make_shared<ValueElement>(1), handle, nullptr}, nullptr, false};
    const ArrayPtr original = zy::makeObjectArray({1, 3}, std::move(payload));
    const ArrayPtr copy = zy::adopt(zyDuplicateArray(original.get()));
    // One value element, one shared element and the copy of the value element make three; copying
    // both would give four.
    ASSERT_EQ(zy_test::CountedElement::live(), before + 3) << "only the value element is copied";
    const auto* copied = dynamic_cast<const ValueElement*>(zy::objectAt(*copy, 0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, zy::objectAt(*original, 0));
    // The original still holding 1 after this change proves that the copy does not share its
    // state.
    copied->value = 2;
    EXPECT_EQ(dynamic_cast<const ValueElement*>(zy::objectAt(*original, 0))->value, 1);
    EXPECT_EQ(zy::objectAt(*copy, 1), handle.get());
    EXPECT_EQ(zy::objectAt(*copy, 2), nullptr);
}

TEST(ZyDuplicate, builtin_based_array_gets_its_own_underlying_values) {
    ArrayPtr values = zy::adopt(zyCreateNumericScalar(ClassId::Int32, 4));
    const ArrayPtr e = zy::makeObjectArray({1, 1}, zy::ObjectPayload{"pkg.E", {}, std::move(values), false});
    const ArrayPtr copy = zy::adopt(zyDuplicateArray(e.get()));
    const zy::ObjectPayload* p = zy::objectPayload(copy.get());
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->underlying, nullptr);
    // The values of a builtin-based array are plain data, so the duplicate needs an int32 array of
    // its own; with a shared one, a write to either would show in both.
    EXPECT_NE(p->underlying.get(), zy::objectPayload(e.get())->underlying.get());
    EXPECT_EQ(zy::scalarInt32(*p->underlying), 4);
    EXPECT_EQ(p->className, "pkg.E");
}

// Freed arrays are reused by the thread that frees them: every array made
// while others are freed and reused keeps its own value, whichever thread
// made it, whichever frees it, and whether or not that thread has ended.
TEST(ZyArrayReuse, arrays_keep_their_values_across_reuse_and_threads) {
    const auto make = [](int i) { return zy::ArrayPtr(zyCreateDoubleScalar(i)); };
    // The values must rise by one from first. ASSERT_EQ leaves only this lambda when it fails, so
    // the test goes on after the call.
    const auto expectValues = [](const std::vector<zy::ArrayPtr>& arrays, int first) {
        for (std::size_t i = 0; i < arrays.size(); ++i)
            ASSERT_EQ(zy::scalarDouble(*arrays[i]), std::optional<double>(first + static_cast<int>(i))) << i;
    };
    std::vector<zy::ArrayPtr> kept;
    // Each round uses its own thousand, so round 2 holds 2000 to 2099 and an array that took over
    // a block of another round would show a wrong value.
    for (int round = 0; round < 4; ++round) {
        std::vector<zy::ArrayPtr> batch;
        for (int i = 0; i < 100; ++i) batch.push_back(make(1000 * round + i));
        // Free every other one, then make as many again: reused blocks.
        for (int i = 0; i < 100; i += 2) batch[static_cast<std::size_t>(i)].reset();
        // The 50 replacements get the numbers of the arrays freed just before, so the batch reads
        // as one unbroken row again, whichever blocks were used.
        for (int i = 0; i < 100; i += 2) batch[static_cast<std::size_t>(i)] = make(1000 * round + i);
        expectValues(batch, 1000 * round);
        // Moving keeps the arrays alive through the later rounds, while their neighbours are freed
        // and made again.
        for (zy::ArrayPtr& a : batch) kept.push_back(std::move(a));
    }
    // Checks the rounds once more after all the reuse is over. Each slice of 100 is moved into a
    // temporary vector and freed at the end of its statement, so kept holds only null pointers
    // afterwards.
    for (int round = 0; round < 4; ++round)
        expectValues({std::make_move_iterator(kept.begin() + 100 * round),
                      std::make_move_iterator(kept.begin() + 100 * (round + 1))},
                     1000 * round);

    // Made in one thread, freed in another after the first has ended.
    std::vector<zy::ArrayPtr> fromThread;
    std::thread maker([&] {
        std::vector<zy::ArrayPtr> scratch;
        // Filled with -1, a value the check does not expect, so a reused block that kept its old
        // content would be noticed.
        for (int i = 0; i < 64; ++i) scratch.push_back(make(-1));
        scratch.clear();  // the maker keeps some blocks until it ends
        for (int i = 0; i < 64; ++i) fromThread.push_back(make(i));
    });
    // The join has to come before fromThread is read: the vector has no lock, and only the end of
    // the thread makes its contents visible here.
    maker.join();
    expectValues(fromThread, 0);
    std::thread freer([&] {
        // Frees the arrays in a thread that did not make them, then makes as many again so that
        // blocks kept from the freeing can be used.
        fromThread.clear();
        std::vector<zy::ArrayPtr> again;
        for (int i = 0; i < 64; ++i) again.push_back(make(i));
        expectValues(again, 0);
    });
    freer.join();
    EXPECT_TRUE(fromThread.empty());
}
