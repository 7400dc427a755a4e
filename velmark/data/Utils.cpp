/*
 * Copies, compares, names and removes the entries of a coder-data dictionary, mostly by walking
 * their properties by name through the query interface. The property copies funnel into one
 * routine that turns the target dictionary's business rules off, takes the copyable names of a
 * class and moves each value from source to target. Comparison starts from the same list of names,
 * so what is copied is also what is compared. Associations are not in that list; the storage-class
 * copies below rebuild or share them one at a time. The property copies and implementation clones
 * open no transaction, so a caller that needs all or nothing opens its own, while the removal of
 * cut entries commits one per entry.
 */
#include "velmark/data/Utils.hpp"

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/uuid/uuid.hpp>

#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krsv/messages.hpp"
#include "velmark/data/AbstractMemorySection.hpp"
#include "velmark/data/AbstractStorageClass.hpp"
#include "velmark/data/AccessMethod.hpp"
#include "velmark/data/CoderDataCloner.hpp"
#include "velmark/data/DictionaryAccess.hpp"
#include "velmark/data/QueryAccess.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/RuntimeEnvironment.hpp"
#include "velmark/data/SequenceEdits.hpp"
#include "velmark/data/TimerService.hpp"

namespace velmark::data {

namespace {

namespace except = foundation::core::except;

// Passed as the class whose properties are listed, so that only the values shared by structured
// and unstructured implementations are copied.
constexpr const char* kGroupImplementationClass = "velmark.data.GroupImplementation";

// The reference casts throw boost::bad_any_cast when a value holds another type than T.
// compareValue chooses T from the first value alone, so a second value of another type ends in
// that exception and not in false.
template <class T>
bool sameAs(const boost::any& a, const boost::any& b) {
    const T& second = boost::any_cast<const T&>(b);
    const T& first = boost::any_cast<const T&>(a);
    return first == second;
}

std::string qualifiedClassNameOf(const qe::zero::ModelElement& element) {
    return element->getMetaClass()->getQualifiedName();
}

// The model of the element, refused when the element is empty (every clone
// below would otherwise dereference nothing).
qe::zero::Model modelOf(const qe::zero::ModelElement& element, const char* operation) {
    if (element.isNull()) throw std::invalid_argument(std::string(operation) + ": no element of the target model");
    return element->getModel();
}

// The ID of the dictionary the target belongs to: the switch is kept there.
std::u16string dictionaryIdOf(const CoderDataEntry& target) {
    // The dictionary is found through the model and not through the target's owner, so a freshly
    // created clone that nobody has attached yet can already be filled.
    if (target.isNull()) throw std::invalid_argument("copyPropertiesOfClass: empty target");
    qe::zero::Model model = target->getModel();
    const Container container = containerOfModel(model);
    if (!container) throw std::invalid_argument("copyPropertiesOfClass: the target lies in no dictionary model");
    return container->getID();
}

// Turns the business rules of one dictionary off for its lifetime, then puts
// the switch back as it was: a caller that had turned it off itself keeps it so.
class BusinessRulesOff {
public:
    // The previous state is read before the body changes the switch. With two nested guards on one
    // dictionary, the outer saves false and the inner saves true; the inner then leaves the rules
    // off when it ends, and only the outer turns them on again.
    explicit BusinessRulesOff(std::u16string id) : m_id(std::move(id)), m_before(dictionaryAccess().rulesOff(m_id)) {
        dictionaryAccess().setRulesOff(m_id, true);
    }
    // A destructor is noexcept unless declared otherwise, so an exception leaving it would end the
    // program, also while another exception is already unwinding a failed copy.
    ~BusinessRulesOff() {
        try {
            dictionaryAccess().setRulesOff(m_id, m_before);
        } catch (...) {
            // Setting a switch allocates at most; nothing further can fail here.
        }
    }
    // A copied guard would put the switch back twice, the first time while the other guard still
    // relies on it.
    BusinessRulesOff(const BusinessRulesOff&) = delete;
    BusinessRulesOff& operator=(const BusinessRulesOff&) = delete;

private:
    // Must stay declared before m_before: members are initialised in declaration order, and
    // m_before is read from the registry with m_id.
    std::u16string m_id;
    bool m_before;
};

// ---- what the copies and comparisons ask of the query interface ----

std::string checksumOf(const CoderDataEntry& entry) { return queryAccess().entryChecksum(entry); }

// hasNonLegacyCoderData compares this name with unqualified ones such as "LegacyStorageClass". The
// names from qualifiedClassNameOf start with "velmark.data.", so the two forms cannot be
// exchanged.
std::string referenceClassOf(const CoderDataEntry& entry) { return queryAccess().namedProperties(entry)->className(); }

}  // namespace

// ---- comparison, copy names, data-source text ----

bool booleanOfText(const std::string& text) {
    // Case does not matter but the whole text must match: "TRUE" gives true and "False" gives
    // false, while "1", " true" or an empty text is reported as InvalidValue.
    if (boost::algorithm::iequals(text, "true")) return true;
    if (!boost::algorithm::iequals(text, "false")) qe::zero::reportException<qe0::messages::InvalidValue>();
    return false;
}

// The type held by the first value selects the comparison, and the match is exact: a signed int or
// an enumeration is not on the list and throws, as does an empty any, whose type is void. A
// property of a new type needs its own row here before implementations holding it can be compared.
bool compareValue(const boost::any& a, const boost::any& b) {
    const std::type_info& type = a.type();
    if (type == typeid(std::u16string)) return sameAs<std::u16string>(a, b);
    if (type == typeid(std::string)) return sameAs<std::string>(a, b);
    if (type == typeid(boost::uuids::uuid)) return sameAs<boost::uuids::uuid>(a, b);
    if (type == typeid(bool)) return sameAs<bool>(a, b);
    if (type == typeid(unsigned int)) return sameAs<unsigned int>(a, b);
    if (type == typeid(unsigned short)) return sameAs<unsigned short>(a, b);
    if (type == typeid(unsigned long)) return sameAs<unsigned long>(a, b);
    // Lists and references are no attribute values: the caller must learn of
    // them rather than read them as unequal.
    throw std::invalid_argument(std::string("compareValue: values of type ") + type.name() + " are not compared");
}

std::vector<std::string> getCopyablePropertyNames(const CoderDataEntry& entry, const std::string& qualifiedClassName) {
    const std::unique_ptr<NamedProperties> reference = queryAccess().namedProperties(entry);
    std::vector<std::string> names;
    for (const std::string& name : reference->propertyNamesForClass(qualifiedClassName)) {
        // Read-only and derived values are not for setting, and an association needs a clone or a
        // shared element chosen by the caller. The name is left out because a copy beside its
        // source would clash with it; callers set it separately through getUniqueCopyName.
        if (reference->isReadOnly(name) || reference->isDerived(name) || reference->isAssociation(name) ||
            name == "Name")
            continue;
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> getCopyablePropertyNames(const CoderDataEntry& entry) {
    if (entry.isNull()) throw std::invalid_argument("getCopyablePropertyNames: empty entry");
    return getCopyablePropertyNames(entry, qualifiedClassNameOf(entry));
}

// The names come from the other implementation and both sides are read by them, so the caller
// first makes sure that both are of the same class, as StructuredImplementation's isEqual does.
// The first difference ends the walk. With comparePlacement false, two implementations that differ
// in Placement alone are equal.
bool haveSameImplementationProperties(const StructuredImplementation::Impl& self, const GroupImplementation& other,
                                      bool comparePlacement) {
    const std::vector<std::string> names = getCopyablePropertyNames(other);
    const std::unique_ptr<NamedProperties> mine = queryAccess().namedProperties(self.This());
    const std::unique_ptr<NamedProperties> theirs = queryAccess().namedProperties(other);
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    for (const std::string& name : names) {
        if (name == "Name") continue;
        if (!comparePlacement && name == "Placement") continue;
        const boost::any selfValue = mine->get(name, diag);
        if (!compareValue(selfValue, theirs->get(name, diag))) return false;
    }
    return true;
}

// Compares content by checksum and not identity: two separate entries in different dictionaries
// can match. copyStorageClassSettings relies on this to reuse a memory section the target already
// has.
bool haveSameChecksum(const CoderDataEntry& a, const CoderDataEntry& b) { return checksumOf(a) == checksumOf(b); }

bool isSameDefinitions(const C_Definitions& a, const C_Definitions& b) { return a->getUUID() == b->getUUID(); }

// For "Speed" the candidates are "Speed", "Speed_copy", "Speed_copy1", "Speed_copy2" and so on,
// and the first one free for className wins. An empty target has nothing to clash with and returns
// the name unchanged. Call this before the copy itself bears the name, or the lookup may find the
// copy and count the name as taken.
std::u16string getUniqueCopyName(const C_Definitions& target, const std::u16string& className,
                                 const std::u16string& name) {
    if (target.isNull()) return name;
    const auto isFree = [&](const std::u16string& candidate) {
        return target->findEntry(className, candidate).isNull();
    };
    if (isFree(name)) return name;
    const std::u16string base = name + u"_copy";
    std::u16string candidate = base;
    for (unsigned long long n = 1; !isFree(candidate); ++n) candidate = base + fl::i18n::to_ustring(std::to_string(n));
    return candidate;
}

// 0 and 1 have texts of their own; every other number, negative ones included, reads as
// "Standalone".
std::u16string multiInstanceGroupingToString(int placement) {
    switch (placement) {
        case 0: return u"InheritedFromParent";
        case 1: return u"ModelDataStructure";
        default: return u"Standalone";
    }
}

// Takes the texts multiInstanceGroupingToString produces, so 1 becomes "ModelDataStructure" there
// and "InSelf" here. The match is exact, case included, and an unknown text gives an empty string,
// which callers can tell from a real placement.
std::u16string multiInstanceGroupingToPlacement(const std::u16string& grouping) {
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 3> kPlacements{{
        {u"InheritedFromParent", u"InParent"},
        {u"ModelDataStructure", u"InSelf"},
        {u"Standalone", u"Standalone"},
    }};
    for (const auto& [text, placement] : kPlacements)
        if (grouping == text) return std::u16string(placement);
    return {};
}

// The text comes from one of three places: a fixed message, the entry's own package or the
// registry's name for the container. A container in another context than the three listed gives an
// empty text. The registry lookup sits in a lambda so that it runs only on the paths that use it.
std::u16string getDataSourceText(const Container& container, const CoderDataNamedEntry& entry) {
    const std::string context = container->getContext();
    if (context != "dictionary" && context != "model" && context != "shipping_dictionary") return {};
    const auto registryText = [&] { return dictionaryAccess().dataSourceName(container); };
    const std::string className = qualifiedClassNameOf(entry);
    const auto package = [&]() -> std::u16string {
        if (const auto legacy = qe::zero::handle_cast<LegacyStorageClass>(entry)) return legacy->getPackage();
        if (const auto legacy = qe::zero::handle_cast<LegacyMemorySection>(entry)) return legacy->getPackage();
        return {};
    };
    // For built-in entries the exact class name decides first, and the remaining legacy kinds take
    // the registry text unchanged.
    if (entry->getIsBuiltin()) {
        if (className == "velmark.data.LegacyStorageClass")
            return krsvGetMessageFromMessageIDAsUString("CorvennaCoderApp:core:BuiltinSource");
        if (className == "velmark.data.LegacyMemorySection") return package();
        if (entry->isLegacy()) return registryText();
        const std::u16string text = registryText();
        // For a container whose ID starts with '!', the first character of the registry text is
        // dropped, whatever it is: "!Demo" becomes "Demo". The test for an empty text is needed
        // because substr(1) on an empty string throws std::out_of_range.
        if (!container->getID().empty() && container->getID().front() == u'!' && !text.empty()) return text.substr(1);
        return text;
    }
    // Entries that are not built in show their package for both legacy classes, unlike the
    // built-in legacy storage class above, which shows the message.
    if (qe::zero::handle_cast<LegacyStorageClass>(entry) || qe::zero::handle_cast<LegacyMemorySection>(entry))
        return package();
    return registryText();
}

std::u16string getDataSourceOfDefinitions(const C_Definitions& definitions, const CoderDataNamedEntry& entry) {
    const Container owner = definitions->getOwner();
    if (!owner) return {};
    return getDataSourceText(owner, entry);
}

// ---- property copy and implementation clones ----

void copyPropertiesOfClass(const CoderDataEntry& source, const CoderDataEntry& target,
                           const std::string& qualifiedClassName, krdiag::util::diagnostics& diag) {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement
    // and the rules would be on again for the loop. It lives until the function returns or a set
    // throws. An empty target, or one outside a dictionary, is refused here before any value is
    // written.
    const BusinessRulesOff rulesOff(dictionaryIdOf(target));
    const std::unique_ptr<NamedProperties> from = queryAccess().namedProperties(source);
    const std::unique_ptr<NamedProperties> to = queryAccess().namedProperties(target);
    // The class may be a base of the source's own class, which limits the copy to what that base
    // lists. The target must have every property listed, since the same names are used to set it.
    for (const std::string& name : getCopyablePropertyNames(source, qualifiedClassName))
        to->set(name, from->get(name, diag), diag);
}

void copyProperties(const CoderDataEntry& source, const CoderDataEntry& target, krdiag::util::diagnostics& diag) {
    if (source.isNull()) throw std::invalid_argument("copyProperties: empty source");
    copyPropertiesOfClass(source, target, qualifiedClassNameOf(source), diag);
}

// For callers that have no diagnostics to pass on: what the copy collects is dropped when this
// returns.
void copyImplementationProperties(const CoderDataEntry& source, const CoderDataEntry& target) {
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source, target, diag);
}

// Names the base class instead of the source's own, so a structured source can fill an
// unstructured target and the other way round.
void copyGroupImplementationProperties(const GroupImplementation::Impl& source, const GroupImplementation& target) {
    const GroupImplementation sourceHandle = source.This();
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyPropertiesOfClass(sourceHandle, target, kGroupImplementationClass, diag);
}

// Accepts any group implementation and fills only the inherited values, in the source's own model.
// The naming rules and other values of the structure keep their defaults until the caller copies
// them, as StructuredImplementation's clone does with copyImplementationProperties.
StructuredImplementation cloneStructuredImplementation(const GroupImplementation::Impl& source) {
    const StructuredImplementation clone = StructuredImplementation::create(source.getModel());
    copyGroupImplementationProperties(source, clone);
    return clone;
}

UnstructuredImplementation cloneUnstructuredImplementation(const GroupImplementation::Impl& source) {
    const UnstructuredImplementation clone = UnstructuredImplementation::create(source.getModel());
    copyGroupImplementationProperties(source, clone);
    return clone;
}

// Unlike the two clones above, the new element is created in the model of targetModelElement, so
// it can be attached in another dictionary than the source's. A source of neither kind yields an
// empty handle.
GroupImplementation cloneGroupImplementation(const GroupImplementation& source,
                                             const qe::zero::ModelElement& targetModelElement) {
    if (qe::zero::elementConformsTo(source, UnstructuredImplementation::metaClass())) {
        const UnstructuredImplementation clone =
            UnstructuredImplementation::create(modelOf(targetModelElement, "cloneGroupImplementation"));
        copyGroupImplementationProperties(*source.impl(), clone);
        return clone;
    }
    if (qe::zero::elementConformsTo(source, StructuredImplementation::metaClass())) {
        const StructuredImplementation clone =
            StructuredImplementation::create(modelOf(targetModelElement, "cloneGroupImplementation"));
        // Two passes: the first takes the values listed for the base class, the second those
        // listed for the source's own class, which include the naming rules. The unstructured
        // branch needs only the first.
        copyGroupImplementationProperties(*source.impl(), clone);
        copyImplementationProperties(source, clone);
        return clone;
    }
    return {};
}

// The clone is returned without an owner; attaching it is left to the caller.
AccessMethodContext cloneAccessMethodContext(const AccessMethodContext& source,
                                             const qe::zero::ModelElement& targetModelElement) {
    const AccessMethodContext clone =
        AccessMethodContext::create(modelOf(targetModelElement, "cloneAccessMethodContext"));
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source, clone, diag);
    return clone;
}

// The copy must already belong to the target dictionary, because the target is read from its
// owner. The associations that the property copy skips are settled here: the access method is
// copied, the memory section shared or copied, and the four implementations cloned so that source
// and copy never edit the same one.
void copyStorageClassSettings(const StorageClass::Impl& source, const StorageClass& copy) {
    const C_Definitions target = copy->getOwner();
    if (const AccessMethod accessMethod = source.getAccessMethod()) copy->setAccessMethod(accessMethod->copyTo(target));
    if (const MemorySection section = source.getMemorySection()) {
        if (source.getOwner() == target) {
            copy->setMemorySection(section);
        } else {
            // Across dictionaries a section cannot simply be shared. If the target has a section
            // "Fast" with the same checksum, the copy refers to that one; if the contents differ,
            // or the entry found is not a MemorySection, the source's section is copied into the
            // target.
            const MemorySection found =
                qe::zero::handle_cast<MemorySection>(target->findEntry(u"MemorySection", section->getName()));
            if (found && haveSameChecksum(section, found)) copy->setMemorySection(found);
            else copy->setMemorySection(section->copyTo(target));
        }
    }
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source.This(), copy, diag);
    copy->setComponentSingleInstance(cloneGroupImplementation(source.getComponentSingleInstance(), copy));
    copy->setComponentMultiInstance(cloneGroupImplementation(source.getComponentMultiInstance(), copy));
    copy->setSubcomponentSingleInstance(cloneGroupImplementation(source.getSubcomponentSingleInstance(), copy));
    copy->setSubcomponentMultiInstance(cloneGroupImplementation(source.getSubcomponentMultiInstance(), copy));
    // Looked up in the target by the source's name, since copyProperties leaves the name out.
    copy->setName(getUniqueCopyName(target, u"StorageClass", source.getName()));
}

