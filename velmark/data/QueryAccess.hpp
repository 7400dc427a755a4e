#pragma once
// What the data model's rules ask of the query interface above them: the
// constraint checkers, the entry checksum and the by-name property access of
// the property copy and the comparisons, all read through query references. The query interface installs them at load time
// (coderdata/QueryAccess.cpp); no rule runs before that.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "krdiag/diagnostics.hpp"

#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/CoderDataEntry.hpp"

namespace velmark::data {

// One entry's properties by name, as a query reference reads and writes them
// (value types, conversions, refusals and the "uuid" name all as there).
class NamedProperties {
public:
    virtual ~NamedProperties() = default;
    // The short class name ("StorageClass").
    virtual std::string className() const = 0;
    // The names from the class of that qualified name up, as the reference lists them.
    virtual std::vector<std::string> propertyNamesForClass(const std::string& qualifiedClassName) const = 0;
    virtual bool isReadOnly(const std::string& name) const = 0;
    virtual bool isDerived(const std::string& name) const = 0;
    // A single or a multiple association.
    virtual bool isAssociation(const std::string& name) const = 0;
    virtual bool isBoolean(const std::string& name) const = 0;
    virtual boost::any get(const std::string& name, krdiag::util::diagnostics& diag) const = 0;
    // Converts the value and writes it in one transaction; a refusal rolls it back and propagates.
    virtual void set(const std::string& name, boost::any value, krdiag::util::diagnostics& diag) = 0;
};

struct QueryAccess {
    // What judgeCandidate answers.
    std::function<CandidateVerdict(const std::string& category, const AbstractStorageClass& candidate)> judgeCandidate;
    // The query client's checksum of the entry alone.
    std::function<std::string(const CoderDataEntry& entry)> entryChecksum;
    // By-name access to the entry; for an empty one, what a null reference does.
    std::function<std::unique_ptr<NamedProperties>(const CoderDataEntry& entry)> namedProperties;
};

// The process-wide set the query interface fills.
QueryAccess& queryAccess();

}  // namespace velmark::data
