#include "ozal/Class.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "ClassTable.hpp"
#include "zy/ObjectElement.hpp"

namespace ozal {

namespace detail {

ClassTable& classTable() {
    static ClassTable* table = [] {
        auto* t = new ClassTable();
        registerBuiltins(*t);
        return t;
    }();
    return *table;
}

const COSClassInfo* descriptorOf(ClassName name) {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.classes.find(name);
    return it == t.classes.end() ? nullptr : &it->second->info();
}

bool conforms(ClassName cls, ClassName ancestor) {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.classes.find(cls);
    return it != t.classes.end() && it->second->conformsTo(ancestor);
}

ClassName nameOf(const COSClass& cls) noexcept { return cls.name(); }

const void* classTagOf(const COSClass* cls) {
    if (cls == nullptr) return nullptr;
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    return cls->package() == nullptr || cls->package()->isInitialized() ? cls : nullptr;
}

const COSClass* taggedClass(const zyArray_tag& array) noexcept {
    const zy::ObjectPayload* payload = zy::objectPayload(&array);
    return payload == nullptr ? nullptr : static_cast<const COSClass*>(payload->classTag);
}

// Every member a lookup by name can find, first of its name in lookup order.
struct MemberIndex {
    std::unordered_map<std::string_view, factory::OzalMethod*> methods;
    std::unordered_map<std::string_view, const factory::impl::PropertyImplBase*> properties;
    std::unordered_map<std::string_view, const COSEnumInfo*> literals;
};

}  // namespace detail

COSClass* COSClass::getClass(ClassName name, const void*) {
    if (name.isEmpty()) return nullptr;
    detail::ClassTable& t = detail::classTable();
    COSPackage* owner = nullptr;
    {
        std::lock_guard lock(t.mutex);
        if (const auto known = t.classes.find(name); known != t.classes.end()) {
            COSPackage* package = known->second->package();
            if (package == nullptr || package->isInitialized()) return known->second;
        }
        // The owning package is the longest registered prefix of the name.
        const std::string& text = name.text();
        for (const auto& [packageName, package] : t.packages)
            if (text.size() > packageName.size() + 1 && text.compare(0, packageName.size(), packageName) == 0 &&
                text[packageName.size()] == '.' && (owner == nullptr || packageName.size() > owner->fullName().size()))
                owner = package.get();
    }
    // Packages stay for the process; the initialisation takes the locks it needs.
    if (owner != nullptr) owner->initialize();
    std::lock_guard lock(t.mutex);
    const auto it = t.classes.find(name);
    return it == t.classes.end() ? nullptr : it->second;
}

COSClass::COSClass(ClassName name, std::unique_ptr<COSClassInfo> info, COSPackage* package)
    : m_name(name), m_info(std::move(info)), m_package(package) {}

COSClass::~COSClass() = default;

bool COSClass::isDefined() const {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    return m_defined;
}

void COSClass::define() const {
    if (isDefined()) return;
    // The hook runs under the hooks' lock but not the table's: it may take
    // locks of its own, and other threads that need the class wait here.
    detail::ClassTable& t = detail::classTable();
    std::lock_guard hooks(t.hooks);
    {
        std::lock_guard lock(t.mutex);
        if (m_defined || m_defining) return;
        m_defining = true;
    }
    ClassBuilder builder(*this);
    try {
        m_info->define(builder, detail::defaultClient());
    } catch (...) {
        // Not defined: the next need runs the hook again from the start.
        std::lock_guard lock(t.mutex);
        m_superclasses.clear();
        m_methods.clear();
        m_properties.clear();
        m_literals.clear();
        m_defining = false;
        throw;
    }
    std::lock_guard lock(t.mutex);
    m_defining = false;
    m_defined = true;
}

const std::vector<Superclass>& COSClass::superclasses() const {
    define();
    return m_superclasses;
}
const std::vector<std::unique_ptr<factory::OzalMethod>>& COSClass::methods() const {
    define();
    return m_methods;
}
const std::vector<std::unique_ptr<factory::impl::PropertyImplBase>>& COSClass::properties() const {
    define();
    return m_properties;
}
const std::vector<std::unique_ptr<COSEnumInfo>>& COSClass::literals() const {
    define();
    return m_literals;
}

std::vector<ClassName> COSClass::ancestry() const {
    detail::ClassTable& t = detail::classTable();
    {
        std::lock_guard lock(t.mutex);
        if (m_ancestryComplete) return m_ancestry;
    }
    // Walked without the table's lock: reaching a class may define it or
    // initialise its package.
    std::vector<ClassName> order;
    bool complete = true;
    const std::function<void(ClassName, const COSClass*)> visit = [&](ClassName name, const COSClass* cls) {
        if (std::find(order.begin(), order.end(), name) != order.end()) return;
        order.push_back(name);
        if (cls == nullptr) {
            complete = false;  // a superclass not known yet may be registered later
            return;
        }
        for (const Superclass& s : cls->superclasses()) visit(s.name, getClass(s.name));
        if (!cls->isDefined()) complete = false;
    };
    visit(m_name, this);
    // Kept once every class of the chain is defined: definitions do not change after that.
    std::lock_guard lock(t.mutex);
    if (complete && !m_ancestryComplete) {
        m_ancestry = order;
        m_ancestryComplete = true;
    }
    return order;
}

bool COSClass::conformsTo(ClassName other) const {
    if (other == m_name) return true;
    {
        detail::ClassTable& t = detail::classTable();
        std::lock_guard lock(t.mutex);
        if (m_ancestryComplete) return std::find(m_ancestry.begin(), m_ancestry.end(), other) != m_ancestry.end();
    }
    const std::vector<ClassName> chain = ancestry();
    return std::find(chain.begin(), chain.end(), other) != chain.end();
}

namespace {

// The first member named `name` in the chain's classes (an ancestry), own first.
template <class Member, class List>
Member* findIn(const COSClass& cls, const std::vector<ClassName>& chain, std::string_view name,
               List (COSClass::*members)() const) {
    for (ClassName n : chain) {
        const COSClass* c = n == cls.name() ? &cls : COSClass::getClass(n);
        if (c == nullptr) continue;
        for (const auto& m : (c->*members)())
            if (m->name() == name) return m.get();
    }
    return nullptr;
}

bool isSettled(const COSClass& cls) { return cls.package() == nullptr || cls.package()->isInitialized(); }

template <class Member, class List>
void indexInto(std::unordered_map<std::string_view, Member*>& index, const COSClass& cls,
               List (COSClass::*members)() const) {
    for (const auto& m : (cls.*members)()) index.emplace(m->name(), m.get());
}

}  // namespace

// Built once the whole chain is defined and there for good: from then on
// no lookup can give another answer, so lookups read the index unlocked.
const detail::MemberIndex* COSClass::memberIndex(std::vector<ClassName>& chain) const {
    if (const detail::MemberIndex* index = m_index.load(std::memory_order_acquire)) return index;
    chain = ancestry();
    // Every class of the chain is defined or the index waits: nothing below runs a hook.
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    if (m_indexOwner) return m_indexOwner.get();
    if (!m_ancestryComplete || m_defining) return nullptr;
    std::vector<const COSClass*> classes;
    for (ClassName n : chain) {
        const auto it = t.classes.find(n);
        const COSClass* c = n == m_name ? this : it == t.classes.end() ? nullptr : it->second;
        if (c == nullptr || !c->m_defined || !isSettled(*c)) return nullptr;
        classes.push_back(c);
    }
    auto index = std::make_unique<detail::MemberIndex>();
    for (const COSClass* c : classes) {
        indexInto(index->methods, *c, &COSClass::methods);
        indexInto(index->properties, *c, &COSClass::properties);
        indexInto(index->literals, *c, &COSClass::literals);
    }
    m_indexOwner = std::move(index);
    m_index.store(m_indexOwner.get(), std::memory_order_release);
    return m_indexOwner.get();
}

namespace {

template <class Member>
Member* findIndexed(const std::unordered_map<std::string_view, Member*>& index, std::string_view name) {
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace

factory::OzalMethod* COSClass::findMethod(std::string_view name) const {
    std::vector<ClassName> chain;
    if (const detail::MemberIndex* index = memberIndex(chain)) return findIndexed(index->methods, name);
    return findIn<factory::OzalMethod>(*this, chain, name, &COSClass::methods);
}
const factory::impl::PropertyImplBase* COSClass::findProperty(std::string_view name) const {
    std::vector<ClassName> chain;
    if (const detail::MemberIndex* index = memberIndex(chain)) return findIndexed(index->properties, name);
    return findIn<const factory::impl::PropertyImplBase>(*this, chain, name, &COSClass::properties);
}
const COSEnumInfo* COSClass::findLiteral(std::string_view name) const {
    std::vector<ClassName> chain;
    if (const detail::MemberIndex* index = memberIndex(chain)) return findIndexed(index->literals, name);
    return findIn<const COSEnumInfo>(*this, chain, name, &COSClass::literals);
}

factory::OzalMethod* COSClass::constructor() const {
    for (const auto& m : methods())
        if (m->name() == m_info->shortName()) return m.get();
    return nullptr;
}

COSClass::MemberIterator COSClass::iterator() const {
    MemberIterator it;
    for (const Superclass& s : superclasses()) it.m_names.push_back(s.name.text());
    for (const auto& m : m_methods) it.m_names.push_back(m->name());
    for (const auto& p : m_properties) it.m_names.push_back(p->name());
    for (const auto& l : m_literals) it.m_names.push_back(l->name());
    return it;
}

void ClassBuilder::setSuperclass(ClassName name, int first, int second, int third) {
    if (name.isEmpty()) throw std::invalid_argument("setSuperclass: no class name");
    m_class.m_superclasses.push_back(Superclass{name, first, second, third});
}

void ClassBuilder::addMethod(std::unique_ptr<factory::OzalMethod> method) {
    if (!method) throw std::invalid_argument("addMethod: no method");
    m_class.m_methods.push_back(std::move(method));
}

void ClassBuilder::addProperty(std::unique_ptr<factory::impl::PropertyImplBase> property) {
    if (!property) throw std::invalid_argument("addProperty: no property");
    m_class.m_properties.push_back(std::move(property));
}

void ClassBuilder::addLiteral(std::unique_ptr<COSEnumInfo> literal) {
    if (!literal) throw std::invalid_argument("addLiteral: no literal");
    m_class.m_literals.push_back(std::move(literal));
}

void COSMethodSignature::setOptionalCount(int count) {
    if (count < 0 || static_cast<std::size_t>(count) > m_inputs.size())
        throw std::invalid_argument("setOptionalCount: more optional inputs than inputs");
    m_optional = count;
}

namespace factory::impl {

std::unique_ptr<COSMethodSignature> Invoker::createSignature(std::string argumentNames, std::string result,
                                                             std::vector<std::string> inputs) {
    auto signature = COSMethodSignature::createMethodSignature();
    signature->setArgumentNames(std::move(argumentNames));
    signature->setResult(std::move(result));
    for (std::string& input : inputs) signature->addInput(std::move(input));
    return signature;
}

}  // namespace factory::impl

}  // namespace ozal
