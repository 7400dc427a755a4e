/*
 * Defines a handful of native classes over one shared Shape struct, so that tests can exercise
 * registration, construction, properties, method calls, enumerations and a definition that fails.
 * ensureRegistered hands the top package and its sub-package to the object system,
 * initializePackage adds the class infos to them, and the define of an info fills a ClassBuilder
 * with its members. Method calls take their Shape out of the first input array through selfOf and
 * check it before use. Shapes travel back out through the BindingRegistry, which ties the native
 * pointer to an object of a named class. The atomic counters record how often the set-up steps
 * ran.
 */
#include "shapes_package.hpp"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ozal/ObjectManager.hpp"
#include "zy/Text.hpp"

namespace shapes {

namespace f = ozal::factory;
namespace fi = ozal::factory::impl;
using ozal::ClassName;

// A local static gives the whole process one set, built on first use even when threads race for
// it. Nothing here resets it, so a test should compare differences rather than absolute counts.
Counters& counters() {
    static Counters c;
    return c;
}

}  // namespace shapes

// Null stands for three cases: no native shape in the object, an empty pointer, or a shape marked
// destroyed. The tests must stay in this order, since each one makes the next dereference
// possible. The result is a shared pointer of its own, so the shape outlives the call that uses
// it.
shapes::ShapeRef ozal::factory::SelfOf<shapes::ShapeRef>::get(const ozal::Object& object) {
    const auto* shape = object.nativeAs<shapes::ShapeRef>(ozal::ClassName::intern("ozaltest.Shape"));
    return shape == nullptr || !*shape || (*shape)->destroyed ? nullptr : *shape;
}

