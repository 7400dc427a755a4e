#pragma once
// Invokers of the element wrappers: the constructor, createInto, and the
// operations forwarded to an element's Impl (or to a static member). Every
// input is converted by its C++ type before anything is called: an element
// input must be a live element ("Quillon:class" "InvalidHandle" otherwise),
// scalars and texts are read strictly ("qe0:messages" "InvalidValue", as is
// a null input), and a missing optional trailing input takes the empty value
// of its type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Property.hpp"
#include "qe0/Model.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Array.hpp"

namespace ozal::factory {
// A list of texts as a result: a 1xN cell of char rows.
template <>
struct Marshal<std::vector<std::u16string>> {
    static const char* typeWord() noexcept { return "OzalFactoryString vector"; }
    static zy::ArrayPtr toArray(const std::vector<std::u16string>& values);
};
}  // namespace ozal::factory

namespace velmark::data::ji {

// The class-system name of the text (the null name for an empty text).
ozal::ClassName makeInternedName(const char* text);
// "Quillon:class" "InvalidHandle"; never returns.
[[noreturn]] void raiseInvalidHandle();
// "qe0:messages" "CannotCreateWithoutModel"; never returns.
[[noreturn]] void raiseMissingModel();
// "qe0:messages" "InvalidValue"; never returns.
[[noreturn]] void raiseInvalidValue();
// Input `index` of a call; a null input is no usable value ("InvalidValue").
const zyArray_tag& inputAt(const zyArray_tag* const* ins, int index);

// "StaticMetaClass": the meta-class object of the class whose metaClass() is `body`.
void invokeStaticMetaClass(const qe::zero::meta::Class& (*const& body)(), ozal::Client&, int& nOut, zy::ArrayPtr* outs,
                           int nIn, const zyArray_tag* const* ins);

namespace detail {

// A builder and an identity read from the optional inputs of a constructor
// or createInto; refusals raise before anything is created.
struct Creation {
    std::unique_ptr<qe::zero::ModelElement::Builder> builder;
    boost::uuids::uuid uuid{};
};
// The constructor's inputs 1 and 2: initial values (a 1x1 structure) and a
// UUID text, each at most once, in either order. Without initial values the
// builder of `cls`; without a UUID the nil UUID (a fresh one).
Creation constructorInputs(const qe::zero::meta::Class& cls, const qe::zero::Model& model, int nIn,
                           const zyArray_tag* const* ins);
// createInto's inputs after self: none, (initial values or UUID), or
// (initial values, UUID); the declared class's builder when no structure
// gives one, a fresh UUID when none is given.
Creation createIntoInputs(const qe::zero::meta::Class& declared, const qe::zero::Model& model, int nIn,
                          const zyArray_tag* const* ins);
// Creates the element of the constructor and binds it to the object under construction.
void constructInto(const qe::zero::meta::Class& cls, int& nOut, zy::ArrayPtr* outs, int nIn,
                   const zyArray_tag* const* ins);

}  // namespace detail

// The live element of the first element of an object array of C (or a
// subclass); an empty handle for anything else.
template <class C>
C extractFromObject(const ozal::Object& object) {
    return ozal::factory::SelfOf<C>::get(object);
}
template <class C>
C extractElement(const zyArray_tag& array) {
    if (zyIsEmpty(&array) || !omIsOZAL(&array)) return C();
    const ozal::ObjectRef object = omGetArrayElement(&array, 0);
    return object ? extractFromObject<C>(*object) : C();
}

namespace detail {

template <class C>
C selfOrRaise(int nIn, const zyArray_tag* const* ins) {
    const C self = nIn > 0 ? extractElement<C>(inputAt(ins, 0)) : C();
    ozal::factory::impl::validateSelfPointer(self);
    return self;
}

template <class T>
struct Input {
    static T read(const zyArray_tag& array) { return ozal::factory::Marshal<T>::fromArray(array); }
};
template <qe::zero::ji::ElementHandle E>
struct Input<E> {
    static E read(const zyArray_tag& array) {
        E element = extractElement<E>(array);
        if (!element) raiseInvalidHandle();
        return element;
    }
};
// Every element in linear order, read as a single element input is: one
// that is no live E (another class, destroyed, an empty slot, not an object)
// refuses the whole list before anything is called.
template <qe::zero::ji::ElementHandle E>
struct Input<std::vector<E>> {
    static std::vector<E> read(const zyArray_tag& array) {
        std::vector<E> elements;
        if (zyIsEmpty(&array)) return elements;
        if (!omIsOZAL(&array)) raiseInvalidHandle();
        const std::size_t n = zyGetNumberOfElements(&array);
        elements.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const ozal::ObjectRef object = omGetArrayElement(&array, i);
            E element = object ? extractFromObject<E>(*object) : E();
            if (!element) raiseInvalidHandle();
            elements.push_back(std::move(element));
        }
        return elements;
    }
};

template <class A>
std::remove_cvref_t<A> readInput(int index, int nIn, const zyArray_tag* const* ins) {
    using T = std::remove_cvref_t<A>;
    if (index >= nIn) return T{};
    return Input<T>::read(inputAt(ins, index));
}

template <class T>
std::string typeWord() {
    return std::string(ozal::factory::Marshal<std::remove_cvref_t<T>>::typeWord());
}
template <class R>
std::string resultWord() {
    if constexpr (std::is_void_v<R>) return "void";
    else return typeWord<R>();
}

// Converts the inputs from `first` on, then calls; the result (if any) goes to slot 0.
template <class R, class... A, class Call, std::size_t... I>
void convertAndCall(const Call& call, int first, int& nOut, zy::ArrayPtr* outs, [[maybe_unused]] int nIn,
                    [[maybe_unused]] const zyArray_tag* const* ins, std::index_sequence<I...>) {
    std::tuple<std::remove_cvref_t<A>...> args{readInput<A>(first + static_cast<int>(I), nIn, ins)...};
    if constexpr (std::is_void_v<R>) {
        std::apply(call, args);
        nOut = 0;
    } else {
        const R result = std::apply(call, args);
        nOut = 1;
        outs[0] = ozal::factory::Marshal<R>::toArray(result);
    }
}

template <class M>
struct MemberFn;
template <class R, class I, class... A>
struct MemberFn<R (I::*)(A...) const> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class I, class... A>
struct MemberFn<R (I::*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class F>
struct StaticFn;
template <class R, class... A>
struct StaticFn<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class Tuple>
struct Words;
template <class... A>
struct Words<std::tuple<A...>> {
    static void add(std::vector<std::string>& words) { (words.push_back(typeWord<A>()), ...); }
};

}  // namespace detail

// The constructor of concrete class C.
template <class C>
struct Construct {
    static void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) {
        detail::constructInto(C::metaClass(), nOut, outs, nIn, ins);
    }
};

