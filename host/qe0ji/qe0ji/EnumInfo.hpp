#pragma once
// Enumeration classes: value classes based on "int32" whose objects stand
// on an int32 array of their numbers (qe0ji/Elements.hpp, enumToArray).

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "fl/messages.hpp"
#include "ozal/Class.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Elements.hpp"
#include "zy/Errors.hpp"

namespace qe::zero::ji {

template <BoundEnum E>
class QE0EnumInfo : public ozal::factory::NonHandleClassInfo<E, E> {
public:
    using ozal::factory::NonHandleClassInfo<E, E>::NonHandleClassInfo;
    bool isEnumeration() const override { return true; }
    bool isConstructedOnLoad() const override { return false; }
};

// A literal: its name and number; its value, an object of the class, is
// made on first request and kept.
template <BoundEnum E>
class QE0EnumValueInfo : public ozal::COSEnumInfo {
public:
    QE0EnumValueInfo(std::string name, std::int32_t number, ozal::ClassName cls)
        : m_name(std::move(name)), m_number(number), m_class(cls) {}
    const std::string& name() const override { return m_name; }
    std::int32_t number() const noexcept { return m_number; }
    const zyArray_tag& value() const override {
        std::call_once(m_made, [this] { m_value = enumToArray(m_class, m_number); });
        return *m_value;
    }

private:
    std::string m_name;
    std::int32_t m_number;
    ozal::ClassName m_class;
    mutable std::once_flag m_made;
    mutable zy::ArrayPtr m_value;
};

// The constructor of an enumeration class, from one "any" input: the number
// the constructor of "int32" makes of it, which a literal must carry
// ("qe0:messages" "InvalidValue" otherwise).
template <BoundEnum E>
class Ctor : public ozal::COSMethodInfo {
public:
    explicit Ctor(const ozal::ClassBuilder& builder)
        : ozal::COSMethodInfo(builder.className(), 0, ""), m_class(builder.classType()) {
        auto signature = ozal::COSMethodSignature::createMethodSignature();
        signature->setArgumentNames("value");
        signature->setResult(m_class.text());
        signature->addInput("any");
        setSignature(std::move(signature));
    }
    bool isDispatchedOnFirstArgument() const override { return false; }
    void invoke(ozal::Client& client, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        static const ozal::ClassName int32 = ozal::ClassName::intern("int32");
        const zy::ArrayPtr number =
            zy::adopt(omConstructObjectWithClient(client, ozal::COSClass::getClass(int32), nIn, ins));
        const std::optional<std::int32_t> value = zy::scalarInt32(*number);
        if (!value || !EnumTraits<E>::metaEnum()->getLiteralByValue(*value))
            zyErrMsgId<::qe0::messages::InvalidValue>();
        outs[0] = enumToArray(m_class, *value);
        nOut = 1;
    }

private:
    ozal::ClassName m_class;
};

}  // namespace qe::zero::ji
