#pragma once
// The code generator's one way into the dictionaries: a process-wide client
// that turns a connection (a package-file connection or a Container already
// held) into the dictionaries to search, finds entries, and reads and writes
// their properties through CoderDataReference handles.
//
// The client keeps no state: every answer comes from the registry of open
// dictionaries and the entries. Failures are raised as exceptions; only
// setProperty turns some of them into the diagnostics it is given. Outputs:
// vectors are appended to, an output reference is assigned only on success
// and otherwise keeps what the caller passed.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <boost/any.hpp>
#include <boost/thread/once.hpp>
#include <boost/variant.hpp>

#include "krdd/DDConnection.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderKinds.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/export.hpp"

// The numeric environment's object interface of a legacy attribute object.
class UDInterface;

namespace velmark {

// A default-constructed connection holds an empty krdd::DDConnection.
using DataModelConnection = boost::variant<krdd::DDConnection, velmark::data::Container>;

class VELMARK_API CoderDataClient {
public:
    // Replaces the single client by a new one (the old one dies with its last holder).
    static void init();
    // The single client, made on the first call; a failed creation is tried again next time.
    static CoderDataClient* getInstance();
    // The checksum text of the entries, in list order.
    static std::string getCoderDataCheckSum(std::vector<CoderDataReference>& refs, krdiag::util::diagnostics& diag);

    static std::shared_ptr<CoderDataClient> instance;
    static boost::once_flag initialized;

