#pragma once
// Fixtures of the query-interface tests: the entry tests' in-memory
// dictionaries, seen through connections, and the message exceptions a call raised.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fl/except.hpp"
#include "qe0/Model.hpp"
#include "velmark/coderdata/CoderDataClient.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/StorageClass.hpp"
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

inline std::string data(const std::string& key) { return "CorvennaCoderApp:data:" + key; }

template <class T>
T as(const boost::any& value) {
    return boost::any_cast<T>(value);
}

}  // namespace coderdata_test
