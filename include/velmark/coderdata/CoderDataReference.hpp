#pragma once
// A cheap value handle on one dictionary entry for the code generator, which
// never sees the element classes: properties are read and written by name
// through the schema's reflection. Copies share one implementation, so a
// resolved name or resolve id set through one copy is seen by all; two
// handles made separately from the same entry share nothing.
//
// Every operation that needs the entry raises "CoderDataEntryIsNull" on a
// null handle (default-constructed or made from an empty entry), and
// "Quillon:class" "InvalidHandle" on a handle whose entry was removed since
// (getCoderDataEntry still gives its handle, which tests false); a name the
// entry's class does not have raises "CoderDataEntryPropertyDoesNotExist"
// (name, class name). The name "uuid", in any case, always denotes the
// entry's identity. The diagnostics arguments are never written.

#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "krdiag/diagnostics.hpp"
#include "velmark/data/CoderDataEntry.hpp"
#include "velmark/export.hpp"

namespace velmark {

class CoderDataRefImpl;

class VELMARK_API CoderDataReference {
public:
    // A null handle.
    CoderDataReference();
    // A new handle on `entry`; null when the entry handle is empty.
    explicit CoderDataReference(const velmark::data::CoderDataEntry& entry);
    CoderDataReference(const CoderDataReference&);
    CoderDataReference(CoderDataReference&&) noexcept;
    CoderDataReference& operator=(const CoderDataReference&);
    CoderDataReference& operator=(CoderDataReference&&) noexcept;
    virtual ~CoderDataReference();

    // The stored value as u16string, std::string, vector<u16string>, uuid, bool,
    // uint32/16/64, CoderDataReference or vector<CoderDataReference>; enumeration
    // values as their literal names (std::string). "DisplayName" gives the
    // resolved name while one is set.
    boost::any getProperty(const std::string& name, krdiag::util::diagnostics& diag) const;
    // The value as UTF-8 text, with the legacy and packaging paths of storage
    // classes; the empty text for a name the class does not have.
    std::string getStringProperty(const std::string& name, krdiag::util::diagnostics& diag) const;
    bool hasProperty(const std::string& name, krdiag::util::diagnostics& diag) const;
    // Converts `value` to the property's type and writes it through the class's
    // own setter in one transaction; any refusal rolls it back and propagates.
    void setProperty(const std::string& name, boost::any value, krdiag::util::diagnostics& diag);

    // The short class name ("StorageClass"); the empty text for a null handle.
    std::string getCoderDataReferenceClass() const;
    // "ustring", "string", "uuid", "bool", a qualified class or enumeration
    // name, or the empty text for the other types.
    std::string getPropertyTypeName(const std::string& name) const;
    bool isTypeUString(const std::string& name) const;
    bool isTypeStdString(const std::string& name) const;
    bool isTypeEnumeration(const std::string& name) const;
    bool isTypeUuid(const std::string& name) const;
    bool isTypeBoolean(const std::string& name) const;
    bool isTypeSingleAssociation(const std::string& name) const;
    bool isTypeMultiAssociation(const std::string& name) const;
    bool isTypeDerived(const std::string& name) const;
    bool isTypeReadOnly(const std::string& name) const;
    // True for a default-constructed handle and for one made from an empty entry.
    bool isNull() const;

    // The class's own properties, then each superclass's, up to but excluding
    // CoderDataEntry; each class's in name order.
    std::vector<std::string> getPropertyNames() const;
    // The same walk, collected from the visited class with that qualified name
    // on; empty when no visited class has it.
    std::vector<std::string> getPropertyNamesForClass(const std::string& qualifiedClassName) const;
    bool isLegacy() const;
    // "Name", or for a legacy entry outside the built-in package its "ClassName".
    std::u16string getUnresolvedName() const;
    void setResolvedName(const std::u16string& name);
    // A copy of the entry handle (an empty one for a null handle).
    boost::any getCoderDataEntry() const;
    // The "ID" of the dictionary holding the entry, cached once found; empty when none.
    std::u16string getContainerId() const;
    // Stores the text without its first "!".
    void setResolveId(const std::u16string& id);
    std::u16string getResolveId() const;

private:
    friend struct CoderDataReferenceAccess;
    explicit CoderDataReference(std::shared_ptr<CoderDataRefImpl> implementation);
    // A handle without implementation reads as a null reference; changing it
    // is refused as for one.
    const CoderDataRefImpl& view() const;
    CoderDataRefImpl& checked() const;

    std::shared_ptr<CoderDataRefImpl> impl;
};

}  // namespace velmark
