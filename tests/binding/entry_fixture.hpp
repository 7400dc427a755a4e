#pragma once
// Fixture of the binding tests on dictionary entries: entries made as a
// script makes them, the dictionary's XML dump to show that a refusal
// changed nothing, and the checks that copies share.

#include <functional>
#include <string>
#include <vector>

#include <boost/uuid/random_generator.hpp>

#include "binding_fixture.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace binding_test {

inline std::u16string dumpOf(const vd::Container& container) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    return text;
}

class EntryTest : public BindingTest {
protected:
    // An entry of class `metaClass` named `name`, made by the definitions' createInto method.
    zy::ArrayPtr entry(const char* createInto, const char* metaClass, const char16_t* name) {
        return call(createInto,
                    {defs.get(), zy::structure({{"MetaClass", zy::utf8(metaClass)}, {"Name", zy::text(name)}}).get()});
    }
    std::u16string text(const zyArray_tag& object, const char* property) {
        return zy::readUtf16(*env.get(object, property)).value_or(u"?");
    }
    std::u16string dump() const { return dumpOf(dict.container); }

    // The object of a proxy of class `cls`: it stands for an element elsewhere and refuses every change.
    zy::ArrayPtr proxyOf(const qe::zero::meta::Class& cls) {
        return objectOf(dict.model->createProxy(cls, boost::uuids::random_generator()()));
    }
    // Each write (property and value) refused with "CannotModifyProxy", the model as it was.
    void expectProxyRefuses(const zyArray_tag& proxy, std::initializer_list<zy::Field> writes) {
        const std::u16string before = dump();
        const std::size_t count = elements();
        for (const zy::Field& w : writes) {
            SCOPED_TRACE(w.name);
            velmark_test::expectFramework([&] { env.set(proxy, w.name, *w.value); }, "CannotModifyProxy");
            EXPECT_EQ(elements(), count);
            EXPECT_EQ(dump(), before);
        }
    }

    // "clone": an object of `cls` under another name, placed in `names` (the
    // entry names of the source's list) directly after the source, equal to it.
    zy::ArrayPtr expectClone(const zyArray_tag& source, const char* cls,
                             const std::function<std::vector<std::u16string>()>& names) {
        std::vector<std::u16string> expected = names();
        const std::u16string sourceName = text(source, "Name");
        zy::ArrayPtr copy = call("clone", {&source});
        EXPECT_EQ(zy::className(*copy), cls);
        const std::u16string copyName = text(*copy, "Name");
        EXPECT_NE(copyName, sourceName);
        for (auto at = expected.begin(); at != expected.end(); ++at)
            if (*at == sourceName) {
                expected.insert(at + 1, copyName);
                break;
            }
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(text(source, "Name"), sourceName);
        EXPECT_EQ(zy::scalarBool(*call("isEqual", {&source, copy.get()})), true);
        return copy;
    }

    // "copyTo" the definitions of `other`: an object of `cls` owned by them,
    // found there under `kind` and the source's name; this dictionary unchanged.
    zy::ArrayPtr expectCopyTo(const zyArray_tag& source, const Dictionary& other, const char* cls,
                              const char16_t* kind) {
        const zy::ArrayPtr otherDefs = objectOf(other.defs());
        const std::u16string before = dump();
        zy::ArrayPtr copy = call("copyTo", {&source, otherDefs.get()});
        EXPECT_EQ(zy::className(*copy), cls);
        EXPECT_EQ(zy::objectAt(*env.get(*copy, "owner"), 0), zy::objectAt(*otherDefs, 0));
        const vd::CoderDataEntry found = other.defs()->findEntry(kind, text(source, "Name"));
        EXPECT_EQ(found.impl(), qe::zero::ji::extract<vd::CoderDataEntry>(*copy).impl());
        EXPECT_EQ(dump(), before);
        return copy;
    }
};

}  // namespace binding_test
