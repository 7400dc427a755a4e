// The main job of the library, as far as it is built: a dictionary's entry
// names and naming rules are checked by the shared rule library before any
// element changes; refusals are message exceptions that read as sentences.
#include <iostream>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "kru/CorvennaRelease.hpp"
#include "velmark/data/PropertyValidator.hpp"

namespace {

void tryName(const velmark::data::PropertyValidator& validator, const std::u16string& name) {
    try {
        validator.checkName(name);
        std::cout << "  entry name '" << fl::i18n::to_string(name) << "' is accepted\n";
    } catch (const foundation::core::except::IMsgIDException& e) {
        std::cout << "  entry name '" << fl::i18n::to_string(name) << "' is refused: " << e.what() << "\n";
    }
}

}  // namespace

int main() {
    std::cout << "Running release: " << fl::i18n::to_string(kru::CorvennaRelease::getCurrent().toString()) << "\n";

    velmark::data::PropertyValidator validator;
    std::cout << "Entry names:\n";
    for (const std::u16string& name : {std::u16string(u"ExportedGlobal"), std::u16string(u"Auto"),
                                       std::u16string(u"2fast"), std::u16string(65, u'x')}) {
        tryName(validator, name);
    }

    std::cout << "Naming rules of a getter (tokens $N and $M allowed):\n";
    for (const std::u16string& rule : {std::u16string(u"get_$N$M"), std::u16string(u"get_$N$N"),
                                       std::u16string(u"get_$X")}) {
        try {
            validator.checkTokens(rule, {"$M", "$N"}, u"GetFunctionName");
            std::cout << "  '" << fl::i18n::to_string(rule) << "' is accepted\n";
        } catch (const foundation::core::except::IMsgIDException& e) {
            std::cout << "  '" << fl::i18n::to_string(rule) << "' is refused: " << e.what() << "\n";
        }
    }
    return 0;
}
