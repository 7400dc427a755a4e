#pragma once
// Message classes, one per key of the host's catalogs, and the catalog of
// their sentences. The catalog files under fl/catalog/ are the only list:
// each line FL_MESSAGE(Key, "sentence with {1}, {2} ...") declares the class
// <catalog namespace>::Key and its text.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fl/except.hpp"

namespace fl::messages {

// The sentence of a message identifier, with placeholders {1}, {2}, ...
std::optional<std::u16string> lookupText(std::string_view catalog, std::string_view key);
// Every identifier the catalog holds (for checks that each one reads as a sentence).
std::vector<foundation::core::except::MessageId> allMessageIds();
// Puts the arguments into the placeholders; UTF-8 arguments are converted.
std::u16string format(const std::u16string& pattern,
                      const std::vector<foundation::core::except::MessageArgument>& args);

}  // namespace fl::messages

#define FL_DECLARE_CATALOG_MESSAGE(CatalogText, Key)                                                             \
    struct Key : ::foundation::core::except::Message {                                                           \
        static constexpr const char* kCatalog = CatalogText;                                                     \
        static constexpr const char* kKey = #Key;                                                                \
        template <class... A>                                                                                    \
        requires(std::constructible_from<::foundation::core::except::MessageArgument, A&&> &&                    \
                 ...) explicit Key(A&&... a)                                                                     \
            : Message({kCatalog, kKey}, {::foundation::core::except::MessageArgument(std::forward<A>(a))...}) {} \
    };

namespace CorvennaCoderApp::data {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("CorvennaCoderApp:data", Key)
#include "fl/catalog/CorvennaCoderApp_data.def"
#undef FL_MESSAGE
}  // namespace CorvennaCoderApp::data

namespace CorvennaCoderApp::core {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("CorvennaCoderApp:core", Key)
#include "fl/catalog/CorvennaCoderApp_core.def"
#undef FL_MESSAGE
}  // namespace CorvennaCoderApp::core

namespace qe0::messages {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("qe0:messages", Key)
#include "fl/catalog/qe0_messages.def"
#undef FL_MESSAGE
}  // namespace qe0::messages

namespace Quillon::class_ {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("Quillon:class", Key)
#include "fl/catalog/Quillon_class.def"
#undef FL_MESSAGE
}  // namespace Quillon::class_

namespace Quillon::services {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("Quillon:services", Key)
#include "fl/catalog/Quillon_services.def"
#undef FL_MESSAGE
}  // namespace Quillon::services

namespace krdd::messages {
#define FL_MESSAGE(Key, Text) FL_DECLARE_CATALOG_MESSAGE("krdd:messages", Key)
#include "fl/catalog/krdd_messages.def"
#undef FL_MESSAGE
}  // namespace krdd::messages
