// The XML writer: one pass over the containment tree, straight into text of
// the output's encoding.

#include "qe0/io/XmlSerializer.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "fl/i18n.hpp"
#include "io/XmlPlan.hpp"
#include "io/XmlText.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Model.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::io {

namespace msg = ::qe0::messages;
using detail::findPackage;
using detail::Form;
using detail::PropertyPlan;
using detail::StructPlan;

// ---- SerializeCustomizer ----

void SerializeCustomizer::registerPackage(const meta::Package& package, std::u16string prefix) {
    if (!package) return;
    const std::string p8 = fl::i18n::to_string(prefix);
    const bool reserved =
        p8 == kPrefix || (p8.size() >= 3 && (p8[0] | 0x20) == 'x' && (p8[1] | 0x20) == 'm' && (p8[2] | 0x20) == 'l');
    if (!prefix.empty() && (reserved || !text::isNCName(p8))) reportException<msg::XmlInvalidPrefix>(prefix);
    for (const auto& [other, otherPrefix] : m_packages)
        if (!prefix.empty() && otherPrefix == prefix && !(other == package))
            reportException<msg::XmlInvalidPrefix>(prefix);
    for (auto& entry : m_packages) {
        if (entry.first == package) {
            entry.second = std::move(prefix);
            return;
        }
    }
    m_packages.emplace_back(package, std::move(prefix));
}

namespace {

meta::Package rootOf(meta::Package p) {
    while (p && p->getParentPackage()) p = p->getParentPackage();
    return p;
}

constexpr bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The entity of a character that XML character data cannot hold as it is
// (markup, and the white space an attribute value would normalise); empty
// for every other character.
constexpr std::string_view entityOf(char32_t c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        default: return {};
    }
}

// Characters that XML character data holds as they are: no markup, no white
// space but the space, no surrogate, no non-character.
constexpr bool standsForItself(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"';
    return c < 0xD800 || (c >= 0xE000 && c < 0xFFFE);
}

// Copies B..2B bytes as two fixed-size copies that may overlap, which the
// compiler turns into a few moves.
template <std::size_t B>
inline void copyOverlapping(void* to, const void* from, std::size_t bytes) noexcept {
    std::memcpy(to, from, B);
    std::memcpy(static_cast<char*>(to) + bytes - B, static_cast<const char*>(from) + bytes - B, B);
}

// Mostly names and values of a few characters: without a call for those.
inline void copyBytes(void* to, const void* from, std::size_t bytes) noexcept {
    if (bytes > 64) std::memcpy(to, from, bytes);
    else if (bytes >= 32) copyOverlapping<32>(to, from, bytes);
    else if (bytes >= 16) copyOverlapping<16>(to, from, bytes);
    else if (bytes >= 8) copyOverlapping<8>(to, from, bytes);
    else if (bytes >= 4) copyOverlapping<4>(to, from, bytes);
    else if (bytes >= 2) copyOverlapping<2>(to, from, bytes);
    else if (bytes == 1) *static_cast<char*>(to) = *static_cast<const char*>(from);
}

