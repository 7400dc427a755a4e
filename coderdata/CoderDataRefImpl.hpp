#pragma once
// The implementation side of CoderDataReference, local to the library.

#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "krdiag/diagnostics.hpp"
#include "qe0/ModelElement.hpp"
#include "qe0/meta/Fwd.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"

namespace velmark {

// A text that the references of one answer share: a listing gives thousands
// of references the same dictionary identifier and file name.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::u16string text) : m_text(std::make_shared<const std::u16string>(std::move(text))) {}
    bool empty() const noexcept { return !m_text || m_text->empty(); }
    const std::u16string& text() const noexcept {
        static const std::u16string kEmpty;
        return m_text ? *m_text : kEmpty;
    }

private:
    std::shared_ptr<const std::u16string> m_text;
};

class CoderDataRefImpl {
public:
    virtual ~CoderDataRefImpl() = default;

    virtual boost::any getProperty(const std::string& name, krdiag::util::diagnostics& diag) const = 0;
    virtual std::string getStringProperty(const std::string& name, krdiag::util::diagnostics& diag) const = 0;
    virtual bool hasProperty(const std::string& name) const = 0;
    virtual void setProperty(const std::string& name, const boost::any& value) = 0;
    virtual std::string getCoderDataReferenceClass() const = 0;
    virtual std::string getPropertyTypeName(const std::string& name) const = 0;
    virtual bool isTypeUString(const std::string& name) const = 0;
    virtual bool isTypeStdString(const std::string& name) const = 0;
    virtual bool isTypeEnumeration(const std::string& name) const = 0;
    virtual bool isTypeUuid(const std::string& name) const = 0;
    virtual bool isTypeBoolean(const std::string& name) const = 0;
    virtual bool isTypeSingleAssociation(const std::string& name) const = 0;
    virtual bool isTypeMultiAssociation(const std::string& name) const = 0;
    virtual bool isTypeDerived(const std::string& name) const = 0;
    virtual bool isTypeReadOnly(const std::string& name) const = 0;
    virtual bool isNull() const = 0;
    virtual std::vector<std::string> getPropertyNames() const = 0;
    virtual std::vector<std::string> getPropertyNamesForClass(const std::string& qualifiedClassName) const = 0;
    virtual bool isLegacy() const = 0;
    virtual std::u16string getUnresolvedName() const = 0;
    virtual std::u16string getContainerId() = 0;
    virtual boost::any getCoderDataEntry() const = 0;

    // Set by name resolution; "DisplayName" reads resolvedName while it is not empty.
    std::u16string resolvedName;
    // Cache of the holding dictionary's "ID", filled by the first getContainerId that finds one.
    SharedText containerId;
    SharedText resolveId;
};

struct CoderDataReferenceAccess {
    // A reference on any framework element: an entry, or a record such as a
    // ReferenceContainerInfo that the entries hold. Null for an empty handle.
    static CoderDataReference make(const qe::zero::ModelElement& element);
    // The element behind the reference; empty for a null one.
    static qe::zero::ModelElement element(const CoderDataReference& reference);
    // getProperty of a schema property of the entry's class found beforehand
    // (not "uuid", a legacy record or "DisplayName"), without finding it by name.
    static boost::any read(const CoderDataReference& reference, const qe::zero::meta::Property& property);
    // Whether the entry's class is named `className` exactly (getCoderDataReferenceClass, without its copy).
    static bool isOfClass(const CoderDataReference& reference, const std::string& className);
    // setResolvedName without a copy of the name; the name as the reference now holds it.
    static const std::u16string& setResolvedName(CoderDataReference& reference, std::u16string&& name);
    // The resolve identifier as setResolveId stores it ("!" taken out), to be shared by references.
    static SharedText storedResolveId(const std::u16string& id);
    static void setResolveId(CoderDataReference& reference, const SharedText& stored);

    // The holding dictionaries' "ID"s of the references of one answer: the
    // first reference of each model looks the dictionary up, the others
    // take what it found (the model does not change during the answer).
    class ContainerIds {
    public:
        // Held by the reference (or by this object) until the next call.
        const std::u16string& of(const CoderDataReference& reference);

    private:
        const void* m_model = nullptr;
        SharedText m_id;
    };
};

}  // namespace velmark
