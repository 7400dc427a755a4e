#include "velmark/export.hpp"

namespace velmark {
VELMARK_API const char* libraryVersion() { return "0.1.0"; }
}  // namespace velmark
