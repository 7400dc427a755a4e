#pragma once
// The library's handler of the host data dictionary's package events: it
// refuses a reference that would join two different dictionaries into one
// dependency closure, and opens the dictionary of a package whose closure
// gained a dictionary part. One object is added to the host's manager at
// load time and stays there until the process ends.

#include <string>

#include "krdd/DDMgrEventHandler.hpp"

namespace velmark::data {

class VelmarkKrDDEventHandler : public krdd::DDMgrEventHandler {
public:
    VelmarkKrDDEventHandler() = default;
    ~VelmarkKrDDEventHandler() override;

    // "OneDictionaryPerClosure" (first, second) when the two closures hold
    // different dictionaries; quiet when either file cannot be connected to.
    void checkOneDictionaryPerClosure(const std::u16string& first, const std::u16string& second) override;
    // Opens the dictionary of `first` when the closure of `second` holds a
    // dictionary part; quiet when `second` cannot be connected to.
    void loadDictionaryOfFile(const std::u16string& first, const std::u16string& second) override;
};

}  // namespace velmark::data