void copyLegacyProperties(const LegacyStorageClass::Impl& source, const LegacyStorageClass& copy) {
    krdiag::util::diagnostics diag = krdiag::util::diagnostics::getEmptyInstance();
    copyProperties(source.This(), copy, diag);
    const qe::zero::Model model = copy->getModel();
    // Each record is created anew in the copy's model, so later edits to one storage class do not
    // reach the other. Records are added to those the copy already has, so it should start without
    // any.
    source.getLegacyProps().forEach([&](const std::string&, const LegacyProperty& record) {
        const LegacyProperty property = LegacyProperty::create(model);
        property->setName(record->getName());
        property->setValue(record->getValue());
        copy->getLegacyPropsMutable().add(property);
    });
    copy->setName(getUniqueCopyName(copy->getOwner(), u"LegacyStorageClass", source.getName()));
}

// ---- clipboard steps and evolution helpers ----

void copyEntryInto(const std::vector<CoderDataNamedEntry>& entries, const C_Definitions& target) {
    // One cloner serves the whole batch, and the entries are handled in the order given. The cast
    // marks its result as dropped on purpose.
    const CoderDataCloner cloner(target);
    for (const CoderDataNamedEntry& entry : entries) static_cast<void>(cloner(entry));
}

// Definitions without an owning container pass, as only a shipping dictionary refuses. It must run
// before the removal starts, since it changes nothing itself.
void checkDeletable(const C_Definitions& definitions) {
    const Container owner = definitions->getOwner();
    if (owner && owner->isShippingDictionary())
        except::throwMessage(CorvennaCoderApp::data::CannotDeleteLegacyCoderData());
}

