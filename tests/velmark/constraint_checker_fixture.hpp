/*
 * Lets a checker be driven by plain texts instead of a data model. A test opens a scope, which
 * swaps the shared client pointer, fills the scripted client's tables through the scope, and then
 * makes the checker. Each property the checker asks for is looked up in those tables and noted, so
 * a test can compare both the decision and the path of reads that led to it. Leaving the scope
 * puts the previous client back. The category list and the two level constants give the test files
 * one common set of inputs to loop over.
 */
#pragma once
// Fixtures of the constraint checker tests: a query client that answers
// property texts from a table and records what was read, installed as the
// process-wide client while a scope lives.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fl/messages.hpp"
#include "krdiag/diagnostics.hpp"
#include "krdiag/except.hpp"
#include "velmark/coderdata/CoderKinds.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"

namespace checker_test {

using velmark::CoderDataReference;
using velmark::DataModelConnection;

// Answers getStringProperty from `texts` (empty text for other names) and
// adds each of `problems` to the diagnostics of every read. Every other
// operation is none of a checker's business and throws.
class ScriptedClient : public velmark::CoderDataClient {
public:
    // Keys are matched exactly, including dotted names such as AccessMethod.AccessInterface, which
    // are plain keys here and not paths.
    std::map<std::string, std::string> texts;
    // Not emptied by a read: with two problems set, two reads report four problems in all, two in
    // each read's diagnostics.
    std::vector<std::u16string> problems;
    // Keeps call order and repeats, and also holds names that have no text. Nothing here clears
    // it, so a test that wants the reads of a single decision needs a new scope or has to clear it
    // itself.
    mutable std::vector<std::string> reads;

    // The reference is ignored, which is why tests can pass a default-constructed one with no
    // entry behind it. The same name gives the same text for every reference.
    std::string getStringProperty(CoderDataReference&, const std::string& name,
                                  krdiag::util::diagnostics& diag) override {
        // Noted before the lookup, so a name without a text still shows up in the list.
        reads.push_back(name);
        // Added in vector order, so the last element is the last problem the caller finds. A
        // problem does not stop the read; the text is still returned.
        for (const std::u16string& p : problems)
            diag.add(krdiag::except::ExceptionWithCauses(CorvennaCoderApp::data::CannotSetValueForProperty(p)));
        // A find instead of operator[] keeps the table as the test wrote it, without empty entries
        // for the names that were asked for.
        const auto it = texts.find(name);
        // With {"Const", "false"} set, "Const" gives "false" and "DataInit" gives "". A caller
        // cannot tell a missing name from one whose text is empty.
        return it == texts.end() ? std::string() : it->second;
    }