// The text of one document, in the output's own encoding, so that nothing is
// transcoded afterwards. It is written in place: the text is sized up front
// from the size of the model and grows when that was too little; the unused
// tail is cut off at the end. With a sink, the text written is handed on a
// piece at a time instead (drain), and only the piece being written is held;
// positions (size, truncate) still count from the document's start.
template <class Char>
class Buffer {
public:
    using Sink = std::function<void(std::basic_string_view<Char>)>;
    explicit Buffer(std::size_t expected, const Sink* sink = nullptr) : m_sink(sink) {
        if (sink) expected = kPiece + kPiece / 4;
        text::resizeForWriting(m_text, expected < kStart ? kStart : expected);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::size_t size() const noexcept { return m_drained + m_used; }
    // The last character written (there must be one since the last drain).
    Char& back() noexcept { return m_text[m_used - 1]; }
    // Drops what was written after the first `size` characters (none of it drained).
    void truncate(std::size_t size) noexcept { m_used = size - m_drained; }
    // Hands a full piece to the sink; only where nothing written before is
    // changed again (before an element starts).
    void drain(bool all = false) {
        if (!m_sink || m_used == 0 || (!all && m_used < kPiece)) return;
        (*m_sink)(std::basic_string_view<Char>(m_text.data(), m_used));
        m_drained += m_used;
        m_used = 0;
    }
    // The whole text; the buffer is empty afterwards.
    std::basic_string<Char> take() {
        m_text.resize(m_used);
        m_used = 0;
        return std::move(m_text);
    }

    // Room for n more characters; the caller fills them and commits.
    Char* room(std::size_t n) {
        if (m_text.size() - m_used < n) text::resizeForWriting(m_text, std::max(2 * m_text.size(), m_used + n));
        return m_text.data() + m_used;
    }
    void commit(std::size_t n) noexcept { m_used += n; }

    void put(Char c) { *room(1) = c, ++m_used; }
    // ASCII text: markup, numbers, names the writer made.
    void ascii(std::string_view s) {
        Char* to = room(s.size());
        for (char c : s) *to++ = static_cast<Char>(static_cast<unsigned char>(c));
        m_used += s.size();
    }
    void spaces(std::size_t n) {
        Char* to = room(n);
        for (std::size_t i = 0; i < n; ++i) to[i] = Char(' ');
        m_used += n;
    }
    // Well-formed UTF-8: names from the schema, escaped forms, URIs.
    void utf8(std::string_view s) {
        Char* to = room(s.size());
        if constexpr (sizeof(Char) == 1) {
            std::memcpy(to, s.data(), s.size());
            m_used += s.size();
        } else {
            unsigned char high = 0;
            for (char c : s) high |= static_cast<unsigned char>(c);
            if (high < 0x80) {
                for (std::size_t i = 0; i < s.size(); ++i) to[i] = static_cast<unsigned char>(s[i]);
                m_used += s.size();
                return;
            }
            std::size_t n = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                const auto b = static_cast<unsigned char>(s[i]);
                if (b < 0x80) {
                    to[n++] = b;
                    continue;
                }
                const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                char32_t c = b & (0x3F >> (len - 1));
                for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
                    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
                i += len - 1;
                if (c >= 0x10000) {
                    c -= 0x10000;
                    to[n++] = static_cast<Char>(0xD800 + (c >> 10));
                    to[n++] = static_cast<Char>(0xDC00 + (c & 0x3FF));
                } else {
                    to[n++] = static_cast<Char>(c);
                }
            }
            m_used += n;
        }
    }
    // Text already in the output's encoding.
    void same(std::basic_string_view<Char> s) {
        copyBytes(room(s.size()), s.data(), s.size() * sizeof(Char));
        m_used += s.size();
    }
    // UTF-16 text whose every unit stands for itself (no surrogate).
    void units(std::u16string_view s) {
        Char* to = room(sizeof(Char) == 1 ? 3 * s.size() : s.size());
        if constexpr (sizeof(Char) == 1) {
            std::size_t n = 0;
            for (const char32_t c : s) {
                if (c < 0x80) {
                    to[n++] = static_cast<Char>(c);
                } else if (c < 0x800) {
                    to[n++] = static_cast<Char>(0xC0 | (c >> 6));
                    to[n++] = static_cast<Char>(0x80 | (c & 0x3F));
                } else {
                    to[n++] = static_cast<Char>(0xE0 | (c >> 12));
                    to[n++] = static_cast<Char>(0x80 | ((c >> 6) & 0x3F));
                    to[n++] = static_cast<Char>(0x80 | (c & 0x3F));
                }
            }
            m_used += n;
        } else {
            copyBytes(to, s.data(), s.size() * sizeof(Char));
            m_used += s.size();
        }
    }
    // One character as UTF-8 or UTF-16.
    void character(char32_t c) {
        Char* to = room(4);
        if constexpr (sizeof(Char) == 1) {
            m_used += fl::i18n::encodeUtf8(c, to);
        } else {
            if (c < 0x10000) {
                to[0] = static_cast<Char>(c);
                m_used += 1;
            } else {
                c -= 0x10000;
                to[0] = static_cast<Char>(0xD800 + (c >> 10));
                to[1] = static_cast<Char>(0xDC00 + (c & 0x3FF));
                m_used += 2;
            }
        }
    }

private:
    static constexpr std::size_t kStart = 4096;
    static constexpr std::size_t kPiece = std::size_t{1} << 16;

