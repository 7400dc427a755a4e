// The hand-written half of Root: its derived Summary and the key of its Labels.

#include "qe0test/core/Root.hpp"

namespace qe0test::core {

// The name, "#", and one "i" per contained item.
std::u16string Root::Impl::getSummary() const { return getName() + u"#" + std::u16string(getItems().size(), u'i'); }

// A label is filed under its first letter; an empty one under "".
std::string Root::Impl::labelKey(const std::u16string& value) {
    return value.empty() ? std::string() : std::string(1, static_cast<char>(value[0]));
}

}  // namespace qe0test::core
