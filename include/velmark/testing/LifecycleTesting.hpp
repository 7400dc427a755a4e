#pragma once
// The lifecycle's entry points for its own tests: the dictionary part's
// handler, the load, save and closure walk that the api's storage operations
// run on a connection, and the versioning manager's devolution. Not
// installed; a program uses the api.

#include <memory>
#include <string>
#include <vector>

#include "krdd/DDConnection.hpp"
#include "krdd/KrDDCustomPart.hpp"
#include "qe0/Model.hpp"
#include "qe0/meta/Meta.hpp"
#include "velmark/export.hpp"

namespace velmark::testing {

// A new handler of the dictionary part bound to the file spec, as the
// registry registers one with a connection; not registered.
VELMARK_API std::shared_ptr<krdd::KrDDCustomPart> dictionaryPartHandler(const std::u16string& fileSpec);
// Nothing when the closure holds no part; else registers a handler and loads through it.
VELMARK_API void loadDictionaryPart(const krdd::DDConnection& connection);
// Saves through the handler registered with the connection.
VELMARK_API void saveDictionaryPart(const krdd::DDConnection& connection);
// The closure members holding a part (not removed), but the first.
VELMARK_API std::vector<std::u16string> furtherPartHolders(const krdd::DDConnection& connection);

// The process's versioning manager (made on first use): a new model of the
// target version made from the XML, as DataModelVersioningManager::applyDevolution.
VELMARK_API qe::zero::Model applyDevolution(const std::u16string& xml, const std::u16string& parserType,
                                            const std::u16string& targetVersion);
// Whether the class or one of its superclasses has exactly that qualified name,
// as that manager decides.
VELMARK_API bool isA(const qe::zero::meta::Class& cls, const std::u16string& qualifiedName);

}  // namespace velmark::testing
