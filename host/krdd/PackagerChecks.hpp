#pragma once
// Inside the layer: the argument checks and part lookups that the packager and
// the package references share.

#include <optional>
#include <string>
#include <string_view>

#include "krdd/OpcPackage.hpp"

namespace pugi {
class xml_document;
}

namespace krdd::detail {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// The document as UTF-8 text behind an XML declaration (standalone="yes"); indented
// for people to read, or on one line.
std::string saveXml(pugi::xml_document& doc, bool indent);

// The UTF-8 form of a valid, unreserved part name; InvalidPartName / ReservedPartName otherwise.
std::string checkedPartName(const std::u16string& partName);
// The UTF-8 form; InvalidRelationshipType / InvalidContentType for an empty text or a control character.
std::string checkedRelationshipType(const std::u16string& relType);
std::string checkedContentType(const std::u16string& contentType);

// Whether the package relates a non-empty part by type; PartMissing when related but not held.
bool packageHasPart(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                    const std::string& type);
// Whether the related part is there to be read (false when absent);
// PartContentTypeMismatch when its content type differs (ASCII case ignored).
bool packagePartReadable(const OpcPackage& package, const std::u16string& spec, const std::string& name,
                         const std::string& type, const std::string& contentType);
// The bytes of the related part, nullopt when absent; the checks of packagePartReadable.
std::optional<std::string> packagePartBytes(const OpcPackage& package, const std::u16string& spec,
                                            const std::string& name, const std::string& type,
                                            const std::string& contentType);

}  // namespace krdd::detail