    // From here on the overrides ignore their arguments and throw, so a checker that starts to use
    // another operation fails loudly instead of deciding on an untouched output parameter.
    void getCoderGroupImpl(CoderDataReference&, const std::string&, CoderDataReference&,
                           krdiag::util::diagnostics&) override {
        unused();
    }
    void getCoderDataReference(DataModelConnection&, const std::string&, const std::string&, CoderDataReference&,
                               krdiag::util::diagnostics&) override {
        unused();
    }
    void getCoderDataReferences(DataModelConnection&, const std::string&, const std::string&,
                                std::vector<CoderDataReference>&, bool, krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllCoderDataReferencesOfType(DataModelConnection&, const std::string&, std::vector<CoderDataReference>&,
                                         krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllElementsOfCoderDataType(
        std::map<std::string, DataModelConnection>&, const std::vector<CoderKinds::CoderDataType>&,
        std::vector<std::tuple<std::string, std::u16string, std::string, CoderDataReference>>&,
        krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllElementsOfCoderDataType(DataModelConnection&, const std::vector<CoderKinds::CoderDataType>&,
                                       std::vector<CoderDataReference>&, krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllElementsOfCoderDataType(DataModelConnection&, CoderKinds::CoderDataType,
                                       std::vector<CoderDataReference>&, krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllElementsOfCoderDataType(DataModelConnection&, const std::string&, const std::string&,
                                       std::vector<CoderDataReference>&, krdiag::util::diagnostics&) override {
        unused();
    }
    void getElementByNameOfCoderDataType(DataModelConnection&, CoderKinds::CoderDataType, const std::string&,
                                         std::vector<CoderDataReference>&, krdiag::util::diagnostics&) override {
        unused();
    }
    void getElementByUUIDOfCoderDataType(DataModelConnection&, CoderKinds::CoderDataType, const std::u16string&,
                                         CoderDataReference&, krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllCoderGroupForModelElementType(DataModelConnection&, const std::string&, std::vector<CoderDataReference>&,
                                             CoderKinds::MappingLevel, krdiag::util::diagnostics&) override {
        unused();
    }
    void setCoderGroupsForModelElementType(DataModelConnection&, const std::string&, const std::vector<std::string>&,
                                           krdiag::util::diagnostics&) override {
        unused();
    }
    void setCoderGroupsForModelElementType(DataModelConnection&, const std::string&,
                                           const std::vector<CoderDataReference>&,
                                           krdiag::util::diagnostics&) override {
        unused();
    }
    void getAllCoderDataForModelElementType(velmark::data::Container&, CoderKinds::ModelElementType,
                                            CoderKinds::ModelElementCategory, std::vector<CoderDataReference>&,
                                            CoderKinds::MappingLevel, krdiag::util::diagnostics&) override {
        unused();
    }
    // The overrides with a return value need no return statement, because the helper they call
    // never comes back.
    bool isUUIDAllowedForModelElementType(DataModelConnection&, CoderKinds::ModelElementType,
                                          CoderKinds::ModelElementCategory, const std::u16string&,
                                          CoderKinds::MappingLevel, std::u16string&) override {
        unused();
    }
    void getRuntimeEnvironmentDefinition(DataModelConnection&, const std::string&, CoderDataReference&,
                                         krdiag::util::diagnostics&) override {
        unused();
    }
    void getConfigurationForModelElementType(DataModelConnection&, const std::string&, CoderDataReference&,
                                             krdiag::util::diagnostics&) override {
        unused();
    }
    std::string getDataModelConnnectionContext(DataModelConnection&, krdiag::util::diagnostics&) override { unused(); }
    std::string getObjectClassName(CoderDataReference&, krdiag::util::diagnostics&) override { unused(); }
    std::string getCoderDataReferenceUUID(CoderDataReference&, krdiag::util::diagnostics&) override { unused(); }
    boost::any getProperty(CoderDataReference&, const std::string&, krdiag::util::diagnostics&) override { unused(); }
    void setProperty(DataModelConnection&, CoderDataReference&, const std::string&, boost::any&,
                     krdiag::util::diagnostics&) override {
        unused();
    }
    bool isCoderDataEmpty(DataModelConnection&, krdiag::util::diagnostics&) override { unused(); }
    std::unordered_set<std::u16string> getLegacyStorageClassPackageNames(DataModelConnection&,
                                                                         krdiag::util::diagnostics&) override {
        unused();
    }
    std::u16string getCoderDataSourceFromDataModelConnection(DataModelConnection&,
                                                             krdiag::util::diagnostics&) override {
        unused();
    }
    void getDataModelConnections(const std::u16string&, std::map<std::string, DataModelConnection>&,
                                 krdiag::util::diagnostics&) override {
        unused();
    }
    void performUndo(DataModelConnection&) override { unused(); }
    void performRedo(DataModelConnection&) override { unused(); }
    bool hasNameConflict(std::map<std::string, DataModelConnection>&, const std::string&, const std::string&) override {
        unused();
    }
    int createDefaultCustomAttribObj(const std::string&, const std::string&, UDInterface**) override { unused(); }

private:
    // The noreturn attribute tells the compiler that control does not reach the end of the
    // value-returning overrides. It holds only as long as this function throws on every path.
    [[noreturn]] static void unused() {
        throw std::logic_error("a constraint checker asked the client for more than texts");
    }
};

// The scripted client is the process-wide one while the scope lives; checkers
// take the client when they are made, so make them inside the scope.
class ScriptedClientScope {
public:
    // The order matters: force the real client into being, remember it, then replace it. m_client
    // already exists here, because its default initializer runs before the constructor body.
    ScriptedClientScope() {
        velmark::CoderDataClient::getInstance();  // the real one exists, so it is not made over ours
        // Holding a shared pointer keeps the replaced client alive until the destructor puts it
        // back.
        m_saved = velmark::CoderDataClient::instance;
        velmark::CoderDataClient::instance = m_client;
    }
    // Runs also when an exception leaves the test body, so later tests do not inherit the scripted
    // client. Nested scopes must end in reverse order, since each one restores what it found;
    // ordinary block scoping gives that order.
    ~ScriptedClientScope() { velmark::CoderDataClient::instance = m_saved; }
    // A copy would carry the same saved client and restore it a second time, possibly in the
    // middle of another scope. Declaring the copy operations also keeps the compiler from
    // generating moves.
    ScriptedClientScope(const ScriptedClientScope&) = delete;
    ScriptedClientScope& operator=(const ScriptedClientScope&) = delete;

    // The reference stays good for the life of the scope, as m_client is never replaced. Tests
    // fill the tables and inspect the reads through it.
    ScriptedClient& client() { return *m_client; }

private:
    // Kept under its own type so that the tables can be reached without a cast from the base
    // class.
    std::shared_ptr<ScriptedClient> m_client = std::make_shared<ScriptedClient>();
    std::shared_ptr<velmark::CoderDataClient> m_saved;
};

// The eleven names, spelled as the dispatcher expects them. Tests loop over this list and treat a
// name missing from the expected set as a refusal, so a category left out here would go unchecked
// in those loops. The local static is built on first use and shared afterwards.
inline const std::vector<std::string>& categories() {
    static const std::vector<std::string> names = {
        "Inports",          "Outports",           "InternalData", "DataTransfers",
        "LocalParameters",  "ParameterArguments", "ModelData",    "SharedLocalDataStores",
        "GlobalParameters", "GlobalDataStores",   "Constants"};
    return names;
}

// The two levels that the loops run over; they stand in for the longer enumerator names in the
// tests.
constexpr CoderKinds::MappingLevel kIndividual = CoderKinds::IndividualLevel;
constexpr CoderKinds::MappingLevel kModel = CoderKinds::ModelLevel;

}  // namespace checker_test
