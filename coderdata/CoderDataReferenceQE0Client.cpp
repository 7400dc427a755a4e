#include "coderdata/CoderDataReferenceQE0Client.hpp"

#include <iterator>
#include <memory>
#include <utility>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "coderdata/ClientSupport.hpp"
#include "coderdata/CoderDataRefImpl.hpp"
#include "fl/except.hpp"
#include "fl/i18n.hpp"
#include "fl/messages.hpp"
#include "krdd/KrDataDictionaryMgr.hpp"
#include "krdiag/except.hpp"
#include "krdiag/text.hpp"
#include "velmark/VelmarkMgr.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/ElementSupport.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/ModelServices.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/Utils.hpp"
#include "velmark/data/api.hpp"

namespace velmark {

using namespace coderdata_detail;
using velmark::data::Container;
namespace except = foundation::core::except;

std::shared_ptr<CoderDataClient> CoderDataClient::instance;
boost::once_flag CoderDataClient::initialized = BOOST_ONCE_INIT;

void CoderDataClient::init() { instance = std::make_shared<CoderDataReferenceQE0Client>(); }

CoderDataClient* CoderDataClient::getInstance() {
    // A throwing init leaves the flag unset, so the next call tries again.
    boost::call_once(initialized, &CoderDataClient::init);
    return instance.get();
}

CoderDataClient::~CoderDataClient() = default;
CoderDataReferenceQE0Client::~CoderDataReferenceQE0Client() = default;

namespace {

krdiag::util::diagnostics fresh() { return krdiag::util::diagnostics::getEmptyInstance(); }

std::string utf8(const std::u16string& text) { return fl::i18n::to_string(text); }

std::vector<Container> searchList(const Container& container, krdiag::util::diagnostics& diag) {
    std::vector<Container> list{container};
    extendWithReferencedContainers(list, diag);
    return list;
}

std::string readText(CoderDataClient& client, CoderDataReference& ref, const std::string& name,
                     krdiag::util::diagnostics& diag) {
    return utf8(boost::any_cast<std::u16string>(client.getProperty(ref, name, diag)));
}

// A property path read link by link, each a single reference.
CoderDataReference link(const CoderDataReference& from, const std::string& name, krdiag::util::diagnostics& diag) {
    return boost::any_cast<CoderDataReference>(from.getProperty(name, diag));
}

std::vector<CoderDataReference> list(const CoderDataReference& from, const std::string& name,
                                     krdiag::util::diagnostics& diag) {
    // Taken out of the value, not copied: a listing holds a reference per entry.
    boost::any value = from.getProperty(name, diag);
    return std::move(boost::any_cast<std::vector<CoderDataReference>&>(value));
}

// What a type text selects in one container.
void collectOfType(const CoderDataReference& container, const std::string& type, std::vector<CoderDataReference>& out,
                   krdiag::util::diagnostics& diag) {
    if (type == "RTEDefinition") {
        const CoderDataReference rte = link(container, "RTEDefinition", diag);
        if (!rte.isNull()) out.push_back(rte);
        return;
    }
    struct PlatformList {
        const char* type;
        const char* element;
        const char* list;
    };
    static const PlatformList kPlatformLists[] = {
        {"ImplicitRootInput", "RootIO", "ImplicitReads"},
        {"ExplicitRootInput", "RootIO", "ExplicitReads"},
        {"ImplicitRootOutput", "RootIO", "ImplicitWrites"},
        {"ExplicitRootOutput", "RootIO", "ExplicitWrites"},
        {"ImplicitDataSharing", "DataSharing", "ImplicitDataSharing"},
        {"ExplicitDataSharing", "DataSharing", "ExplicitDataSharing"},
        {"timerServices", "Timing", "TimerServices"},
    };
    for (const PlatformList& row : kPlatformLists) {
        if (type != row.type) continue;
        const std::vector<CoderDataReference> platforms = list(container, "SoftwarePlatforms", diag);
        if (platforms.empty() || !platforms.front().hasProperty("Component", diag)) return;
        const CoderDataReference component = link(platforms.front(), "Component", diag);
        const CoderDataReference interface = link(component, "ComponentSchedulingAndTimingInterface", diag);
        const CoderDataReference elements[] = {link(interface, "RootIO", diag), link(interface, "DataSharing", diag),
                                               link(interface, "Timing", diag)};
        const std::string element = row.element;
        const CoderDataReference& holder =
            element == "RootIO" ? elements[0] : (element == "DataSharing" ? elements[1] : elements[2]);
        const std::vector<CoderDataReference> found = list(holder, row.list, diag);
        out.insert(out.end(), found.begin(), found.end());
        return;
    }
    if (type == "ComponentBasedArchitecture") {
        for (const CoderDataReference& platform : list(container, "SoftwarePlatforms", diag)) {
            if (platform.getCoderDataReferenceClass() == "ComponentBasedArchitecture") {
                out.push_back(platform);
                return;
            }
        }
        return;
    }
    const CoderDataReference definitions = link(container, "CDefinitions", diag);
    if (definitions.isNull()) return;
    // Any other type text names a list of the definitions ("StorageClasses");
    // a text that names none, a class name among them, is no type.
    if (!definitions.hasProperty(type, diag) || !definitions.isTypeMultiAssociation(type))
        except::throwMessage(CorvennaCoderApp::data::CoderDataTypeDoesNotExist(krdiag::util::readableUString(type)));
    std::vector<CoderDataReference> found = list(definitions, type, diag);
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

// findableByName for a UTF-8 text; nullopt (a listing tells) for a text
// that is not UTF-8, which no name read as UTF-8 equals.
std::optional<std::vector<CoderDataReference>> findable16(const Container& container, const std::string& type,
                                                          const std::string& text, bool resolvedNames,
                                                          bool withClassName) {
    std::u16string text16;
    try {
        text16 = fl::i18n::to_ustring(text);
    } catch (const fl::i18n::conversion_error&) {
        return std::nullopt;
    }
    return findableByName(container, type, text16, resolvedNames, withClassName);
}

// The caller's diagnostics replaced by one holding the failure.
void replaceDiagnostics(krdiag::util::diagnostics& diag, const except::IException& failure) {
    krdiag::util::diagnostics replaced = fresh();
    replaced.add(failure);
    diag = replaced;
}

}  // namespace

// ---- connections and plain reads ----

std::string CoderDataReferenceQE0Client::getDataModelConnnectionContext(DataModelConnection& conn,
                                                                        krdiag::util::diagnostics& diag) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return {};
    return boost::any_cast<std::string>(container.getProperty("context", diag));
}

std::string CoderDataReferenceQE0Client::getObjectClassName(CoderDataReference& ref, krdiag::util::diagnostics&) {
    return ref.getCoderDataReferenceClass();
}

boost::any CoderDataReferenceQE0Client::getProperty(CoderDataReference& ref, const std::string& name,
                                                    krdiag::util::diagnostics& diag) {
    if (name == "NAME" || name == "Name") return ref.getProperty("Name", diag);
    if (name == "StorageClass_Packaging") return ref.getProperty("StorageType", diag);
    if (name == "SingleInstance.Packaging") return ref.getProperty("SingleInstanceStorageType", diag);
    return ref.getProperty(name, diag);
}

std::string CoderDataReferenceQE0Client::getStringProperty(CoderDataReference& ref, const std::string& name,
                                                           krdiag::util::diagnostics& diag) {
    return ref.getStringProperty(name, diag);
}

bool CoderDataReferenceQE0Client::isCoderDataEmpty(DataModelConnection& conn, krdiag::util::diagnostics&) {
    // An empty package connection leads to no dictionary; the facade would refuse it.
    if (const auto* dd = boost::get<krdd::DDConnection>(&conn); dd != nullptr && !*dd) return true;
    return VelmarkMgr::getInstance()->isDictionaryEmpty(conn);
}

std::u16string CoderDataReferenceQE0Client::getCoderDataSourceFromDataModelConnection(DataModelConnection& conn,
                                                                                      krdiag::util::diagnostics& diag) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return {};
    std::u16string result = boost::any_cast<std::u16string>(container.getProperty("ID", diag));
    if (result.empty() || result.find(u".krdd") != std::u16string::npos || result.find(u'!') != std::u16string::npos)
        return result;
    try {
        const auto source =
            velmark::data::ModelRegistry::getInstance()->getDataSource(getContainerOfReference(container));
        // A context without a registered source keeps the identifier.
        if (!source) return result;
        const std::u16string name = source->getDataSourceNameFromID(utf8(result));
        if (!name.empty()) result = name;
    } catch (const std::exception&) {}
    return result;
}

