/*
 * Declares the client that answers questions about dictionary entries: which exist, by type, name
 * or UUID, and which may serve a given kind of model element. Findings come back through out
 * parameters or return values, and most problems through the diagnostics argument. The non-virtual
 * part splits a search in two: a factory returns a SearchFunctor that knows what to look for,
 * while _applyFunctor and getCoderDataReferencesFromContainerList settle which containers it runs
 * on and in what form the output is left. Several queries exist both for one connection and for a
 * map of connections.
 */
#pragma once
// The only implementation of the query client, over the registry of open
// dictionaries and the modelling framework. It keeps no state.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "velmark/coderdata/CoderDataClient.hpp"

namespace velmark {

// Appends what it finds in one container to the output.
using SearchFunctor =
    std::function<void(velmark::data::Container&, std::vector<CoderDataReference>&, krdiag::util::diagnostics&)>;

// With no data member to hold a query, whatever a search looks for has to travel inside the
// SearchFunctor that a factory returns. One object can therefore build several functors without
// one disturbing another.
class CoderDataReferenceQE0Client : public CoderDataClient {
public:
    ~CoderDataReferenceQE0Client() override;

    // Starts from a reference, not from a connection: the entry at hand is the one whose property
    // is followed to a group.
    void getCoderGroupImpl(CoderDataReference& ref, const std::string& property, CoderDataReference& out,
                           krdiag::util::diagnostics& diag) override;
    // Fills one reference, whereas getCoderDataReferences takes the same type and name and fills a
    // vector. Use the plural form where several entries may share a name, the case hasNameConflict
    // asks about.
    void getCoderDataReference(DataModelConnection& conn, const std::string& type, const std::string& name,
                               CoderDataReference& out, krdiag::util::diagnostics& diag) override;
    void getCoderDataReferences(DataModelConnection& conn, const std::string& type, const std::string& name,
                                std::vector<CoderDataReference>& out, bool withClassName,
                                krdiag::util::diagnostics& diag) override;
    void getAllCoderDataReferencesOfType(DataModelConnection& conn, const std::string& type,
                                         std::vector<CoderDataReference>& out,
                                         krdiag::util::diagnostics& diag) override;
    // Covers several connections at once, so each result is a tuple with the reference last,
    // behind three texts of which the second is UTF-16 and the other two are narrow. A std::map is
    // walked in key order, not in the order in which its connections were added.
    void getAllElementsOfCoderDataType(
        std::map<std::string, DataModelConnection>& connections, const std::vector<CoderKinds::CoderDataType>& types,
        std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>>& out,
        krdiag::util::diagnostics& diag) override;
    // An overload declared here hides the base class's functions of the same name for calls made
    // through this type. An overload added to the base must therefore be repeated here or brought
    // in with a using declaration.
    void getAllElementsOfCoderDataType(DataModelConnection& conn, const std::vector<CoderKinds::CoderDataType>& types,
                                       std::vector<CoderDataReference>& out, krdiag::util::diagnostics& diag) override;
    void getAllElementsOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                       std::vector<CoderDataReference>& out, krdiag::util::diagnostics& diag) override;
    // Both texts have the same type, so swapped arguments still compile. The container text comes
    // first and the class text second, as in the functor factory that takes a list of each.
    void getAllElementsOfCoderDataType(DataModelConnection& conn, const std::string& containerText,
                                       const std::string& classText, std::vector<CoderDataReference>& out,
                                       krdiag::util::diagnostics& diag) override;
    // The result is a vector although a name is given, so callers must be ready for more than one
    // match; the UUID query below yields a single reference.
    void getElementByNameOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                         const std::string& name, std::vector<CoderDataReference>& out,
                                         krdiag::util::diagnostics& diag) override;
    // The UUID is UTF-16 here but a narrow string in getElementByUUIDOfCoderDataTypeFunctor, so
    // passing it from one to the other needs a conversion.
    void getElementByUUIDOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                         const std::u16string& uuid, CoderDataReference& out,
                                         krdiag::util::diagnostics& diag) override;
    void getAllCoderGroupForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                             std::vector<CoderDataReference>& out, CoderKinds::MappingLevel level,
                                             krdiag::util::diagnostics& diag) override;
    // The two setters differ only in the element type of their vector. A bare {} as that argument
    // is ambiguous and does not compile; pass a typed empty vector instead.
    void setCoderGroupsForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                           const std::vector<std::string>& names,
                                           krdiag::util::diagnostics& diag) override;
    void setCoderGroupsForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                           const std::vector<CoderDataReference>& groups,
                                           krdiag::util::diagnostics& diag) override;
    void getAllCoderDataForModelElementType(velmark::data::Container& container, CoderKinds::ModelElementType type,
                                            CoderKinds::ModelElementCategory category,
                                            std::vector<CoderDataReference>& out, CoderKinds::MappingLevel level,
                                            krdiag::util::diagnostics& diag) override;
    // There is no diagnostics argument here: beside the bool, only the reason text can carry an
    // explanation back to the caller.
    bool isUUIDAllowedForModelElementType(DataModelConnection& conn, CoderKinds::ModelElementType type,
                                          CoderKinds::ModelElementCategory category, const std::u16string& uuid,
                                          CoderKinds::MappingLevel level, std::u16string& reason) override;
    void getRuntimeEnvironmentDefinition(DataModelConnection& conn, const std::string& name, CoderDataReference& out,
                                         krdiag::util::diagnostics& diag) override;
    void getConfigurationForModelElementType(DataModelConnection& conn, const std::string& property,
                                             CoderDataReference& out, krdiag::util::diagnostics& diag) override;
    // The three n's in the name must stay as in the base class, because override makes the
    // compiler reject a name the base does not declare.
    std::string getDataModelConnnectionContext(DataModelConnection& conn, krdiag::util::diagnostics& diag) override;
    std::string getObjectClassName(CoderDataReference& ref, krdiag::util::diagnostics& diag) override;
    std::string getCoderDataReferenceUUID(CoderDataReference& ref, krdiag::util::diagnostics& diag) override;
    // The caller has to know the type inside the result: boost::any_cast to a value throws on a
    // mismatch, while the pointer form returns null.
    boost::any getProperty(CoderDataReference& ref, const std::string& name, krdiag::util::diagnostics& diag) override;
    // The constraint checkers decide on this text by exact comparison, for instance IsReusable
    // against "true". They go on with the returned text even after a reported problem, so what
    // comes back on failure also affects their answer.
    std::string getStringProperty(CoderDataReference& ref, const std::string& name,
                                  krdiag::util::diagnostics& diag) override;
    // The value is taken by non-const reference, so a temporary boost::any does not bind; callers
    // need a named variable.
    void setProperty(DataModelConnection& conn, CoderDataReference& ref, const std::string& name, boost::any& value,
                     krdiag::util::diagnostics& diag) override;
    bool isCoderDataEmpty(DataModelConnection& conn, krdiag::util::diagnostics& diag) override;
    // Each package name occurs once and in no dependable order, so sort the names before showing
    // or comparing them as a list.
    std::unordered_set<std::u16string> getLegacyStorageClassPackageNames(DataModelConnection& conn,
                                                                         krdiag::util::diagnostics& diag) override;
    std::u16string getCoderDataSourceFromDataModelConnection(DataModelConnection& conn,
                                                             krdiag::util::diagnostics& diag) override;
    // The map filled here has the type that hasNameConflict and the multi-connection
    // getAllElementsOfCoderDataType take, so it can be handed to them directly.
    void getDataModelConnections(const std::u16string& file, std::map<std::string, DataModelConnection>& connections,
                                 krdiag::util::diagnostics& diag) override;
    // Undo and redo have neither a result nor a diagnostics argument, so the signature gives the
    // caller no report of how the step went.
    void performUndo(DataModelConnection& conn) override;
    void performRedo(DataModelConnection& conn) override;
    bool hasNameConflict(std::map<std::string, DataModelConnection>& connections, const std::string& type,
                         const std::string& name) override;
    int createDefaultCustomAttribObj(const std::string& package, const std::string& className,
                                     UDInterface** out) override;

    // Runs the functor on the container (and, expanded, on the dictionaries it
    // references first), then names every reference of the output.
    void _applyFunctor(const SearchFunctor& functor, velmark::data::Container& container,
                       std::vector<CoderDataReference>& out, bool expand, krdiag::util::diagnostics& diag);
    // A functor is run after its factory has returned. It must hold its own copies of arguments
    // passed by const reference, or a temporary string given here would be gone by the time of the
    // search.
    SearchFunctor getElementByUUIDOfCoderDataTypeFunctor(CoderKinds::CoderDataType type, const std::string& uuid);
    SearchFunctor getElementsByNamesOfCoderDataTypeFunctor(CoderKinds::CoderDataType type,
                                                           const std::vector<std::string>& names);
    SearchFunctor getAllElementsOfCoderDataTypeFunctor(const std::vector<std::string>& containerTexts,
                                                       const std::vector<std::string>& classTexts);
    SearchFunctor getAllElementsOfCoderDataTypeFunctor(CoderKinds::CoderDataType type);
    SearchFunctor getAllElementsOfCoderDataTypeFunctor(const std::vector<CoderKinds::CoderDataType>& types);
    void getMemorySectionObjectReference(DataModelConnection& conn, const std::string& name, CoderDataReference& out,
                                         krdiag::util::diagnostics& diag);
    void findTimerServiceByName(DataModelConnection& conn, const std::string& name, CoderDataReference& out,
                                krdiag::util::diagnostics& diag);

    // ---- model-element-type queries ----
    // Appends the entry the configuration's initial-element property holds.
    SearchFunctor getDefaultCoderDataForModelElementTypeFunctor(const std::string& modelElementType,
                                                                const std::string& initialProperty);
    SearchFunctor getDefaultCoderDataForModelElementTypeFunctor(CoderKinds::ModelElementType type,
                                                                CoderKinds::ModelElementCategory category);
    // Appends the allowed entries of a data configuration that the constraint checkers accept.
    SearchFunctor getAllCoderDataForModelElementTypeFunctor(const std::string& modelElementType,
                                                            const std::string& allowedProperty,
                                                            CoderKinds::MappingLevel level);
    // The level can change which entries are accepted. A legacy storage class with IsGrouped
    // "true" and IsReusable "false" passes checkInternal at IndividualLevel, but fails it at every
    // other level.
    SearchFunctor getAllCoderDataForModelElementTypeFunctor(CoderKinds::ModelElementType type,
                                                            CoderKinds::ModelElementCategory category,
                                                            CoderKinds::MappingLevel level);
    // Clears the output, runs the functor over the containers and those they
    // reference, and lists each entry once: legacy entries, then those of
    // "dictionary" containers, then the others.
    void getCoderDataReferencesFromContainerList(std::vector<velmark::data::Container>& containers,
                                                 const SearchFunctor& functor, std::vector<CoderDataReference>& out,
                                                 krdiag::util::diagnostics& diag);
    // Whether more than one distinct entry (legacy ones once per package) carries the name.
    bool hasNameConflictInContainers(std::vector<velmark::data::Container>& containers, const std::string& type,
                                     const std::string& name);

    // (first, second) of a dotted path, empty segments dropped; two empty texts below two segments.
    std::pair<std::string, std::string> getAssociatedProperty(const std::string& path);
    bool IsAssociatedPropertyOfStorageClass(const std::string& className, const std::string& propertyName);

    // Does nothing.
    void createImplementation(krdd::DDConnection& connection, std::string type, std::string& name,
                              krdiag::util::diagnostics& diag);
};

}  // namespace velmark
