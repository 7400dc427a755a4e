#include "krsv/feval.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

#include "fl/messages.hpp"
#include "krdiag/text.hpp"

namespace ex = foundation::core::except;

namespace krsv {
namespace {

// A name's function: the installed one, hidden by the innermost live scope.
struct Entry {
    Function installed;
    std::vector<std::pair<unsigned long long, Function>> scoped;  // innermost last
    const Function& active() const { return scoped.empty() ? installed : scoped.back().second; }
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
    unsigned long long nextToken = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The function under name, copied out so that it runs without the lock (it may call
// further functions by name).
Function find(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    return it == r.entries.end() ? Function() : it->second.active();
}

void dropIfUnused(Registry& r, std::map<std::string, Entry, std::less<>>::iterator it) {
    if (!it->second.installed && it->second.scoped.empty()) r.entries.erase(it);
}

}  // namespace

Value Value::object(std::any object) {
    Value v;
    if (object.has_value()) v.m_v = std::move(object);
    return v;
}

std::optional<double> Value::number() const {
    if (const auto* d = std::get_if<double>(&m_v)) return *d;
    return std::nullopt;
}

std::optional<std::u16string> Value::text() const {
    if (const auto* u = std::get_if<std::u16string>(&m_v)) return *u;
    if (const auto* s = std::get_if<std::string>(&m_v)) return krdiag::util::readableUString(*s);
    return std::nullopt;
}

void installFunction(const std::string& name, Function f) {
    if (name.empty()) throw std::invalid_argument("installFunction: empty function name");
    if (!f) throw std::invalid_argument("installFunction: empty function for " + name);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries[name].installed = std::move(f);
}

bool uninstallFunction(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    if (it == r.entries.end() || !it->second.installed) return false;
    it->second.installed = Function();
    dropIfUnused(r, it);
    return true;
}

bool isFunctionInstalled(std::string_view name) { return static_cast<bool>(find(name)); }

ScopedFunction::ScopedFunction(std::string name, Function f) : m_name(std::move(name)) {
    if (m_name.empty()) throw std::invalid_argument("ScopedFunction: empty function name");
    if (!f) throw std::invalid_argument("ScopedFunction: empty function for " + m_name);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    m_token = r.nextToken++;
    r.entries[m_name].scoped.emplace_back(m_token, std::move(f));
}

ScopedFunction::~ScopedFunction() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(m_name);
    if (it == r.entries.end()) return;
    std::erase_if(it->second.scoped, [this](const auto& e) { return e.first == m_token; });
    dropIfUnused(r, it);
}

}  // namespace krsv

namespace {

template <class Msg>
void report(krdiag::util::diagnostics* failure, const Msg& msg) {
    if (failure != nullptr) failure->add(ex::Exception<Msg>(msg));
}

}  // namespace

int krsvFEVAL_NoThrow(int nOut, krsv::Value* outs, int nIn, const krsv::Value* ins, const char* name,
                      krdiag::util::diagnostics* failure) noexcept {
    namespace msg = Quillon::services;
    try {
        const std::string fname = name == nullptr ? std::string() : std::string(name);
        if (name == nullptr || nOut < 0 || nIn < 0 || (nOut > 0 && outs == nullptr) || (nIn > 0 && ins == nullptr)) {
            report(failure, msg::InvalidFunctionCall(fname));
            return kKrsvFevalFailure;
        }
        const krsv::Function f = krsv::find(fname);
        if (!f) {
            report(failure, msg::UndefinedFunction(fname));
            return kKrsvFevalFailure;
        }
        std::vector<krsv::Value> results;
        try {
            results = f(std::vector<krsv::Value>(ins, ins + nIn), nOut);
        } catch (const ex::IException& e) {
            if (failure != nullptr) failure->add(e);
            return kKrsvFevalFailure;
        } catch (const std::exception& e) {
            report(failure, msg::FunctionFailed(fname, std::string(e.what())));
            return kKrsvFevalFailure;
        } catch (...) {
            report(failure, msg::FunctionFailed(fname, std::string("unknown exception")));
            return kKrsvFevalFailure;
        }
        if (results.size() < static_cast<std::size_t>(nOut)) {
            report(failure, msg::TooFewOutputs(fname, std::to_string(nOut), std::to_string(results.size())));
            return kKrsvFevalFailure;
        }
        for (int i = 0; i < nOut; ++i) outs[i] = std::move(results[static_cast<std::size_t>(i)]);
        return kKrsvFevalSuccess;
    } catch (...) {
        // Out of memory while reporting: the status still tells the caller.
        return kKrsvFevalFailure;
    }
}