void CoderDataReferenceQE0Client::getDataModelConnections(const std::u16string& file,
                                                          std::map<std::string, DataModelConnection>& connections,
                                                          krdiag::util::diagnostics& diag) {
    const std::size_t reported = diag.count();
    const krdd::DDConnection connection = krdd::theKRDDMgr()->connectToDD(file, 0, diag);
    // Why the package cannot be connected to is the failure raised, not what
    // the empty connection's file spec would give the dictionary's look-up.
    if (!connection && diag.count() > reported) diag.item(reported).rethrow();
    const Container container = velmark::data::api::getDictionary(connection.filespec());
    connections["local"] = container;
}

void CoderDataReferenceQE0Client::performUndo(DataModelConnection& conn) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return;
    krdiag::util::diagnostics diag = fresh();
    velmark::data::ModelServices::undo(boost::any_cast<std::u16string>(container.getProperty("ID", diag)));
}

void CoderDataReferenceQE0Client::performRedo(DataModelConnection& conn) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return;
    krdiag::util::diagnostics diag = fresh();
    velmark::data::ModelServices::redo(boost::any_cast<std::u16string>(container.getProperty("ID", diag)));
}

void CoderDataReferenceQE0Client::createImplementation(krdd::DDConnection&, std::string, std::string&,
                                                       krdiag::util::diagnostics&) {}

