#pragma once
// Storage classes and their parts through the class system: a storage class
// made by the entry factory, readers of the values the class system gives,
// and the dictionary's text to prove that a refusal changed nothing.

#include <functional>
#include <optional>
#include <string>

#include "binding_fixture.hpp"
#include "tests/velmark/storage_class_fixture.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace binding_test {

// An ASCII name as UTF-16, as messages carry it.
inline std::u16string u16(const char* ascii) {
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

// The literal name of an enumeration value.
inline std::string literalOf(const zy::ArrayPtr& value) {
    const zy::ArrayPtr name = std::move(ozal::Environment::get().call("getLiteral", {value.get()}).at(0));
    return zy::readUtf8(*name).value_or("<no text>");
}

// True when the class system gives back what was written: the same text,
// flag, literal or object, of the same class.
inline bool sameValue(const zy::ArrayPtr& read, const zy::ArrayPtr& written) {
    const std::string cls(zy::className(*read));
    if (cls != zy::className(*written)) return false;
    if (cls == "char") return zy::readUtf16(*read) == zy::readUtf16(*written);
    if (cls == "logical") return zy::scalarBool(*read) == zy::scalarBool(*written);
    if (ozal::Environment::get().describe(cls).isEnumeration) return literalOf(read) == literalOf(written);
    return zy::objectAt(*read, 0) == zy::objectAt(*written, 0);
}

// A write the data model refuses: the state it starts from, the property and
// the value written, the message key.
struct SetterRefusal {
    const char* key;
    std::function<void()> prepare;
    const char* property;
    std::function<zy::ArrayPtr()> value;
};

class StorageClassBindingTest : public BindingTest {
protected:
    zy::ArrayPtr sc = call("create", {defs.get(), zy::utf8("StorageClass").get(), zy::utf8("SC").get()});

    vd::StorageClass element() const { return qe::zero::ji::extract<vd::StorageClass>(*sc); }
    void set(const char* property, const zy::ArrayPtr& value) { env.set(*sc, property, *value); }
    zy::ArrayPtr get(const char* property) { return env.get(*sc, property); }
    // A method without outputs.
    void call0(const char* method, ozal::Args args) { env.call(method, args, 0); }
    zy::ArrayPtr literal(const char* enumClass, const char* name) {
        return env.literal(std::string("velmark.data.") + enumClass, name);
    }
    std::string literalOf(const char* property) { return binding_test::literalOf(get(property)); }
    // A fresh storage class "<prefix><n>", the n-th of a table of cases.
    void makeFresh(const char16_t* prefix, int n) {
        sc = call("create", {defs.get(), zy::utf8("StorageClass").get(),
                             zy::text(prefix + std::u16string(1, static_cast<char16_t>(u'a' + n))).get()});
    }
    // Prepares the case, writes the value on `object` and expects the
    // refusal, with the property, the storage class and the dictionary's
    // text as they were.
    void expectRefused(const SetterRefusal& c, const std::function<const zyArray_tag&()>& object) {
        SCOPED_TRACE(c.key);
        c.prepare();
        const zy::ArrayPtr value = c.value();
        const zy::ArrayPtr was = env.get(object(), c.property);
        const std::u16string text = dump();
        const std::size_t count = elements();
        const storage_class_test::StorageClassState state = storage_class_test::stateOf(element());
        expectKey([&] { env.set(object(), c.property, *value); }, storage_class_test::kData, c.key);
        EXPECT_EQ(dump(), text);
        EXPECT_EQ(elements(), count);
        EXPECT_TRUE(storage_class_test::stateOf(element()) == state);
        EXPECT_TRUE(sameValue(env.get(object(), c.property), was));
    }
    // Imported data with function access: an access method with both contexts.
    void functionAccess() {
        set("DataScope", literal("ScopeEnum", "Imported"));
        set("DataAccess", literal("DataAccessEnum", "Function"));
    }
};

}  // namespace binding_test
