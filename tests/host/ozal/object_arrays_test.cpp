/*
 * Covers arrays whose elements are ozal objects, the USM switch and the conversion repository.
 * Arrays are created by class, filled slot by slot and read back as shared objects; a
 * heterogeneous array is given its final class in a separate step after filling. The switch and
 * the repository are shared state, so the tests put back what they change.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageExpectations.hpp"
#include "ozal/Environment.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/TypeRepository.hpp"
#include "shapes_package.hpp"
#include "zy/Literals.hpp"

namespace {

using ozal::ClassName;

class ObjectArrays : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shapes::ensureRegistered(); }

    // The announced array is a temporary that ends with this statement; the returned reference
    // keeps the object alive beyond it.
    static ozal::ObjectRef shapeObject(const char* kind) {
        const auto shape = shapes::makeShape(kind);
        return omGetArrayElement(shapes::announceShape(shape).get(), 0);
    }
    // The class name is not one of the shapes package and there is no native behind the object, so
    // it has no superclass to share with a shape.
    static ozal::ObjectRef foreignObject() {
        return std::make_shared<const ozal::Object>(ClassName::intern("ozaltest.Unrelated"), std::any());
    }
};

TEST_F(ObjectArrays, empty_array_has_its_class_and_no_elements) {
    const zy::ArrayPtr empty = zy::adopt(omCreateOZALEmpty(ClassName::intern("ozaltest.Circle")));
    EXPECT_TRUE(omIsOZAL(empty.get()));
    EXPECT_TRUE(zyIsEmpty(empty.get()));
    EXPECT_EQ(zy::className(*empty), "ozaltest.Circle");
    EXPECT_EQ(zy::dims(*empty), (std::vector<std::size_t>{0, 0}));
    // Reading past the end gives null, whereas writing past the end throws.
    EXPECT_EQ(omGetArrayElement(empty.get(), 0), nullptr);
    EXPECT_FALSE(omIsOZAL(zy::number(1).get()));
}

TEST_F(ObjectArrays, matrix_of_a_value_class_holds_fresh_objects_and_of_a_handle_class_empty_slots) {
    const zy::ArrayPtr colors = zy::adopt(omCreateOZALMatrix(2, 1, ClassName::intern("ozaltest.Color")));
    ASSERT_NE(omGetArrayElement(colors.get(), 0), nullptr);
    // Each slot gets an object of its own; one shared object would let a change to one element
    // show in the other.
    EXPECT_NE(omGetArrayElement(colors.get(), 0), omGetArrayElement(colors.get(), 1));
    EXPECT_NE(omGetArrayElement(colors.get(), 1)->nativeAs<std::int32_t>(), nullptr);
    EXPECT_FALSE(omGetArrayElement(colors.get(), 0)->isBound());

    const ozal::COSClass* circle = ozal::COSClass::getClass(ClassName::intern("ozaltest.Circle"));
    const zy::ArrayPtr circles = zy::adopt(omCreateOZALMatrix(1, 3, circle));
    EXPECT_EQ(zy::dims(*circles), (std::vector<std::size_t>{1, 3}));
    // A handle class is not constructed here, so null slots are normal and readers must expect
    // them.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(omGetArrayElement(circles.get(), i), nullptr);
    const ozal::ObjectRef one = shapeObject("ozaltest.Circle");
    omSetArrayElement(circles.get(), 2, one);
    EXPECT_EQ(omGetArrayElement(circles.get(), 2), one);
    // The array is 1x3, so 3 is the first index outside it.
    EXPECT_THROW(omSetArrayElement(circles.get(), 3, one), std::out_of_range);
    // An array without object elements is refused as an argument, whatever the index.
    EXPECT_THROW(omSetArrayElement(zy::number(1).get(), 0, one), std::invalid_argument);
}

// Circle and Square meet in Shape, in either order. An empty slot has no say, so a Square beside
// null settles on Square, and elements without a common class leave the array heterogeneous.
TEST_F(ObjectArrays, heterogeneous_array_settles_on_the_nearest_common_class) {
    const struct {
        const char* name;
        std::vector<ozal::ObjectRef> elements;
        std::string settled;
    } cases[] = {
        {"two circles", {shapeObject("ozaltest.Circle"), shapeObject("ozaltest.Circle")}, "ozaltest.Circle"},
        {"circle and square", {shapeObject("ozaltest.Circle"), shapeObject("ozaltest.Square")}, "ozaltest.Shape"},
        {"square and circle", {shapeObject("ozaltest.Square"), shapeObject("ozaltest.Circle")}, "ozaltest.Shape"},
        {"with an empty slot", {shapeObject("ozaltest.Square"), nullptr}, "ozaltest.Square"},
        {"nothing in common", {shapeObject("ozaltest.Circle"), foreignObject()}, ozal::kHeterogeneousClass},
    };
    for (const auto& c : cases) {
        // The array has to start with the heterogeneous class, since settling changes no other.
        const zy::ArrayPtr array =
            zy::adopt(omCreateOZALMatrix(1, c.elements.size(), ClassName::intern(ozal::kHeterogeneousClass)));
        for (std::size_t i = 0; i < c.elements.size(); ++i) omSetArrayElement(array.get(), i, c.elements[i]);
        omSetClassOfHeterogeneousArray(array.get());
        EXPECT_EQ(zy::className(*array), c.settled) << c.name;
        // Settling renames the class of the array only; the elements stay the same objects.
        for (std::size_t i = 0; i < c.elements.size(); ++i)
            EXPECT_EQ(omGetArrayElement(array.get(), i), c.elements[i]) << c.name;
    }
}

TEST_F(ObjectArrays, settling_leaves_arrays_that_are_not_heterogeneous_alone) {
    const zy::ArrayPtr circles = zy::adopt(omCreateOZALMatrix(1, 1, ClassName::intern("ozaltest.Circle")));
    // Storing an element does not check it against the class of the array, so this array of
    // circles really holds a square and would settle on Square if settling looked at it.
    omSetArrayElement(circles.get(), 0, shapeObject("ozaltest.Square"));
    omSetClassOfHeterogeneousArray(circles.get());
    EXPECT_EQ(zy::className(*circles), "ozaltest.Circle");
}

TEST_F(ObjectArrays, builtin_based_array_stands_on_its_numeric_array) {
    // Left as a raw pointer because the new array takes it over; it may be used only while that
    // array lives.
    zyArray_tag* values = zyCreateNumericMatrix(1, 3, zy::ClassId::Int32);
    const zy::ArrayPtr array =
        zy::adopt(omCreateBuiltinBasedArrayFromUnderlyingArray(ClassName::intern("ozaltest.Color"), values));
    EXPECT_EQ(zy::className(*array), "ozaltest.Color");
    EXPECT_EQ(zy::dims(*array), (std::vector<std::size_t>{1, 3}));
    // The same pointer comes back, so the values were not copied.
    EXPECT_EQ(omGetUnderlyingArray(array.get()), values);
    EXPECT_EQ(omGetNumberOfElementsInUnderlyingArray(array.get()), 3u);
    // A plain numeric array has no underlying array: the answers are null and 0, not an error.
    EXPECT_EQ(omGetUnderlyingArray(zy::number(1).get()), nullptr);
    EXPECT_EQ(omGetNumberOfElementsInUnderlyingArray(zy::number(1).get()), 0u);
    // The cast picks the overload taking a class pointer.
    EXPECT_THROW(omCreateBuiltinBasedArrayFromUnderlyingArray(static_cast<const ozal::COSClass*>(nullptr),
                                                              zyCreateDoubleScalar(1)),
                 std::invalid_argument);
}

TEST_F(ObjectArrays, usm_is_off_unless_a_scope_turns_it_on) {
    EXPECT_FALSE(omGetOzalUsingUSM());
    {
        const ozal::ScopedUSM usm;
        EXPECT_TRUE(omGetOzalUsingUSM());
        {
            const ozal::ScopedUSM nested;
            EXPECT_TRUE(omGetOzalUsingUSM());
        }
        // The end of the inner scope must restore the earlier state, which was on; simply
        // switching off would fail here.
        EXPECT_TRUE(omGetOzalUsingUSM());
    }
    EXPECT_FALSE(omGetOzalUsingUSM());
}

// A conversion that counts its instances, so ownership shows.
struct Upper : ozal::Converter {
    inline static int alive = 0;
    std::string tag;
    explicit Upper(std::string t) : tag(std::move(t)) { ++alive; }
    ~Upper() override { --alive; }
    // Ignores its input and returns the tag, so a result tells which conversion is held.
    zy::ArrayPtr convert(const zyArray_tag&) const override { return zy::utf8(tag); }
};

TEST(TypeRepository, one_conversion_per_pair_owned_by_the_repository) {
    ozal::COSTypeRepository& repository = ozal::COSTypeRepository::getInstance();
    EXPECT_EQ(&repository, &ozal::COSTypeRepository::getInstance());
    const int before = Upper::alive;
    // The count goes to 1, 2 and 3 above the start, then back to 2 as "second" displaces "first".
    // The name with "scalar" is a key of its own and is not displaced.
    repository.addConversion("any", "ozaltest.Color", std::make_unique<Upper>("first"));
    repository.addConversion("any", "ozaltest.Color scalar", std::make_unique<Upper>("scalar"));
    repository.addConversion("any", "ozaltest.Color", std::make_unique<Upper>("second"));
    EXPECT_EQ(Upper::alive, before + 2);  // the replaced conversion is destroyed
    // Not an owning pointer: replacing or destroying the conversion would leave it dangling.
    ozal::Converter* held = repository.getConversion("any", "ozaltest.Color");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(zy::readUtf8(*held->convert(*zy::number(1))), "second");
    // The order of the pair matters; the reverse direction was never added.
    EXPECT_EQ(repository.getConversion("ozaltest.Color", "any"), nullptr);

    std::unique_ptr<ozal::Converter> removed = repository.removeConversion("any", "ozaltest.Color");
    EXPECT_EQ(removed.get(), held);
    EXPECT_EQ(Upper::alive, before + 2);  // handed back, not destroyed
    EXPECT_EQ(repository.getConversion("any", "ozaltest.Color"), nullptr);
    // Removing a pair that is not there gives null, so it may be done twice.
    EXPECT_EQ(repository.removeConversion("any", "ozaltest.Color"), nullptr);
    EXPECT_NE(repository.getConversion("any", "ozaltest.Color scalar"), nullptr);
    // The returned owner is dropped at once, which destroys the conversion; the other one lives
    // until removed is reset.
    repository.removeConversion("any", "ozaltest.Color scalar");
    removed.reset();
    EXPECT_EQ(Upper::alive, before);
}

}  // namespace
