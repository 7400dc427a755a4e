#pragma once
// Which properties of a class or datatype the XML form holds and how, found
// once per type from its meta-objects and shared by the writer and the reader.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qe0/Value.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0/meta/Serializers.hpp"

namespace qe::zero::io::detail {

enum class Form : std::uint8_t {
    Attribute,    // single primitive or enumeration value: an XML attribute
    Datatype,     // single datatype value: a child element with attributes
    Values,       // many primitive or enumeration values: child elements with text
    Datatypes,    // many datatype values: child elements with attributes
    Containment,  // contained elements: element nodes
    Reference,    // referenced elements: qe:ref / qe:proxy child elements
    Unsupported,  // a type without text form
};

struct StructPlan;

struct PropertyPlan {
    meta::Property property;
    std::string name;  // UTF-8
    Form form = Form::Unsupported;
    bool many = false;
    std::uint32_t ordinal = 0;          // position in the plan
    ValueKind kind = ValueKind::Empty;  // of attribute values: a primitive kind or Enum
    meta::Type type;
    meta::Enum enumType;
    const meta::PropertySerializer* enumSerializer = nullptr;  // format key ""
    meta::DataType dataType;
    const meta::DatatypeSerializer* datatypeSerializer = nullptr;
    const StructPlan* datatypePlan = nullptr;
    meta::Class elementType;
    // Reading a reference: keep its opposite in step, because the opposite is
    // not written itself.
    bool upkeep = false;
};

struct StructPlan {
    meta::StructuredType type;
    std::string qualifiedName;
    std::vector<PropertyPlan> properties;
    bool validNames = true;  // every property name is an XML name without colon

    const PropertyPlan* find(std::string_view name) const {
        auto it = m_byName.find(name);
        return it == m_byName.end() ? nullptr : &properties[it->second];
    }
    // The property with this name among the few after `previous` (a written
    // node gives its properties in plan order, skipping some); null when none
    // of them has it.
    const PropertyPlan* findNext(std::string_view name, const PropertyPlan* previous) const {
        const std::size_t from = previous ? previous->ordinal + 1 : 0;
        const std::size_t to = std::min(properties.size(), from + 4);
        for (std::size_t k = from; k < to; ++k) {
            const std::string& candidate = properties[k].name;
            if (candidate.size() == name.size() && std::memcmp(name.data(), candidate.data(), name.size()) == 0)
                return &properties[k];
        }
        return nullptr;
    }

private:
    friend class PlanCache;
    std::unordered_map<std::string_view, std::uint32_t> m_byName;
};

// Plans of the types one writer or reader meets; the meta-objects must not
// change while it lives.
class PlanCache {
public:
    const StructPlan& forType(const meta::StructuredType& type);

private:
    std::unordered_map<const void*, std::unique_ptr<StructPlan>> m_plans;
};

// The package of the tree under `top` with this qualified name; empty when none.
meta::Package findPackage(const meta::Package& top, const std::string& qualifiedName);

// Whether a property holds values of the XML form: stored, not transient, not
// derived, not the container side of a containment.
bool isWritten(const meta::Property& property);

}  // namespace qe::zero::io::detail
