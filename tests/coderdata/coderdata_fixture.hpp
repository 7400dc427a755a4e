#pragma once
// Fixtures of the query-interface tests: the entry tests' in-memory
// dictionaries, seen through connections, and the message exceptions a call raised.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "fl/messages.hpp"
#include "qe0/Model.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/ReferenceContainerInfo.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "MessageExpectations.hpp"
#include "../velmark/entries_fixture.hpp"

namespace coderdata_test {

namespace vd = velmark::data;
using velmark::CoderDataReference;

// In-memory dictionaries with entries placed by their builders.
struct Dictionary : entries_test::Dictionary {
    velmark::DataModelConnection connection() const { return container; }
};

// "catalog:key" of the message exception `action` raised; nullopt when it returned.
inline std::optional<std::string> refusalKey(const std::function<void()>& action) {
    try {
        action();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageId().catalog + ":" + e.getMessageId().key;
    }
    return std::nullopt;
}

// Diagnostics that already hold a report, as a caller may pass them.
inline krdiag::util::diagnostics reportedDiagnostics() {
    krdiag::util::diagnostics reported;
    reported.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
    return reported;
}

inline std::string data(const std::string& key) { return "CorvennaCoderApp:data:" + key; }

// The whole dictionary as its file would hold it, to show that a refusal changed nothing.
inline std::u16string dump(const Dictionary& d) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(d.container, text);
    return text;
}

template <class T>
T as(const boost::any& value) {
    return boost::any_cast<T>(value);
}

// One committed transaction around the edit.
template <class F>
void change(const qe::zero::Model& model, F&& edit) {
    qe::zero::Transaction t = model->beginTransaction();
    edit();
    t.commit();
}

inline void setId(Dictionary& d, const std::u16string& id) {
    change(d.model, [&] { d.container->setID(id); });
}

// Adds a record naming a dictionary that `from` references.
inline void reference(Dictionary& from, const std::u16string& name) {
    change(from.model, [&] {
        vd::ReferenceContainerInfo::Builder builder(from.model);
        builder.doSetName(name);
        from.container->getReferencedContainersMutable().add(
            qe::zero::handle_cast<vd::ReferenceContainerInfo>(builder.create()));
    });
}

// The "DisplayName" of each reference, as search results show it.
inline std::vector<std::u16string> namesOf(const std::vector<CoderDataReference>& refs) {
    std::vector<std::u16string> names;
    krdiag::util::diagnostics diag;
    for (const CoderDataReference& r : refs) names.push_back(as<std::u16string>(r.getProperty("DisplayName", diag)));
    return names;
}

// A dictionary referenced by the test's own one, registered under "!" + name.
struct Referenced {
    entries_test::ShippingStandIn standIn;
    Dictionary shared;
    explicit Referenced(const std::u16string& name) { standIn.add(name, shared); }
};

}  // namespace coderdata_test
