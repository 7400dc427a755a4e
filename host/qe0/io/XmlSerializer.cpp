// The XML writer: one pass over the containment tree, straight into text.

#include "qe0/io/XmlSerializer.hpp"

#include <charconv>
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
using detail::Form;
using detail::PropertyPlan;
using detail::StructPlan;
using detail::findPackage;

// ---- SerializeCustomizer ----

void SerializeCustomizer::registerPackage(const meta::Package& package, std::u16string prefix) {
    if (!package) return;
    const std::string p8 = fl::i18n::to_string(prefix);
    const bool reserved = p8 == kPrefix || (p8.size() >= 3 && (p8[0] | 0x20) == 'x' && (p8[1] | 0x20) == 'm' &&
                                            (p8[2] | 0x20) == 'l');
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


class Writer {
public:
    Writer(const SerializeCustomizer& customizer, bool associations, const ModelElement& root)
        : m_customizer(customizer), m_associations(associations), m_root(root) {}

    std::string run() {
        if (m_root.isNull() || !m_root || m_root->isProxy() || !m_root->getModelImpl())
            reportException<msg::XmlWriteEmptyElement>();
        m_model = m_root->getModelImpl();
        setUpNamespaces();
        m_out.reserve(4096);
        m_out.append("<?xml version=\"1.0\" encoding=\"");
        m_out.append(m_utf16 ? "UTF-16" : "UTF-8");
        m_out.append("\"?>\n");
        writeElement(m_root, nullptr, 1);
        m_out.push_back('\n');
        return std::move(m_out);
    }

    void setUtf16(bool on) { m_utf16 = on; }

private:
    struct ClassInfo {
        const StructPlan* plan = nullptr;
        std::string ref;
    };
    // A value waiting to be written as a value element.
    struct Pending {
        const PropertyPlan* plan;
        Value value;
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
        auto it = m_classes.find(cls.impl());
        if (it != m_classes.end()) return it->second;
        ClassInfo ci;
        ci.plan = &m_plans.forType(cls);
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
        return m_classes.emplace(cls.impl(), std::move(ci)).first->second;
    }

    void indent(std::size_t depth) {
        m_out.push_back('\n');
        m_out.append(2 * (depth - 1), ' ');
    }

    void attribute(std::string_view name, std::string_view value) {
        m_out.push_back(' ');
        m_out.append(name);
        m_out.append("=\"");
        m_out.append(value);
        m_out.push_back('"');
    }
    void frameworkAttribute(std::string_view name) {
        m_out.push_back(' ');
        m_out.append(kPrefix);
        m_out.push_back(':');
        m_out.append(name);
        m_out.append("=\"");
    }
    void uuidAttribute(std::string_view name, const boost::uuids::uuid& uuid) {
        frameworkAttribute(name);
        text::appendUuid(m_out, uuid);
        m_out.push_back('"');
    }

    [[noreturn]] static void tooLarge(const PropertyPlan& pp) {
        reportException<msg::XmlWriteValueTooLarge>(pp.property->getQualifiedName(), std::to_string(kMaxValueBytes));
    }
    static void checkSize(const PropertyPlan& pp, const std::string& s) {
        if (s.size() > kMaxValueBytes) tooLarge(pp);
    }
    static void checkSize(const PropertyPlan& pp, const std::u16string& s) {
        if (s.size() <= kMaxValueBytes / 3) return;
        std::string probe;
        text::appendUtf8(probe, s);
        checkSize(pp, probe);
    }

    template <class N>
    void number(N n) {
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
        m_out.append(buffer, r.ptr);
    }

    template <class S>
    bool textValue(const PropertyPlan& pp, const S& s, bool escaped) {
        checkSize(pp, s);
        if (escaped) {
            text::appendEscaped(m_out, s);
        } else {
            if (text::needsEscape(s)) return false;
            text::appendXml(m_out, s);
        }
        return true;
    }

    // Appends the text of a primitive or enumeration value; false (nothing
    // appended) when the value needs the escaped form and `escaped` is off.
    bool valueText(const PropertyPlan& pp, const Value& v, bool escaped) {
        switch (v.kind()) {
            case ValueKind::String16: return textValue(pp, v.getValue<std::u16string>(), escaped);
            case ValueKind::String8: return textValue(pp, v.getValue<std::string>(), escaped);
            case ValueKind::Boolean: m_out.append(v.getValue<bool>() ? "true" : "false"); return true;
            case ValueKind::Int32: number(v.getValue<std::int32_t>()); return true;
            case ValueKind::UInt32: number(v.getValue<std::uint32_t>()); return true;
            case ValueKind::UInt16: number(v.getValue<std::uint16_t>()); return true;
            case ValueKind::UInt64: number(v.getValue<std::uint64_t>()); return true;
            case ValueKind::Uuid: text::appendUuid(m_out, v.getValue<boost::uuids::uuid>()); return true;
            case ValueKind::Enum: {
                const std::u16string name = pp.enumSerializer ? pp.enumSerializer->toString(v)
                                                              : meta::detail::enumNameOf(pp.enumType, v.getEnumValue());
                if (name.empty())
                    reportException<msg::XmlWriteNoLiteral>(pp.property->getQualifiedName(),
                                                            std::to_string(v.getEnumValue()));
                return textValue(pp, name, escaped);
            }
            default: reportException<msg::XmlWriteUnsupportedType>(pp.property->getQualifiedName());
        }
    }

    void valueElement(const PropertyPlan& pp, const Value& v, std::size_t depth, bool escaped) {
        indent(depth);
        m_out.push_back('<');
        m_out.append(pp.name);
        const std::size_t open = m_out.size();
        m_out.push_back('>');
        if (!escaped && !valueText(pp, v, false)) escaped = true;
        if (escaped) {
            m_out.resize(open);
            frameworkAttribute("escaped");
            m_out.append("true\">");
            valueText(pp, v, true);
        }
        if (m_out.size() == open + 1) {
            m_out.back() = '/';
            m_out.push_back('>');
            return;
        }
        m_out.append("</");
        m_out.append(pp.name);
        m_out.push_back('>');
    }

    // The properties of an element or a datatype value after the open start
    // tag: attributes, then child elements, then the end of the element.
    template <class Get>
    void body(const StructPlan& plan, std::string_view tag, std::size_t depth, const ModelElement* element, Get&& get) {
        // Used before any nested body can grow m_pending.
        std::vector<Pending>& pending = pendingAt(depth);
        pending.clear();
        for (const PropertyPlan& pp : plan.properties) {
            if (pp.form != Form::Attribute) continue;
            Value v = get(pp);
            if (!v.hasPayload()) continue;
            const std::size_t start = m_out.size();
            m_out.push_back(' ');
            m_out.append(pp.name);
            m_out.append("=\"");
            if (valueText(pp, v, false)) {
                m_out.push_back('"');
            } else {
                m_out.resize(start);
                pending.push_back(Pending{&pp, std::move(v)});
            }
        }
        m_out.push_back('>');
        const std::size_t mark = m_out.size();
        for (const Pending& p : pending) valueElement(*p.plan, p.value, depth + 1, true);
        for (const PropertyPlan& pp : plan.properties) {
            switch (pp.form) {
                case Form::Attribute: break;
                case Form::Datatype: {
                    Value v = get(pp);
                    if (v.hasPayload()) datatypeElement(pp, v, depth + 1);
                    break;
                }
                case Form::Values:
                case Form::Datatypes:
                    for (const Value& v : valuesOf(get(pp))) {
                        if (pp.form == Form::Values)
                            valueElement(pp, v, depth + 1, false);
                        else
                            datatypeElement(pp, v, depth + 1);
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
                        for (std::size_t i = 0; i < ec->size(); ++i) elementValue(pp, ec->rawAt(i), depth + 1);
                    } else if (v.kind() == ValueKind::Sequence || v.kind() == ValueKind::Set) {
                        for (const Value& item : v.getValues()) elementValue(pp, item.getElement(), depth + 1);
                    } else if (v.kind() == ValueKind::Element) {
                        elementValue(pp, v.getElement(), depth + 1);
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
            m_out.back() = '/';
            m_out.push_back('>');
            return;
        }
        indent(depth);
        m_out.append("</");
        m_out.append(tag);
        m_out.push_back('>');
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

    void datatypeElement(const PropertyPlan& pp, const Value& v, std::size_t depth) {
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        const meta::DatatypeSerializer& serializer = *pp.datatypeSerializer;
        indent(depth);
        m_out.push_back('<');
        m_out.append(pp.name);
        body(*pp.datatypePlan, pp.name, depth, nullptr,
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

    void elementValue(const PropertyPlan& pp, const ModelElement& target, std::size_t depth) {
        if (target.isNull() || !target) return;
        if (pp.form == Form::Containment && !target->isProxy() && target->getModelImpl() == m_model) {
            writeElement(target, &pp, depth);
            return;
        }
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        indent(depth);
        m_out.push_back('<');
        m_out.append(pp.name);
        if (pp.form == Form::Reference && inside(target)) {
            uuidAttribute("ref", target->identifier());
        } else {
            uuidAttribute("proxy", target->identifier());
            frameworkAttribute("class");
            m_out.append(info(target->getMetaClass()).ref);
            m_out.push_back('"');
        }
        m_out.append("/>");
    }

    void writeElement(const ModelElement& e, const PropertyPlan* containment, std::size_t depth) {
        if (depth > kMaxDepth) reportException<msg::XmlWriteTooDeep>(std::to_string(kMaxDepth));
        const ClassInfo& ci = info(e->getMetaClass());
        const std::string_view tag = containment ? std::string_view(containment->name) : std::string_view(ci.ref);
        if (containment) indent(depth);
        m_out.push_back('<');
        m_out.append(tag);
        if (!containment) {
            m_out.append(" xmlns=\"");
            text::appendXml(m_out, m_schema->getUri());
            m_out.append("\" xmlns:");
            m_out.append(kPrefix);
            m_out.append("=\"");
            m_out.append(kNamespace);
            m_out.push_back('"');
            for (const auto& [package, prefix] : m_prefixes) {
                m_out.append(" xmlns:");
                m_out.append(prefix);
                m_out.append("=\"");
                text::appendXml(m_out, package->getUri());
                m_out.push_back('"');
            }
            if (m_unqualified) {
                frameworkAttribute("package");
                text::appendXml(m_out, m_unqualified->getQualifiedName());
                m_out.push_back('"');
            }
        } else {
            frameworkAttribute("class");
            m_out.append(ci.ref);
            m_out.push_back('"');
        }
        uuidAttribute("id", e->identifier());
        ModelElement::Impl& impl = *e.impl();
        body(*ci.plan, tag, depth, &e, [&](const PropertyPlan& pp) {
            return impl.getPropertyValue(pp.property, ModelElement::Impl::IN_MEMORY_ONLY);
        });
    }

    const SerializeCustomizer& m_customizer;
    const bool m_associations;
    const ModelElement& m_root;
    Model::Impl* m_model = nullptr;
    bool m_utf16 = false;
    meta::Package m_schema;
    meta::Package m_unqualified;
    std::vector<std::pair<meta::Package, std::string>> m_prefixes;
    detail::PlanCache m_plans;
    std::unordered_map<const void*, ClassInfo> m_classes;
    std::vector<std::vector<Pending>> m_pending;
    std::unordered_map<const void*, bool> m_inside;
    std::string m_out;
};

}  // namespace

void XmlSerializer::serialize(const ModelElement& element, const SerializationOutput& output) const {
    Writer writer(m_customizer, m_associations, element);
    writer.setUtf16(output.isUTF16());
    std::string document = writer.run();
    if (output.isUTF16()) {
        std::u16string wide;
        text::documentToUtf16(document, wide);
        output.utf16()->swap(wide);
    } else if (output.utf8()) {
        output.utf8()->swap(document);
    }
}

}  // namespace qe::zero::io