namespace shapes {

namespace {

// Ids start at 1 and are handed out only by constructCircle; a shape that comes from makeShape
// alone keeps id 0.
std::atomic<std::uint32_t> nextId{1};
// Goes up with each constructor run and never down, so "count" tells circles made, not circles
// alive.
std::atomic<std::uint32_t> circlesMade{0};

// Reads element 0 only, and answers null for an empty element as well as for a destroyed shape.
// Callers must check the result before they dereference it.
ShapeRef selfOf(const zyArray_tag* array) {
    const ozal::ObjectRef object = omGetArrayElement(array, 0);
    return object ? f::SelfOf<ShapeRef>::get(*object) : nullptr;
}

// Adapters of the generic methods: the body takes the shape (instance) or nothing (static).
using InstanceBody = std::u16string (*)(const Shape&);
// Bridges a plain function on a Shape to the array calling form: self comes from the first input,
// the text goes out as the single output.
void instanceText(const InstanceBody& body, ozal::Client&, int& nOut, zy::ArrayPtr* outs, int,
                  const zyArray_tag* const* ins) {
    const ShapeRef self = selfOf(ins[0]);
    // Has to stand before *self below, because selfOf answers null for a destroyed shape.
    fi::validateSelfPointer(self);
    outs[0] = f::Marshal<std::u16string>::toArray(body(*self));
    nOut = 1;
}
using StaticBody = std::uint32_t (*)();
// The static counterpart of instanceText: there is no self to fetch, so the inputs are not looked
// at.
void staticNumber(const StaticBody& body, ozal::Client&, int& nOut, zy::ArrayPtr* outs, int,
                  const zyArray_tag* const*) {
    outs[0] = f::Marshal<std::uint32_t>::toArray(body());
    nOut = 1;
}

// Callers name Body explicitly, as in method<InstanceBody>, because a lambda converts to a
// function pointer only when the target type is already known. For the same reason a body cannot
// capture anything. The optional count is written into the signature, so it comes after
// setSignature.
template <class Body>
std::unique_ptr<f::OzalMethod> method(std::string name, std::uint32_t attributes, Body body,
                                      typename fi::MethodImpl<Body>::Adapter adapter, std::string result,
                                      std::vector<std::string> inputs, int optional = 0) {
    auto m = std::make_unique<fi::MethodImpl<Body>>(std::move(name), attributes, "", adapter, body);
    m->setSignature(fi::Invoker::createSignature("", std::move(result), std::move(inputs)));
    m->signature().setOptionalCount(optional);
    return m;
}

// "grow"(self, opt_amount): adds the amount (1 when left out) to the radius, gives the new radius.
class Grow : public f::OzalMethod {
public:
    // Self is listed as the first input, so the one optional input is the amount.
    Grow() : OzalMethod("grow", 0, "") {
        setSignature(fi::Invoker::createSignature("", "int32 scalar", {"ozaltest.Shape", "int32 scalar"}));
        signature().setOptionalCount(1);
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        const ShapeRef self = selfOf(ins[0]);
        fi::validateSelfPointer(self);
        // nIn counts self too, so the amount is there only when nIn is 2. From radius 5, a call
        // without amount gives 6 and a call with 3 gives 8. ins[1] must not be read when nIn is 1.
        self->radius += nIn > 1 ? f::Marshal<std::int32_t>::fromArray(*ins[1]) : 1;
        outs[0] = f::Marshal<std::int32_t>::toArray(self->radius);
        nOut = 1;
    }
};

// "same"(self): the shape again, announced, so the caller sees its one object.
class Same : public f::OzalMethod {
public:
    Same() : OzalMethod("same", 0, "") {
        setSignature(fi::Invoker::createSignature("", "ozaltest.Shape", {"ozaltest.Shape"}));
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int, const zyArray_tag* const* ins) override {
        const ShapeRef self = selfOf(ins[0]);
        fi::validateSelfPointer(self);
        // The signature promises a Shape, but announceShape uses the kind stored in the shape, so
        // a circle comes back as a circle.
        outs[0] = announceShape(self);
        nOut = 1;
    }
};

// Both aliases fix the self type to ShapeRef, which is what ties the accessors to the SelfOf
// specialization above.
template <class T>
using Getter = fi::AdaptedClassGetter<T, ShapeRef>;
template <class T>
using Setter = fi::AdaptedClassSetter<T, ShapeRef>;

class ShapeInfo : public f::HandleClassInfo<Shape, false> {
public:
    ShapeInfo() : HandleClassInfo("Shape", "ozaltest.Shape") {}
    // Shape gets no constructor in define; Circle and Square build on it by naming it as
    // superclass.
    bool isAbstract() const override { return true; }
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        // Counted on entry, so a definition that is run twice shows as 2.
        ++counters().shapeDefinitions;
        // Comes ahead of the members that carry text, namely the Name property and "describe" with
        // its string result.
        f::detail::initStringDataTypes();
        b.addProperty(std::make_unique<fi::PropertyImpl>(
            "Name", 0, "", std::make_unique<Getter<std::u16string>>([](const ShapeRef& s) { return s->name; }),
            std::make_unique<Setter<std::u16string>>([](const ShapeRef& s, std::u16string v) { s->name = v; })));
        // No setter is passed: the id is given once in constructCircle and only read afterwards.
        b.addProperty(std::make_unique<fi::PropertyImpl>(
            "Id", 2048, "", std::make_unique<Getter<std::uint32_t>>([](const ShapeRef& s) { return s->id; })));
        // Circle registers a method of the same name with another text, so the answer shows which
        // class's method was run.
        b.addMethod(method<InstanceBody>("describe", f::MethodAttributes::kInstance,
                                         [](const Shape&) { return std::u16string(u"a shape"); }, &instanceText,
                                         "OzalFactoryString scalar", {"ozaltest.Shape"}));
        // No attribute and no inputs, as there is no self. The lambda loads the counter at call
        // time, not when the class is defined.
        b.addMethod(
            method<StaticBody>("count", 0, [] { return circlesMade.load(); }, &staticNumber, "uint32 scalar", {}));
        b.addMethod(std::make_unique<Grow>());
        b.addMethod(std::make_unique<Same>());
    }
};

// Unlike in the methods, ins[0] is not self but the radius. The object to fill is already in
// outs[0] when the call begins.
void constructCircle(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) {
    ShapeRef shape = makeShape("ozaltest.Circle");
    shape->id = nextId++;
    ++circlesMade;
    // Without an input the radius keeps the 0 from the struct's initializer.
    if (nIn > 0) shape->radius = f::Marshal<std::int32_t>::fromArray(*ins[0]);
    // Binds the shape to the object that waits in outs[0] instead of asking for another one. The
    // local ShapeRef ends with this function, so the shared pointer passed last is what can keep
    // the shape alive.
    ozal::BindingRegistry::getInstance().announceForConstructor(shape.get(), ClassName::intern("ozaltest.Circle"),
                                                                omGetArrayElement(outs[0].get(), 0), shape);
    nOut = 1;
}

class CircleInfo : public f::HandleClassInfo<Shape, false> {
public:
    CircleInfo() : HandleClassInfo("Circle", "ozaltest.Circle") {}
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        b.setSuperclass(ozal::internal::makeInterned("ozaltest.Shape"), 1, 0, 1);
        auto ctor = std::make_unique<fi::OzalConstructor>(b.className(), 0, "", &constructCircle);
        // The signature lists the radius alone, and the optional count of 1 below allows a call
        // without it, so constructCircle sees nIn 0 or 1.
        ctor->setSignature(fi::Invoker::createSignature("opt_radius", "ozaltest.Circle", {"int32 scalar"}));
        ctor->signature().setOptionalCount(1);
        b.addMethod(std::move(ctor));
        // Reads and writes the same field that "grow" adds to, so a change by one is seen through
        // the other.
        b.addProperty(std::make_unique<fi::PropertyImpl>(
            "Radius", 0, "", std::make_unique<Getter<std::int32_t>>([](const ShapeRef& s) { return s->radius; }),
            std::make_unique<Setter<std::int32_t>>([](const ShapeRef& s, std::int32_t v) { s->radius = v; })));
        b.addMethod(method<InstanceBody>("describe", f::MethodAttributes::kInstance,
                                         [](const Shape&) { return std::u16string(u"a circle"); }, &instanceText,
                                         "OzalFactoryString scalar", {"ozaltest.Circle"}));
    }
};

