/*
 * Keeps the table that maps release labels to data model versions. The first getInstance() call
 * builds it in two steps whose order matters: the built-in versions are entered first, then the
 * releases after them, up to the running one, are filled in from the last version found. Lookups
 * that find nothing answer with an empty string.
 */
#include "velmark/data/VelmarkVersions.hpp"

#include "kru/CorvennaRelease.hpp"

namespace velmark::data {

std::once_flag VelmarkVersions::initialized;
VelmarkVersions* VelmarkVersions::theInstance = nullptr;

namespace {

// Oldest first: getCurrentVersion() answers with the last row, here R2021b, so a newer version
// belongs at the end.
constexpr const char16_t* kBuiltinVersions[] = {
    u"R2018a", u"R2018b", u"R2019a", u"R2019b", u"R2020a", u"R2020b", u"R2021a", u"R2021b",
};

}  // namespace

VelmarkVersions* VelmarkVersions::getInstance() {
    std::call_once(initialized, &VelmarkVersions::init);
    return theInstance;
}

void VelmarkVersions::init() {
    static VelmarkVersions table = [] {
        VelmarkVersions t;
        t.addVelmarkVersions();
        t.resolveMissingReleases();
        return t;
    }();
    theInstance = &table;
}

void VelmarkVersions::addVelmarkVersions() {
    for (const char16_t* version : kBuiltinVersions) {
        m_releases[version] = version;
        m_rows.emplace_back(version);
    }
}

// Walks release by release from R2018a to the running one and gives each label without a row the
// version of the nearest earlier one. With R2022b running, R2022a and R2022b both get R2021b. Only
// m_releases grows; m_rows, and with it the current version, stays as it was.
void VelmarkVersions::resolveMissingReleases() {
    kru::CorvennaRelease release(2018, kru::ReleaseLetter::a);
    std::u16string remembered;
    for (;;) {
        const kru::CorvennaRelease running = kru::CorvennaRelease::getCurrent();
        // An invalid release on either side ends the walk, leaving the rows entered so far.
        if (!release.isValid() || !running.isValid()) break;
        if (!(release < running) && !(release == running)) break;
        const std::u16string label = release.toString();
        const auto row = m_releases.find(label);
        if (row != m_releases.end()) {
            remembered = row->second;
        } else if (!remembered.empty()) {
            m_releases.emplace(label, remembered);
        }
        release++;
    }
}

std::u16string VelmarkVersions::getMetaModelVersion(const std::u16string& releaseLabel) const {
    const auto row = m_releases.find(releaseLabel);
    return row == m_releases.end() ? std::u16string() : row->second;
}

// After the fill several labels can carry one version; the first in the map's iteration order is
// the answer.
std::u16string VelmarkVersions::getTargetReleaseVersion(const std::u16string& version) const {
    for (const auto& [label, written] : m_releases) {
        if (written == version) return label;
    }
    return {};
}

std::u16string VelmarkVersions::getCurrentVersion() const {
    return m_rows.empty() ? std::u16string() : m_rows.back().getVersion();
}

std::vector<DataModelVersionSpecification> VelmarkVersions::getVelmarkVersionSpecifications() const { return m_rows; }

}  // namespace velmark::data
