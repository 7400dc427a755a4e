// The XML reader: the text's outline (where each element lies) is built in
// one pass, then walked once in document order to create the elements;
// references wait until every element exists.

#include "qe0/io/XmlParser.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <boost/functional/hash.hpp>
#include <boost/lexical_cast.hpp>

#include "ModelAccess.hpp"
#include "fl/i18n.hpp"
#include "io/XmlOutline.hpp"
#include "io/XmlPlan.hpp"
#include "io/XmlText.hpp"
#include "qe0/Collections.hpp"
#include "qe0/Exceptions.hpp"
#include "qe0/Transaction.hpp"
#include "qe0/io/XmlFormat.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::io {

namespace msg = ::qe0::messages;
using detail::findPackage;
using detail::Form;
using detail::PropertyPlan;
using detail::StructPlan;

// ---- evolution hooks ----

namespace {
struct HookEntry {
    std::u16string version;
    EvolutionHook hook;
};
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
std::map<std::u16string, HookEntry>& hookTable() {
    static std::map<std::u16string, HookEntry> table;
    return table;
}
}  // namespace

void EvolutionHooks::registerHook(std::u16string family, std::u16string toVersion, EvolutionHook hook) {
    std::lock_guard lock(hookMutex());
    hookTable()[std::move(family)] = HookEntry{std::move(toVersion), std::move(hook)};
}

void EvolutionHooks::unregisterHook(const std::u16string& family) {
    std::lock_guard lock(hookMutex());
    hookTable().erase(family);
}

// ---- a text read along as it grows ----

struct TextCheckAhead::Handover {
    // The text checked so far, the whole text once ended (empty when the
    // reading failed), and who holds it.
    struct Text {
        std::string_view text;
        bool whole;
    };
    // Blocks until the text grew past `seen` bytes or ended; nothing when
    // the parse must let go of it.
    std::optional<Text> await(std::size_t seen) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return letGo.load(std::memory_order_relaxed) || ended || text.size() > seen; });
        if (letGo.load(std::memory_order_relaxed) || (ended && whole.empty())) return std::nullopt;
        return ended ? Text{whole, true} : Text{text, false};
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::string_view text;
    std::string_view whole;
    bool ended = false;
    bool reading = false;            // a parse reads along
    std::atomic<bool> letGo{false};  // the parse must let go of the text, or not start
    // What the parse reading along read to the end.
    Model model;
    std::u16string schemaUri;
    std::string_view modelText;
};

namespace {

// A message argument quoting document text: at most 64 bytes, cut at a
// character boundary.
std::string quote(std::string_view s) {
    constexpr std::size_t kMax = 64;
    if (s.size() <= kMax) return std::string(s);
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return std::string(s.substr(0, cut)) + "...";
}

// Text equal to a literal: with the literal's length known where this is
// inlined, its bytes are compared in place, not in a call.
bool equals(std::string_view s, std::string_view literal) {
    return s.size() == literal.size() && std::memcmp(s.data(), literal.data(), literal.size()) == 0;
}

bool isWhitespace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

// Which single-valued properties an element node gave already.
class Seen {
public:
    void reset(std::size_t n) {
        m_bits = 0;
        if (n > 64) m_many.assign(n, false);
    }
    // False when the ordinal was seen before.
    bool mark(std::uint32_t ordinal) {
        if (!m_many.empty()) {
            if (m_many[ordinal]) return false;
            m_many[ordinal] = true;
            return true;
        }
        const std::uint64_t bit = std::uint64_t{1} << ordinal;
        if (m_bits & bit) return false;
        m_bits |= bit;
        return true;
    }

private:
    std::uint64_t m_bits = 0;
    std::vector<bool> m_many;
};

meta::Package findPackageByUri(const meta::Package& top, std::u16string_view uri) {
    if (!top) return {};
    if (top->getUri() == uri) return top;
    for (const meta::Package& sub : top->getSubPackages())
        if (meta::Package found = findPackageByUri(sub, uri)) return found;
    return {};
}

meta::Class findClass(const meta::Package& top, std::string_view qualifiedName) {
    if (!top) return {};
    for (const meta::Type& t : top->getTypes()) {
        meta::Class c = meta::Class::cast(t);
        if (c && c->getQualifiedName() == qualifiedName) return c;
    }
    for (const meta::Package& sub : top->getSubPackages())
        if (meta::Class found = findClass(sub, qualifiedName)) return found;
    return {};
}

// An element, by its place in the document's outline.
using Node = std::size_t;
constexpr Node kNone = text::Outline::npos;
using Attribute = text::Attributes::Attribute;

class Reader {
public:
    // `text` is read where it lies and must outlive the reader.
    // `ahead`, when given, holds the document check made so far as the text grew.
    Reader(std::string_view text, bool evolve, text::DocumentCheck* ahead = nullptr,
           text::Outline* outlineAhead = nullptr)
        : m_text(text), m_evolve(evolve), m_ahead(ahead), m_outlineAhead(outlineAhead) {}

    Model read() {
        const std::optional<text::Problem> characters = m_ahead ? m_ahead->finish(m_text) : text::checkDocument(m_text);
        if (m_outlineAhead) m_outline = std::move(*m_outlineAhead);
        const std::optional<text::Problem> markup = m_outlineAhead ? m_outline.finish(m_text) : m_outline.build(m_text);
        // The fault first in the text: what a reading that stopped there gives.
        if (const auto& problem = text::firstProblem(characters, markup))
            reportException<msg::XmlMalformed>(std::string(problem->what), lineAt(problem->offset));
        Node root = kNone;
        for (Node n = m_outline.firstTop(); n != kNone; n = m_outline.nextTop(n)) {
            if (root != kNone) reportException<msg::XmlMalformed>(std::string("a second root element"), line(n));
            root = n;
        }
        readNamespaces(root);

        const ClassEntry* rootClass = resolveClass(m_outline.name(root));
        if (!rootClass) reportException<msg::XmlWrongRootElement>(quote(m_outline.name(root)), line(root));

        // Filled without undo records first; should a nested roll-back make
        // that fill inexact, once more with them.
        if (Model filled = fill(root, *rootClass, true)) return filled;
        return fill(root, *rootClass, false);
    }

    const std::u16string& schemaUri() const { return m_schemaUri; }

private:
    struct ClassEntry;