class SquareInfo : public f::HandleClassInfo<Shape, false> {
public:
    SquareInfo() : HandleClassInfo("Square", "") {}  // the package completes the full name
    // Adds a superclass and nothing else. With no constructor here, a square comes about natively,
    // through makeShape and announceShape.
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        b.setSuperclass(ozal::internal::makeInterned("ozaltest.Shape"), 1, 0, 1);
    }
};

// A literal whose value is made on first request, as an int32-based object of the class.
class ColorLiteral : public ozal::COSEnumInfo {
public:
    ColorLiteral(std::string name, std::int32_t value) : m_name(std::move(name)), m_value(value) {}
    const std::string& name() const override { return m_name; }
    // The array stays owned by the literal, so the reference holds as long as the literal lives.
    // Later calls give the same object.
    const zyArray_tag& value() const override {
        // The literal is constructed inside the definition of ozaltest.Color, the very class its
        // object needs, so the object is made on request and not in the constructor. Should the
        // creation throw, call_once leaves the flag unset and the next call tries again.
        std::call_once(m_made, [this] {
            m_object = zy::adopt(omCreateBuiltinBasedArrayFromUnderlyingArray(
                ClassName::intern("ozaltest.Color"), zyCreateNumericScalar(zy::ClassId::Int32, m_value)));
        });
        return *m_object;
    }

private:
    std::string m_name;
    std::int32_t m_value;
    mutable std::once_flag m_made;
    mutable zy::ArrayPtr m_object;
};

class ColorInfo : public f::NonHandleClassInfo<std::int32_t, std::int32_t> {
public:
    ColorInfo() : NonHandleClassInfo("Color", "ozaltest.Color") {}
    bool isEnumeration() const override { return true; }
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        // The base type has to agree with the Int32 scalar that ColorLiteral wraps.
        b.setSuperclass(ozal::internal::makeInterned("int32"), 0, 0, 1);
        // The values 1 and 4 leave a gap, so a literal's value cannot pass for its place in the
        // list.
        b.addLiteral(std::make_unique<ColorLiteral>("Red", 1));
        b.addLiteral(std::make_unique<ColorLiteral>("Green", 4));
    }
};

class FragileInfo : public f::HandleClassInfo<Shape, false> {
public:
    FragileInfo() : HandleClassInfo("Fragile", "ozaltest.Fragile") {}
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        b.addProperty(std::make_unique<fi::PropertyImpl>(
            "Id", 0, "", std::make_unique<Getter<std::uint32_t>>([](const ShapeRef& s) { return s->id; })));
        // The first run throws after the property is already in the builder, so it fails half
        // done. The second run counts to 2 and completes.
        if (++counters().fragileDefinitions == 1) throw std::runtime_error("first definition fails");
    }
};

// Has no define of its own. The full name carries the sub-package, and initializePackage adds it
// only to "extra".
class LabelInfo : public f::HandleClassInfo<Shape, false> {
public:
    LabelInfo() : HandleClassInfo("Label", "ozaltest.extra.Label") {}
};

// Serves both the top package and the sub-package, told apart by name. It keeps the pointer it is
// given, so the name must outlive it; both callers pass literals.
class Package : public ozal::COSPackageInfo {
public:
    explicit Package(const char* name) : m_name(name) {}
    const char* getName() const override { return m_name; }
    void initializePackage(ozal::COSPackage* package) override {
        ++counters().packageInits;
        // Comparing through std::string compares the text; two const char pointers would compare
        // addresses.
        if (std::string(m_name) == "extra") {
            package->addClass(std::make_unique<LabelInfo>(), 2);
            return;
        }
        package->addClass(std::make_unique<ShapeInfo>(), 2);
        package->addClass(std::make_unique<CircleInfo>(), 2);
        package->addClass(std::make_unique<SquareInfo>(), 2);
        package->addClass(std::make_unique<ColorInfo>(), 2);
        package->addClass(std::make_unique<FragileInfo>(), 3);
    }

private:
    const char* m_name;
};

}  // namespace

void ensureRegistered() {
    static std::once_flag once;
    // Threads that arrive during the first run wait until both packages are in place. The
    // sub-package needs the pointer that addPackage returns, hence the order.
    std::call_once(once, [] {
        ozal::COSPackage* top = ozal::COSPackage::addPackage(std::make_unique<Package>("ozaltest"));
        top->addSubPackage(std::make_unique<Package>("extra"));
    });
}

// The kind must be set beforehand, since it names both the class of the binding and that of the
// array.
zy::ArrayPtr announceShape(const ShapeRef& shape) {
    // The registry reports here whether it made the object; this function gives the same array
    // either way.
    bool isNew = false;
    const ozal::ObjectRef object =
        ozal::BindingRegistry::getInstance().announce(shape.get(), ClassName::intern(shape->kind), shape, isNew);
    zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, 1, ClassName::intern(shape->kind)));
    omSetArrayElement(array.get(), 0, object);
    return array;
}

}  // namespace shapes
