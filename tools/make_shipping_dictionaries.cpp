// Writes the installation's shipping dictionaries into one folder, each as a
// package file holding only the dictionary part. Run at build time:
//   make_shipping_dictionaries <folder>
// Exits with 1 and a message on stderr when a file cannot be written.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "lifecycle/KrddVelmarkPartHandler.hpp"
#include "lifecycle/RegistryCollaborators.hpp"
#include "qe0/Model.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"

namespace {

namespace vd = velmark::data;

enum class Content {
    // The built-in definitions: the three legacy storage classes of the
    // built-in package (and the default template they are allowable in).
    BuiltinDefinitions,
    // A dictionary without entries.
    Empty,
};

struct ShippingFile {
    const char* fileName;
    Content content;
};

constexpr ShippingFile kFiles[] = {
    {"CorvennaBuiltin.krdd", Content::BuiltinDefinitions},
    {"Corvenna.krdd", Content::Empty},
    {"CorvennaMultiInstance.krdd", Content::Empty},
    {"hwn.krdd", Content::Empty},
};

std::u16string dictionaryText(Content content) {
    qe::zero::Model model = qe::zero::Model::create();
    vd::Container container = vd::Container::create(model);
    container->init();
    if (content == Content::BuiltinDefinitions) {
        const vd::C_Definitions definitions = container->getCDefinitions();
        definitions->init();
        for (vd::AbstractStorageClass entry : definitions->getStorageClasses()) entry->setIsBuiltin(true);
    }
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    return text;
}

void writeShippingFile(const std::filesystem::path& folder, const ShippingFile& file) {
    const std::filesystem::path path = folder / file.fileName;
    // A package written anew: no part of an earlier build survives.
    std::filesystem::remove(path);
    krdd::KrDDPackager::writeString(fl::i18n::to_ustring(path.string()), velmark::data::lifecycle::kDictionaryPartName,
                                    velmark::data::lifecycle::dictionaryRelationshipType(),
                                    velmark::data::lifecycle::dictionaryContentType(), dictionaryText(file.content));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_shipping_dictionaries <folder>\n";
        return 2;
    }
    // The dictionaries being written must not be read while they are made.
    velmark::data::lifecycle::registryCollaborators().loadShippingDictionaries = nullptr;
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        for (const ShippingFile& file : kFiles) writeShippingFile(folder, file);
    } catch (const foundation::core::except::IMsgIDException& e) {
        std::cerr << "make_shipping_dictionaries: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "make_shipping_dictionaries: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
