#pragma once
// The class system's process-wide tables (private to the layer). Two locks,
// always taken in this order: `hooks`, held while a package's initialisation
// or a class's definition runs (the hooks are the modules' code, which takes
// locks of its own and looks other classes up), then `mutex`, which guards
// the tables and is held only while reading or writing them, never across a
// hook.

#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <string>
#include <unordered_map>
#include <vector>

#include "ozal/Class.hpp"
#include "ozal/Object.hpp"
#include "ozal/Package.hpp"

namespace ozal::detail {

struct ClassTable {
    std::recursive_mutex hooks;
    std::recursive_mutex mutex;
    std::unordered_map<ClassName, COSClass*> classes;
    // Every package, top-level or not, by full name.
    std::map<std::string, std::unique_ptr<COSPackage>, std::less<>> packages;
    std::map<std::string, int, std::less<>> registrations;
    std::vector<std::unique_ptr<COSClass>> builtins;
    // The classes of failed initialisations: no longer found, but kept, since
    // another thread may have reached one while its hook ran.
    std::vector<std::unique_ptr<COSClass>> retired;
};

// The tables, with the builtin classes registered on first use. Never
// destroyed: objects held by other statics may end after them.
ClassTable& classTable();
// Adds the builtin classes; called once by classTable().
void registerBuiltins(ClassTable& table);

// The descriptor of a known class, without initialising or defining anything.
const COSClassInfo* descriptorOf(ClassName name);
// Whether the class `cls` is `ancestor` or derives from it (false when
// `cls` has no record).
bool conforms(ClassName cls, ClassName ancestor);

// What an object array of `cls` keeps as its class tag: the class once it is
// there for good (builtin, or of an initialised package), else null, so
// that a lookup by name still decides.
const void* classTagOf(const COSClass* cls);
// The class an object array's tag names; null for an untagged array or
// another kind of array.
const COSClass* taggedClass(const zyArray_tag& array) noexcept;

// The element as a class-system object; null for none or another kind.
inline const Object* asObject(const zy::ObjectElement* element) noexcept {
    // Object is final: its exact type is the whole test.
    return element != nullptr && typeid(*element) == typeid(Object) ? static_cast<const Object*>(element) : nullptr;
}

// The client hooks and literals run for when none is given: the environment.
Client& defaultClient();

}  // namespace ozal::detail