    const Sink* m_sink;
    std::basic_string<Char> m_text;
    std::size_t m_used = 0;
    std::size_t m_drained = 0;
};

template <class Char>
class Writer {
public:
    Writer(const SerializeCustomizer& customizer, bool associations, const ModelElement& root,
           const typename Buffer<Char>::Sink* sink = nullptr)
        : m_customizer(customizer),
          m_associations(associations),
          m_root(root),
          m_out(
              isWritable(root) && root->isTopLevel() && !sink ? expectedSize(root->getModelImpl()->elementCount()) : 0,
              sink) {}

    // Writes the document into the buffer.
    void run() {
        if (!isWritable(m_root)) reportException<msg::XmlWriteEmptyElement>();
        m_model = m_root->getModelImpl();
        setUpNamespaces();
        m_out.ascii("<?xml version=\"1.0\" encoding=\"");
        m_out.ascii(sizeof(Char) == 1 ? "UTF-8" : "UTF-16");
        m_out.ascii("\"?>\n");
        writeElement(m_root, View(), 1);
        m_out.put(Char('\n'));
        m_out.drain(true);
    }

    // The document written; learns its size per element for the next one.
    std::basic_string<Char> take() {
        std::basic_string<Char> text = m_out.take();
        const std::size_t written = m_written ? m_written : 1;
        unitsPerElement().store(std::max<std::size_t>(1, 16 * text.size() / written), std::memory_order_relaxed);
        // Room far beyond the text (it grew by doubling, or the root is one of
        // many top-level elements) is given back.
        if (text.capacity() > text.size() + text.size() / 2 + 4096) text.shrink_to_fit();
        return text;
    }

private:
    static bool isWritable(const ModelElement& e) { return !e.isNull() && e && !e->isProxy() && e->getModelImpl(); }
    // Characters per element of the last document written, in sixteenths.
    static std::atomic<std::size_t>& unitsPerElement() {
        static std::atomic<std::size_t> units{0};
        return units;
    }
    // A model's document is about as large per element as the last one was;
    // room for one sixteenth more. Only a top-level root is sized from its
    // model: one element deep inside a large model starts small instead.
    static std::size_t expectedSize(std::size_t elements) {
        const std::size_t units = unitsPerElement().load(std::memory_order_relaxed);
        return units == 0 ? 0 : elements * units / 16 + elements * units / 256 + 4096;
    }

    using Text = std::basic_string<Char>;
    using View = std::basic_string_view<Char>;
    // The names of a plan's properties in the output's encoding, by position.
    struct Names {
        std::vector<Text> tag;        // Name
        std::vector<Text> attribute;  // ' Name="'
    };
    struct ClassInfo {
        const StructPlan* plan = nullptr;
        const Names* names = nullptr;
        std::string ref;
        Text classAttribute;  // ' qe:class="ref"'
    };
    // A value waiting to be written as a value element.
    struct Pending {
        const PropertyPlan* plan;
        Value value;
    };
    // An enumeration value as its text's maker sees it: the maker (serializer
    // or enumeration), the value's own type and its integer.
    struct EnumKey {
        const void* maker;
        const void* type;
        std::int32_t value;
        bool operator==(const EnumKey&) const = default;
    };
    struct EnumKeyHash {
        std::size_t operator()(const EnumKey& k) const noexcept {
            const auto mix = [](std::size_t h, std::size_t x) { return (h ^ x) * 0x9E3779B97F4A7C15ull; };
            return mix(mix(reinterpret_cast<std::uintptr_t>(k.maker), reinterpret_cast<std::uintptr_t>(k.type)),
                       static_cast<std::uint32_t>(k.value));
        }
    };

