// The main job of the library, as far as it is built: a dictionary's entry
// names and naming rules are checked by the shared rule library before any
// element changes; refusals are message exceptions that read as sentences.
// An in-memory dictionary is filled with entries that carry their defaults.
#include <iostream>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "kru/CorvennaRelease.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataConfiguration.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/PropertyValidator.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"

namespace {

void tryName(const velmark::data::PropertyValidator& validator, const std::u16string& name) {
    try {
        validator.checkName(name);
        std::cout << "  entry name '" << fl::i18n::to_string(name) << "' is accepted\n";
    } catch (const foundation::core::except::IMsgIDException& e) {
        std::cout << "  entry name '" << fl::i18n::to_string(name) << "' is refused: " << e.what() << "\n";
    }
}

void printEntries(const velmark::data::C_Definitions& definitions) {
    auto line = [](const auto& entry) {
        std::cout << "  " << entry->getMetaClass()->getName8() << " '" << fl::i18n::to_string(entry->getName()) << "'\n";
    };
    for (const auto& t : definitions->getSoftwareComponentTemplates()) {
        line(t);
        std::cout << "    allowable for Inports: " << t->getInports()->getAllowableStorageClasses().size()
                  << " storage classes, " << t->getInports()->getAllowableMemorySections().size()
                  << " memory sections\n";
    }
    for (const auto& e : definitions->getStorageClasses()) line(e);
    for (const auto& e : definitions->getMemorySections()) line(e);
    for (const auto& e : definitions->getFunctionClasses()) line(e);
}

void dictionary() {
    namespace vd = velmark::data;
    const qe::zero::Model model = qe::zero::Model::create();
    const vd::Container container = vd::Container::create(model);
    container->init();
    const vd::C_Definitions definitions = container->getCDefinitions();
    definitions->init();
    definitions->create(u"StorageClass", u"ExportedGlobal");
    definitions->create(u"MemorySection", u"FastRAM");
    definitions->create(u"FunctionClass", u"Step");
    definitions->create(u"Timer", u"Tick");
    std::cout << "A dictionary with its default contents and four new entries:\n";
    printEntries(definitions);
    const auto runtime = container->getRTEDefinition();
    std::cout << "  runtime environment '" << fl::i18n::to_string(runtime->getName()) << "' with "
              << runtime->getTimerServices().size() << " timer services\n";
    try {
        definitions->create(u"StorageClass", u"1bad");
    } catch (const foundation::core::except::IMsgIDException& e) {
        std::cout << "Storage class '1bad' is refused: " << e.what() << "\n  still "
                  << definitions->getStorageClasses().size() << " storage classes and "
                  << definitions->getSoftwareComponentTemplates().size() << " template\n";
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
    dictionary();
    return 0;
}