    // A new model holding the document; empty when `fast` and the fill turned
    // out inexact (the model is then destroyed).
    Model fill(Node root, const ClassEntry& rootClass, bool fast) {
        m_manyRefs.clear();
        m_singleRefs.clear();
        m_proxies.clear();
        // Builders belong to the model they fill.
        for (auto& [name, entry] : m_classes) {
            entry.builder.reset();
            entry.builderTried = false;
        }
        m_model = Model::create();
        m_impl = m_model.impl();
        struct LoadGuard {
            Model::Impl* model;
            ~LoadGuard() { model->decrementLoadCounter(); }
        } guard{m_impl};
        m_impl->incrementLoadCounter();
        try {
            Transaction t = m_impl->beginTransaction(true);
            const bool filling = fast && ModelAccess::beginFill(*m_impl);
            // Value elements and references are counted too: a little more room than the elements need.
            if (filling) ModelAccess::reserveFill(*m_impl, std::max(m_outline.size(), m_expectedElements));
            readElement(root, rootClass, nullptr, 1);
            resolveReferences();
            if (filling && !ModelAccess::fillIsExact(*m_impl)) {
                t.rollBack();  // still in fill mode: empties the model
                m_impl->destroy();
                return Model();
            }
            ModelAccess::endFill(*m_impl);
            t.commit();
        } catch (...) {
            ModelAccess::endFill(*m_impl);
            m_manyRefs.clear();
            m_singleRefs.clear();
            m_proxies.clear();
            m_impl->destroy();
            throw;
        }
        return m_model;
    }

    struct ClassEntry {
        meta::Class cls;
        const StructPlan* plan = nullptr;
        bool valuesFirst = false;  // no value element follows a nested one in written text
        // One builder serves every element of the class in one fill.
        mutable std::unique_ptr<ModelElement::Builder> builder;
        mutable bool builderTried = false;
    };
    // Where a new element goes.
    struct Attach {
        ModelElement parent;
        const PropertyPlan* plan;
        AbstractElementCollection* collection;  // many-valued containments
    };
    struct PendingRef {
        ModelElement owner;
        const PropertyPlan* plan;
        boost::uuids::uuid target;
        const ClassEntry* proxyClass;  // set for a reference into another model
        std::size_t offset;
    };
    // A value read for a property, made where it is kept: no temporary to
    // move from and destroy for each value of a document.
    struct ReadValue {
        template <class Make>
        ReadValue(const PropertyPlan* p, Make&& make) : plan(p), value(make()) {}
        const PropertyPlan* plan;
        Value value;
    };
    struct Scratch {
        text::Attributes attributes;
        std::vector<ReadValue> values;
        std::vector<std::pair<Node, const PropertyPlan*>> nested;
        std::vector<std::size_t> leftovers;
        Seen seen;
    };

    // ---- positions ----

    std::string lineAt(std::size_t offset) const { return std::to_string(text::lineOf(m_text, offset)); }
    // kNone stands for no place in particular: the first line.
    std::size_t offsetOf(Node n) const { return n == kNone ? 0 : m_outline.offset(n); }
    std::string line(Node n) const { return lineAt(offsetOf(n)); }

    // ---- namespaces and classes ----

    bool startsWith(std::string_view s, std::string_view prefix) const {
        // The first byte alone tells most property names from the prefix, and
        // most literals of one length apart.
        return s.size() >= prefix.size() && (prefix.empty() || s[0] == prefix[0]) &&
               std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
    }
    static bool isNamespaceDeclaration(std::string_view name) {
        return name == "xmlns" || (name.size() > 6 && name.compare(0, 6, "xmlns:") == 0);
    }

    void readNamespaces(Node root) {
        std::string prefix = "\n";  // matches no attribute until the framework namespace is bound
        text::Attributes& attributes = scratch(1).attributes;
        m_outline.attributes(root, attributes);
        for (const auto& a : attributes) {
            const std::string_view name = a.name;
            if (name == "xmlns") {
                m_defaultNs = a.value;
            } else if (isNamespaceDeclaration(name)) {
                m_prefixUris[std::string(name.substr(6))] = a.value;
                if (a.value == kNamespace) prefix = std::string(name.substr(6)) + ":";
            }
        }
        m_fw = prefix;
        m_attrId = prefix + "id";
        m_attrClass = prefix + "class";
        m_attrRef = prefix + "ref";
        m_attrProxy = prefix + "proxy";
        m_attrEscaped = prefix + "escaped";
        m_attrPackage = prefix + "package";

        if (!text::toUtf16(m_defaultNs, m_schemaUri))
            reportException<msg::XmlUnknownNamespace>(quote(m_defaultNs), line(root));
        for (const meta::Package& p : meta::MetaRegistry::getInstance().getRootPackages())
            if (p->getUri() == m_schemaUri && !m_schemaUri.empty()) m_schema = p;
        if (!m_schema && m_evolve) m_schema = olderVersionSchema();
        if (!m_schema) reportException<msg::XmlUnknownNamespace>(quote(unknownNamespace(root)), line(root));
        if (const Attribute* a = attributes.find(m_attrPackage)) {
            m_unqualified = findPackage(m_schema, std::string(a->value));
            if (!m_unqualified) reportException<msg::XmlUnknownPackage>(quote(a->value), line(root));
        }
    }

    // The namespace that a document of no registered schema is in: the
    // default one, or where it declares none, that of a prefixed root
    // element when no registered package has it.
    std::string unknownNamespace(Node root) {
        const std::string_view name = m_outline.name(root);
        const std::size_t colon = name.find(':');
        if (!m_defaultNs.empty() || colon == std::string_view::npos) return m_defaultNs;
        const auto uri = m_prefixUris.find(std::string(name.substr(0, colon)));
        if (uri == m_prefixUris.end() || packageByUri(uri->second)) return m_defaultNs;
        return uri->second;
    }

    // Text of another version of a registered family that has an evolution
    // hook is read in the registered schema (the versions differ only in their
    // namespace); the hook then carries the model to its version.
    meta::Package olderVersionSchema() const {
        const std::u16string family = meta::MetaRegistry::parseUri(m_schemaUri).second;
        if (family.empty()) return {};
        {
            std::lock_guard lock(hookMutex());
            if (hookTable().find(family) == hookTable().end()) return {};
        }
        for (const meta::Package& p : meta::MetaRegistry::getInstance().getRootPackages())
            if (meta::MetaRegistry::parseUri(p->getUri()).second == family) return p;
        return {};
    }

    meta::Package packageByUri(const std::string& uri) {
        std::u16string wide;
        if (!text::toUtf16(uri, wide)) return {};
        if (meta::Package p = findPackageByUri(m_schema, wide)) return p;
        for (const meta::Package& top : meta::MetaRegistry::getInstance().getRootPackages())
            if (meta::Package p = findPackageByUri(top, wide)) return p;
        return {};
    }

