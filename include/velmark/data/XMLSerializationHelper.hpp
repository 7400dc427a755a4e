#pragma once
// The one place that turns a dictionary's Container into the framework's XML
// text and back, and that tests stored XML against the known data-model
// versions. Stateless: every call makes its own serializer or parser, and the
// framework's exceptions pass to the caller unchanged.

#include <string>

#include "qe0/Model.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/export.hpp"

namespace velmark::data {

class VELMARK_API XMLSerializationHelper {
public:
    XMLSerializationHelper() = delete;

    // The namespace prefix of the dictionary schema: its root package URI
    // without the version segment, ending in "/". A version's namespace is this
    // prefix followed by the version text.
    static const std::u16string& getSchemaNamespacePrefix();

    // Sets the serializer up for the container's schema package: registered
    // with the empty prefix, its classes unqualified, references written.
    static void getSerializer(const Container& container, qe::zero::io::XmlSerializer& serializer);

    // The container and all it holds as XML; `text` holds that document alone
    // afterwards, and is left as it was when writing fails.
    static void serializeContainerAsUTF8String(const Container& container, std::string& text);
    static void serializeContainerAsUTF16String(const Container& container, std::u16string& text);

    // A new model read from the text; with evolve, XML of an older data-model
    // version is upgraded while read, otherwise it is read in its own version.
    // A failed parse leaves no model behind.
    static qe::zero::Model loadModelFromUTF16String(const std::u16string& text, bool evolve);
    static qe::zero::Model loadModelFromUTF8String(const std::string& text, bool evolve);
    // The same, parsing in the caller's buffer (no copy of a large text); the
    // text holds no meaning afterwards.
    static qe::zero::Model loadModelFromUTF8Buffer(std::string& text, bool evolve);

    // The first top-level element that is a Container (or derives from one);
    // a null handle when there is none.
    static Container getContainerFromModel(qe::zero::Model& model);

    // Whether the XML names the namespace of the current data-model version.
    static bool isVelmarkCurrent(const std::u16string& xml);
    // False only for XML in this schema's namespace whose version the version
    // table does not know; XML outside the namespace counts as compatible.
    static bool isVelmarkCompatible(const std::u16string& xml);
    static bool isVelmarkCompatible(const std::string& utf8);

    // Warns ("SinglePackageBefore19a", naming the first) when the container
    // holds two or more legacy packages that are not built in; never throws
    // for that.
    static void checkMultiNonBuiltinPackages(const Container& container);
};

}  // namespace velmark::data
