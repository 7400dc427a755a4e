#pragma once
// The common form of the element-class wrappers of "velmark.data": the
// descriptor of an element class, its registration, and the helpers its
// definition hook declares with (superclass, constructor, createInto,
// "StaticMetaClass"). Each generated wrapper is this form filled with its
// class's rows of the schema table.

#include <memory>
#include <string>

#include "binding/common/Accessors.hpp"
#include "binding/common/Invokers.hpp"
#include "ozal/Class.hpp"
#include "ozal/Package.hpp"
#include "qe0ji/WrapperInfo.hpp"

namespace velmark::data::ji {

// The descriptor of element class C. It declares only what its class's
// definition hook gives: the framework's own "destroy" is never offered.
template <class C, bool Hidden, bool Abstract>
class ElementWrapper : public qe::zero::ji::QE0WrapperInfo<C> {
public:
    explicit ElementWrapper(const char* shortName)
        : qe::zero::ji::QE0WrapperInfo<C>(shortName, std::string("velmark.data.") + shortName) {}
    bool isHidden() const override { return Hidden; }
    bool isAbstract() const override { return Abstract; }
};

// Adds a new W to the package, with the add-class flag every class uses.
template <class W>
void registerWrapper(ozal::COSPackage* package) {
    package->addClass(std::make_unique<W>(), 2);
}

// The superclass, by its qualified name, with the flags 1, 0, 1.
inline void declareSuperclass(ozal::ClassBuilder& builder, const char* qualifiedName) {
    builder.setSuperclass(makeInternedName(qualifiedName), 1, 0, 1);
}

// The constructor of concrete class C: (model, opt_init, opt_uuid).
template <class C>
void declareConstructor(ozal::ClassBuilder& builder) {
    auto ctor =
        std::make_unique<ozal::factory::impl::OzalConstructor>(builder.className(), 0, "", &Construct<C>::invoke);
    auto signature = ozal::factory::impl::Invoker::createSignature(
        "model opt_init opt_uuid", builder.classType().text(), {qe::zero::ji::kModelClass, "any", "any"});
    signature->setOptionalCount(2);
    ctor->setSignature(std::move(signature));
    builder.addMethod(std::move(ctor));
}

// "StaticMetaClass" of class C: static, overriding all signatures, no inputs.
template <class C>
void declareStaticMetaClass(ozal::ClassBuilder& builder) {
    using Body = const qe::zero::meta::Class& (*)();
    auto method = std::make_unique<ozal::factory::impl::MethodImpl<Body>>(
        "StaticMetaClass", ozal::factory::MethodAttributes::kOverridesAllSignatures, "", &invokeStaticMetaClass,
        &C::metaClass);
    method->setSignature(ozal::factory::impl::Invoker::createSignature("", qe::zero::ji::kMetaClassClass, {}));
    builder.addMethod(std::move(method));
}

// "createInto<P>" of a containment of Owner holding Elem.
template <class Owner, class Elem, auto Store>
void declareCreateInto(ozal::ClassBuilder& builder, const char* name) {
    auto method = std::make_unique<CreateInto<Owner, Elem, Store>>(name);
    auto signature = ozal::factory::impl::Invoker::createSignature("", qe::zero::ji::classNameOf<Elem>().text(),
                                                                   {builder.classType().text(), "any", "char"});
    signature->setOptionalCount(2);
    method->setSignature(std::move(signature));
    builder.addMethod(std::move(method));
}

// An instance operation of C forwarded to its element's Impl member Op.
template <class C, auto Op>
void declareMethod(ozal::ClassBuilder& builder, const char* name, std::uint32_t word, int optional = 0) {
    auto method = std::make_unique<Forward<C, Op>>(name, word);
    method->setSignature(Forward<C, Op>::signature(builder.classType().text(), optional));
    builder.addMethod(std::move(method));
}

// A static operation forwarded to the static member Fn.
template <auto Fn>
void declareStaticMethod(ozal::ClassBuilder& builder, const char* name, int optional = 0) {
    auto method = std::make_unique<ForwardStatic<Fn>>(name);
    method->setSignature(ForwardStatic<Fn>::signature(optional));
    builder.addMethod(std::move(method));
}

}  // namespace velmark::data::ji
