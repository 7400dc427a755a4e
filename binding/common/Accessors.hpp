#pragma once
// Property accessors of the element wrappers: one small function per
// property and direction, made from the element's Impl member. A plain
// setter calls the element's own setter (which opens its transaction and
// ignores an unchanged value); a transaction setter wraps a hand-written
// setter in a transaction of the element's model, rolled back when it throws.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "ozal/Class.hpp"
#include "ozal/Property.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/FrameworkClasses.hpp"

namespace velmark::data::ji {

namespace detail {

// The value type a getter member gives and a setter member takes.
template <class M>
struct GetterOf;
template <class R, class I>
struct GetterOf<R (I::*)() const> {
    using Result = R;
};
template <class R, class I>
struct GetterOf<R (I::*)() const noexcept> {
    using Result = R;
};
template <class M>
struct SetterOf;
template <class I, class A>
struct SetterOf<void (I::*)(A)> {
    using Value = std::remove_cvref_t<A>;
};

template <auto Get>
using GetResult = typename GetterOf<decltype(Get)>::Result;
template <auto Set>
using SetValue = typename SetterOf<decltype(Set)>::Value;

template <class C, auto Set>
void write(const C& self, SetValue<Set> value) {
    (self.impl()->*Set)(value);
}

template <class C, auto Set>
void writeInTransaction(const C& self, SetValue<Set> value) {
    qe::zero::Transaction transaction = self->getModel()->beginTransaction(true);
    (self.impl()->*Set)(value);
    transaction.commit();
}

// Reads the member on the element in place: a property read through the
// environment counts no handle of the element.
template <class C, auto Get>
class MemberGetter final : public ozal::factory::impl::Getter {
public:
    std::string typeWord() const override { return ozal::factory::Marshal<GetResult<Get>>::typeWord(); }
    zy::ArrayPtr get(const ozal::Object& object) const override {
        return ozal::factory::Marshal<GetResult<Get>>::toArray((qe::zero::ji::heldImpl<C>(object).*Get)());
    }
};

// A collection read of an unresolved element: its collection getter refuses
// it as it refuses a change, but a read is no change, so the class system
// gives the element's own collection, unresolved, as reflection reads it.
template <class C, auto Get>
class CollectionGetter final : public ozal::factory::impl::Getter {
public:
    explicit CollectionGetter(const char* name)
        : m_property(C::metaClass()->getProperty(std::u16string(name, name + std::char_traits<char>::length(name)))) {}
    std::string typeWord() const override { return ozal::factory::Marshal<GetResult<Get>>::typeWord(); }
    zy::ArrayPtr get(const ozal::Object& object) const override {
        const typename C::Impl& self = qe::zero::ji::heldImpl<C>(object);
        if (self.isProxy() && m_property) {
            const qe::zero::Value value = self.getPropertyValue(m_property, C::Impl::NO_PROXY_RESOLVE);
            if (const qe::zero::AbstractOwnedCollection* collection = value.getCollection())
                return qe::zero::ji::toArray(*collection);
        }
        return ozal::factory::Marshal<GetResult<Get>>::toArray((self.*Get)());
    }

private:
    qe::zero::meta::Property m_property;
};

template <class C, auto Get>
std::unique_ptr<ozal::factory::impl::Getter> getter([[maybe_unused]] const char* name) {
    using R = GetResult<Get>;
    if constexpr (std::is_reference_v<R> &&
                  std::derived_from<std::remove_cvref_t<R>, qe::zero::AbstractOwnedCollection>)
        return std::make_unique<CollectionGetter<C, Get>>(name);
    else return std::make_unique<MemberGetter<C, Get>>();
}

void addProperty(ozal::ClassBuilder& builder, const char* name, std::uint32_t word,
                 std::unique_ptr<ozal::factory::impl::Getter> getter,
                 std::unique_ptr<ozal::factory::impl::Setter> setter);

}  // namespace detail

// A property without a setter.
template <class C, auto Get>
void declareGetOnly(ozal::ClassBuilder& builder, const char* name, std::uint32_t word) {
    detail::addProperty(builder, name, word, detail::getter<C, Get>(name), nullptr);
}

// A property whose setter is the element's own.
template <class C, auto Get, auto Set>
void declareProperty(ozal::ClassBuilder& builder, const char* name, std::uint32_t word) {
    using T = detail::SetValue<Set>;
    detail::addProperty(builder, name, word, detail::getter<C, Get>(name),
                        std::make_unique<ozal::factory::impl::AdaptedClassSetter<T, C>>(&detail::write<C, Set>));
}

// A property whose hand-written setter runs inside a transaction of its own.
template <class C, auto Get, auto Set>
void declareTransactionProperty(ozal::ClassBuilder& builder, const char* name, std::uint32_t word) {
    using T = detail::SetValue<Set>;
    detail::addProperty(
        builder, name, word, detail::getter<C, Get>(name),
        std::make_unique<ozal::factory::impl::AdaptedClassSetter<T, C>>(&detail::writeInTransaction<C, Set>));
}

}  // namespace velmark::data::ji