    // The class a class reference names; null when it names none.
    const ClassEntry* resolveClass(std::string_view ref) {
        // Siblings are mostly of one class: the last answer is tried before the table.
        if (m_lastClass && ref.size() == m_lastClassName.size() && startsWith(ref, m_lastClassName)) return m_lastClass;
        auto cached = m_classes.find(ref);
        if (cached != m_classes.end()) {
            m_lastClassName = cached->first;
            m_lastClass = &cached->second;
            return m_lastClass;
        }
        meta::Class cls;
        const std::size_t colon = ref.find(':');
        if (colon != std::string_view::npos) {
            const std::string prefix(ref.substr(0, colon));
            const std::string_view name = ref.substr(colon + 1);
            auto uri = m_prefixUris.find(prefix);
            if (uri == m_prefixUris.end() || uri->second == kNamespace) return nullptr;
            if (meta::Package p = packageByUri(uri->second)) {
                for (const meta::Type& t : p->getTypes())
                    if (t->getName8() == name) cls = meta::Class::cast(t);
            }
        } else if (ref.find('.') != std::string_view::npos) {
            // The document's own schema first: another version of it registers
            // its classes under the same qualified names.
            cls = findClass(m_schema, ref);
            if (!cls) cls = meta::Class::cast(meta::MetaRegistry::getInstance().getType(ref));
            if (!cls) {
                for (const meta::Package& top : meta::MetaRegistry::getInstance().getRootPackages())
                    if (!cls) cls = findClass(top, ref);
            }
        } else if (m_unqualified) {
            for (const meta::Type& t : m_unqualified->getTypes())
                if (t->getName8() == ref) cls = meta::Class::cast(t);
        }
        if (!cls) return nullptr;
        ClassEntry& entry = m_classes[std::string(ref)];
        entry.cls = cls;
        entry.plan = &m_plans.forType(cls);
        // Written in plan order, its values come before anything nested.
        bool nested = false;
        entry.valuesFirst = true;
        for (const PropertyPlan& pp : entry.plan->properties) {
            if (pp.form == Form::Containment || pp.form == Form::Reference) nested = true;
            else if (nested && pp.form != Form::Attribute && pp.form != Form::Unsupported) entry.valuesFirst = false;
        }
        return &entry;
    }

    // The framework attributes of an element node, found in one pass (the
    // first of each name, as a lookup by name would find it).
    struct Framework {
        const Attribute *id = nullptr, *cls = nullptr, *proxy = nullptr;
    };
    Framework frameworkOf(const text::Attributes& attributes) const {
        Framework f;
        for (const Attribute& a : attributes) {
            const std::string_view name = a.name;
            if (!startsWith(name, m_fw)) continue;
            if (!f.id && name == m_attrId) f.id = &a;
            else if (!f.cls && name == m_attrClass) f.cls = &a;
            else if (!f.proxy && name == m_attrProxy) f.proxy = &a;
        }
        return f;
    }

    const ClassEntry& classOf(Node node, const Attribute* a) {
        if (!a) reportException<msg::XmlMissingClass>(quote(m_outline.name(node)), line(node));
        const ClassEntry* entry = resolveClass(a->value);
        if (!entry) reportException<msg::XmlUnknownClass>(quote(a->value), line(node));
        return *entry;
    }

    boost::uuids::uuid identifierOf(Node node, const Attribute* a) {
        if (!a) reportException<msg::XmlMissingIdentifier>(quote(m_outline.name(node)), line(node));
        boost::uuids::uuid uuid;
        if (!text::parseUuid(a->value, uuid) || uuid.is_nil())
            reportException<msg::XmlInvalidIdentifier>(quote(a->value), line(node));
        return uuid;
    }

    // ---- values ----

    [[noreturn]] void invalidValue(const PropertyPlan& pp, std::string_view textValue, Node where) {
        reportException<msg::XmlInvalidValue>(quote(textValue), pp.name,
                                              pp.type ? pp.type->getQualifiedName() : std::string(), line(where));
    }

    template <class N>
    Value number(const PropertyPlan& pp, std::string_view textValue, Node where) {
        N n;
        if (!text::parseNumber(textValue, n)) invalidValue(pp, textValue, where);
        return Value::createPrimitiveValue(n);
    }

    Value literal(const PropertyPlan& pp, std::string_view textValue, bool escaped, Node where) {
        std::u16string wide;
        if (!(escaped ? text::unescape(textValue, wide) : text::toUtf16(textValue, wide)))
            invalidValue(pp, textValue, where);
        if (pp.enumSerializer) {
            try {
                return pp.enumSerializer->fromString(wide);
            } catch (const boost::bad_lexical_cast&) {}
        } else if (meta::EnumLiteral found = pp.enumType->getLiteral(wide)) {
            return Value::createEnumValue(found);
        }
        reportException<msg::XmlInvalidLiteral>(quote(textValue), pp.type->getQualifiedName(), line(where));
    }

    Value parseValue(const PropertyPlan& pp, std::string_view textValue, bool escaped, Node where) {
        if (textValue.size() > kMaxValueBytes)
            reportException<msg::XmlValueTooLarge>(pp.name, std::to_string(kMaxValueBytes), line(where));
        if (pp.kind == ValueKind::Enum && !escaped) {
            // Few literals, met again and again: each text is looked up once per read.
            auto& known = m_literals[&pp];
            for (const auto& [t, v] : known)
                if (t.size() == textValue.size() && startsWith(textValue, t)) return v;
            Value v = literal(pp, textValue, false, where);
            if (known.size() < kMaxKnownLiterals) known.emplace_back(std::string(textValue), v);
            return v;
        }
        if (pp.kind == ValueKind::Enum) return literal(pp, textValue, escaped, where);
        if (pp.kind == ValueKind::String16) {
            std::u16string wide;
            if (!(escaped ? text::unescape(textValue, wide) : text::toUtf16(textValue, wide)))
                invalidValue(pp, textValue, where);
            return Value::createPrimitiveValue(std::move(wide));
        }
        std::string bytes;
        if (escaped) {
            if (!text::unescape(textValue, bytes)) invalidValue(pp, textValue, where);
            textValue = bytes;
        }
        switch (pp.kind) {
            case ValueKind::String8: return Value::createPrimitiveValue(std::string(textValue));
            case ValueKind::Boolean:
                if (equals(textValue, "true")) return Value::createPrimitiveValue(true);
                if (equals(textValue, "false")) return Value::createPrimitiveValue(false);
                break;
            case ValueKind::Int32: return number<std::int32_t>(pp, textValue, where);
            case ValueKind::UInt32: return number<std::uint32_t>(pp, textValue, where);
            case ValueKind::UInt16: return number<std::uint16_t>(pp, textValue, where);
            case ValueKind::UInt64: return number<std::uint64_t>(pp, textValue, where);
            case ValueKind::Uuid: {
                boost::uuids::uuid u;
                if (text::parseUuid(textValue, u)) return Value::createPrimitiveValue(u);
                break;
            }
            default: break;
        }
        invalidValue(pp, textValue, where);
    }

