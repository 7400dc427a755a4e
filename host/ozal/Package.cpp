#include "ozal/Package.hpp"

#include <stdexcept>

#include "ClassTable.hpp"

namespace ozal {

COSPackage::COSPackage(std::string fullName, std::unique_ptr<COSPackageInfo> info)
    : m_fullName(std::move(fullName)), m_info(std::move(info)) {}

COSPackage::~COSPackage() = default;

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

void COSPackage::addClass(std::unique_ptr<COSClassInfo> info, int flag) {
    if (!info) throw std::invalid_argument("addClass: no descriptor");
    const std::string fullName = info->fullName().empty() ? m_fullName + "." + info->shortName() : info->fullName();
    const ClassName name = ClassName::intern(fullName);
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    if (t.classes.count(name) != 0) throw std::logic_error("addClass: the class " + fullName + " exists already");
    auto cls = std::make_unique<COSClass>(name, std::move(info), this);
    t.classes.emplace(name, cls.get());
    m_classes.push_back(std::move(cls));
    m_flags.push_back(flag);
}

void COSPackage::initialize() {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    if (m_initialized || m_initializing) return;
    m_initializing = true;
    const std::size_t before = m_classes.size();
    try {
        m_info->initializePackage(this);
    } catch (...) {
        // Uninitialised again: the classes of the failed run go, so a retry adds them anew.
        while (m_classes.size() > before) {
            t.classes.erase(m_classes.back()->name());
            m_classes.pop_back();
            m_flags.pop_back();
        }
        m_initializing = false;
        throw;
    }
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

std::vector<int> COSPackage::classFlags() const {
    detail::ClassTable& t = detail::classTable();
    std::lock_guard lock(t.mutex);
    return m_flags;
}

}  // namespace ozal
