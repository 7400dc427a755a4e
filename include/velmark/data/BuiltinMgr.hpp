#pragma once
// The shipping dictionaries: read-only package files of the installation's
// shipping folder, read straight from the file (no data-dictionary
// connection), registered under their file spec and under "!" followed by
// their name, and frozen. BuiltinMgr keeps no state; all of it is in the
// registry. Host and framework exceptions of reading and parsing pass on.
//
// The name cache below holds dictionaries under "!" followed by a name; the
// names of the shipping table are reserved there.

#include <string>
#include <tuple>
#include <vector>

#include "qe0/Model.hpp"
#include "velmark/data/Handles.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API BuiltinMgr {
public:
    // Name, file spec, loaded by the first ModelRegistry::getInstance().
    using BuiltinContainerInfo = std::tuple<std::u16string, std::u16string, bool>;

    // <install>/toolbox/shared/corvennacoder/velmark/shipping_dict, no trailing separator.
    std::u16string getShippingKrddPath();
    // The shipping folder, a separator, then the UTF-8 file name as UTF-16.
    std::u16string getShippingKrddFileSpec(std::string fileName);
    // Built anew at each call: "BuiltinMultiInstance" is read each time.
    std::vector<BuiltinContainerInfo> getBuiltinContainerInfo();
    // Reads the file's dictionary part and registers it under the file spec
    // (as a shipping dictionary) and under "!" + name. A file without the part
    // closes a record under the file spec and loads nothing. No version test.
    void loadShippingDictionaryUsingLowLevelAPIs(const std::u16string& fileSpec, const std::u16string& name,
                                                 bool evolve) const;
    // Loads and freezes the start-up rows of the table, in table order.
    void loadBuiltin();
    // The dictionary under "!" + name; a table name is loaded and frozen on
    // first use. Any other unregistered name gets an empty, unfrozen dictionary.
    Container getShippingKrddContainer(std::u16string name);
    // The dictionary a referenced-container record names: the one registered
    // under "!" + name, else a table name loaded and frozen on first use; any
    // other name finds an empty handle and registers nothing, as does the
    // clipboard's name.
    Container findReferencedContainer(const std::u16string& name);
    // The real-time storage classes, loaded (not frozen) on first use under their file spec.
    Container getCorvennaRealTimeContainer();
    // Closes "!" + name of every table row; the records under file specs stay.
    void clearBuiltinCache();
};

namespace builtin_cache {

// "!" followed by the name.
VELMARK_API std::u16string getBuiltinContainerID(const std::u16string& name);
// True for a non-empty ID that begins with "!".
VELMARK_API bool isBuiltinContainerID(const std::u16string& containerID);
// Registers the container under "!" + name; a frozen one stays frozen.
VELMARK_API void cacheContainerInstance(const std::u16string& name, qe::zero::Model& model, Container& container);
// The container under "!" + name, or a null handle; never registers anything.
VELMARK_API Container getCachedContainer(const std::u16string& name);
// Closes every "!" ID (the clipboard's too) but those of the shipping table.
VELMARK_API void clearCache();
// Closes "!" + name unless the name is one of the shipping table.
VELMARK_API void clearPackageInCache(const std::u16string& name);

}  // namespace builtin_cache

}  // namespace velmark::data
