// The value class "velmark.data.DisplayNameInfo": each object owns one
// display-name record; reading or writing its properties touches only that
// record, never a model.

#include <memory>
#include <string>
#include <utility>

#include "HandWrappers.hpp"
#include "ozal/Class.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/Method.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "ozal/Property.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "zy/Array.hpp"

namespace velmark::data::ji {

namespace {

namespace f = ozal::factory;
namespace fi = ozal::factory::impl;
using Record = velmark::data::DisplayNameInfo;

constexpr const char* kClassName = "velmark.data.DisplayNameInfo";
constexpr std::uint32_t kPropertyWord = 64;

ozal::ClassName className() {
    static const ozal::ClassName name = ozal::ClassName::intern(kClassName);
    return name;
}

// The object's own record, or null when the object holds none of this class.
// The record sits in the object's (mutable) native slot and belongs to that
// object alone, so writing it through the const object is sound.
Record* recordOf(const ozal::Object& object) { return const_cast<Record*>(object.nativeAs<Record>(className())); }

// Element 0's record; null for an empty array, a non-object or another class.
Record* recordOf(const zyArray_tag* array) {
    if (array == nullptr || zyIsEmpty(array) || !omIsOZAL(array)) return nullptr;
    const ozal::ObjectRef object = omGetArrayElement(array, 0);
    return object ? recordOf(*object) : nullptr;
}

// One text field of the record, read and written through Marshal<T>.
template <class T>
class Field : public fi::PropertyImplBase {
public:
    using Read = const T& (Record::*)() const noexcept;
    using Write = void (Record::*)(T);
    Field(std::string name, Read read, Write write)
        : PropertyImplBase(std::move(name), kPropertyWord, ""), m_read(read), m_write(write) {}

    std::string typeWord() const override { return f::Marshal<T>::typeWord(); }
    bool hasSetter() const override { return true; }
    zy::ArrayPtr get(const ozal::Object& object) const override {
        const Record* record = recordOf(object);
        fi::validateSelfPointer(record);
        return f::Marshal<T>::toArray((record->*m_read)());
    }
    void set(const ozal::Object& object, const zyArray_tag& value) const override {
        Record* record = recordOf(object);
        fi::validateSelfPointer(record);
        // Converted before the write: a refused value leaves the record as it was.
        T text = f::Marshal<T>::fromArray(value);
        (record->*m_write)(std::move(text));
    }

private:
    Read m_read;
    Write m_write;
};

// The record is the one create-instance put in the object under
// construction; a value object is bound to no identity.
void construct(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int, const zyArray_tag* const*) {
    Record* record = recordOf(outs[0].get());
    fi::validateSelfPointer(record);
    *record = Record();
    if (nOut < 1) nOut = 1;
}

using Comparison = bool (*)(const Record&, const Record&);

// An instance method over two records (neither static nor self-bound, so
// its word stays 0). Both records must be there: an empty or foreign second
// input is refused like the first, before anything is compared.
class CompareMethod : public f::OzalMethod {
public:
    CompareMethod(std::string name, Comparison comparison)
        : OzalMethod(std::move(name), 0, ""), m_comparison(comparison) {
        setSignature(fi::Invoker::createSignature("", "logical scalar", {kClassName, kClassName}));
    }
    void invoke(ozal::Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        const Record* self = nIn > 0 ? recordOf(ins[0]) : nullptr;
        fi::validateSelfPointer(self);
        const Record* other = nIn > 1 ? recordOf(ins[1]) : nullptr;
        fi::validateSelfPointer(other);
        outs[0] = f::Marshal<bool>::toArray(m_comparison(*self, *other));
        if (nOut < 1) nOut = 1;
    }

private:
    Comparison m_comparison;
};

class DisplayNameInfoWrapper : public f::NonHandleClassInfo<Record, Record> {
public:
    DisplayNameInfoWrapper() : NonHandleClassInfo("DisplayNameInfo", kClassName) {}
    bool isHidden() const override { return true; }

    void define(ozal::ClassBuilder& builder, ozal::Client&) override {
        f::detail::initStringDataTypes();
        auto ctor = std::make_unique<fi::OzalConstructor>(builder.className(), 0, "", &construct);
        ctor->setSignature(fi::Invoker::createSignature("", kClassName, {}));
        builder.addMethod(std::move(ctor));
        builder.addProperty(std::make_unique<Field<std::string>>("UUID", &Record::getUUID, &Record::setUUID));
        builder.addProperty(
            std::make_unique<Field<std::u16string>>("DisplayName", &Record::getDisplayName, &Record::setDisplayName));
        builder.addMethod(
            std::make_unique<CompareMethod>("eq", [](const Record& a, const Record& b) { return a == b; }));
        builder.addMethod(
            std::make_unique<CompareMethod>("ne", [](const Record& a, const Record& b) { return a != b; }));
        builder.addMethod(
            std::make_unique<CompareMethod>("lt", [](const Record& a, const Record& b) { return a < b; }));
    }
};

}  // namespace

void registerDisplayNameInfoWrapper(ozal::COSPackage* package) {
    package->addClass(std::make_unique<DisplayNameInfoWrapper>(), 2);
}

}  // namespace velmark::data::ji
