#pragma once
// The host's diagnostics collection: reports (exceptions) gathered by a call
// instead of being thrown, in the order they were added.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "krdiag/except.hpp"

namespace krdiag::util {

class diagnostics {
public:
    // A fresh, empty collection; every call gives a new one.
    static diagnostics getEmptyInstance() { return diagnostics(); }

    diagnostics() = default;
    // Copies share the stored reports, which are immutable; clearing or adding to a
    // copy never changes the original.
    diagnostics(const diagnostics&) = default;
    diagnostics& operator=(const diagnostics&) = default;
    diagnostics(diagnostics&&) noexcept = default;
    diagnostics& operator=(diagnostics&&) noexcept = default;

    // Stores a copy of e (IException::clone), so e may die after the call; the copy keeps
    // e's dynamic type (message exception, exception with causes, ...).
    void add(const foundation::core::except::IException& e);
    std::size_t count() const { return m_items.size(); }
    // True when the collection holds at least one report.
    bool hasAny() const { return !m_items.empty(); }
    // The report at index, in the order added; an index >= count() throws std::out_of_range.
    const foundation::core::except::IException& item(std::size_t index) const;
    // The report at index as a shared, immutable copy; same range rule as item().
    const except::Cause& itemPtr(std::size_t index) const;
    void clear() { m_items.clear(); }

private:
    std::vector<except::Cause> m_items;
};

// Throws the collection's content as one ExceptionWithCauses and does nothing when it is
// empty. A collection holding only an ExceptionWithCauses throws that exception itself;
// otherwise every report becomes a cause, in order, and the thrown exception carries
// the identifier of the first report that has one.
void throwDiagnosticsAsMException(const diagnostics& diag);

// The readable text of one report: an exception with causes gives its whole text, a
// message exception its sentence, any other exception its what() (bytes that are not
// UTF-8 shown as U+FFFD).
std::u16string getMessageFromDiagnosticItem(const foundation::core::except::IException& item);

}  // namespace krdiag::util
