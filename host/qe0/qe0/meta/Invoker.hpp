#pragma once
// Operation invokers: how the framework calls an operation of an element by
// its meta-object. An invoker binds an operation to a member function of the
// element class's implementation; being a virtual member, an override in a
// subclass's implementation is reached, which is how abstract operations are
// served.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qe0/Exceptions.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::meta {

class OperationInvoker {
public:
    explicit OperationInvoker(Operation operation) noexcept : m_operation(std::move(operation)) {}
    OperationInvoker(const OperationInvoker&) = delete;
    OperationInvoker& operator=(const OperationInvoker&) = delete;
    virtual ~OperationInvoker();

    const Operation& getOperation() const noexcept { return m_operation; }

    // Calls the operation on `self` with one value per argument, in order, and
    // gives its result (an empty value when it has none). Refuses an element
    // of another class ("NoSuchOperation"), a wrong number of arguments
    // ("InvalidArgumentCount") and an argument of the wrong type
    // ("CannotCastIncompatibleTypes").
    virtual Value invoke(ModelElement::Impl& self, const std::vector<Value>& arguments) const = 0;

protected:
    [[noreturn]] void refuseTarget() const;
    void checkArgumentCount(const std::vector<Value>& arguments, std::size_t expected) const;
    // The result of a call as a framework value, typed by the operation's result type.
    template <class R>
    Value toValue(R&& result) const;

private:
    Value elementValue(const ModelElement& element) const;
    Value enumValue(std::int32_t value) const;
    Value sequenceValue(std::vector<Value> values) const;

    Operation m_operation;
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

template <class R>
Value OperationInvoker::toValue(R&& result) const {
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_enum_v<T>) {
        return enumValue(static_cast<std::int32_t>(result));
    } else if constexpr (std::is_base_of_v<ModelElement, T>) {
        return elementValue(result);
    } else if constexpr (detail::IsVector<T>::value) {
        std::vector<Value> values;
        values.reserve(result.size());
        for (auto&& item : result) values.push_back(toValue(item));
        return sequenceValue(std::move(values));
    } else {
        return Value::createPrimitiveValue(std::forward<R>(result));
    }
}

namespace detail {

// The invoker of a member of X::Impl, const or not.
template <bool IsConst, class R, class X, class... A>
class MemberInvoker : public OperationInvoker {
public:
    using Target = std::conditional_t<IsConst, const typename X::Impl, typename X::Impl>;
    using Method = std::conditional_t<IsConst, R (X::Impl::*)(A...) const, R (X::Impl::*)(A...)>;

    MemberInvoker(Operation operation, Method method) noexcept
        : OperationInvoker(std::move(operation)), m_method(method) {}

    Value invoke(ModelElement::Impl& self, const std::vector<Value>& arguments) const override {
        auto* target = dynamic_cast<Target*>(&self);
        if (!target) refuseTarget();
        checkArgumentCount(arguments, sizeof...(A));
        return call(*target, arguments, std::index_sequence_for<A...>());
    }

private:
    template <std::size_t... I>
    Value call(Target& target, const std::vector<Value>& arguments, std::index_sequence<I...>) const {
        if constexpr (std::is_void_v<R>) {
            (target.*m_method)(arguments[I].template getValue<std::remove_cvref_t<A>>()...);
            return Value();
        } else {
            return this->toValue((target.*m_method)(arguments[I].template getValue<std::remove_cvref_t<A>>()...));
        }
    }

    Method m_method;
};

}  // namespace detail

// Calls a non-const member of X::Impl. R is the result type (void for none),
// X the element's handle class, A... the parameter types as declared.
template <class R, class X, class... A>
class Invoker : public detail::MemberInvoker<false, R, X, A...> {
public:
    using detail::MemberInvoker<false, R, X, A...>::MemberInvoker;
};

// The same for a const member of X::Impl.
template <class R, class X, class... A>
class ConstInvoker : public detail::MemberInvoker<true, R, X, A...> {
public:
    using detail::MemberInvoker<true, R, X, A...>::MemberInvoker;
};

}  // namespace qe::zero::meta
