#pragma once
// Copy, cut and paste of entries through the clipboard dictionary, which the
// model registry keeps under "!%clipboard" in a model of its own.

#include <vector>

#include "velmark/data/CoderDataNamedEntry.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API Clipboard {
public:
    Clipboard() = delete;

    // The name of the numeric-environment function that merges the clipboard into a target.
    static constexpr const char* kPasteFunction = "coder.internal.CoderDataStaticAPI.Utils.copyDictionary";

    // Replaces the clipboard's entries by copies of these, in list order; entries
    // of kinds without copy are skipped. An empty list changes nothing. The
    // clipboard's runtime environment stays unless the list brings a new one.
    // A failing copy passes on; the copies made before it stay.
    static void copy(const std::vector<CoderDataNamedEntry>& entries);
    // copy, then removal of the entries from their dictionaries, in one
    // transaction on the first entry's model (and one on each further model
    // of the list): a refusal ("CannotDeleteLegacyCoderData" for shipping
    // storage classes) rolls every removal back and passes on; the clipboard
    // keeps what was copied. An empty list changes nothing.
    static void cut(const std::vector<CoderDataNamedEntry>& entries);
    // Empties the clipboard's definitions unless the clipboard is empty.
    static void clearClipboard();
    // Hands the clipboard and the target to the paste function inside one
    // transaction on the target's model; its failure is thrown from its
    // diagnostic and the target is rolled back. An empty clipboard calls
    // nothing; an empty target is refused ("InvalidValue").
    static void paste(const Container& target);
};

}  // namespace velmark::data
