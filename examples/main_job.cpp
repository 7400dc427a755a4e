// The main job of the library, as far as it is built: a dictionary's entry
// names and naming rules are checked by the shared rule library before any
// element changes; refusals are message exceptions that read as sentences.
// A dictionary is filled with entries that carry their defaults, saved into
// a ".krdd" package file, closed, and opened again through the api.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDCustomPart.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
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
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/api.hpp"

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
        std::cout << "  " << entry->getMetaClass()->getName8() << " '" << fl::i18n::to_string(entry->getName())
                  << "'\n";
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

// Writes the dictionary of the package file into a new package for an older
// release, then opens that package: its text is upgraded on load.
void exportForOlderRelease(const std::u16string& spec, const std::u16string& release) {
    namespace vd = velmark::data;
    const std::filesystem::path source = fl::i18n::to_string(spec);
    const std::u16string target = fl::i18n::to_ustring(
        (source.parent_path() / (source.stem().string() + "_" + fl::i18n::to_string(release) + ".krdd")).string());
    std::filesystem::remove(fl::i18n::to_string(target));
    krdiag::util::diagnostics diag;
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    const auto part = connection.getCustomPart(u"/coderData/velmark.xml", diag);
    if (!part) {
        std::cout << "No dictionary part to export\n";
        return;
    }
    part->doExport(target, release);
    std::u16string text;
    krdd::KrDDPackager::readString(target, u"/coderData/velmark.xml",
                                   u"http://schemas.velmark.invalid/corvennaModel/2017/relationships/velmark",
                                   u"application/vnd.zorvane.corvenna.qe0+xml", text);
    const std::u16string version = vd::api::getMetaModelVersion(release);
    std::cout << "Exported for " << fl::i18n::to_string(release) << " into " << fl::i18n::to_string(target)
              << ": the part names data-model version " << fl::i18n::to_string(version) << ": "
              << (text.find(u"/" + version + u"\"") != std::u16string::npos ? "yes" : "no") << "\n";
    const vd::Container exported = vd::api::getDictionary(target);
    std::cout << "Opened the exported package (upgraded on load):\n";
    printEntries(exported->getCDefinitions());
}

// Fills the dictionary registered for the package file, saves it, closes the
// package, and opens it again: the entries are back.
void dictionary(const std::u16string& spec) {
    namespace vd = velmark::data;
    krdiag::util::diagnostics diag;
    // A new package file: the dictionary part is written empty.
    krdd::KrDDPackager::writeString(spec, u"/coderData/velmark.xml",
                                    u"http://schemas.velmark.invalid/corvennaModel/2017/relationships/velmark",
                                    u"application/vnd.zorvane.corvenna.qe0+xml", u"");
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    const vd::Container container = vd::ModelRegistry::getInstance()->getContainer(connection);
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

    vd::api::saveDictionaryToDisk(spec);
    krdd::theKRDDMgr()->closeDD(spec, diag);
    std::cout << "Saved into " << fl::i18n::to_string(spec) << " and closed; registered now: "
              << (vd::ModelRegistry::getInstance()->hasModelInstance(spec) ? "yes" : "no") << "\n";

    const vd::Container reopened = vd::api::getDictionary(spec);
    std::cout << "Opened again:\n";
    printEntries(reopened->getCDefinitions());

    exportForOlderRelease(spec, u"R2019a");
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
    for (const std::u16string& rule :
         {std::u16string(u"get_$N$M"), std::u16string(u"get_$N$N"), std::u16string(u"get_$X")}) {
        try {
            validator.checkTokens(rule, {"$M", "$N"}, u"GetFunctionName");
            std::cout << "  '" << fl::i18n::to_string(rule) << "' is accepted\n";
        } catch (const foundation::core::except::IMsgIDException& e) {
            std::cout << "  '" << fl::i18n::to_string(rule) << "' is refused: " << e.what() << "\n";
        }
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmark_example";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "example.krdd";
    std::filesystem::remove(file);
    try {
        dictionary(fl::i18n::to_ustring(file.string()));
    } catch (const std::exception& e) {
        std::cout << "The example failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