    // The text of a value element (character data only; qe:escaped the only attribute).
    Value readValueElement(const PropertyPlan& pp, Node node) {
        bool escaped = false;
        m_outline.attributes(node, m_leafAttributes);
        for (const Attribute& a : m_leafAttributes) {
            const std::string_view v = a.value;
            if (a.name != m_attrEscaped || (v != "true" && v != "false"))
                reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
            escaped = v == "true";
        }
        std::string_view textValue;
        std::string joined;
        int parts = 0;
        m_outline.children(node, [&](text::Outline::Kind kind, Node, std::string_view value) {
            if (kind == text::Outline::Kind::Element)
                reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
            if (parts++ == 0) {
                textValue = value;
                // A decoded part lasts only until the next one.
                if (!inText(value)) textValue = joined.assign(value);
            } else {
                if (parts == 2 && textValue.data() != joined.data()) joined.assign(textValue);
                joined.append(value);
                textValue = joined;
            }
        });
        return parseValue(pp, textValue, escaped, node);
    }

    bool inText(std::string_view value) const {
        return value.data() >= m_text.data() && value.data() <= m_text.data() + m_text.size();
    }

    // The property a child node gives; null for whitespace between elements.
    const PropertyPlan* childProperty(const StructPlan& plan, Node node, text::Outline::Kind kind, Node c,
                                      std::string_view value) {
        if (kind != text::Outline::Kind::Element) {
            if (!isWhitespace(value))
                reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
            return nullptr;
        }
        const PropertyPlan* pp = plan.find(m_outline.name(c));
        if (!pp) reportException<msg::XmlUnknownProperty>(quote(m_outline.name(c)), plan.qualifiedName, line(c));
        return pp;
    }

    // A datatype value element: one attribute or value element per property.
    Value readDatatype(const PropertyPlan& pp, Node node, std::size_t depth) {
        if (depth > kMaxDepth) reportException<msg::XmlNestingTooDeep>(std::to_string(kMaxDepth), line(node));
        const StructPlan& plan = *pp.datatypePlan;
        const meta::DatatypeSerializer& serializer = *pp.datatypeSerializer;
        Value value = serializer.createDefaultValue();
        Seen seen;
        seen.reset(plan.properties.size());
        std::vector<std::pair<const PropertyPlan*, std::vector<Value>>> lists;
        auto single = [&](const PropertyPlan& inner, Value v) {
            if (!seen.mark(inner.ordinal)) reportException<msg::XmlDuplicateValue>(inner.name, line(node));
            value = serializer.setPropertyValue(value, inner.property, v);
        };
        m_outline.attributes(node, m_leafAttributes);
        for (const Attribute& a : m_leafAttributes) {
            const PropertyPlan* inner = plan.find(a.name);
            if (!inner) reportException<msg::XmlUnknownProperty>(quote(a.name), plan.qualifiedName, line(node));
            if (inner->form != Form::Attribute)
                reportException<msg::XmlMisplacedProperty>(inner->name, plan.qualifiedName, line(node));
            single(*inner, parseValue(*inner, a.value, false, node));
        }
        m_outline.children(node, [&](text::Outline::Kind kind, Node c, std::string_view text) {
            const PropertyPlan* inner = childProperty(plan, node, kind, c, text);
            if (!inner) return;
            switch (inner->form) {
                case Form::Attribute: single(*inner, readValueElement(*inner, c)); break;
                case Form::Datatype: single(*inner, readDatatype(*inner, c, depth + 1)); break;
                case Form::Values:
                case Form::Datatypes: {
                    Value v =
                        inner->form == Form::Values ? readValueElement(*inner, c) : readDatatype(*inner, c, depth + 1);
                    if (lists.empty() || lists.back().first != inner) lists.emplace_back(inner, std::vector<Value>());
                    lists.back().second.push_back(std::move(v));
                    break;
                }
                default: reportException<msg::XmlMisplacedProperty>(inner->name, plan.qualifiedName, line(c));
            }
        });
        for (auto& [inner, values] : lists)
            value = serializer.setPropertyValue(value, inner->property,
                                                Value::createSequenceValue(std::move(values), inner->type));
        return value;
    }

    // ---- elements ----

    Scratch& scratch(std::size_t depth) {
        while (m_scratch.size() <= depth) m_scratch.push_back(std::make_unique<Scratch>());
        return *m_scratch[depth];
    }

    void markSingle(Scratch& sc, const PropertyPlan& pp, Node where) {
        if (!sc.seen.mark(pp.ordinal)) duplicateValue(pp, where);
    }
    // Apart, so that the test above is made in place.
    [[noreturn, gnu::noinline]] void duplicateValue(const PropertyPlan& pp, Node where) {
        reportException<msg::XmlDuplicateValue>(pp.name, line(where));
    }

    // Values the builder did not take, set through reflection.
    void setReflectively(const ModelElement& e, Scratch& sc, bool all) {
        std::vector<Value> list;
        const PropertyPlan* listPlan = nullptr;
        auto flush = [&] {
            if (listPlan)
                e->setPropertyValue(listPlan->property, Value::createSequenceValue(std::move(list), listPlan->type));
            list.clear();
            listPlan = nullptr;
        };
        const std::size_t n = all ? sc.values.size() : sc.leftovers.size();
        for (std::size_t k = 0; k < n; ++k) {
            auto& [pp, v] = sc.values[all ? k : sc.leftovers[k]];
            if (!pp->many) {
                e->setPropertyValue(pp->property, v);
                continue;
            }
            if (AbstractOwnedCollection* c =
                    e->getPropertyValue(pp->property, ModelElement::Impl::IN_MEMORY_ONLY).getCollection()) {
                c->addValue(v);
                continue;
            }
            if (listPlan != pp) flush();
            listPlan = pp;
            list.push_back(std::move(v));
        }
        flush();
    }

