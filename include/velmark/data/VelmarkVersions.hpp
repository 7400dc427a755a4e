#pragma once
// The data-model versions this library knows and the version that each host
// release writes. Versions are texts compared exactly, never parsed; each
// built-in version is named after the release that introduced it.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "velmark/export.hpp"

namespace velmark::data {

// One known data-model version.
class VELMARK_API DataModelVersionSpecification {
public:
    explicit DataModelVersionSpecification(std::u16string version) : m_version(std::move(version)) {}
    std::u16string getVersion() const { return m_version; }

private:
    std::u16string m_version;
};

// The process-wide table, built on first use and read-only afterwards.
class VELMARK_API VelmarkVersions {
public:
    // The one table; the first call builds it (a build that throws is tried
    // again by the next call).
    static VelmarkVersions* getInstance();

    // An empty table; getInstance() fills its own with the two steps below.
    VelmarkVersions() = default;

    // Adds the built-in rows R2018a .. R2021b, oldest first, each release
    // mapped to the version of the same name.
    void addVelmarkVersions();
    // Maps each release after the last row up to the running release
    // (kru::CorvennaRelease::getCurrent()) to the version of the newest row
    // before it. Adds no version row; does nothing while the running
    // release is not later than the rows.
    void resolveMissingReleases();

    // The version that the release label writes; empty for a label without a
    // row (before R2018a, after the running release, malformed, empty).
    std::u16string getMetaModelVersion(const std::u16string& releaseLabel) const;
    // The earliest release label that writes the version; empty when none does.
    std::u16string getTargetReleaseVersion(const std::u16string& version) const;
    // The newest known version; empty for a table without rows.
    std::u16string getCurrentVersion() const;
    // Every known version, oldest first.
    std::vector<DataModelVersionSpecification> getVelmarkVersionSpecifications() const;

private:
    static void init();

    std::vector<DataModelVersionSpecification> m_rows;
    // Labels are "R", four digits and a letter, so code-unit order is release order.
    std::map<std::u16string, std::u16string> m_releases;

    static std::once_flag initialized;
    static VelmarkVersions* theInstance;
};

}  // namespace velmark::data
