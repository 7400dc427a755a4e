// The main job of the library, end to end, as a program of one's own does it:
//   1. create (or open) a dictionary in a ".krdd" package file;
//   2. edit it: create entries, narrow them to their classes, set properties;
//   3. ask it what the code generator asks, by kind and name;
//   4. save it, close it;
//   5. open it again and find the edits;
//   6. export it for an older release, and open what was exported.
// Every refusal is a message exception whose what() reads as a sentence.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include <boost/any.hpp>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDCustomPart.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/api.hpp"

namespace {

namespace vd = velmark::data;
using fl::i18n::to_string;
using fl::i18n::to_ustring;

// 1. A package file with an empty dictionary part opens as an empty
// dictionary, which init() gives its default contents (a template, a runtime
// environment); an existing one opens as it was saved.
vd::Container createOrOpen(const std::u16string& spec) {
    const bool isNew = !std::filesystem::exists(to_string(spec));
    if (isNew) {
        krdd::KrDDPackager::writeString(spec, vd::kDictionaryPartName, vd::kDictionaryPartRelationshipType,
                                        vd::kDictionaryPartContentType, u"");
    }
    const vd::Container container = vd::api::getDictionary(spec);
    if (isNew) {
        container->init();
        container->getCDefinitions()->init();
    }
    std::cout << "1. Opened " << to_string(spec) << ": " << container->getCDefinitions()->getStorageClasses().size()
              << " storage classes, " << container->getCDefinitions()->getSoftwareComponentTemplates().size()
              << " template\n";
    return container;
}

// 2. create() takes the class name and the entry name and gives the entry as
// its common base; handle_cast narrows it (an empty handle for another class).
// Each setter is one transaction: a refused value leaves the entry unchanged.
void edit(const vd::Container& container) {
    const vd::C_Definitions definitions = container->getCDefinitions();
    const auto section = qe::zero::handle_cast<vd::MemorySection>(definitions->create(u"MemorySection", u"FastRAM"));
    section->setPreStatement(u"#pragma section fast");

    const auto storage = qe::zero::handle_cast<vd::StorageClass>(definitions->create(u"StorageClass", u"Exported"));
    storage->setDataScope(vd::ScopeEnum::Exported);
    storage->setHeaderFile(u"exported_$N.h");
    storage->setDefinitionFile(u"exported.c");
    storage->setMemorySection(section);
    std::cout << "2. Created memory section 'FastRAM' and storage class 'Exported' (header '"
              << to_string(storage->getHeaderFile()) << "', memory section '"
              << to_string(storage->getMemorySection()->getName()) << "')\n";

    try {
        storage->setHeaderFile(u"exported_$N.txt");
    } catch (const foundation::core::except::IMsgIDException& e) {
        std::cout << "   A header file 'exported_$N.txt' is refused: " << e.what() << "\n"
                  << "   the header file is still '" << to_string(storage->getHeaderFile()) << "'\n";
    }
}

// 3. The code generator never sees the element classes: it names a kind by
// its list ("StorageClasses") and reads properties by name.
void query(const vd::Container& container) {
    krdiag::util::diagnostics diag;
    velmark::DataModelConnection connection = container;
    velmark::CoderDataReference found;
    velmark::CoderDataClient::getInstance()->getCoderDataReference(connection, "StorageClasses", "Exported", found,
                                                                   diag);
    const auto header = boost::any_cast<std::u16string>(found.getProperty("HeaderFile", diag));
    std::cout << "3. The code generator finds storage class 'Exported': header file '" << to_string(header)
              << "', data scope " << found.getStringProperty("DataScope", diag) << ", memory section '"
              << found.getStringProperty("MemorySection", diag) << "'\n";
}

// 6. The dictionary part of an open package exports itself for an older
// release into another package file; a newer library upgrades that text when
// it opens it.
std::u16string exportForOlderRelease(const std::u16string& spec, const std::u16string& release) {
    const std::filesystem::path source = to_string(spec);
    const std::u16string target =
        to_ustring((source.parent_path() / (source.stem().string() + "_" + to_string(release) + ".krdd")).string());
    std::filesystem::remove(to_string(target));
    krdiag::util::diagnostics diag;
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(spec, 0, diag);
    // The part is there while the dictionary is open.
    const auto part = connection.getCustomPart(vd::kDictionaryPartName, diag);
    if (!part) throw std::runtime_error("the package holds no open dictionary to export");
    part->doExport(target, release);
    std::cout << "6. Exported for " << to_string(release) << " (data-model version "
              << to_string(vd::api::getMetaModelVersion(release)) << ") into " << to_string(target) << "\n";
    return target;
}

void showEdits(const std::u16string& file, const char* what) {
    const vd::C_Definitions definitions = vd::api::getDictionary(file)->getCDefinitions();
    const auto storage = qe::zero::handle_cast<vd::StorageClass>(definitions->findEntry(u"StorageClass", u"Exported"));
    std::cout << what << " (" << to_string(file) << "): storage class 'Exported' "
              << (storage ? "with header file '" + to_string(storage->getHeaderFile()) + "'" : "is missing") << "\n";
}

void mainJob(const std::u16string& spec) {
    const vd::Container container = createOrOpen(spec);
    edit(container);
    query(container);

    // 4. Saving writes the dictionary part into the package file; closing the
    // package drops the dictionary from memory.
    vd::api::saveDictionaryToDisk(spec);
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
    std::cout << "4. Saved and closed; still open: "
              << (vd::ModelRegistry::getInstance()->hasModelInstance(spec) ? "yes" : "no") << "\n";

    // 5. and 6. Both files open with the edits in them.
    showEdits(spec, "5. Opened it again");
    showEdits(exportForOlderRelease(spec, u"R2019a"), "   Opened the exported file");
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmark_example";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "example.krdd";
    std::filesystem::remove(file);
    try {
        mainJob(to_ustring(file.string()));
    } catch (const std::exception& e) {
        std::cout << "The example failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