    // The class's builder in its state when new; empty for a class without one.
    ModelElement::Builder* builderFor(const ClassEntry& entry) {
        if (entry.builder && entry.builder->reset()) return entry.builder.get();
        if (entry.builder || !entry.builderTried) {
            entry.builderTried = true;
            entry.builder = entry.cls->instantiateBuilder(m_model);
        }
        return entry.builder.get();
    }

    ModelElement create(const ClassEntry& entry, const boost::uuids::uuid& uuid, Scratch& sc, Node node) {
        const meta::Class& cls = entry.cls;
        if (cls->isAbstract()) reportException<msg::XmlAbstractClass>(cls->getQualifiedName(), line(node));
        if (m_impl->findElement(uuid)) {
            std::string t;
            text::appendUuid(t, uuid);
            reportException<msg::XmlDuplicateIdentifier>(t, line(node));
        }
        if (ModelElement::Builder* builder = builderFor(entry)) {
            sc.leftovers.clear();
            for (std::size_t k = 0; k < sc.values.size(); ++k)
                if (builder->setOrAdd(sc.values[k].plan->property, sc.values[k].value) < 0) sc.leftovers.push_back(k);
            ModelElement e = builder->create(uuid);
            if (e.isNull()) reportException<msg::XmlNotInstantiable>(cls->getQualifiedName(), line(node));
            setReflectively(e, sc, false);
            return e;
        }
        ElementFactory factory = cls->getElementFactory();
        if (!factory) reportException<msg::XmlNotInstantiable>(cls->getQualifiedName(), line(node));
        // Filled before it joins the model, so nothing of it is recorded for undo.
        ModelElement e(factory(m_model, uuid));
        setReflectively(e, sc, true);
        ModelElement::Impl::announceCreated(*e.impl());
        return e;
    }

    static void appendContained(AbstractElementCollection& collection, const ModelElement& parent,
                                const PropertyPlan& pp, const ModelElement& child) {
        // The steps of a collection's add, without the savepoint of its own
        // transaction, which would copy the growing collection at every add.
        collection.basicAdd(child);
        if (child->isProxy()) return;
        if (const meta::Property& opposite = collection.getOpposite()) child->inverseAdd(parent, opposite);
        const std::uint32_t index = pp.property->getIndex();
        if (child->container().impl() != parent.impl() || child->containmentIndex() != index)
            ModelElement::Impl::basicSetContainer(*child.impl(), parent.impl(), pp.property, index);
    }

    void attach(const Attach& at, const ModelElement& child) {
        if (at.collection) appendContained(*at.collection, at.parent, *at.plan, child);
        else at.parent->setPropertyValue(at.plan->property, Value::createElementValue(child));
    }

    AbstractElementCollection* elementCollection(const ModelElement& owner, const PropertyPlan& pp, Node where) {
        Value v = owner->getPropertyValue(pp.property, ModelElement::Impl::IN_MEMORY_ONLY);
        AbstractOwnedCollection* owned = v.getCollection();
        auto* c = owned && owned->isElementCollection() ? static_cast<AbstractElementCollection*>(owned) : nullptr;
        if (!c)
            reportException<msg::XmlMisplacedProperty>(pp.name, std::string(owner->getMetaClass()->getQualifiedName()),
                                                       line(where));
        return c;
    }

    ModelElement proxyFor(const ClassEntry& entry, const boost::uuids::uuid& uuid, Node where) {
        auto it = m_proxies.find(uuid);
        if (it != m_proxies.end()) return it->second;
        if (!entry.cls->getElementFactory())
            reportException<msg::XmlNotInstantiable>(entry.cls->getQualifiedName(), line(where));
        ModelElement proxy = m_impl->createProxy(entry.cls, uuid);
        m_proxies.emplace(uuid, proxy);
        return proxy;
    }

    void checkClass(const meta::Class& cls, const PropertyPlan& pp, Node where) {
        if (!cls->conformsTo(pp.elementType))
            reportException<msg::XmlWrongClass>(cls->getQualifiedName(), pp.name, pp.elementType->getQualifiedName(),
                                                line(where));
    }

    // A qe:ref or qe:proxy element.
    void readReference(const PropertyPlan& pp, Node node, const ModelElement& owner) {
        const ClassEntry* proxyClass = nullptr;
        const text::Attributes& attributes = m_leafAttributes;
        m_outline.attributes(node, m_leafAttributes);
        for (const Attribute& a : attributes) {
            const std::string_view name = a.name;
            if (name != m_attrRef && name != m_attrProxy && name != m_attrClass)
                reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
        }
        m_outline.children(node, [&](text::Outline::Kind kind, Node, std::string_view value) {
            if (kind == text::Outline::Kind::Element || !isWhitespace(value))
                reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
        });
        const Attribute* proxy = attributes.find(m_attrProxy);
        const Attribute* ref = attributes.find(m_attrRef);
        const bool isProxy = proxy != nullptr;
        if (isProxy == (ref != nullptr) || (!isProxy && attributes.find(m_attrClass)))
            reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
        const boost::uuids::uuid target = identifierOf(node, isProxy ? proxy : ref);
        if (isProxy) {
            proxyClass = &classOf(node, attributes.find(m_attrClass));
            checkClass(proxyClass->cls, pp, node);
        }
        (pp.many ? m_manyRefs : m_singleRefs)
            .push_back(PendingRef{owner, &pp, target, proxyClass, m_outline.offset(node)});
    }

    // The node's attributes, its identifier and the values its attributes
    // give, in the scratch of its depth.
    Scratch& beginElement(Node node, const StructPlan& plan, std::size_t depth, boost::uuids::uuid& uuid) {
        if (depth > kMaxDepth) reportException<msg::XmlNestingTooDeep>(std::to_string(kMaxDepth), line(node));
        Scratch& sc = scratch(depth);
        sc.values.clear();
        sc.nested.clear();
        sc.seen.reset(plan.properties.size());
        m_outline.attributes(node, sc.attributes);
        uuid = identifierOf(node, sc.attributes.find(m_attrId));
        m_impl->prefetchElement(uuid);  // looked up when the element is made

        const PropertyPlan* last = nullptr;
        for (const Attribute& a : sc.attributes) {
            // Without colons in the plan's names, a match there is neither a
            // framework attribute nor a namespace declaration ("xmlns" aside).
            const PropertyPlan* pp = plan.validNames ? plan.findNext(a.name, last) : nullptr;
            if (!pp || equals(pp->name, "xmlns")) {
                const std::string_view name = a.name;
                if (startsWith(name, m_fw)) {
                    if (name == m_attrId || (depth > 1 && name == m_attrClass) || (depth == 1 && name == m_attrPackage))
                        continue;
                    reportException<msg::XmlUnknownProperty>(quote(name), plan.qualifiedName, line(node));
                }
                if (isNamespaceDeclaration(name)) {
                    if (depth == 1) continue;
                    reportException<msg::XmlUnexpectedContent>(quote(m_outline.name(node)), line(node));
                }
                pp = plan.find(name);
                if (!pp) reportException<msg::XmlUnknownProperty>(quote(name), plan.qualifiedName, line(node));
            }
            last = pp;
            if (pp->form != Form::Attribute)
                reportException<msg::XmlMisplacedProperty>(pp->name, plan.qualifiedName, line(node));
            markSingle(sc, *pp, node);
            sc.values.emplace_back(pp, [&] { return parseValue(*pp, a.value, false, node); });
        }
        return sc;
    }

