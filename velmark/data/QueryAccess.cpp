#include "velmark/data/QueryAccess.hpp"

namespace velmark::data {

QueryAccess& queryAccess() {
    static QueryAccess access;
    return access;
}

}  // namespace velmark::data