namespace {

// The sequence a cut entry is taken out of.
enum class CutPlace { None, StorageClasses, MemorySections, FunctionClasses, Runtime, Timers };

// Where a cut entry is removed from, and whether shipping dictionaries refuse it.
struct CutTarget {
    C_Definitions definitions;
    bool guarded = false;
    CutPlace place = CutPlace::None;
};

// Passes an empty container on as empty definitions, so an entry detached anywhere along its owner
// chain ends up skipped by removeCutEntries.
C_Definitions definitionsOfContainer(const Container& container) {
    return container ? container->getCDefinitions() : C_Definitions();
}

// The first row whose class the entry is; no place for other kinds.
CutTarget cutTargetOf(const CoderDataNamedEntry& entry) {
    if (const auto e = qe::zero::handle_cast<StorageClass>(entry))
        return {e->getOwner(), true, CutPlace::StorageClasses};
    if (const auto e = qe::zero::handle_cast<LegacyStorageClass>(entry))
        return {e->getOwner(), true, CutPlace::StorageClasses};
    // Both kinds of memory section are removed from the same sequence, yet only the legacy kind is
    // guarded against removal from a shipping dictionary.
    if (const auto e = qe::zero::handle_cast<LegacyMemorySection>(entry))
        return {e->getOwner(), true, CutPlace::MemorySections};
    if (const auto e = qe::zero::handle_cast<MemorySection>(entry))
        return {e->getOwner(), false, CutPlace::MemorySections};
    if (const auto e = qe::zero::handle_cast<FunctionClass>(entry))
        return {e->getOwner(), false, CutPlace::FunctionClasses};
    if (const auto e = qe::zero::handle_cast<RuntimeEnvironment>(entry))
        return {definitionsOfContainer(e->getOwner()), false, CutPlace::Runtime};
    if (const auto e = qe::zero::handle_cast<TimerService>(entry)) {
        // A timer service reaches its definitions over its runtime environment and that one's
        // container; a gap at either step gives empty definitions.
        const RuntimeEnvironment runtime = e->getOwner();
        return {definitionsOfContainer(runtime ? runtime->getOwner() : Container()), false, CutPlace::Timers};
    }
    return {};
}

// Removes the entry itself, in one transaction: entries that share its name stay.
void removeCutEntry(const CutTarget& target, const CoderDataNamedEntry& entry) {
    qe::zero::Transaction transaction = target.definitions->getModel()->beginTransaction(true);
    switch (target.place) {
        case CutPlace::StorageClasses:
            detail::removeMember(target.definitions->getStorageClassesMutable(),
                                 qe::zero::handle_cast<AbstractStorageClass>(entry));
            break;
        case CutPlace::MemorySections:
            detail::removeMember(target.definitions->getMemorySectionsMutable(),
                                 qe::zero::handle_cast<AbstractMemorySection>(entry));
            break;
        case CutPlace::FunctionClasses:
            detail::removeMember(target.definitions->getFunctionClassesMutable(),
                                 qe::zero::handle_cast<FunctionClass>(entry));
            break;
        case CutPlace::Runtime: {
            const Container owner = target.definitions->getOwner();
            // The runtime environment is a single value of the container and not a member of a
            // sequence, so it is destroyed directly, and only if it is the one the container
            // currently holds.
            if (owner && owner->getRTEDefinition() == qe::zero::handle_cast<RuntimeEnvironment>(entry))
                entry->destroy();
            break;
        }
        case CutPlace::Timers: {
            const auto timer = qe::zero::handle_cast<TimerService>(entry);
            if (const RuntimeEnvironment runtime = timer->getOwner())
                detail::removeMember(runtime->getTimerServicesMutable(), timer);
            break;
        }
        // removeCutEntries filters this place out beforehand; the case keeps the switch complete
        // over the enumeration.
        case CutPlace::None: break;
    }
    transaction.commit();
}

}  // namespace