    static bool isValue(Form form) {
        return form == Form::Attribute || form == Form::Values || form == Form::Datatype || form == Form::Datatypes;
    }
    // A value of the element given by its child element `c`.
    void takeValue(Scratch& sc, const StructPlan& plan, const PropertyPlan& pp, Node c, std::size_t depth) {
        switch (pp.form) {
            case Form::Attribute:
                markSingle(sc, pp, c);
                sc.values.emplace_back(&pp, [&] { return readValueElement(pp, c); });
                break;
            case Form::Values: sc.values.emplace_back(&pp, [&] { return readValueElement(pp, c); }); break;
            case Form::Datatype:
                markSingle(sc, pp, c);
                sc.values.emplace_back(&pp, [&] { return readDatatype(pp, c, depth + 1); });
                break;
            case Form::Datatypes: sc.values.emplace_back(&pp, [&] { return readDatatype(pp, c, depth + 1); }); break;
            default: reportException<msg::XmlMisplacedProperty>(pp.name, plan.qualifiedName, line(c));
        }
    }

    // A contained element or a reference of `inner.parent`, given by its child element `c`.
    void readNested(Attach& inner, Node c, const PropertyPlan& pp, std::size_t depth) {
        const ModelElement& e = inner.parent;
        if (pp.form == Form::Reference) {
            readReference(pp, c, e);
            return;
        }
        if (inner.plan != &pp) {
            inner.plan = &pp;
            inner.collection = pp.many ? elementCollection(e, pp, c) : nullptr;
        }
        text::Attributes& attributes = scratch(depth + 1).attributes;
        m_outline.attributes(c, attributes);
        const Framework fw = frameworkOf(attributes);
        if (fw.proxy) {
            const ClassEntry& proxyClass = classOf(c, fw.cls);
            checkClass(proxyClass.cls, pp, c);
            attach(inner, proxyFor(proxyClass, identifierOf(c, fw.proxy), c));
            return;
        }
        const ClassEntry& childClass = classOf(c, fw.cls);
        checkClass(childClass.cls, pp, c);
        readElement(c, childClass, &inner, depth + 1);
    }

    ModelElement readElement(Node node, const ClassEntry& entry, const Attach* at, std::size_t depth) {
        if (m_growth && !m_outline.closed(node)) {
            // Read as it comes only where its values cannot follow its nested content.
            if (entry.valuesFirst) return readOpenElement(node, entry, at, depth);
            awaitClosed(node);
        }
        const StructPlan& plan = *entry.plan;
        boost::uuids::uuid uuid;
        Scratch& sc = beginElement(node, plan, depth, uuid);
        m_outline.children(node, [&](text::Outline::Kind kind, Node c, std::string_view text) {
            const PropertyPlan* pp = childProperty(plan, node, kind, c, text);
            if (!pp) return;
            if (isValue(pp->form)) {
                takeValue(sc, plan, *pp, c, depth);
            } else if (pp->form == Form::Containment || pp->form == Form::Reference) {
                if (!pp->many) markSingle(sc, *pp, c);
                sc.nested.emplace_back(c, pp);
            } else {
                reportException<msg::XmlMisplacedProperty>(pp->name, plan.qualifiedName, line(c));
            }
        });

        ModelElement e = create(entry, uuid, sc, node);
        if (at) attach(*at, e);

        // Contained elements and references; the scratch of deeper levels is
        // separate, and each level's own allocation keeps this one in place while they grow.
        Attach inner{e, nullptr, nullptr};
        for (const auto& [c, pp] : sc.nested) readNested(inner, c, *pp, depth);
        return e;
    }

    // ---- a text still growing ----

    // Thrown where the reading along must let go of the text: the whole
    // parse then reads it afresh.
    struct LetGo {};

    // An element whose end tag is still to come, read as its content comes:
    // the element is made at its first contained element or reference, so
    // that is where its values must be over (otherwise the whole parse reads
    // it). Its nested elements are read as they come as well.
    ModelElement readOpenElement(Node node, const ClassEntry& entry, const Attach* at, std::size_t depth) {
        const StructPlan& plan = *entry.plan;
        boost::uuids::uuid uuid;
        Scratch& sc = beginElement(node, plan, depth, uuid);
        Attach inner{ModelElement(), nullptr, nullptr};
        const auto make = [&] {
            if (!inner.parent.isNull()) return;
            inner.parent = create(entry, uuid, sc, node);
            if (at) attach(*at, inner.parent);
        };
        text::Outline::ChildCursor cursor;
        const auto visit = [&](text::Outline::Kind kind, Node c, std::string_view text) {
            if (m_growth->letGo.load(std::memory_order_relaxed)) throw LetGo{};
            const PropertyPlan* pp = childProperty(plan, node, kind, c, text);
            if (!pp) return;
            if (isValue(pp->form)) {
                if (!inner.parent.isNull()) throw LetGo{};
                awaitClosed(c);
                takeValue(sc, plan, *pp, c, depth);
                return;
            }
            if (pp->form != Form::Containment && pp->form != Form::Reference)
                reportException<msg::XmlMisplacedProperty>(pp->name, plan.qualifiedName, line(c));
            if (!pp->many) markSingle(sc, *pp, c);
            make();
            // Only a contained element is read while it grows.
            if (pp->form == Form::Reference) awaitClosed(c);
            readNested(inner, c, *pp, depth);
            awaitClosed(c);
        };
        while (!m_outline.childrenSoFar(node, cursor, visit)) {
            // Everything before the next child has been read (its open elements aside).
            m_outline.forgetBefore(cursor.next);
            if (!grow()) throw LetGo{};
        }
        make();
        return inner.parent;
    }

    void awaitClosed(Node c) {
        while (!m_outline.closed(c))
            if (!grow()) throw LetGo{};
    }

