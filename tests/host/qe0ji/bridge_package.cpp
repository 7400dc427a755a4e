/*
 * Registers the package "qe0test.core" with the class system, once per process. The package adds
 * one wrapper per class, and each wrapper's define fills a class builder with properties, methods
 * or literals. Properties are plain functions on element handles; adapters connect them to the
 * arrays that callers pass. The constructor and "sameChild" work on those arrays directly.
 * ensureRegistered has to run before a class is looked up by name, and it builds the schema first
 * because the enumeration's literals and text conversion are read from it.
 */
#include "bridge_package.hpp"

#include <memory>
#include <mutex>
#include <string>

#include "ozal/Binding.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "ozal/TypeRepository.hpp"
#include "qe0ji/EnumConverter.hpp"
#include "qe0ji/EnumInfo.hpp"
#include "qe0ji/Packages.hpp"
#include "qe0ji/WrapperInfo.hpp"

namespace bridge_test {

namespace {

namespace f = ozal::factory;
namespace fi = ozal::factory::impl;
namespace ji = qe::zero::ji;
using qe0test::Item;
using qe0test::Root;

// Callers name T and C explicitly: lambdas do not let them be deduced, but a lambda without
// captures then converts to the function pointer. One with captures would not compile.
template <class T, class C>
std::unique_ptr<fi::PropertyImpl> property(const char* name, T (*get)(const C&), void (*set)(const C&, T)) {
    return std::make_unique<fi::PropertyImpl>(name, 0, "", std::make_unique<fi::AdaptedClassGetter<T, C>>(get),
                                              std::make_unique<fi::AdaptedClassSetter<T, C>>(set));
}
// Passes no setter to the property, so it can be read but not assigned. Used for the collections,
// which are changed through the object that the getter gives out.
template <class T, class C>
std::unique_ptr<fi::PropertyImpl> getOnly(const char* name, T (*get)(const C&)) {
    return std::make_unique<fi::PropertyImpl>(name, 0, "", std::make_unique<fi::AdaptedClassGetter<T, C>>(get));
}

// "qe0test.core.Root"(model): a new root in the model.
void constructRoot(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int, const zyArray_tag* const* ins) {
    // The signature set in RootWrapper::define names a single input, the model. An array of
    // another class, such as a Root, gives an empty handle here and ends in the error below,
    // before an element is created.
    const qe::zero::Model model = ji::extractModel(*ins[0]);
    if (!model) zyErrMsgId<::qe0::messages::CannotCreateWithoutModel>();
    const Root root = Root::create(model);
    // Ties the new element to the object already waiting in outs[0] instead of putting another
    // array there, so later conversions of this root give that same object.
    ji::bindConstructed(root, *outs[0]);
    nOut = 1;
}

// "sameChild"(self): the Child, through the element marshaler.
void sameChild(Item (*const& body)(const Root&), ozal::Client&, int& nOut, zy::ArrayPtr* outs, int,
               const zyArray_tag* const* ins) {
    const ozal::ObjectRef object = omGetArrayElement(ins[0], 0);
    // An array without an object yields an empty Root, so the check below has to come before the
    // body reads through the handle.
    const Root self = object ? f::SelfOf<Root>::get(*object) : Root();
    fi::validateSelfPointer(self);
    outs[0] = f::Marshal<Item>::toArray(body(self));
    nOut = 1;
}

// Does not call the base class's define, so "destroy" is not declared for Root; ItemWrapper does
// call it.
class RootWrapper : public ji::QE0WrapperInfo<Root> {
public:
    RootWrapper() : QE0WrapperInfo("Root", "qe0test.core.Root") {}
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        b.setSuperclass(ozal::internal::makeInterned(ji::kModelElementClass), 1, 0, 1);
        auto ctor = std::make_unique<fi::OzalConstructor>(b.className(), 0, "", &constructRoot);
        // The signature has to be set before the move, which leaves ctor empty. The same order
        // applies to "sameChild" below.
        ctor->setSignature(fi::Invoker::createSignature("model", "qe0test.core.Root", {ji::kModelClass}));
        b.addMethod(std::move(ctor));
        b.addProperty(property<std::u16string, Root>(
            "Name", [](const Root& r) { return r->getName(); },
            [](const Root& r, std::u16string v) { r->setName(v); }));
        b.addProperty(property<std::int32_t, Root>(
            "Count", [](const Root& r) { return r->getCount(); },
            [](const Root& r, std::int32_t v) { r->setCount(v); }));
        b.addProperty(property<Item, Root>(
            "Child", [](const Root& r) { return r->getChild(); }, [](const Root& r, Item v) { r->setChild(v); }));
        // The return type is spelled out because a lambda would otherwise return by value; the
        // property must hand out the root's own collection.
        b.addProperty(getOnly<const qe::zero::ElementSequence<Item>&, Root>(
            "Items", [](const Root& r) -> const qe::zero::ElementSequence<Item>& { return r->getItemsMutable(); }));
        b.addProperty(getOnly<const qe::zero::ElementMap<std::string, qe0test::Record>&, Root>(
            "Records", [](const Root& r) -> const qe::zero::ElementMap<std::string, qe0test::Record>& {
                return r->getRecordsMutable();
            }));
        b.addProperty(getOnly<const qe::zero::PrimitiveSequence<std::u16string>&, Root>(
            "Notes",
            [](const Root& r) -> const qe::zero::PrimitiveSequence<std::u16string>& { return r->getNotesMutable(); }));
        b.addProperty(getOnly<const qe::zero::PrimitiveMap<std::string, std::u16string>&, Root>(
            "Labels", [](const Root& r) -> const qe::zero::PrimitiveMap<std::string, std::u16string>& {
                return r->getLabelsMutable();
            }));
        using Body = Item (*)(const Root&);
        // Pairs the function that handles the arrays with the body that does the work: sameChild
        // checks self, then calls this lambda.
        auto same = std::make_unique<fi::MethodImpl<Body>>("sameChild", f::MethodAttributes::kInstance, "", &sameChild,
                                                           [](const Root& r) { return r->getChild(); });
        same->setSignature(fi::Invoker::createSignature("", "qe0test.core.Item", {"qe0test.core.Root"}));
        b.addMethod(std::move(same));
    }
};

class ItemWrapper : public ji::QE0WrapperInfo<Item> {
public:
    ItemWrapper() : QE0WrapperInfo("Item", "qe0test.core.Item") {}
    void define(ozal::ClassBuilder& b, ozal::Client& client) override {
        b.setSuperclass(ozal::internal::makeInterned(ji::kModelElementClass), 1, 0, 1);
        // Brings in the bridge's own definition, which contributes "destroy".
        QE0WrapperInfo::define(b, client);
        b.addProperty(property<std::u16string, Item>(
            "Label", [](const Item& i) { return i->getLabel(); },
            [](const Item& i, std::u16string v) { i->setLabel(v); }));
    }
};

class ColorWrapper : public ji::QE0EnumInfo<Color> {
public:
    ColorWrapper() : QE0EnumInfo("Color", "qe0test.core.Color") {}
    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        b.setSuperclass(ozal::internal::makeInterned("int32"), 0, 0, 1);
        b.addMethod(std::make_unique<ji::Ctor<Color>>(b));
        // Literals are taken from the schema's enumeration, names and values alike, so they are
        // not repeated here.
        for (const qe::zero::meta::EnumLiteral& l : qe0test::S().color->getLiterals())
            b.addLiteral(std::make_unique<ji::QE0EnumValueInfo<Color>>(l->getName8(), l->getValue(), b.classType()));
    }
};

class Package : public ji::EmptyParentPackage {
public:
    Package() : EmptyParentPackage("qe0test.core") {}
    void initializePackage(ozal::COSPackage* package) override {
        package->addClass(std::make_unique<RootWrapper>(), 2);
        package->addClass(std::make_unique<ItemWrapper>(), 2);
        package->addClass(std::make_unique<ColorWrapper>(), 2);
        // One name serves both as the target of the conversion and as the class that the converter
        // produces.
        const ozal::ClassName color = ozal::ClassName::intern("qe0test.core.Color");
        ozal::COSTypeRepository::getInstance().addConversion(
            "any", color.text(), std::make_unique<ji::FromAnyAsStringTypeConverter>(color, qe0test::S().color));
    }
};

}  // namespace

// Concurrent callers wait until the first has finished, and later calls do nothing. Should the
// registration throw, the flag stays unset and the next call tries again.
void ensureRegistered() {
    static std::once_flag once;
    std::call_once(once, [] {
        qe0test::S();  // the schema the classes stand for
        ji::registerPackage(std::make_unique<Package>());
    });
}

}  // namespace bridge_test