// Empty handles and kinds without a place are passed over. Each entry is removed in its own
// transaction, so if the third of five is refused, the first two are already gone and the last two
// are not tried.
void removeCutEntries(const std::vector<CoderDataNamedEntry>& entries) {
    for (const CoderDataNamedEntry& entry : entries) {
        if (entry.isNull()) continue;
        const CutTarget target = cutTargetOf(entry);
        if (target.place == CutPlace::None) continue;
        // An entry that belongs to no dictionary has nothing to be removed from.
        if (!target.definitions) continue;
        // Checked before the transaction opens, so a refusal leaves this entry untouched.
        if (target.guarded) checkDeletable(target.definitions);
        removeCutEntry(target, entry);
    }
}

// One entry that is not legacy is enough, and any function class counts as such. A dictionary with
// only legacy storage classes and memory sections gives false, and so does an empty one.
bool hasNonLegacyCoderData(const C_Definitions& definitions) {
    for (const AbstractStorageClass& entry : definitions->getStorageClasses())
        if (referenceClassOf(entry) != "LegacyStorageClass") return true;
    for (const AbstractMemorySection& entry : definitions->getMemorySections())
        if (referenceClassOf(entry) != "LegacyMemorySection") return true;
    return !definitions->getFunctionClasses().empty();
}

}  // namespace velmark::data