    // The schema is the one of the written element's class; the unqualified
    // package counts only when it lies in that schema.
    void setUpNamespaces() {
        const meta::Class rootClass = m_root->getMetaClass();
        m_schema = rootClass ? rootOf(rootClass->getOwningPackage()) : meta::Package();
        if (!m_schema || m_schema->getUri().empty())
            reportException<msg::XmlWriteNoNamespace>(rootClass ? rootClass->getQualifiedName() : std::string());
        const std::string& unqualified = m_customizer.getUnqualifiedPackage();
        if (!unqualified.empty()) m_unqualified = findPackage(m_schema, unqualified);
        for (const auto& [package, prefix] : m_customizer.getRegisteredPackages())
            if (package && !prefix.empty() && !package->getUri().empty())
                m_prefixes.emplace_back(package, fl::i18n::to_string(prefix));
    }

    const ClassInfo& info(const meta::Class& cls) {
        // Siblings mostly share their class: the last answer first.
        if (m_lastClass && m_lastClass == cls.impl()) return *m_lastInfo;
        auto it = m_classes.find(cls.impl());
        if (it == m_classes.end()) it = m_classes.emplace(cls.impl(), makeInfo(cls)).first;
        m_lastClass = cls.impl();
        m_lastInfo = &it->second;
        return it->second;
    }

    Text encoded(std::string_view utf8) {
        Buffer<Char> b(0);
        b.utf8(utf8);
        return b.take();
    }

    const Names& namesOf(const StructPlan& plan) {
        auto it = m_names.find(&plan);
        if (it != m_names.end()) return it->second;
        Names names;
        for (const PropertyPlan& pp : plan.properties) {
            names.tag.push_back(encoded(pp.name));
            names.attribute.push_back(encoded(" " + pp.name + "=\""));
        }
        return m_names.emplace(&plan, std::move(names)).first->second;
    }
    static std::size_t positionOf(const StructPlan& plan, const PropertyPlan& pp) {
        return static_cast<std::size_t>(&pp - plan.properties.data());
    }

    ClassInfo makeInfo(const meta::Class& cls) {
        ClassInfo ci;
        ci.plan = &m_plans.forType(cls);
        ci.names = &namesOf(*ci.plan);
        if (!ci.plan->validNames) {
            for (const PropertyPlan& pp : ci.plan->properties)
                if (!text::isNCName(pp.name)) reportException<msg::XmlWriteInvalidName>(pp.name);
        }
        const meta::Package& package = cls->getOwningPackage();
        if (m_unqualified && package == m_unqualified) {
            ci.ref = cls->getName8();
        } else {
            for (const auto& [p, prefix] : m_prefixes)
                if (p == package) ci.ref = prefix + ":" + cls->getName8();
            if (ci.ref.empty()) ci.ref = cls->getQualifiedName();
        }
        const std::size_t colon = ci.ref.find(':');
        const bool valid = colon == std::string::npos
                               ? text::isNCName(ci.ref)
                               : text::isNCName(ci.ref.substr(0, colon)) && text::isNCName(ci.ref.substr(colon + 1));
        if (!valid) reportException<msg::XmlWriteInvalidName>(ci.ref);
        ci.classAttribute = encoded(std::string(" ") + kPrefix + ":class=\"" + ci.ref + "\"");
        return ci;
    }

    void indent(std::size_t depth) {
        m_out.put(Char('\n'));
        m_out.spaces(2 * (depth - 1));
    }

