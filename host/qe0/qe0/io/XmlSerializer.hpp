#pragma once
// Writing an element and everything it contains as XML text (the syntax is
// documented in "qe0/io/XmlFormat.hpp").

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe0/ModelElement.hpp"
#include "qe0/meta/Meta.hpp"

namespace qe::zero::io {

// Where a serializer writes: a caller's UTF-16 or UTF-8 text. The text is
// replaced only when writing succeeds; on failure it is left as it was.
// Or a caller's sink that takes the UTF-16 text in pieces as it is written,
// so that a large document is never held whole; the pieces, joined, are the
// text a string would hold. When writing fails, the pieces handed on before
// hold no meaning.
class SerializationOutput {
public:
    using UTF16Sink = std::function<void(std::u16string_view)>;
    static SerializationOutput forUTF16String(std::u16string& text) { return SerializationOutput(&text, nullptr); }
    static SerializationOutput forUTF8String(std::string& text) { return SerializationOutput(nullptr, &text); }
    // The sink is held by reference: it must outlive the output.
    static SerializationOutput forUTF16Pieces(const UTF16Sink& sink) { return SerializationOutput(sink); }
    static SerializationOutput forUTF16Pieces(UTF16Sink&&) = delete;

    bool isUTF16() const noexcept { return m_utf16 != nullptr; }
    std::u16string* utf16() const noexcept { return m_utf16; }
    std::string* utf8() const noexcept { return m_utf8; }
    const UTF16Sink* utf16Pieces() const noexcept { return m_pieces; }

private:
    SerializationOutput(std::u16string* utf16, std::string* utf8) noexcept : m_utf16(utf16), m_utf8(utf8) {}
    explicit SerializationOutput(const UTF16Sink& sink) noexcept : m_pieces(&sink) {}
    std::u16string* m_utf16 = nullptr;
    std::string* m_utf8 = nullptr;
    const UTF16Sink* m_pieces = nullptr;
};

// How class references are written.
class SerializeCustomizer {
public:
    // Declares the package's namespace (its own URI) under `prefix` on the
    // root element; classes of a package with a non-empty prefix are written
    // "prefix:Name". Registering a package again changes its prefix. Refused
    // ("XmlInvalidPrefix"): a prefix that is not an XML name without colon,
    // "qe", one starting with "xml", or one another package holds.
    void registerPackage(const meta::Package& package, std::u16string prefix);
    // Classes of the package with this qualified name are written by their
    // bare name; the empty text switches this off.
    void setUnqualifiedPackage(std::string qualifiedName) { m_unqualified = std::move(qualifiedName); }

    const std::vector<std::pair<meta::Package, std::u16string>>& getRegisteredPackages() const noexcept {
        return m_packages;
    }
    const std::string& getUnqualifiedPackage() const noexcept { return m_unqualified; }

private:
    std::vector<std::pair<meta::Package, std::u16string>> m_packages;
    std::string m_unqualified;
};

class XmlSerializer {
public:
    SerializeCustomizer& getCustomizer() noexcept { return m_customizer; }
    const SerializeCustomizer& getCustomizer() const noexcept { return m_customizer; }

    // Whether references between elements are written (off by default).
    void setShouldSerializeAssociations(bool on) noexcept { m_associations = on; }
    bool getShouldSerializeAssociations() const noexcept { return m_associations; }

    // Writes `element` and everything it contains; the output's text then
    // holds that document and nothing else. The same model gives the same
    // text; an enumeration's serializer is asked once per value and document. Refused with a "qe0:messages" message, leaving the output
    // unchanged: an empty, destroyed or proxy element, a class without schema
    // namespace, a property name that is no XML name, an enumeration value
    // that no literal names, a type without text form, a value over
    // kMaxValueBytes, nesting over kMaxDepth.
    void serialize(const ModelElement& element, const SerializationOutput& output) const;

private:
    SerializeCustomizer m_customizer;
    bool m_associations = false;
};

}  // namespace qe::zero::io