// createInto of a containment of Owner declared as Elem: Store is the
// single slot's setter, or the collection's mutable getter (sequence or
// keyed). Creation and store form one transaction: any refusal, including a
// key another element holds, leaves nothing behind.
template <class Owner, class Elem, auto Store>
class CreateInto : public ozal::factory::OzalMethod {
public:
    explicit CreateInto(const char* name) : OzalMethod(name, 0, "") {}
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        const Owner self = detail::selfOrRaise<Owner>(nIn, ins);
        const qe::zero::Model model = self->getModel();
        detail::Creation creation = detail::createIntoInputs(Elem::metaClass(), model, nIn, ins);
        qe::zero::Transaction transaction = model->beginTransaction(true);
        const Elem element = qe::zero::handle_cast<Elem>(creation.builder->create(creation.uuid));
        if (!element) raiseInvalidValue();
        if constexpr (std::is_void_v<typename detail::MemberFn<decltype(Store)>::Result>)
            (self.impl()->*Store)(element);
        else (self.impl()->*Store)().add(element);
        transaction.commit();
        nOut = 1;
        outs[0] = ozal::factory::Marshal<Elem>::toArray(element);
    }
};

// An instance operation of C: Op, a member of C's Impl or of a base's.
template <class C, auto Op>
class Forward : public ozal::factory::OzalMethod {
    using Fn = detail::MemberFn<decltype(Op)>;
    using R = typename Fn::Result;

public:
    Forward(const char* name, std::uint32_t word) : OzalMethod(name, word, "") {}
    static std::unique_ptr<ozal::COSMethodSignature> signature(const std::string& self, int optional) {
        std::vector<std::string> inputs{self};
        detail::Words<typename Fn::Args>::add(inputs);
        auto s = ozal::factory::impl::Invoker::createSignature("", detail::resultWord<R>(), std::move(inputs));
        s->setOptionalCount(optional);
        return s;
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        const C self = detail::selfOrRaise<C>(nIn, ins);
        call(self, nOut, outs, nIn, ins, static_cast<typename Fn::Args*>(nullptr));
    }

private:
    template <class... A>
    static void call(const C& self, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins,
                     std::tuple<A...>*) {
        const auto body = [&self](const auto&... args) -> R { return (self.impl()->*Op)(args...); };
        detail::convertAndCall<R, A...>(body, 1, nOut, outs, nIn, ins, std::index_sequence_for<A...>{});
    }
};

// A static operation: Fn, a static member of the handle class.
template <auto Fn>
class ForwardStatic : public ozal::factory::OzalMethod {
    using F = detail::StaticFn<decltype(Fn)>;
    using R = typename F::Result;

public:
    explicit ForwardStatic(const char* name) : OzalMethod(name, ozal::factory::MethodAttributes::kStatic, "") {}
    static std::unique_ptr<ozal::COSMethodSignature> signature(int optional) {
        std::vector<std::string> inputs;
        detail::Words<typename F::Args>::add(inputs);
        auto s = ozal::factory::impl::Invoker::createSignature("", detail::resultWord<R>(), std::move(inputs));
        s->setOptionalCount(optional);
        return s;
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        call(nOut, outs, nIn, ins, static_cast<typename F::Args*>(nullptr));
    }

private:
    template <class... A>
    static void call(int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins, std::tuple<A...>*) {
        const auto body = [](const auto&... args) -> R { return Fn(args...); };
        detail::convertAndCall<R, A...>(body, 0, nOut, outs, nIn, ins, std::index_sequence_for<A...>{});
    }
};

}  // namespace velmark::data::ji
