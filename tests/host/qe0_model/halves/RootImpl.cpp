// The hand-written half of Root: its derived Summary.

#include "qe0test/model/Root.hpp"

namespace qe0test::model {

// The name, "#", and one "i" per contained item.
std::u16string Root::Impl::getSummary() const { return getName() + u"#" + std::u16string(getItems().size(), u'i'); }

}  // namespace qe0test::model
