#pragma once
// What the data model's rules ask of the query interface above them: the
// constraint checkers and the entry checksum, both read through query
// references. The query interface installs them at load time
// (coderdata/QueryAccess.cpp); no rule runs before that.

#include <functional>
#include <string>

#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/CalculatedStorageClasses.hpp"
#include "velmark/data/CoderDataEntry.hpp"

namespace velmark::data {

struct QueryAccess {
    // What judgeCandidate answers.
    std::function<CandidateVerdict(const std::string& category, const AbstractStorageClass& candidate)> judgeCandidate;
    // The query client's checksum of the entry alone.
    std::function<std::string(const CoderDataEntry& entry)> entryChecksum;
};

// The process-wide set the query interface fills.
QueryAccess& queryAccess();

}  // namespace velmark::data
