#include "ozal/Names.hpp"

#include <mutex>
#include <set>

namespace ozal {

ClassName ClassName::intern(std::string_view qualifiedName) {
    if (qualifiedName.empty()) return ClassName();
    static std::mutex mutex;
    // Node-based and never destroyed: the texts never move, so their
    // addresses serve as identities, also for objects that outlive statics.
    static auto* names = new std::set<std::string, std::less<>>();
    std::lock_guard lock(mutex);
    auto it = names->find(qualifiedName);
    if (it == names->end()) it = names->emplace(qualifiedName).first;
    return ClassName(&*it);
}

const std::string& ClassName::text() const noexcept {
    static const std::string kEmpty;
    return m_text == nullptr ? kEmpty : *m_text;
}

}  // namespace ozal
