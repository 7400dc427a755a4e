#pragma once
// Methods of the class system: a name, an attribute word, a signature and
// an invoke operation that takes the environment's arrays.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ozal/ClassInfo.hpp"
#include "zy/Array.hpp"

namespace ozal {

// Argument names (one text, blank-separated), the result type word, the
// input type words, and how many trailing inputs may be left out.
class COSMethodSignature {
public:
    static std::unique_ptr<COSMethodSignature> createMethodSignature() {
        return std::make_unique<COSMethodSignature>();
    }

    const std::string& argumentNames() const noexcept { return m_argumentNames; }
    const std::string& result() const noexcept { return m_result; }
    const std::vector<std::string>& inputs() const noexcept { return m_inputs; }
    int optionalCount() const noexcept { return m_optional; }

    void setArgumentNames(std::string names) { m_argumentNames = std::move(names); }
    void setResult(std::string typeWord) { m_result = std::move(typeWord); }
    void addInput(std::string typeWord) { m_inputs.push_back(std::move(typeWord)); }
    // Throws std::invalid_argument for a count below 0 or above the inputs.
    void setOptionalCount(int count);

private:
    std::string m_argumentNames;
    std::string m_result = "void";
    std::vector<std::string> m_inputs;
    int m_optional = 0;
};

namespace factory {

class MethodAttributes {
public:
    static constexpr std::uint32_t kLocked = 1;
    static constexpr std::uint32_t kHidden = 2;
    static constexpr std::uint32_t kStatic = 8;
    static constexpr std::uint32_t kPublic = 64;
    static constexpr std::uint32_t kProtected = 128;
    static constexpr std::uint32_t kPrivate = 256;
    static constexpr std::uint32_t kOverridesAllSignatures = 512;
    static constexpr std::uint32_t kInstance = 4096;  // a generic method object taking self first

    constexpr MethodAttributes(std::uint32_t word = 0) noexcept : m_word(word) {}
    constexpr std::uint32_t word() const noexcept { return m_word; }
    constexpr bool isLocked() const noexcept { return (m_word & kLocked) != 0; }
    constexpr bool isVisible() const noexcept { return (m_word & kHidden) == 0; }
    constexpr bool isStatic() const noexcept { return (m_word & kStatic) != 0; }
    // The access bits (64 public, 128 protected, 256 private); none is public.
    constexpr std::uint32_t getMemberAccess() const noexcept {
        const std::uint32_t access = m_word & (kPublic | kProtected | kPrivate);
        return access == 0 ? kPublic : access;
    }

private:
    std::uint32_t m_word;
};

class OzalMethod {
public:
    OzalMethod(std::string name, MethodAttributes attributes, std::string description)
        : m_name(std::move(name)),
          m_attributes(attributes),
          m_description(std::move(description)),
          m_signature(COSMethodSignature::createMethodSignature()) {}
    OzalMethod(const OzalMethod&) = delete;
    OzalMethod& operator=(const OzalMethod&) = delete;
    virtual ~OzalMethod() = default;

    const std::string& name() const noexcept { return m_name; }
    MethodAttributes attributes() const noexcept { return m_attributes; }
    const std::string& description() const noexcept { return m_description; }
    const COSMethodSignature& signature() const noexcept { return *m_signature; }
    COSMethodSignature& signature() noexcept { return *m_signature; }
    void setSignature(std::unique_ptr<COSMethodSignature> signature) { m_signature = std::move(signature); }

    // `nOut` is the number of results asked for on entry and produced on
    // return; `outs` has at least one slot. Errors leave as exceptions.
    virtual void invoke(Client& client, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) = 0;
    // A constructor that is not dispatched on its first argument answers false.
    virtual bool isDispatchedOnFirstArgument() const { return true; }

protected:
    void addAttributes(std::uint32_t bits) noexcept { m_attributes = MethodAttributes(m_attributes.word() | bits); }

private:
    std::string m_name;
    MethodAttributes m_attributes;
    std::string m_description;
    std::unique_ptr<COSMethodSignature> m_signature;
};

namespace impl {

struct Invoker {
    static std::unique_ptr<COSMethodSignature> createSignature(std::string argumentNames, std::string result,
                                                               std::vector<std::string> inputs);
};

// A method made of a plain function and the adapter that converts the
// arrays for it. Without the instance bit it is a static method.
template <class F>
class MethodImpl : public OzalMethod {
public:
    using Adapter = void (*)(const F& function, Client&, int& nOut, zy::ArrayPtr* outs, int nIn,
                             const zyArray_tag* const* ins);
    MethodImpl(std::string name, MethodAttributes attributes, std::string description, Adapter adapter, F function)
        : OzalMethod(std::move(name), attributes, std::move(description)),
          m_adapter(adapter),
          m_function(std::move(function)) {
        if ((attributes.word() & MethodAttributes::kInstance) == 0) addAttributes(MethodAttributes::kStatic);
    }
    void invoke(Client& client, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        m_adapter(m_function, client, nOut, outs, nIn, ins);
    }

private:
    Adapter m_adapter;
    F m_function;
};

// A constructor made of a plain invoker; the object under construction is
// in result slot 0 when the class makes one.
class OzalConstructor : public OzalMethod {
public:
    using Invoke = void (*)(Client&, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins);
    OzalConstructor(std::string name, MethodAttributes attributes, std::string description, Invoke invoke)
        : OzalMethod(std::move(name), attributes, std::move(description)), m_invoke(invoke) {}
    void invoke(Client& client, int& nOut, zy::ArrayPtr* outs, int nIn, const zyArray_tag* const* ins) override {
        m_invoke(client, nOut, outs, nIn, ins);
    }

private:
    Invoke m_invoke;
};

// Raises "Quillon:class" "InvalidHandle". Never returns.
[[noreturn]] void raiseInvalidHandle();

// Refuses an unusable self (null, empty or failing its boolean test).
template <class P>
void validateSelfPointer(const P& self) {
    if (!self) raiseInvalidHandle();
}

}  // namespace impl

namespace detail {
// Readies the text types for the signatures that follow; nothing to do here.
inline void initStringDataTypes() noexcept {}
}  // namespace detail

}  // namespace factory

using COSMethodInfo = factory::OzalMethod;

}  // namespace ozal
