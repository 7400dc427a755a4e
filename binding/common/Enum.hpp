#pragma once
// The enumeration classes of "velmark.data": each is a value class on
// "int32" with the schema's literals and the methods "getValue",
// "getLiteral" and "getPublicIdentifier". The generated wrappers give only
// the literals; the form is this template's.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ozal/Class.hpp"
#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "ozal/Property.hpp"
#include "ozal/TypeRepository.hpp"
#include "qe0ji/Elements.hpp"
#include "qe0ji/EnumConverter.hpp"
#include "qe0ji/EnumInfo.hpp"

namespace velmark::data::ji {

// A literal as the wrapper declares it: written from the schema table.
struct EnumLiteralConstant {
    const char* name;
    std::int32_t value;
};

// The number a method's first input stands for: the first number of an
// object of `cls`; 0 for no input, an empty array, a value that is no
// class-system object or an object of another class.
inline std::int32_t enumNumberOrZero(int nIn, const zyArray_tag* const* ins, ozal::ClassName cls) noexcept {
    if (nIn < 1 || ins[0] == nullptr || !omIsOZAL(ins[0]) || zy::className(*ins[0]) != cls.text()) return 0;
    const zyArray_tag* underlying = omGetUnderlyingArray(ins[0]);
    const std::int32_t* numbers = underlying == nullptr ? nullptr : zyGetInt32s(underlying);
    return numbers == nullptr || zyGetNumberOfElements(underlying) == 0 ? 0 : numbers[0];
}

template <class E>
class EnumWrapper : public qe::zero::ji::QE0EnumInfo<E> {
public:
    using Traits = qe::zero::ji::EnumTraits<E>;

    template <std::size_t N>
    explicit EnumWrapper(const EnumLiteralConstant (&literals)[N])
        : qe::zero::ji::QE0EnumInfo<E>(shortNameOf(Traits::className()), Traits::className()), m_literals(literals) {}

    void define(ozal::ClassBuilder& b, ozal::Client&) override {
        if (m_superclass.empty()) m_superclass = withoutScalar(ozal::factory::Marshal<std::int32_t>::typeWord());
        b.setSuperclass(ozal::internal::makeInterned(m_superclass), 0, 0, 1);
        b.addMethod(std::make_unique<qe::zero::ji::Ctor<E>>(b));
        for (const EnumLiteralConstant& l : m_literals)
            b.addLiteral(std::make_unique<qe::zero::ji::QE0EnumValueInfo<E>>(l.name, l.value, b.classType()));
        ozal::factory::detail::initStringDataTypes();
        addMethod<std::int32_t>(b, "getValue", [](std::int32_t v) { return v; });
        addMethod<std::u16string>(b, "getLiteral", [](std::int32_t v) { return literalText(v, false); });
        addMethod<std::u16string>(b, "getPublicIdentifier", [](std::int32_t v) { return literalText(v, true); });
    }

    static ozal::ClassName className() {
        static const ozal::ClassName name = ozal::internal::makeInterned(Traits::className());
        return name;
    }

private:
    template <class R>
    using Body = R (*)(std::int32_t);

    static std::string shortNameOf(const std::string& fullName) { return fullName.substr(fullName.rfind('.') + 1); }
    static std::string withoutScalar(std::string word) {
        static constexpr std::string_view kScalar = " scalar";
        if (word.ends_with(kScalar)) word.resize(word.size() - kScalar.size());
        return word;
    }

    // The name of the literal with that number (or its public identifier
    // when asked and it has one); the empty text when no literal has it.
    static std::u16string literalText(std::int32_t v, bool publicIdentifier) {
        const qe::zero::meta::EnumLiteral literal = Traits::metaEnum()->getLiteralByValue(v);
        if (!literal) return {};
        if (publicIdentifier && literal->getPublicIdentifier()) return *literal->getPublicIdentifier();
        return literal->getName();
    }

    // The methods never refuse their input: an unusable one reads as 0.
    template <class R>
    static void invoke(const Body<R>& body, ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn,
                       const zyArray_tag* const* ins) {
        const std::int32_t v = enumNumberOrZero(nIn, ins, className());
        ozal::factory::impl::validateSelfPointer(&v);
        outs[0] = ozal::factory::Marshal<R>::toArray(body(v));
        nOut = 1;
    }

    template <class R>
    static void addMethod(ozal::ClassBuilder& b, const char* name, Body<R> body) {
        using ozal::factory::MethodAttributes;
        auto method = std::make_unique<ozal::factory::impl::MethodImpl<Body<R>>>(
            name, MethodAttributes::kInstance | MethodAttributes::kHidden, "", &invoke<R>, body);
        method->setSignature(ozal::factory::impl::Invoker::createSignature("", ozal::factory::Marshal<R>::typeWord(),
                                                                           {className().text()}));
        b.addMethod(std::move(method));
    }

    std::span<const EnumLiteralConstant> m_literals;
    std::string m_superclass;
};

// Adds the wrapper's class to the package (once: a package that holds it
// keeps it) and installs, for each of the class's three type words, one
// conversion from "any", replacing one installed before.
template <class Wrapper>
void registerEnumWrapper(ozal::COSPackage* package) {
    const ozal::ClassName name = Wrapper::className();
    const ozal::COSClass* cls = ozal::COSClass::getClass(name, nullptr);
    if (cls == nullptr) {
        package->addClass(std::make_unique<Wrapper>(), 2);
        cls = ozal::COSClass::getClass(name, nullptr);
    }
    if (cls != nullptr) (void)cls->iterator();
    ozal::COSTypeRepository& repository = ozal::COSTypeRepository::getInstance();
    for (const char* suffix : {"", " property", " scalar"}) {
        const std::string target = name.text() + suffix;
        auto converter =
            std::make_unique<qe::zero::ji::FromAnyAsStringTypeConverter>(name, Wrapper::Traits::metaEnum());
        if (repository.getConversion("any", target) != nullptr) repository.removeConversion("any", target).reset();
        repository.addConversion("any", target, std::move(converter));
    }
}

}  // namespace velmark::data::ji
