#pragma once
// What the generated element classes and their hand-written halves share: the
// schema object, the refusal of calls whose collaborator is missing, and the
// framework's support of generated classes (qe0/GeneratedSupport.hpp).

#include <stdexcept>

#include "qe0/GeneratedSupport.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"

namespace velmark::data {

// A call whose collaborator is not installed (no package part handler): it
// refuses instead of answering with a made-up value.
class NotAvailableYet : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws NotAvailableYet naming what is missing ("the package part handler").
[[noreturn]] void notAvailableYet(const char* member);

namespace detail {

inline const MetaPackageVelmark_data& schema() { return MetaPackageVelmark_data::getInstance(); }

using namespace qe::zero::generated;

}  // namespace detail
}  // namespace velmark::data
