/*
 * Writes a dictionary container as XML text, reads models back from such text, and tells from the
 * text alone whether its version is known. Writing goes through one template for both encodings
 * and reading through another, which picks the parser call by whether the text may be changed. The
 * version tests do not parse: they search for the schema namespace prefix followed by a version
 * from VelmarkVersions. Every reading path touches the schema package before its parser runs.
 */
#include "velmark/data/XMLSerializationHelper.hpp"

#include "lifecycle/XmlLoading.hpp"

#include <type_traits>
#include <vector>

#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krsv/messages.hpp"
#include "krsv/warnings.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/MetaRegistry.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/VelmarkVersions.hpp"

namespace velmark::data {

namespace {

// The version tests look for the namespace anywhere in the text, as a plain substring.
bool mentionsVersion(const std::u16string& xml, const std::u16string& version) {
    return xml.find(XMLSerializationHelper::getSchemaNamespacePrefix() + version) != std::u16string::npos;
}

template <class Text>
void serializeInto(const Container& container, Text& text) {
    qe::zero::io::XmlSerializer serializer;
    XMLSerializationHelper::getSerializer(container, serializer);
    // The text type chooses the encoding at compile time, so only the matching output call is
    // compiled for each instantiation.
    if constexpr (std::is_same_v<Text, std::u16string>) {
        serializer.serialize(container, qe::zero::io::SerializationOutput::forUTF16String(text));
    } else {
        serializer.serialize(container, qe::zero::io::SerializationOutput::forUTF8String(text));
    }
}

template <class Text>
qe::zero::Model parse(Text& text, bool evolve, qe::zero::io::TextCheckAhead* checked = nullptr) {
    // The parser finds classes through the registered schema; in a fresh
    // process nothing may have built it yet.
    static_cast<void>(MetaPackageVelmark_data::getInstance());
    qe::zero::io::XmlParser parser;
    parser.getCustomizer().setEvolveIfNeeded(evolve);
    // A const text is parsed by parseString and left alone; a text that is not const is parsed in
    // place, so its caller must not count on the content afterwards. The checked object is used
    // only on the in-place path.
    if constexpr (std::is_const_v<Text>) {
        parser.parseString(text);
    } else if (checked != nullptr) {
        parser.parseStringInPlace(text, *checked);
    } else {
        parser.parseStringInPlace(text);
    }
    return parser.getResultingModel();
}

// One pass over the text: every mention of a version starts with a mention of the prefix.
template <class Text>
bool isCompatibleText(const Text& xml, const Text& prefix, const std::vector<Text>& known) {
    std::size_t at = xml.find(prefix);
    // A text that never mentions the prefix counts as compatible; only one that names versions,
    // none of them known, is turned down.
    if (at == Text::npos) return true;
    for (; at != Text::npos; at = xml.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        // Only the characters right after the prefix are compared, over the length of the known
        // version. With R2019a known, the prefix followed by R2019a matches whatever comes next,
        // while the prefix followed by R2035a does not and the search moves on to the next
        // mention.
        for (const Text& version : known)
            if (xml.compare(start, version.size(), version) == 0) return true;
    }
    return false;
}

std::vector<std::u16string> knownVersions() {
    std::vector<std::u16string> versions;
    for (const DataModelVersionSpecification& entry : VelmarkVersions::getInstance()->getVelmarkVersionSpecifications())
        versions.push_back(entry.getVersion());
    return versions;
}

}  // namespace

// Derived from the schema's own URI, so writing and the version tests agree on the namespace. The
// slash is added back so that a version can be appended directly.
const std::u16string& XMLSerializationHelper::getSchemaNamespacePrefix() {
    // The schema object's root URI ends in the current version; the family before it is the prefix.
    static const std::u16string prefix = [] {
        const std::u16string& uri = MetaPackageVelmark_data::getInstance().pkg_root->getUri();
        return qe::zero::meta::MetaRegistry::parseUri(uri).second + u"/";
    }();
    return prefix;
}

void XMLSerializationHelper::getSerializer(const Container& container, qe::zero::io::XmlSerializer& serializer) {
    // A null container falls back to the static class, so a serializer can be set up without an
    // instance.
    const qe::zero::meta::Class metaClass = container.isNull() ? Container::metaClass() : container->getMetaClass();
    const qe::zero::meta::Package& package = metaClass->getOwningPackage();
    qe::zero::io::SerializeCustomizer& customizer = serializer.getCustomizer();
    customizer.registerPackage(package, u"");
    customizer.setUnqualifiedPackage(package->getQualifiedName());
    serializer.setShouldSerializeAssociations(true);
}

void XMLSerializationHelper::serializeContainerAsUTF8String(const Container& container, std::string& text) {
    serializeInto(container, text);
}

void XMLSerializationHelper::serializeContainerAsUTF16String(const Container& container, std::u16string& text) {
    serializeInto(container, text);
}

qe::zero::Model XMLSerializationHelper::loadModelFromUTF16String(const std::u16string& text, bool evolve) {
    return parse(text, evolve);
}

qe::zero::Model XMLSerializationHelper::loadModelFromUTF8String(const std::string& text, bool evolve) {
    return parse(text, evolve);
}

// Takes the text without const, which is what selects the in-place parse; the two loaders above
// take it const and so get the other one.
qe::zero::Model XMLSerializationHelper::loadModelFromUTF8Buffer(std::string& text, bool evolve) {
    return parse(text, evolve);
}

qe::zero::Model loadModelFromGrownUTF8Buffer(std::string& text, bool evolve, qe::zero::io::TextCheckAhead& checked) {
    return parse(text, evolve, &checked);
}

// Returns no model: the parser is local and ends with the call, so its findings leave through
// checked. The schema is built first for the same reason as in parse().
void readModelWhileGrowing(qe::zero::io::TextCheckAhead& checked, bool evolve, std::size_t expectedBytes) {
    static_cast<void>(MetaPackageVelmark_data::getInstance());
    qe::zero::io::XmlParser parser;
    parser.getCustomizer().setEvolveIfNeeded(evolve);
    parser.readWhileGrowing(checked, expectedBytes);
}

Container XMLSerializationHelper::getContainerFromModel(qe::zero::Model& model) { return containerOfModel(model); }

bool XMLSerializationHelper::isVelmarkCurrent(const std::u16string& xml) {
    const std::u16string current = VelmarkVersions::getInstance()->getCurrentVersion();
    // The empty check matters: with an empty version the search would be for the bare prefix, and
    // a text of any version would pass as current. With R2021b as the current version, a text that
    // mentions only R2019a is compatible but not current.
    return !current.empty() && mentionsVersion(xml, current);
}

bool XMLSerializationHelper::isVelmarkCompatible(const std::u16string& xml) {
    return isCompatibleText(xml, getSchemaNamespacePrefix(), knownVersions());
}

// Converts the prefix and the few known versions to UTF-8 instead of converting the text, which
// may be far longer, to UTF-16.
bool XMLSerializationHelper::isVelmarkCompatible(const std::string& utf8) {
    std::vector<std::string> known;
    for (const std::u16string& version : knownVersions()) known.push_back(fl::i18n::to_string(version));
    return isCompatibleText(utf8, fl::i18n::to_string(getSchemaNamespacePrefix()), known);
}

// Reports a warning and lets the caller go on. A null container, missing definitions, or fewer
// than two package names stay quiet; with two or more, the message names only the first.
void XMLSerializationHelper::checkMultiNonBuiltinPackages(const Container& container) {
    if (container.isNull()) return;
    const C_Definitions definitions = container->getCDefinitions();
    if (definitions.isNull()) return;
    const std::vector<std::u16string> names = definitions->getNonBuiltinLegacyPackageNames();
    if (names.size() < 2) return;
    const CorvennaCoderApp::data::SinglePackageBefore19a message(names.front());
    krsvReportAsWarning(krsvCreateDiagnostic(message.id(), message.arguments()));
}

}  // namespace velmark::data
