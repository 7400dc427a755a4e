#pragma once
// The descriptor of an element class: a handle class whose objects hold
// the element (qe0ji/Elements.hpp). Its own definition declares "destroy";
// a wrapper that declares its members replaces that definition.

#include <memory>
#include <string>
#include <utility>

#include "ozal/Class.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/FrameworkClasses.hpp"

namespace qe::zero::ji {

template <ElementHandle C>
class QE0WrapperInfo : public ozal::factory::HandleClassInfo<C, false> {
public:
    QE0WrapperInfo(std::string shortName, std::string fullName)
        : ozal::factory::HandleClassInfo<C, false>(std::move(shortName), std::move(fullName)) {
        // Element classes derive from "qe.zero.ModelElement".
        registerFrameworkClasses();
    }

    // "destroy"(self): destroys the element and its children.
    void define(ozal::ClassBuilder& builder, ozal::Client&) override {
        namespace fi = ozal::factory::impl;
        using Body = void (*)(const C&);
        auto destroy = std::make_unique<fi::MethodImpl<Body>>("destroy", ozal::factory::MethodAttributes::kInstance, "",
                                                              &invokeOnSelf, [](const C& self) { self->destroy(); });
        destroy->setSignature(fi::Invoker::createSignature("", "void", {builder.classType().text()}));
        builder.addMethod(std::move(destroy));
    }

private:
    static void invokeOnSelf(void (*const& body)(const C&), ozal::Client&, int& nOut, zy::ArrayPtr*, int nIn,
                             const zyArray_tag* const* ins) {
        const ozal::ObjectRef object = nIn > 0 ? omGetArrayElement(ins[0], 0) : nullptr;
        const C self = object ? ozal::factory::SelfOf<C>::get(*object) : C();
        ozal::factory::impl::validateSelfPointer(self);
        body(self);
        nOut = 0;
    }
};

}  // namespace qe::zero::ji
