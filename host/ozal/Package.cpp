/*
 * Registers packages and their classes in the process-wide class table and runs each package's
 * initialisation hook on demand. The table's mutex guards both the table and the packages' own
 * members, while a second lock serialises the hooks. A class is entered twice, by name in the
 * table and in add order in its package, with its flag at the same index.
 */
#include "ozal/Package.hpp"

#include <stdexcept>

#include "ClassTable.hpp"

namespace ozal {

COSPackage::COSPackage(std::string fullName, std::unique_ptr<COSPackageInfo> info)
    : m_fullName(std::move(fullName)), m_info(std::move(info)) {}

COSPackage::~COSPackage() = default;

// Registering a name again raises its count and swaps the descriptor but keeps the package object,
// so pointers to it stay valid. The initialised state is kept too: after a completed run the new
// descriptor's hook is not run.
COSPackage* COSPackage::registerPackage(std::string fullName, std::unique_ptr<COSPackageInfo> info) {
    if (!info) throw std::invalid_argument("addPackage: no descriptor");
    if (fullName.empty()) throw std::invalid_argument("addPackage: no package name");
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    ++t.registrations[fullName];
    auto it = t.packages.find(fullName);
    if (it != t.packages.end()) {
        it->second->m_info = std::move(info);
        return it->second.get();
    }
    auto package = std::make_unique<COSPackage>(fullName, std::move(info));
    return t.packages.emplace(std::move(fullName), std::move(package)).first->second.get();
}

COSPackage* COSPackage::addPackage(std::unique_ptr<COSPackageInfo> info) {
    // The name is read before `info` is moved away. A null descriptor gives an empty name, and
    // registerPackage rejects the descriptor first.
    std::string name = info ? std::string(info->getName()) : std::string();
    return registerPackage(std::move(name), std::move(info));
}

COSPackage* COSPackage::addSubPackage(std::unique_ptr<COSPackageInfo> info) {
    std::string name = info ? m_fullName + "." + info->getName() : std::string();
    return registerPackage(std::move(name), std::move(info));
}

COSPackage* COSPackage::getPackage(ClassName fullName) {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.packages.find(fullName.text());
    return it == t.packages.end() ? nullptr : it->second.get();
}

int COSPackage::registrationCount(std::string_view fullName) {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.registrations.find(fullName);
    return it == t.registrations.end() ? 0 : it->second;
}

// A short name C in package p becomes p.C when the descriptor has no full name. A duplicate throws
// before the descriptor is moved, so the caller still holds it.
void COSPackage::addClass(std::unique_ptr<COSClassInfo>&& info, int flag) {
    if (!info) throw std::invalid_argument("addClass: no descriptor");
    const std::string fullName = info->fullName().empty() ? m_fullName + "." + info->shortName() : info->fullName();
    const ClassName name = ClassName::intern(fullName);
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    if (t.classes.count(name) != 0) throw std::logic_error("addClass: the class " + fullName + " exists already");
    // Every allocation first: the descriptor is taken over only by an add that cannot fail.
    m_classes.reserve(m_classes.size() + 1);
    m_flags.reserve(m_flags.size() + 1);
    const auto slot = t.classes.emplace(name, nullptr).first;
    try {
        m_classes.push_back(std::make_unique<COSClass>(name, std::move(info), this));
    } catch (...) {
        // Without this the empty entry would make a later add of the same name fail as a
        // duplicate.
        t.classes.erase(slot);
        throw;
    }
    slot->second = m_classes.back().get();
    m_flags.push_back(flag);
}

void COSPackage::initialize() {
    detail::ClassTable& t = detail::classTable();
    {
        std::lock_guard lock(t.mutex);
        if (m_initialized) return;
    }
    // The hook runs under the hooks' lock but not the table's: it may take
    // locks of its own, and other threads that need the package wait here.
    std::lock_guard hooks(t.hooks);
    std::shared_ptr<COSPackageInfo> info;
    std::size_t before = 0;
    {
        std::lock_guard lock(t.mutex);
        // Checked again because another thread may have finished the run while this one waited.
        // m_initializing is set only under the hooks' lock, so finding it true means the hook
        // called back in.
        if (m_initialized || m_initializing) return;
        m_initializing = true;
        before = m_classes.size();
        // The shared copy keeps the descriptor alive if the package is registered again during the
        // hook.
        info = m_info;
    }
    try {
        info->initializePackage(this);
    } catch (...) {
        // Uninitialised again: the classes of the failed run go, so a retry adds them anew.
        std::lock_guard lock(t.mutex);
        // Only this run's classes go: with 2 before and 5 now, the last 3 are removed. They are
        // moved to `retired`, not destroyed here, so pointers taken during the hook do not dangle.
        while (m_classes.size() > before) {
            t.classes.erase(m_classes.back()->name());
            t.retired.push_back(std::move(m_classes.back()));
            m_classes.pop_back();
            m_flags.pop_back();
        }
        m_initializing = false;
        throw;
    }
    std::lock_guard lock(t.mutex);
    m_initializing = false;
    m_initialized = true;
}

std::vector<std::string> COSPackage::classNames() {
    initialize();
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    std::vector<std::string> names;
    for (const auto& cls : m_classes) names.push_back(cls->name().text());
    return names;
}

// Unlike classNames, this does not run the hook, so classes it would add are not counted yet.
std::vector<int> COSPackage::classFlags() const {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    return m_flags;
}

}  // namespace ozal