// ---- searches ----

void CoderDataReferenceQE0Client::getAllCoderDataReferencesOfType(DataModelConnection& conn, const std::string& type,
                                                                  std::vector<CoderDataReference>& out,
                                                                  krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return;
    for (const Container& c : searchList(getContainerOfReference(own), diag)) {
        std::vector<CoderDataReference> local;
        collectOfType(CoderDataReference(c), type, local, diag);
        out.insert(out.end(), std::make_move_iterator(local.begin()), std::make_move_iterator(local.end()));
    }
}

void CoderDataReferenceQE0Client::getCoderDataReference(DataModelConnection& conn, const std::string& type,
                                                        const std::string& name, CoderDataReference& out,
                                                        krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    std::optional<std::vector<CoderDataReference>> findable;
    if (!own.isNull()) findable = findable16(getContainerOfReference(own), type, name, true, false);
    std::vector<CoderDataReference> candidates;
    if (findable) candidates = std::move(*findable);
    else getAllCoderDataReferencesOfType(conn, type, candidates, diag);
    if (!own.isNull()) {
        std::vector<Container> containers{getContainerOfReference(own)};
        resolveCoderDataReferenceNames(candidates, containers);
    }
    for (CoderDataReference& candidate : candidates) {
        for (const char* property : {"DisplayName", "Name"}) {
            if (readText(*this, candidate, property, diag) == name) {
                out = candidate;
                break;
            }
        }
    }
}