    // More of the text, outlined; false once it is whole and outlined to its
    // end. The whole text is checked as read() checks it.
    bool grow() {
        if (m_outlined == m_text.size()) {
            if (m_whole) return false;
            const std::optional<TextCheckAhead::Handover::Text> grown = m_growth->await(m_text.size());
            if (!grown) throw LetGo{};
            m_text = grown->text;
            if (grown->whole) {
                m_whole = true;
                if (m_ahead->finish(m_text)) throw LetGo{};
            }
        }
        // What has come is outlined a step at a time, the rest of a text that
        // ended before the fill came to it as well: the fill finds the text it
        // reads still in the cache, and what is outlined but not read yet
        // stays a step long.
        constexpr std::size_t kStep = 64 * 1024;
        m_outlined = std::min(m_text.size(), m_outlined + kStep);
        if (m_whole && m_outlined == m_text.size()) {
            if (m_outline.finish(m_text)) throw LetGo{};
        } else {
            m_outline.grown(m_text.substr(0, m_outlined));
            // Refused whatever follows: the text's own outline tells where (TextCheckAhead::refused).
            if (m_outline.refusal()) throw LetGo{};
        }
        return true;
    }

public:
    // Reads the text while it grows: a model read as read() would read it,
    // or LetGo (or another exception) where that cannot be made sure of.
    Model readGrowing(TextCheckAhead::Handover& growth, std::size_t expectedElements) {
        m_growth = &growth;
        m_expectedElements = expectedElements;
        while (m_outline.size() == 0)
            if (!grow()) throw LetGo{};
        const Node root = m_outline.firstTop();
        readNamespaces(root);
        const ClassEntry* rootClass = resolveClass(m_outline.name(root));
        if (!rootClass) throw LetGo{};
        Model filled = fill(root, *rootClass, true);
        if (!filled) throw LetGo{};
        try {
            while (grow()) {}
            if (m_outline.nextTop(root) != kNone) throw LetGo{};
        } catch (...) {
            filled->destroy();
            throw;
        }
        return filled;
    }

private:
    // ---- references ----

    ModelElement targetOf(const PendingRef& r) {
        if (r.proxyClass) return proxyFor(*r.proxyClass, r.target, kNone);  // lines come from the stored offset
        ModelElement target = m_impl->findElement(r.target);
        if (target.isNull()) {
            std::string t;
            text::appendUuid(t, r.target);
            reportException<msg::XmlDanglingReference>(t, r.plan->name, lineAt(r.offset));
        }
        if (!target->getMetaClass()->conformsTo(r.plan->elementType))
            reportException<msg::XmlWrongClass>(target->getMetaClass()->getQualifiedName(), r.plan->name,
                                                r.plan->elementType->getQualifiedName(), lineAt(r.offset));
        return target;
    }

    // Many-valued references first, restored exactly; then single-valued ones
    // through their setters, whose opposite upkeep then finds its collection
    // end already in place.
    void resolveReferences() {
        const ModelElement* owner = nullptr;
        const PropertyPlan* plan = nullptr;
        AbstractElementCollection* collection = nullptr;
        eachFetchedAhead(m_manyRefs, [&](const PendingRef& r) {
            ModelElement target = targetOf(r);
            if (owner == nullptr || !(*owner == r.owner) || plan != r.plan) {
                owner = &r.owner;
                plan = r.plan;
                collection = elementCollection(r.owner, *r.plan, kNone);
            }
            collection->basicAdd(target);
            if (r.plan->upkeep && !target->isProxy())
                if (const meta::Property& opposite = r.plan->property->getOpposite())
                    target->inverseAdd(r.owner, opposite);
        });
        eachFetchedAhead(m_singleRefs, [&](const PendingRef& r) {
            r.owner->setPropertyValue(r.plan->property, Value::createElementValue(targetOf(r)));
        });
    }

    // Visits the references in order, the index slot of each target fetched
    // a few ahead: targets lie anywhere in the index.
    template <class Visit>
    void eachFetchedAhead(const std::vector<PendingRef>& refs, Visit&& visit) {
        constexpr std::size_t kAhead = 8;
        const auto fetch = [&](std::size_t i) {
            if (i < refs.size() && !refs[i].proxyClass) m_impl->prefetchElement(refs[i].target);
        };
        for (std::size_t i = 0; i < kAhead; ++i) fetch(i);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            fetch(i + kAhead);
            visit(refs[i]);
        }
    }

    std::string_view m_text;
    bool m_evolve = false;
    text::DocumentCheck* m_ahead = nullptr;
    text::Outline* m_outlineAhead = nullptr;
    text::Outline m_outline;
    TextCheckAhead::Handover* m_growth = nullptr;  // set while the text grows
    bool m_whole = false;                          // the growing text has ended
    std::size_t m_outlined = 0;                    // of the text grown so far
    std::size_t m_expectedElements = 0;
    // Of value elements, datatypes and references, read before anything nested in them.
    text::Attributes m_leafAttributes;
    std::string m_defaultNs;
    std::u16string m_schemaUri;
    std::unordered_map<std::string, std::string> m_prefixUris;
    std::string m_fw, m_attrId, m_attrClass, m_attrRef, m_attrProxy, m_attrEscaped, m_attrPackage;
    meta::Package m_schema;
    meta::Package m_unqualified;
    Model m_model;
    Model::Impl* m_impl = nullptr;
    detail::PlanCache m_plans;
    std::unordered_map<std::string, ClassEntry, StringHash, std::equal_to<>> m_classes;
    std::string_view m_lastClassName;  // a key of m_classes
    const ClassEntry* m_lastClass = nullptr;
    std::unordered_map<boost::uuids::uuid, ModelElement, boost::hash<boost::uuids::uuid>> m_proxies;
    std::vector<PendingRef> m_manyRefs;
    std::vector<PendingRef> m_singleRefs;
    std::vector<std::unique_ptr<Scratch>> m_scratch;
    static constexpr std::size_t kMaxKnownLiterals = 32;
    std::unordered_map<const PropertyPlan*, std::vector<std::pair<std::string, Value>>> m_literals;
};

// The document of UTF-8 text: what follows a byte order mark.
std::string_view documentOf(std::string_view utf8) {
    if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.remove_prefix(3);
    return utf8;
}

