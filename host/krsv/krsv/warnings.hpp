#pragma once
// The warning channel: krsvReportAsWarning hands each report of a diagnostics
// collection to the installed sink and returns; a warning never interrupts the
// caller. Without a sink installed, warnings go to standard error.

#include <functional>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "krdiag/diagnostics.hpp"

namespace krsv {

// One reported warning.
struct Warning {
    foundation::core::except::MessageId id;  // empty for a report without message identifier
    std::vector<foundation::core::except::MessageArgument> arguments;
    std::u16string text;  // krdiag::util::getMessageFromDiagnosticItem of the report
};

using WarningSink = std::function<void(const Warning&)>;

// Installs the host's sink for the whole process and returns the one it replaces; an
// empty sink restores the default (standard error). A scoped sink, while one lives,
// takes precedence.
WarningSink setWarningSink(WarningSink sink);

// Installs a sink for its lifetime; the most recently started scope that still lives
// receives the warnings, whatever order the scopes end in. An empty sink sends them to
// standard error meanwhile.
class ScopedWarningSink {
public:
    explicit ScopedWarningSink(WarningSink sink);
    ~ScopedWarningSink();
    ScopedWarningSink(const ScopedWarningSink&) = delete;
    ScopedWarningSink& operator=(const ScopedWarningSink&) = delete;

private:
    unsigned long long m_token;
};

// Records every warning reported while it lives (for tests); the sink it hides gets
// nothing meanwhile and receives warnings again when the recorder ends.
class WarningRecorder {
public:
    WarningRecorder() : m_scope([this](const Warning& w) { m_warnings.push_back(w); }) {}
    const std::vector<Warning>& warnings() const { return m_warnings; }
    void clear() { m_warnings.clear(); }

private:
    std::vector<Warning> m_warnings;
    ScopedWarningSink m_scope;  // after m_warnings: uninstalled before the list dies
};

}  // namespace krsv

// Reports every report of diag, in order, as one warning each and returns; an empty
// collection reports nothing. Whatever the sink throws is swallowed: the caller goes on.
void krsvReportAsWarning(const krdiag::util::diagnostics& diag) noexcept;
