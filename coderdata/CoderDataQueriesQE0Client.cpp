// The client's model-element-type queries, coder groups, name conflicts,
// legacy package names and the searches over several dictionaries.

#include <set>
#include <unordered_set>

#include "coderdata/ClientSupport.hpp"
#include "coderdata/CoderDataRefImpl.hpp"
#include "coderdata/CoderDataReferenceQE0Client.hpp"
#include "fl/i18n.hpp"
#include "krsv/feval.hpp"
#include "velmark/coderdata/CoderDataHelper.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/LegacyStorageClassConstraintChecker.hpp"
#include "velmark/data/StorageClassConstraintChecker.hpp"

namespace velmark {

using namespace coderdata_detail;
using velmark::data::Container;

namespace {

// Gives the functions that have no diagnostics parameter of their own something to pass on.
// Whatever is recorded in it ends with that call and never reaches their caller.
krdiag::util::diagnostics fresh() { return krdiag::util::diagnostics::getEmptyInstance(); }

std::string utf8(const std::u16string& text) { return fl::i18n::to_string(text); }

// A case-sensitive substring test, so "LegacyStorageClass" counts as legacy and "StorageClass"
// does not. A new class whose name contains "Legacy" would take the legacy branches below without
// further changes.
bool isLegacyClass(const std::string& className) { return className.find("Legacy") != std::string::npos; }

// True when the entry has "isBuiltin" and it is set.
bool isBuiltin(const CoderDataReference& r, krdiag::util::diagnostics& diag) {
    // The order matters: hasProperty short-circuits, so an entry without the property gives false
    // and getProperty is not called for it. The cast throws boost::bad_any_cast if the stored
    // value is not a bool.
    return r.hasProperty("isBuiltin", diag) && boost::any_cast<bool>(r.getProperty("isBuiltin", diag));
}

// Unlike isBuiltin, this does not test for the property first. The value must be a std::u16string,
// or the cast throws.
std::u16string nameOf(const CoderDataReference& r, krdiag::util::diagnostics& diag) {
    return boost::any_cast<std::u16string>(r.getProperty("Name", diag));
}

// The first occurrence of each UUID text wins, across calls sharing `seen`.
void appendUniqueByUUID(CoderDataClient& client, std::vector<CoderDataReference>& input, std::set<std::string>& seen,
                        std::vector<CoderDataReference>& out) {
    krdiag::util::diagnostics diag = fresh();
    // insert().second is true just for a UUID not yet in `seen`. With an empty set, input A, B, A
    // appends A, B; a second call with B, C and the same set appends C alone. The order of the
    // input is kept.
    for (CoderDataReference& r : input)
        if (seen.insert(client.getCoderDataReferenceUUID(r, diag)).second) out.push_back(r);
}

// Entries that share an unresolved name land in one group, in input order, so that
// resolveUnresolvedNames can look at them together.
NameGroups groupByUnresolvedName(std::vector<CoderDataReference>& references) {
    NameGroups groups;
    for (const CoderDataReference& r : references) groups[r.getUnresolvedName()].push_back(r);
    return groups;
}

std::string containerTextOfClass(const std::string& className) {
    return utf8(CoderDataHelper::getCoderDataTypeEnumContainerStr(className));
}

}  // namespace

// ---- implementations and the data of model element types ----

void CoderDataReferenceQE0Client::getCoderGroupImpl(CoderDataReference& ref, const std::string& property,
                                                    CoderDataReference& out, krdiag::util::diagnostics& diag) {
    // `out` is assigned after the cast has succeeded, so a property holding another type throws
    // and leaves the caller's reference as it was.
    out = boost::any_cast<CoderDataReference>(ref.getProperty(property, diag));
}

// The configuration of a model element type is stored on the connection's software component
// template, under a property named after the type. That is why callers pass the type text as
// `property`.
void CoderDataReferenceQE0Client::getConfigurationForModelElementType(DataModelConnection& conn,
                                                                      const std::string& property,
                                                                      CoderDataReference& out,
                                                                      krdiag::util::diagnostics& diag) {
    CoderDataReference firstTemplate;
    getSoftwareComponentTemplateOfConnection(conn, firstTemplate, diag);
    // `out` stays untouched here. Callers pass a default-constructed reference and test isNull()
    // afterwards, which covers both a missing template and a null property value.
    if (firstTemplate.isNull()) return;
    out = boost::any_cast<CoderDataReference>(firstTemplate.getProperty(property, diag));
}

namespace {

// The allowed storage classes of the type's configuration, whatever the type: names or references.
void setAllowableStorageClasses(CoderDataClient& client, DataModelConnection& conn, const std::string& modelElementType,
                                boost::any value, krdiag::util::diagnostics& diag) {
    CoderDataReference configuration;
    client.getConfigurationForModelElementType(conn, modelElementType, configuration, diag);
    // Without a configuration there is nothing to write to, so the call ends quietly and adds no
    // message of its own to diag.
    if (configuration.isNull()) return;
    client.setProperty(conn, configuration, "AllowableStorageClasses", value, diag);
}

}  // namespace

void CoderDataReferenceQE0Client::setCoderGroupsForModelElementType(DataModelConnection& conn,
                                                                    const std::string& modelElementType,
                                                                    const std::vector<std::string>& names,
                                                                    krdiag::util::diagnostics& diag) {
    // The vector is wrapped in a boost::any as std::vector<std::string>. That stored type is what
    // tells setProperty it was given names and not references.
    setAllowableStorageClasses(*this, conn, modelElementType, names, diag);
}

void CoderDataReferenceQE0Client::setCoderGroupsForModelElementType(DataModelConnection& conn,
                                                                    const std::string& modelElementType,
                                                                    const std::vector<CoderDataReference>& groups,
                                                                    krdiag::util::diagnostics& diag) {
    // Same path as the overload for names, but the boost::any now holds
    // std::vector<CoderDataReference>, the type that getAllCoderDataForModelElementTypeFunctor
    // casts to when it reads an allowed list.
    setAllowableStorageClasses(*this, conn, modelElementType, groups, diag);
}

// Builds a search that adds at most one entry per container: the one the type's configuration
// holds in `initialProperty`.
SearchFunctor CoderDataReferenceQE0Client::getDefaultCoderDataForModelElementTypeFunctor(
    const std::string& modelElementType, const std::string& initialProperty) {
    // The two strings are captured by value because the enum overload passes temporaries that are
    // gone when the functor runs. `this` is captured as a plain pointer, so the functor must not
    // outlive the client.
    return [this, modelElementType, initialProperty](Container& container, std::vector<CoderDataReference>& out,
                                                     krdiag::util::diagnostics& diag) {
        // A null container is skipped before a connection is made from it. The search then adds
        // nothing, which lets callers run the functor over lists that hold empty containers.
        if (CoderDataReference(container).isNull()) return;
        DataModelConnection connection = container;
        CoderDataReference configuration;
        getConfigurationForModelElementType(connection, modelElementType, configuration, diag);
        if (configuration.isNull()) return;
        boost::any_cast<velmark::data::CoderDataEntry>(configuration.getCoderDataEntry());
        const auto initial = boost::any_cast<CoderDataReference>(configuration.getProperty(initialProperty, diag));
        // A configuration may have no default set; the null reference is dropped here so that
        // results never hold one from this search.
        if (!initial.isNull()) out.push_back(initial);
    };
}

// Turns both enum values into the property texts the string overload works with: the type selects
// the configuration, the category selects the property inside it.
SearchFunctor CoderDataReferenceQE0Client::getDefaultCoderDataForModelElementTypeFunctor(
    CoderKinds::ModelElementType type, CoderKinds::ModelElementCategory category) {
    return getDefaultCoderDataForModelElementTypeFunctor(
        utf8(CoderDataHelper::getModelElementTypeEnumStr(type)),
        utf8(CoderDataHelper::getModelElementCategoryForInitialCoderDataElementsStr(category)));
}

// Builds a search that reads the list in `allowedProperty` and filters it by class. It shares the
// capture rules of the default search: strings by value, the client by pointer.
SearchFunctor CoderDataReferenceQE0Client::getAllCoderDataForModelElementTypeFunctor(
    const std::string& modelElementType, const std::string& allowedProperty, CoderKinds::MappingLevel level) {
    return [this, modelElementType, allowedProperty, level](Container& container, std::vector<CoderDataReference>& out,
                                                            krdiag::util::diagnostics& diag) {
        if (CoderDataReference(container).isNull()) return;
        DataModelConnection connection = container;
        CoderDataReference configuration;
        getConfigurationForModelElementType(connection, modelElementType, configuration, diag);
        // Anything but a "DataConfiguration" entry ends the search with no results, so the list
        // property is not read from an entry of another class.
        if (configuration.isNull() || configuration.getCoderDataReferenceClass() != "DataConfiguration") return;
        auto allowed =
            boost::any_cast<std::vector<CoderDataReference>>(configuration.getProperty(allowedProperty, diag));
        const velmark::data::StorageClassConstraintChecker storageClasses;
        const velmark::data::LegacyStorageClassConstraintChecker legacyStorageClasses;
        // Storage classes of both kinds must pass their own checker for this type and level;
        // entries of other classes go through unchecked. For a list of a StorageClass that passes,
        // a LegacyStorageClass that fails and an entry of a third class, the first and third are
        // added, in that order.
        for (CoderDataReference& entry : allowed) {
            const std::string className = entry.getCoderDataReferenceClass();
            if (className == "StorageClass") {
                if (storageClasses.check(modelElementType, entry, level)) out.push_back(entry);
            } else if (className == "LegacyStorageClass") {
                if (legacyStorageClasses.check(modelElementType, entry, level)) out.push_back(entry);
            } else {
                out.push_back(entry);
            }
        }
    };
}

// The level is used twice: it helps to pick the property for the category, and it is handed on to
// the constraint checkers.
SearchFunctor CoderDataReferenceQE0Client::getAllCoderDataForModelElementTypeFunctor(
    CoderKinds::ModelElementType type, CoderKinds::ModelElementCategory category, CoderKinds::MappingLevel level) {
    return getAllCoderDataForModelElementTypeFunctor(
        utf8(CoderDataHelper::getModelElementTypeEnumStr(type)),
        utf8(CoderDataHelper::getModelElementCategoryForAllCoderDataElementsStr(category, level)), level);
}

void CoderDataReferenceQE0Client::getAllCoderGroupForModelElementType(DataModelConnection& conn,
                                                                      const std::string& modelElementType,
                                                                      std::vector<CoderDataReference>& out,
                                                                      CoderKinds::MappingLevel level,
                                                                      krdiag::util::diagnostics& diag) {
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    // A connection with no container reference leaves `out` as it came in, and no message is added
    // here.
    if (own.isNull()) return;
    Container container = getContainerOfReference(own);
    _applyFunctor(getAllCoderDataForModelElementTypeFunctor(modelElementType, "AllowableStorageClasses", level),
                  container, out, true, diag);
}

void CoderDataReferenceQE0Client::getAllCoderDataForModelElementType(
    Container& container, CoderKinds::ModelElementType type, CoderKinds::ModelElementCategory category,
    std::vector<CoderDataReference>& out, CoderKinds::MappingLevel level, krdiag::util::diagnostics& diag) {
    // The list starts with one container, but getCoderDataReferencesFromContainerList extends it
    // with the referenced ones. That function also clears `out` first, so earlier contents are
    // lost.
    std::vector<Container> containers{container};
    getCoderDataReferencesFromContainerList(
        containers, getAllCoderDataForModelElementTypeFunctor(type, category, level), out, diag);
}

bool CoderDataReferenceQE0Client::isUUIDAllowedForModelElementType(DataModelConnection& conn,
                                                                   CoderKinds::ModelElementType type,
                                                                   CoderKinds::ModelElementCategory category,
                                                                   const std::u16string& uuid,
                                                                   CoderKinds::MappingLevel level, std::u16string&) {
    // Messages from the search stay in this local object; the caller sees just the boolean. A
    // connection without a container also answers false.
    krdiag::util::diagnostics diag = fresh();
    const SearchFunctor functor = getAllCoderDataForModelElementTypeFunctor(type, category, level);
    const CoderDataReference own = getContainerReferenceOfConnection(conn);
    if (own.isNull()) return false;
    Container container = getContainerOfReference(own);
    std::vector<CoderDataReference> allowed;
    _applyFunctor(functor, container, allowed, true, diag);
    // The client gives UUIDs as std::string while the caller's is UTF-16, so each is converted
    // before an exact comparison. The first match ends the loop.
    for (CoderDataReference& r : allowed)
        if (fl::i18n::to_ustring(getCoderDataReferenceUUID(r, diag)) == uuid) return true;
    return false;
}

int CoderDataReferenceQE0Client::createDefaultCustomAttribObj(const std::string& first, const std::string& second,
                                                              UDInterface** out) {
    // The first input names the action for "processcsc" and the other two are its arguments. The
    // counts in the call below, one output and three inputs, must stay in step with these arrays.
    const krsv::Value inputs[] = {krsv::Value("CreateAttributesObject"), krsv::Value(first), krsv::Value(second)};
    krsv::Value output;
    const int status = krsvFEVAL_NoThrow(1, &output, 3, inputs, "processcsc");
    // `*out` is written just when the call succeeded and the caller passed a pointer. After a
    // failure it keeps its old value, so callers must check the status first. On success it
    // becomes nullptr if the output holds no UDInterface pointer.
    if (status == kKrsvFevalSuccess && out != nullptr) {
        UDInterface* const* object = output.objectAs<UDInterface*>();
        *out = object == nullptr ? nullptr : *object;
    }
    return status;
}

// ---- across several dictionaries ----

bool CoderDataReferenceQE0Client::hasNameConflict(std::map<std::string, DataModelConnection>& connections,
                                                  const std::string& type, const std::string& name) {
    std::vector<Container> containers;
    for (auto& [key, connection] : connections) {
        DataModelConnection copy = connection;
        const CoderDataReference ref = getContainerReferenceOfConnection(copy);
        // A connection without a container reference still adds an empty Container, so the list
        // has one item per connection when the search begins.
        containers.push_back(ref.isNull() ? Container() : getContainerOfReference(ref));
    }
    return hasNameConflictInContainers(containers, type, name);
}

bool CoderDataReferenceQE0Client::hasNameConflictInContainers(std::vector<Container>& containers,
                                                              const std::string& type, const std::string& name) {
    krdiag::util::diagnostics diag = fresh();
    // Extends the caller's vector in place, so after the call it may hold more containers than
    // were passed in.
    extendWithReferencedContainers(containers, diag);
    // Keyed by UUID, so one entry reached through several containers counts once and is no
    // conflict with itself.
    std::set<std::string> entries;
    std::set<std::u16string> packages;
    for (const Container& container : containers) {
        DataModelConnection connection = container;
        std::vector<CoderDataReference> found;
        getCoderDataReferences(connection, type, name, found, true, diag);
        for (CoderDataReference& r : found) {
            if (r.isNull()) continue;
            if (!isLegacyClass(r.getCoderDataReferenceClass())) {
                entries.insert(getCoderDataReferenceUUID(r, diag));
            } else if (r.hasProperty("Package", diag)) {
                // Legacy entries of one package count as a single definition. Two entries in
                // package P with different UUIDs add one item, so there is no conflict; one in P
                // and one in Q add two, so there is. A legacy entry without a "Package" property
                // is not counted.
                if (packages.insert(boost::any_cast<std::u16string>(r.getProperty("Package", diag))).second)
                    entries.insert(getCoderDataReferenceUUID(r, diag));
            }
        }
    }
    // One distinct entry is the name's normal use; a conflict needs at least two.
    return entries.size() > 1;
}

std::unordered_set<std::u16string> CoderDataReferenceQE0Client::getLegacyStorageClassPackageNames(
    DataModelConnection& conn, krdiag::util::diagnostics& diag) {
    // The set drops repeated package names and gives no order. A connection with no container, or
    // a container with no "CDefinitions", returns it empty.
    std::unordered_set<std::u16string> names;
    const CoderDataReference container = getContainerReferenceOfConnection(conn);
    if (container.isNull()) return names;
    const auto definitions = boost::any_cast<CoderDataReference>(container.getProperty("CDefinitions", diag));
    if (definitions.isNull()) return names;
    // The reference is unwrapped to its entry, then cast to C_Definitions, because the package
    // list is a method of that class and not a property that can be read by name.
    const auto defs = qe::zero::handle_cast<velmark::data::C_Definitions>(
        boost::any_cast<velmark::data::CoderDataEntry>(definitions.getCoderDataEntry()));
    for (const std::u16string& package : defs->getLegacyPackageNames()) names.insert(package);
    return names;
}

// ---- listings by kind across dictionaries ----

void CoderDataReferenceQE0Client::getAllElementsOfCoderDataType(
    std::map<std::string, DataModelConnection>& connections, const std::vector<CoderKinds::CoderDataType>& types,
    std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>>& out,
    krdiag::util::diagnostics& diag) {
    using Tuple = std::tuple<std::string, std::u16string, std::string, CoderDataReference>;
    // Results are gathered in three groups and joined at the end, so the output order depends on
    // the kind of entry first and on the connection second.
    std::vector<Tuple> legacyGroup, dictionaryGroup, otherGroup;
    std::set<std::u16string> builtinNames, localPackages;
    SourcePairs pairs;
    std::string lastClassName;
    CoderDataReferenceAccess::ContainerIds containerIds;
    // std::map visits keys in sorted order, and the filters below rely on it: "local" comes before
    // "shared", so the packages and built-in names of the local dictionary are known when the
    // shared one is handled. Renaming the keys could change what is dropped.
    for (auto& [key, connection] : connections) {
        const CoderDataReference own = getContainerReferenceOfConnection(connection);
        if (own.isNull()) continue;
        Container container = getContainerOfReference(own);
        const std::u16string fileName = getFileNameOfPath(getCoderDataSourceFromDataModelConnection(connection, diag));
        pairs.emplace_back(fileName, container);
        std::vector<CoderDataReference> results;
        for (CoderKinds::CoderDataType type : types)
            getAllElementsOfCoderDataTypeFunctor(type)(container, results, diag);
        const std::string context = container->getContext();
        for (CoderDataReference& r : results) {
            // Set even for entries that are dropped below, so after the loops it is empty just
            // when no search returned anything. The last value then chooses the container text for
            // name resolution.
            lastClassName = getObjectClassName(r, diag);
            const std::u16string source = getCoderDataSourceFromDataModelConnection(connection, diag);
            const std::string connectionContext = getDataModelConnnectionContext(connection, diag);
            Tuple tuple{key, source, connectionContext, r};
            if (!isLegacyClass(lastClassName) && (context == "dictionary" || key == "shared")) {
                const bool builtin = isBuiltin(r, diag);
                // A built-in already seen in an earlier connection is not listed again from a
                // dictionary. Once diag holds a message the test is switched off and the entry is
                // kept.
                if (builtin && !diag.hasAny() && builtinNames.count(nameOf(r, diag)) != 0) continue;
                // Three cases: under "shared" the id is the file name, for a built-in elsewhere it
                // comes from containerIds, and other entries get an empty id.
                r.setResolveId(key == "shared" ? fileName : (builtin ? containerIds.of(r) : std::u16string()));
                dictionaryGroup.push_back(std::move(tuple));
            } else if (!isLegacyClass(lastClassName)) {
                if (isBuiltin(r, diag)) {
                    // Remembered so that the same built-in can be left out of dictionaries visited
                    // later. These entries themselves are not filtered against the set.
                    builtinNames.insert(nameOf(r, diag));
                    r.setResolveId(containerIds.of(r));
                } else {
                    r.setResolveId(std::u16string());
                }
                otherGroup.push_back(std::move(tuple));
            } else {
                // Legacy built-ins of a model also hide dictionary built-ins of the same name,
                // though the legacy entry itself is still listed.
                if (context == "model" && isBuiltin(r, diag)) builtinNames.insert(nameOf(r, diag));
                const bool hasPackage = r.hasProperty("Package", diag);
                // The local dictionary wins for legacy packages: its entries are kept and their
                // packages recorded. If "local" has package P, an entry of P under "shared" is
                // skipped, while one of Q is kept with its file name as id.
                if (key == "local") {
                    if (hasPackage)
                        localPackages.insert(boost::any_cast<std::u16string>(r.getProperty("Package", diag)));
                } else if (hasPackage &&
                           localPackages.count(boost::any_cast<std::u16string>(r.getProperty("Package", diag))) != 0) {
                    continue;
                }
                r.setResolveId(fileName);
                legacyGroup.push_back(std::move(tuple));
            }
        }
    }
    // Appends to `out` without clearing it and without removing repeated UUIDs, unlike
    // getCoderDataReferencesFromContainerList.
    for (auto* group : {&legacyGroup, &dictionaryGroup, &otherGroup})
        out.insert(out.end(), group->begin(), group->end());
    NameGroups groups;
    // Groups are built from all of `out`, so entries the caller had in it before the call take
    // part in name resolution too.
    for (const Tuple& t : out) groups[std::get<3>(t).getUnresolvedName()].push_back(std::get<3>(t));
    if (!lastClassName.empty()) resolveUnresolvedNames(pairs, containerTextOfClass(lastClassName), groups, true);
}

void CoderDataReferenceQE0Client::getCoderDataReferencesFromContainerList(std::vector<Container>& containers,
                                                                          const SearchFunctor& functor,
                                                                          std::vector<CoderDataReference>& out,
                                                                          krdiag::util::diagnostics& diag) {
    out.clear();
    // Works on a copy, so the caller's list is not extended; the original is needed again below
    // for the display name cache and the source pairs.
    std::vector<Container> extended = containers;
    extendWithReferencedContainers(extended, diag);
    // `out` has already been cleared, so a failure to find the referenced containers returns an
    // empty list with the messages in diag.
    if (diag.hasAny()) return;
    std::vector<CoderDataReference> legacyGroup, dictionaryGroup, otherGroup;
    std::set<std::u16string> builtinNames;
    std::string lastClassName;
    for (Container& container : extended) {
        const std::u16string fileName = dataSourceFileName(container);
        std::vector<CoderDataReference> results;
        functor(container, results, diag);
        // Results that come with a message are discarded for that container. Entries already
        // grouped from earlier containers are kept and still reach `out`.
        if (results.empty() || diag.hasAny()) continue;
        const std::string context = container->getContext();
        for (CoderDataReference& r : results) {
            lastClassName = getObjectClassName(r, diag);
            if (!r.isLegacy() && context == "dictionary") {
                // Depends on the container order: a dictionary built-in is dropped if a container
                // earlier in the list supplied one of the same name.
                if (isBuiltin(r, diag) && !diag.hasAny() && builtinNames.count(nameOf(r, diag)) != 0) continue;
                r.setResolveId(fileName);
                dictionaryGroup.push_back(r);
            } else if (!r.isLegacy()) {
                if (isBuiltin(r, diag)) builtinNames.insert(nameOf(r, diag));
                r.setResolveId(fileName);
                otherGroup.push_back(r);
            } else {
                if (context == "model" && isBuiltin(r, diag)) builtinNames.insert(nameOf(r, diag));
                // Legacy entries keep the resolve id they came with; the other two branches set it
                // to the file name.
                legacyGroup.push_back(r);
            }
        }
    }
    // One set is shared by the three calls, so for a UUID found in several groups the legacy group
    // wins, then the dictionary group.
    std::set<std::string> seen;
    for (auto* group : {&legacyGroup, &dictionaryGroup, &otherGroup}) appendUniqueByUUID(*this, *group, seen, out);
    // A true result ends the call here, and the grouping and name resolution below are skipped.
    if (applyDisplayNameCache(out, containers)) return;
    NameGroups groups = groupByUnresolvedName(out);
    if (lastClassName.empty()) return;
    SourcePairs pairs;
    // Pairs are made from the caller's containers, not from the extended list that was searched.
    for (const Container& c : containers) pairs.emplace_back(dataSourceFileName(c), c);
    resolveUnresolvedNames(pairs, containerTextOfClass(lastClassName), groups, true);
}

}  // namespace velmark
