// What the registry benchmarks share: the dictionary part's names and the
// package calls around a measured open or save.
#pragma once

#include <string>

#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/diagnostics.hpp"

namespace bench {

inline const std::u16string kPart = u"/coderData/velmark.xml";
inline const std::u16string kRelationship = u"http://schemas.velmark.invalid/corvennaModel/2017/relationships/velmark";
inline const std::u16string kContentType = u"application/vnd.zorvane.corvenna.qe0+xml";

// ASCII only: benchmark names and numbers.
inline std::u16string text16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline void closePackage(const std::u16string& spec) {
    krdiag::util::diagnostics diag;
    krdd::theKRDDMgr()->closeDD(spec, diag);
}

}  // namespace bench
