/*
 * Turns the meta-description of a class or datatype into a StructPlan, the ordered list of
 * properties to write with the XML form of each. PlanCache::forType filters the properties, picks
 * a form from each one's type kind, then links nested datatype plans by calling itself. Plans are
 * built on first request and stay at a fixed address while the cache lives, so callers may keep
 * references to them.
 */
#include "io/XmlPlan.hpp"

#include "io/XmlText.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace qe::zero::io::detail {

// Depth-first search that tests a package before its subpackages; a null `top` gives an empty
// package.
meta::Package findPackage(const meta::Package& top, const std::string& qualifiedName) {
    if (!top) return {};
    if (top->getQualifiedName() == qualifiedName) return top;
    for (const meta::Package& sub : top->getSubPackages())
        if (meta::Package found = findPackage(sub, qualifiedName)) return found;
    return {};
}

bool isWritten(const meta::Property& p) {
    if (!p || p->isTransient() || p->isDerived()) return false;
    if (p->getIndex() == 0) return false;
    const meta::Property& opposite = p->getOpposite();
    // Of a containment pair only the containing side is written: nesting already shows the
    // container, so the back-pointing property is dropped.
    return !(opposite && opposite->isContainment() && !p->isContainment());
}

const StructPlan& PlanCache::forType(const meta::StructuredType& type) {
    auto found = m_plans.find(type.impl());
    if (found != m_plans.end()) return *found->second;
    auto plan = std::make_unique<StructPlan>();
    StructPlan& sp = *plan;
    // Registered before it is filled, so datatypes that hold each other find this entry instead of
    // recursing forever. Such an inner call may get an unfinished plan, of which only the address
    // is taken.
    m_plans.emplace(type.impl(), std::move(plan));
    sp.type = type;
    sp.qualifiedName = type->getQualifiedName();

    const meta::PropertySerializerRegistry& serializers = meta::PropertySerializerRegistry::getInstance();
    const bool isClass = static_cast<bool>(meta::Class::cast(type));
    for (const meta::Property& p : type->getAllProperties()) {
        // A datatype's properties carry no stored index; they are all its content.
        if (isClass ? !isWritten(p) : (!p || p->isTransient() || p->isDerived())) continue;
        PropertyPlan pp;
        pp.property = p;
        pp.name = p->getName8();
        pp.many = p->isMany() || p->isKeyed();
        pp.type = p->getType();
        if (!text::isNCName(pp.name)) sp.validNames = false;
        if (pp.type) {
            switch (pp.type->getKind()) {
                case meta::TypeKind::Primitive:
                    pp.kind = meta::PrimitiveType::cast(pp.type)->getValueKind();
                    if (pp.kind != ValueKind::Empty) pp.form = pp.many ? Form::Values : Form::Attribute;
                    break;
                case meta::TypeKind::Enumeration:
                    pp.kind = ValueKind::Enum;
                    pp.enumType = meta::Enum::cast(pp.type);
                    pp.enumSerializer = serializers.getPropertySerializer(pp.type, "");
                    pp.form = pp.many ? Form::Values : Form::Attribute;
                    break;
                case meta::TypeKind::DataType:
                    pp.kind = ValueKind::DataType;
                    pp.dataType = meta::DataType::cast(pp.type);
                    pp.datatypeSerializer = serializers.getDatatypeSerializer(pp.type);
                    // A datatype property of its own enclosing type stays Unsupported, as does one
                    // without a serializer.
                    if (pp.datatypeSerializer && pp.dataType.impl() != type.impl())
                        pp.form = pp.many ? Form::Datatypes : Form::Datatype;
                    break;
                case meta::TypeKind::Class:
                    // Inside a datatype, a class-typed property stays Unsupported, and the writer
                    // skips it without an error.
                    if (!isClass) break;
                    pp.kind = ValueKind::Element;
                    pp.elementType = meta::Class::cast(pp.type);
                    pp.form = p->isContainment() ? Form::Containment : Form::Reference;
                    if (pp.form == Form::Reference)
                        pp.upkeep = static_cast<bool>(p->getOpposite()) && !isWritten(p->getOpposite());
                    break;
            }
        }
        // Counts kept properties only: if the second of three is filtered out, the third gets
        // ordinal 1.
        pp.ordinal = static_cast<std::uint32_t>(sp.properties.size());
        sp.properties.push_back(std::move(pp));
    }
    // Datatype plans after the vector is complete, so their addresses hold.
    for (PropertyPlan& pp : sp.properties)
        if (pp.form == Form::Datatype || pp.form == Form::Datatypes) pp.datatypePlan = &forType(pp.dataType);
    // The keys are views into the names stored in `properties`, so the vector must not change from
    // here on.
    for (const PropertyPlan& pp : sp.properties) sp.m_byName.emplace(pp.name, pp.ordinal);
    return sp;
}

}  // namespace qe::zero::io::detail
