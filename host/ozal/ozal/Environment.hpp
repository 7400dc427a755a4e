#pragma once
// The numeric environment calling the class system, for C++ callers (tests,
// examples): it looks members up by name, dispatches on the class of the
// first input, honours static and instance methods, optional input counts
// and get-only properties, and makes the object under construction.
// Class-system errors ("Quillon:class") and those of the code it calls leave
// as foundation message exceptions.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ozal/ClassInfo.hpp"
#include "zy/Array.hpp"

namespace ozal {

using Args = std::initializer_list<const zyArray_tag*>;

// A class's declaration facts, in declaration order.
struct ClassView {
    struct Super {
        std::string name;
        int first, second, third;
    };
    struct Property {
        std::string name;
        std::string typeWord;
        std::uint32_t attributes;
        bool hasSetter;
    };
    struct Method {
        std::string name;
        std::uint32_t attributes;
        std::string argumentNames;
        std::string result;
        std::vector<std::string> inputs;
        int optional;
        bool isStatic;
        bool isVisible;
    };
    struct Literal {
        std::string name;
        // The literal's number when its value stands on an int32 scalar.
        std::optional<std::int32_t> value;
    };
    std::string name;
    std::vector<Super> superclasses;
    bool isHidden, isAbstract, isEnumeration, isConstructedOnLoad, isHandle;
    std::vector<Property> properties;
    std::vector<Method> methods;
    std::vector<Literal> literals;
};

class Environment : public Client {
public:
    // Process-wide, like the registry.
    static Environment& get();

    zy::ArrayPtr construct(std::string_view cls, Args args = {});
    zy::ArrayPtr constructFrom(std::string_view cls, std::size_t count, const zyArray_tag* const* args) override;
    // The method of args[0]'s class (or a superclass's). Gives the results
    // produced: at most max(nargout, 1).
    std::vector<zy::ArrayPtr> call(std::string_view method, Args args, int nargout = 1);
    // A static method of the class.
    std::vector<zy::ArrayPtr> callStatic(std::string_view cls, std::string_view method, Args args = {},
                                         int nargout = 1);
    // A property of element 0 of the object array.
    zy::ArrayPtr get(const zyArray_tag& object, std::string_view property);
    void set(const zyArray_tag& object, std::string_view property, const zyArray_tag& value);
    // A copy of an enumeration literal's value.
    zy::ArrayPtr literal(std::string_view enumClass, std::string_view name);
    ClassView describe(std::string_view cls);
    // The package's classes in add order (initialising it); empty for an unknown package.
    std::vector<std::string> classesOf(std::string_view package);
};

}  // namespace ozal