void CoderDataReferenceQE0Client::getCoderDataReferences(DataModelConnection& conn, const std::string& type,
                                                         const std::string& name, std::vector<CoderDataReference>& out,
                                                         bool withClassName, krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    std::optional<std::vector<CoderDataReference>> findable;
    if (!own.isNull()) findable = findable16(getContainerOfReference(own), type, name, false, withClassName);
    std::vector<CoderDataReference> candidates;
    if (findable) candidates = std::move(*findable);
    else getAllCoderDataReferencesOfType(conn, type, candidates, diag);
    for (CoderDataReference& candidate : candidates) {
        std::vector<std::string> properties{"DisplayName", "Name"};
        if (withClassName && getObjectClassName(candidate, diag).find("Legacy") != std::string::npos)
            properties.push_back("ClassName");
        for (const std::string& property : properties) {
            if (readText(*this, candidate, property, diag) == name) {
                out.push_back(candidate);
                break;
            }
        }
    }
}

void CoderDataReferenceQE0Client::getMemorySectionObjectReference(DataModelConnection& conn, const std::string& name,
                                                                  CoderDataReference& out,
                                                                  krdiag::util::diagnostics& diag) {
    getCoderDataReference(conn, "MemorySections", name, out, diag);
}

void CoderDataReferenceQE0Client::getRuntimeEnvironmentDefinition(DataModelConnection& conn, const std::string& name,
                                                                  CoderDataReference& out,
                                                                  krdiag::util::diagnostics& diag) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return;
    CoderDataReference rte = link(container, "RTEDefinition", diag);
    // A dictionary without runtime environment raises "CoderDataEntryIsNull" here.
    if (readText(*this, rte, "Name", diag) == name) out = rte;
}

void CoderDataReferenceQE0Client::findTimerServiceByName(DataModelConnection& conn, const std::string& name,
                                                         CoderDataReference& out, krdiag::util::diagnostics& diag) {
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return;
    const CoderDataReference rte = link(container, "RTEDefinition", diag);
    if (rte.isNull()) return;
    for (CoderDataReference& timer : list(rte, "timerServices", diag)) {
        if (readText(*this, timer, "Name", diag) == name) {
            out = timer;
            return;
        }
    }
}

std::string CoderDataReferenceQE0Client::getCoderDataReferenceUUID(CoderDataReference& ref,
                                                                   krdiag::util::diagnostics& diag) {
    return boost::uuids::to_string(boost::any_cast<boost::uuids::uuid>(ref.getProperty("UUID", diag)));
}

void CoderDataReferenceQE0Client::_applyFunctor(const SearchFunctor& functor, Container& container,
                                                std::vector<CoderDataReference>& out, bool expand,
                                                krdiag::util::diagnostics& diag) {
    std::vector<Container> containers{container};
    if (expand) extendWithReferencedContainers(containers, diag);
    for (Container& c : containers) functor(c, out, diag);
    containers.assign(1, container);
    resolveCoderDataReferenceNames(out, containers);
}

SearchFunctor CoderDataReferenceQE0Client::getElementByUUIDOfCoderDataTypeFunctor(CoderKinds::CoderDataType,
                                                                                  const std::string& uuid) {
    return [uuid](Container& container, std::vector<CoderDataReference>& out, krdiag::util::diagnostics&) {
        if (uuid.empty()) return;
        CoderDataReference found;
        findEntryByUUID(container, boost::lexical_cast<boost::uuids::uuid>(uuid), found);
        if (!found.isNull()) out.push_back(found);
    };
}

