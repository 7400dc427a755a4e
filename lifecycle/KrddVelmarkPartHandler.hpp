#pragma once
// The dictionary's custom part in a package file: one handler per
// registration, bound to the file spec of the package that holds (or will
// hold) the part. It keeps no handle on the registry's record; each slot looks
// the dictionary up under its file spec when called, so a handler registered
// before a load or after a close still does the right thing.
//
// Beside it, the functions that find which member of a connection's
// dependency closure holds the part (with a process-wide cache keyed by file
// spec and time stamp), and that register, load and save the part through a
// connection. Two different dictionaries in one closure are refused with
// "OneDictionaryPerClosure". Host failures reported into diagnostics are
// thrown as one message exception. Internal to the lifecycle; its tests reach
// the handler and the load, save and closure walk through
// "velmark/testing/LifecycleTesting.hpp".

#include <string>
#include <vector>

#include "krdd/DDConnection.hpp"
#include "krdd/KrDDCustomPart.hpp"

namespace velmark::data {

class KrddVelmarkPartHandler : public krdd::KrDDCustomPart {
public:
    explicit KrddVelmarkPartHandler(std::u16string fileSpec);
    ~KrddVelmarkPartHandler() override;

    std::u16string partName() const override;
    std::u16string relationshipType() const override;
    std::u16string contentType() const override;
    // Nothing registered: writes nothing. An empty or removed dictionary: the
    // empty part. Otherwise the container as UTF-16 XML.
    void doSave() override;
    // An empty part closes the dictionary registered under the file spec. XML
    // of an unknown data-model version is refused with
    // "DictionaryCreatedInANewerRelease" and changes nothing; a part that
    // cannot be read or parsed leaves the registry as it was. Otherwise the
    // parsed (evolved) dictionary replaces the record of the container ID.
    void doLoad() override;
    // Writes the dictionary into targetFileSpec for an older release: nothing
    // when none is registered; an empty part before R2018a or for an empty or
    // removed dictionary; otherwise the devolved XML naming the target version.
    // An unknown release is refused ("ExportToUnknownRelease"); any failure
    // leaves the target unwritten.
    void doExport(const std::u16string& targetFileSpec, const std::u16string& release) override;
    // With the flag true, closes the dictionary registered under the file spec.
    void doClose(bool packageCloses) override;
};

namespace lifecycle {

// The relationship type and content type of the dictionary part.
const std::u16string& dictionaryRelationshipType();
const std::u16string& dictionaryContentType();

struct PartHolder {
    bool found = false;
    std::u16string fileSpec;
};

// The closure scan: the last member holding the one dictionary of the closure.
// A registered dictionary's state wins over its file; a member whose time
// stamp is unchanged keeps its cached answer.
PartHolder findPartHolder(const krdd::DDConnection& connection);
// The scan's holder, else the connection's own file spec.
std::u16string getPartHolderFileSpec(const krdd::DDConnection& connection);
bool closureHasPart(const krdd::DDConnection& connection);
// True unless both closures hold a dictionary and they differ.
bool isOneDictionaryPerClosure(const krdd::DDConnection& first, const krdd::DDConnection& second);
// With both registered: their container IDs are equal; otherwise the specs are.
bool isSameDictionary(const std::u16string& first, const std::u16string& second);
// A new handler for the part holder, handed to the connection.
void registerPartHandler(const krdd::DDConnection& connection);
// Nothing when the closure holds no part; else registers a handler and loads through it.
void loadDictionaryPart(const krdd::DDConnection& connection);
// Saves through the handler registered with the connection.
void saveDictionaryPart(const krdd::DDConnection& connection);
// The closure members holding a part (not removed), but the first.
std::vector<std::u16string> getFurtherPartHolders(const krdd::DDConnection& connection);
// Through ModelRegistry::getContainer(fileSpec), which registers an empty
// dictionary under a file spec that is not registered.
bool isContainerEmpty(const std::u16string& fileSpec);
// False for a file spec that is not registered; registers nothing.
bool isContainerRemoved(const std::u16string& fileSpec);

}  // namespace lifecycle

}  // namespace velmark::data
