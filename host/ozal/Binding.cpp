#include "ozal/Binding.hpp"

#include <set>
#include <stdexcept>

namespace ozal {

ClassName ClassName::intern(std::string_view qualifiedName) {
    if (qualifiedName.empty()) return ClassName();
    static std::mutex mutex;
    // Node-based: the texts never move, so their addresses serve as identities.
    static std::set<std::string, std::less<>> names;
    std::lock_guard lock(mutex);
    auto it = names.find(qualifiedName);
    if (it == names.end()) it = names.emplace(qualifiedName).first;
    return ClassName(&*it);
}

const std::string& ClassName::text() const noexcept {
    static const std::string kEmpty;
    return m_text == nullptr ? kEmpty : *m_text;
}

BindingRegistry& BindingRegistry::getInstance() {
    static BindingRegistry registry;
    return registry;
}

ObjectRef BindingRegistry::getBoundObject(const void* identity, ClassName className, std::any native, bool* created) {
    if (className.isEmpty()) throw std::invalid_argument("getBoundObject: no class name");
    if (created != nullptr) *created = false;
    std::lock_guard lock(m_mutex);
    prune();
    const Key key{identity, className};
    if (auto it = m_bindings.find(key); it != m_bindings.end())
        if (ObjectRef live = it->second.lock()) return live;
    auto object = std::make_shared<const Object>(className, std::move(native));
    m_bindings[key] = object;
    if (created != nullptr) *created = true;
    return object;
}

ObjectRef BindingRegistry::findBoundObject(const void* identity, ClassName className) const {
    std::lock_guard lock(m_mutex);
    auto it = m_bindings.find(Key{identity, className});
    return it == m_bindings.end() ? ObjectRef() : it->second.lock();
}

std::size_t BindingRegistry::size() const {
    std::lock_guard lock(m_mutex);
    prune();
    return m_bindings.size();
}

void BindingRegistry::prune() const {
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
        if (it->second.expired()) it = m_bindings.erase(it);
        else ++it;
    }
}

}  // namespace ozal
