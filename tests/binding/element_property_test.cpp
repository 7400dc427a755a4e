// Element-typed properties through the class system, written with the
// object of an element that no longer exists.

#include <string>
#include <vector>

#include "entry_fixture.hpp"

namespace binding_test {
namespace {

class ElementPropertyTest : public EntryTest {
protected:
    // An entry made as a script makes it, by the definitions' "create".
    zy::ArrayPtr made(const char* type, const char* name) {
        return call("create", {defs.get(), zy::utf8(type).get(), zy::utf8(name).get()});
    }
};

qe::zero::ModelElement elementOf(const zyArray_tag& object) {
    return qe::zero::ji::extract<qe::zero::ModelElement>(object);
}

// A destroyed element is no value: the write is refused as a method input
// of it is ("InvalidHandle"), and the property keeps what it held.
TEST_F(ElementPropertyTest, ADestroyedElementIsRefusedAndThePropertyKeepsItsValue) {
    const zy::ArrayPtr sc = made("StorageClass", "SC");
    const zy::ArrayPtr fc = made("FunctionClass", "FC");
    const zy::ArrayPtr tmpl = made("SoftwareComponentTemplate", "T");
    const zy::ArrayPtr ms = made("MemorySection", "MS");
    const zy::ArrayPtr goneSection = made("MemorySection", "Gone");
    env.set(*sc, "MemorySection", *ms);
    env.set(*fc, "MemorySection", *ms);
    call("createIntoAccessMethod", {sc.get()});
    const zy::ArrayPtr inports = env.get(*tmpl, "Inports");
    env.set(*inports, "InitialStorageClass", *sc);
    env.set(*inports, "InitialMemorySection", *ms);

    const zy::ArrayPtr goneMethod = env.construct("velmark.data.AccessMethod", {model.get()});
    const zy::ArrayPtr goneImplementation = env.construct("velmark.data.StructuredImplementation", {model.get()});
    const zy::ArrayPtr goneData = env.construct("velmark.data.DataConfiguration", {model.get()});
    const zy::ArrayPtr goneFunction = env.construct("velmark.data.FunctionConfiguration", {model.get()});
    const zy::ArrayPtr goneClass = made("StorageClass", "GoneSC");
    const Dictionary other;
    const zy::ArrayPtr goneDefs = objectOf(other.defs());
    for (const zy::ArrayPtr* gone :
         {&goneSection, &goneMethod, &goneImplementation, &goneData, &goneFunction, &goneClass, &goneDefs})
        elementOf(**gone)->destroy();

    const struct {
        const zy::ArrayPtr& owner;
        const char* property;
        const zy::ArrayPtr& gone;
    } cases[] = {
        {sc, "MemorySection", goneSection},
        {sc, "AccessMethod", goneMethod},
        {sc, "ComponentSingleInstance", goneImplementation},
        {fc, "MemorySection", goneSection},
        {tmpl, "Inports", goneData},
        {tmpl, "Execution", goneFunction},
        {tmpl, "owner", goneDefs},
        {inports, "InitialStorageClass", goneClass},
        {inports, "InitialMemorySection", goneSection},
    };
    const std::u16string before = dump();
    const std::size_t count = elements();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        const zy::ArrayPtr held = env.get(*c.owner, c.property);
        ASSERT_FALSE(zyIsEmpty(held.get()));
        expectClass([&] { env.set(*c.owner, c.property, *c.gone); }, "InvalidHandle");
        EXPECT_EQ(zy::objectAt(*env.get(*c.owner, c.property), 0), zy::objectAt(*held, 0));
        EXPECT_EQ(elements(), count);
        EXPECT_EQ(dump(), before);
    }
}

}  // namespace
}  // namespace binding_test