SearchFunctor CoderDataReferenceQE0Client::getElementsByNamesOfCoderDataTypeFunctor(
    CoderKinds::CoderDataType type, const std::vector<std::string>& names) {
    const std::string property = utf8(CoderDataHelper::getCoderDataTypeEnumContainerStr(type));
    return [this, property, names](Container& container, std::vector<CoderDataReference>& out,
                                   krdiag::util::diagnostics& diag) {
        const CoderDataReference own(container);
        if (own.isNull() || link(own, "CDefinitions", diag).isNull()) return;
        DataModelConnection connection = container;
        const auto lookup = [&](const std::string& text) {
            CoderDataReference found;
            getCoderDataReference(connection, property, text, found, diag);
            return found;
        };
        for (const std::string& text : names) {
            std::string base;
            std::string package;
            const std::size_t open = text.find('(');
            if (!text.empty() && text.back() == ')' && open != std::string::npos) {
                base = text.substr(0, open);
                if (text.find(')') == text.size() - 1) {
                    package = text.substr(open + 1, text.size() - open - 2);
                    std::erase_if(base, [](unsigned char c) { return std::isspace(c) != 0; });
                }
            }
            if (package.empty()) {
                const CoderDataReference found = lookup(text);
                if (!found.isNull()) out.push_back(found);
                continue;
            }
            const CoderDataReference byBase = lookup(base);
            if (!byBase.isNull() && fl::i18n::to_ustring(package) == dataSourceFileName(container)) {
                out.push_back(byBase);
                continue;
            }
            CoderDataReference legacy = lookup(package + "_" + base);
            if (!legacy.isNull() && legacy.hasProperty("Package", diag) &&
                boost::any_cast<std::u16string>(legacy.getProperty("Package", diag)) == fl::i18n::to_ustring(package)) {
                out.push_back(legacy);
                continue;
            }
            const CoderDataReference whole = lookup(text);
            if (!whole.isNull()) out.push_back(whole);
        }
    };
}

SearchFunctor CoderDataReferenceQE0Client::getAllElementsOfCoderDataTypeFunctor(
    const std::vector<std::string>& containerTexts, const std::vector<std::string>& classTexts) {
    return [this, containerTexts, classTexts](Container& container, std::vector<CoderDataReference>& out,
                                              krdiag::util::diagnostics& diag) {
        DataModelConnection connection = container;
        const std::size_t n = std::min(containerTexts.size(), classTexts.size());
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<CoderDataReference> listed;
            getAllCoderDataReferencesOfType(connection, containerTexts[i], listed, diag);
            for (CoderDataReference& entry : listed)
                if (CoderDataReferenceAccess::isOfClass(entry, classTexts[i])) out.push_back(std::move(entry));
        }
    };
}

SearchFunctor CoderDataReferenceQE0Client::getAllElementsOfCoderDataTypeFunctor(CoderKinds::CoderDataType type) {
    return getAllElementsOfCoderDataTypeFunctor(std::vector<CoderKinds::CoderDataType>{type});
}

SearchFunctor CoderDataReferenceQE0Client::getAllElementsOfCoderDataTypeFunctor(
    const std::vector<CoderKinds::CoderDataType>& types) {
    std::vector<std::string> containerTexts;
    std::vector<std::string> classTexts;
    for (CoderKinds::CoderDataType type : types) {
        containerTexts.push_back(utf8(CoderDataHelper::getCoderDataTypeEnumContainerStr(type)));
        classTexts.push_back(utf8(CoderDataHelper::getCoderDataTypeEnumClassStr(type)));
    }
    return getAllElementsOfCoderDataTypeFunctor(containerTexts, classTexts);
}

void CoderDataReferenceQE0Client::getElementByUUIDOfCoderDataType(DataModelConnection& conn,
                                                                  CoderKinds::CoderDataType type,
                                                                  const std::u16string& uuid, CoderDataReference& out,
                                                                  krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return;
    Container container = getContainerOfReference(own);
    std::vector<CoderDataReference> found;
    _applyFunctor(getElementByUUIDOfCoderDataTypeFunctor(type, utf8(uuid)), container, found, true, diag);
    if (!diag.hasAny() && !found.empty()) out = found.front();
}

void CoderDataReferenceQE0Client::getElementByNameOfCoderDataType(DataModelConnection& conn,
                                                                  CoderKinds::CoderDataType type,
                                                                  const std::string& name,
                                                                  std::vector<CoderDataReference>& out,
                                                                  krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return;
    Container container = getContainerOfReference(own);
    _applyFunctor(getElementsByNamesOfCoderDataTypeFunctor(type, {name}), container, out, false, diag);
}

void CoderDataReferenceQE0Client::getAllElementsOfCoderDataType(DataModelConnection& conn,
                                                                CoderKinds::CoderDataType type,
                                                                std::vector<CoderDataReference>& out,
                                                                krdiag::util::diagnostics& diag) {
    getAllElementsOfCoderDataType(conn, std::vector<CoderKinds::CoderDataType>{type}, out, diag);
}

