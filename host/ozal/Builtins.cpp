// The builtin classes: "int32", whose objects are 1x1 int32 arrays made by
// its constructor, and "quillon.mixin.Heterogeneous", the class of an
// object array whose common class is not yet settled.

#include <memory>

#include "ClassTable.hpp"
#include "fl/messages.hpp"
#include "ozal/ObjectManager.hpp"
#include "zy/Errors.hpp"

namespace ozal::detail {

namespace {

class Int32Info : public COSClassInfo {
public:
    Int32Info() : COSClassInfo("int32", "int32") {}
    bool isHandle() const override { return false; }
    bool isSealed() const override { return true; }
    void define(ClassBuilder& builder, Client&) override {
        auto ctor = std::make_unique<factory::impl::OzalConstructor>("int32", 0, "", &construct);
        ctor->setSignature(factory::impl::Invoker::createSignature("value", "int32", {"any"}));
        builder.addMethod(std::move(ctor));
    }

private:
    // From a numeric or logical scalar that is integral and in range, or
    // from the underlying value of a builtin-based object.
    static void construct(Client&, int& nOut, zy::ArrayPtr* outs, int, const zyArray_tag* const* ins) {
        const zyArray_tag* source = omGetUnderlyingArray(ins[0]);
        if (source == nullptr) source = ins[0];
        const std::optional<std::int32_t> value = source == nullptr ? std::nullopt : zy::scalarInt32(*source);
        if (!value) zyErrMsgId<qe0::messages::InvalidValue>();
        outs[0] = zy::adopt(zyCreateNumericScalar(zy::ClassId::Int32, *value));
        nOut = 1;
    }
};

class HeterogeneousInfo : public COSClassInfo {
public:
    HeterogeneousInfo() : COSClassInfo("Heterogeneous", kHeterogeneousClass) {}
    bool isHandle() const override { return true; }
    bool isAbstract() const override { return true; }
};

}  // namespace

void registerBuiltins(ClassTable& table) {
    std::unique_ptr<COSClassInfo> infos[] = {std::make_unique<Int32Info>(), std::make_unique<HeterogeneousInfo>()};
    for (auto& info : infos) {
        const ClassName name = ClassName::intern(info->fullName());
        auto cls = std::make_unique<COSClass>(name, std::move(info), nullptr);
        table.classes.emplace(name, cls.get());
        table.builtins.push_back(std::move(cls));
    }
}

}  // namespace ozal::detail