    // `out` receives the entry held by a single-reference property of `ref`.
    virtual void getCoderGroupImpl(CoderDataReference& ref, const std::string& property, CoderDataReference& out,
                                   krdiag::util::diagnostics& diag) = 0;
    // One entry of a type by display name or name.
    virtual void getCoderDataReference(DataModelConnection& conn, const std::string& type, const std::string& name,
                                       CoderDataReference& out, krdiag::util::diagnostics& diag) = 0;
    // All entries of a type with a name.
    virtual void getCoderDataReferences(DataModelConnection& conn, const std::string& type, const std::string& name,
                                        std::vector<CoderDataReference>& out, bool resolve,
                                        krdiag::util::diagnostics& diag) = 0;
    // All entries of a type text in the dictionary and the dictionaries it references.
    virtual void getAllCoderDataReferencesOfType(DataModelConnection& conn, const std::string& type,
                                                 std::vector<CoderDataReference>& out,
                                                 krdiag::util::diagnostics& diag) = 0;
    // Entries of several kinds over named connections: (connection name, data source, class, entry).
    virtual void getAllElementsOfCoderDataType(
        std::map<std::string, DataModelConnection>& connections, const std::vector<CoderKinds::CoderDataType>& types,
        std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>>& out,
        krdiag::util::diagnostics& diag) = 0;
    virtual void getAllElementsOfCoderDataType(DataModelConnection& conn,
                                               const std::vector<CoderKinds::CoderDataType>& types,
                                               std::vector<CoderDataReference>& out,
                                               krdiag::util::diagnostics& diag) = 0;
    virtual void getAllElementsOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                               std::vector<CoderDataReference>& out,
                                               krdiag::util::diagnostics& diag) = 0;
    virtual void getAllElementsOfCoderDataType(DataModelConnection& conn, const std::string& type,
                                               const std::string& subType, std::vector<CoderDataReference>& out,
                                               krdiag::util::diagnostics& diag) = 0;
    virtual void getElementByNameOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                                 const std::string& name, std::vector<CoderDataReference>& out,
                                                 krdiag::util::diagnostics& diag) = 0;
    virtual void getElementByUUIDOfCoderDataType(DataModelConnection& conn, CoderKinds::CoderDataType type,
                                                 const std::u16string& uuid, CoderDataReference& out,
                                                 krdiag::util::diagnostics& diag) = 0;
    // Allowed storage classes of a model element type.
    virtual void getAllCoderGroupForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                                     std::vector<CoderDataReference>& out,
                                                     CoderKinds::MappingLevel level,
                                                     krdiag::util::diagnostics& diag) = 0;
    virtual void setCoderGroupsForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                                   const std::vector<std::string>& names,
                                                   krdiag::util::diagnostics& diag) = 0;
    virtual void setCoderGroupsForModelElementType(DataModelConnection& conn, const std::string& modelElementType,
                                                   const std::vector<CoderDataReference>& groups,
                                                   krdiag::util::diagnostics& diag) = 0;
    virtual void getAllCoderDataForModelElementType(velmark::data::Container& container,
                                                    CoderKinds::ModelElementType type,
                                                    CoderKinds::ModelElementCategory category,
                                                    std::vector<CoderDataReference>& out,
                                                    CoderKinds::MappingLevel level,
                                                    krdiag::util::diagnostics& diag) = 0;
    virtual bool isUUIDAllowedForModelElementType(DataModelConnection& conn, CoderKinds::ModelElementType type,
                                                  CoderKinds::ModelElementCategory category, const std::u16string& uuid,
                                                  CoderKinds::MappingLevel level, std::u16string& reason) = 0;
    virtual void getRuntimeEnvironmentDefinition(DataModelConnection& conn, const std::string& name,
                                                 CoderDataReference& out, krdiag::util::diagnostics& diag) = 0;
    // A configuration of the dictionary's first component template.
    virtual void getConfigurationForModelElementType(DataModelConnection& conn, const std::string& property,
                                                     CoderDataReference& out, krdiag::util::diagnostics& diag) = 0;
    // The container's "context"; empty without a dictionary.
    virtual std::string getDataModelConnnectionContext(DataModelConnection& conn, krdiag::util::diagnostics& diag) = 0;
    virtual std::string getObjectClassName(CoderDataReference& ref, krdiag::util::diagnostics& diag) = 0;
    virtual std::string getCoderDataReferenceUUID(CoderDataReference& ref, krdiag::util::diagnostics& diag) = 0;
    // The reference's value, with the aliases "NAME", "StorageClass_Packaging"
    // and "SingleInstance.Packaging".
    virtual boost::any getProperty(CoderDataReference& ref, const std::string& name,
                                   krdiag::util::diagnostics& diag) = 0;
    virtual std::string getStringProperty(CoderDataReference& ref, const std::string& name,
                                          krdiag::util::diagnostics& diag) = 0;
    // Writes a property, accepting the legacy and packaging names; some
    // failures land in `diag`, which the caller must test afterwards.
    virtual void setProperty(DataModelConnection& conn, CoderDataReference& ref, const std::string& name,
                             boost::any& value, krdiag::util::diagnostics& diag) = 0;
    virtual bool isCoderDataEmpty(DataModelConnection& conn, krdiag::util::diagnostics& diag) = 0;
    virtual std::unordered_set<std::u16string> getLegacyStorageClassPackageNames(DataModelConnection& conn,
                                                                                 krdiag::util::diagnostics& diag) = 0;
    // Where the container comes from: its "ID"; empty without a dictionary.
    virtual std::u16string getCoderDataSourceFromDataModelConnection(DataModelConnection& conn,
                                                                     krdiag::util::diagnostics& diag) = 0;
    // Opens the package file and stores its dictionary under "local".
    virtual void getDataModelConnections(const std::u16string& file,
                                         std::map<std::string, DataModelConnection>& connections,
                                         krdiag::util::diagnostics& diag) = 0;
    virtual void performUndo(DataModelConnection& conn) = 0;
    virtual void performRedo(DataModelConnection& conn) = 0;
    // Whether the name denotes more than one entry of the type.
    virtual bool hasNameConflict(std::map<std::string, DataModelConnection>& connections, const std::string& type,
                                 const std::string& name) = 0;
    // The default attribute object of a legacy storage class; the host call's status.
    virtual int createDefaultCustomAttribObj(const std::string& package, const std::string& className,
                                             UDInterface** out) = 0;

    virtual ~CoderDataClient();
};

}  // namespace velmark
