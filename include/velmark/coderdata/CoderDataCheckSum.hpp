#pragma once
// Checksums of dictionary content for telling whether generated code is
// still current: the standard CRC-32 (that of zlib) as unsigned decimal
// text. An entry's checksum is the CRC of the concatenated texts of its
// properties, associated entries fed in at their place; names, lengths and
// separators never enter. Nothing is caught: failures of the reads propagate.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/crc.hpp>
#include <boost/thread/once.hpp>

#include "krdiag/diagnostics.hpp"
#include "qe0/Collections.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/export.hpp"

namespace velmark {

class VELMARK_API CoderDataCheckSum {
public:
    using Crc = boost::crc_optimal<32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true, true>;

    // The single service, made on the first call; a failed creation is tried again next time.
    static CoderDataCheckSum& getInstance();
    static void init();

    virtual ~CoderDataCheckSum();

    // Property names whose values never enter a checksum.
    const std::vector<std::string>& getExcludedPropertyList() const { return m_excluded; }

    // Feeds the bytes of the text; with debug, traces the text on standard output first.
    void processCheckSum(const std::string& text, Crc& crc, bool debug) const;
    // "0" for the empty text and the empty list; a list equals its concatenation.
    std::string getCheckSum(const std::string& text) const;
    std::string getCheckSum(const std::vector<std::string>& texts) const;
    std::string getCheckSum(const qe::zero::PrimitiveSequence<std::u16string>& texts) const;

    // Feeds one entry: a legacy entry by its package and class name, any
    // other by its properties outside the excluded list, in property-name
    // order. An entry already being fed higher up the same path is skipped,
    // so a cycle of associations cannot recurse without end.
    void computeCoderDataCheckSum(CoderDataReference& entry, Crc& crc, krdiag::util::diagnostics& diag,
                                  bool debug) const;
    // An entry's checksum; with debug, traces the entry's own properties on standard output.
    std::string getCoderDataCheckSum(CoderDataReference& entry, krdiag::util::diagnostics& diag, bool debug) const;
    // The checksum of the entries' checksum texts, concatenated in order.
    std::string getCoderDataCheckSum(std::vector<CoderDataReference>& entries, krdiag::util::diagnostics& diag) const;
    // The names of the referenced dictionaries and the list checksums of the
    // entry kinds, concatenated; the empty text for an empty dictionary.
    // Outside a transaction each entry's checksum is kept with the elements
    // it read, until a commit reports a change to one of them, and each
    // kind's list checksum is joined from its entries' by CRC combination, so
    // a checksum after an edit costs the entries the edit reached and their
    // O(log n) joins.
    std::string getCoderDataCheckSum(velmark::data::Container container, krdiag::util::diagnostics& diag) const;

    static std::shared_ptr<CoderDataCheckSum> instance;
    static boost::once_flag initialized;

private:
    void initializeExcludedPropertyList();
    bool isExcluded(const std::string& name) const;
    // The CRC-32 value `crc` after the element's content; `read`, when given,
    // collects every element whose content was fed.
    std::uint32_t entryChecksum(const qe::zero::ModelElement& element, std::uint32_t crc,
                                krdiag::util::diagnostics& diag, bool debug,
                                std::vector<const qe::zero::ModelElement::Impl*>* read) const;

    std::vector<std::string> m_excluded;
};

}  // namespace velmark
