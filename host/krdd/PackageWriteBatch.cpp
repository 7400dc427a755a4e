#include "krdd/PackageWriteBatch.hpp"

#include <utility>
#include <vector>

#include "PackageStore.hpp"
#include "krdd/AtomicFile.hpp"
#include "krdd/FileSpec.hpp"

namespace krdd {
namespace {

struct BatchState {
    std::vector<std::pair<std::u16string, OpcPackage>> staged;
};

thread_local BatchState* t_batch = nullptr;

OpcPackage* stagedPackage(const std::u16string& spec) {
    if (t_batch == nullptr) return nullptr;
    for (auto& [name, package] : t_batch->staged) {
        if (name == spec) return &package;
    }
    return nullptr;
}

}  // namespace

PackageWriteBatch::PackageWriteBatch() : m_outermost(t_batch == nullptr) {
    if (m_outermost) t_batch = new BatchState;
}

PackageWriteBatch::~PackageWriteBatch() {
    if (m_outermost && !m_done) {
        delete t_batch;
        t_batch = nullptr;
    }
}

void PackageWriteBatch::commit() {
    if (!m_outermost || m_done) return;
    m_done = true;
    BatchState* state = t_batch;
    t_batch = nullptr;
    struct Release {
        BatchState* state;
        ~Release() { delete state; }
    } release{state};
    for (auto& [spec, package] : state->staged) {
        writeFileAtomically(toFileSystemPath(spec), package.toBytes(), spec);
    }
}

namespace detail {

bool isStaged(const std::u16string& spec) { return stagedPackage(spec) != nullptr; }

void inspectPackage(const std::u16string& spec, const std::function<void(const OpcPackage&)>& fn) {
    if (const OpcPackage* staged = stagedPackage(spec)) {
        fn(*staged);
        return;
    }
    const OpcPackage package = OpcPackage::readFile(spec);
    fn(package);
}

void modifyPackage(const std::u16string& spec, const std::function<void(OpcPackage&)>& fn) {
    if (t_batch != nullptr) {
        OpcPackage* staged = stagedPackage(spec);
        if (staged == nullptr) {
            t_batch->staged.emplace_back(spec, OpcPackage::readFile(spec));
            staged = &t_batch->staged.back().second;
        }
        fn(*staged);
        return;
    }
    OpcPackage package = OpcPackage::readFile(spec);
    fn(package);
    writeFileAtomically(toFileSystemPath(spec), package.toBytes(), spec);
}

}  // namespace detail
}  // namespace krdd