// Carries a model read from text in the schema `schemaUri` through the
// family's evolution hook when asked to.
Model evolved(Model model, const std::u16string& schemaUri, bool evolve) {
    if (!evolve) return model;
    auto [version, family] = meta::MetaRegistry::parseUri(schemaUri);
    EvolutionHook hook;
    std::u16string target;
    {
        std::lock_guard lock(hookMutex());
        auto it = hookTable().find(family);
        if (it == hookTable().end() || it->second.version == version) return model;
        hook = it->second.hook;
        target = it->second.version;
    }
    Model result;
    try {
        result = hook(model, EvolutionRequest{family, version, target});
    } catch (...) {
        model->destroy();
        throw;
    }
    if (!result) {
        model->destroy();
        reportException<msg::XmlEvolutionFailed>(family, version, target);
    }
    return result;
}

// Reads the document and carries it through the family's evolution hook when asked to.
Model readDocument(std::string_view utf8, bool evolve, text::DocumentCheck* ahead = nullptr,
                   text::Outline* outlineAhead = nullptr) {
    Reader reader(documentOf(utf8), evolve, ahead, outlineAhead);
    Model model = reader.read();
    return evolved(std::move(model), reader.schemaUri(), evolve);
}

}  // namespace

void XmlParser::parseString(const std::string& text) {
    m_model.reset();
    m_model = readDocument(text, m_customizer.getEvolveIfNeeded());
}

void XmlParser::parseStringInPlace(std::string& text) {
    m_model.reset();
    m_model = readDocument(text, m_customizer.getEvolveIfNeeded());
}

TextCheckAhead::TextCheckAhead()
    : m_check(std::make_unique<text::DocumentCheck>()),
      m_outline(std::make_unique<text::Outline>()),
      m_handover(std::make_unique<Handover>()) {}

TextCheckAhead::~TextCheckAhead() {
    if (m_handover->model) m_handover->model->destroy();
}

void TextCheckAhead::grown(std::string_view textSoFar) noexcept {
    // Until the text tells whether it starts with a mark, nothing is checked.
    if (textSoFar.size() < 3) return;
    const std::string_view document = documentOf(textSoFar);
    m_check->grown(document);
    Handover& h = *m_handover;
    bool along = false;
    {
        std::lock_guard lock(h.mutex);
        along = h.reading;
        if (m_check->checked() > h.text.size()) h.text = document.substr(0, m_check->checked());
    }
    h.changed.notify_all();
    // A parse reading along outlines the text itself. Its head is outlined
    // here all the same, so that a fault in its first lines is known as the
    // text grows however the threads run; so is the rest once a character
    // failed, to tell whether a fault of the markup comes first.
    constexpr std::size_t kHead = std::size_t{1} << 20;
    if (!along || m_check->problem() || m_outline->readUpTo() < kHead) m_outline->grown(document);
    m_document = document;
    m_mark = textSoFar.size() - document.size();
    if (!m_refusedAt) decideRefusal();
}

void TextCheckAhead::decideRefusal() noexcept {
    // Each of the check and the outline finds its first problem at or past
    // where it has read to: the first of the two is certain once the other
    // has read past it, or found its own.
    const std::optional<text::Problem>& characters = m_check->problem();
    const std::optional<text::Problem>& markup = m_outline->refusal();
    const text::Problem* first = nullptr;
    if (characters && markup) first = &*text::firstProblem(characters, markup);
    else if (characters && characters->foundAt() <= m_outline->readUpTo()) first = &*characters;
    else if (markup && markup->foundAt() < m_check->checked()) first = &*markup;
    if (first) m_refusedAt = m_mark + first->offset;
}

std::optional<std::size_t> TextCheckAhead::refused(bool settle) noexcept {
    if (settle && !m_refusedAt) {
        moving();  // what the parse reading along outlined is outlined here
        m_outline->grown(m_document);
        decideRefusal();
    }
    return m_refusedAt;
}

void TextCheckAhead::moving() noexcept {
    Handover& h = *m_handover;
    std::unique_lock lock(h.mutex);
    h.letGo.store(true, std::memory_order_relaxed);
    h.changed.notify_all();
    h.changed.wait(lock, [&] { return !h.reading; });
}

void TextCheckAhead::ended(std::string_view wholeText) noexcept {
    Handover& h = *m_handover;
    {
        std::lock_guard lock(h.mutex);
        h.ended = true;
        h.whole = documentOf(wholeText);
    }
    h.changed.notify_all();
}

bool TextCheckAhead::holdsModelReadAlong() const noexcept {
    std::lock_guard lock(m_handover->mutex);
    return static_cast<bool>(m_handover->model);
}

void XmlParser::parseStringInPlace(std::string& text, TextCheckAhead& checked) {
    m_model.reset();
    TextCheckAhead::Handover& h = *checked.m_handover;
    if (Model read = std::move(h.model)) {
        h.model = Model();
        const std::string_view document = documentOf(text);
        // Only the text it was read from, as it stays.
        if (document.data() == h.modelText.data() && document.size() == h.modelText.size()) {
            m_model = evolved(std::move(read), h.schemaUri, m_customizer.getEvolveIfNeeded());
            return;
        }
        read->destroy();
    }
    m_model = readDocument(text, m_customizer.getEvolveIfNeeded(), checked.m_check.get(), checked.m_outline.get());
}

void XmlParser::readWhileGrowing(TextCheckAhead& text, std::size_t expectedBytes) noexcept {
    TextCheckAhead::Handover& h = *text.m_handover;
    {
        std::lock_guard lock(h.mutex);
        if (h.letGo.load(std::memory_order_relaxed) || h.reading || h.model) return;
        h.reading = true;
    }
    try {
        // Roughly one element per 200 bytes of a written dictionary.
        Reader reader(std::string_view(), m_customizer.getEvolveIfNeeded(), text.m_check.get());
        Model model = reader.readGrowing(h, expectedBytes / 200);
        std::lock_guard lock(h.mutex);
        h.model = std::move(model);
        h.schemaUri = reader.schemaUri();
        h.modelText = h.whole;
    } catch (...) {
        // Left to the whole parse, which refuses as it must.
    }
    {
        std::lock_guard lock(h.mutex);
        h.reading = false;
    }
    h.changed.notify_all();
}

void XmlParser::parseString(const std::u16string& text) {
    m_model.reset();
    std::u16string_view wide = text;
    if (!wide.empty() && wide.front() == u'\xFEFF') wide.remove_prefix(1);
    std::string utf8;
    const std::size_t bad = text::documentToUtf8(wide, utf8);
    if (bad != std::u16string_view::npos)
        reportException<msg::XmlMalformed>(std::string("an unpaired surrogate"),
                                           std::to_string(text::lineOf(utf8, utf8.size())));
    m_model = readDocument(utf8, m_customizer.getEvolveIfNeeded());
}

}  // namespace qe::zero::io
