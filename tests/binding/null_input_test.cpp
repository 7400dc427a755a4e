// A caller of the class system that hands a null array as an input: every
// kind of member refuses it as an unusable value before anything is made (a
// null model as no model).

#include "entry_fixture.hpp"

namespace binding_test {
namespace {

using NullInputTest = EntryTest;

TEST_F(NullInputTest, ANullInputAnywhereIsRefusedAsAnUnusableValue) {
    const zy::ArrayPtr sc = entry("createIntoStorageClasses", "StorageClass", u"SC");
    const zy::ArrayPtr values = zy::structure({{"Name", zy::text(u"N")}});
    const zy::ArrayPtr name = zy::utf8("N");
    const zy::ArrayPtr yes = zy::logical(true);
    constexpr const char* kStorageClass = "velmark.data.StorageClass";
    expectRefusalsChangeNothing({
        {"the constructor's model", [&] { env.construct(kStorageClass, {nullptr}); }, "qe0:messages",
         "CannotCreateWithoutModel"},
        {"the constructor's second input",
         [&] {
             env.construct(kStorageClass, {model.get(), nullptr});
         },
         "qe0:messages", "InvalidValue"},
        {"the constructor's third input",
         [&] {
             env.construct(kStorageClass, {model.get(), values.get(), nullptr});
         },
         "qe0:messages", "InvalidValue"},
        {"a static method's input", [&] { env.callStatic("velmark.data.api", "getDictionary", {nullptr}); },
         "qe0:messages", "InvalidValue"},
        {"a later input of an instance method",
         [&] {
             env.call("create", {defs.get(), nullptr, name.get()});
         },
         "qe0:messages", "InvalidValue"},
        {"an element input",
         [&] {
             env.call("isEqual", {sc.get(), nullptr});
         },
         "qe0:messages", "InvalidValue"},
        {"the last input of an instance method",
         [&] {
             env.call("setPropertyInstanceSpecificity", {sc.get(), nullptr, yes.get()}, 0);
         },
         "qe0:messages", "InvalidValue"},
        {"createInto's initial values",
         [&] {
             env.call("createIntoStorageClasses", {defs.get(), nullptr});
         },
         "qe0:messages", "InvalidValue"},
        {"createInto's identity",
         [&] {
             env.call("createIntoStorageClasses", {defs.get(), values.get(), nullptr});
         },
         "qe0:messages", "InvalidValue"},
    });
}

}  // namespace
}  // namespace binding_test