    void frameworkAttribute(std::string_view name) {
        m_out.put(Char(' '));
        m_out.ascii(kPrefix);
        m_out.put(Char(':'));
        m_out.utf8(name);
        m_out.ascii("=\"");
    }
    void uuid(const boost::uuids::uuid& id) {
        static constexpr char kHex[] = "0123456789abcdef";
        Char* to = m_out.room(36);
        for (std::size_t k = 0; k < 16; ++k) {
            if (k == 4 || k == 6 || k == 8 || k == 10) *to++ = Char('-');
            *to++ = static_cast<Char>(kHex[id.data[k] >> 4]);
            *to++ = static_cast<Char>(kHex[id.data[k] & 0xF]);
        }
        m_out.commit(36);
    }
    void uuidAttribute(std::string_view name, const boost::uuids::uuid& id) {
        frameworkAttribute(name);
        uuid(id);
        m_out.put(Char('"'));
    }

    // XML character data of text that is all XML can hold; false (with the
    // buffer then holding part of it) when some character needs the escaped
    // form. Markup text (`Strict` off) is written as it is whatever it holds.
    template <bool Strict = true>
    bool plain(std::u16string_view s) {
        std::size_t run = 0;  // start of the run of characters written as they are
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char32_t c = s[i];
            if (standsForItself(c)) continue;
            m_out.units(s.substr(run, i - run));
            run = i + 1;
            if (const std::string_view entity = entityOf(c); !entity.empty()) {
                m_out.ascii(entity);
            } else if (isHighSurrogate(c) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
                m_out.character(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
                ++i;
                run = i + 1;
            } else if (Strict) {
                // A control character, a lone surrogate, U+FFFE or U+FFFF.
                return false;
            } else {
                m_out.character(c);
            }
        }
        m_out.units(s.substr(run));
        return true;
    }
    template <bool Strict = true>
    bool plain(std::string_view bytes) {
        if (Strict && text::needsEscape(bytes)) return false;
        std::size_t run = 0;  // start of the plain run not yet copied
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const std::string_view entity = b < 0x80 ? entityOf(b) : std::string_view();
            if (entity.empty()) continue;
            m_out.utf8(bytes.substr(run, i - run));
            m_out.ascii(entity);
            run = i + 1;
        }
        m_out.utf8(bytes.substr(run));
        return true;
    }

    [[noreturn]] static void tooLarge(const PropertyPlan& pp) {
        reportException<msg::XmlWriteValueTooLarge>(pp.property->getQualifiedName(), std::to_string(kMaxValueBytes));
    }
    template <class S>
    static void checkSize(const PropertyPlan& pp, const S& s) {
        if (!fitsInValue(s)) tooLarge(pp);
    }

    template <class N>
    void number(N n) {
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
        m_out.ascii(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
    }

    template <class S>
    bool textValue(const PropertyPlan& pp, const S& s, bool escaped) {
        checkSize(pp, s);
        if (!escaped) return plain(s);
        std::string form;
        text::appendEscaped(form, s);
        m_out.utf8(form);
        return true;
    }

    // The text of an enumeration value; each value's text is made once per
    // document, by the enumeration's serializer where it has one.
    const std::u16string& enumText(const PropertyPlan& pp, const Value& v) {
        // The value's type is in the key: a serializer refuses a value of
        // another enumeration each time, not only the first.
        const void* type = v.getStoredType().impl();
        const std::int32_t value = v.getEnumValue();
        // Most properties write the same few values over and over: a small
        // table of the last ones spares the hashing.
        Recent& recent = m_recentEnums[(reinterpret_cast<std::uintptr_t>(&pp) / sizeof(PropertyPlan) +
                                        static_cast<std::uint32_t>(value)) %
                                       m_recentEnums.size()];
        if (recent.plan == &pp && recent.type == type && recent.value == value) return *recent.text;
        const void* maker = pp.enumSerializer ? static_cast<const void*>(pp.enumSerializer) : pp.enumType.impl();
        const EnumKey key{maker, type, value};
        auto it = m_enumTexts.find(key);
        if (it == m_enumTexts.end()) {
            std::u16string text =
                pp.enumSerializer ? pp.enumSerializer->toString(v) : meta::detail::enumNameOf(pp.enumType, key.value);
            it = m_enumTexts.emplace(key, std::move(text)).first;
        }
        recent = Recent{&pp, type, value, &it->second};
        return it->second;
    }

    // Appends the text of a primitive or enumeration value; false when the
    // value needs the escaped form and `escaped` is off (the caller then
    // drops what was appended).
    bool valueText(const PropertyPlan& pp, const Value& v, bool escaped) {
        switch (v.kind()) {
            case ValueKind::String16: return textValue(pp, std::u16string_view(v.getText16()), escaped);
            case ValueKind::String8: return textValue(pp, std::string_view(v.getText8()), escaped);
            case ValueKind::Boolean: m_out.ascii(v.getValue<bool>() ? "true" : "false"); return true;
            case ValueKind::Int32: number(v.getValue<std::int32_t>()); return true;
            case ValueKind::UInt32: number(v.getValue<std::uint32_t>()); return true;
            case ValueKind::UInt16: number(v.getValue<std::uint16_t>()); return true;
            case ValueKind::UInt64: number(v.getValue<std::uint64_t>()); return true;
            case ValueKind::Uuid: uuid(v.getValue<boost::uuids::uuid>()); return true;
            case ValueKind::Enum: {
                const std::u16string& name = enumText(pp, v);
                if (name.empty())
                    reportException<msg::XmlWriteNoLiteral>(pp.property->getQualifiedName(),
                                                            std::to_string(v.getEnumValue()));
                return textValue(pp, std::u16string_view(name), escaped);
            }
            default: reportException<msg::XmlWriteUnsupportedType>(pp.property->getQualifiedName());
        }
    }

    void valueElement(const PropertyPlan& pp, View tag, const Value& v, std::size_t depth, bool escaped) {
        indent(depth);
        m_out.put(Char('<'));
        m_out.same(tag);
        const std::size_t open = m_out.size();
        m_out.put(Char('>'));
        if (!escaped && !valueText(pp, v, false)) escaped = true;
        if (escaped) {
            m_out.truncate(open);
            frameworkAttribute("escaped");
            m_out.ascii("true\">");
            valueText(pp, v, true);
        }
        if (m_out.size() == open + 1) {
            m_out.back() = Char('/');
            m_out.put(Char('>'));
            return;
        }
        m_out.ascii("</");
        m_out.same(tag);
        m_out.put(Char('>'));
    }

    // The properties of an element or a datatype value after the open start
    // tag: attributes, then child elements, then the end of the element.
    template <class Get>
    void body(const StructPlan& plan, const Names& names, View tag, std::size_t depth, const ModelElement* element,
              Get&& get) {
        // Used before any nested body can grow m_pending.
        std::vector<Pending>& pending = pendingAt(depth);
        pending.clear();
        for (const PropertyPlan& pp : plan.properties) {
            if (pp.form != Form::Attribute) continue;
            Value v = get(pp);
            if (!v.hasPayload()) continue;
            const std::size_t start = m_out.size();
            m_out.same(names.attribute[positionOf(plan, pp)]);
            if (valueText(pp, v, false)) {
                m_out.put(Char('"'));
            } else {
                m_out.truncate(start);
                pending.push_back(Pending{&pp, std::move(v)});
            }
        }
        m_out.put(Char('>'));
        const std::size_t mark = m_out.size();
        for (const Pending& p : pending)
            valueElement(*p.plan, names.tag[positionOf(plan, *p.plan)], p.value, depth + 1, true);
        for (const PropertyPlan& pp : plan.properties) {
            const View ppTag = names.tag[positionOf(plan, pp)];
            switch (pp.form) {
                case Form::Attribute: break;
                case Form::Datatype: {
                    Value v = get(pp);
                    if (v.hasPayload()) datatypeElement(pp, ppTag, v, depth + 1);
                    break;
                }
                case Form::Values:
                case Form::Datatypes:
                    for (const Value& v : valuesOf(get(pp))) {
                        if (pp.form == Form::Values) valueElement(pp, ppTag, v, depth + 1, false);
                        else datatypeElement(pp, ppTag, v, depth + 1);
                    }
                    break;
                case Form::Containment:
                case Form::Reference: {
                    if (pp.form == Form::Reference && !m_associations) break;
                    Value v = get(pp);
                    if (AbstractOwnedCollection* c = v.getCollection()) {
                        if (!c->isElementCollection())
                            reportException<msg::XmlWriteUnsupportedType>(pp.property->getQualifiedName());
                        auto* ec = static_cast<AbstractElementCollection*>(c);
                        for (std::size_t i = 0; i < ec->size(); ++i) elementValue(pp, ppTag, ec->rawAt(i), depth + 1);
                    } else if (v.kind() == ValueKind::Sequence || v.kind() == ValueKind::Set) {
                        for (const Value& item : v.getValues()) elementValue(pp, ppTag, item.getElement(), depth + 1);
                    } else if (v.kind() == ValueKind::Element) {
                        elementValue(pp, ppTag, v.getElement(), depth + 1);
                    }
                    break;
                }
                case Form::Unsupported: {
                    if (!element) break;
                    const Value v = get(pp);
                    const AbstractOwnedCollection* c = v.getCollection();
                    if (c ? !c->empty() : v.hasPayload())
                        reportException<msg::XmlWriteUnsupportedType>(pp.property->getQualifiedName());
                    break;
                }
            }
        }
        if (m_out.size() == mark) {
            m_out.back() = Char('/');
            m_out.put(Char('>'));
            return;
        }
        indent(depth);
        m_out.ascii("</");
        m_out.same(tag);
        m_out.put(Char('>'));
    }

    static std::vector<Value> valuesOf(const Value& v) {
        if (AbstractOwnedCollection* c = v.getCollection()) return c->getValues();
        if (v.kind() == ValueKind::Sequence || v.kind() == ValueKind::Set) return v.getValues();
        if (v.hasPayload()) return {v};
        return {};
    }

    std::vector<Pending>& pendingAt(std::size_t depth) {
        if (m_pending.size() <= depth) m_pending.resize(depth + 1);
        return m_pending[depth];
    }

    void datatypeElement(const PropertyPlan& pp, View tag, const Value& v, std::size_t depth) {
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        const meta::DatatypeSerializer& serializer = *pp.datatypeSerializer;
        indent(depth);
        m_out.put(Char('<'));
        m_out.same(tag);
        body(*pp.datatypePlan, namesOf(*pp.datatypePlan), tag, depth, nullptr,
             [&](const PropertyPlan& inner) { return serializer.getPropertyValue(v, inner.property); });
    }

    // Whether the element is written in this document: the root or inside it
    // through written containments only. Answers are kept per container, so
    // the many references into one collection walk up only once.
    bool inside(const ModelElement& target) {
        if (target.isNull() || target->isProxy() || target->getModelImpl() != m_model) return false;
        if (target == m_root) return true;
        const meta::Property p = target->containmentFeature();
        if (!p || !p->isContainment() || !detail::isWritten(p)) return false;
        const ModelElement holder = target->container();
        auto known = m_inside.find(holder.impl());
        if (known != m_inside.end()) return known->second;
        const bool answer = inside(holder);
        m_inside.emplace(holder.impl(), answer);
        return answer;
    }

    void elementValue(const PropertyPlan& pp, View tag, const ModelElement& target, std::size_t depth) {
        if (target.isNull() || !target) return;
        if (pp.form == Form::Containment && !target->isProxy() && target->getModelImpl() == m_model) {
            writeElement(target, tag, depth);
            return;
        }
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        indent(depth);
        m_out.put(Char('<'));
        m_out.same(tag);
        if (pp.form == Form::Reference && inside(target)) {
            uuidAttribute("ref", target->identifier());
        } else {
            uuidAttribute("proxy", target->identifier());
            m_out.same(info(target->getMetaClass()).classAttribute);
        }
        m_out.ascii("/>");
    }

    void namespaceAttribute(std::string_view prefix, const std::u16string& uri) {
        m_out.ascii(" xmlns");
        if (!prefix.empty()) {
            m_out.put(Char(':'));
            m_out.utf8(prefix);
        }
        m_out.ascii("=\"");
        plain<false>(uri);
        m_out.put(Char('"'));
    }

    // The root (no containment tag) or an element in a containment.
    void writeElement(const ModelElement& e, View containmentTag, std::size_t depth) {
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        ++m_written;
        const ClassInfo& ci = info(e->getMetaClass());
        const bool root = containmentTag.empty();
        Text rootTag;
        if (root) rootTag = encoded(ci.ref);
        const View tag = root ? View(rootTag) : containmentTag;
        m_out.drain();
        if (!root) indent(depth);
        m_out.put(Char('<'));
        m_out.same(tag);
        if (root) {
            namespaceAttribute({}, m_schema->getUri());
            m_out.ascii(" xmlns:");
            m_out.ascii(kPrefix);
            m_out.ascii("=\"");
            m_out.ascii(kNamespace);
            m_out.put(Char('"'));
            for (const auto& [package, prefix] : m_prefixes) namespaceAttribute(prefix, package->getUri());
            if (m_unqualified) {
                frameworkAttribute("package");
                plain<false>(std::string_view(m_unqualified->getQualifiedName()));
                m_out.put(Char('"'));
            }
        } else {
            m_out.same(ci.classAttribute);
        }
        uuidAttribute("id", e->identifier());
        ModelElement::Impl& impl = *e.impl();
        body(*ci.plan, *ci.names, tag, depth, &e, [&](const PropertyPlan& pp) {
            return impl.getPropertyValue(pp.property, ModelElement::Impl::IN_MEMORY_ONLY);
        });
    }

    const SerializeCustomizer& m_customizer;
    const bool m_associations;
    const ModelElement& m_root;
    Model::Impl* m_model = nullptr;
    meta::Package m_schema;
    meta::Package m_unqualified;
    std::vector<std::pair<meta::Package, std::string>> m_prefixes;
    detail::PlanCache m_plans;
    std::unordered_map<const StructPlan*, Names> m_names;
    std::unordered_map<const void*, ClassInfo> m_classes;
    const void* m_lastClass = nullptr;
    const ClassInfo* m_lastInfo = nullptr;
    std::unordered_map<EnumKey, std::u16string, EnumKeyHash> m_enumTexts;  // nodes stay in place
    struct Recent {
        const PropertyPlan* plan = nullptr;
        const void* type = nullptr;
        std::int32_t value = 0;
        const std::u16string* text = nullptr;
    };
    std::array<Recent, 64> m_recentEnums{};
    std::vector<std::vector<Pending>> m_pending;
    std::unordered_map<const void*, bool> m_inside;
    std::size_t m_written = 0;  // elements
    Buffer<Char> m_out;
};

template <class Char>
void writeInto(std::basic_string<Char>& target, const SerializeCustomizer& customizer, bool associations,
               const ModelElement& element) {
    Writer<Char> writer(customizer, associations, element);
    writer.run();
    std::basic_string<Char> document = writer.take();
    target.swap(document);
}

}  // namespace

void XmlSerializer::serialize(const ModelElement& element, const SerializationOutput& output) const {
    if (const SerializationOutput::UTF16Sink* sink = output.utf16Pieces()) {
        Writer<char16_t> writer(m_customizer, m_associations, element, sink);
        writer.run();
    } else if (output.isUTF16()) writeInto(*output.utf16(), m_customizer, m_associations, element);
    else writeInto(*output.utf8(), m_customizer, m_associations, element);
}

}  // namespace qe::zero::io
