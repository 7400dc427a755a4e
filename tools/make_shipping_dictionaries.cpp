// Writes the installation's shipping dictionaries into one folder, each as a
// package file holding only the dictionary part. Run at build time:
//   make_shipping_dictionaries <folder>
// Exits with 1 and a message on stderr when a file cannot be written.
//
// The same source gives the same bytes at every run: each element's identity
// is a name-based UUID of the dictionary's name and the element's place in it
// (user dictionaries refer to shipping entries by identity, across builds),
// and the package's entries carry a fixed time stamp, SOURCE_DATE_EPOCH where
// it is set.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <pugixml.hpp>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "velmark/data/DictionaryPart.hpp"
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
    const char* dictionaryName;
    Content content;
};

constexpr ShippingFile kFiles[] = {
    {"CorvennaBuiltin.krdd", "CorvennaBuiltin", Content::BuiltinDefinitions},
    {"Corvenna.krdd", "Corvenna", Content::Empty},
    {"CorvennaMultiInstance.krdd", "CorvennaMultiInstance", Content::Empty},
    {"hwn.krdd", "hwn", Content::Empty},
};

// The namespace of the identities of shipping entries; never changed, or every
// user dictionary's references to shipping entries are lost.
constexpr char kIdentityNamespace[] = "6f1c2b8e-3d4a-5e79-8a0b-c4d2e6f81a35";

// The time stamp of the package entries when SOURCE_DATE_EPOCH is not set
// (2020-01-01 00:00:00 UTC).
constexpr char kFixedTimeStamp[] = "1577836800";

using IdentityMap = std::map<std::string, std::string>;

// Gives the element of node and those inside it their name-based identities:
// the path of role (the element's tag), class and name from the root, with a
// count for siblings that the path alone does not tell apart.
void deriveIdentities(const pugi::xml_node& node, const std::string& path,
                      const boost::uuids::name_generator_sha1& make, IdentityMap& identities) {
    if (const pugi::xml_attribute id = node.attribute("qe:id")) identities[id.value()] = to_string(make(path));
    std::map<std::string, int> seen;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element || !child.attribute("qe:id")) continue;
        std::string step = std::string(child.name()) + ":" + child.attribute("qe:class").value();
        if (const pugi::xml_attribute name = child.attribute("Name")) step += "[" + std::string(name.value()) + "]";
        if (const int n = seen[step]++; n > 0) step += "#" + std::to_string(n);
        deriveIdentities(child, path + "/" + step, make, identities);
    }
}

// The dictionary's text with every identity (qe:id, qe:ref and qe:proxy values)
// replaced by its name-based one.
std::u16string withDerivedIdentities(const std::u16string& text, const std::string& dictionaryName) {
    const std::string utf8 = fl::i18n::to_string(text);
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8))
        throw std::runtime_error("the dictionary text cannot be read back");
    const boost::uuids::name_generator_sha1 make(boost::uuids::string_generator()(kIdentityNamespace));
    const boost::uuids::name_generator_sha1 inDictionary(make(dictionaryName));
    IdentityMap identities;
    const pugi::xml_node root = doc.document_element();
    deriveIdentities(root, root.name(), inDictionary, identities);

    std::u16string out;
    out.reserve(text.size());
    constexpr std::size_t kLength = 36;
    std::size_t done = 0;
    for (std::size_t quote = text.find(u'"'); quote != std::u16string::npos; quote = text.find(u'"', quote + 1)) {
        if (quote + kLength + 1 >= text.size() || text[quote + kLength + 1] != u'"') continue;
        const auto found = identities.find(fl::i18n::to_string(text.substr(quote + 1, kLength)));
        if (found == identities.end()) continue;
        out.append(text, done, quote + 1 - done);
        out += fl::i18n::to_ustring(found->second);
        done = quote + 1 + kLength;
        quote = done;
    }
    out.append(text, done, std::u16string::npos);
    return out;
}

std::u16string dictionaryText(Content content, const std::string& dictionaryName) {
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
    return withDerivedIdentities(text, dictionaryName);
}

void writeShippingFile(const std::filesystem::path& folder, const ShippingFile& file) {
    const std::filesystem::path path = folder / file.fileName;
    // A package written anew: no part of an earlier build survives.
    std::filesystem::remove(path);
    krdd::KrDDPackager::writeString(fl::i18n::to_ustring(path.string()), velmark::data::kDictionaryPartName,
                                    velmark::data::kDictionaryPartRelationshipType,
                                    velmark::data::kDictionaryPartContentType,
                                    dictionaryText(file.content, file.dictionaryName));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_shipping_dictionaries <folder>\n";
        return 2;
    }
    // The dictionaries being written must not be read while they are made.
    velmark::data::lifecycle::registryCollaborators().loadShippingDictionaries = nullptr;
    // The package writer stamps entries with SOURCE_DATE_EPOCH; one set by the build wins.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch == nullptr || *epoch == '\0')
        ::setenv("SOURCE_DATE_EPOCH", kFixedTimeStamp, 1);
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
