#pragma once
// Calls into the numeric environment by function name. Here the environment is a
// process-wide registry of C++ callbacks: a host (or a test) installs a function under
// its name, and krsvFEVAL_NoThrow calls it, turning every failure into a status and a
// diagnostic instead of an exception.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "krdiag/diagnostics.hpp"

namespace krsv {

// A value passed to or returned by a numeric-environment function: nothing, a number,
// an 8-bit (UTF-8) or UTF-16 text, or an opaque object (any copyable C++ value, for
// example a class-system object handle).
class Value {
public:
    Value() = default;  // the empty value
    explicit Value(double number) : m_v(number) {}
    explicit Value(const char* utf8) : m_v(std::string(utf8 == nullptr ? "" : utf8)) {}
    explicit Value(std::string utf8) : m_v(std::move(utf8)) {}
    explicit Value(std::u16string text) : m_v(std::move(text)) {}
    // An opaque object; an empty std::any gives the empty value.
    static Value object(std::any object);

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isNumber() const { return std::holds_alternative<double>(m_v); }
    bool isText() const {
        return std::holds_alternative<std::string>(m_v) || std::holds_alternative<std::u16string>(m_v);
    }
    bool isObject() const { return std::holds_alternative<std::any>(m_v); }

    // The number; nullopt for any other kind.
    std::optional<double> number() const;
    // The text as UTF-16 (UTF-8 converted, bytes that are not UTF-8 as U+FFFD); nullopt
    // for any other kind.
    std::optional<std::u16string> text() const;
    // The object when it holds a T; null for another type or kind.
    template <class T>
    const T* objectAs() const {
        const auto* a = std::get_if<std::any>(&m_v);
        return a == nullptr ? nullptr : std::any_cast<T>(a);
    }

private:
    std::variant<std::monostate, double, std::string, std::u16string, std::any> m_v;
};

// A function of the environment: the inputs, and how many outputs the caller asks for
// (it may return more; fewer is a failure of the call). Failures are thrown.
using Function = std::function<std::vector<Value>(const std::vector<Value>& inputs, int nargout)>;

// Installs f under name, replacing the function installed under that name. An empty
// name or an empty f throws std::invalid_argument.
void installFunction(const std::string& name, Function f);
// Removes the function installed under name; false when none was. Scoped functions of
// that name stay.
bool uninstallFunction(std::string_view name);
// True when a call of name would find a function (installed or scoped).
bool isFunctionInstalled(std::string_view name);

// Provides a function under name for its lifetime (for tests): it hides what is
// installed under that name, and the most recently started live scope of a name wins,
// whatever order the scopes end in. An empty name or f throws std::invalid_argument.
class ScopedFunction {
public:
    ScopedFunction(std::string name, Function f);
    ~ScopedFunction();
    ScopedFunction(const ScopedFunction&) = delete;
    ScopedFunction& operator=(const ScopedFunction&) = delete;

private:
    std::string m_name;
    unsigned long long m_token = 0;
};

}  // namespace krsv

// Status of krsvFEVAL_NoThrow.
constexpr int kKrsvFevalSuccess = 0;
constexpr int kKrsvFevalFailure = 1;

// Calls the function installed under name with the nIn values ins[0 .. nIn-1], asking for
// nOut outputs, which on success are written to outs[0 .. nOut-1]; returns
// kKrsvFevalSuccess. On any failure it returns kKrsvFevalFailure, leaves outs unwritten
// and, when failure is not null, adds one report to it: "Quillon:services"
// "UndefinedFunction" (name) for a name without function, "InvalidFunctionCall" (name)
// for a null name, a negative count or a null array with a positive count,
// "TooFewOutputs" (name, nOut, returned) when the function returns fewer than nOut
// values, a copy of a host exception the function threw, or "FunctionFailed"
// (name, what) for any other exception it threw. Never throws.
int krsvFEVAL_NoThrow(int nOut, krsv::Value* outs, int nIn, const krsv::Value* ins, const char* name,
                      krdiag::util::diagnostics* failure = nullptr) noexcept;