void CoderDataReferenceQE0Client::getAllElementsOfCoderDataType(DataModelConnection& conn,
                                                                const std::vector<CoderKinds::CoderDataType>& types,
                                                                std::vector<CoderDataReference>& out,
                                                                krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return;
    Container container = getContainerOfReference(own);
    _applyFunctor(getAllElementsOfCoderDataTypeFunctor(types), container, out, false, diag);
}

void CoderDataReferenceQE0Client::getAllElementsOfCoderDataType(DataModelConnection& conn,
                                                                const std::string& containerText,
                                                                const std::string& classText,
                                                                std::vector<CoderDataReference>& out,
                                                                krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return;
    Container container = getContainerOfReference(own);
    _applyFunctor(getAllElementsOfCoderDataTypeFunctor(std::vector<std::string>{containerText},
                                                       std::vector<std::string>{classText}),
                  container, out, false, diag);
}

// ---- writing ----

std::pair<std::string, std::string> CoderDataReferenceQE0Client::getAssociatedProperty(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    for (char c : path) {
        if (c != '.') {
            current += c;
            continue;
        }
        if (!current.empty()) segments.push_back(current);
        current.clear();
    }
    if (!current.empty()) segments.push_back(current);
    if (segments.size() < 2) return {};
    return {segments[0], segments[1]};
}

bool CoderDataReferenceQE0Client::IsAssociatedPropertyOfStorageClass(const std::string& className,
                                                                     const std::string& propertyName) {
    return className == "StorageClass" && propertyName.find_first_of("_.") != std::string::npos;
}

