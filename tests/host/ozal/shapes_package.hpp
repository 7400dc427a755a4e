#pragma once
// A small package defined for the tests, as a module would define its own:
// "ozaltest.Shape" (abstract handle class), "ozaltest.Circle" (with a
// constructor) and "ozaltest.Square" (without one), both shapes;
// "ozaltest.Color" (an enumeration on int32); "ozaltest.Fragile", whose
// definition fails once; and the sub-package "ozaltest.extra".

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ozal/Binding.hpp"
#include "ozal/Class.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "ozal/Property.hpp"

namespace shapes {

struct Shape {
    std::string kind;  // the class it is bound under
    std::u16string name;
    std::int32_t radius = 0;
    std::uint32_t id = 0;
    bool destroyed = false;
};
using ShapeRef = std::shared_ptr<Shape>;

struct Counters {
    std::atomic<int> packageInits{0};
    std::atomic<int> shapeDefinitions{0};
    std::atomic<int> fragileDefinitions{0};
};
Counters& counters();

// Registers the package once per process; its classes are not added yet.
void ensureRegistered();

// A shape to be bound under `kind`.
inline ShapeRef makeShape(std::string kind) {
    auto shape = std::make_shared<Shape>();
    shape->kind = std::move(kind);
    return shape;
}

// Binds a new shape of `kind` ("ozaltest.Square", ...) and gives it as a 1x1 array.
zy::ArrayPtr announceShape(const ShapeRef& shape);

}  // namespace shapes

// The accessors' self: the shape of the object, or null when it has none or
// is destroyed.
template <>
struct ozal::factory::SelfOf<shapes::ShapeRef> {
    static shapes::ShapeRef get(const ozal::Object& object);
};
