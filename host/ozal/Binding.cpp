#include "ozal/Binding.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "ClassTable.hpp"
#include "ozal/ClassInfo.hpp"

namespace ozal {

Object::Object(ClassName className, std::any native)
    : Object(className, std::move(native), detail::descriptorOf(className)) {}

Object::Object(ClassName className, std::any native, const COSClassInfo* descriptor)
    : m_className(className), m_native(std::move(native)), m_descriptor(descriptor) {}

Object::~Object() {
    unbind();
    if (m_descriptor != nullptr) m_descriptor->releaseInstance(*this);
}

zy::ObjectElementRef Object::duplicateValue() const {
    if (m_identity != nullptr || m_descriptor == nullptr || m_descriptor->isHandle()) return nullptr;
    return std::make_shared<const Object>(m_className, m_native, m_descriptor);
}

const std::any* Object::nativeFor(ClassName cls) const {
    if (cls == m_className || detail::conforms(m_className, cls)) return &m_native;
    return nullptr;
}

bool Object::isBound() const {
    if (!m_table) return false;
    std::lock_guard lock(m_table->mutex);
    const auto it = m_table->entries.find(m_identity);
    return it != m_table->entries.end() && it->second.object == this;
}

void Object::unbind() const noexcept {
    if (!m_table) return;
    std::lock_guard lock(m_table->mutex);
    const auto it = m_table->entries.find(m_identity);
    if (it != m_table->entries.end() && it->second.object == this) m_table->entries.erase(it);
}

BindingRegistry& BindingRegistry::getInstance() {
    // Never destroyed: objects held by other statics may end after it.
    static auto* registry = new BindingRegistry();
    return *registry;
}

BindingRegistry::BindingRegistry() : m_table(std::make_shared<detail::BindingTable>()) {}

namespace {

// The live object of the entry, or null; the caller holds the table's lock.
ObjectRef liveAt(const detail::BindingTable& table, const void* identity) {
    const auto it = table.entries.find(identity);
    return it == table.entries.end() ? ObjectRef() : it->second.live.lock();
}

}  // namespace

ObjectRef BindingRegistry::announce(const void* identity, ClassName className, std::any native, bool& isNew) {
    if (className.isEmpty()) throw std::invalid_argument("announce: no class name");
    if (identity == nullptr) throw std::invalid_argument("announce: no identity");
    isNew = false;
    // Declared before each lock, so a last copy dropped here ends after the lock is released.
    ObjectRef live;
    {
        std::lock_guard lock(m_table->mutex);
        live = liveAt(*m_table, identity);
    }
    if (live) return live;
    auto fresh = std::make_shared<const Object>(className, std::move(native));
    fresh->m_identity = identity;
    fresh->m_table = m_table;
    {
        std::lock_guard lock(m_table->mutex);
        live = liveAt(*m_table, identity);
        if (!live) {
            m_table->entries.insert_or_assign(identity, detail::BindingTable::Entry{fresh.get(), fresh});
            live = std::move(fresh);
            isNew = true;
        }
    }
    return live;
}

void BindingRegistry::bindInstance(const void* identity, ClassName className, const ObjectRef& instance,
                                   std::any native, bool takeOver, const char* caller) {
    if (!instance || identity == nullptr) throw std::invalid_argument(std::string(caller) + ": no object or identity");
    if (instance->nativeFor(className) == nullptr)
        throw std::invalid_argument(std::string(caller) + ": the object is not of class " + className.text());
    ObjectRef previous;
    std::lock_guard lock(m_table->mutex);
    previous = liveAt(*m_table, identity);
    if (previous && !takeOver) throw std::logic_error(std::string(caller) + ": the identity is bound already");
    instance->m_native = std::move(native);
    instance->m_identity = identity;
    instance->m_table = m_table;
    m_table->entries.insert_or_assign(identity, detail::BindingTable::Entry{instance.get(), instance});
}

void BindingRegistry::announceForConstructor(const void* identity, ClassName className, const ObjectRef& object,
                                             std::any native) {
    bindInstance(identity, className, object, std::move(native), false, "announceForConstructor");
}

void BindingRegistry::hijack(const void* identity, ClassName className, const ObjectRef& instance, std::any native) {
    bindInstance(identity, className, instance, std::move(native), true, "hijack");
}

ObjectRef BindingRegistry::announceWithoutStoring(ClassName className, std::any native) {
    if (className.isEmpty()) throw std::invalid_argument("announceWithoutStoring: no class name");
    return std::make_shared<const Object>(className, std::move(native));
}

bool BindingRegistry::remove(const void* identity) {
    ObjectRef live;
    std::lock_guard lock(m_table->mutex);
    const auto it = m_table->entries.find(identity);
    if (it == m_table->entries.end()) return false;
    live = it->second.live.lock();
    m_table->entries.erase(it);
    return true;
}

void BindingRegistry::retract(const void* identity) noexcept {
    ObjectRef live;
    std::lock_guard lock(m_table->mutex);
    const auto it = m_table->entries.find(identity);
    if (it == m_table->entries.end()) return;
    live = it->second.live.lock();
    m_table->entries.erase(it);
}

ObjectRef BindingRegistry::find(const void* identity) const {
    std::lock_guard lock(m_table->mutex);
    return liveAt(*m_table, identity);
}

std::size_t BindingRegistry::size() const {
    std::lock_guard lock(m_table->mutex);
    return m_table->entries.size();
}

ObjectRef BindingRegistry::getBoundObject(const void* identity, ClassName className, std::any native, bool* created) {
    bool isNew = false;
    ObjectRef object = announce(identity, className, std::move(native), isNew);
    if (created != nullptr) *created = isNew;
    return object;
}

ObjectRef BindingRegistry::findBoundObject(const void* identity, ClassName className) const {
    ObjectRef object = find(identity);
    if (object && object->nativeFor(className) == nullptr) return {};
    return object;
}

}  // namespace ozal
