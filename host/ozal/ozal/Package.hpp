#pragma once
// Packages of the class system. A module registers a package descriptor;
// the class system asks it to add its classes (initializePackage) on the
// first class lookup in the package. An initialisation that throws leaves
// the package uninitialised, so a later lookup runs it again.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ozal/ClassInfo.hpp"
#include "ozal/Names.hpp"

namespace ozal {

class COSPackage;

class COSPackageInfo {
public:
    COSPackageInfo() = default;
    COSPackageInfo(const COSPackageInfo&) = delete;
    COSPackageInfo& operator=(const COSPackageInfo&) = delete;
    virtual ~COSPackageInfo() = default;

    // The package's own name, without its parent's.
    virtual const char* getName() const = 0;
    // Adds the package's classes; the class system calls it once, on first need.
    virtual void initializePackage(COSPackage*) {}
    virtual bool isDestructible() const { return true; }
    virtual bool isLocked() const { return true; }
};

class COSPackage {
public:
    // Registers a top-level package and takes the descriptor over. A second
    // registration of a name replaces the descriptor and keeps the package's
    // classes and state; registrationCount tells them apart.
    static COSPackage* addPackage(std::unique_ptr<COSPackageInfo> info);
    // The package of that full name; null when none is registered.
    static COSPackage* getPackage(ClassName fullName);
    // How often a package of that full name was registered.
    static int registrationCount(std::string_view fullName);

    // Registers a package inside this one, as addPackage does.
    COSPackage* addSubPackage(std::unique_ptr<COSPackageInfo> info);
    // Adds a class and takes the descriptor over; `flag` is recorded as
    // given. A class name registered already throws std::logic_error; a
    // refused add leaves the descriptor with the caller.
    void addClass(std::unique_ptr<COSClassInfo>&& info, int flag);

    const std::string& fullName() const noexcept { return m_fullName; }
    COSPackageInfo& info() const noexcept { return *m_info; }
    bool isInitialized() const noexcept { return m_initialized; }
    // Runs initializePackage unless it has run (or is running).
    void initialize();
    // The full names of the package's classes in add order, after initialisation.
    std::vector<std::string> classNames();
    // The flag each class was added with, in the same order.
    std::vector<int> classFlags() const;

    COSPackage(std::string fullName, std::unique_ptr<COSPackageInfo> info);
    COSPackage(const COSPackage&) = delete;
    COSPackage& operator=(const COSPackage&) = delete;
    ~COSPackage();

private:
    friend class COSClass;
    static COSPackage* registerPackage(std::string fullName, std::unique_ptr<COSPackageInfo> info);

    std::string m_fullName;
    // Shared with a running initialisation, which a new registration must not end.
    std::shared_ptr<COSPackageInfo> m_info;
    std::vector<std::unique_ptr<COSClass>> m_classes;
    std::vector<int> m_flags;
    bool m_initialized = false;
    bool m_initializing = false;
    int m_registrations = 0;
};

}  // namespace ozal
