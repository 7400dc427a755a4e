/*
 * Writes and reads an enumeration property of a dictionary entry by the name of its literal
 * instead of its number. Both directions start in enumTargetOf, which resolves the reference to
 * the entry, the property and the enumeration of the linked metamodel. Properties of other types
 * are passed on to the reference's own setProperty and getProperty.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/any.hpp>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdiag/except.hpp"
#include "qe0/Value.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/data/Utils.hpp"

// The enumeration reads and writes by literal name that Utils.hpp declares;
// they take query references, so they live with the query interface.

namespace velmark::data {

namespace except = foundation::core::except;

namespace {

// The linked metamodel is searched by qualified name: a type named "Mode" is looked up as
// "velmark.data.Mode".
constexpr std::string_view kQualifiedPrefix = "velmark.data.";

// The entry a reference stands for, its property of that name and the type.
struct EnumTarget {
    CoderDataEntry entry;
    qe::zero::meta::Property property;
    qe::zero::meta::Enum linkedEnum;  // empty for a property of another type
};

EnumTarget enumTargetOf(const CoderDataReference& reference, const std::string& propertyName,
                        const qe::zero::evolution::pathfinder::LinkedMetamodel& linked) {
    EnumTarget target;
    // This form of any_cast throws boost::bad_any_cast if the reference holds something other than
    // a CoderDataEntry. The null test must follow directly, before the entry is dereferenced for
    // its class.
    target.entry = boost::any_cast<CoderDataEntry>(reference.getCoderDataEntry());
    if (target.entry.isNull()) except::throwMessage(CorvennaCoderApp::data::CoderDataEntryIsNull());
    const qe::zero::meta::Class metaClass = target.entry->getMetaClass();
    target.property = metaClass->getProperty(fl::i18n::to_ustring(propertyName));
    if (!target.property)
        except::throwMessage(
            CorvennaCoderApp::data::CoderDataEntryPropertyDoesNotExist(propertyName, metaClass->getName8()));
    const qe::zero::meta::Type& type = target.property->getType();
    if (type && type->isEnumeration())
        target.linkedEnum = linked.findEnum(std::string(kQualifiedPrefix) + type->getName8());
    return target;
}

// Asks the property's own type, not linkedEnum. An enumeration without a linked counterpart is
// still treated as one, so writing it is refused instead of falling through to the plain
// setProperty.
bool isEnumeration(const EnumTarget& target) {
    const qe::zero::meta::Type& type = target.property->getType();
    return type && type->isEnumeration();
}

// The stored type must match one of the three exactly. Any other content, such as a number, gives
// an empty name, as does a null const char*.
std::u16string literalNameOf(const boost::any& value) {
    if (const auto* wide = boost::any_cast<std::u16string>(&value)) return *wide;
    if (const auto* narrow = boost::any_cast<std::string>(&value)) return fl::i18n::to_ustring(*narrow);
    if (const auto* text = boost::any_cast<const char*>(&value)) return *text ? fl::i18n::to_ustring(*text) : u"";
    return {};
}

}  // namespace

void setEnumPropertyByLiteral(CoderDataReference& reference, const std::string& propertyName, const boost::any& value,
                              const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                              krdiag::util::diagnostics& diag) {
    // Stands outside the try block, so a null entry or an unknown property reaches the caller as
    // an exception, not as a diagnostic.
    const EnumTarget target = enumTargetOf(reference, propertyName, linked);
    const auto report = [&](const except::IException& e) {
        // Earlier items are dropped, so after a caught failure the diagnostics hold just that
        // failure.
        diag.clear();
        diag.add(e);
    };
    try {
        if (!isEnumeration(target)) {
            reference.setProperty(propertyName, value, diag);
            return;
        }
        const std::u16string name = literalNameOf(value);
        // Without a linked enumeration the literal stays empty and is refused by the same test as
        // an unknown name.
        const qe::zero::meta::EnumLiteral literal =
            target.linkedEnum ? target.linkedEnum->getLiteral(name) : qe::zero::meta::EnumLiteral();
        // A value made from no literal would be stored as the enumeration's
        // first value: refused instead.
        if (!literal)
            except::throwMessage(CorvennaCoderApp::data::UnknownEnumLiteral(
                name, target.property->getType()->getQualifiedName(), target.property->getName()));
        target.entry->setPropertyValue(target.property, qe::zero::Value::createEnumValue(literal),
                                       qe::zero::ModelElement::Impl::PUBLIC_ACCESS);
    } catch (const krdiag::except::ExceptionWithCauses& e) {
        report(e);
    } catch (const except::IMsgIDException& e) {
        report(e);
    }
}

boost::any getEnumPropertyLiteral(CoderDataReference& reference, const std::string& propertyName,
                                  const qe::zero::evolution::pathfinder::LinkedMetamodel& linked,
                                  krdiag::util::diagnostics& diag) {
    const EnumTarget target = enumTargetOf(reference, propertyName, linked);
    if (!isEnumeration(target)) return reference.getProperty(propertyName, diag);
    const std::int32_t value =
        target.entry->getPropertyValue(target.property, qe::zero::ModelElement::Impl::PUBLIC_ACCESS).getEnumValue();
    const qe::zero::meta::EnumLiteral literal =
        target.linkedEnum ? target.linkedEnum->getLiteralByValue(value) : qe::zero::meta::EnumLiteral();
    // The result holds a std::string, a type the setter accepts. A number that matches no literal
    // gives an empty string, and nothing is added to the diagnostics.
    return literal ? literal->getName8() : std::string();
}

}  // namespace velmark::data
