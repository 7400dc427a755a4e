// The main job of the library, step by step as far as it is built: for now,
// the foundation's message exceptions as a dictionary rule would raise them.
#include <iostream>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"

int main() {
    namespace ex = foundation::core::except;
    try {
        ex::throwMessage(CorvennaCoderApp::data::LengthExceedsMaximumLength(u"Name", u"64"));
    } catch (const ex::IMsgIDException& e) {
        std::cout << "A rule refused a value: " << e.getMessageId().toString() << "\n  " << e.what() << "\n";
    }
    return 0;
}
