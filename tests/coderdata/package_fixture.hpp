#pragma once
// Dictionaries in package files: written from an in-memory dictionary into a
// private folder, opened through the registry, saved and read back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "coderdata_fixture.hpp"
#include "fl/i18n.hpp"
#include "krdd/KrDDPackager.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "velmark/data/DictionaryPart.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "velmark/data/api.hpp"

namespace coderdata_test {

namespace fs = std::filesystem;

inline void closePackage(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
    EXPECT_FALSE(diag.hasAny());
}

// What the registry runs on a dictionary it opens.
inline void recompute(const vd::Container& container) {
    {
        qe::zero::Transaction t = container->getModel()->beginTransaction(true);
        vd::api::initializeTransients(container);
        t.commit();
    }
    vd::api::updateCalculatedCoderData(container);
}

// A package file in a private folder whose dictionary part holds `d`.
class SavedDictionary {
public:
    explicit SavedDictionary(const Dictionary& d) : SavedDictionary() { write(d); }
    // A package whose only part holds no dictionary yet, so that references
    // between packages can be added before their parts are written.
    SavedDictionary() {
        static std::atomic<int> counter{0};
        m_folder = fs::temp_directory_path() /
                   ("coderdata-package-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_folder);
        spec = fl::i18n::to_ustring((m_folder / "dictionary.krdd").string());
        krdd::KrDDPackager::writeString(spec, vd::kDictionaryPartName, u"urn:coderdata-test:other", u"application/xml",
                                        u"");
    }
    // The part rewritten to hold `d`; the package's references stay.
    void write(const Dictionary& d) const {
        std::u16string xml;
        vd::XMLSerializationHelper::serializeContainerAsUTF16String(d.container, xml);
        krdd::KrDDPackager::writeString(spec, vd::kDictionaryPartName, velmark::data::kDictionaryPartRelationshipType,
                                        velmark::data::kDictionaryPartContentType, xml);
    }
    ~SavedDictionary() {
        vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
        if (registry.hasModelInstance(spec)) registry.deleteModelInstance(spec);
        closePackage(spec);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    SavedDictionary(const SavedDictionary&) = delete;
    SavedDictionary& operator=(const SavedDictionary&) = delete;

    // Saved, closed and read from the file again.
    vd::Container reopened() const {
        vd::api::saveDictionaryToDisk(spec);
        closePackage(spec);
        EXPECT_FALSE(vd::ModelRegistry::getInstance()->hasModelInstance(spec));
        return vd::api::getDictionary(spec);
    }

    std::u16string spec;

private:
    fs::path m_folder;
};

}  // namespace coderdata_test