void CoderDataReferenceQE0Client::setProperty(DataModelConnection& conn, CoderDataReference& ref,
                                              const std::string& name, boost::any& value,
                                              krdiag::util::diagnostics& diag) {
    const auto passOn = [&](const std::string& as, boost::any v) { ref.setProperty(as, std::move(v), diag); };
    if (!ref.hasProperty(name, diag)) {
        const std::string className = getObjectClassName(ref, diag);
        if (name == "Name" || name == "NAME") {
            passOn(ref.hasProperty("DisplayName", diag) ? "DisplayName" : "Name", value);
        } else if (IsAssociatedPropertyOfStorageClass(className, name)) {
            if (name == "StorageClass_Packaging") return passOn("StorageType", value);
            if (name == "SingleInstance.Packaging") return passOn("SingleInstanceStorageType", value);
            const auto [first, second] = getAssociatedProperty(name);
            std::string group;
            if (first == "ComponentSingleInstance" || first == "SubComponentSingleInstance" ||
                first == "SingleInstance")
                group = "SingleInstance";
            else if (first == "ComponentMultiInstance" || first == "SubComponentMultiInstance" ||
                     first == "MultiInstance")
                group = "MultiInstance";
            if (!group.empty()) {
                const auto storageClass = qe::zero::handle_cast<velmark::data::StorageClass>(
                    boost::any_cast<velmark::data::CoderDataEntry>(ref.getCoderDataEntry()));
                try {
                    storageClass->setComponentInstanceProperty(group, second, anyText(value));
                } catch (const except::IMsgIDException& e) {
                    // ExceptionWithCauses is a message exception too.
                    replaceDiagnostics(diag, e);
                }
                return;
            }
            const boost::any held = ref.getProperty(first, diag);
            const auto* r = boost::any_cast<CoderDataReference>(&held);
            if (!diag.hasAny() && r != nullptr && !r->isNull()) {
                CoderDataReference target = *r;
                setProperty(conn, target, second, value, diag);
            }
        } else if (className == "StorageClass") {
            const auto entry = boost::any_cast<velmark::data::CoderDataEntry>(ref.getCoderDataEntry());
            qe::zero::Transaction transaction = velmark::data::detail::beginTransaction(*entry.impl());
            try {
                for (const char* implementation : {"ComponentSingleInstance", "ComponentMultiInstance",
                                                   "SubcomponentSingleInstance", "SubcomponentMultiInstance"}) {
                    CoderDataReference target =
                        boost::any_cast<CoderDataReference>(getProperty(ref, implementation, diag));
                    if (!diag.hasAny() && !target.isNull()) setProperty(conn, target, name, value, diag);
                }
                transaction.commit();
            } catch (const except::IMsgIDException& e) {
                transaction.rollBack();
                replaceDiagnostics(diag, e);
            }
        }
        return;
    }
    if (ref.isTypeMultiAssociation(name)) {
        const auto firstStorageClass = [&](const std::string& text) {
            std::vector<CoderDataReference> found;
            getElementByNameOfCoderDataType(conn, CoderKinds::StorageClass, text, found, diag);
            return found;
        };
        const auto* texts8 = boost::any_cast<std::vector<std::string>>(&value);
        const auto* texts16 = boost::any_cast<std::vector<std::u16string>>(&value);
        if (texts8 != nullptr || texts16 != nullptr) {
            std::vector<std::string> texts;
            if (texts8 != nullptr) texts = *texts8;
            else
                for (const std::u16string& t : *texts16) texts.push_back(utf8(t));
            std::vector<CoderDataReference> refs;
            // A name that finds no storage class is skipped.
            for (const std::string& t : texts) {
                const std::vector<CoderDataReference> found = firstStorageClass(t);
                if (!found.empty()) refs.push_back(found.front());
            }
            return passOn(name, refs);
        }
        if (boost::any_cast<std::string>(&value) != nullptr || boost::any_cast<std::u16string>(&value) != nullptr) {
            const std::vector<CoderDataReference> found = firstStorageClass(anyText(value));
            if (!found.empty()) passOn(name, found.front());
            return;
        }
        if (boost::any_cast<CoderDataReference>(&value) != nullptr ||
            boost::any_cast<std::vector<CoderDataReference>>(&value) != nullptr)
            passOn(name, value);
        return;
    }
    if (ref.isTypeSingleAssociation(name)) {
        if (boost::any_cast<CoderDataReference>(&value) != nullptr) return passOn(name, value);
        if (boost::any_cast<std::string>(&value) == nullptr && boost::any_cast<std::u16string>(&value) == nullptr)
            return;
        const std::string text = anyText(value);
        const std::string target = ref.getPropertyTypeName(name);
        CoderDataReference found;
        if (target == "velmark.data.LegacyMemorySection" || target == "velmark.data.MemorySection")
            getMemorySectionObjectReference(conn, text, found, diag);
        else if (target == "velmark.data.RuntimeEnvironment") getRuntimeEnvironmentDefinition(conn, text, found, diag);
        else if (target == "velmark.data.TimerService") findTimerServiceByName(conn, text, found, diag);
        else
            // No name leads to an entry of any other class (the group implementations).
            qe::zero::reportException<qe0::messages::CannotCastIncompatibleTypes>(target);
        if (!found.isNull()) return passOn(name, found);
        // No name ("None" is reserved, so no entry has it) clears the
        // reference; a name that finds nothing is refused, not taken for none.
        if (text.empty() || text == "None") return passOn(name, CoderDataReference());
        qe::zero::reportException<qe0::messages::InvalidValue>();
    }
    if (!ref.isTypeBoolean(name)) return passOn(name, value);
    boost::any flag = value;
    if (boost::any_cast<std::string>(&value) != nullptr || boost::any_cast<std::u16string>(&value) != nullptr) {
        flag = velmark::data::booleanOfText(anyText(value));
    }
    if (name == "IsPolymorphic") {
        boost::any storageType = std::u16string(boost::any_cast<bool>(flag) ? u"Mixed" : u"Unstructured");
        return setProperty(conn, ref, "StorageClass_Packaging", storageType, diag);
    }
    passOn(name, flag);
}

}  // namespace velmark
